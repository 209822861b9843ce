// The fault suite: a hostile reader against every operation a technician runs. readersim plays
// the fault on a pseudo-terminal; the link talks to it through the real serial port, or
// zentactl does, run as a program. Every row says what the person sees, what is left of the
// link, and checks that nothing counts as done unless the reader's data really arrived.
// (Firmware and module updates are not part of the tool yet, so they have no rows here.)
#include "TestRegistry.h"

#include "LinkTestKit.h"
#include "link/UComm.h"
#include "link/UIdentity.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QString kIdentifyFailed = QStringLiteral(
    "Error: failed to get firmware version\r\r"
    "Please re-connect and check communication-port, protocol and baudrate\r"
    "If the white LED is blinking, ignore the error and perform a firmware update");
const QString kTimeout = QStringLiteral("Error: communication timeout");
const QString kLost = QStringLiteral("Error: connection lost");

QString CommError(const QString &number)
{
    return QStringLiteral("Communication error: %1\r\rClick Abort to abort\rClick ignore to skip and continue").arg(number);
}

// What a zentactl run shows of the same messages: each row names the parts a person must see.
const QStringList kZTimeout{QStringLiteral("communication timeout")};
const QStringList kZIdentify{QStringLiteral("failed to get firmware version")};
const QStringList kZLost{QStringLiteral("connection lost")};

// The reader's store for the reads: settings that differ from the defaults, so that a value
// read from the wrong reply shows.
const QByteArray kStore = "044013\n0420AC\n04250200000C\n";

// The commands of an identification, in order.
const QStringList kIdentification{"0102", "0103", "0104", "0120", "0121"};

