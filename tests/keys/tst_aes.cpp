/*
 * Checks the AES-128 block functions and the CBC mode against the FIPS-197 vectors and against
 * OpenSSL. The CBC functions keep one chaining vector that persists between calls and is shared by
 * encryption and decryption; AESResetChainingVector sets it back to zero. The helpers therefore
 * reset before each call by default, and the tests pass reset = false when a call must continue
 * the chain left by the previous one. Every expected CBC result comes from OpenSSL with an
 * all-zero IV, which matches that reset state.
 */
#include "TestRegistry.h"

#include "OpenSslRef.h"
#include "keys/UAES.h"

#include <QRandomGenerator>

namespace {

// Copies exactly 16 bytes, so the array passed in must hold at least 16.
TAesKey keyOf(const QByteArray &bytes)
{
    TAesKey k{};
    std::copy_n(reinterpret_cast<const uint8_t *>(bytes.constData()), 16, k.begin());
    return k;
}

QByteArray randomBytes(QRandomGenerator &rng, qsizetype n)
{
    QByteArray b(n, '\0');
    for (auto &c : b)
        c = char(rng.bounded(256));
    return b;
}

// Gives a writable view over the array's own bytes, because the CBC functions change the buffer in
// place.
std::span<uint8_t> spanOf(QByteArray &b) { return {reinterpret_cast<uint8_t *>(b.data()), size_t(b.size())}; }
uint8_t *ptr(QByteArray &b) { return reinterpret_cast<uint8_t *>(b.data()); }
const uint8_t *cptr(const QByteArray &b) { return reinterpret_cast<const uint8_t *>(b.constData()); }

QByteArray encryptBlock(const QByteArray &key, const QByteArray &in)
{
    QByteArray out(16, '\0');
    AESEncryptBlock(ptr(out), cptr(in), keyOf(key));
    return out;
}

QByteArray decryptBlock(const QByteArray &key, const QByteArray &in)
{
    QByteArray out(16, '\0');
    AESDecryptBlock(ptr(out), cptr(in), keyOf(key));
    return out;
}

// data is taken by value, so the copy is encrypted in place and returned while the caller's array
// stays as it was; count is the number of bytes asked for.
QByteArray cbcEncrypt(const QByteArray &key, QByteArray data, size_t count, bool reset = true)
{
    if (reset)
        AESResetChainingVector();
    AESEncryptCBC(keyOf(key), spanOf(data), count);
    return data;
}

QByteArray cbcDecrypt(const QByteArray &key, QByteArray data, size_t count, bool reset = true)
{
    if (reset)
        AESResetChainingVector();
    AESDecryptCBC(keyOf(key), spanOf(data), count);
    return data;
}

} // namespace

