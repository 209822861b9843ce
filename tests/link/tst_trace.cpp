// Traces for support: what is masked, how the byte stream becomes records, and the files
// zentactl --trace and the console write, read back here with an independent pcap reader.
#include "TestRegistry.h"

#include "LinkTestKit.h"
#include "link/UTrace.h"
#include "util/UTools.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

struct TPcap {
    quint32 linkType = 0;
    struct TRec {
        quint32 sec, usec;
        QByteArray bytes;
    };
    QList<TRec> records;
};

// Reads a classic pcap file written in little-endian order (this machine's); false when the
// header or a record is damaged.
bool ReadPcap(const QString &path, TPcap &pcap)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = f.readAll();
    if (all.size() < 24 || qFromLittleEndian<quint32>(all.constData()) != 0xA1B2C3D4 ||
        qFromLittleEndian<quint16>(all.constData() + 4) != 2 || qFromLittleEndian<quint16>(all.constData() + 6) != 4)
        return false;
    pcap.linkType = qFromLittleEndian<quint32>(all.constData() + 20);
    qsizetype at = 24;
    while (at < all.size()) {
        if (at + 16 > all.size())
            return false;
        const quint32 incl = qFromLittleEndian<quint32>(all.constData() + at + 8);
        const quint32 orig = qFromLittleEndian<quint32>(all.constData() + at + 12);
        if (incl != orig || at + 16 + incl > quint64(all.size()))
            return false;
        pcap.records.append({qFromLittleEndian<quint32>(all.constData() + at), qFromLittleEndian<quint32>(all.constData() + at + 4),
                             all.mid(at + 16, incl)});
        at += 16 + incl;
    }
    return true;
}

bool OsdpCrcChecks(const QByteArray &p)
{
    if (p.size() < 8)
        return false;
    const uint16_t crc = CalcCRC16(OSDP_CRC_START, OSDP_CRC_POLY, reinterpret_cast<const uint8_t *>(p.constData()), int(p.size()) - 2);
    return uint8_t(p[p.size() - 2]) == (crc & 0xFF) && uint8_t(p[p.size() - 1]) == (crc >> 8);
}

} // namespace

class TestTrace : public QObject {
    Q_OBJECT
private slots:
    void maskSecrets_data()
    {
        QTest::addColumn<QString>("cmd");
        QTest::addColumn<QString>("masked");
        QTest::newRow("password") << "01FFsecret" << "01FF******";
        QTest::newRow("challenge answer") << "01FF1A2B3C4D" << "01FF********";
        QTest::newRow("lock query") << "01FF" << "01FF";
        QTest::newRow("new password") << "0200pass word" << "0200*********";
        QTest::newRow("no password") << "0200" << "0200";
        QTest::newRow("key line keeps its number") << "02A003A1B2C3D4" << "02A003********";
        QTest::newRow("key transfer end") << "02A0FF" << "02A0FF";
        QTest::newRow("Bluetooth key") << "041A00112233445566778899AABBCCDDEEFF" << "041A********************************";
        QTest::newRow("MIFARE settings only") << "0421010203040506" << "0421010203040506";
        QTest::newRow("MIFARE keys") << "0421010203040506A0A1A2A3A4A5" << "0421010203040506************";
        QTest::newRow("wallet keys") << "0428" + QString(32, '0') + "FFEE" << "0428" + QString(32, '0') + "****";
        QTest::newRow("identification") << "0102" << "0102";
        QTest::newRow("not a command") << "hello" << "hello";
    }
    void maskSecrets()
    {
        QFETCH(QString, cmd);
        QFETCH(QString, masked);
        QCOMPARE(MaskSecrets(cmd), masked);
    }

    // In OSDP the password's bytes are masked and the CRC made right again for dissectors.
    void maskOsdpPacket()
    {
        uint8_t buf[TX_BUF_SIZE];
        int len = 0;
        QVERIFY(BuildOsdpPacket(QStringLiteral("01FFsecret"), 0x1FF, 3, buf, len));
        const QByteArray packet(reinterpret_cast<const char *>(buf), len);
        const QByteArray masked = MaskSecretsInOsdpPacket(packet);
        QCOMPARE(masked.size(), packet.size());
        QVERIFY(!masked.contains("secret"));
        QCOMPARE(masked.mid(OSDP_HEADER_SIZE, 6), QByteArray("******"));
        QCOMPARE(masked.left(OSDP_HEADER_SIZE), packet.left(OSDP_HEADER_SIZE));
        QVERIFY(OsdpCrcChecks(masked));
        // A reply (top bit of the address set) and a command without secrets stay as they are.
        QVERIFY(BuildOsdpPacket(QStringLiteral("0102"), 0x102, 3, buf, len));
        const QByteArray plain(reinterpret_cast<const char *>(buf), len);
        QCOMPARE(MaskSecretsInOsdpPacket(plain), plain);
    }

