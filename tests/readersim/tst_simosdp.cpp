// The simulated reader as an OSDP peripheral: packets in, packets out, checked byte by byte.
#include "SimHarness.h"
#include "TestRegistry.h"

namespace {

// One parsed reply packet of the peripheral.
struct Packet {
    // Address is the reply's address byte, including its high bit; Data is everything between the
    // code byte and the two CRC bytes.
    uint8_t Address = 0;
    uint8_t Control = 0;
    uint8_t Code = 0;
    QByteArray Data;
    bool CrcOk = false;
};

// Takes the first complete packet from `bytes` (bytes before the start byte are skipped).
bool TakePacket(QByteArray &bytes, Packet &p)
{
    // 0x53 is the start byte; everything before it is skipped as junk.
    const int start = bytes.indexOf(char(0x53));
    // Eight bytes is the smallest packet read here: start, address, two length bytes, control,
    // code and two CRC bytes.
    if (start < 0 || bytes.size() < start + 8)
        return false;
    const QByteArray rest = bytes.mid(start);
    // The length is little-endian and counts the whole packet from the start byte to the CRC, e.g.
    // bytes 0D 00 give 13.
    const int length = uint8_t(rest.at(2)) | (uint8_t(rest.at(3)) << 8);
    // For an incomplete packet the function returns false and leaves `bytes` untouched, so the
    // caller can wait for more output and try again.
    if (rest.size() < length)
        return false;
    const QByteArray packet = rest.left(length);
    // The skipped junk and the taken packet are both removed, so repeated calls take consecutive
    // packets.
    bytes = rest.mid(length);
    p.Address = uint8_t(packet.at(1));
    p.Control = uint8_t(packet.at(4));
    p.Code = uint8_t(packet.at(5));
    p.Data = packet.mid(6, length - 8);
    // The CRC covers every byte before the last two and is sent low byte first.
    const uint16_t crc = TReaderSim::OsdpCrc(packet.left(length - 2));
    p.CrcOk = uint8_t(packet.at(length - 2)) == (crc & 0xFF) && uint8_t(packet.at(length - 1)) == (crc >> 8);
    return true;
}

// Options for a peripheral that speaks OSDP at `address`; all other settings keep their defaults.
TReaderSimOptions Osdp(int address = 0)
{
    TReaderSimOptions o;
    o.LinkProtocol = TReaderSimOptions::PROTOCOL_OSDP;
    o.Address = address;
    return o;
}

// Clears the output, feeds one packet and waits up to 3 s for a complete reply. It parses a copy,
// so h.Out still holds the raw bytes for checks such as the reply size.
Packet Exchange(SimHarness &h, const QByteArray &packet)
{
    h.Out.clear();
    h.Sim.receive(packet);
    Packet p;
    QByteArray copy;
    (void)QTest::qWaitFor([&] {
        copy = h.Out;
        return TakePacket(copy, p);
    }, 3000);
    return p;
}

} // namespace

class TestSimOsdp : public QObject
{
    Q_OBJECT

private slots:
    // The CRC-16 of OSDP (poly 0x1021, start 0x1D0F) has the published check value 0xE5CC.
    void crcCheckValue()
    {
        QCOMPARE(TReaderSim::OsdpCrc("123456789"), uint16_t(0xE5CC));
        // Empty input leaves the CRC at its start value, 0x1D0F.
        QCOMPARE(TReaderSim::OsdpCrc(QByteArray()), uint16_t(0x1D0F));
    }

    // A poll (0x60) to address 3 gets an ACK (0x40) from 0x83, the request address with its high
    // bit set, with control 0x05 and no data.
    void pollIsAcknowledged()
    {
        SimHarness h(Osdp(3));
        const Packet p = Exchange(h, OsdpCommandPacket(3, 0x60, {}));
        QCOMPARE(p.Code, uint8_t(0x40));
        QCOMPARE(p.Address, uint8_t(0x83));
        QCOMPARE(p.Control, uint8_t(0x05));
        QVERIFY(p.CrcOk);
        QVERIFY(p.Data.isEmpty());
        // Eight bytes means the ACK is the only thing sent, with no extra bytes around it.
        QCOMPARE(h.Out.size(), 8);
        QCOMPARE(h.Sim.commandCount(), 0); // polls are not commands
    }

