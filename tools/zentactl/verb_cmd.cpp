// zentactl cmd: send reader command strings and print the reply lines.
#include "ZentaCtl.h"

#include "link/UComm.h"

using namespace zentactl;

namespace {

int RunCmd(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Sends each COMMAND (a reader command string such as 0102) in turn, each with a time-out of "
        "1000 ms, and prints every reply line. Stops at the first command that fails and prints the "
        "message the configuration tool would show."));
    AddLinkOptions(parser);
    parser.addPositionalArgument(QStringLiteral("COMMAND"), QStringLiteral("Reader command strings."),
                                 QStringLiteral("COMMAND..."));
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("cmd"), args, code))
        return code;
    const QStringList commands = parser.positionalArguments();
    if (commands.isEmpty()) {
        Err() << "Error: no command given" << Qt::endl << Qt::endl << VerbHelp(parser, QStringLiteral("cmd"));
        return ExitUsage;
    }
    // The link refuses an empty command without a word; a script that passes one (an unset shell
    // variable) must hear why nothing was sent, before anything goes to the reader.
    for (const QString &cmd : commands) {
        if (cmd.trimmed().isEmpty()) {
            Err() << "Error: empty command" << Qt::endl << Qt::endl << VerbHelp(parser, QStringLiteral("cmd"));
            return ExitUsage;
        }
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
        ok = link.TransmitCommand(cmd.trimmed(), 1000, true);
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
