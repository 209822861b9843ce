#include "ZentaCtl.h"

#include "app/UDocuments.h"
#include "link/UComm.h"
#include "link/UTrace.h"

#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <memory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace zentactl {

QList<TVerb> &Verbs()
{
    static QList<TVerb> verbs;
    return verbs;
}

QTextStream &Out()
{
    // UTF-8 on every platform: decrypt prints in it and encrypt reads it.
    static QTextStream s(stdout);
    static const bool utf8 = (s.setEncoding(QStringConverter::Utf8), true);
    (void)utf8;
    return s;
}

QTextStream &Err()
{
    static QTextStream s(stderr);
    return s;
}

namespace {

bool &QuietFlag()
{
    static bool quiet = false;
    return quiet;
}

bool &VerboseFlag()
{
    static bool verbose = false;
    return verbose;
}

} // namespace

bool Quiet() { return QuietFlag(); }
bool Verbose() { return VerboseFlag(); }

QTextStream &Note()
{
    if (!Quiet())
        return Err();
    // A stream that keeps nothing: what was written is dropped at the next message.
    static QString sink;
    static QTextStream none(&sink);
    none.flush();
    sink.clear();
    return none;
}

namespace {

// The private folder of the files that stand for standard input and output; removed when the
// program ends.
QTemporaryDir &StdioDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The files that stand for standard input and output, and what messages call them.
QHash<QString, QString> &StdioNames()
{
    static QHash<QString, QString> names;
    return names;
}

// Set once a verb's output goes to stdout: from then on stdout holds that output only, and
// what would be printed there as a result goes to stderr.
bool &StdoutHoldsData()
{
    static bool data = false;
    return data;
}

// A message in which the temporary files of "-" are called what the user named.
QString WithStdioNames(QString text)
{
    for (auto it = StdioNames().cbegin(); it != StdioNames().cend(); ++it) {
        text.replace(QLatin1Char('"') + QDir::toNativeSeparators(it.key()) + QLatin1Char('"'), it.value());
        text.replace(QDir::toNativeSeparators(it.key()), it.value());
    }
    return text;
}

// Lower-cases the first letter after "Error: " or "Warning: ", unless it starts a name in
// capitals ("OSDP", "COM3").
QString LowerAfterPrefix(QString s)
{
    for (const QLatin1String prefix : {QLatin1String("Error: "), QLatin1String("Warning: ")}) {
        if (!s.startsWith(prefix))
            continue;
        const qsizetype i = prefix.size();
        if (i < s.size() && s.at(i).isUpper() && !(i + 1 < s.size() && s.at(i + 1).isUpper()))
            s[i] = s.at(i).toLower();
        break;
    }
    return s;
}

// Greedy word wrap of one paragraph; continuation lines are indented by `indent` blanks.
QString WrapParagraph(const QString &text, int width, int indent)
{
    QString out;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            out += line + QLatin1Char('\n');
            line = QString(indent, QLatin1Char(' '));
        } else if (!line.isEmpty() && !line.trimmed().isEmpty()) {
            line += QLatin1Char(' ');
        }
        line += word;
    }
    return out + line;
}

// The option and argument tables of a help text: each entry is its names, blanks up to the
// column where its description begins, and the description, which the parser wraps at a width
// of its own. Each entry is put together again and wrapped at `width`, its continuation lines
// indented to that column.
QStringList WrapTable(const QStringList &block, int width)
{
    struct TEntry {
        QString head;  // names and blanks up to the description
        QString text;
    };
    QList<TEntry> entries;
    for (const QString &line : block) {
        const qsizetype first = line.indexOf(QRegularExpression(QStringLiteral("\\S")));
        if (first < 0)
            continue;
        const qsizetype gap = line.indexOf(QLatin1String("  "), first);
        const bool continuation = !entries.isEmpty() && first >= entries.last().head.size();
        if (continuation) {
            entries.last().text += QLatin1Char(' ') + line.trimmed();
        } else if (gap < 0) {
            entries.append({line, QString()});
        } else {
            const qsizetype desc = line.indexOf(QRegularExpression(QStringLiteral("\\S")), gap);
            entries.append({line.left(desc < 0 ? line.size() : desc), desc < 0 ? QString() : line.mid(desc).trimmed()});
        }
    }
    QStringList out;
    for (const TEntry &e : entries) {
        QString line = e.head;
        bool empty = true;
        for (const QString &word : e.text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (!empty && line.size() + 1 + word.size() > width) {
                out << line;
                line = QString(e.head.size(), QLatin1Char(' '));
                empty = true;
            }
            line += (empty ? QString() : QStringLiteral(" ")) + word;
            empty = false;
        }
        out << line;
    }
    return out;
}

