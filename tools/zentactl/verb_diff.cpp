// zentactl diff: the fields that differ between two documents, or between a document and a reader.
#include "FlowSession.h"

#include "app/UCompare.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

using namespace zentactl;

namespace {

// The read's "Done." is not a result of this verb: stdout holds the differences only.
class TDiffPrompts : public TPasswordPrompts {
public:
    using TPasswordPrompts::TPasswordPrompts;
    // Information, the read's success message, is swallowed with mrOk so only the differences
    // reach stdout; errors, warnings and questions still go through TPasswordPrompts.
    int MessageDlg(const QString &text, TMsgType type, int buttons, const QString &caption = QString()) override
    {
        if (type == TMsgType::Information)
            return mrOk;
        return TPasswordPrompts::MessageDlg(text, type, buttons, caption);
    }
};

// diff's own exit codes, as diff(1) has them: 1 means only "they differ", never trouble.
constexpr int DiffSame = 0;
// DiffDifferent has the value of ExitFailed, so a failure from a shared helper must be turned into
// DiffTrouble, or a script would read it as "they differ".
constexpr int DiffDifferent = 1;
// DiffTrouble equals ExitUsage, so the UsageError returns of this verb already give the trouble
// code.
constexpr int DiffTrouble = 2;

// True only for an existing regular file; a directory and a missing path both print "not found".
bool CheckFile(const QString &file)
{
    if (QFileInfo(file).isFile())
        return true;
    Err() << "Error: file \"" << QDir::toNativeSeparators(file) << "\" not found" << Qt::endl;
    return false;
}

// Checks the arguments and turns each document into a TConfigSide; with --port, the reader's
// configuration becomes the right side. It compares the two sides and prints the differences as
// text or as one JSON object, and the exit code says equal, different or trouble.
int RunDiff(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Compares two configuration documents, or (with --port) a document with the configuration of a "
        "reader, which is read without saving it anywhere. Prints per page the fields that differ, with "
        "the page's and the field's captions and both values as the configuration tool shows them; a page "
        "whose section a document lacks counts as the defaults and is named. One of the documents can be "
        "-, standard input."));
    AddLinkOptions(parser, false);
    AddPasswordOption(parser);
    SetExitCodes(parser, {{DiffSame, QStringLiteral("the configurations are equal")},
                          {DiffDifferent, QStringLiteral("they differ")},
                          {DiffTrouble, QStringLiteral("trouble: wrong usage, a document missing or unreadable, the reader "
                                                       "not answering or refusing (with a message)")},
                          {ExitNoPort, QStringLiteral("the port cannot be opened")}});
    AddJsonOption(parser, QStringLiteral(
        "left and right (what the output calls the sides: the documents' names, \"standard input\" or "
        "\"reader\"), equal (true or false), differences (array of objects with page, the page's caption, "
        "section and key, where a document keeps the value, field, the field's caption, and left and right, "
        "both values as the text shows them). A password shows as \"(set)\" or \"(none)\", never in "
        "clear. The exit code stays 0 for equal, 1 for different."));
    parser.addPositionalArgument(QStringLiteral("A"), QStringLiteral("The first document."), QStringLiteral("A.rcf"));
    parser.addPositionalArgument(QStringLiteral("B"), QStringLiteral("The second document (not with --port)."),
                                 QStringLiteral("[B.rcf]"));
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("diff"), args, code))
        return code;
    QStringList files = parser.positionalArguments();
    const bool reader = parser.isSet(QStringLiteral("port"));
    // The three checks split the cases by message: no names or three or more, two names with
    // --port, one name without it.
    if (files.isEmpty() || files.size() > 2)
        return UsageError(parser, QStringLiteral("diff"), QStringLiteral("name two documents, or one and --port"));
    if (reader && files.size() != 1)
        return UsageError(parser, QStringLiteral("diff"), QStringLiteral("name one document with --port"));
    if (!reader && files.size() != 2)
        return UsageError(parser, QStringLiteral("diff"), QStringLiteral("name a second document or --port"));
    // Standard input can be read only once, so two "-" arguments cannot both be served.
    if (files.count(QStringLiteral("-")) > 1)
        return UsageError(QStringLiteral("diff"), QStringLiteral("only one document can come from standard input (-)"));
    // Each name is replaced in place, "-" by the file StdinFile() fills; an empty result means the
    // message is already printed.
    for (QString &f : files) {
        if (IsStdio(f)) {
            f = StdinFile();
            if (f.isEmpty())
                return DiffTrouble;
        } else if (!CheckFile(f)) {
            return DiffTrouble;
        }
    }
    // The side that came from standard input is called so in the output.
    const auto named = [](TConfigSide &side, const QString &file) {
        if (ShownPath(file) != file)
            side.Name = ShownPath(file);
    };

    // The prompts get the given password and whether one was given, so the documents and the
    // reader are read with it.
    TDiffPrompts prompts(GivenPassword(parser), PasswordGiven(parser));
    TPromptsScope scope(&prompts);
    TConfigSide left, right;
    // Every document is checked before the reader is touched.
    if (!ConfigSideFromDocument(files.first(), left))
        return DiffTrouble;
    named(left, files.first());
    if (!reader) {
        if (!ConfigSideFromDocument(files.at(1), right))
            return DiffTrouble;
        named(right, files.at(1));
    } else {
        TReaderSession session;
        // Connect returns an exit code of the common kind. ExitFailed becomes DiffTrouble because
        // 1 means "different" here, while ExitUsage (2) and ExitNoPort (3) pass through as they
        // are.
        code = session.Connect(parser);
        if (code != ExitOk)
            return code == ExitFailed ? DiffTrouble : code;
        session.Session.InitAllPages(false);
        if (!session.Session.ReadConfiguration())
            return DiffTrouble;
        // The right side is built from the pages the read filled and is named "reader" in the
        // output.
        right = ConfigSideFromPages(QStringLiteral("reader"), session.Pages.Pages());
        // Again now that the model is known: the sections the document lacks hold the defaults
        // of the model that was read.
        if (!ConfigSideFromDocument(files.first(), left))
            return DiffTrouble;
        named(left, files.first());
        // The warning goes to Note(), stderr or nowhere with --quiet, so stdout keeps the
        // differences only.
        if (ForgetUnknownReaderPassword(left, right))
            Note() << "Warning: the reader was unlocked already and did not tell its configuration password: "
                     "the password is not compared"
                  << Qt::endl;
    }
    const QList<TFieldDifference> diffs = CompareConfigs(left, right);
    // With --json the exit code is still DiffSame or DiffDifferent; only a failed write to stdout
    // turns it into DiffTrouble.
    if (JsonWanted(parser)) {
        QJsonArray list;
        for (const TFieldDifference &d : diffs)
            list.append(QJsonObject{{QStringLiteral("page"), d.Page},
                                    {QStringLiteral("section"), d.Section},
                                    {QStringLiteral("key"), d.Key},
                                    {QStringLiteral("field"), d.Field},
                                    {QStringLiteral("left"), d.Left},
                                    {QStringLiteral("right"), d.Right}});
        if (!PrintJson(QJsonObject{{QStringLiteral("left"), left.Name},
                                   {QStringLiteral("right"), right.Name},
                                   {QStringLiteral("equal"), diffs.isEmpty()},
                                   {QStringLiteral("differences"), list}}))
            return DiffTrouble;
        return diffs.isEmpty() ? DiffSame : DiffDifferent;
    }
    if (diffs.isEmpty()) {
        Out() << "The configurations are equal" << Qt::endl;
        return DiffSame;
    }
    // No Qt::endl follows, so the flush puts the text out before the verb returns.
    Out() << DifferencesText(left, right, diffs);
    Out().flush();
    return DiffDifferent;
}

} // namespace

ZENTACTL_VERB(diff, "diff", "Compare two documents, or a document with a reader.", RunDiff);
