#include "FlowSession.h"

#include "util/UGlobals.h"

namespace zentactl {

namespace {

// The identity replies as the main window takes them: the identification line (model prefix and
// version digits), the capabilities, the serial number.
// TODO(conn): use the link's shared identity decoding once it exists, so both front ends agree.
void DecodeIdentity(int cmd, const QString &args, const uint8_t *buf, int buflen)
{
    if (cmd < 0)
        return;
    switch (cmd & 0xFFF) {
    case 0x102:
    case 0xFFF: {
        QString text = args;
        if (text.startsWith(QLatin1String("START "), Qt::CaseInsensitive))
            text.remove(0, 6);
        for (int t = 1; t < int(ModelPrefixes.size()); ++t) {
            const QString prefix = QString::fromLatin1(ModelPrefixes[t]);
            if (!text.startsWith(prefix, Qt::CaseInsensitive))
                continue;
            text.remove(0, prefix.size());
            ReaderType = uint8_t(t);
            ReaderModel = uint8_t(t);
            if (text.size() >= 4) {
                bool ok = false;
                const int v = text.mid(1, 3).toInt(&ok, 16);
                FirmwareVersion = ok ? v : 0;
                return;
            }
        }
        break;
    }
    case 0x103:
        if (buflen >= 1)
            ReaderCapabilities = buf[0];
        if (buflen >= 4) {
            BleModuleOk = buf[1] != 0;
            BleVersion = buf[2] * 256 + buf[3];
        }
        if (buflen >= 9) {
            LegicModuleOk = buf[4] != 0;
            LegicVersion = uint32_t(buf[5]) << 24 | uint32_t(buf[6]) << 16 | uint32_t(buf[7]) << 8 | buf[8];
        }
        break;
    case 0x104:
        ReaderSerialValid = false;
        if (buflen >= 16) {
            for (int i = 0; i < 16; ++i) {
                ReaderSerial[size_t(i)] = buf[i];
                ReaderSerialValid = ReaderSerialValid || buf[i] != 0;
            }
        }
        break;
    default:
        break;
    }
}

} // namespace

bool TPasswordPrompts::InputQuery(const QString &caption, const QString &prompt, QString &value, bool masked)
{
    // Only the first question: a wrong password is not tried again and again.
    if (FGiven && FAsked++ == 0) {
        value = FPassword;
        return true;
    }
    Err() << caption << ": " << prompt << (FGiven ? "(asked again)" : "(give it with --password)") << Qt::endl;
    (void)masked;
    return false;
}

void AddPasswordOption(QCommandLineParser &parser)
{
    parser.addOption({QStringLiteral("password"),
                      QStringLiteral("Configuration password of a locked reader (asked once; without it a locked reader "
                                     "cannot be unlocked)."),
                      QStringLiteral("W")});
}

TReaderSession::TReaderSession()
{
    SetCommLink(&Link);
    Session.SetPages(Pages.Pages(), Pages.SettingsPage());
    Link.Hooks.OnReceive = [this](int cmd, const QString &args, const uint8_t *buf, int buflen) {
        DecodeIdentity(cmd, args, buf, buflen);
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
    const int code = OpenLink(parser, Link);
    if (code != ExitOk)
        return code;
    if (!Identify()) {
        Prompts().MessageDlg(QStringLiteral("Error: failed to get firmware version\r\rPlease re-connect and check "
                                            "communication-port, protocol and baudrate\rIf the white LED is blinking, "
                                            "ignore the error and perform a firmware update"),
                             TMsgType::Error, mbOK);
        return ExitFailed;
    }
    return ExitOk;
}

bool TReaderSession::Identify()
{
    if (!Link.TransmitCommand(QStringLiteral("0102"), 1000, false) || !Link.TransmitCommand(QStringLiteral("0103"), 1000, false))
        return false;
    Link.TransmitCommand(QStringLiteral("0104"), 1000, false);
    Connected = FirmwareVersion > 0;
    return Connected;
}

} // namespace zentactl