QHash<const QCommandLineParser *, QStringList> &RequiredUsage()
{
    static QHash<const QCommandLineParser *, QStringList> usage;
    return usage;
}

// What the help and the usage errors of a verb need to know about its parser.
struct TVerbInfo {
    QString verb;              // "read", "keys send"
    bool link = false;         // has the link options
    bool portRequired = false;
    QList<QPair<int, QString>> exitCodes;  // empty: the common ones
    bool password = false;     // has the password options
    bool json = false;         // has --json
    QString givenPassword;
    bool passwordGiven = false;
};

QHash<const QCommandLineParser *, TVerbInfo> &VerbInfo()
{
    static QHash<const QCommandLineParser *, TVerbInfo> info;
    return info;
}

// The baud rates the port dialog offers, as a list for a message: "1200, 2400, ... 115200".
QString BaudRateList()
{
    QStringList rates;
    for (const int rate : BaudRates)
        rates << QString::number(rate);
    return rates.join(QStringLiteral(", "));
}

constexpr int kHelpWidth = 79;

} // namespace

bool IsStdio(const QString &path) { return path == QLatin1String("-"); }

bool InputDocument(QString &file)
{
    if (IsStdio(file)) {
        file = StdinFile();
        return !file.isEmpty();
    }
    if (!QFileInfo(file).isFile()) {
        PrintError(QStringLiteral("Error: file \"%1\" not found").arg(QDir::toNativeSeparators(file)));
        return false;
    }
    return true;
}

QString StdinFile()
{
    static QString stored;
    if (!stored.isEmpty())
        return stored;
    if (!StdioDir().isValid()) {
        PrintError(QStringLiteral("Error: cannot store standard input: ") + StdioDir().errorString());
        return QString();
    }
    const QString path = StdioDir().filePath(QStringLiteral("stdin"));
    QFile in;
    QFile out(path);
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        PrintError(QStringLiteral("Error: cannot read standard input: ") + (in.isOpen() ? out.errorString() : in.errorString()));
        return QString();
    }
    // One byte past the largest file a verb takes: the verb's own check refuses it, and a
    // endless stream is not stored whole.
    constexpr qint64 limit = 4 * 1024 * 1024 + 1;
    qint64 total = 0;
    while (total < limit) {
        const QByteArray chunk = in.read(std::min<qint64>(64 * 1024, limit - total));
        if (chunk.isEmpty())
            break;
        if (out.write(chunk) != chunk.size()) {
            PrintError(QStringLiteral("Error: cannot store standard input: ") + out.errorString());
            return QString();
        }
        total += chunk.size();
    }
    if (in.error() != QFileDevice::NoError) {
        PrintError(QStringLiteral("Error: cannot read standard input: ") + in.errorString());
        return QString();
    }
    out.close();
    StdioNames().insert(path, QStringLiteral("standard input"));
    stored = path;
    return stored;
}

QString StdoutFile()
{
    if (!StdioDir().isValid())
        return QStringLiteral("-");  // refused as no regular file when it is written
    StdoutHoldsData() = true;
    const QString path = StdioDir().filePath(QStringLiteral("stdout.%1").arg(StdioNames().size()));
    StdioNames().insert(path, QStringLiteral("standard output"));
    return path;
}

