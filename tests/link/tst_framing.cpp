// The bytes on the wire: command packets, reply decoding and line/packet assembly, without a port.
#include "TestRegistry.h"

#include "link/UFraming.h"

namespace {

// Lets each row write a packet as hex digit text instead of as escaped bytes.
QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text)); }

// A reply packet as a reader sends it. Decoding and assembly go by the length field alone, so
// the two CRC bytes are left zero here (CheckOsdpReply is tested with real ones).
QByteArray reply(uint8_t code, const QByteArray &data, int addr = 0x80)
{
    QByteArray p;
    p.append(char(0x53)).append(char(addr));
    // Six header bytes, the data and two CRC bytes: an empty ACK gives 8, one byte of data gives
    // 9.
    const int len = 6 + int(data.size()) + 2;
    // The length field goes low byte first, so 8 becomes 08 00.
    p.append(char(len & 0xFF)).append(char(len >> 8));
    p.append(char(0x05)).append(char(code)).append(data).append(2, '\0');
    return p;
}

// Wraps ParseOsdpPacket with the prefix "4005" and an empty suffix, so most rows pass only the
// packet and, where the NAK result matters, a flag to fill.
QString parseReply(const QByteArray &p, bool *nak = nullptr, const QString &prefix = QStringLiteral("4005"),
              const QString &suffix = QString())
{
    return ParseOsdpPacket(reinterpret_cast<const uint8_t *>(p.constData()), int(p.size()), prefix, suffix, nak);
}

// Collects the assembler's events by kind, each list in the order the events arrived.
struct TFeedResult {
    QStringList lines;
    QList<QByteArray> packets;
    QList<int> stretches;
};

// Feeds one byte at a time and copies rx.line, rx.packet or rx.stretchMs as soon as Feed reports
// the matching event, before the next byte goes in. Any other result of Feed is ignored.
TFeedResult feed(TRxAssembler &rx, const QByteArray &bytes, TProtocol prot)
{
    TFeedResult r;
    for (char c : bytes) {
        switch (rx.Feed(uint8_t(c), prot)) {
        case TRxAssembler::evLine:
            r.lines << rx.line;
            break;
        case TRxAssembler::evPacket:
            r.packets << rx.packet;
            break;
        case TRxAssembler::evStretch:
            r.stretches << rx.stretchMs;
            break;
        default:
            break;
        }
    }
    return r;
}

} // namespace

