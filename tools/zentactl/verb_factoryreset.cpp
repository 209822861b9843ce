// zentactl factory-reset: reset a reader's configuration to the factory defaults.
#include "FlowSession.h"

#include <cstdio>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace zentactl;

namespace {

// Whether standard input is a terminal. Off Unix this is always false, so there a reset without
// --yes is refused as a usage error, because nobody can be asked.
bool StdinIsTerminal()
{
#ifdef Q_OS_UNIX
    return isatty(STDIN_FILENO);
#else
    return false;
#endif
}

// Asks on the terminal; only "y" or "yes" goes on.
bool Confirmed(const QString &port)
{
    Err() << "Reset the configuration of the reader on " << port
          << " to factory defaults? Every setting and the configuration password are lost. [y/N] ";
    Err().flush();
    QByteArray line;
    int c = 0;
    // Reads one line up to the newline or end of input. End of input with nothing typed gives an
    // empty answer, which counts as no.
    while ((c = std::getchar()) != EOF && c != '\n')
        line += char(c);
    // The answer is trimmed and lower-cased, so " Yes " goes on, while "ye", "yes please" or an
    // empty line stops the reset before any connection is made.
    const QByteArray answer = line.trimmed().toLower();
    return answer == "y" || answer == "yes";
}

int RunFactoryReset(const QStringList &args)
{
    const QString verb = QStringLiteral("factory-reset");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Connects to the reader, unlocks its configuration and resets it to the factory defaults, as "
        "\"Reset configuration to factory defaults\" does in the configuration tool. Every setting is lost, "
        "the configuration password too, and an OSDP reader may answer at another address afterwards. "
        "Asks for confirmation on the terminal unless --yes is given; without a terminal and without "
        "--yes nothing is sent."));
    AddLinkOptions(parser);
    AddPasswordOption(parser);
    parser.addOption({QStringLiteral("yes"), QStringLiteral("Reset without asking.")});
    int code = ExitOk;
    if (!ParseVerbArgs(parser, verb, args, code))
        return code;
    if (!parser.positionalArguments().isEmpty())
        return UsageError(parser, verb, QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
    if (!parser.isSet(QStringLiteral("yes"))) {
        // A script that forgot the flag must not wipe a reader; nobody is there to ask.
        if (!StdinIsTerminal())
            return UsageError(parser, verb, QStringLiteral("no terminal to confirm on: give --yes to reset without asking"));
        // The question names the port exactly as --port was given, before the port is opened, so a
        // wrong port shows here before anything is sent.
        if (!Confirmed(parser.value(QStringLiteral("port")))) {
            PrintError(QStringLiteral("Error: not confirmed, nothing was changed"));
            return ExitFailed;
        }
    }

    // The prompts answer password questions from --password for as long as the scope lives. That
    // scope covers both Connect and ResetToFactory and ends when the function returns.
    TPasswordPrompts prompts(GivenPassword(parser), PasswordGiven(parser));
    TPromptsScope scope(&prompts);
    TReaderSession reader;
    code = reader.Connect(parser);
    if (code != ExitOk)
        return code;
    // A false result ends with ExitFailed and prints no message of its own here. Only a true
    // result prints the success line.
    if (!reader.Session.ResetToFactory())
        return ExitFailed;
    Out() << "Configuration reset to factory defaults" << Qt::endl;
    return ExitOk;
}

} // namespace

ZENTACTL_VERB(factoryreset, "factory-reset", "Reset the configuration to factory defaults.", RunFactoryReset);