bool CopyToStdout(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        PrintError(QStringLiteral("Error: cannot write standard output: ") + in.errorString());
        return false;
    }
    const QByteArray bytes = in.readAll();
    Out().flush();
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
        PrintError(QStringLiteral("Error: cannot write standard output: ") + out.errorString());
        return false;
    }
    return true;
}

QString ShownPath(const QString &path) { return StdioNames().value(path, path); }

QString ConsoleText(const QString &rawText, TMsgType type)
{
    const QString text = WithStdioNames(rawText);
    // The window's own texts whose advice does not fit here.
    // What the reader answered instead (another status, data that is not hexadecimal) stays:
    // it is what tells a refusal from a damaged line.
    static const QRegularExpression commError(QStringLiteral("^Communication error: 0x([0-9A-Fa-f]{4})( \\([^)\r]*\\))?"));
    const QRegularExpressionMatch m = commError.match(text);
    if (m.hasMatch())
        return QStringLiteral("Error: reader command %1 failed%2").arg(m.captured(1).toUpper(), m.captured(2));
    if (text.startsWith(QLatin1String("Error: failed to get firmware version\r")))
        return QStringLiteral("Error: failed to get firmware version: the reader does not answer "
                              "(check --port, --baud, --protocol and --address)");

    // Paragraphs become one line; the advice about buttons means nothing without them.
    QStringList parts;
    for (const QString &part : text.split(QLatin1Char('\r'), Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (p.isEmpty() || p.startsWith(QLatin1String("Click ")) || (type == TMsgType::Information && p == QLatin1String("Done.")))
            continue;
        parts << p;
    }
    QString s = parts.join(QStringLiteral(": "));
    if (type == TMsgType::Error && !s.startsWith(QLatin1String("Error: ")) && !s.startsWith(QLatin1String("Warning: ")))
        s.prepend(QStringLiteral("Error: "));
    else if (type == TMsgType::Warning && !s.startsWith(QLatin1String("Warning: ")) && !s.startsWith(QLatin1String("Error: ")))
        s.prepend(QStringLiteral("Warning: "));
    return LowerAfterPrefix(s);
}

void PrintError(const QString &text)
{
    const QString line = ConsoleText(text);
    // --quiet keeps the errors only.
    if (Quiet() && !line.startsWith(QLatin1String("Error")))
        return;
    Err() << line << Qt::endl;
}

int UsageError(const QString &verb, const QString &message)
{
    // One line that says what is wrong; the whole help would bury it.
    Err() << ConsoleText(QStringLiteral("Error: ") + message) << Qt::endl
          << (verb.isEmpty() ? QStringLiteral("see 'zentactl --help'") : QStringLiteral("see 'zentactl %1 --help'").arg(verb))
          << Qt::endl;
    Err().flush();
    return ExitUsage;
}

int UsageError(const QCommandLineParser &, const QString &verb, const QString &message) { return UsageError(verb, message); }

void AddPasswordOption(QCommandLineParser &parser)
{
    VerbInfo()[&parser].password = true;
    parser.addOption({QStringLiteral("password-file"),
                      QStringLiteral("Read the configuration password of a locked reader from the first line of FILE. "
                                     "Without it and without --password the password is taken from the environment "
                                     "variable ZENTA_PASSWORD, else asked for when stdin is a terminal; without any, a "
                                     "locked reader cannot be unlocked. The password is tried once."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("password"),
                      QStringLiteral("The configuration password on the command line, where other users of the "
                                     "computer can see it (ps) and the shell history keeps it; prefer "
                                     "--password-file or ZENTA_PASSWORD."),
                      QStringLiteral("W")});
}

QString GivenPassword(const QCommandLineParser &parser) { return VerbInfo().value(&parser).givenPassword; }

bool PasswordGiven(const QCommandLineParser &parser) { return VerbInfo().value(&parser).passwordGiven; }

bool ReadPasswordFromTerminal(const QString &prompt, QString &password)
{
#ifdef Q_OS_UNIX
    if (!isatty(STDIN_FILENO))
        return false;
    Err() << prompt;
    Err().flush();
    termios saved{};
    const bool quiet = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios noEcho = saved;
        noEcho.c_lflag &= ~tcflag_t(ECHO);
        noEcho.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &noEcho);
    }
    QByteArray line;
    char c = 0;
    ssize_t n = 0;
    while ((n = ::read(STDIN_FILENO, &c, 1)) == 1 && c != '\n')
        line += c;
    if (quiet)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    if (n != 1 && line.isEmpty())
        return false;
    if (line.endsWith('\r'))
        line.chop(1);
    password = QString::fromUtf8(line);
    line.fill('\0');
    return true;
#else
    (void)prompt, (void)password;
    return false;
#endif
}

