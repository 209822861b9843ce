// zentactl cmd: send reader command strings and print the reply lines.
#include "ZentaCtl.h"

#include "link/UComm.h"
#include "link/UFraming.h"
#include "util/UWin1252.h"

using namespace zentactl;

namespace {

bool IsHexDigit(QChar c) { return c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')); }

// Empty when `cmd` is a command the link can carry as it is, otherwise what is wrong with it.
// The string goes out exactly as given: a script that passes "0200abc " sets the password
// "abc " and a hexadecimal payload with a stray blank is refused, never quietly mended.
QString CommandProblem(const QString &cmd, TProtocol protocol)
{
    if (cmd.size() < 4 || !std::all_of(cmd.cbegin(), cmd.cbegin() + 4, IsHexDigit) || cmd.at(0) != QLatin1Char('0'))
        return QStringLiteral("a command starts with its code, four hexadecimal digits from 0000 to 0FFF");
    const int code = CommandCode(cmd);
    const QStringView payload = QStringView(cmd).mid(4);
    if (IsTextPayloadCommand(code)) {
        // A line break would end the command early and hand the rest to the reader as a
        // command of its own.
        for (const QChar c : payload)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F || !IsWin1252Char(c.unicode()))
                return QStringLiteral("the text of command %1 holds a control character or a character "
                                      "outside Windows-1252").arg(cmd.left(4).toUpper());
        if (protocol == PROT_OSDP && payload.size() > OSDP_MAX_PAYLOAD)
            return QStringLiteral("an OSDP command carries at most %1 bytes").arg(OSDP_MAX_PAYLOAD);
        return QString();
    }
    if (!std::all_of(payload.cbegin(), payload.cend(), IsHexDigit) || payload.size() % 2 != 0)
        return QStringLiteral("the payload of command %1 is hexadecimal, two digits a byte").arg(cmd.left(4).toUpper());
    if (protocol == PROT_OSDP && payload.size() / 2 > OSDP_MAX_PAYLOAD)
        return QStringLiteral("an OSDP command carries at most %1 bytes").arg(OSDP_MAX_PAYLOAD);
    return QString();
}

int RunCmd(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Sends each COMMAND (a reader command string such as 0102: four hexadecimal digits of command "
        "code, then the payload, hexadecimal or, for the text commands, plain text) exactly as given, "
        "each with a time-out of 1000 ms, and prints every reply line on stdout. Stops at the first "
        "command that fails, with the reason on stderr. A string that is not a command is refused "
        "before anything is sent."));
    AddLinkOptions(parser);
    parser.addPositionalArgument(QStringLiteral("COMMAND"), QStringLiteral("Reader command strings."),
                                 QStringLiteral("COMMAND..."));
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("cmd"), args, code))
        return code;
    const QStringList commands = parser.positionalArguments();
    if (commands.isEmpty())
        return UsageError(parser, QStringLiteral("cmd"), QStringLiteral("no command given"));
    // Every command is checked before the first one is sent: a script with a typing error
    // must not leave the reader half configured.
    const TProtocol protocol =
        parser.value(QStringLiteral("protocol")).toLower() == QLatin1String("osdp") ? PROT_OSDP : PROT_STANDARD;
    for (const QString &cmd : commands) {
        if (cmd.isEmpty())
            return UsageError(parser, QStringLiteral("cmd"), QStringLiteral("empty command"));
        const QString problem = CommandProblem(cmd, protocol);
        if (!problem.isEmpty())
            return UsageError(parser, QStringLiteral("cmd"),
                              QStringLiteral("not a reader command: \"%1\" (%2)").arg(cmd, problem));
    }

    TCommLink link;
    SetCommLink(&link);
    code = OpenLink(parser, link);
    if (code != ExitOk) {
        SetCommLink(nullptr);
        return code;
    }
    // "DONE" only ends a reply in the standard protocol; the reply lines themselves are what a
    // script wants, the same in both protocols.
    QObject::connect(&link, &TCommLink::lineReceived, [](const QString &line) {
        if (line != QLatin1String("DONE"))
            Out() << line << Qt::endl;
    });
    bool ok = true;
    for (const QString &cmd : commands) {
        ok = link.TransmitCommand(cmd, 1000, true);
        if (!ok)
            break;
    }
    if (link.IsOpen())
        link.CloseComm();
    SetCommLink(nullptr);
    return ok ? ExitOk : ExitFailed;
}

} // namespace

ZENTACTL_VERB(cmd, "cmd", "Send reader command strings and print the replies.", RunCmd);