    // Lines and packets are whole records however the port cut the bytes.
    void splitter()
    {
        TWireSplitter s;
        QList<TWireRecord> r;
        r += s.Add(1, true, PROT_STANDARD, "01");
        QVERIFY(r.isEmpty());
        r += s.Add(2, true, PROT_STANDARD, "02\r01FFpw\r");
        r += s.Add(3, false, PROT_STANDARD, "0102ORVAN ZENTA v174\r\nDO");
        r += s.Add(4, false, PROT_STANDARD, "NE\r\n");
        QCOMPARE(r.size(), 4);
        QCOMPARE(r[0].Bytes, QByteArray("0102\r"));
        QCOMPARE(r[0].Time, 1);
        QCOMPARE(r[1].Bytes, QByteArray("01FF**\r"));
        QCOMPARE(r[2].Bytes, QByteArray("0102ORVAN ZENTA v174\r\n"));
        QVERIFY(!r[2].Sent);
        QCOMPARE(r[3].Bytes, QByteArray("DONE\r\n"));
        QCOMPARE(r[3].Time, 3);

        uint8_t buf[TX_BUF_SIZE];
        int len = 0;
        QVERIFY(BuildOsdpPacket(QStringLiteral("0102"), 0x102, 0, buf, len));
        const QByteArray packet(reinterpret_cast<const char *>(buf), len);
        TWireSplitter o;
        QList<TWireRecord> p = o.Add(5, true, PROT_OSDP, QByteArray("\xFF", 1) + packet.left(3));
        QCOMPARE(p.size(), 1); // the byte before the start of the packet
        QCOMPARE(p[0].Bytes, QByteArray("\xFF", 1));
        p = o.Add(6, true, PROT_OSDP, packet.mid(3) + packet.left(2));
        QCOMPARE(p.size(), 1);
        QCOMPARE(p[0].Bytes, packet);
        QCOMPARE(p[0].Time, 5);
        p = o.Flush();
        QCOMPARE(p.size(), 1);
        QCOMPARE(p[0].Bytes, packet.left(2));
    }

    // zentactl --trace: a pcap file a reader of the format opens, in both protocols, with the
    // password masked; and the same as a text log.
    void zentactlTrace_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::newRow("standard") << "standard";
        QTest::newRow("osdp") << "osdp";
    }
    void zentactlTrace()
    {
        QFETCH(QString, protocol);
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start({"--protocol", protocol}, &error), qPrintable(error));
        QTemporaryDir dir;
        const QString pcapPath = dir.filePath(QStringLiteral("t.pcap"));
        const TToolRun r = RunTool(QStringLiteral("zentactl"), {"cmd", "--port", sim.device(), "--protocol", protocol,
                                                                 "--trace", pcapPath, "0102", "01FFsecret"});
        QVERIFY2(r.exitCode == 0 || r.exitCode == 1, qPrintable(r.err));
        TPcap pcap;
        QVERIFY(ReadPcap(pcapPath, pcap));
        QCOMPARE(pcap.linkType, TTraceFile::PcapLinkType);
        // Two commands and at least their two replies (standard: DONE lines as well).
        QVERIFY2(pcap.records.size() >= 4, qPrintable(QString::number(pcap.records.size())));
        quint64 last = 0;
        for (const auto &rec : pcap.records) {
            const quint64 t = quint64(rec.sec) * 1000000 + rec.usec;
            QVERIFY(t >= last);
            QVERIFY(rec.sec > 1700000000u); // a time of day, not a counter
            last = t;
            QVERIFY(!rec.bytes.contains("secret"));
            if (protocol == QLatin1String("osdp")) {
                QCOMPARE(uint8_t(rec.bytes[0]), OSDP_SOM);
                QVERIFY(OsdpCrcChecks(rec.bytes));
            }
        }
        QFile raw(pcapPath);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY(!raw.readAll().contains("secret"));

        const QString textPath = dir.filePath(QStringLiteral("t.txt"));
        RunTool(QStringLiteral("zentactl"), {"cmd", "--port", sim.device(), "--protocol", protocol, "--trace", textPath, "0102"});
        QFile text(textPath);
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(text.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(lines.size() >= 2);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} > (STANDARD 0102<0A>|OSDP     53 00 )"))
                     .match(lines[0])
                     .hasMatch(),
                 qPrintable(lines[0]));
    }

    void traceFileRefused()
    {
        const TToolRun r = RunTool(QStringLiteral("zentactl"), {"identify", "--port", "/dev/zenta-no-such-port", "--trace", "/"});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.startsWith(QLatin1String("Error: ")), qPrintable(r.err));
    }
};

ZTEST_REGISTER(TestTrace)
#include "tst_trace.moc"