    // Manufacturer commands are echoed with their code and reply data. An unknown code or a bad
    // length comes back with 0x5 put in front (0x999 gives 0x5999), while a code that already
    // carries it (0x5102) is echoed as it is.
    void commandIsAnsweredWithManufacturerReply_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("replyCode");
        QTest::addColumn<QByteArray>("replyData");
        QTest::newRow("version as text") << 0x102 << QByteArray() << 0x102 << QByteArray("ORVAN ZENTAOSDP v174");
        QTest::newRow("capabilities as bytes") << 0x103 << QByteArray() << 0x103 << QByteArray::fromHex("3F0101050100030100");
        QTest::newRow("time as characters") << 0x121 << QByteArray("101112") << 0x121 << QByteArray("101112");
        QTest::newRow("device name is text") << 0x401 << QByteArray("LOBBY") << 0x401 << QByteArray("LOBBY");
        QTest::newRow("bytes written") << 0x420 << QByteArray::fromHex("11") << 0x420 << QByteArray::fromHex("11");
        QTest::newRow("unknown code") << 0x999 << QByteArray() << 0x5999 << QByteArray();
        QTest::newRow("bad length") << 0x230 << QByteArray::fromHex("01") << 0x5230 << QByteArray();
        QTest::newRow("status in command code") << 0x5102 << QByteArray() << 0x5102 << QByteArray();
    }
    void commandIsAnsweredWithManufacturerReply()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, payload);
        QFETCH(int, replyCode);
        QFETCH(QByteArray, replyData);
        TReaderSimOptions o = Osdp(5);
        o.Type = 10;
        SimHarness h(o);
        const Packet p = Exchange(h, OsdpReaderCommand(5, uint16_t(code), payload));
        // 0x90 is the manufacturer reply; its data starts with the three bytes 000D0A, then the
        // two-byte reply code and then the reply data.
        QCOMPARE(p.Code, uint8_t(0x90));
        QCOMPARE(p.Address, uint8_t(0x85));
        QVERIFY(p.CrcOk);
        QCOMPARE(p.Data.left(3), QByteArray::fromHex("000D0A"));
        // The reply code is big-endian in data bytes 3 and 4, unlike the little-endian packet
        // length.
        QCOMPARE((uint8_t(p.Data.at(3)) << 8) | uint8_t(p.Data.at(4)), replyCode);
        QCOMPARE(p.Data.mid(5), replyData);
    }

    // The packet of "0103" to address 5 as the tool's framing lays it out, byte for byte.
    void packetOfTheToolLayout()
    {
        // 53 start, 05 address, 0D00 length 13, 05 control, 80 command, 000D0A, code 0103, then
        // the two CRC bytes appended low byte first, 13 bytes in all.
        QByteArray packet = QByteArray::fromHex("53050D0005" "80" "000D0A" "0103");
        const uint16_t crc = TReaderSim::OsdpCrc(packet);
        packet.append(char(crc & 0xFF));
        packet.append(char(crc >> 8));
        QCOMPARE(packet.size(), 13);
        SimHarness h(Osdp(5));
        const Packet p = Exchange(h, packet);
        QCOMPARE(p.Code, uint8_t(0x90));
        QCOMPARE(p.Data, QByteArray::fromHex("000D0A" "0103" "3F0101050100030100"));
        // The peripheral records the command by its code as text, "0103".
        QCOMPARE(h.Sim.commands(), QStringList{"0103"});
    }

    // The last argument of OsdpCommandPacket gives a packet that the peripheral refuses with NAK
    // 0x41 and error 01, without counting it as a command.
    void badCrcIsNaked()
    {
        SimHarness h(Osdp());
        h.Sim.receive(OsdpCommandPacket(0, 0x80, QByteArray::fromHex("000D0A0102"), true));
        Packet p;
        QByteArray rest;
        // The comma expression takes a fresh copy of h.Out on every try, so TakePacket never
        // consumes the real output.
        QTRY_VERIFY((rest = h.Out, TakePacket(rest, p)));
        QCOMPARE(p.Code, uint8_t(0x41));
        QCOMPARE(p.Data, QByteArray::fromHex("01"));
        QVERIFY(p.CrcOk);
        QCOMPARE(h.Sim.commandCount(), 0);
    }

    // NAK error 03 is sent for an unknown OSDP command and for another manufacturer prefix; error
    // 02 is sent for manufacturer data too short to hold the prefix and a two-byte code.
    void otherNaks_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QByteArray>("error");
        QTest::newRow("unknown OSDP command") << OsdpCommandPacket(0, 0x61, QByteArray::fromHex("00")) << QByteArray::fromHex("03");
        // "000D0A01" is four bytes, one short of the prefix plus a full code.
        QTest::newRow("manufacturer command too short") << OsdpCommandPacket(0, 0x80, QByteArray::fromHex("000D0A01")) << QByteArray::fromHex("02");
        QTest::newRow("other manufacturer") << OsdpCommandPacket(0, 0x80, QByteArray::fromHex("0011220102")) << QByteArray::fromHex("03");
    }
    void otherNaks()
    {
        QFETCH(QByteArray, packet);
        QFETCH(QByteArray, error);
        SimHarness h(Osdp());
        const Packet p = Exchange(h, packet);
        QCOMPARE(p.Code, uint8_t(0x41));
        QCOMPARE(p.Data, error);
    }

    void otherAddressesAreIgnored()
    {
        SimHarness h(Osdp(2));
        h.Sim.receive(OsdpCommandPacket(3, 0x60, {}));
        h.Sim.receive(OsdpReaderCommand(1, 0x102, {}));
        h.Sim.receive(OsdpCommandPacket(3, 0x60, {}, true)); // not even a NAK for a foreign packet
        // Silence cannot be waited for, so a fixed 100 ms pause has to show that nothing came
        // back.
        QTest::qWait(100);
        QVERIFY(h.Out.isEmpty());
        // ...while its own address and the broadcast address are answered.
        QCOMPARE(Exchange(h, OsdpCommandPacket(2, 0x60, {})).Code, uint8_t(0x40));
        // 0x7F is answered as broadcast, and its reply address is 0x7F with the high bit set,
        // 0xFF.
        const Packet b = Exchange(h, OsdpCommandPacket(0x7F, 0x60, {}));
        QCOMPARE(b.Code, uint8_t(0x40));
        QCOMPARE(b.Address, uint8_t(0xFF));
    }

    void packetsArriveInPiecesAndWithJunk()
    {
        SimHarness h(Osdp());
        const QByteArray packet = OsdpReaderCommand(0, 0x220, {});
        // Junk without a start byte comes first, then the packet one byte at a time; the reply
        // must still be assembled.
        h.Sim.receive(QByteArray::fromHex("00FF12"));
        for (char c : packet)
            h.Sim.receive(QByteArray(1, c));
        Packet p;
        QByteArray rest;
        QTRY_VERIFY((rest = h.Out, TakePacket(rest, p)));
        QCOMPARE(p.Data, QByteArray::fromHex("000D0A" "0220" "0A"));
        // Two packets in one block.
        h.Out.clear();
        h.Sim.receive(OsdpReaderCommand(0, 0x220, {}) + OsdpReaderCommand(0, 0x221, {}));
        Packet p1, p2;
        // Each reply here is 14 bytes: six header bytes, three prefix bytes, a two-byte code, one
        // data byte and two CRC bytes. TakePacket then works on h.Out itself, so the second call
        // finds the second packet.
        QTRY_VERIFY(h.Out.size() >= 2 * 14);
        QVERIFY(TakePacket(h.Out, p1));
        QVERIFY(TakePacket(h.Out, p2));
        QCOMPARE(p1.Data.mid(3), QByteArray::fromHex("02200A"));
        QCOMPARE(p2.Data.mid(3), QByteArray::fromHex("0221FF"));
    }

    // A start byte followed by an impossible length must not swallow the next real packet.
    void garbageLengthResynchronises()
    {
        SimHarness h(Osdp());
        // A start byte with address 00 and length 0xFFFF comes before a real poll; the peripheral
        // must still find and answer the poll.
        const Packet p = Exchange(h, QByteArray::fromHex("5300FFFF") + OsdpCommandPacket(0, 0x60, {}));
        QCOMPARE(p.Code, uint8_t(0x40));
    }

    void identificationMessageAnswersTheNextPoll()
    {
        SimHarness h(Osdp());
        // The message is queued until the next poll rather than sent at once.
        h.Sim.emitIdentification(5, 0, QByteArray::fromHex("04A1B2C3"));
        QTest::qWait(20);
        QVERIFY(h.Out.isEmpty()); // the peripheral speaks only when polled
        const Packet p = Exchange(h, OsdpCommandPacket(0, 0x60, {}));
        QCOMPARE(p.Code, uint8_t(0x50));
        // reader 0, format 0, 48 bits, then source, type and the number
        QCOMPARE(p.Data, QByteArray::fromHex("0000" "3000" "0500" "04A1B2C3"));
        // The queued message goes out once; the following poll gets a plain ACK again.
        QCOMPARE(Exchange(h, OsdpCommandPacket(0, 0x60, {})).Code, uint8_t(0x40));
    }

    void restartTextAnswersTheNextPoll()
    {
        TReaderSimOptions o = Osdp();
        o.Type = 10;
        o.Firmware = 0x205;
        SimHarness h(o);
        // After restart() the next poll is answered with reply 0x02, carrying the start text with
        // the firmware 0x205 written as v205.
        h.Sim.restart();
        const Packet p = Exchange(h, OsdpCommandPacket(0, 0x60, {}));
        QCOMPARE(p.Code, uint8_t(0x02));
        QCOMPARE(p.Data, QByteArray("START ORVAN ZENTAOSDP v205"));
    }

    void lockInOsdp()
    {
        TReaderSimOptions o = Osdp();
        o.Password = "0815";
        o.Challenge = 0xA0B0C0D0;
        SimHarness h(o);
        // While the reader is locked, command 0x421 comes back as 6421.
        QCOMPARE(Exchange(h, OsdpReaderCommand(0, 0x421, {})).Data.mid(3), QByteArray::fromHex("6421"));
        QCOMPARE(Exchange(h, OsdpReaderCommand(0, 0x1FE, {})).Data.mid(3), QByteArray::fromHex("01FE00"));
        QCOMPARE(Exchange(h, OsdpReaderCommand(0, 0x1FF, "0815")).Data.mid(3), QByteArray::fromHex("01FF02"));
        QCOMPARE(Exchange(h, OsdpReaderCommand(0, 0x1FF, "servcode")).Data.mid(3), QByteArray::fromHex("01FF02A0B0C0D0"));
        // The response is ResponseFor(challenge) in base 16, padded to eight digits with leading
        // zeros and in upper case, the only 0x1FF data whose reply ends in 01.
        const QByteArray response = QByteArray::number(TReaderSim::ResponseFor(0xA0B0C0D0), 16).rightJustified(8, '0').toUpper();
        QCOMPARE(Exchange(h, OsdpReaderCommand(0, 0x1FF, response)).Data.mid(3), QByteArray::fromHex("01FF01"));
    }

    // Command 0x2BB with 07 changes the address, but its reply still comes from the old address 0
    // (0x80). After that a poll to 0 gets no answer and address 7 is served.
    void addressChangeTakesEffectAfterTheReply()
    {
        SimHarness h(Osdp(0));
        const Packet p = Exchange(h, OsdpReaderCommand(0, 0x2BB, QByteArray::fromHex("07")));
        QCOMPARE(p.Address, uint8_t(0x80));
        QCOMPARE(p.Data.mid(3), QByteArray::fromHex("02BB07"));
        h.Out.clear();
        h.Sim.receive(OsdpCommandPacket(0, 0x60, {}));
        QTest::qWait(50);
        QVERIFY(h.Out.isEmpty());
        QCOMPARE(Exchange(h, OsdpReaderCommand(7, 0x2F1, {})).Data.mid(3), QByteArray::fromHex("02F1"));
    }

    // Five polls with noise on: the start byte is never first in the output, and nothing follows
    // the packet.
    void noiseComesBeforeTheStartByte()
    {
        TReaderSimOptions o = Osdp();
        o.Noise = true;
        SimHarness h(o);
        for (int i = 0; i < 5; ++i) {
            h.Out.clear();
            h.Sim.receive(OsdpCommandPacket(0, 0x60, {}));
            QByteArray rest;
            Packet p;
            QTRY_VERIFY((rest = h.Out, TakePacket(rest, p)));
            QVERIFY(h.Out.indexOf(char(0x53)) > 0);
            QVERIFY(rest.isEmpty());
            QCOMPARE(p.Code, uint8_t(0x40));
            QVERIFY(p.CrcOk);
        }
    }

    void dropAndStatusInOsdp()
    {
        // Command 1 is dropped, so the first 0x102 gets no reply at all. The status override makes
        // 0x103 come back as 6103.
        TReaderSimOptions o = Osdp();
        o.Drop = {1};
        o.StatusOverride.insert(0x103, 6);
        SimHarness h(o);
        h.Sim.receive(OsdpReaderCommand(0, 0x102, {}));
        QTest::qWait(100);
        QVERIFY(h.Out.isEmpty());
        QCOMPARE(Exchange(h, OsdpReaderCommand(0, 0x103, {})).Data.mid(3), QByteArray::fromHex("6103"));
    }


    void replyFaultsInOsdp()
    {
        // Faults are tied to command numbers: 1 gets another reply code, 2 only an ACK, 3 a bad
        // CRC and 4 address 9. The fifth exchange shows normal replies resume.
        TReaderSimOptions o = Osdp(4);
        o.ReplyCode = {{1, 0x0104}};
        o.DoneOnly = {2};
        o.BadCrc = {3};
        o.ReplyAddress = {{4, 9}};
        SimHarness h(o);
        Packet p = Exchange(h, OsdpReaderCommand(4, 0x103, {}));
        QCOMPARE(p.Code, uint8_t(0x90));
        QCOMPARE(p.Data.mid(3, 2), QByteArray::fromHex("0104"));
        // Only the reply code is replaced; the data is still that of the real 0x103 reply.
        QCOMPARE(p.Data.at(5), char(0x3F)); // the data of the real reply
        p = Exchange(h, OsdpReaderCommand(4, 0x103, {}));
        QCOMPARE(p.Code, uint8_t(0x40));
        QVERIFY(p.CrcOk);
        p = Exchange(h, OsdpReaderCommand(4, 0x103, {}));
        QCOMPARE(p.Code, uint8_t(0x90));
        QVERIFY(!p.CrcOk);
        p = Exchange(h, OsdpReaderCommand(4, 0x103, {}));
        QCOMPARE(p.Address, uint8_t(0x89));
        QVERIFY(p.CrcOk);
        p = Exchange(h, OsdpReaderCommand(4, 0x103, {}));
        QCOMPARE(p.Address, uint8_t(0x84));
        QCOMPARE(p.Data.mid(3, 2), QByteArray::fromHex("0103"));
    }
};

ZTEST_REGISTER(TestSimOsdp)
#include "tst_simosdp.moc"
