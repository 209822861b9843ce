// zentactl read: read the whole configuration of a reader into a configuration document.
#include "FlowSession.h"

#include "app/UDocuments.h"

#include <QDir>

using namespace zentactl;

namespace {

int RunRead(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Connects to the reader, unlocks its configuration, reads every configuration page and writes "
        "them into a protected configuration document (.rcf), as READ and then Save as do in the "
        "configuration tool. Sections of an existing FILE that no page writes are kept."));
    AddLinkOptions(parser);
    AddPasswordOption(parser);
    parser.addOption({{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("The document to write."),
                      QStringLiteral("FILE.rcf")});
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("read"), args, code))
        return code;
    const QString output = parser.value(QStringLiteral("output"));
    if (output.isEmpty() || !parser.positionalArguments().isEmpty()) {
        Err() << "Error: " << (output.isEmpty() ? "-o FILE.rcf is required" : "unexpected arguments") << Qt::endl << Qt::endl
              << VerbHelp(parser, QStringLiteral("read"));
        return ExitUsage;
    }

    TPasswordPrompts prompts(parser.value(QStringLiteral("password")), parser.isSet(QStringLiteral("password")));
    TPromptsScope scope(&prompts);
    TReaderSession reader;
    code = reader.Connect(parser);
    if (code != ExitOk)
        return code;
    reader.Session.InitAllPages(false);
    if (!reader.Session.ReadConfiguration())
        return ExitFailed;
    if (!SaveDocument(reader.Session, output))
        return ExitFailed;
    Out() << "Configuration written to " << QDir::toNativeSeparators(output) << Qt::endl;
    return ExitOk;
}

} // namespace

ZENTACTL_VERB(read, "read", "Read a reader's configuration into a document (.rcf).", RunRead);