// The commands a readersim --dump log shows as received.
QStringList Received(QProcess &sim)
{
    QStringList commands;
    const QStringList lines = QString::fromLocal8Bit(sim.readAllStandardError()).split(QLatin1Char('\n'));
    for (const QString &l : lines) {
        const qsizetype at = l.indexOf(QLatin1String(": < "));
        if (at >= 0 && l.startsWith(QLatin1String("readersim:")))
            commands << l.mid(at + 4).trimmed();
    }
    return commands;
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    // The commands a clean read and a clean send give the reader, per protocol.
    QHash<QString, QStringList> FSequence;
    QString FDocument; // what a clean read wrote, for the sends

    // "@0420" in a simulator option: the number of the first command with that code the
    // operation sends (after the lock query for reads and sends).
    QStringList resolve(const QStringList &args, const QString &op, const QString &protocol, const QStringList &commands) const
    {
        QStringList sequence;
        if (op == QLatin1String("read") || op == QLatin1String("send"))
            sequence = FSequence.value(op + protocol);
        else if (op == QLatin1String("cmd"))
            sequence = commands;
        else
            sequence = kIdentification + commands;
        const int from = op == QLatin1String("read") || op == QLatin1String("send") ? int(sequence.indexOf("01FE")) : 0;
        QStringList out;
        static const QRegularExpression at(QStringLiteral("@([0-9A-F]{4})"));
        for (QString a : args) {
            QRegularExpressionMatch m;
            while ((m = at.match(a)).hasMatch()) {
                int n = -1;
                for (int i = qMax(0, from); i < sequence.size() && n < 0; ++i)
                    if (sequence[i].startsWith(m.captured(1)))
                        n = i + 1;
                if (n < 0)
                    return {QStringLiteral("--no-such-command-") + m.captured(1)};
                a.replace(m.capturedStart(), m.capturedLength(), QString::number(n));
            }
            out << a;
        }
        return out;
    }

    // ---- the table

    void row(const QString &op, const char *fault, const QStringList &protocols, const QStringList &simArgs, const QStringList &commands,
             bool ok, const QStringList &messages, const QString &after = QString())
    {
        for (const QString &p : protocols)
            QTest::addRow("%s, %s, %s", qPrintable(op), fault, qPrintable(p)) << p << op << simArgs << commands << ok << messages << after;
    }

private slots:
    void initTestCase()
    {
        if (ToolProgram(QStringLiteral("zentactl")).isEmpty() || TReaderSimProcess::program().isEmpty())
            QFAIL("zentactl and readersim must be built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
        QVERIFY(FDir.isValid());
        // A clean read and send in each protocol: the command numbers the rows aim at, and the
        // document the sends use.
        for (const QString p : {QStringLiteral("standard"), QStringLiteral("osdp")}) {
            const QString state = FDir.filePath(p + QStringLiteral(".state"));
            QVERIFY(WriteFile(state, kStore));
            const QString doc = FDir.filePath(p + QStringLiteral(".rcf"));
            {
                TReaderSimProcess sim;
                QVERIFY(sim.start({"--protocol", p, "--state", state, "--dump"}));
                const TToolRun r = RunTool(QStringLiteral("zentactl"), {"read", "--port", sim.device(), "--protocol", p, "-o", doc});
                QVERIFY2(r.exitCode == 0, qPrintable(r.err));
                QTest::qWait(100);
                FSequence.insert(QStringLiteral("read") + p, Received(sim.process()));
            }
            {
                TReaderSimProcess sim;
                QVERIFY(sim.start({"--protocol", p, "--dump"}));
                const TToolRun r = RunTool(QStringLiteral("zentactl"), {"send", doc, "--port", sim.device(), "--protocol", p});
                QVERIFY2(r.exitCode == 0, qPrintable(r.err));
                QTest::qWait(100);
                FSequence.insert(QStringLiteral("send") + p, Received(sim.process()));
            }
            FDocument = doc;
            QVERIFY(FSequence.value(QStringLiteral("read") + p).contains(QStringLiteral("0420")));
            QCOMPARE(FSequence.value(QStringLiteral("send") + p).last(), QStringLiteral("02F1"));
        }
    }

    void init() { ResetGlobals(); }

    void faults_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("commands");  // console and cmd: what is sent
        QTest::addColumn<bool>("ok");
        // Link operations: every message shown, exactly. zentactl: parts of its stderr.
        QTest::addColumn<QStringList>("messages");
        // Link operations: "connected" (identified, a further command answered), "usable"
        // (port open and a further command answered), "open" (port open, nothing heard),
        // "closed".
        QTest::addColumn<QString>("after");

        const QStringList both{"standard", "osdp"};
        const QStringList standard{"standard"};
        const QStringList osdp{"osdp"};
        const QStringList none;

        // ---- connect: CONNECT in the window (identification, verbose), on the link
        const QString c = QStringLiteral("connect");
        row(c, "no fault", both, {}, none, true, {}, "connected");
        row(c, "late reply to 0104", both, {"--late", "3"}, none, true, {}, "connected");
        row(c, "late reply to 0102", both, {"--late", "1"}, none, false, {kIdentifyFailed}, "usable");
        row(c, "reply with another code", both, {"--reply-code", "2=0104"}, none, false, {kIdentifyFailed}, "usable");
        row(c, "DONE without data", both, {"--done-only", "1"}, none, false, {kIdentifyFailed}, "usable");
        row(c, "DONE alone to the date", both, {"--done-only", "4"}, none, true, {}, "connected");
        row(c, "unknown status", both, {"--status", "0102=3"}, none, false, {kIdentifyFailed}, "usable");
        row(c, "unknown status to the time", both, {"--status", "0121=2"}, none, true, {CommError("0x0121 (reply 0x2121)")}, "connected");
        row(c, "data not hexadecimal", standard, {"--bad-data", "2"}, none, false, {kIdentifyFailed}, "usable");
        row(c, "bad CRC", osdp, {"--bad-crc", "1"}, none, false, {kIdentifyFailed}, "usable");
        row(c, "reply from another address", osdp, {"--reply-address", "2=5"}, none, false, {kIdentifyFailed}, "usable");
        row(c, "unplugged during identification", both, {"--drop", "2", "--hangup-after", "2"}, none, false, {kLost, kIdentifyFailed}, "closed");
        row(c, "noise", both, {"--noise"}, none, true, {}, "connected");
        row(c, "dropped reply", both, {"--drop", "2"}, none, false, {kIdentifyFailed}, "usable");
        row(c, "reader at another baud rate", both, {"--line-baud", "9600"}, none, false, {kIdentifyFailed}, "open");
        row(c, "slow reader", both, {"--latency", "400"}, none, true, {}, "connected");
        row(c, "NAK without its code", osdp, {"--nak-without-code", "2"}, none, false, {kIdentifyFailed}, "usable");
        row(c, "capabilities cut by a line feed", standard, {"--split-reply", "2"}, none, false, {kIdentifyFailed}, "usable");
        row(c, "reader slower than the time-out", both, {"--latency", "1200"}, none, false, {kIdentifyFailed}, "open");

        // ---- console: a test button after a good connection (not verbose: no dialogs)
        const QString k = QStringLiteral("console");
        const QStringList blink{"01900705050F"};
        const QStringList version{"0102"};
        row(k, "no fault", both, {}, blink, true, {}, "usable");
        row(k, "DONE alone to the LED", both, {"--done-only", "6"}, blink, true, {}, "usable");
        row(k, "NAK without its code to the LED", osdp, {"--nak-without-code", "6"}, blink, false, {}, "usable");
        row(k, "DONE without data", both, {"--done-only", "6"}, version, false, {}, "usable");
        row(k, "late reply", both, {"--late", "6"}, version, false, {}, "usable");
        row(k, "reply with another code", both, {"--reply-code", "6=0103"}, version, false, {}, "usable");
        row(k, "unknown status", both, {"--status", "0190=9"}, blink, false, {}, "usable");
        row(k, "data not hexadecimal", standard, {"--bad-data", "6"}, {"0103"}, false, {}, "usable");
        row(k, "bad CRC", osdp, {"--bad-crc", "6"}, version, false, {}, "usable");
        row(k, "reply from another address", osdp, {"--reply-address", "6=3"}, version, false, {}, "usable");
        row(k, "unplugged", both, {"--drop", "6", "--hangup-after", "6"}, version, false, {kLost}, "closed");
        row(k, "noise", both, {"--noise"}, version, true, {}, "usable");
        // While connected over OSDP the reader is polled: a slow one answers polls slowly too.
        row(k, "slow reader", both, {"--latency", "400"}, version, true, {}, "usable");

        // ---- zentactl cmd: commands typed on the command line (verbose)
        const QString m = QStringLiteral("cmd");
        const QStringList two{"01900705050F", "0102"};
        row(m, "no fault", both, {}, two, true, {});
        row(m, "unknown status", both, {"--status", "0190=9"}, two, false, {"0x0190 (reply 0x9190)"});
        row(m, "DONE without data", both, {"--done-only", "2"}, two, false, kZTimeout + QStringList{"0x0102"});
        row(m, "late reply", both, {"--late", "1:1200"}, two, false, kZTimeout + QStringList{"0x0190"});
        // "440D" is the positive answer to "040D": the next command goes out.
        row(m, "status 4 answer", standard, {}, {"040D", "0400"}, true, {});
        row(m, "reply cut by a line feed", standard, {"--split-reply", "1"}, {"0103"}, false, {"0x0103 (reply incomplete)"});
        row(m, "NAK without its code to the store", osdp, {"--nak-without-code", "1"}, {"02F1"}, false, kZTimeout + QStringList{"0x02F1"});

        // ---- zentactl identify
        const QString i = QStringLiteral("identify");
        row(i, "no fault", both, {}, none, true, {});
        row(i, "late reply to 0104", both, {"--late", "3"}, none, true, {});
        row(i, "reply with another code", both, {"--reply-code", "1=0103"}, none, false, kZIdentify);
        row(i, "unplugged during identification", both, {"--drop", "1", "--hangup-after", "1"}, none, false, kZLost);
        row(i, "reader at another baud rate", both, {"--line-baud", "19200"}, none, false, kZIdentify);

        // ---- zentactl read: identification, lock query, the read list, the document
        const QString r = QStringLiteral("read");
        row(r, "no fault", both, {}, none, true, {});
        row(r, "late reply to 0104", both, {"--late", "3"}, none, true, {});
        row(r, "late reply to 0104, locked", both, {"--late", "3", "--password", "1234"}, none, true, {});
        row(r, "late reply to a page", both, {"--late", "@0420"}, none, false, kZTimeout + QStringList{"0x0420"});
        row(r, "reply with another code", both, {"--reply-code", "@0420=0421"}, none, false, kZTimeout + QStringList{"0x0420"});
        row(r, "DONE without data", both, {"--done-only", "@0420"}, none, false, kZTimeout + QStringList{"0x0420"});
        row(r, "lock state without data", both, {"--done-only", "@01FE"}, none, false, {"communication failure"});
        row(r, "unknown status", both, {"--status", "0420=2"}, none, false, {"0x0420 (reply 0x2420)"});
        row(r, "data not hexadecimal", standard, {"--bad-data", "@0420"}, none, false, {"0x0420 (reply not hexadecimal)"});
        row(r, "bad CRC", osdp, {"--bad-crc", "@0420"}, none, false, kZTimeout + QStringList{"0x0420"});
        row(r, "reply from another address", osdp, {"--reply-address", "@0420=9"}, none, false, kZTimeout + QStringList{"0x0420"});
        row(r, "unplugged during read", both, {"--drop", "@0420", "--hangup-after", "@0420"}, none, false, kZLost);
        row(r, "noise", both, {"--noise"}, none, true, {});
        row(r, "dropped reply", both, {"--drop", "@0420"}, none, false, kZTimeout + QStringList{"0x0420"});
        // The document must hold what the reader holds (checked for every read that succeeds).
        row(r, "extra reply after a page's answer", both, {"--extra-reply", "@0440=FF"}, none, true, {});
        row(r, "reply cut by a line feed", standard, {"--split-reply", "@0440"}, none, false, {"0x0440 (reply incomplete)"});
        row(r, "reply cut by a line feed after its code", standard, {"--split-reply", "@0420:4"}, none, false, {"0x0420 (reply incomplete)"});
        row(r, "reader at another baud rate", both, {"--line-baud", "57600"}, none, false, kZIdentify);

        // ---- zentactl send: identification, lock query, the page writes, the store
        const QString s = QStringLiteral("send");
        row(s, "no fault", both, {}, none, true, {});
        row(s, "late reply to 0104", both, {"--late", "3"}, none, true, {});
        row(s, "late reply to 0104, locked", both, {"--late", "3", "--password", "1234"}, none, true, {});
        row(s, "store refused with an unknown status", both, {"--status", "02F1=1"}, none, false, {"0x02F1 (reply 0x12F1)"});
        row(s, "store refused", both, {"--status", "02F1=6"}, none, false, {"0x02F1"});
        row(s, "DONE alone to the store", both, {"--done-only", "@02F1"}, none, true, {});
        // A write that the reader acknowledges with "DONE" (OSDP: ACK) alone is done.
        row(s, "DONE alone to a page write", both, {"--done-only", "@0420"}, none, true, {});
        row(s, "DONE alone to every write", both, {"--done-only-writes"}, none, true, {});
        row(s, "NAK without its code to the store", osdp, {"--nak-without-code", "@02F1"}, none, false, kZTimeout + QStringList{"0x02F1"});
        row(s, "reply with another code", both, {"--reply-code", "@0420=0421"}, none, false, kZTimeout + QStringList{"0x0420"});
        row(s, "late reply to a page", both, {"--late", "@0420"}, none, false, kZTimeout + QStringList{"0x0420"});
        row(s, "bad CRC", osdp, {"--bad-crc", "@0420"}, none, false, kZTimeout + QStringList{"0x0420"});
        row(s, "unplugged during send", both, {"--drop", "@0420", "--hangup-after", "@0420"}, none, false, kZLost);
        row(s, "noise", both, {"--noise"}, none, true, {});
    }

    void faults()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, op);
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, commands);
        QFETCH(bool, ok);
        QFETCH(QStringList, messages);
        QFETCH(QString, after);

        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("reader.state"));
        if (op == QLatin1String("read"))
            QVERIFY(WriteFile(state, kStore));
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start(QStringList{"--protocol", protocol, "--state", state} + resolve(simArgs, op, protocol, commands), &error),
                 qPrintable(error));

        if (op == QLatin1String("connect") || op == QLatin1String("console"))
            runOnLink(sim, protocol, op, commands, ok, messages, after);
        else
            runZentactl(sim, protocol, op, simArgs, commands, ok, messages, dir, state);
    }