void SetExitCodes(QCommandLineParser &parser, const QList<QPair<int, QString>> &codes) { VerbInfo()[&parser].exitCodes = codes; }

bool CheckOutputPath(const QString &path)
{
    QString error;
    if (!CheckOutputFile(path, error)) {
        PrintError(error);
        return false;
    }
    // A folder that is not there is known now, not after a whole read of the reader.
    if (!QFileInfo(path).absoluteDir().exists()) {
        PrintError(QStringLiteral("Error: cannot write file \"%1\"\rNo such directory").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return true;
}

int TConsolePrompts::MessageDlg(const QString &text, TMsgType type, int buttons, const QString &)
{
    // Information is what a verb did (a result); everything else is a message.
    if (type == TMsgType::Information && !StdoutHoldsData())
        Out() << ConsoleText(text, type) << Qt::endl;
    else if (type == TMsgType::Error)
        Err() << ConsoleText(text, type) << Qt::endl;
    else
        Note() << ConsoleText(text, type) << Qt::endl;
    return DefaultAnswer(buttons);
}

namespace {
// "Enter configuration password: " or "Baudrate:" without its colon, as the start of a message.
QString Question(const QString &text)
{
    QString q = text.trimmed();
    if (q.endsWith(QLatin1Char(':')))
        q.chop(1);
    return q;
}
} // namespace

bool TConsolePrompts::InputQuery(const QString &caption, const QString &prompt, QString &, bool)
{
    PrintError(Question(caption.isEmpty() ? prompt : caption) + QStringLiteral(": cannot be answered here"));
    return false;
}

bool TConsolePrompts::Select(const QString &prompt, const QString &, const QStringList &, int &)
{
    PrintError(Question(prompt) + QStringLiteral(": cannot be chosen here"));
    return false;
}

bool TConsolePrompts::GetKeyCode(const QString &title, uint32_t challenge, uint32_t &response)
{
    response = 0;
    PrintError(Question(title) + QString::asprintf(": the reader offers challenge %08X, whose response cannot be entered here", challenge));
    return false;
}

bool TConsolePrompts::OpenFileDialog(const QString &, const QString &, const QString &, QString &) { return false; }

bool TConsolePrompts::SaveFileDialog(const QString &, const QString &, const QString &, QString &) { return false; }

void AddRequiredOption(QCommandLineParser &parser, const QCommandLineOption &option, const QString &usage)
{
    QCommandLineOption o = option;
    o.setDescription(QStringLiteral("Required. ") + option.description());
    parser.addOption(o);
    RequiredUsage()[&parser].append(usage);
}

void AddLinkOptions(QCommandLineParser &parser, bool portRequired)
{
    VerbInfo()[&parser].link = true;
    VerbInfo()[&parser].portRequired = portRequired;
    const QCommandLineOption port{QStringLiteral("port"), QStringLiteral("Serial port: a device path (/dev/ttyUSB0) or COMn."),
                                  QStringLiteral("P")};
    if (portRequired)
        AddRequiredOption(parser, port, QStringLiteral("--port P"));
    else
        parser.addOption(port);
    parser.addOption({QStringLiteral("baud"), QStringLiteral("Baud rate: %1 (default 115200).").arg(BaudRateList()), QStringLiteral("B"),
                      QStringLiteral("115200")});
    parser.addOption({QStringLiteral("protocol"), QStringLiteral("Link protocol: standard or osdp (default standard)."),
                      QStringLiteral("standard|osdp"), QStringLiteral("standard")});
    parser.addOption({QStringLiteral("address"), QStringLiteral("OSDP address of the reader, 0 to 126 (default 0)."),
                      QStringLiteral("A"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("trace"),
                      QStringLiteral("Write every byte sent and received, with time stamps, to FILE: a pcap file when its "
                                     "name ends in .pcap, else a text log. Passwords and keys are masked. Wireshark "
                                     "decodes a pcap trace with the tool's dissector zenta.lua, which the package "
                                     "installs in " ZENTA_DISSECTOR_FOLDER),
                      QStringLiteral("FILE")});
}

namespace {
std::unique_ptr<TTraceFile> &Trace()
{
    static std::unique_ptr<TTraceFile> trace;
    return trace;
}
} // namespace

bool FinishTrace()
{
    if (!Trace())
        return true;
    QString error;
    const bool ok = Trace()->Close(&error);
    Trace().reset();
    if (!ok)
        PrintError(QStringLiteral("Error: ") + error);
    return ok;
}

namespace {
// The link options' values; an empty text when they are fine, else what is wrong.
QString LinkOptionsProblem(const QCommandLineParser &parser, bool portRequired)
{
    const QString port = parser.value(QStringLiteral("port"));
    if (port.isEmpty() && portRequired)
        return QStringLiteral("--port is required");
    bool ok = false;
    const int baud = parser.value(QStringLiteral("baud")).toInt(&ok);
    // Only what the port dialog offers: the readers know no other rate, and a typing error
    // must not open the port at a rate that makes every reader look dead.
    if (!ok || std::find(BaudRates.cbegin(), BaudRates.cend(), baud) == BaudRates.cend())
        return QStringLiteral("invalid baud rate %1 (%2)").arg(parser.value(QStringLiteral("baud")), BaudRateList());
    const QString protocol = parser.value(QStringLiteral("protocol")).toLower();
    if (protocol != QLatin1String("standard") && protocol != QLatin1String("osdp"))
        return QStringLiteral("invalid protocol %1 (standard or osdp)").arg(parser.value(QStringLiteral("protocol")));
    const int address = parser.value(QStringLiteral("address")).toInt(&ok);
    if (!ok || address < 0 || address > 126)
        return QStringLiteral("invalid OSDP address %1 (0 to 126)").arg(parser.value(QStringLiteral("address")));
    if (!port.isEmpty() && TCommLink::PortNameOf(port).isEmpty())
        return QStringLiteral("not a serial port name: %1 (a device path such as /dev/ttyUSB0, or COM1 to COM255)").arg(port);
    return QString();
}
} // namespace

namespace {
// One record of --verbose: "> " for what was sent, "< " for what came back, then a line of the
// standard protocol (or a module) as text, anything else in hexadecimal. The splitter has
// masked passwords and keys already.
QString WireText(const TWireRecord &r)
{
    QString text;
    const QByteArray line = r.Bytes.trimmed();
    bool printable = (r.Link == tlStandard || r.Link == tlModule) && !line.isEmpty();
    for (const char c : line)
        printable = printable && c >= 0x20 && c < 0x7F;
    if (printable)
        text = QString::fromLatin1(line);
    else
        text = QString::fromLatin1(r.Bytes.toHex(' ').toUpper());
    return (r.Sent ? QStringLiteral("> ") : QStringLiteral("< ")) + text;
}
} // namespace

int OpenLink(const QCommandLineParser &parser, TCommLink &link)
{
    const QString problem = LinkOptionsProblem(parser, true);
    if (!problem.isEmpty())
        return UsageError(VerbInfo().value(&parser).verb, problem);
    const QString port = parser.value(QStringLiteral("port"));
    const int baud = parser.value(QStringLiteral("baud")).toInt();
    const QString protocol = parser.value(QStringLiteral("protocol")).toLower();
    const int address = parser.value(QStringLiteral("address")).toInt();
    link.SetComPort(port);
    link.SetBaudRate(baud);
    link.SetProtocol(protocol == QLatin1String("osdp") ? PROT_OSDP : PROT_STANDARD);
    link.SetDeviceAddr(address);
    const QString trace = parser.value(QStringLiteral("trace"));
    if (!trace.isEmpty()) {
        if (!CheckOutputPath(trace))
            return ExitUsage;
        auto file = std::make_unique<TTraceFile>();
        QString error;
        if (!file->Open(trace, &error)) {
            PrintError(QStringLiteral("Error: ") + error);
            return ExitFailed;
        }
        Trace() = std::move(file);
    }
    if (Trace() || Verbose()) {
        auto splitter = std::make_shared<TWireSplitter>();
        link.Hooks.OnWire = [&link, splitter](bool sent, const QByteArray &bytes) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            const TTraceLink wire = TraceLinkOf(link.Protocol(), link.BootMode());
            if (Trace())
                Trace()->Add(now, sent, wire, bytes);
            if (Verbose())
                for (const TWireRecord &r : splitter->Add(now, sent, wire, bytes))
                    Err() << WireText(r) << Qt::endl;
        };
    }
    if (!link.OpenPort()) {
        PrintError(QStringLiteral("Error: failed to open %1\r%2").arg(link.GetComPort(), link.PortErrorString()));
        return ExitNoPort;
    }
    return ExitOk;
}

void AddJsonOption(QCommandLineParser &parser, const QString &fields)
{
    VerbInfo()[&parser].json = true;
    parser.addOption({QStringLiteral("json"),
                      QStringLiteral("Print the result as one JSON object on stdout (messages stay on stderr). Fields: ")
                          + fields});
}

bool JsonWanted(const QCommandLineParser &parser)
{
    return VerbInfo().value(&parser).json && parser.isSet(QStringLiteral("json"));
}

bool PrintJson(const QJsonObject &object)
{
    Out().flush();
    QFile out;
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
        PrintError(QStringLiteral("Error: cannot write standard output: ") + out.errorString());
        return false;
    }
    return true;
}

QString VerbHelp(const QCommandLineParser &parser, const QString &verb)
{
    // The parser names the program by its path; a verb's usage reads better as "zentactl verb",
    // followed by the options it cannot do without.
    QString text = parser.helpText();
    const int eol = int(text.indexOf(QLatin1Char('\n')));
    const int opts = int(text.indexOf(QLatin1String(" [options]")));
    if (text.startsWith(QLatin1String("Usage: ")) && opts > 0 && opts < eol) {
        const QStringList required = RequiredUsage().value(&parser);
        const QString usage = QStringLiteral("zentactl ") + verb + QStringLiteral(" [options]")
                              + (required.isEmpty() ? QString() : QLatin1Char(' ') + required.join(QLatin1Char(' ')));
        text.replace(7, opts + 10 - 7, usage);
    }
    // The parser wraps the option texts at a width of its own and the description not at all.
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList wrapped;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line == QLatin1String("Options:") || line == QLatin1String("Arguments:")) {
            wrapped << line;
            QStringList block;
            while (i + 1 < lines.size() && !lines[i + 1].trimmed().isEmpty())
                block << lines[++i];
            wrapped << WrapTable(block, kHelpWidth);
        } else if (line.size() > kHelpWidth) {
            wrapped << WrapParagraph(line, kHelpWidth, line.startsWith(QLatin1String("Usage: ")) ? 7 : 0);
        } else {
            wrapped << line;
        }
    }
    text = wrapped.join(QLatin1Char('\n'));
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    const TVerbInfo info = VerbInfo().value(&parser);
    QList<QPair<int, QString>> codes = info.exitCodes;
    if (codes.isEmpty()) {
        codes = {{ExitOk, QStringLiteral("success")}, {ExitFailed, QStringLiteral("failure")}, {ExitUsage, QStringLiteral("wrong usage")}};
        if (info.link)
            codes.append({ExitNoPort, QStringLiteral("the port cannot be opened")});
    }
    QStringList table;
    for (const auto &c : codes)
        table << QStringLiteral("  %1").arg(c.first).leftJustified(6) + c.second;
    return text + QStringLiteral("\nExit codes:\n") + WrapTable(table, kHelpWidth).join(QLatin1Char('\n')) + QLatin1Char('\n');
}

