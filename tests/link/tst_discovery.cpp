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

    // The quick pass: what the user remembers, the broadcast at every rate, then address 0 and
    // standard at the likely rates first; the patient pass tries the likely settings again;
    // then every other address. No setting twice within a pass.
    void probeOrder()
    {
        const QString X = QStringLiteral("/dev/ttyX");
        const int rates[] = {115200, 9600, 38400, 57600, 19200, 2400, 1200};
        auto quick = [&](TProtocol protocol, int baud, int address) {
            return TDiscoveryProbe{{X, protocol, baud, address}, DiscoveryProbeTimeout(baud)};
        };
        auto patient = [&](TProtocol protocol, int baud, int address) {
            return TDiscoveryProbe{{X, protocol, baud, address}, DiscoveryProbeTimeout(baud, DiscoveryPatientReaderMs)};
        };
        QList<TDiscoveryProbe> expected;
        for (int baud : rates)
            expected << quick(PROT_OSDP, baud, OSDP_BROADCAST_ADDR);
        for (int baud : rates)
            expected << quick(PROT_STANDARD, baud, 0) << quick(PROT_OSDP, baud, 0);
        expected << patient(PROT_STANDARD, 115200, 0) << patient(PROT_OSDP, 115200, 0)
                 << patient(PROT_OSDP, 115200, OSDP_BROADCAST_ADDR) << patient(PROT_STANDARD, 9600, 0)
                 << patient(PROT_OSDP, 9600, 0) << patient(PROT_OSDP, 9600, OSDP_BROADCAST_ADDR);
        for (int baud : {38400, 57600, 19200, 2400, 1200})
            expected << patient(PROT_STANDARD, baud, 0) << patient(PROT_OSDP, baud, OSDP_BROADCAST_ADDR);
        for (int baud : rates)
            for (int address = 1; address <= 126; ++address)
                expected << quick(PROT_OSDP, baud, address);
        const QList<TDiscoveryProbe> probes = DiscoveryProbes(X);
        QCOMPARE(probes, expected);

        // A remembered setting leads both passes.
        const TLinkSettings remembered{QString(), PROT_OSDP, 57600, 12};
        const QList<TDiscoveryProbe> withRemembered = DiscoveryProbes(X, remembered);
        QCOMPARE(withRemembered.first(), quick(PROT_OSDP, 57600, 12));
        QCOMPARE(withRemembered.indexOf(patient(PROT_OSDP, 57600, 12)), 1 + 7 + 14);
        QCOMPARE(withRemembered.size(), probes.size() + 2);
        // Remembered for another port: no say here.
        QCOMPARE(DiscoveryProbes(X, TLinkSettings{"/dev/ttyY", PROT_OSDP, 57600, 12}), probes);
    }

    // How long a probe waits: the request and reply bytes on the wire at 10 bits a byte
    // (45 bytes), plus the time the reader is given.
    void probeTimeout_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("readerMs");
        QTest::addColumn<int>("timeout");
        QTest::newRow("quick, 115200") << 115200 << DiscoveryQuickReaderMs << 60 + 4;
        QTest::newRow("quick, 9600") << 9600 << DiscoveryQuickReaderMs << 60 + 47;
        QTest::newRow("quick, 1200") << 1200 << DiscoveryQuickReaderMs << 60 + 375;
        QTest::newRow("patient, 115200") << 115200 << DiscoveryPatientReaderMs << 1000 + 4;
        QTest::newRow("patient, 38400") << 38400 << DiscoveryPatientReaderMs << 1000 + 12;
        QTest::newRow("patient, 1200") << 1200 << DiscoveryPatientReaderMs << 1000 + 375;
    }
    void probeTimeout()
    {
        QFETCH(int, baud);
        QFETCH(int, readerMs);
        QFETCH(int, timeout);
        QCOMPARE(DiscoveryProbeTimeout(baud, readerMs), timeout);
    }

    // The address a reader's answer to a broadcast names.
    void replyAddress_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<int>("address");
        const QByteArray from37 = TScriptedReader::osdpLine(QStringLiteral("0102ORVAN ZENTAOSDP v174"), 37);
        const QByteArray underBroadcast = TScriptedReader::osdpLine(QStringLiteral("0102ORVAN ZENTAOSDP v174"), 0x7F);
        QByteArray badCrc = from37;
        badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 0x01);
        QByteArray command = from37;
        command[1] = char(37); // without the top bit: a command, such as an echo of our own
        QTest::newRow("own address") << from37 << 37;
        QTest::newRow("address 0") << TScriptedReader::osdpReply(OSDP_ACK, QByteArray(), 0) << 0;
        QTest::newRow("broadcast address") << underBroadcast << OSDP_BROADCAST_ADDR;
        QTest::newRow("after junk") << QByteArray("\xFF\x53\x00", 3) + from37 << 37;
        QTest::newRow("CRC does not check") << badCrc << -1;
        QTest::newRow("a command") << command << -1;
        QTest::newRow("cut short") << from37.left(from37.size() - 1) << -1;
        QTest::newRow("nothing") << QByteArray() << -1;
    }
    void replyAddress()
    {
        QFETCH(QByteArray, received);
        QFETCH(int, address);
        QCOMPARE(OsdpReplyAddress(received), address);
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
    // An OSDP reader that answers the broadcast is found without the other rates' addresses;
    // one that answers slowly is found by the patient pass.
    void found_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("address");
        QTest::newRow("standard 9600") << QStringList{"--line-baud", "9600"} << int(PROT_STANDARD) << 9600 << 0;
        QTest::newRow("OSDP 38400 address 37")
            << QStringList{"--protocol", "osdp", "--address", "37", "--line-baud", "38400"} << int(PROT_OSDP) << 38400 << 37;
        // The first command it can hear is the broadcast at its rate.
        QTest::newRow("OSDP answering a broadcast under its own address")
            << QStringList{"--protocol", "osdp", "--address", "37", "--line-baud", "38400", "--reply-address", "1=37"}
            << int(PROT_OSDP) << 38400 << 37;
        QTest::newRow("standard, answers after 30 ms")
            << QStringList{"--latency", "30", "--line-baud", "115200"} << int(PROT_STANDARD) << 115200 << 0;
        QTest::newRow("standard, answers after 150 ms")
            << QStringList{"--latency", "150", "--line-baud", "115200"} << int(PROT_STANDARD) << 115200 << 0;
        QTest::newRow("standard 9600, answers after 150 ms")
            << QStringList{"--latency", "150", "--line-baud", "9600"} << int(PROT_STANDARD) << 9600 << 0;
        QTest::newRow("OSDP 38400 address 5, answers after 150 ms")
            << QStringList{"--protocol", "osdp", "--address", "5", "--line-baud", "38400", "--latency", "150"} << int(PROT_OSDP)
            << 38400 << 5;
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
        QList<TLinkSettings> probes;
        discovery.Progress = [&](int, int, const TLinkSettings &probe) {
            probes << probe;
            return true;
        };
        QElapsedTimer clock;
        clock.start();
        const QList<TFoundReader> found = discovery.Run({sim.device()}, false);
        qInfo("found after %lld probes in %lld ms", qlonglong(probes.size()), clock.elapsed());
        if (qEnvironmentVariableIsSet("ZENTA_DISCOVERY_DEBUG"))
            for (const TLinkSettings &p : probes)
                qInfo("%s", qPrintable(p.Text()));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].Link, (TLinkSettings{sim.device(), TProtocol(protocol), baud, address}));
        QCOMPARE(int(found[0].ReaderType), 9);
        QCOMPARE(found[0].Firmware, 0x174);
        // What an OSDP probe makes of a standard reader's line is no command; the only
        // command it heard is the identification.
        const QStringList heard = Logged(sim.process());
        QVERIFY(heard.contains(QStringLiteral("0102")));
        static const QRegularExpression command(QStringLiteral("^[0-9A-Fa-f]{4}"));
        for (const QString &c : heard)
            QVERIFY2(!command.match(c.trimmed()).hasMatch() || c.trimmed() == QLatin1String("0102"), qPrintable(c));
        if (protocol == PROT_OSDP) {
            // Found through the broadcast: no address of another rate was tried one by one.
            for (const TLinkSettings &p : probes)
                QVERIFY2(p.Protocol == PROT_STANDARD || p.Address == 0 || p.Address == OSDP_BROADCAST_ADDR || p.Baud == baud,
                         qPrintable(p.Text()));
        }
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
