// "zentactl discover" against readers the technician does not know the settings of.
#include "TestRegistry.h"

#include "LinkTestKit.h"

#include <QtTest>

class TestZentactlDiscover : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (ToolProgram(QStringLiteral("zentactl")).isEmpty() || TReaderSimProcess::program().isEmpty())
            QFAIL("zentactl and readersim must be built");
    }

    // Two readers on two ports: both printed with --all, in the order of the ports.
    void twoPortsAll()
    {
        TReaderSimProcess a, b;
        QString error;
        QVERIFY2(a.start({"--line-baud", "9600", "--type", "9", "--fw", "0x174"}, &error), qPrintable(error));
        QVERIFY2(b.start({"--protocol", "osdp", "--address", "3", "--type", "2", "--fw", "0x168"}, &error), qPrintable(error));
        const TToolRun r = RunTool(QStringLiteral("zentactl"),
                                   {"discover", "--all", "--port", a.device(), "--port", b.device()}, 120000);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("%1\tstandard\t9600\t-\tZENTA\tv1.74\n%2\tosdp\t115200\t3\tVOSK DX-QR (OSDP)\tv1.68\n")
                            .arg(a.device(), b.device()));
        QCOMPARE(r.err, QString()); // no progress line when stderr is not a terminal
    }

    // Without --all the search ends at the first reader: the second port is never opened.
    void stopsAtFirst()
    {
        TReaderSimProcess a;
        QString error;
        QVERIFY2(a.start({}, &error), qPrintable(error));
        const TToolRun r = RunTool(QStringLiteral("zentactl"), {"discover", "--port", a.device(), "--port", "/dev/zenta-no-such-port"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.count(QLatin1Char('\n')), 1);
        QVERIFY2(!r.err.contains(QLatin1String("zenta-no-such-port")), qPrintable(r.err));
    }

    void nothingFound()
    {
        const TToolRun r = RunTool(QStringLiteral("zentactl"), {"discover", "--port", "/dev/zenta-no-such-port"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        const QStringList lines = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(QLatin1String("Warning: cannot search /dev/zenta-no-such-port: ")), qPrintable(lines[0]));
        QCOMPARE(lines[1], QStringLiteral("Error: no reader found on /dev/zenta-no-such-port"));
    }
};

ZTEST_REGISTER(TestZentactlDiscover)
#include "tst_zentactl_discover.moc"