class TestAES : public QObject {
    Q_OBJECT

private slots:
    void knownAnswer_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        // FIPS-197 appendix C.1 and the worked example of appendix B.
        QTest::newRow("C.1") << QByteArray::fromHex("000102030405060708090A0B0C0D0E0F")
                             << QByteArray::fromHex("00112233445566778899AABBCCDDEEFF")
                             << QByteArray::fromHex("69C4E0D86A7B0430D8CDB78070B4C55A");
        QTest::newRow("B") << QByteArray::fromHex("2B7E151628AED2A6ABF7158809CF4F3C")
                           << QByteArray::fromHex("3243F6A8885A308D313198A2E0370734")
                           << QByteArray::fromHex("3925841D02DC09FBDC118597196A0B32");
    }
    void knownAnswer()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        QCOMPARE(encryptBlock(key, plain), cipher);
        QCOMPARE(decryptBlock(key, cipher), plain);
    }

    // Passing the same pointer as input and output checks that a block can be transformed in place
    // and still gives the same result as a separate output buffer.
    void blockInPlace()
    {
        QRandomGenerator rng(7);
        for (int i = 0; i < 20; ++i) {
            const QByteArray key = randomBytes(rng, 16);
            const QByteArray plain = randomBytes(rng, 16);
            QByteArray buf = plain;
            AESEncryptBlock(ptr(buf), ptr(buf), keyOf(key));
            QCOMPARE(buf, encryptBlock(key, plain));
            AESDecryptBlock(ptr(buf), ptr(buf), keyOf(key));
            QCOMPARE(buf, plain);
        }
    }

    void blocksMatchOpenSsl()
    {
        QRandomGenerator rng(1197);
        // ossl::aes128 without an iv runs ECB, which for a single block is the bare block cipher,
        // so both directions can be compared on random input.
        for (int i = 0; i < 500; ++i) {
            const QByteArray key = randomBytes(rng, 16);
            const QByteArray block = randomBytes(rng, 16);
            QCOMPARE(encryptBlock(key, block), ossl::aes128(key, block, true));
            QCOMPARE(decryptBlock(key, block), ossl::aes128(key, block, false));
        }
    }

    void cbcMatchesOpenSsl_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 32, 48, 160, 4096})
            QTest::addRow("%d bytes", size) << size;
    }
    void cbcMatchesOpenSsl()
    {
        QFETCH(int, size);
        // Seeding with the size keeps each row reproducible and gives each row a different key and
        // data sequence.
        QRandomGenerator rng(size);
        for (int i = 0; i < 10; ++i) {
            const QByteArray key = randomBytes(rng, 16);
            const QByteArray data = randomBytes(rng, size);
            const QByteArray enc = cbcEncrypt(key, data, size_t(size));
            QCOMPARE(enc, ossl::cbcZeroIv(key, data, true));
            // Decrypting random data that was never encrypted checks the decrypt path on its own,
            // independent of the encrypt path.
            QCOMPARE(cbcDecrypt(key, data, size_t(size)), ossl::cbcZeroIv(key, data, false));
            QCOMPARE(cbcDecrypt(key, enc, size_t(size)), data);
        }
    }

    void cbcOneBlockIsBlockCipher()
    {
        const QByteArray key = QByteArray::fromHex("000102030405060708090A0B0C0D0E0F");
        const QByteArray block = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
        // With a zero chaining vector, the first block is XORed with zeros, so one CBC block
        // equals one plain block encryption.
        QCOMPARE(cbcEncrypt(key, block, 16), encryptBlock(key, block));
    }

    void cbcPartialCountTakesWholeBlock()
    {
        QRandomGenerator rng(17);
        const QByteArray key = randomBytes(rng, 16);
        const QByteArray data = randomBytes(rng, 32);
        // A count of 17 reaches into the second block, and the whole second block is processed, so
        // the result equals OpenSSL over all 32 bytes.
        QCOMPARE(cbcEncrypt(key, data, 17), ossl::cbcZeroIv(key, data, true));
        QCOMPARE(cbcDecrypt(key, data, 17), ossl::cbcZeroIv(key, data, false));
    }

    // A count of 0 leaves the buffer and the chain alone: what follows continues the
    // chain as if the empty call had not been made.
    void cbcCountZeroChangesNothing()
    {
        QRandomGenerator rng(0);
        const QByteArray key = randomBytes(rng, 16);
        const QByteArray a = randomBytes(rng, 16);
        const QByteArray b = randomBytes(rng, 16);
        const QByteArray first = cbcEncrypt(key, a, 16);
        // Without a reset, the zero-count call returns b unchanged, and the next call still chains
        // from the last cipher block of first.
        QCOMPARE(cbcEncrypt(key, b, 0, false), b);
        const QByteArray second = cbcEncrypt(key, b, 16, false);
        QCOMPARE(first + second, ossl::cbcZeroIv(key, a + b, true));
    }

    void cbcChainAcrossCalls()
    {
        QRandomGenerator rng(2);
        const QByteArray key = randomBytes(rng, 16);
        const QByteArray a = randomBytes(rng, 32);
        const QByteArray whole = ossl::cbcZeroIv(key, a + a, true);

        const QByteArray once = cbcEncrypt(key, a, 32);
        // Each reset puts the vector back to zero, so repeating the call gives the same output.
        QCOMPARE(cbcEncrypt(key, a, 32), once); // reset before each: identical
        // Without a reset, the chain starts from the last cipher block of once, so the same
        // plaintext encrypts differently, and together the two halves equal one 64-byte CBC run.
        const QByteArray continued = cbcEncrypt(key, a, 32, false);
        QVERIFY(continued != once);
        QCOMPARE(once + continued, whole);

        // Decryption shares the same vector and continues the same way.
        const QByteArray p1 = cbcDecrypt(key, whole.left(32), 32);
        const QByteArray p2 = cbcDecrypt(key, whole.mid(32), 32, false);
        QCOMPARE(p1 + p2, a + a);
    }

    // A count whose last block reaches past the buffer is refused instead of overrunning it.
    void cbcRefusesShortBuffer()
    {
        QRandomGenerator rng(3);
        const QByteArray key = randomBytes(rng, 16);
        const QByteArray a = randomBytes(rng, 16);
        // A 20-byte buffer holds one whole block and part of a second. Counts 17 and 21 both need
        // a second block and so 32 bytes; the calls return false and leave every byte unchanged.
        QByteArray shortBuf = randomBytes(rng, 20);
        const QByteArray before = shortBuf;

        AESResetChainingVector();
        QVERIFY(!AESEncryptCBC(keyOf(key), spanOf(shortBuf), 17));
        QVERIFY(!AESDecryptCBC(keyOf(key), spanOf(shortBuf), 17));
        QVERIFY(!AESEncryptCBC(keyOf(key), spanOf(shortBuf), 21));
        QCOMPARE(shortBuf, before);
        // The chain is still at zero.
        QCOMPARE(cbcEncrypt(key, a, 16, false), ossl::cbcZeroIv(key, a, true));
    }
};

ZTEST_REGISTER(TestAES)
#include "tst_aes.moc"
