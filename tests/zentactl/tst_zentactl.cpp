// zentactl as a technician runs it: against the reader simulator on a pseudo-terminal.
#include "TestRegistry.h"

#include "LinkTestKit.h"

#include <QFileInfo>

namespace {

TToolRun run(const QStringList &args) { return RunTool(QStringLiteral("zentactl"), args); }

} // namespace

class TestZentactl : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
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
        for (const char *p : {"standard", "osdp"}) {
            QTest::addRow("%s replies", p) << p << QStringList{} << QStringList{"0102", "0103"} << 0
                                           << QStringList{"0102ORVAN ZENTA v174", "01033F01010501"} << QString();
            QTest::addRow("%s time-out", p) << p << QStringList{"--drop", "2"} << QStringList{"0102", "0103", "0104"} << 1
                                            << QStringList{"0102ORVAN ZENTA v174"}
                                            << "Error: communication timeout\nCommunication error: 0x0103\n\nClick Abort to abort\nClick ignore to skip and continue\n";
            QTest::addRow("%s rejected", p) << p << QStringList{"--status", "0102=5"} << QStringList{"0102"} << 1
                                            << QStringList{"5102"}
                                            << "Communication error: 0x0102\n\nClick Abort to abort\nClick ignore to skip and continue\n";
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
        QVERIFY2(sim.start(QStringList{"--protocol", protocol} + simArgs, &error), qPrintable(error));
        const TToolRun r = run(QStringList{"cmd", "--port", sim.device(), "--protocol", protocol} + commands);
        QCOMPARE(r.err, errText);
        QCOMPARE(r.exitCode, exitCode);
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), outLines.size());
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(lines[i].startsWith(outLines[i]), qPrintable(lines[i]));
    }

    void osdpAddress()
    {
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--protocol", "osdp", "--address", "17"}));
        QCOMPARE(run({"cmd", "--port", sim.device(), "--protocol", "osdp", "--address", "17", "0102"}).exitCode, 0);
        // Another address gets no answer.
        const TToolRun r = run({"cmd", "--port", sim.device(), "--protocol", "osdp", "--address", "3", "0102"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.startsWith(QLatin1String("Error: communication timeout\n")));
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("errStart");
        QTest::newRow("no verb") << QStringList{} << 2 << "Usage: zentactl VERB";
        QTest::newRow("unknown verb") << QStringList{"frobnicate"} << 2 << "Error: unknown verb \"frobnicate\"";
        QTest::newRow("no port") << QStringList{"cmd", "0102"} << 2 << "Error: --port is required";
        QTest::newRow("no command") << QStringList{"cmd", "--port", "/dev/null"} << 2 << "Error: no command given";
        QTest::newRow("bad protocol") << QStringList{"cmd", "--port", "/dev/x", "--protocol", "rs485", "0102"} << 2 << "Error: invalid protocol rs485";
        QTest::newRow("bad address") << QStringList{"cmd", "--port", "/dev/x", "--address", "127", "0102"} << 2 << "Error: invalid OSDP address 127";
        QTest::newRow("bad baud") << QStringList{"cmd", "--port", "/dev/x", "--baud", "fast", "0102"} << 2 << "Error: invalid baud rate fast";
        QTest::newRow("not a port") << QStringList{"cmd", "--port", "LPT1", "0102"} << 2 << "Error: not a serial port name: LPT1";
        QTest::newRow("port missing") << QStringList{"cmd", "--port", "/dev/zenta-no-such-port", "0102"} << 3 << "Error: failed to open /dev/zenta-no-such-port\n";
        QTest::newRow("unknown option") << QStringList{"cmd", "--bogus"} << 2 << "Error: Unknown option 'bogus'.";
    }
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

    void help()
    {
        const TToolRun r = run({"help"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(QLatin1String("  cmd ")));
        QVERIFY(r.out.contains(QLatin1String("  ports ")));
        const TToolRun c = run({"cmd", "--help"});
        QCOMPARE(c.exitCode, 0);
        QVERIFY(c.out.startsWith(QLatin1String("Usage: zentactl cmd [options] COMMAND...")));
    }

    void ports()
    {
        const TToolRun r = run({"ports"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.isEmpty());
    }
};

ZTEST_REGISTER(TestZentactl)
#include "tst_zentactl.moc"