namespace {
// The password of a verb with the password options, from the first of --password,
// --password-file and ZENTA_PASSWORD that is there. False with the problem when the options
// contradict each other or the file cannot be read.
bool TakePassword(const QCommandLineParser &parser, QString &problem)
{
    TVerbInfo &info = VerbInfo()[&parser];
    const bool option = parser.isSet(QStringLiteral("password"));
    const bool file = parser.isSet(QStringLiteral("password-file"));
    if (option && file) {
        problem = QStringLiteral("give either --password or --password-file");
        return false;
    }
    if (option) {
        info.givenPassword = parser.value(QStringLiteral("password"));
        info.passwordGiven = true;
    } else if (file) {
        const QString path = parser.value(QStringLiteral("password-file"));
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            problem = QStringLiteral("cannot read password file \"%1\": %2").arg(QDir::toNativeSeparators(path), f.errorString());
            return false;
        }
        // The first line, without its line end; a password is short, the rest is not read.
        QByteArray line = f.readLine(4096);
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        info.givenPassword = QString::fromUtf8(line);
        info.passwordGiven = true;
        line.fill('\0');
    } else if (qEnvironmentVariableIsSet("ZENTA_PASSWORD")) {
        info.givenPassword = qEnvironmentVariable("ZENTA_PASSWORD");
        info.passwordGiven = true;
    }
    return true;
}
} // namespace

