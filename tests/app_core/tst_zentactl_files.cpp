// The files zentactl writes and reads: the text encoding of decrypt and encrypt, what -o may
// replace, an existing document that read cannot keep, the size limit of encrypt's input, a
// full disk, and kill -9 in the middle of every save.
#include "TestRegistry.h"

#include "LinkTestKit.h"
#include "app/UDocuments.h"
#include "keys/UCryptFile.h"
#include "util/UIniFile.h"
#include "util/UWin1252.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QRegularExpression>
#include <algorithm>
#include <QTemporaryDir>
#include <csignal>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

TToolRun Run(const QStringList &args) { return RunTool(QStringLiteral("zentactl"), args); }

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A document written by the tool's own save.
QByteArray DocumentBytes(const QTemporaryDir &dir, const QStringList &lines)
{
    const QString path = dir.filePath(QStringLiteral("made.rcf"));
    QString error;
    if (!WriteDocumentLines(path, lines, error))
        return QByteArray();
    const QByteArray bytes = ReadAll(path);
    QFile::remove(path);
    return bytes;
}


// What a folder holds besides `expected`: a temporary file left behind by a save shows here.
QStringList Strays(const QString &folder, const QStringList &expected)
{
    QStringList strays;
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!expected.contains(name))
            strays << name;
    return strays;
}

// The strays a kill -9 during a save may leave, less one known limit: to replace a file,
// QSaveFile names its finished temporary "<file>.XXXXXX" and renames it over the file, so a
// kill between the two steps leaves that whole copy beside it. Such a copy is reported and
// removed (the next round starts clean); anything else is returned as a stray.
QStringList StraysAfterKill(const QString &folder, const QStringList &expected)
{
    static const QRegularExpression saveTemp(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    QStringList strays;
    for (const QString &stray : Strays(folder, expected)) {
        const bool named = std::any_of(expected.cbegin(), expected.cend(), [&](const QString &base) {
            return stray.startsWith(base) && saveTemp.match(stray.mid(base.size())).hasMatch();
        });
        if (named && QFile::remove(QDir(folder).filePath(stray)))
            qWarning("a kill between naming and renaming left %s", qPrintable(stray));
        else
            strays << stray;
    }
    return strays;
}

// SIGKILL for a process that still runs. A finished QProcess has the process number 0, and
// kill(0) would hit this whole process group, the test included.
// True when the process was still running and is now gone by the signal.
bool KillNow(QProcess &proc)
{
    const qint64 pid = proc.processId();
    const bool running = pid > 0 && proc.state() == QProcess::Running;
    if (running)
        ::kill(pid_t(pid), SIGKILL);
    if (proc.state() != QProcess::NotRunning && !proc.waitForFinished(10000))
        return false;
    return running && proc.exitStatus() == QProcess::CrashExit;
}

// Runs `program` again and again, kills it with SIGKILL at a random moment of its run (up to
// `spanMs` after it started), and calls `check` after each kill. Returns how many runs the
// signal really ended (the others had finished already).
int KillAtRandom(const QString &program, const std::function<QStringList()> &args, int rounds, int spanMs, quint32 seed,
                 const std::function<void(int round)> &check)
{
    int killed = 0;
    QRandomGenerator rng(seed);
    for (int round = 0; round < rounds; ++round) {
        QProcess proc;
        proc.start(program, args());
        if (!proc.waitForStarted(5000)) {
            QTest::qFail("the program does not start", __FILE__, __LINE__);
            break;
        }
        QTest::qWait(int(rng.bounded(spanMs)));
        killed += KillNow(proc) ? 1 : 0;
        check(round);
        if (QTest::currentTestFailed())
            break;
    }
    return killed;
}

// How long `program args` takes when nobody kills it.
int RunTime(const QString &program, const QStringList &args)
{
    QElapsedTimer t;
    t.start();
    QProcess proc;
    proc.start(program, args);
    proc.waitForFinished(60000);
    return int(t.elapsed());
}

} // namespace

class TestZentaCtlFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (ToolProgram(QStringLiteral("zentactl")).isEmpty() || TReaderSimProcess::program().isEmpty())
            QFAIL("zentactl and readersim must be built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
    }

    // decrypt prints UTF-8, encrypt reads UTF-8: a document that holds every byte value a
    // document may hold comes back byte for byte through decrypt and encrypt, and the text
    // decrypt prints is that document's text.
    void textRoundTrip()
    {
        QTemporaryDir dir;
        // The byte values a document may hold: those with which a document written by the
        // tool opens again (the line breaks end a line, so they are no value of it).
        QList<int> held;
        for (int b = 1; b < 256; ++b) {
            if (b == '\r' || b == '\n')
                continue;
            const QString value = QStringLiteral("a") + FromWin1252(QByteArray(1, char(b))) + QStringLiteral("z");
            const QString path = dir.filePath(QStringLiteral("probe.rcf"));
            QString error;
            QVERIFY(WriteDocumentLines(path, {"[FrameFuture]", "Value=" + value}, error));
            QStringList lines;
            if (ReadDocumentLines(path, lines, error) && lines.value(1) == "Value=" + value)
                held << b;
        }
        // At least the printable characters of Windows-1252 and the tab.
        for (int b = 0x20; b < 0x7F; ++b)
            QVERIFY2(held.contains(b), qPrintable(QString::number(b, 16)));
        for (int b = 0xA0; b < 0x100; ++b)
            QVERIFY2(held.contains(b), qPrintable(QString::number(b, 16)));
        for (int b : {0x09, 0x80, 0x8A, 0x99, 0x9F})
            QVERIFY2(held.contains(b), qPrintable(QString::number(b, 16)));

        QStringList lines{"[FrameFuture]"};
        QByteArray all;
        for (int b : held) {
            lines << QString::asprintf("B%02X=a", b) + FromWin1252(QByteArray(1, char(b))) + QStringLiteral("z");
            all += char(b);
        }
        lines << QStringLiteral("All=") + FromWin1252(all) << QString() << QStringLiteral("; caf\u00E9 \u20AC");
        const QString original = dir.filePath(QStringLiteral("original.rcf"));
        WriteAll(original, DocumentBytes(dir, lines));

        QProcess decrypt;
        decrypt.start(ToolProgram(QStringLiteral("zentactl")), {"decrypt", original});
        QVERIFY(decrypt.waitForFinished(30000));
        QCOMPARE(decrypt.exitCode(), 0);
        const QByteArray text = decrypt.readAllStandardOutput();
        QCOMPARE(text, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());

        const QString ini = dir.filePath(QStringLiteral("text.ini"));
        const QString again = dir.filePath(QStringLiteral("again.rcf"));
        WriteAll(ini, text);
        const TToolRun r = Run({"encrypt", ini, "-o", again});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(ReadAll(again), ReadAll(original));
    }

    // "-" is standard input or output: decrypt, show, diff and encrypt read a document or text
    // from stdin, encrypt -o - writes the document to stdout (and no file named "-"); what
    // messages would call the file is "standard input".
    void stdio_data()
    {
        QTest::addColumn<QStringList>("args");   // "A.rcf" a document with the text below, "B.rcf" another one
        QTest::addColumn<QString>("input");      // stdin: "A" the document, "B" the other, "text" its text,
                                                 // "damaged", "large" (4 MiB + 1 byte)
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");        // "text", "document" (decrypts to the text), "show A",
                                                 // "equal", "differs", or "" (nothing)
        QTest::addColumn<QString>("err");        // start of stderr
        QTest::newRow("decrypt -") << QStringList{"decrypt", "-"} << "A" << 0 << "text" << "";
        QTest::newRow("decrypt - damaged") << QStringList{"decrypt", "-"} << "damaged" << 1 << ""
                                           << "Error: the encrypted file is damaged or was not saved by this program: standard input";
        QTest::newRow("encrypt - -o -") << QStringList{"encrypt", "-", "-o", "-"} << "text" << 0 << "document" << "";
        QTest::newRow("encrypt - -o FILE") << QStringList{"encrypt", "-", "-o", "out.rcf"} << "text" << 0 << "" << "";
        QTest::newRow("encrypt FILE -o -") << QStringList{"encrypt", "text.ini", "-o", "-"} << "" << 0 << "document" << "";
        QTest::newRow("encrypt - too large") << QStringList{"encrypt", "-", "-o", "-"} << "large" << 1 << ""
                                             << "Error: file standard input is too large";
        QTest::newRow("encrypt - of a document") << QStringList{"encrypt", "-", "-o", "-"} << "A" << 1 << ""
                                                 << "Error: \"standard input\" is already encrypted";
        QTest::newRow("show -") << QStringList{"show", "-"} << "A" << 0 << "show A" << "";
        QTest::newRow("diff - B") << QStringList{"diff", "-", "A.rcf"} << "A" << 0 << "equal" << "";
        QTest::newRow("diff - B, different") << QStringList{"diff", "-", "B.rcf"} << "A" << 1 << "differs" << "";
        QTest::newRow("diff A -, different") << QStringList{"diff", "A.rcf", "-"} << "B" << 1 << "differs" << "";
        QTest::newRow("diff - -") << QStringList{"diff", "-", "-"} << "A" << 2 << ""
                                  << "Error: only one document can come from standard input (-)\n";
    }
    void stdio()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, input);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir dir;
        const QStringList text{"[FrameBluetooth]", "OpMode=1", "SeqNo=1", "[FrameFuture]", QString::fromUtf8("Name=Caf\u00E9")};
        const QByteArray textBytes = (text.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
        const QByteArray a = DocumentBytes(dir, text);
        const QByteArray b = DocumentBytes(dir, {"[FrameBluetooth]", "OpMode=0", "SeqNo=1"});
        WriteAll(dir.filePath("A.rcf"), a);
        WriteAll(dir.filePath("B.rcf"), b);
        WriteAll(dir.filePath("text.ini"), textBytes);
        QByteArray stdinBytes;
        if (input == "A")
            stdinBytes = a;
        else if (input == "B")
            stdinBytes = b;
        else if (input == "text")
            stdinBytes = textBytes;
        else if (input == "damaged")
            stdinBytes = "ENCRYPT\r\nnot the container\r\n";
        else if (input == "large")
            stdinBytes = QByteArray(4 * 1024 * 1024 + 1, 'x');

        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(ToolProgram(QStringLiteral("zentactl")), args);
        QVERIFY(p.waitForStarted());
        p.write(stdinBytes);
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(30000));
        const QByteArray stdoutBytes = p.readAllStandardOutput();
        const QString stderrText = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitCode() == exitCode, qPrintable(stderrText));
        if (err.isEmpty())
            QCOMPARE(stderrText, QString());
        else
            QVERIFY2(stderrText.startsWith(err), qPrintable(stderrText));
        QVERIFY(!QFileInfo::exists(dir.filePath("-")));
        if (out == "text") {
            QCOMPARE(stdoutBytes, textBytes);
        } else if (out == "document") {
            QStringList lines = SplitLinesWin1252(stdoutBytes);
            TAesKey key = DeriveKey("cXp4");
            QVERIFY(IsEncryptedHeader(lines.value(0)));
            QVERIFY(DecryptLines(lines, key).ok());
            QCOMPARE(lines, text);
        } else if (out == "show A") {
            // The same summary; a missing section is missing "in standard input".
            const QString shown = Run({"show", dir.filePath("A.rcf")}).out;
            QVERIFY(shown.contains(" missing in " + dir.filePath("A.rcf") + ","));
            QCOMPARE(QString::fromUtf8(stdoutBytes), QString(shown).replace(dir.filePath("A.rcf"), "standard input"));
        } else if (out == "equal") {
            QCOMPARE(stdoutBytes, QByteArray("The configurations are equal\n"));
        } else if (out == "differs") {
            QVERIFY2(stdoutBytes.startsWith(args.at(1) == "-" ? "Differences (standard input | " : "Differences ("),
                     stdoutBytes.constData());
            QVERIFY2(stdoutBytes.contains("standard input"), stdoutBytes.constData());
        } else {
            QCOMPARE(stdoutBytes, QByteArray());
        }
        if (args.endsWith("out.rcf")) {
            QStringList lines;
            QString error;
            QVERIFY(ReadDocumentLines(dir.filePath("out.rcf"), lines, error));
            QCOMPARE(lines, text);
        }
    }

    // read -o -: the document on stdout (what read -o FILE writes), the message on stderr, and
    // no file named "-".
    void readToStdout()
    {
        QTemporaryDir dir;
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start({}, &error), qPrintable(error));
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(ToolProgram(QStringLiteral("zentactl")), {"read", "--port", sim.device(), "-o", "-"});
        QVERIFY(p.waitForStarted());
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(60000));
        const QByteArray bytes = p.readAllStandardOutput();
        // The read's own message too goes to stderr.
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()),
                 QStringLiteral("Configuration read successfully from reader\nConfiguration written to standard output\n"));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(dir.filePath("-")));
        QVERIFY(IsCompleteDocument(bytes));

        const QString file = dir.filePath("file.rcf");
        const TToolRun r = Run({"read", "--port", sim.device(), "-o", file});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QStringList fromFile, fromStdout;
        QVERIFY(ReadDocumentLines(file, fromFile, error));
        WriteAll(dir.filePath("stdout.rcf"), bytes);
        QVERIFY(ReadDocumentLines(dir.filePath("stdout.rcf"), fromStdout, error));
        QCOMPARE(fromStdout, fromFile);
    }

    // encrypt takes UTF-8 with any line ends and a byte-order mark, and stores Windows-1252
    // with CR LF.
    void encryptReadsUtf8()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("in.ini"));
        const QString doc = dir.filePath(QStringLiteral("out.rcf"));
        WriteAll(ini, "\xEF\xBB\xBF[FrameFuture]\r\nName=Caf\xC3\xA9 \xE2\x82\xAC\nOther=1\r");
        const TToolRun r = Run({"encrypt", ini, "-o", doc});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QStringList lines = SplitLinesWin1252(ReadAll(doc));
        TAesKey key = DeriveKey("cXp4");
        QVERIFY(DecryptLines(lines, key).ok());
        QCOMPARE(lines, (QStringList{"[FrameFuture]", QString::fromUtf8("Name=Caf\u00E9 \u20AC"), "Other=1"}));
        QCOMPARE(ToWin1252(lines.value(1)), QByteArray("Name=Caf\xE9 \x80"));
    }

    // Text that is not UTF-8, or a character a document cannot store, is refused with the
    // line it is on; nothing is written.
    void encryptRefusesText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("Windows-1252") << QByteArray("[A]\r\nName=Caf\xE9\r\n") << "line 2 is not UTF-8 text";
        QTest::newRow("cut sequence") << QByteArray("[A]\nB=1\nName=\xC3\n") << "line 3 is not UTF-8 text";
        QTest::newRow("Greek") << QByteArray("[A]\nName=\xCE\xA9\n") << "line 2 holds the character U+03A9";
        QTest::newRow("emoji") << QByteArray("Name=\xF0\x9F\x98\x80\n") << "line 1 holds the character U+1F600";
        QTest::newRow("zero byte") << QByteArray("[A]\nName=a\0b\n", 13) << "line 2 holds the character U+0000";
        // Text that is no configuration document is refused at once, not later when it is opened.
        QTest::newRow("no INI text") << QByteArray("Dear technician,\nhere is the file.\n")
                                     << "line 1 is not a section, a key or a comment: the text is no configuration document";
        QTest::newRow("key before a section") << QByteArray("A=1\n[B]\nC=2\n") << "line 1 is not a section, a key or a comment";
        QTest::newRow("line without =") << QByteArray("[A]\nB=1\njust words\n") << "line 3 is not a section, a key or a comment";
        QTest::newRow("comments only") << QByteArray("; nothing\n\n# else\n") << "holds no section: the text is no configuration document";
        QTest::newRow("empty") << QByteArray() << "holds no section";
    }
    void encryptRefusesText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("in.ini"));
        const QString doc = dir.filePath(QStringLiteral("out.rcf"));
        WriteAll(ini, text);
        const TToolRun r = Run({"encrypt", ini, "-o", doc});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith(QLatin1String("Error: \"")) && r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(doc));
    }

    // encrypt's input has the limit of every configuration file (4 MiB), also a device that
    // never ends.
    void encryptInputLimit_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("large file") << "large";
        QTest::newRow("/dev/zero") << "/dev/zero";
        QTest::newRow("/dev/urandom") << "/dev/urandom";
    }
    void encryptInputLimit()
    {
        QFETCH(QString, input);
        QTemporaryDir dir;
        if (input == QLatin1String("large")) {
            input = dir.filePath(QStringLiteral("large.ini"));
            QFile f(input);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(4 * 1024 * 1024 + 1)); // sparse: costs no disk
        }
        const QString doc = dir.filePath(QStringLiteral("out.rcf"));
        const TToolRun r = Run({"encrypt", input, "-o", doc});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, QStringLiteral("Error: file \"%1\" is too large for a configuration file (more than 4 MiB)\n").arg(input));
        QVERIFY(!QFileInfo::exists(doc));
    }

    // -o writes a regular file or a new path, nothing else; read refuses before the reader is
    // asked anything.
    void outputNotRegular_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("kind");
        for (const char *verb : {"read", "encrypt"})
            for (const char *kind : {"folder", "fifo", "device", "link to device", "missing folder"})
                QTest::addRow("%s %s", verb, kind) << verb << kind;
    }
    void outputNotRegular()
    {
        QFETCH(QString, verb);
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString target = dir.filePath(QStringLiteral("target"));
        mode_t type = S_IFDIR;
        if (kind == QLatin1String("missing folder")) {
            // Nothing to replace, but nothing can be written either: known before the reader
            // is asked.
            QVERIFY(QDir().mkdir(target));
            target += QStringLiteral("/none/out.rcf");
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(target));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
            type = S_IFIFO;
        } else if (kind == QLatin1String("device")) {
            // A node of its own for /dev/null: if the refusal failed, only this copy is harmed.
            if (::mknod(QFile::encodeName(target).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                QSKIP("cannot make a device node here (not root)");
            type = S_IFCHR;
        } else {
            // A link to a node of its own, never to the system's /dev/null: as root a save
            // that follows the link would replace the node for every program on the machine.
            const QString node = dir.filePath(QStringLiteral("node"));
            if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                QSKIP("cannot make a device node here (not root)");
            QVERIFY(QFile::link(node, target));
            type = S_IFCHR;
        }
        const QString ini = dir.filePath(QStringLiteral("in.ini"));
        WriteAll(ini, "[FrameFuture]\nA=1\n");
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--dump"}));
        const TToolRun r = verb == QLatin1String("read") ? Run({"read", "--port", sim.device(), "-o", target})
                                                         : Run({"encrypt", ini, "-o", target});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith(QStringLiteral("Error: cannot write file \"%1\": ").arg(target)), qPrintable(r.err));
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(dir.filePath(QStringLiteral("target"))).constData(), &st), 0);
        QCOMPARE(st.st_mode & S_IFMT, type);
        QCOMPARE(Logged(sim.process()), QStringList());
        QCOMPARE(Strays(dir.path(), {"target", "in.ini", "node"}), QStringList());
    }

    // An existing -o document that cannot be read would lose its other sections: read
    // refuses it, with the reason, before it asks the reader anything; --force replaces it.
    void readKeepsUnreadableDocument_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("damaged") << "damaged" << "damaged";
        QTest::newRow("truncated") << "truncated" << "Error: ";
        QTest::newRow("header only") << "header" << "Error: ";
        QTest::newRow("too large") << "large" << "too large for a configuration file";
        QTest::newRow("no read permission") << "unreadable" << "Permission denied";
    }
    void readKeepsUnreadableDocument()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString doc = dir.filePath(QStringLiteral("reader.rcf"));
        QByteArray bytes = DocumentBytes(dir, {"[FrameFuture]", "Kept=1", "[FrameLowFreq]", "EnableFlagsLF=3"});
        if (damage == QLatin1String("damaged"))
            bytes[bytes.size() - 8] = bytes[bytes.size() - 8] == 'A' ? 'B' : 'A';
        else if (damage == QLatin1String("truncated"))
            bytes.chop(bytes.size() / 3);
        else if (damage == QLatin1String("header"))
            bytes = bytes.left(bytes.indexOf('\n') + 1);
        else if (damage == QLatin1String("large"))
            bytes += QByteArray(4 * 1024 * 1024, ';');
        WriteAll(doc, bytes);
        if (damage == QLatin1String("unreadable")) {
            QFile::setPermissions(doc, QFileDevice::WriteOwner);
            if (QFile(doc).open(QIODevice::ReadOnly))
                QSKIP("this user reads every file (root)");
        }

        TReaderSimProcess sim;
        QVERIFY(sim.start({"--dump"}));
        TToolRun r = Run({"read", "--port", sim.device(), "-o", doc});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith(QLatin1String("Error: ")) && r.err.contains(reason), qPrintable(r.err));
        QVERIFY2(r.err.endsWith(QLatin1String(" (--force replaces it)\n")), qPrintable(r.err));
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        QCOMPARE(Logged(sim.process()), QStringList());
        QFile::setPermissions(doc, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(ReadAll(doc), bytes);

        r = Run({"read", "--port", sim.device(), "-o", doc, "--force"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QStringList lines;
        QString error;
        QVERIFY2(ReadDocumentLines(doc, lines, error), qPrintable(error));
        QVERIFY(lines.contains(QStringLiteral("[FrameLowFreq]")));
        QVERIFY(!lines.contains(QStringLiteral("Kept=1")));
    }

    // A full disk: the system's reason, the old file as it was, no temporary file left.
    // The disk is a small memory file system in a mount namespace of its own.
    void fullDisk_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::newRow("encrypt") << "encrypt";
        QTest::newRow("read") << "read";
    }
    void fullDisk()
    {
        QFETCH(QString, verb);
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty() || QProcess::execute(unshare, {"-r", "-m", "true"}) != 0)
            QSKIP("no mount namespace for a small file system here");
        QTemporaryDir dir;
        const QString disk = dir.filePath(QStringLiteral("disk"));
        const QString seen = dir.filePath(QStringLiteral("seen"));
        QVERIFY(QDir().mkdir(disk) && QDir().mkdir(seen));
        const QString ini = dir.filePath(QStringLiteral("in.ini"));
        QByteArray text = "[FrameFuture]\n";
        for (int i = 0; i < 3000; ++i)
            text += "Key" + QByteArray::number(i) + "=" + QByteArray(60, 'x') + "\n";
        WriteAll(ini, text);
        const QByteArray old = DocumentBytes(dir, {"[FrameFuture]", "Old=1"});
        WriteAll(dir.filePath(QStringLiteral("old.rcf")), old);
        TReaderSimProcess sim;
        QVERIFY(sim.start({}));
        const QString run = verb == QLatin1String("read")
                                ? QStringLiteral("\"$ZENTACTL\" read --port %1 -o \"$DISK/out.rcf\"").arg(sim.device())
                                : QStringLiteral("\"$ZENTACTL\" encrypt \"$INI\" -o \"$DISK/out.rcf\"");
        // Mount, put the old document there, fill the disk up, try the save, and copy what is
        // left to a folder outside the namespace.
        const QString script = QStringLiteral(
                                   "mount -t tmpfs -o size=64k tmpfs \"$DISK\" || exit 90\n"
                                   "cp \"$OLD\" \"$DISK/out.rcf\"\n"
                                   "dd if=/dev/zero of=\"$DISK/fill\" bs=1k count=200 2>/dev/null\n"
                                   "%1\n"
                                   "echo $? > \"$SEEN/rc\"\n"
                                   "rm \"$DISK/fill\"\n"
                                   "ls -A \"$DISK\" > \"$SEEN/list\"\n"
                                   "cp \"$DISK/out.rcf\" \"$SEEN/out.rcf\"\n")
                                   .arg(run);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZENTACTL", ToolProgram(QStringLiteral("zentactl")));
        env.insert("DISK", disk);
        env.insert("SEEN", seen);
        env.insert("INI", ini);
        env.insert("OLD", dir.filePath(QStringLiteral("old.rcf")));
        p.setProcessEnvironment(env);
        p.start(unshare, {"-r", "-m", "sh", "-c", script});
        QVERIFY(p.waitForFinished(60000));
        if (p.exitCode() == 90)
            QSKIP("cannot mount a small file system here");
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(ReadAll(seen + QStringLiteral("/rc")).trimmed(), QByteArray("1"));
        QVERIFY2(err.contains(QStringLiteral("Error: cannot write file \"%1/out.rcf\": No space left on device\n").arg(disk)),
                 qPrintable(err));
        QVERIFY2(!err.contains(QLatin1String("Unknown error")), qPrintable(err));
        QCOMPARE(ReadAll(seen + QStringLiteral("/out.rcf")), old);
        QCOMPARE(ReadAll(seen + QStringLiteral("/list")), QByteArray("out.rcf\n"));
    }

    // kill -9 at random moments of every save: the file is always the old one or the new one,
    // whole, and no temporary file stays behind.
    void killDuringEncrypt()
    {
        QTemporaryDir dir;
        // Two inputs near the container's limit, so that a kill often lands inside the save.
        const QString a = dir.filePath(QStringLiteral("a.ini"));
        const QString b = dir.filePath(QStringLiteral("b.ini"));
        QByteArray ta = "[FrameFuture]\n";
        QByteArray tb = "[FrameFuture]\n";
        for (int i = 0; i < 12000; ++i) {
            ta += "Key" + QByteArray::number(i) + "=" + QByteArray(70, 'a') + "\n";
            tb += "Key" + QByteArray::number(i) + "=" + QByteArray(70, 'b') + "\n";
        }
        WriteAll(a, ta);
        WriteAll(b, tb);
        const QString out = dir.filePath(QStringLiteral("out.rcf"));
        const QString zentactl = ToolProgram(QStringLiteral("zentactl"));
        QVERIFY(Run({"encrypt", b, "-o", out}).exitCode == 0);
        const QByteArray docB = ReadAll(out);
        QVERIFY(Run({"encrypt", a, "-o", out}).exitCode == 0);
        const QByteArray docA = ReadAll(out);
        QVERIFY(!docA.isEmpty() && docA != docB);
        const int span = RunTime(zentactl, {"encrypt", a, "-o", out}) + 20;
        int n = 0;
        const int killed = KillAtRandom(
            zentactl, [&] { return QStringList{"encrypt", (n++ % 2) ? a : b, "-o", out}; }, 16, span, 4711, [&](int round) {
                const QByteArray now = ReadAll(out);
                QVERIFY2(now == docA || now == docB, qPrintable(QStringLiteral("round %1: torn document").arg(round)));
                QCOMPARE(StraysAfterKill(dir.path(), {"a.ini", "b.ini", "out.rcf"}), QStringList());
            });
        QVERIFY2(killed >= 4, qPrintable(QStringLiteral("only %1 runs killed").arg(killed)));
    }

    void killDuringRead()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.rcf"));
        const QString zentactl = ToolProgram(QStringLiteral("zentactl"));
        // The new document: what an uninterrupted read writes. The old one: a document with
        // a section of its own, which the read keeps.
        const QByteArray old = DocumentBytes(dir, {"[FrameFuture]", "Kept=1"});
        QByteArray fresh;
        int span = 0;
        {
            TReaderSimProcess sim;
            QVERIFY(sim.start({}));
            WriteAll(out, old);
            QElapsedTimer t;
            t.start();
            QVERIFY(Run({"read", "--port", sim.device(), "-o", out}).exitCode == 0);
            span = int(t.elapsed()) + 20;
            fresh = ReadAll(out);
            QVERIFY(fresh != old);
        }
        QRandomGenerator rng(1234);
        int killed = 0;
        for (int round = 0; round < 10; ++round) {
            WriteAll(out, old);
            TReaderSimProcess sim;
            QVERIFY(sim.start({}));
            QProcess proc;
            proc.start(zentactl, {"read", "--port", sim.device(), "-o", out});
            QVERIFY(proc.waitForStarted(5000));
            // Mostly near the end, where the save is.
            QTest::qWait(round % 2 ? int(rng.bounded(span)) : span - 60 + int(rng.bounded(80)));
            killed += KillNow(proc) ? 1 : 0;
            const QByteArray now = ReadAll(out);
            QVERIFY2(now == old || now == fresh, qPrintable(QStringLiteral("round %1: torn document").arg(round)));
            QCOMPARE(StraysAfterKill(dir.path(), {"out.rcf"}), QStringList());
        }
        QVERIFY2(killed >= 3, qPrintable(QStringLiteral("only %1 runs killed").arg(killed)));
    }

    // The working document and the settings file, saved in a loop by the save helper.
    void killDuringWorkingSaves_data()
    {
        QTest::addColumn<bool>("settings");
        QTest::newRow("working document") << false;
        QTest::newRow("settings") << true;
    }
    void killDuringWorkingSaves()
    {
        QFETCH(bool, settings);
        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/flows_savehelper");
        if (!QFileInfo(helper).isExecutable())
            QSKIP("flows_savehelper not built");
        QTemporaryDir dir;
        const QString file = dir.filePath(settings ? QStringLiteral("tool.ini") : QStringLiteral("tool.rcf"));
        QRandomGenerator rng(settings ? 77 : 78);
        for (int round = 0; round < 12; ++round) {
            QProcess proc;
            proc.start(helper, settings ? QStringList{"--settings", file} : QStringList{file});
            QVERIFY(proc.waitForStarted(5000));
            QVERIFY(proc.waitForReadyRead(10000));
            QTest::qWait(int(rng.bounded(1, 60)));
            QVERIFY(KillNow(proc));

            QStringList lines = SplitLinesWin1252(ReadAll(file));
            if (!settings) {
                TAesKey key = DeriveKey("cXp4");
                QVERIFY2(DecryptLines(lines, key).ok(), "torn document");
            }
            TMemIniFile ini;
            ini.SetStrings(lines);
            if (settings) {
                const QStringList keys = ini.ReadSection(QStringLiteral("bulk"));
                QCOMPARE(keys.size(), 4000);
                const int variant = ini.ReadInteger(QStringLiteral("bulk"), keys.first(), -1);
                QVERIFY(variant == 1 || variant == 2);
                for (const QString &k : keys)
                    QCOMPARE(ini.ReadInteger(QStringLiteral("bulk"), k, -1), variant);
            } else {
                const int variant = ini.ReadInteger(QStringLiteral("FrameMifare"), QStringLiteral("Value"), -1);
                QVERIFY(variant == 1 || variant == 2);
                QCOMPARE(ini.ReadSection(QStringLiteral("FrameBulk")).size(), 4000);
            }
            QCOMPARE(StraysAfterKill(dir.path(), {QFileInfo(file).fileName()}), QStringList());
        }
    }
};

ZTEST_REGISTER(TestZentaCtlFiles)
#include "tst_zentactl_files.moc"
