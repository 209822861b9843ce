// zentactl send: send a configuration document to a reader, which stores it.
#include "FlowSession.h"

#include "app/UDocuments.h"
#include "update/UVersionUpdate.h"

#include <QDir>
#include <QFileInfo>

using namespace zentactl;

namespace {

// The password prompts, and the question before a send that would remove the password of a
// locked reader: answered by --remove-password, refused with advice without it.
class TSendPrompts : public TPasswordPrompts {
public:
    // The password and whether one was given go to the base prompts; removePassword is the answer
    // to the remove-password question, fixed for the whole run.
    TSendPrompts(const QString &password, bool given, bool removePassword)
        : TPasswordPrompts(password, given), FRemovePassword(removePassword)
    {
    }
    // Only the remove-password question is answered here: with --remove-password it is mrYes, and
    // without it the advice is printed and the answer is mrNo. Every other message goes to the
    // base prompts unchanged.
    int MessageDlg(const QString &text, TMsgType type, int buttons, const QString &caption = QString()) override
    {
        // The question is recognised by exact equality with
        // TConfigSession::RemovePasswordQuestion, so any other text, even a similar one, takes the
        // base path.
        if (text != TConfigSession::RemovePasswordQuestion)
            return TPasswordPrompts::MessageDlg(text, type, buttons, caption);
        if (FRemovePassword)
            return mrYes;
        PrintError(QStringLiteral("Error: the document has no configuration password: sending it removes the reader's "
                                  "configuration password (give --remove-password to send it anyway)"));
        return mrNo;
    }

private:
    bool FRemovePassword;
};

// The steps run in a fixed order: arguments, then the document, then the prompts, then loading,
// connecting, sending and finally printing. Each failing step returns at once, so a later step
// never runs after an earlier one failed.
int RunSend(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Opens the configuration document FILE (protected .rcf or plain INI) over the default settings, "
        "connects to the reader, unlocks its configuration and sends every page, followed by the store "
        "command, as Open and then SEND do in the configuration tool. To configure many readers with one "
        "document, run it once per reader. FILE - reads the document from standard input."));
    AddLinkOptions(parser);
    AddPasswordOption(parser);
    parser.addOption({QStringLiteral("remove-password"),
                      QStringLiteral("Send a document without a configuration password to a reader that is locked, "
                                     "which removes the reader's password. Without it such a send is refused.")});
    parser.addOption({QStringLiteral("report-usage"),
                      QStringLiteral("After a successful send, report the reader's serial number, model, firmware "
                                     "version and the features in use to the maker's update server (as the "
                                     "configuration tool does unless switched off).")});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The configuration document to send."),
                                 QStringLiteral("FILE.rcf"));
    AddJsonOption(parser, QStringLiteral("file (the document sent; \"standard input\" for -), ")
                              + QString::fromLatin1(ReaderJsonFields)
                              + QStringLiteral(". Printed when the reader stored the configuration."));
    int code = ExitOk;
    // When this returns false, the run ends with the exit code that ParseVerbArgs left in code.
    if (!ParseVerbArgs(parser, QStringLiteral("send"), args, code))
        return code;
    const QStringList files = parser.positionalArguments();
    // No file and two or more files are both usage errors.
    if (files.size() != 1)
        return UsageError(QStringLiteral("send"), QStringLiteral("name exactly one document"));
    QString file = files.first();
    if (!InputDocument(file))
        return ExitFailed;

    // The scope is declared after the prompts, so it is destroyed first and never points at
    // prompts that are already gone. The reader, declared later still, goes before both.
    TSendPrompts prompts(GivenPassword(parser), PasswordGiven(parser),
                         parser.isSet(QStringLiteral("remove-password")));
    TPromptsScope scope(&prompts);
    TReaderSession reader;
    // The document first: a file that cannot be used ends the run before the reader is touched.
    reader.Session.InitAllPages(true);
    // The pages are reset to their defaults first, so fields the document lacks keep their default
    // values in the send.
    if (!LoadDocument(reader.Session, file, TDocumentSource::Chosen))
        return ExitFailed;
    // Without --report-usage, ReportUsage is left as the session has it.
    if (parser.isSet(QStringLiteral("report-usage")))
        reader.Session.ReportUsage = [](const QStringList &usage) { SendUsageReport(usage); };
    // Any code other than ExitOk from the connection is returned as it is.
    code = reader.Connect(parser);
    if (code != ExitOk)
        return code;
    if (!reader.Session.SendConfiguration())
        return ExitFailed;
    // JSON is printed only after the send succeeded. For standard input, the name comes from
    // ShownPath, and the test is made on the argument as given, files.first(), not on file. A
    // failed print makes the run fail.
    if (JsonWanted(parser))
        return PrintJson(ReaderJson(reader.Link, {{QStringLiteral("file"), IsStdio(files.first()) ? ShownPath(file)
                                                                                                  : QDir::toNativeSeparators(file)}}))
                   ? ExitOk
                   : ExitFailed;
    return ExitOk;
}

} // namespace

ZENTACTL_VERB(send, "send", "Send a configuration document (.rcf) to a reader.", RunSend);
