// "zentactl identify" as a technician runs it: against the reader simulator on a
// pseudo-terminal, in both protocols.
#include "TestRegistry.h"

#include "LinkTestKit.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QProcess>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// `zentactl identify` with the reply lines split for comparison.
struct TIdentifyRun {
    int exitCode = -1;
    QStringList out;
    QString err;
};

// Runs "zentactl identify" with the given arguments and splits stdout on newlines with empty parts
// dropped, so blank lines never shift the indexes: "Connected to …" is element 0 and the first
// reply line is element 1. Stderr is kept whole so tests can compare it exactly, trailing newline
// included.
TIdentifyRun identify(const QStringList &args)
{
    const TToolRun r = RunTool(QStringLiteral("zentactl"), QStringList{"identify"} + args);
    return {r.exitCode, r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), r.err};
}

} // namespace

// Each test starts its own readersim on a pseudo-terminal, runs the tool against its device, and
// checks the exit code, the stdout lines and the stderr text.
class TestZentactlIdentify : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Fails the whole class at once when either program is missing, so that every row does not
        // fail separately with an unrelated message.
        if (ToolProgram(QStringLiteral("zentactl")).isEmpty() || TReaderSimProcess::program().isEmpty())
            QFAIL("zentactl and readersim must be built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
    }

    // Each row gives the protocol, the simulator's arguments and the stdout lines expected after
    // the connection line. In the standard row, caps 3F sets the six low bits and so yields six
    // feature lines. The osdp row passes no --serial, so its serial number is the one readersim
    // reports by default.
    void identified_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("standard")
            << "standard" << QStringList{"--type", "9", "--fw", "0x174", "--serial", "00112233445566778899AABBCCDDEEFF"}
            << QStringList{"ZENTA firmware v1.74",
                           "Model:         ZENTA",
                           "Reader type:   9 (ORVAN ZENTA)",
                           "Firmware:      v1.74",
                           "Protocol:      STANDARD",
                           "Capabilities:  3F",
                           "               Bluetooth",
                           "               13.56 MHz cards",
                           "               125 kHz (PROX-LF) cards",
                           "               QR-code scanner",
                           "               HID-PROX and AWID",
                           "               LEGIC and digital wallet credentials",
                           "BLE module:    v1.05",
                           "LEGIC module:  v0.3.1.0",
                           "Serial number: 00112233445566778899AABBCCDDEEFF"};
        QTest::newRow("osdp")
            << "osdp" << QStringList{"--type", "2", "--fw", "1.68", "--caps", "0x08", "--ble-ok", "0", "--address", "12"}
            << QStringList{"VOSK DX-QR (OSDP) firmware v1.68",
                           "Model:         VOSK DX-QR (OSDP)",
                           "Reader type:   2 (ORVAN VoskOSDP)",
                           "Firmware:      v1.68",
                           "Protocol:      OSDP, address 12",
                           "Capabilities:  08",
                           "               QR-code scanner",
                           "BLE module:    « unknown »",
                           "LEGIC module:  v0.3.1.0",
                           "Serial number: 4F52564E5A454E544100000000001234"};
    }
    void identified()
    {
        QFETCH(QString, protocol);
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, expected);
        TReaderSimProcess sim;
        QString error;
        // The protocol goes first; the row's own arguments follow it.
        QVERIFY2(sim.start(QStringList{"--protocol", protocol} + simArgs, &error), qPrintable(error));
        QStringList args{"--port", sim.device(), "--protocol", protocol};
        // Copies --address from the simulator's arguments so the tool addresses the same OSDP
        // reader. In the osdp row "--address" is at index 8, so value(9) gives "12". The standard
        // row has none, so a is -1 and nothing is added.
        const int a = simArgs.indexOf(QStringLiteral("--address"));
        if (a >= 0)
            args << "--address" << simArgs.value(a + 1);
        const TIdentifyRun r = identify(args);
        QCOMPARE(r.exitCode, 0);
        // value(0) yields an empty string when stdout is empty, so the comparison fails instead of
        // indexing out of range.
        QCOMPARE(r.out.value(0), QStringLiteral("Connected to ") + sim.device());
        // mid(1) drops the connection line; the rest must match the row line for line, in order.
        QCOMPARE(r.out.mid(1), expected);
        QCOMPARE(r.err, QString());
    }

    // The capability byte in words: only the features whose bit is set, unknown bits by number.
    void capabilities_data()
    {
        QTest::addColumn<QString>("caps");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << "0x00" << QStringList{"Capabilities:  00 (none)"};
        // 0x12 holds the 13.56 MHz and HID-PROX bits but not the 125 kHz one, so the HID-PROX line
        // carries the note that it has no effect.
        QTest::newRow("HID-PROX without 125 kHz") << "0x12"
            << QStringList{"Capabilities:  12", "               13.56 MHz cards",
                           "               HID-PROX and AWID (without 125 kHz cards: no effect)"};
        // 0xC1 is 0x80 + 0x40 + 0x01: Bluetooth for the known bit, then each unknown bit named by
        // its value.
        QTest::newRow("unknown bits") << "0xC1"
            << QStringList{"Capabilities:  C1", "               Bluetooth", "               bit 40 (unknown)",
                           "               bit 80 (unknown)"};
    }
    void capabilities()
    {
        QFETCH(QString, caps);
        QFETCH(QStringList, expected);
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start(QStringList{"--caps", caps}, &error), qPrintable(error));
        const TIdentifyRun r = identify({"--port", sim.device()});
        QCOMPARE(r.exitCode, 0);
        // Finds the capability block wherever it starts, then compares exactly expected.size()
        // lines from there.
        const qsizetype at = r.out.indexOf(expected.first());
        QVERIFY2(at >= 0, qPrintable(r.out.join('\n')));
        QCOMPARE(r.out.mid(at, expected.size()), expected);
        // The line right after the block must be the BLE module line, which proves no extra
        // feature lines were printed.
        QVERIFY(r.out.value(at + expected.size()).startsWith(QLatin1String("BLE module:")));
    }

    // An empty firstLine passes only when stdout has at most one nonblank line, because value(1)
    // then returns an empty string.
    void notIdentified_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("linkArgs");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QString>("errText");
        // A reader that does not answer: the long text of the tool, nothing on stdout.
        // The command line's own advice, not the window's (no firmware update verb here).
        QTest::newRow("wrong protocol") << QStringList{"--protocol", "standard"} << QStringList{"--protocol", "osdp"} << 1 << QString()
                                        << "Error: failed to get firmware version: the reader does not answer (check --port, "
                                           "--baud, --protocol and --address)\n";
        // A reader that answers without a known model: connected, but not identified; the
        // status line is the result, the failure is said on stderr.
        QTest::newRow("unknown model") << QStringList{"--version-line", "ACME 9000 v100"} << QStringList{} << 1
                                       << "Failed to get firmware version"
                                       << "Error: failed to get firmware version (the reader does not name a known model)\n";
    }
    void notIdentified()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, linkArgs);
        QFETCH(int, exitCode);
        QFETCH(QString, firstLine);
        QFETCH(QString, errText);
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start(simArgs, &error), qPrintable(error));
        // The row's link arguments come after --port and can override the protocol the tool would
        // use.
        const TIdentifyRun r = identify(QStringList{"--port", sim.device()} + linkArgs);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out.value(1), firstLine);
        QCOMPARE(r.err, errText);
    }

    void usageAndPort_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("errStart");
        // Exit code 2 marks a usage error and 3 a port that cannot be opened; errStart is compared
        // as a prefix because the open error goes on with the system's reason.
        QTest::newRow("no port") << QStringList{} << 2 << "Error: --port is required";
        QTest::newRow("stray argument") << QStringList{"--port", "COM3", "extra"} << 2 << "Error: unexpected argument extra";
        QTest::newRow("port missing") << QStringList{"--port", "/dev/zenta-no-such-port"} << 3
                                      << "Error: failed to open /dev/zenta-no-such-port";
    }
    void usageAndPort()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, errStart);
        const TIdentifyRun r = identify(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.startsWith(errStart), qPrintable(r.err));
        // Neither kind of failure prints anything on stdout, not even the connection line.
        QVERIFY(r.out.isEmpty());
    }

    // A technician outside the serial ports' group is told which group to join, not only
    // "Permission denied". Needs root to hand the port to another group and drop to "nobody".
    void noPermission()
    {
        // Handing the device to another group and switching user both need root; setpriv does the
        // switch without a login shell.
        if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("needs root and setpriv to run zentactl as another user");
        const struct group *dialout = ::getgrnam("dialout");
        if (!dialout)
            QSKIP("no group dialout on this system");
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start({}, &error), qPrintable(error));
        const QByteArray dev = QFile::encodeName(sim.device());
        // Owner root, group dialout, mode 0660: only root and members of dialout can open the
        // port.
        QVERIFY(::chown(dev.constData(), 0, dialout->gr_gid) == 0);
        QVERIFY(::chmod(dev.constData(), 0660) == 0);

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Gives the tool, running as user 65534, a HOME in the temp folder instead of root's.
        env.insert(QStringLiteral("HOME"), QDir::tempPath());
        p.setProcessEnvironment(env);
        // The real and effective user and group ids become 65534, and --clear-groups drops the
        // supplementary groups, so the process is not in dialout.
        p.start(QStringLiteral("setpriv"), {"--reuid=65534", "--regid=65534", "--clear-groups", ToolProgram("zentactl"),
                                            "identify", "--port", sim.device()});
        QVERIFY(p.waitForFinished(30000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        // Exit code 127 with "Permission denied" about zentactl means setpriv could not execute
        // the tool at all, so the test cannot check the port message and is skipped.
        if (err.contains(QLatin1String("Permission denied")) && err.contains(QLatin1String("zentactl")) && p.exitCode() == 127)
            QSKIP("the build folder is not readable by other users");
        // Refused access to the port counts as a failed open, with the same exit code as a missing
        // port.
        QCOMPARE(p.exitCode(), 3);
        // The message must name the port's group and give the exact command that adds the user to
        // it.
        QVERIFY2(err.contains(QStringLiteral("belongs to the group \"dialout\" and this user is not a member")), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("sudo usermod -aG dialout $USER")), qPrintable(err));
        QVERIFY(p.readAllStandardOutput().isEmpty());
    }
};

ZTEST_REGISTER(TestZentactlIdentify)
#include "tst_zentactl_identify.moc"