// Runs without a port: every test builds or reads byte arrays and, where needed, a fresh
// TRxAssembler.
class TestFraming : public QObject {
    Q_OBJECT
private slots:
    // On text that is not a code, CommandCode gives 0 and ReplyCode gives -1. "01" still yields
    // command 1, but a reply code needs four hex digits. A leading 5 stays in both codes, as in
    // 0x5102.
    void codes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("reply");
        QTest::newRow("plain") << "0102" << 0x102 << 0x102;
        QTest::newRow("payload") << "04200A0B" << 0x420 << 0x420;
        QTest::newRow("lower case") << "01fe" << 0x1FE << 0x1FE;
        QTest::newRow("status 5") << "5102" << 0x5102 << 0x5102;
        QTest::newRow("not hex") << "START ORVAN" << 0 << -1;
        QTest::newRow("short") << "01" << 1 << -1;
        QTest::newRow("empty") << "" << 0 << -1;
        QTest::newRow("blank inside") << "01 2" << 0 << -1;
    }
    void codes()
    {
        QFETCH(QString, text);
        QFETCH(int, command);
        QFETCH(int, reply);
        QCOMPARE(CommandCode(text), command);
        QCOMPARE(ReplyCode(text), reply);
    }

    // Each expected packet is 53, the address, a two-byte length, the bytes 05 80 00 0D 0A, the
    // command and two CRC bytes. For "0103" to address 5 that is 9 + 2 + 2 = 13 bytes, hence 0D
    // 00. Hex pairs after the code become bytes; an odd last digit becomes a byte of its own (ABC
    // gives AB 0C). Under 0121 and 01FF the payload goes as character bytes instead (ä as E4).
    void buildPacket_data()
    {
        QTest::addColumn<QString>("cmd");
        QTest::addColumn<int>("addr");
        QTest::addColumn<QByteArray>("bytes"); // empty = refused
        // Expected CRCs computed independently (CRC-16, poly 0x1021, start 0x1D0F; check value
        // of "123456789" is 0xE5CC).
        QTest::newRow("0103 to address 5") << "0103" << 5 << hex("53050D000580000D0A0103CF8D");
        QTest::newRow("0102 to address 0") << "0102" << 0 << hex("53000D000580000D0A01029E5F");
        QTest::newRow("text payload 0121") << "0121123456" << 0 << hex("530013000580000D0A01213132333435368175");
        QTest::newRow("hex payload bytes") << "01900705050F" << 0x7E << hex("537E11000580000D0A01900705050FEB9C");
        QTest::newRow("odd last digit") << "0190ABC" << 0 << hex("53000F000580000D0A0190AB0C14CA");
        QTest::newRow("password text, 8-bit") << QString::fromUtf8("01FFp\u00e4") << 1 << hex("53881D3CF4B225331AAF3885B12619");
        QTest::newRow("pair not hex") << "0190ZZ" << 0 << QByteArray();
        // The bootloader's entry word is no command code: it goes whole as text under code 0000.
        QTest::newRow("entry word as text") << "97RWUTEWD" << 0 << hex("530016000580000D0A000039375257555445574457AA");
        // 9 header bytes, 2 code bytes, 243 payload bytes and 2 CRC bytes make exactly 256, so one
        // more payload byte must be refused.
        QTest::newRow("largest payload") << "0190" + QString(243 * 2, QLatin1Char('A')) << 0 << QByteArray("fits");
        QTest::newRow("payload too long") << "0190" + QString(244 * 2, QLatin1Char('A')) << 0 << QByteArray();
        QTest::newRow("text payload too long") << "0121" + QString(244, QLatin1Char('1')) << 0 << QByteArray();
    }
    void buildPacket()
    {
        QFETCH(QString, cmd);
        QFETCH(int, addr);
        QFETCH(QByteArray, bytes);
        // The 16 bytes past TX_BUF_SIZE are filled with 0xEE as a guard, so any write beyond the
        // packet buffer shows up below.
        uint8_t buf[TX_BUF_SIZE + 16];
        std::memset(buf, 0xEE, sizeof buf);
        // Preset to -1, so a refused build must itself set the length to 0.
        int len = -1;
        const bool ok = BuildOsdpPacket(cmd, CommandCode(cmd), addr, buf, len);
        // Never a byte past the 256 of the packet buffer.
        for (int i = TX_BUF_SIZE; i < int(sizeof buf); ++i)
            QCOMPARE(buf[i], uint8_t(0xEE));
        if (bytes.isEmpty()) {
            QVERIFY(!ok);
            QCOMPARE(len, 0);
            return;
        }
        QVERIFY(ok);
        // For the largest payload only the length is checked: the returned count and the length
        // field read low byte first from bytes 2 and 3.
        if (bytes == "fits") {
            QCOMPARE(len, TX_BUF_SIZE);
            QCOMPARE(int(buf[2] | buf[3] << 8), TX_BUF_SIZE);
            return;
        }
        // Comparing spaced upper-case hex makes a failure show which byte differs.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(buf), len).toHex(' ').toUpper(), bytes.toHex(' ').toUpper());
    }

    // A poll is eight bytes, six of header with code 60 and then the CRC. The two rows differ only
    // in the address byte and the CRC.
    void poll_data()
    {
        QTest::addColumn<int>("addr");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("address 0") << 0 << hex("530008000560DA99");
        QTest::newRow("address 5") << 5 << hex("5305080005608DBA");
    }
    void poll()
    {
        QFETCH(int, addr);
        QFETCH(QByteArray, bytes);
        QCOMPARE(BuildOsdpPoll(addr).toHex(' '), bytes.toHex(' '));
    }

    // A NAK gives "# NAK(xx)", and only codes 03 and 1A set the failure flag. Raw card data (0x50)
    // drops its first four data bytes and prints the rest after the prefix. A 0x90 reply drops 00
    // 0D 0A, prints the two code bytes as four hex digits, then the rest as hex, or as text for
    // 0102 and 0121. Any other code prints "# " and the packet bytes without the CRC: 9 = 6 + 1 +
    // 2 gives 09 00. With no data it prints nothing.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("nakFailed");
        QTest::newRow("ack") << reply(0x40, {}) << "" << false;
        QTest::newRow("nak 0") << reply(0x41, hex("00")) << "# NAK(00)" << false;
        QTest::newRow("nak 3") << reply(0x41, hex("03")) << "# NAK(03)" << true;
        QTest::newRow("nak without code") << reply(0x41, {}) << "# NAK (no error code)" << false;
        QTest::newRow("nak 0x1a") << reply(0x41, hex("1A")) << "# NAK(1A)" << true;
        QTest::newRow("text reply") << reply(0x02, "Hello") << "Hello" << false;
        QTest::newRow("raw card data") << reply(0x50, hex("00011A00" "04A1B2C3")) << "400504A1B2C3" << false;
        QTest::newRow("raw without data") << reply(0x50, hex("0001")) << "4005" << false;
        QTest::newRow("mfg 0103 bytes") << reply(0x90, hex("000D0A" "0103" "0102")) << "01030102" << false;
        QTest::newRow("mfg 0102 text") << reply(0x90, QByteArray::fromHex("000D0A0102") + "ORVAN ZENTA v174")
                                       << "0102ORVAN ZENTA v174" << false;
        QTest::newRow("mfg 0121 text") << reply(0x90, QByteArray::fromHex("000D0A0121") + "1234") << "01211234" << false;
        QTest::newRow("mfg status 5 as hex") << reply(0x90, hex("000D0A" "5102" "41")) << "510241" << false;
        QTest::newRow("mfg code only") << reply(0x90, hex("000D0A" "02F1")) << "02F1" << false;
        QTest::newRow("mfg too short") << reply(0x90, hex("000D0A01")) << "" << false;
        QTest::newRow("other code") << reply(0x45, hex("01")) << "# 53 80 09 00 05 45 01" << false;
        QTest::newRow("other code, header only") << reply(0x45, {}) << "" << false;
    }
    void parse()
    {
        QFETCH(QByteArray, packet);
        QFETCH(QString, line);
        QFETCH(bool, nakFailed);
        // The flag starts opposite to the expected value, so each row proves ParseOsdpPacket wrote
        // it.
        bool nak = !nakFailed;
        QCOMPARE(parseReply(packet, &nak), line);
        QCOMPARE(nak, nakFailed);
    }

    // With a prefix STX and a suffix CR, the card byte AB lands between them, so raw data uses the
    // prefix it is given rather than a fixed "4005".
    void rawDataUsesPrefixAndSuffix()
    {
        QCOMPARE(parseReply(reply(0x50, hex("00011A00AB")), nullptr, QStringLiteral("\x02"), QStringLiteral("\r")),
                 QStringLiteral("\x02" "AB\r"));
    }

    // In standard mode LF ends a line, and an empty line is not reported. CR, tab and other
    // control bytes, and bytes above 0x7F, are dropped, while DEL is kept. Bytes with no LF after
    // them stay pending, and 0x53 is just the letter S.
    void standardLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("CR LF") << QByteArray("0102\r\n") << QStringList{"0102"};
        QTest::newRow("LF alone") << QByteArray("\n") << QStringList{};
        QTest::newRow("two LFs") << QByteArray("0102AB\n\n") << QStringList{"0102AB"};
        QTest::newRow("two lines") << QByteArray("0102AB\r\nDONE\r\n") << QStringList{"0102AB", "DONE"};
        QTest::newRow("controls and 8-bit dropped") << QByteArray("01\x01" "0\xFF" "2\t\n") << QStringList{"0102"};
        QTest::newRow("DEL kept") << QByteArray("AB\x7F\n") << QStringList{"AB\x7F"};
        QTest::newRow("no LF yet") << QByteArray("0102") << QStringList{};
        QTest::newRow("0x53 is just S") << QByteArray("\x53\x05\n") << QStringList{"S"};
    }
    void standardLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        TRxAssembler rx;
        QCOMPARE(feed(rx, bytes, PROT_STANDARD).lines, lines);
    }

    // 3000 A's and a B exceed the receive buffer. The line reported holds RX_BUF_SIZE A's, the
    // rest up to the LF (the B included) is discarded, and the next line arrives whole.
    void overlongLineIsCut()
    {
        TRxAssembler rx;
        QByteArray bytes(3000, 'A');
        bytes.append("B\n0102\n");
        const QStringList lines = feed(rx, bytes, PROT_STANDARD).lines;
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QString(RX_BUF_SIZE, QLatin1Char('A')));
        QCOMPARE(lines[1], QStringLiteral("0102"));
    }

    // Bytes before 0x53 are skipped, and packets back to back are split by their length fields. A
    // length field of 2 still yields the six header bytes as a packet, and the trailing 53 80
    // starts a packet that never completes. Leaving off the last byte yields nothing.
    void osdpAssembly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QByteArray>>("packets");
        const QByteArray ack = reply(0x40, {});
        const QByteArray mfg = reply(0x90, hex("000D0A01030102"));
        QTest::newRow("one packet") << ack << QList<QByteArray>{ack};
        QTest::newRow("noise before start") << QByteArray("\x00\xFF\r\n", 4) + ack << QList<QByteArray>{ack};
        QTest::newRow("back to back") << ack + mfg << QList<QByteArray>{ack, mfg};
        QTest::newRow("length below 6") << hex("5380020005" "40" "5380") << QList<QByteArray>{hex("538002000540")};
        QTest::newRow("incomplete") << mfg.left(mfg.size() - 1) << QList<QByteArray>{};
        // A length field beyond the receive buffer: the packet is dropped and the receiver
        // waits for the next start of message.
        QTest::newRow("oversized dropped")
            << hex("538000090590") + QByteArray(40, '\x11') + ack << QList<QByteArray>{ack};
    }
    void osdpAssembly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QByteArray>, packets);
        TRxAssembler rx;
        QCOMPARE(feed(rx, bytes, PROT_OSDP).packets, packets);
    }

    // After the 0xFFFF length and 5000 filler bytes, RxPtr is back at 0, so nothing of the dropped
    // packet is held.
    void osdpOversizedNeverOverruns()
    {
        TRxAssembler rx;
        // Length 0xFFFF, followed by far more bytes than the buffer holds, none of them 0x53.
        QByteArray bytes = hex("5380FFFF0590") + QByteArray(5000, '\x22');
        const TFeedResult r = feed(rx, bytes, PROT_OSDP);
        QVERIFY(r.packets.isEmpty());
        QCOMPARE(rx.RxPtr, 0);
    }

    // Packets longer than 80 bytes report a stretch of their length plus 100 ms (81 gives 181,
    // 2048 gives 2148). An 80-byte packet reports none, and each packet still arrives whole.
    void osdpLongPacketStretchesTimeout_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QList<int>>("stretches");
        QTest::newRow("80 bytes") << 80 << QList<int>{};
        QTest::newRow("81 bytes") << 81 << QList<int>{181};
        QTest::newRow("2048 bytes") << 2048 << QList<int>{2148};
    }
    void osdpLongPacketStretchesTimeout()
    {
        QFETCH(int, length);
        QFETCH(QList<int>, stretches);
        TRxAssembler rx;
        // Data of length minus 8 plus six header bytes and two CRC bytes give exactly the packet
        // length asked for.
        QByteArray p = reply(0x02, QByteArray(length - 8, 'x'));
        QCOMPARE(int(p.size()), length);
        const TFeedResult r = feed(rx, p, PROT_OSDP);
        QCOMPARE(r.stretches, stretches);
        QCOMPARE(r.packets.size(), 1);
        QCOMPARE(r.packets[0], p);
    }

    void protocolNames()
    {
        QCOMPARE(ProtocolName(PROT_STANDARD), QStringLiteral("STANDARD"));
        QCOMPARE(ProtocolName(PROT_OSDP), QStringLiteral("OSDP"));
    }

    // A reply carries 0x80 in its address byte (0x85 for address 5). A command from the same
    // address, or a reply for another address, is osdpOtherAddress. A flipped CRC bit, a body
    // changed without its CRC, and a packet too short to hold a CRC are all osdpBadCrc.
    void checkOsdpReply_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("addr");
        QTest::addColumn<int>("check");
        // A poll answered with ACK by address 5: 53 85 08 00 05 40, CRC low byte first.
        const QByteArray ack5 = hex("5385080005403FBC");
        QTest::newRow("ACK from address 5") << ack5 << 5 << int(osdpOk);
        QTest::newRow("asked address 6") << ack5 << 6 << int(osdpOtherAddress);
        // The same from address 5 without the reply bit: a command, such as our own echoed.
        QTest::newRow("command, not a reply") << hex("530508000540EF9E") << 5 << int(osdpOtherAddress);
        QByteArray badCrc = ack5;
        // Flips the lowest bit of the CRC's high byte, the last byte of the packet.
        badCrc[7] = char(badCrc.at(7) ^ 0x01);
        QTest::newRow("CRC spoilt") << badCrc << 5 << int(osdpBadCrc);
        QByteArray badBody = ack5;
        // The code changes from 40 to 41 while the CRC stays as it was.
        badBody[5] = 0x41;
        QTest::newRow("body spoilt") << badBody << 5 << int(osdpBadCrc);
        QTest::newRow("too short for a CRC") << hex("538506000540") << 5 << int(osdpBadCrc);
        QTest::newRow("checksum instead of CRC") << hex("538507000140E3") << 5 << int(osdpBadCrc);
    }
    void checkOsdpReply()
    {
        QFETCH(QByteArray, packet);
        QFETCH(int, addr);
        QFETCH(int, check);
        QCOMPARE(int(CheckOsdpReply(reinterpret_cast<const uint8_t *>(packet.constData()), int(packet.size()), addr)), check);
    }

    // BuildOsdpPacket writes the plain address, without 0x80, so its own packet read back counts
    // as another address, not as an answer.
    void ownCommandEchoedIsNoReply()
    {
        // What BuildOsdpPacket sends, read back from a line that echoes it.
        uint8_t tx[TX_BUF_SIZE];
        int len = 0;
        QVERIFY(BuildOsdpPacket(QStringLiteral("0103"), 0x103, 5, tx, len));
        QCOMPARE(int(CheckOsdpReply(tx, len, 5)), int(osdpOtherAddress));
    }

    // Hex pairs count, with blanks or 0x between them allowed. Blanks are not digits, so "0A F"
    // still has an odd count. Any other character, or a lone x, makes the data not hex. Empty data
    // counts as hex.
    void replyDataHex_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("hex");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("pairs") << "0AFFac" << true;
        QTest::newRow("odd count") << "0AF" << false; // half a byte: the rest of the reply is missing
        QTest::newRow("odd count with blanks") << "0A F" << false;
        QTest::newRow("one digit") << "1" << false;
        QTest::newRow("blanks") << "0A FF" << true;
        QTest::newRow("0x") << "0x0A0xFF" << true;
        QTest::newRow("letter") << "0G" << false;
        QTest::newRow("text") << "ORVAN" << false;
        QTest::newRow("x alone") << "0A x" << false;
        QTest::newRow("control character") << "0A\t" << false;
    }
    void replyDataHex()
    {
        QFETCH(QString, data);
        QFETCH(bool, hex);
        QCOMPARE(IsHexReplyData(data), hex);
    }

    // Which commands succeed only with a reply line of their own, and which a bare "DONE" or
    // ACK acknowledges.
    void needsReplyLine_data()
    {
        // A read such as 0420 needs its own line, but 0420 with a payload is a write and does not.
        // Identification, customer code query, unlock and table entry need one; the others and the
        // entry word do not.
        QTest::addColumn<QString>("cmd");
        QTest::addColumn<bool>("needs");
        QTest::newRow("read") << "0420" << true;
        QTest::newRow("identification") << "0102" << true;
        QTest::newRow("write") << "0420AC" << false;
        QTest::newRow("LED and beep") << "01900705050F" << false;
        QTest::newRow("date") << "012020260314" << false;
        QTest::newRow("customer code query") << "010C01" << true;
        QTest::newRow("unlock") << "01FFabc" << true;
        QTest::newRow("table entry") << "048102" << true;
        QTest::newRow("store") << "02F1" << false;
        QTest::newRow("no password") << "0200" << false;
        QTest::newRow("not a command") << "97RWUTEWD" << false;
    }
    void needsReplyLine()
    {
        QFETCH(QString, cmd);
        QFETCH(bool, needs);
        QCOMPARE(CommandNeedsReplyLine(cmd), needs);
    }
};

ZTEST_REGISTER(TestFraming)
#include "tst_framing.moc"
