// Finding a reader at settings nobody remembers, with the real serial port against readersim.
#include "TestRegistry.h"

#include "LinkTestKit.h"
#include "link/UComm.h"
#include "link/UDiscovery.h"
#include "link/UIdentity.h"
#include "util/UGlobals.h"

#include <QElapsedTimer>
#include <QtTest>

class TestDiscovery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (TReaderSimProcess::program().isEmpty())
            QFAIL("readersim must be built");
    }

    // The likely settings come first, every setting comes once, and a remembered one leads.
    void probeOrder()
    {
        const QList<TLinkSettings> probes = DiscoveryProbes(QStringLiteral("/dev/ttyX"));
        QCOMPARE(probes.size(), 7 * 2 + 7 * 126);
        const QList<TLinkSettings> first{{"/dev/ttyX", PROT_STANDARD, 115200, 0}, {"/dev/ttyX", PROT_OSDP, 115200, 0},
                                         {"/dev/ttyX", PROT_STANDARD, 9600, 0}, {"/dev/ttyX", PROT_OSDP, 9600, 0}};
        QCOMPARE(probes.mid(0, 4), first);
        for (int i = 0; i < probes.size(); ++i)
            QVERIFY2(probes.indexOf(probes[i]) == i, qPrintable(probes[i].Text()));
        const TLinkSettings remembered{QString(), PROT_OSDP, 57600, 12};
        const QList<TLinkSettings> withRemembered = DiscoveryProbes(QStringLiteral("/dev/ttyX"), remembered);
        QCOMPARE(withRemembered.first(), (TLinkSettings{"/dev/ttyX", PROT_OSDP, 57600, 12}));
        QCOMPARE(withRemembered.size(), probes.size());
        // Remembered for another port: no say here.
        QCOMPARE(DiscoveryProbes(QStringLiteral("/dev/ttyX"), TLinkSettings{"/dev/ttyY", PROT_OSDP, 57600, 12}), probes);
    }

    // The identification line as a probe reads it, without touching the connected reader's identity.
    void identificationLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("firmware");
        QTest::newRow("zenta") << "ORVAN ZENTA v174" << true << 9 << 0x174;
        QTest::newRow("after START") << "START ORVAN ZENTA v205" << true << 9 << 0x205;
        QTest::newRow("no version digits") << "ORVAN ZENTA vX1" << true << 9 << 0;
        QTest::newRow("unknown model") << "ACME 9000 v100" << false << 0 << 0;
        QTest::newRow("empty") << "" << false << 0 << 0;
    }
    void identificationLine()
    {
        QFETCH(QString, line);
        QFETCH(bool, known);
        QFETCH(int, type);
        QFETCH(int, firmware);
        ResetReaderIdentity();
        uint8_t t = 0;
        int fw = 0;
        QCOMPARE(ParseIdentificationLine(line, t, fw), known);
        QCOMPARE(int(t), type);
        QCOMPARE(fw, firmware);
        QCOMPARE(int(ReaderType), 0);
    }

    // A reader at other settings is found with them, and hears nothing but "0102" on the way.
    void found_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("address");
        QTest::newRow("standard 9600") << QStringList{"--line-baud", "9600"} << int(PROT_STANDARD) << 9600 << 0;
        QTest::newRow("OSDP 38400 address 37")
            << QStringList{"--protocol", "osdp", "--address", "37", "--line-baud", "38400"} << int(PROT_OSDP) << 38400 << 37;
    }
    void found()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(int, protocol);
        QFETCH(int, baud);
        QFETCH(int, address);
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start(simArgs + QStringList{"--type", "9", "--fw", "0x174", "--dump"}, &error), qPrintable(error));
        TReaderDiscovery discovery;
        int probes = 0;
        discovery.Progress = [&](int, int, const TLinkSettings &) { return ++probes > 0; };
        QElapsedTimer clock;
        clock.start();
        const QList<TFoundReader> found = discovery.Run({sim.device()}, false);
        qInfo("found after %d probes in %lld ms", probes, clock.elapsed());
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].Link, (TLinkSettings{sim.device(), TProtocol(protocol), baud, address}));
        QCOMPARE(int(found[0].ReaderType), 9);
        QCOMPARE(found[0].Firmware, 0x174);
        const QStringList heard = Logged(sim.process());
        QVERIFY(!heard.isEmpty());
        for (const QString &c : heard)
            QCOMPARE(c.trimmed(), QStringLiteral("0102"));
    }

    // Cancel stops before the next probe is sent.
    void cancel()
    {
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start({"--protocol", "osdp", "--address", "99", "--line-baud", "1200"}, &error), qPrintable(error));
        TReaderDiscovery discovery;
        int asked = 0;
        discovery.Progress = [&](int done, int, const TLinkSettings &) {
            ++asked;
            return done < 5;
        };
        const QList<TFoundReader> found = discovery.Run({sim.device()}, true);
        QVERIFY(found.isEmpty());
        QVERIFY(discovery.Cancelled());
        QCOMPARE(asked, 6);
    }

    // A port that cannot be opened is named, and the search goes on with the next.
    void portFailed()
    {
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start({}, &error), qPrintable(error));
        TReaderDiscovery discovery;
        QStringList failed;
        discovery.PortFailed = [&](const QString &port, const QString &) { failed << port; };
        const QList<TFoundReader> found = discovery.Run({QStringLiteral("/dev/zenta-no-such-port"), sim.device()}, false);
        QCOMPARE(failed, QStringList{"/dev/zenta-no-such-port"});
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].Link.Port, sim.device());
    }
};

ZTEST_REGISTER(TestDiscovery)
#include "tst_discovery.moc"
