#pragma once
// zentactl: verbs, the prompts without a person, and the link options the verbs share.
#include "util/UPrompts.h"

#include <QCommandLineParser>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>

class TCommLink;

namespace zentactl {

// Exit codes of every verb.
enum TExit { ExitOk = 0, ExitFailed = 1, ExitUsage = 2, ExitNoPort = 3 };

struct TVerb {
    const char *name;
    const char *summary;
    // Runs the verb with the arguments after its name; returns the exit code.
    int (*run)(const QStringList &args);
};

QList<TVerb> &Verbs();

struct TRegisterVerb {
    explicit TRegisterVerb(const TVerb &verb) { Verbs().append(verb); }
};

QTextStream &Out();
QTextStream &Err();
// --quiet and --verbose, which every verb takes: with --quiet only errors reach stderr (the
// results on stdout stay); with --verbose OpenLink prints every command sent to the reader and
// every reply on stderr, passwords and keys masked.
bool Quiet();
bool Verbose();
// Where a verb prints progress and other messages that are no error: stderr, or nowhere with
// --quiet.
QTextStream &Note();

// A message of the tool in the words of the command line: one line "Error: ..." (lower case
// after the colon) or "Warning: ...", without the window's advice about buttons and without
// hints that only make sense in the window. An information text loses its "Done." and stays
// as it is.
QString ConsoleText(const QString &text, TMsgType type = TMsgType::Error);
// ConsoleText(text) on stderr.
void PrintError(const QString &text);
// Prints "Error: <message>" and "see 'zentactl VERB --help'" (without a verb: "see 'zentactl
// --help'") to stderr; returns ExitUsage.
int UsageError(const QString &verb, const QString &message);
int UsageError(const QCommandLineParser &parser, const QString &verb, const QString &message);
// The exit codes a verb's help lists, when they are not the common ones (0 success, 1 failure,
// 2 wrong usage, and 3 the port cannot be opened for a verb with --port).
void SetExitCodes(QCommandLineParser &parser, const QList<QPair<int, QString>> &codes);
// Refuses (with the message on stderr) an output path that is neither a regular file nor new,
// so a verb stops before it does any work.
bool CheckOutputPath(const QString &path);

// "-" as a file argument means standard input (an input file) or standard output (an output
// file). The verbs work on files, so standard input is copied into a private temporary file
// first, and an output goes to a temporary file that is copied to stdout when it is complete;
// messages that name either file say "standard input" / "standard output" instead.
bool IsStdio(const QString &path);
// The path of a private file holding what standard input holds (read up to one byte past the
// largest document, so the reader of the file refuses a larger one); empty with the message
// printed when it cannot be stored.
QString StdinFile();
// The document a verb reads: "-" becomes StdinFile(), any other name must be an existing file.
// False, with the message printed, when there is nothing to read.
bool InputDocument(QString &file);
// A new path for an output that goes to standard output; CopyToStdout() sends it there.
QString StdoutFile();
bool CopyToStdout(const QString &path);
// What a message calls `path`: "standard input" for StdinFile(), the path itself otherwise.
QString ShownPath(const QString &path);

// Adds --password-file and --password to a verb's options; ParseVerbArgs then takes the
// password from --password, --password-file or the environment variable ZENTA_PASSWORD, in
// that order.
void AddPasswordOption(QCommandLineParser &parser);
// The password given for a verb with AddPasswordOption, and whether one was given.
QString GivenPassword(const QCommandLineParser &parser);
bool PasswordGiven(const QCommandLineParser &parser);
// Asks for a password on the terminal (stdin), without echo; false when stdin is no terminal
// or nothing could be read.
bool ReadPasswordFromTerminal(const QString &prompt, QString &password);

// Prompts without a person: messages go to stderr in the command line's words (ConsoleText),
// information (a result) to stdout; every question is answered with the choice that stops
// (Cancel, Abort, No); nothing can be typed or chosen.
class TConsolePrompts : public IPrompts {
public:
    int MessageDlg(const QString &text, TMsgType type, int buttons, const QString &caption = QString()) override;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool masked = false) override;
    bool Select(const QString &prompt, const QString &tip, const QStringList &items, int &index) override;
    bool GetKeyCode(const QString &title, uint32_t challenge, uint32_t &response) override;
    bool OpenFileDialog(const QString &caption, const QString &filter, const QString &defaultExt, QString &fileName) override;
    bool SaveFileDialog(const QString &caption, const QString &filter, const QString &defaultExt, QString &fileName) override;
};

// The link options of the verbs that talk to a reader (--port is required):
//   --port P  --baud B  --protocol standard|osdp  --address A
// `portRequired` false: a verb that works without a reader too (diff of two documents).
void AddLinkOptions(QCommandLineParser &parser, bool portRequired = true);
// Adds an option that the verb cannot do without: its description says so and the usage line
// of the verb's help shows it, e.g. "-o FILE.rcf".
void AddRequiredOption(QCommandLineParser &parser, const QCommandLineOption &option, const QString &usage);
// Sets up `link` from the parsed options (--trace starts a trace of it) and opens the port. On failure prints the message and
// returns the exit code (ExitUsage or ExitNoPort); ExitOk when the port is open.
int OpenLink(const QCommandLineParser &parser, TCommLink &link);

// Ends the trace that --trace started, if any; false (with the message) when the file could not
// be written completely. main() calls it after every verb.
bool FinishTrace();

// The parser's help text: the usage line "zentactl VERB [options] REQUIRED... ARGUMENTS...",
// everything wrapped at 80 columns, and the exit codes.
QString VerbHelp(const QCommandLineParser &parser, const QString &verb);

// --json: a verb that reports something prints its result as one JSON object on stdout instead
// of its text; progress and messages stay on stderr. `fields` describes the object's fields for
// the verb's help (and so for the manual page), e.g. "model (text), firmware (text), ...".
// Secrets (passwords, keys) never go into the object.
void AddJsonOption(QCommandLineParser &parser, const QString &fields);
// Whether --json was given (false for a verb without AddJsonOption). Once it is, the
// information messages a verb prints as results go to stderr, so stdout holds the object only.
bool JsonWanted(const QCommandLineParser &parser);
// Prints `object` as one line of compact JSON on stdout; false (with the message) when stdout
// cannot be written.
bool PrintJson(const QJsonObject &object);

// Parses `args` (the arguments after the verb); on an error prints it with the verb's usage and
// returns false. --help prints the usage and returns false with `exitCode` = ExitOk.
bool ParseVerbArgs(QCommandLineParser &parser, const QString &verb, const QStringList &args, int &exitCode);

} // namespace zentactl

// One line in a verb's source file makes it part of zentactl.
#define ZENTACTL_VERB(id, name, summary, fn) \
    static zentactl::TRegisterVerb s_zentactlVerb_##id(zentactl::TVerb{name, summary, fn})
