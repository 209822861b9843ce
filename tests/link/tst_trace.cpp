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
        uint8_t header; // the record's first byte: direction and link
        QByteArray bytes;
    };
    QList<TRec> records;
};

// Reads a classic pcap file written in little-endian order (this machine's); false when the
// header or a record is damaged. Every record's first byte is its header byte.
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
        if (incl != orig || incl < 1 || at + 16 + incl > quint64(all.size()))
            return false;
        pcap.records.append({qFromLittleEndian<quint32>(all.constData() + at), qFromLittleEndian<quint32>(all.constData() + at + 4),
                             uint8_t(all.at(at + 16)), all.mid(at + 17, incl - 1)});
        at += 16 + incl;
    }
    return true;
}

// The text form's records: the direction mark, the link name and the body after them.
struct TTextRec {
    QString mark, link, body;
};
QList<TTextRec> ReadTextTrace(const QString &path)
{
    QList<TTextRec> recs;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return recs;
    static const QRegularExpression line(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} ([<>]) (\\S+) +(.*)$"));
    for (const QString &l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch())
            recs.append({m.captured(1), m.captured(2), m.captured(3)});
        else
            recs.append({QString(), QString(), l});
    }
    return recs;
}

QByteArray OsdpPacketOf(const QString &cmd)
{
    uint8_t buf[TX_BUF_SIZE];
    int len = 0;
    if (!BuildOsdpPacket(cmd, CommandCode(cmd), 0, buf, len))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(buf), len);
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

    // Every masked command, written to a trace file in both forms and both protocols: from
    // the key's first byte to its last nothing survives, and everything before it does.
    void maskedInTraceFiles_data()
    {
        QTest::addColumn<QString>("cmd");
        QTest::addColumn<int>("keyFrom"); // the character of `cmd` where the key begins
        // Keys whose first and last bytes differ from everything around them.
        const QString key16 = QStringLiteral("E1") + QString(28, QLatin1Char('5')) + QStringLiteral("E9");
        const QString key24 = QStringLiteral("E1") + QString(44, QLatin1Char('5')) + QStringLiteral("E9");
        QTest::newRow("01FF password") << "01FFTr0ub4dor&3" << 4;
        QTest::newRow("01FF answer to a challenge") << "01FF1A2B3C4D" << 4;
        QTest::newRow("0200 new password") << "0200new secret" << 4;
        QTest::newRow("02A0 key line") << "02A003" + key16 << 6;
        QTest::newRow("041A Bluetooth key") << "041A" + key16 << 4;
        QTest::newRow("0421 MIFARE read key") << "0421" + QStringLiteral("010203040506") + key16 << 16;
        QTest::newRow("0421 MIFARE read and MAD keys") << "0421" + QStringLiteral("010203040506") + key16 + key16 << 16;
        QTest::newRow("0422 DESFire key") << "0422" + QStringLiteral("0102A1A2A30405060708") + QStringLiteral("09") + key24 << 26;
        QTest::newRow("0428 wallet keys") << "0428" + QString(32, QLatin1Char('0')) + key16 + key16 << 36;
    }
    void maskedInTraceFiles()
    {
        QFETCH(QString, cmd);
        QFETCH(int, keyFrom);
        const QString key = cmd.mid(keyFrom);
        const bool text = IsTextPayloadCommand(CommandCode(cmd));
        QTemporaryDir dir;
        for (TTraceLink link : {tlStandard, tlOsdp}) {
            const QString name = link == tlOsdp ? QStringLiteral("osdp") : QStringLiteral("standard");
            // What the reader got, and what the trace must show of it.
            QByteArray wire;
            QByteArray expected;
            if (link == tlStandard) {
                wire = cmd.toLatin1() + "\n";
                expected = cmd.left(keyFrom).toLatin1() + QByteArray(key.size(), '*') + "\n";
            } else {
                wire = OsdpPacketOf(cmd);
                QVERIFY(!wire.isEmpty());
                const int keyByte = OSDP_HEADER_SIZE + (text ? keyFrom - 4 : (keyFrom - 4) / 2);
                expected = wire;
                for (int i = keyByte; i < expected.size() - 2; ++i)
                    expected[i] = '*';
                const uint16_t crc = CalcCRC16(OSDP_CRC_START, OSDP_CRC_POLY, reinterpret_cast<const uint8_t *>(expected.constData()),
                                               int(expected.size()) - 2);
                expected[expected.size() - 2] = char(crc & 0xFF);
                expected[expected.size() - 1] = char(crc >> 8);
                // The key's first and last bytes sit right where the mask begins and ends.
                const QByteArray keyBytes = text ? key.toLatin1() : QByteArray::fromHex(key.toLatin1());
                QCOMPARE(wire.mid(keyByte, keyBytes.size()), keyBytes);
                QCOMPARE(keyByte + keyBytes.size(), wire.size() - 2);
            }
            const QString pcapPath = dir.filePath(name + QStringLiteral(".pcap"));
            const QString textPath = dir.filePath(name + QStringLiteral(".txt"));
            for (const QString &path : {pcapPath, textPath}) {
                TTraceFile trace;
                QVERIFY(trace.Open(path));
                // Cut in two in the middle of the key, as a port may deliver it.
                const qsizetype half = wire.size() / 2 + 1;
                trace.Add(1000, true, link, wire.left(half));
                trace.Add(1001, true, link, wire.mid(half));
                QVERIFY(trace.Close());
            }

            TPcap pcap;
            QVERIFY(ReadPcap(pcapPath, pcap));
            QCOMPARE(pcap.records.size(), 1);
            QCOMPARE(pcap.records[0].bytes, expected);
            const QList<TTextRec> lines = ReadTextTrace(textPath);
            QCOMPARE(lines.size(), 1);
            const QString expectedText = link == tlOsdp ? QString::fromLatin1(expected.toHex(' ').toUpper())
                                                        : QString::fromLatin1(expected.chopped(1)) + QStringLiteral("<0A>");
            QCOMPARE(lines[0].body, expectedText);
            // The key in any of its spellings is nowhere in either file.
            for (const QString &path : {pcapPath, textPath}) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadOnly));
                const QByteArray all = f.readAll();
                QVERIFY2(!all.contains(key.toLatin1()), qPrintable(path));
                if (!text) {
                    QVERIFY2(!all.contains(QByteArray::fromHex(key.toLatin1())), qPrintable(path));
                    QVERIFY2(!all.contains(QByteArray::fromHex(key.toLatin1()).toHex(' ').toUpper()), qPrintable(path));
                }
            }
        }
    }

    // A pcap record carries the time it was written with, to the microsecond field.
    void pcapTimeStamps_data()
    {
        QTest::addColumn<qint64>("time"); // milliseconds since the epoch
        QTest::addColumn<quint32>("sec");
        QTest::addColumn<quint32>("usec");
        QTest::newRow("123 ms") << qint64(1765000000123) << quint32(1765000000) << quint32(123000);
        QTest::newRow("on the second") << qint64(1765000001000) << quint32(1765000001) << quint32(0);
        QTest::newRow("999 ms") << qint64(1765000002999) << quint32(1765000002) << quint32(999000);
        QTest::newRow("1 ms") << qint64(1700000000001) << quint32(1700000000) << quint32(1000);
    }
    void pcapTimeStamps()
    {
        QFETCH(qint64, time);
        QFETCH(quint32, sec);
        QFETCH(quint32, usec);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.pcap"));
        TTraceFile trace;
        QVERIFY(trace.Open(path));
        trace.Add(time, true, tlStandard, "0102\n");
        QVERIFY(trace.Close());
        TPcap pcap;
        QVERIFY(ReadPcap(path, pcap));
        QCOMPARE(pcap.records.size(), 1);
        QCOMPARE(pcap.records[0].sec, sec);
        QCOMPARE(pcap.records[0].usec, usec);
    }

    // Each record says which side sent it and on which link: a header byte in the pcap form,
    // the direction mark and the link's name in the text form. A bootloader's bytes stay as
    // the port moved them, line feeds and all.
    void directionAndLink()
    {
        const QByteArray poll = TScriptedReader::osdpReply(OSDP_ACK, QByteArray(), 0);
        const QByteArray frame("\x02\x10\n\x03\x0A\xFF", 6);
        struct TIn {
            bool sent;
            TTraceLink link;
            QByteArray bytes;
        };
        const QList<TIn> in{{true, tlStandard, "0102\n"},
                            {false, tlStandard, "0102ORVAN ZENTA v174\r\n"},
                            {true, tlOsdp, OsdpPacketOf(QStringLiteral("0102"))},
                            {false, tlOsdp, poll},
                            {true, tlBootloader, frame},
                            {false, tlBootloader, "\x06"},
                            {true, tlModule, "SF,1\n"},
                            {false, tlModule, "AOK\r\n"}};
        QTemporaryDir dir;
        const QString pcapPath = dir.filePath(QStringLiteral("t.pcap"));
        const QString textPath = dir.filePath(QStringLiteral("t.log"));
        for (const QString &path : {pcapPath, textPath}) {
            TTraceFile trace;
            QVERIFY(trace.Open(path));
            for (const TIn &i : in)
                trace.Add(5000, i.sent, i.link, i.bytes);
            QVERIFY(trace.Close());
        }
        TPcap pcap;
        QVERIFY(ReadPcap(pcapPath, pcap));
        QCOMPARE(pcap.linkType, TTraceFile::PcapLinkType);
        const QList<TTextRec> text = ReadTextTrace(textPath);
        QCOMPARE(pcap.records.size(), in.size());
        QCOMPARE(text.size(), in.size());
        const uint8_t headers[] = {0x80, 0x00, 0x81, 0x01, 0x82, 0x02, 0x83, 0x03};
        const char *names[] = {"STANDARD", "STANDARD", "OSDP", "OSDP", "BOOT", "BOOT", "MODULE", "MODULE"};
        for (int i = 0; i < in.size(); ++i) {
            QCOMPARE(pcap.records[i].header, headers[i]);
            QCOMPARE(pcap.records[i].bytes, in[i].bytes);
            QCOMPARE(text[i].mark, QString::fromLatin1(in[i].sent ? ">" : "<"));
            QCOMPARE(text[i].link, QString::fromLatin1(names[i]));
        }
        QCOMPARE(text[4].body, QStringLiteral("02 10 0A 03 0A FF"));
        QCOMPARE(text[6].body, QStringLiteral("SF,1<0A>"));
    }

    // A new trace file is the user's alone; one that is there already keeps its mode.
    void fileMode()
    {
        QTemporaryDir dir;
        const QString fresh = dir.filePath(QStringLiteral("new.pcap"));
        const QString existing = dir.filePath(QStringLiteral("old.log"));
        {
            QFile f(existing);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("older trace\n");
            f.close();
            QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        for (const QString &path : {fresh, existing}) {
            TTraceFile trace;
            QVERIFY(trace.Open(path));
            trace.Add(1, true, tlStandard, "01FFsecret\n");
            QVERIFY(trace.Close());
        }
        const auto user = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                            | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFileInfo(fresh).permissions() & (user | others), user);
        QCOMPARE(QFileInfo(existing).permissions() & (user | others), user | QFileDevice::ReadGroup | QFileDevice::ReadOther);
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
        r += s.Add(1, true, tlStandard, "01");
        QVERIFY(r.isEmpty());
        r += s.Add(2, true, tlStandard, "02\r01FFpw\r");
        r += s.Add(3, false, tlStandard, "0102ORVAN ZENTA v174\r\nDO");
        r += s.Add(4, false, tlStandard, "NE\r\n");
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
        QList<TWireRecord> p = o.Add(5, true, tlOsdp, QByteArray("\xFF", 1) + packet.left(3));
        QCOMPARE(p.size(), 1); // the byte before the start of the packet
        QCOMPARE(p[0].Bytes, QByteArray("\xFF", 1));
        p = o.Add(6, true, tlOsdp, packet.mid(3) + packet.left(2));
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
            // Sent by the tool: a command (OSDP: a packet to the reader, address without its
            // top bit); received: a reply.
            const bool sent = protocol == QLatin1String("osdp") ? !(rec.bytes.size() > 1 && (uint8_t(rec.bytes.at(1)) & 0x80))
                                                                : (rec.bytes.startsWith("01") && rec.bytes.endsWith("\n") && !rec.bytes.endsWith("\r\n"));
            QCOMPARE(int(rec.header), (sent ? 0x80 : 0x00) | (protocol == QLatin1String("osdp") ? 1 : 0));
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
