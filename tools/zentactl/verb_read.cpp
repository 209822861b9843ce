// zentactl read: read the whole configuration of a reader into a configuration document.
#include "FlowSession.h"

#include "app/UDocuments.h"

#include <QDir>

using namespace zentactl;

namespace {

// Arguments and the output target are checked before the reader is connected. The reader is then
// unlocked, every page is read, and the pages are saved into the document. The save goes to the
// file itself, or to a file that is then copied to stdout when -o - is given.
int RunRead(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Connects to the reader, unlocks its configuration, reads every configuration page and writes "
        "them into the protected configuration document given with -o, as READ and then Save as do in "
        "the configuration tool. Sections of an existing document that no page writes are kept; an "
        "existing document that cannot be read (damaged, not a document, too large) is refused before "
        "the reader is asked, unless --force replaces it. Only a regular file or a new path is written. "
        "-o - writes the document to standard output."));
    AddLinkOptions(parser);
    AddPasswordOption(parser);
    AddRequiredOption(parser,
                      {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("The document to write."),
                       QStringLiteral("FILE.rcf")},
                      QStringLiteral("-o FILE.rcf"));
    parser.addOption({QStringLiteral("force"),
                      QStringLiteral("Replace an existing document that cannot be read, and lose what it holds.")});
    AddJsonOption(parser, QStringLiteral("file (the document written), ") + QString::fromLatin1(ReaderJsonFields)
                              + QStringLiteral(". Printed when the document is written; not with -o -, whose stdout "
                                               "holds the document."));
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("read"), args, code))
        return code;
    // The required output is checked before positional arguments, so a missing -o is reported
    // first.
    const QString output = parser.value(QStringLiteral("output"));
    if (output.isEmpty())
        return UsageError(parser, QStringLiteral("read"), QStringLiteral("-o FILE.rcf is required"));
    if (!parser.positionalArguments().isEmpty())
        return UsageError(parser, QStringLiteral("read"),
                          QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
    // Both checks before the reader is touched: the save keeps the sections of the existing
    // document, and one it cannot read would be replaced without them.
    const bool toStdout = IsStdio(output);
    // With -o - stdout carries the document, so JSON output would mix with it and is refused.
    if (toStdout && JsonWanted(parser))
        return UsageError(parser, QStringLiteral("read"), QStringLiteral("--json cannot go with -o - (stdout holds the document)"));
    if (!toStdout && !CheckOutputPath(output))
        return ExitFailed;
    if (!toStdout) {
        QStringList existing;
        QString error;
        // The read here only tests whether an existing document can be read; without --force such
        // a document stops the verb before the reader is asked.
        if (!ReadDocumentLines(output, existing, error) && !parser.isSet(QStringLiteral("force"))) {
            PrintError(error + QStringLiteral(" (--force replaces it)"));
            return ExitFailed;
        }
    }

    // Before the read, so that its messages keep off stdout.
    const QString target = toStdout ? StdoutFile() : output;
    // The prompts are installed only after every file check has passed.
    TPasswordPrompts prompts(GivenPassword(parser), PasswordGiven(parser));
    TPromptsScope scope(&prompts);
    TReaderSession reader;
    code = reader.Connect(parser);
    if (code != ExitOk)
        return code;
    // The pages are set up without defaults before ReadConfiguration fills them from the reader.
    reader.Session.InitAllPages(false);
    if (!reader.Session.ReadConfiguration())
        return ExitFailed;
    // An unreadable file got this far only with --force.
    if (!SaveDocument(reader.Session, target, TUnreadableFile::Replace))
        return ExitFailed;
    // With -o - the document is first saved to the target file and then copied to stdout.
    if (toStdout) {
        // stdout holds the document and nothing else.
        if (!CopyToStdout(target))
            return ExitFailed;
        Note() << "Configuration written to standard output" << Qt::endl;
        return ExitOk;
    }
    if (JsonWanted(parser)) {
        // The file entry is added to the reader's fields, and a failure to print turns into
        // ExitFailed.
        return PrintJson(ReaderJson(reader.Link, {{QStringLiteral("file"), QDir::toNativeSeparators(output)}})) ? ExitOk
                                                                                                             : ExitFailed;
    }
    Out() << "Configuration written to " << QDir::toNativeSeparators(output) << Qt::endl;
    return ExitOk;
}

} // namespace

ZENTACTL_VERB(read, "read", "Read a reader's configuration into a document (.rcf).", RunRead);
