// The bootloader frame: length codes, requests byte for byte, and the judging of replies.
// Expected CRCs were computed independently (CRC-16/CCITT-FALSE, check value of "123456789"
// is 0x29B1).
#include "TestRegistry.h"

#include "firmware/UDFU.h"
#include "util/UTools.h"

#include <cstring>

namespace {

// Lets expected frames be written as hex strings.
QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

// Builds a payload of n bytes holding 0, 1, 2 and so on. It is used with at most 55 bytes, so
// every value fits in one byte.
QByteArray counting(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(i);
    return b;
}

} // namespace

// Tests of the length code, of request frames byte for byte, and of how TDfuReceiver judges reply
// bytes.
class TestDfuFrames : public QObject {
    Q_OBJECT
private slots:
    // For lengths with bit 3 clear, the rows follow code = 8 * (length >> 4) + (length & 7). So 39
    // = 27h gives 8 * 2 + 7 = 17h, and 55 = 37h gives 24 + 7 = 1Fh.
    void lengthCode_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("exact");
        QTest::newRow("0") << 0 << 0x00 << true;
        QTest::newRow("1") << 1 << 0x01 << true;
        QTest::newRow("7") << 7 << 0x07 << true;
        QTest::newRow("16") << 16 << 0x08 << true;
        QTest::newRow("23") << 23 << 0x0F << true;
        QTest::newRow("32") << 32 << 0x10 << true;
        QTest::newRow("39") << 39 << 0x17 << true;
        QTest::newRow("48") << 48 << 0x18 << true;
        QTest::newRow("54") << 54 << 0x1E << true;
        QTest::newRow("55") << 55 << 0x1F << true;
        // Bit 3 set: no code of its own, sent with the code of (length AND 30h) + 16.
        QTest::newRow("8 as 16") << 8 << 0x08 << false;
        QTest::newRow("15 as 16") << 15 << 0x08 << false;
        QTest::newRow("24 as 32") << 24 << 0x10 << false;
        QTest::newRow("40 as 48") << 40 << 0x18 << false;
        QTest::newRow("47 as 48") << 47 << 0x18 << false;
    }
    void lengthCode()
    {
        QFETCH(int, length);
        QFETCH(int, code);
        QFETCH(bool, exact);
        QCOMPARE(int(DfuLengthCode(length)), code);
        QCOMPARE(DfuLengthExact(length), exact);
        // DfuCodeLength is checked only for exact lengths, because an inexact length's code
        // decodes to the rounded-up length: 15 comes back as 16.
        if (exact)
            QCOMPARE(DfuCodeLength(uint8_t(code)), length);
    }

    // Each of the 32 codes decodes to a length that encodes back to the same code.
    void codeRoundTrip()
    {
        for (int code = 0; code < 32; ++code)
            QCOMPARE(int(DfuLengthCode(DfuCodeLength(uint8_t(code)))), code);
    }

    void request_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("frame");
        // Each expected frame is A0h plus the command, then the length code, the payload and two
        // CRC bytes. The sync frame has no payload and is four bytes.
        QTest::newRow("a: sync") << 0 << QByteArray() << hex("A0000071");
        QTest::newRow("b: start 01") << 2 << hex("01") << hex("A201013C70");
        QTest::newRow("c: rate index 6") << 7 << hex("06") << hex("A70106A767");
        QTest::newRow("e: unlock") << 4 << hex("0000025A") << hex("A4040000025AFD42");
        QTest::newRow("f: erase 00") << 5 << hex("00") << hex("A50100A9C1");
        QTest::newRow("g: mode 01") << 6 << hex("01") << hex("A60101E0B0");
        // A record of 48 bytes goes with length code 24 (18h), one of 16 with code 8.
        QTest::newRow("h: 48-byte record") << 3 << counting(48) << hex("A318") + counting(48) + hex("B760");
        QTest::newRow("h: 16-byte record") << 3 << counting(16) << hex("A308") + counting(16) + hex("8134");
    }
    void request()
    {
        QFETCH(int, command);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, frame);
        QCOMPARE(BuildBootFrame(uint8_t(command), payload).toHex(' ').toUpper(), frame.toHex(' ').toUpper());
    }

    void requestSizes()
    {
        // 32 bytes: code 16 in byte 1; 54 bytes make the longest request of 58 bytes.
        QCOMPARE(uint8_t(BuildBootFrame(3, counting(32)).at(1)), uint8_t(0x10));
        QCOMPARE(BuildBootFrame(3, counting(54)).size(), 58);
        // A 55-byte payload has no length code that fits, and BuildBootFrame returns an empty
        // array for it.
        QVERIFY(BuildBootFrame(3, counting(55)).isEmpty());
    }

    void reply_data()
    {
        // Result codes used here: 0 accepted, 2 refused, 3 garbled and -1 (rxPending) still
        // waiting for bytes.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("result");  // -1 = still waiting
        // Byte 1 of a reply carries the status above the length code. 40h is accepted and 20h
        // refused, each with a zero-length payload, so these replies are four bytes.
        QTest::newRow("A3 40, CRC checks: accepted") << hex("A3401DE6") << 0;
        QTest::newRow("A3 20, CRC checks: refused") << hex("A3207140") << 2;
        // Not a refusal: a garbled reply may have been a yes.
        QTest::newRow("A3 40, CRC wrong: garbled") << hex("A3401DE7") << 3;
        QTest::newRow("A3 20, CRC wrong: garbled") << hex("A3207141") << 3;
        QTest::newRow("any A0-BF starts a reply") << hex("A04048B5") << 0;
        // 00, 55, FF, 9F and C0 all lie outside A0h to BFh, so each is skipped before the real
        // reply starts.
        QTest::newRow("junk before the frame dropped") << hex("0055FF9FC0") + hex("A3401DE6") << 0;
        QTest::newRow("three bytes: waiting") << hex("A3401D") << -1;
    }
    void reply()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, result);
        TDfuReceiver rx;
        int last = TDfuReceiver::rxPending;
        // Only the result after the last byte is compared. Once a verdict is reached, RxPtr must
        // be back at 0 so the next reply starts in an empty buffer.
        for (char c : bytes)
            last = rx.Feed(uint8_t(c));
        QCOMPARE(last, result);
        if (result >= 0)
            QCOMPARE(rx.RxPtr, 0);
    }

    void replyWithStatus3()
    {
        // Status 3 with a CRC that checks is accepted.
        QByteArray r = hex("A360");
        uint8_t buf[8];
        int len = 2;
        std::memcpy(buf, r.constData(), 2);
        // AppendCRC16 writes the CRC after the two bytes. The loop relies on len growing to 4,
        // since a reply fed without its CRC would still be pending.
        AppendCRC16(DFU_CRC_START, DFU_CRC_POLY, buf, len);
        TDfuReceiver rx;
        int last = -1;
        for (int i = 0; i < len; ++i)
            last = rx.Feed(buf[i]);
        QCOMPARE(last, int(TDfuReceiver::rxAccepted));
    }

    void replyWithPayload()
    {
        // A reply's length code counts: the frame ends after its payload and CRC.
        const QByteArray frame = BuildBootFrame(3, hex("0102")).replace(1, 1, QByteArray(1, char(0x40 | 2)));
        TDfuReceiver rx;
        QCOMPARE(int(rx.Feed(uint8_t(frame.at(0)))), -1);
        for (int i = 1; i < frame.size() - 1; ++i)
            QCOMPARE(int(rx.Feed(uint8_t(frame.at(i)))), -1);
        QVERIFY(rx.Feed(uint8_t(frame.at(frame.size() - 1))) != TDfuReceiver::rxPending);
    }
};

ZTEST_REGISTER(TestDfuFrames)
#include "tst_dfuframes.moc"
