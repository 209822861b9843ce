#include "FlowSession.h"

#include "link/UIdentity.h"
#include "util/UGlobals.h"
#include "util/UTools.h"

#include <QJsonValue>

namespace zentactl {

bool TPasswordPrompts::InputQuery(const QString &caption, const QString &prompt, QString &value, bool masked)
{
    // Only the first question: a wrong password is not tried again and again.
    const bool first = FAsked++ == 0;
    if (FGiven && first) {
        value = FPassword;
        return true;
    }
    (void)caption, (void)prompt, (void)masked;
    // A person at a terminal is asked, once, without the password showing.
    if (!FGiven && first && ReadPasswordFromTerminal(QStringLiteral("Configuration password: "), value))
        return true;
    Err() << (FGiven ? "Error: the reader asks for the configuration password again"
                     : "Error: the reader's configuration is locked: give its password with --password-file or "
                       "ZENTA_PASSWORD")
          << Qt::endl;
    return false;
}

TReaderSession::TReaderSession()
{
    SetCommLink(&Link);
    Session.SetPages(Pages.Pages(), Pages.SettingsPage());
    Link.Hooks.OnReceive = [this](int cmd, const QString &args, const uint8_t *buf, int buflen) {
        DecodeIdentityReply(cmd, args, buf, buflen);
        Session.OnReceive(cmd, args, buf, buflen);
    };
}

TReaderSession::~TReaderSession()
{
    Link.Hooks = TLinkHooks();
    if (Link.IsOpen())
        Link.CloseComm();
    SetCommLink(nullptr);
}

int TReaderSession::Connect(const QCommandLineParser &parser)
{
    ResetReaderIdentity();
    Connected = false;
    const int code = OpenLink(parser, Link);
    if (code != ExitOk)
        return code;
    // The rest of what CONNECT does; a reader that does not answer gets the tool's message
    // about it. One that answers with no known identification line connects, but the tool
    // keeps reading and sending disabled and says so in its firmware status line.
    if (!Link.Identify(true))
        return ExitFailed;
    if (FirmwareVersion <= 0) {
        PrintError(FirmwareInfoText(0) + QStringLiteral(" (the reader does not name a known model)"));
        return ExitFailed;
    }
    Connected = true;
    return ExitOk;
}

const char *const ReaderJsonFields =
    "port (text), model (text), firmware (the version as text, e.g. \"v1.74\"), serialNumber (text, null "
    "when the reader has none)";

QJsonObject ReaderJson(const TCommLink &link, QJsonObject result)
{
    result.insert(QStringLiteral("port"), link.GetComPort());
    result.insert(QStringLiteral("model"), ModelName(ReaderType));
    result.insert(QStringLiteral("firmware"), VersionText(FirmwareVersion));
    result.insert(QStringLiteral("serialNumber"), ReaderSerialValid ? QJsonValue(ReaderSerialText()) : QJsonValue());
    return result;
}

} // namespace zentactl