private:
    void runOnLink(TReaderSimProcess &sim, const QString &protocol, const QString &op, const QStringList &commands, bool ok,
                   const QStringList &messages, const QString &after)
    {
        TScriptedPrompts prompts;
        TPromptsScope scope(&prompts);
        TCommLink link;
        link.Hooks.OnReceive = [](int cmd, const QString &args, const uint8_t *buf, int buflen) {
            DecodeIdentityReply(cmd, args, buf, buflen);
        };
        link.SetComPort(sim.device());
        link.SetBaudRate(115200);
        link.SetProtocol(protocol == QLatin1String("osdp") ? PROT_OSDP : PROT_STANDARD);

        bool result = link.OpenComm(true);
        if (op == QLatin1String("console")) {
            QVERIFY2(result, qPrintable(prompts.messageTexts().join('|')));
            QVERIFY(prompts.shown.isEmpty());
            result = link.TransmitCommand(commands.value(0), 1000, false);
        }
        QCOMPARE(result, ok);
        QCOMPARE(prompts.messageTexts(), messages);
        // Identified only from the reader's own replies.
        if (op == QLatin1String("connect")) {
            QCOMPARE(Connected, ok);
            if (ok) {
                QCOMPARE(int(ReaderType), 9);
                QCOMPARE(FirmwareVersion, 0x174);
                QCOMPARE(int(ReaderCapabilities), 0x3F);
            } else {
                QVERIFY(ReaderCapabilities == 255 || ReaderCapabilities == 0x3F);
            }
        }

        prompts.clear();
        if (after == QLatin1String("closed")) {
            QVERIFY(!link.IsOpen());
            QVERIFY(!Connected);
            return;
        }
        QVERIFY(link.IsOpen());
        if (after == QLatin1String("open")) {
            QVERIFY(!Connected);
            QVERIFY(!link.TransmitCommand(QStringLiteral("0103"), 1000, false));
        } else {
            QCOMPARE(Connected, after == QLatin1String("connected") || op == QLatin1String("console"));
            // A further command gets its own answer, whatever came late.
            QVERIFY(link.TransmitCommand(QStringLiteral("0103"), 1000, false));
            QCOMPARE(link.RxCmd, 0x103);
        }
        QVERIFY(prompts.shown.isEmpty());
        link.CloseComm();
    }

    void runZentactl(TReaderSimProcess &sim, const QString &protocol, const QString &op, const QStringList &simArgs,
                     const QStringList &commands, bool ok, const QStringList &messages, QTemporaryDir &dir, const QString &state)
    {
        const QStringList link{"--port", sim.device(), "--protocol", protocol};
        const QString doc = dir.filePath(QStringLiteral("read.rcf"));
        QStringList args;
        if (op == QLatin1String("identify"))
            args = QStringList{"identify"} + link;
        else if (op == QLatin1String("cmd"))
            args = QStringList{"cmd"} + link + commands;
        else if (op == QLatin1String("read"))
            args = QStringList{"read"} + link + QStringList{"-o", doc};
        else
            args = QStringList{"send", FDocument} + link;

        // A locked reader: the technician knows its password.
        const qsizetype pw = simArgs.indexOf(QStringLiteral("--password"));
        if (pw >= 0 && (op == QLatin1String("read") || op == QLatin1String("send")))
            args << QStringLiteral("--password") << simArgs.value(pw + 1);
        // The document the sends use has no password: the reader's goes with it.
        if (pw >= 0 && op == QLatin1String("send"))
            args << QStringLiteral("--remove-password");
        const TToolRun r = RunTool(QStringLiteral("zentactl"), args);
        // -1 would be a crash or a hang.
        QVERIFY2(r.exitCode == (ok ? 0 : 1), qPrintable(QStringLiteral("exit %1: %2").arg(r.exitCode).arg(r.err)));
        // The command line names a failed command in words of its own: "0x0420 (reply 0x2420)"
        // in the window is "reader command 0420 failed (reply 0x2420)" here.
        static const QRegularExpression code(QStringLiteral("^0x([0-9A-F]{4})"));
        for (QString m : messages) {
            m.replace(code, QStringLiteral("reader command \\1 failed"));
            QVERIFY2(r.err.contains(m, Qt::CaseInsensitive), qPrintable(QStringLiteral("\"%1\" not in: %2").arg(m, r.err)));
        }
        if (ok)
            QVERIFY2(!r.err.contains(QLatin1String("error"), Qt::CaseInsensitive), qPrintable(r.err));

        if (op == QLatin1String("read")) {
            // A document only from a whole read, holding what the reader holds.
            QCOMPARE(QFileInfo::exists(doc), ok);
            if (ok) {
                const TToolRun d = RunTool(QStringLiteral("zentactl"), {"decrypt", doc});
                QCOMPARE(d.exitCode, 0);
                QVERIFY2(d.out.contains(QLatin1String("EnableFlagsHF=172")), qPrintable(d.out));
                QVERIFY(d.out.contains(QLatin1String("EnableFlagsLF=19")));
            }
        } else if (op == QLatin1String("send")) {
            // The reader keeps its state file from its store command: success only when stored.
            QTest::qWait(50);
            QCOMPARE(QFileInfo::exists(state), ok);
        }
    }
};

ZTEST_REGISTER(TestFaults)
#include "tst_faults.moc"
