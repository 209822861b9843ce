// zentactl as a technician runs it: against the reader simulator on a pseudo-terminal.
#include "TestRegistry.h"

#include "LinkTestKit.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

namespace {

// Every zentactl run goes through RunTool, whose TToolRun result carries the out and err text and
// the exitCode checked below.
TToolRun run(const QStringList &args) { return RunTool(QStringLiteral("zentactl"), args); }

} // namespace

class TestZentactl : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failure in initTestCase stops the whole class at once, instead of every slot failing
        // later with a harder error to read.
        if (ToolProgram(QStringLiteral("zentactl")).isEmpty() || TReaderSimProcess::program().isEmpty())
            QFAIL("zentactl and readersim must be built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
    }

    void cmd_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("outLines");
        QTest::addColumn<QString>("errText");
        // Every row is added once per protocol, so the same commands and expectations must hold on
        // the standard link and on OSDP. The %s puts the protocol in the row name, as in "osdp
        // time-out". In the time-out row, 0102 is answered, 0103 times out and 0104 produces no
        // line, so zentactl stops at the first failed command and exits with 1.
        for (const char *p : {"standard", "osdp"}) {
            // The expected out lines are prefixes, because cmd() checks them with startsWith;
            // "0102ORVAN ZENTA v174" also matches a reply with more text after it.
            QTest::addRow("%s replies", p) << p << QStringList{} << QStringList{"0102", "0103"} << 0
                                           << QStringList{"0102ORVAN ZENTA v174", "01033F01010501"} << QString();
            // The command line's own wording: no advice about buttons of a window.
            QTest::addRow("%s time-out", p) << p << QStringList{"--drop", "2"} << QStringList{"0102", "0103", "0104"} << 1
                                            << QStringList{"0102ORVAN ZENTA v174"}
                                            << "Error: communication timeout\nError: reader command 0103 failed\n";
            // With --status 0102=5 the reply line must begin "5102" rather than "0102", and the
            // command still counts as failed, with exit code 1.
            QTest::addRow("%s rejected", p) << p << QStringList{"--status", "0102=5"} << QStringList{"0102"} << 1
                                            << QStringList{"5102"} << "Error: reader command 0102 failed\n";
        }
    }
    void cmd()
    {
        QFETCH(QString, protocol);
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, commands);
        QFETCH(int, exitCode);
        QFETCH(QStringList, outLines);
        QFETCH(QString, errText);
        TReaderSimProcess sim;
        QString error;
        // The protocol comes first and the row's simArgs follow. If the simulator cannot start,
        // start() fills error and that text becomes the failure message.
        QVERIFY2(sim.start(QStringList{"--protocol", protocol} + simArgs, &error), qPrintable(error));
        // zentactl talks to the simulator's pseudo-terminal, sim.device(), using the same protocol
        // the simulator was started with.
        const TToolRun r = run(QStringList{"cmd", "--port", sim.device(), "--protocol", protocol} + commands);
        // The err text is compared exactly, trailing newlines included, and before the exit code,
        // so a mismatch shows the actual message.
        QCOMPARE(r.err, errText);
        QCOMPARE(r.exitCode, exitCode);
        // SkipEmptyParts drops the empty piece after the final newline, so the line count is the
        // number of reply lines.
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), outLines.size());
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(lines[i].startsWith(outLines[i]), qPrintable(lines[i]));
    }

    void osdpAddress()
    {
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--protocol", "osdp", "--address", "17"}));
        // The tool's --address must match the simulator's --address for the reply to come back.
        QCOMPARE(run({"cmd", "--port", sim.device(), "--protocol", "osdp", "--address", "17", "0102"}).exitCode, 0);
        // Another address gets no answer.
        const TToolRun r = run({"cmd", "--port", sim.device(), "--protocol", "osdp", "--address", "3", "0102"});
        QCOMPARE(r.exitCode, 1);
        // Only the first error line is fixed here, so any lines that follow it are not checked.
        QVERIFY(r.err.startsWith(QLatin1String("Error: communication timeout\n")));
    }

    // errStart is a prefix of stderr. Most rows give only the first words, while "no verb" and
    // "port missing" give the full text.
    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("errStart");
        // The full text shows the shape every usage error has: the problem on one line, then the
        // pointer to the help.
        QTest::newRow("no verb") << QStringList{} << 2 << "Error: no verb given\nsee 'zentactl --help'\n";
        QTest::newRow("unknown verb") << QStringList{"frobnicate"} << 2 << "Error: unknown verb \"frobnicate\"";
        QTest::newRow("no port") << QStringList{"cmd", "0102"} << 2 << "Error: --port is required";
        QTest::newRow("no command") << QStringList{"cmd", "--port", "/dev/null"} << 2 << "Error: no command given";
        QTest::newRow("bad protocol") << QStringList{"cmd", "--port", "/dev/x", "--protocol", "rs485", "0102"} << 2 << "Error: invalid protocol rs485";
        QTest::newRow("bad address") << QStringList{"cmd", "--port", "/dev/x", "--address", "127", "0102"} << 2 << "Error: invalid OSDP address 127";
        QTest::newRow("bad baud") << QStringList{"cmd", "--port", "/dev/x", "--baud", "fast", "0102"} << 2 << "Error: invalid baud rate fast";
        // "LPT1" is refused by its name with exit code 2, without any attempt to open it.
        QTest::newRow("not a port") << QStringList{"cmd", "--port", "LPT1", "0102"} << 2 << "Error: not a serial port name: LPT1";
        // A port that cannot be opened has its own exit code, 3, and the message ends with the
        // system's error text for a missing file.
        QTest::newRow("port missing") << QStringList{"cmd", "--port", "/dev/zenta-no-such-port", "0102"} << 3
                                      << "Error: failed to open /dev/zenta-no-such-port: No such file or directory\n";
        QTest::newRow("unknown option") << QStringList{"cmd", "--bogus"} << 2 << "Error: unknown option 'bogus'.";
        QTest::newRow("read without -o") << QStringList{"read", "--port", "/dev/x"} << 2 << "Error: -o FILE.rcf is required";
        QTest::newRow("encrypt without -o") << QStringList{"encrypt", "x.ini"} << 2 << "Error: -o FILE.rcf is required";
    }
    // In every case stdout must be empty, so an error never leaves partial output for a script to
    // read.
    void usage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, errStart);
        const TToolRun r = run(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.startsWith(errStart), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    // A usage error of every verb: one line that says what is wrong and where the help is,
    // nothing on stdout, exit code 2, and the port not opened (a port that is not there would
    // end with 3).
    void usageErrorOneLine_data()
    {
        // verb is the text expected inside the help pointer on the second stderr line; it is empty
        // for errors raised before a verb is known.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("error");
        // This path does not exist, so a row that opened the port would end with exit code 3.
        // Because the slot requires 2, each row shows its check runs before the port is opened.
        const QString noPort = QStringLiteral("/dev/zenta-no-such-port");
        // An empty verb makes the slot expect the general pointer "see 'zentactl --help'".
        QTest::newRow("no verb") << QStringList{} << "" << "Error: no verb given";
        QTest::newRow("unknown verb") << QStringList{"frobnicate"} << "" << "Error: unknown verb \"frobnicate\"";
        QTest::newRow("cmd") << QStringList{"cmd", "--port", noPort} << "cmd" << "Error: no command given";
        QTest::newRow("cmd unknown option") << QStringList{"cmd", "--bogus"} << "cmd" << "Error: unknown option 'bogus'.";
        QTest::newRow("identify") << QStringList{"identify"} << "identify" << "Error: --port is required";
        QTest::newRow("read") << QStringList{"read", "--port", noPort} << "read" << "Error: -o FILE.rcf is required";
        QTest::newRow("send") << QStringList{"send", "--port", noPort} << "send" << "Error: name exactly one document";
        QTest::newRow("encrypt") << QStringList{"encrypt", "x.ini"} << "encrypt" << "Error: -o FILE.rcf is required";
        QTest::newRow("decrypt") << QStringList{"decrypt"} << "decrypt" << "Error: name exactly one document";
        QTest::newRow("show") << QStringList{"show", "a.rcf", "b.rcf"} << "show" << "Error: name exactly one document";
        QTest::newRow("diff") << QStringList{"diff", "a.rcf"} << "diff" << "Error: name a second document or --port";
        QTest::newRow("new") << QStringList{"new", "-o", "x.rcf"} << "new" << "Error: --model N is required";
        QTest::newRow("ports") << QStringList{"ports", "extra"} << "ports" << "Error: unexpected argument extra";
        QTest::newRow("update") << QStringList{"update"} << "update" << "Error: name one action: check or download";
        // For firmware and module only the "Error: " start is fixed. Any message passes as long as
        // it is one line followed by the pointer, with exit code 2.
        QTest::newRow("firmware") << QStringList{"firmware", "--port", noPort} << "firmware" << "Error: ";
        QTest::newRow("module") << QStringList{"module", "--port", noPort} << "module" << "Error: ";
        QTest::newRow("watch") << QStringList{"watch"} << "watch" << "Error: --port is required";
        QTest::newRow("discover") << QStringList{"discover", "extra"} << "discover" << "Error: unexpected argument extra";
        QTest::newRow("keys") << QStringList{"keys"} << "keys" << "Error: name send or new";
        // A two-word verb appears whole in the pointer, as "see 'zentactl keys send --help'".
        QTest::newRow("keys send") << QStringList{"keys", "send", "--port", noPort} << "keys send"
                                   << "Error: name exactly one key update file";
        QTest::newRow("keys new") << QStringList{"keys", "new"} << "keys new" << "Error: -o FILE.zkey is required";
        // Values of the link options are refused before the port is opened: only the rates of
        // the port dialog, OSDP addresses 0 to 126.
        QTest::newRow("baud 12345") << QStringList{"cmd", "--port", noPort, "--baud", "12345", "0102"} << "cmd"
                                    << "Error: invalid baud rate 12345 (1200, 2400, 9600, 19200, 38400, 57600, 115200)";
        // Only the start of the message is fixed here, so the list of rates may follow it as in
        // the row above.
        QTest::newRow("baud 0") << QStringList{"identify", "--port", noPort, "--baud", "0"} << "identify"
                                << "Error: invalid baud rate 0";
        QTest::newRow("address 200") << QStringList{"identify", "--port", noPort, "--address", "200"} << "identify"
                                     << "Error: invalid OSDP address 200 (0 to 126)";
        QTest::newRow("address -1") << QStringList{"watch", "--port", noPort, "--address", "-1"} << "watch"
                                    << "Error: invalid OSDP address -1 (0 to 126)";
        // Before the file is looked at.
        QTest::newRow("send baud 250000") << QStringList{"send", "--port", noPort, "--baud", "250000", "missing.rcf"} << "send"
                                          << "Error: invalid baud rate 250000";
        QTest::newRow("diff address 127") << QStringList{"diff", "--port", noPort, "--address", "127", "missing.rcf"}
                                          << "diff" << "Error: invalid OSDP address 127";
        QTest::newRow("keys send baud") << QStringList{"keys", "send", "--port", noPort, "--baud", "300", "missing.zkey"}
                                        << "keys send" << "Error: invalid baud rate 300";
    }
    // Every row here must exit with 2, leave stdout empty, and print exactly two stderr lines.
    void usageErrorOneLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, verb);
        QFETCH(QString, error);
        const TToolRun r = run(args);
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QString());
        // Splitting a two-line message that ends in a newline gives three pieces: "Error: x\nsee
        // 'zentactl --help'\n" becomes "Error: x", "see 'zentactl --help'" and "". That is why the
        // size must be 3 and the last piece empty.
        const QStringList lines = r.err.split(QLatin1Char('\n'));
        QVERIFY2(lines.size() == 3 && lines.last().isEmpty(), qPrintable(r.err));
        QVERIFY2(lines[0].startsWith(error), qPrintable(r.err));
        QCOMPARE(lines[1], verb.isEmpty() ? QStringLiteral("see 'zentactl --help'")
                                          : QStringLiteral("see 'zentactl %1 --help'").arg(verb));
    }

    void help()
    {
        // The verb list of the general help has two-space indented entries, so "  cmd " and "
        // ports " show both verbs are listed.
        const TToolRun r = run({"help"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(QLatin1String("  cmd ")));
        QVERIFY(r.out.contains(QLatin1String("  ports ")));
        // The 80-column limit is measured with QString::size, in UTF-16 units, on every line of
        // the output.
        for (const QString &line : r.out.split(QLatin1Char('\n')))
            QVERIFY2(line.size() <= 80, qPrintable(line));
        const TToolRun c = run({"cmd", "--help"});
        QCOMPARE(c.exitCode, 0);
        QVERIFY(c.out.startsWith(QLatin1String("Usage: zentactl cmd [options] --port P COMMAND...\n")));
    }

    // Every verb's help: fits 80 columns, shows the options it cannot do without in its usage
    // line and marks them, takes only the arguments the verb takes, and gives the exit codes.
    void verbHelp_data()
    {
        // required holds each option's left-column text as it is printed, such as "-o, --output
        // <FILE.rcf>"; each must be marked "Required.".
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("usage");
        QTest::addColumn<QStringList>("required");
        QTest::newRow("cmd") << "cmd" << "Usage: zentactl cmd [options] --port P COMMAND..." << QStringList{"--port <P>"};
        QTest::newRow("identify") << "identify" << "Usage: zentactl identify [options] --port P" << QStringList{"--port <P>"};
        QTest::newRow("read") << "read" << "Usage: zentactl read [options] --port P -o FILE.rcf"
                              << QStringList{"--port <P>", "-o, --output <FILE.rcf>"};
        QTest::newRow("send") << "send" << "Usage: zentactl send [options] --port P FILE.rcf" << QStringList{"--port <P>"};
        QTest::newRow("encrypt") << "encrypt" << "Usage: zentactl encrypt [options] -o FILE.rcf FILE.ini"
                                 << QStringList{"-o, --output <FILE.rcf>"};
        QTest::newRow("decrypt") << "decrypt" << "Usage: zentactl decrypt [options] FILE.rcf" << QStringList{};
        QTest::newRow("ports") << "ports" << "Usage: zentactl ports [options]" << QStringList{};
        QTest::newRow("update") << "update" << "Usage: zentactl update [options] check|download" << QStringList{};
        QTest::newRow("firmware") << "firmware" << "Usage: zentactl firmware [options] --port P FILE.qfw"
                                  << QStringList{"--port <P>"};
    }
    void verbHelp()
    {
        QFETCH(QString, verb);
        QFETCH(QString, usage);
        QFETCH(QStringList, required);
        const TToolRun r = run({verb, "--help"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QString());
        const QStringList lines = r.out.split(QLatin1Char('\n'));
        // The usage line must be the very first line of the verb's help, word for word.
        QCOMPARE(lines.first(), usage);
        for (const QString &line : lines)
            QVERIFY2(line.size() <= 80, qPrintable(line));
        for (const QString &option : required) {
            // Searching for two spaces, the option and a space finds the option's own table entry,
            // not a mention of it elsewhere. section(…, 0, 0) then keeps the rest of that line
            // only, so " Required." must sit on the entry's first line.
            const qsizetype at = r.out.indexOf(QLatin1String("  ") + option + QLatin1Char(' '));
            QVERIFY2(at >= 0, qPrintable(option));
            QVERIFY2(r.out.mid(at).section(QLatin1Char('\n'), 0, 0).contains(QLatin1String(" Required.")), qPrintable(option));
        }
        // Counting every "Required." makes sure no other option is marked; "read" has two such
        // options and "decrypt" none.
        QCOMPARE(r.out.count(QLatin1String("Required.")), required.size());
        // Every verb's help must list exit codes, with a line for 0 and "2   wrong usage".
        QVERIFY2(r.out.contains(QLatin1String("\nExit codes:\n  0   ")) && r.out.contains(QLatin1String("\n  2   wrong usage\n")),
                 qPrintable(r.out));
        // The port's own code only where there is a port.
        QCOMPARE(r.out.contains(QLatin1String("\n  3   the port cannot be opened\n")), !required.isEmpty() && required.first() == "--port <P>");
        // "read" writes the document named with -o and takes no FILE argument.
        if (verb == QLatin1String("read"))
            QVERIFY(!r.out.contains(QLatin1String("Arguments:")));
    }

    // The option tables of every verb's help: each description reads on from its first line,
    // its continuation lines indented to the column where it began (the long --trace text
    // among them), and nothing wider than 80 columns.
    void helpTables()
    {
        const TToolRun all = run({"help"});
        QStringList verbs;
        // A verb line is two spaces, a lower-case word, spaces, then its description; the word is
        // captured as the verb name.
        static const QRegularExpression verbLine(QStringLiteral("^  ([a-z]+) +\\S"));
        for (const QString &line : all.out.split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = verbLine.match(line);
            if (m.hasMatch())
                verbs << m.captured(1);
        }
        // Requiring at least ten verbs makes a changed help layout fail here, instead of passing
        // with too few verbs checked.
        QVERIFY2(verbs.size() >= 10, qPrintable(all.out));
        // traces counts the --trace entries over all verbs; at least five must be found, each with
        // the full text.
        int traces = 0;
        for (const QString &verb : verbs) {
            const TToolRun r = run({verb, "--help"});
            QCOMPARE(r.exitCode, 0);
            const QStringList lines = r.out.split(QLatin1Char('\n'));
            // inTable is set by an "Options:" or "Arguments:" header and cleared by a blank line.
            // column is where the current entry's description starts, and entry gathers that
            // entry's text across its wrapped lines.
            bool inTable = false;
            int column = -1;
            QString entry;
            QStringList texts;
            for (const QString &line : lines) {
                QVERIFY2(line.size() <= 80, qPrintable(verb + QStringLiteral(": ") + line));
                if (line == QLatin1String("Options:") || line == QLatin1String("Arguments:")) {
                    inTable = true;
                    continue;
                }
                if (line.trimmed().isEmpty()) {
                    inTable = false;
                    continue;
                }
                if (!inTable)
                    continue;
                QVERIFY2(line.startsWith(QLatin1String("  ")), qPrintable(verb + QStringLiteral(": ") + line));
                const qsizetype first = line.indexOf(QRegularExpression(QStringLiteral("\\S")));
                // A first non-space character at index 2 starts a new entry, which stores the
                // previous one in texts. Any deeper indent is a continuation line.
                if (first == 2) {
                    if (!entry.isEmpty())
                        texts << entry;
                    // The first double space after the option names separates them from the
                    // description. For "  -o, --output <FILE.rcf>  Write…", first is 2 and column
                    // lands on the W.
                    const qsizetype gap = line.indexOf(QLatin1String("  "), first);
                    QVERIFY2(gap > 0, qPrintable(verb + QStringLiteral(": ") + line));
                    column = int(line.indexOf(QRegularExpression(QStringLiteral("\\S")), gap));
                    entry = line;
                } else {
                    // Each continuation line must begin exactly in the description's column.
                    QCOMPARE(int(first), column);
                    // Continuations are joined with one space, so the text of the entry can be
                    // read across its wrapping.
                    entry += QLatin1Char(' ') + line.trimmed();
                }
            }
            // The last entry has no following entry to store it, so it is added after the loop.
            texts << entry;
            for (const QString &t : texts) {
                if (!t.trimmed().startsWith(QLatin1String("--trace")))
                    continue;
                ++traces;
                // simplified() folds the line breaks and indents into single spaces, so the text
                // must match wherever the wrapping falls.
                QVERIFY2(t.simplified().contains(QLatin1String("Write every byte sent and received, with time stamps, to FILE: a pcap "
                                                                "file when its name ends in .pcap, else a text log.")),
                         qPrintable(verb + QStringLiteral(": ") + t));
            }
        }
        QVERIFY(traces >= 5);
    }

    // An identification whose number is not whole bytes of hex digits is marked invalid with
    // the digits as they came, not shown as the bytes a lenient reading makes of it.
    void watchMarksInvalidNumbers_data()
    {
        QTest::addColumn<QString>("line");    // after the default prefix "4005", source 05, type 00
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("id");
        QTest::newRow("whole bytes") << "04A1B2C3" << true << "04 A1 B2 C3";
        QTest::newRow("odd number of digits") << "04A1B" << false << "invalid: 04A1B";
        QTest::newRow("not hex") << "04G1" << false << "invalid: 04G1";
        QTest::newRow("three digits") << "ABC" << false << "invalid: ABC";
    }
    // Each row runs once in text form and once with --json against the same simulator.
    void watchMarksInvalidNumbers()
    {
        QFETCH(QString, line);
        QFETCH(bool, valid);
        QFETCH(QString, id);
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start({"--type", "9"}, &error), qPrintable(error));
        for (bool json : {false, true}) {
            QProcess watch;
            // --seconds 30 limits how long watch runs on its own; the test stops it earlier with
            // terminate().
            QStringList args{"watch", "--port", sim.device(), "--seconds", "30"};
            if (json)
                args << "--json";
            watch.start(ToolProgram(QStringLiteral("zentactl")), args);
            QVERIFY(watch.waitForStarted());
            QString err;
            // The line is only sent once stderr says "Watching", so it cannot arrive before watch
            // listens. Reads are appended because readAll drains the pipe on each call.
            QVERIFY(waitFor([&] {
                err += QString::fromUtf8(watch.readAllStandardError());
                return err.contains(QStringLiteral("Watching"));
            }, 10000));
            // The "line" command written to the simulator's stdin makes it emit the
            // identification, with the row's digits after "40050500".
            sim.process().write(QStringLiteral("line 40050500%1\n").arg(line).toLatin1());
            QString out;
            QVERIFY(waitFor([&] {
                out += QString::fromUtf8(watch.readAllStandardOutput());
                return out.contains(QLatin1Char('\n'));
            }, 10000));
            // Without terminate, watch would keep running for up to 30 seconds.
            watch.terminate();
            QVERIFY(watch.waitForFinished(5000));
            // Only the first output line, the one for the injected identification, is checked.
            const QString first = out.section(QLatin1Char('\n'), 0, 0);
            if (json) {
                const QJsonObject o = QJsonDocument::fromJson(first.toUtf8()).object();
                QCOMPARE(o.value("valid").toBool(), valid);
                // In JSON, an invalid number keeps the raw digits, such as "04A1B", with no
                // "invalid: " prefix; valid becomes false and carries the verdict instead.
                QCOMPARE(o.value("id").toString(), valid ? id : line);
            } else {
                // The text form has five tab-separated fields. Field 3 holds the id, and field 4
                // gives the reason when the number is invalid.
                const QStringList f = first.split(QLatin1Char('\t'));
                QCOMPARE(f.size(), 5);
                QCOMPARE(f[3], id);
                if (!valid)
                    QCOMPARE(f[4], QStringLiteral("not whole bytes of hex digits"));
            }
        }
    }

    void ports()
    {
        // Only exit code 0 and an empty stderr are required, so the test passes on a machine with
        // no serial port at all.
        const TToolRun r = run({"ports"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.isEmpty());
    }
};

ZTEST_REGISTER(TestZentactl)
#include "tst_zentactl.moc"