bool ParseVerbArgs(QCommandLineParser &parser, const QString &verb, const QStringList &args, int &exitCode)
{
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    parser.addOption(help);
    parser.addOption({QStringLiteral("quiet"), QStringLiteral("Print only errors on stderr; results still go to stdout.")});
    parser.addOption({QStringLiteral("verbose"),
                      QStringLiteral("Print every command sent to the reader (\">\") and every reply (\"<\") on stderr, "
                                     "with passwords and keys masked.")});
    QStringList all{QStringLiteral("zentactl ") + verb};
    all << args;
    VerbInfo()[&parser].verb = verb;
    if (!parser.parse(all)) {
        exitCode = UsageError(verb, parser.errorText());
        return false;
    }
    if (parser.isSet(help)) {
        Out() << VerbHelp(parser, verb);
        Out().flush();
        exitCode = ExitOk;
        return false;
    }
    if (parser.isSet(QStringLiteral("quiet")) && parser.isSet(QStringLiteral("verbose"))) {
        exitCode = UsageError(verb, QStringLiteral("give either --quiet or --verbose"));
        return false;
    }
    QuietFlag() = parser.isSet(QStringLiteral("quiet"));
    VerboseFlag() = parser.isSet(QStringLiteral("verbose"));
    // The link options are checked before anything else happens, so a typing error in them is
    // a usage error even where a file is looked at before the port is opened.
    const TVerbInfo info = VerbInfo().value(&parser);
    if (info.link) {
        const QString problem = LinkOptionsProblem(parser, info.portRequired);
        if (!problem.isEmpty()) {
            exitCode = UsageError(verb, problem);
            return false;
        }
    }
    // The object is the whole of stdout: a result that would be printed as text goes to stderr.
    if (JsonWanted(parser))
        StdoutHoldsData() = true;
    if (info.password) {
        QString problem;
        if (!TakePassword(parser, problem)) {
            exitCode = UsageError(verb, problem);
            return false;
        }
    }
    return true;
}

} // namespace zentactl
