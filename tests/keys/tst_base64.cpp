/*
 * Tests the Base64 encoder and decoder in util/UBase64, using Qt's toBase64 as the reference. The
 * encoder's text is expected in lines of 40 characters, with CR LF after each full line only. The
 * decoder skips every byte outside the alphabet, ends a group early at a pad, and drops a trailing
 * partial group. The stream variants are run over a device that delivers few bytes per read, and
 * must give the same text and bytes as the array functions.
 */
#include "TestRegistry.h"

#include "util/UBase64.h"

#include <QBuffer>
#include <QRandomGenerator>

namespace {

QByteArray randomBytes(QRandomGenerator &rng, qsizetype n)
{
    QByteArray b(n, '\0');
    for (auto &c : b)
        c = char(rng.bounded(256));
    return b;
}

// Expected encoder output built from Qt's own Base64: lines of 40 and CR LF after each full one.
QByteArray qtEncoded(const QByteArray &data)
{
    const QByteArray flat = data.toBase64();
    QByteArray out;
    // For 30 bytes, flat has 40 characters: i + 40 equals the size, so the one line gets CR LF.
    // For 31 bytes, flat has 44 characters, and the second line "Hg==" is short and gets none.
    for (qsizetype i = 0; i < flat.size(); i += 40) {
        out += flat.mid(i, 40);
        if (i + 40 <= flat.size())
            out += "\r\n";
    }
    return out;
}

// A device that hands out at most `step` bytes per read, like a slow sequential source.
class TDribble : public QIODevice {
public:
    // The device opens itself ReadOnly here, because the stream functions refuse devices that are
    // not open.
    TDribble(QByteArray data, int step) : m_data(std::move(data)), m_step(step) { open(ReadOnly); }
    bool isSequential() const override { return true; }
    // Adds the count QIODevice already holds in its own buffer, so bytes read ahead but not yet
    // handed out are still reported.
    qint64 bytesAvailable() const override { return m_data.size() - m_pos + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Each read is capped by the caller's maximum, by the step and by what is left; at the end
        // it returns 0.
        const qint64 n = std::min<qint64>({maxSize, m_step, m_data.size() - m_pos});
        memcpy(data, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    // Writing is refused with -1, since this device is only a source.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
    int m_step;
};

} // namespace

class TestBase64 : public QObject {
    Q_OBJECT

private slots:
    void encode_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("text");
        QByteArray thirty;
        // The bytes 0 to 29 encode to exactly 40 characters, one full line. The 31st byte spills
        // into a second, short line.
        for (int i = 0; i < 30; ++i)
            thirty.append(char(i));
        const QByteArray thirtyOne = thirty + char(30);
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("YWJj");
        QTest::newRow("ab") << QByteArray("ab") << QByteArray("YWI=");
        QTest::newRow("a") << QByteArray("a") << QByteArray("YQ==");
        QTest::newRow("zeros") << QByteArray(4, '\0') << QByteArray("AAAAAA==");
        QTest::newRow("30 bytes: one full line")
            << thirty << QByteArray("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwd\r\n");
        QTest::newRow("31 bytes: a second short line")
            << thirtyOne << QByteArray("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwd\r\nHg==");
    }
    void encode()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, text);
        QCOMPARE(Base64EncodeBytes(data), text);
        // Both encoder overloads must agree, and decoding the expected text must give the data
        // back.
        QCOMPARE(Base64EncodeBytes(data.constData(), data.size()), text);
        QCOMPARE(Base64DecodeText(text), data);
    }

    void decode_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        // None of these bytes is in the alphabet, so all are skipped and nothing is decoded.
        QTest::newRow("only foreign bytes") << QByteArray(" \r\n#-\t") << QByteArray();
        QTest::newRow("blank inside, CR LF after") << QByteArray("YW Jj\r\n") << QByteArray("abc");
        QTest::newRow("header line before") << QByteArray("# --- -\r\nYWJj") << QByteArray("abc");
        QTest::newRow("8-bit bytes between") << QByteArray("\xC3YW\xFF\x80Jj\x00", 8) << QByteArray("abc");
        QTest::newRow("zero bytes kept") << QByteArray("AAAA") << QByteArray(3, '\0');
        QTest::newRow("zero inside") << QByteArray("AGEA") << QByteArray("\0a\0", 3);
        QTest::newRow("one pad") << QByteArray("YWI=") << QByteArray("ab");
        QTest::newRow("two pads") << QByteArray("YQ==") << QByteArray("a");
        // A pad as third character: one byte, whatever follows.
        QTest::newRow("pad third, letter fourth") << QByteArray("YQ=A") << QByteArray("a");
        // Padded groups may follow each other (texts run together).
        QTest::newRow("padding mid-text") << QByteArray("YQ==YWJj") << QByteArray("aabc");
        // Malformed: "=" first or second in a group gives nothing; a trailing partial group
        // is dropped.
        QTest::newRow("pad first") << QByteArray("=WJjYWJj") << QByteArray("abc");
        QTest::newRow("pad second") << QByteArray("Y=JjYWJj") << QByteArray("abc");
        QTest::newRow("only pads") << QByteArray("====") << QByteArray();
        // One to three characters left after the last full group are dropped without output.
        QTest::newRow("1 left over") << QByteArray("YWJjY") << QByteArray("abc");
        QTest::newRow("2 left over") << QByteArray("YWJjYQ") << QByteArray("abc");
        QTest::newRow("3 left over") << QByteArray("YWJjYWI") << QByteArray("abc");
    }
    void decode()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, data);
        QCOMPARE(Base64DecodeText(text), data);
    }

    // Against Qt's encoder for many lengths around the 510-byte chunk and the 40-character
    // line; the layout is 40-character lines with CR LF, the last one shorter.
    void matchesQt()
    {
        QRandomGenerator rng(42);
        QList<int> sizes;
        // Sizes 0 to 130 cover every remainder modulo 3 and the first few line breaks. 509 to 511
        // and 1019 to 1021 straddle one and two 510-byte chunks. For example, 510 bytes encode to
        // 680 characters, exactly 17 full lines.
        for (int n = 0; n <= 130; ++n)
            sizes << n;
        sizes << 509 << 510 << 511 << 1019 << 1020 << 1021 << 4096 << 100000;
        for (int n : sizes) {
            const QByteArray data = randomBytes(rng, n);
            const QByteArray text = Base64EncodeBytes(data);
            QCOMPARE(text, qtEncoded(data));
            QCOMPARE(Base64DecodeText(text), data);
        }
    }

    // Qt's text with foreign bytes sprinkled in (so the 76-character decode rounds are
    // filled across many reads) decodes to the same bytes.
    void decodeSkipsForeignBytes()
    {
        QRandomGenerator rng(5);
        const QByteArray foreign(" \t\r\n#-*\x01\xA0\xFF", 10);
        for (int n : {1, 2, 3, 56, 57, 58, 300, 2000}) {
            const QByteArray data = randomBytes(rng, n);
            QByteArray noisy;
            for (char c : data.toBase64()) {
                // Before each character, foreign bytes are added while a one-in-three draw
                // succeeds, so the gaps vary from none to several bytes.
                while (rng.bounded(3) == 0)
                    noisy += foreign[rng.bounded(int(foreign.size()))];
                noisy += c;
            }
            // A closing CR LF checks that foreign bytes after the last group are also ignored.
            noisy += "\r\n";
            QCOMPARE(Base64DecodeText(noisy), data);
        }
    }

    void streamsInPieces_data()
    {
        QTest::addColumn<int>("step");
        for (int step : {1, 7, 509, 4096})
            QTest::addRow("%d per read", step) << step;
    }
    void streamsInPieces()
    {
        QFETCH(int, step);
        QRandomGenerator rng(step);
        // 1537 bytes is not a multiple of 3, so the text ends in padding; the steps from 1 to 4096
        // make both stream functions gather their input across many reads.
        const QByteArray data = randomBytes(rng, 1537);
        const QByteArray text = Base64EncodeBytes(data);

        TDribble in(data, step);
        QByteArray encoded;
        QBuffer out(&encoded);
        out.open(QIODevice::WriteOnly);
        QVERIFY(Base64EncodeStream(in, out));
        QCOMPARE(encoded, text);

        TDribble textIn(text, step);
        QByteArray decoded;
        QBuffer out2(&decoded);
        out2.open(QIODevice::WriteOnly);
        QVERIFY(Base64DecodeStream(textIn, out2));
        QCOMPARE(decoded, data);
    }

    void streamsNeedOpenDevices()
    {
        QByteArray a("abc"), b;
        QBuffer in(&a), out(&b);
        // Neither buffer is open, so encoding fails. Then out is opened ReadOnly, so decoding
        // fails too, and nothing reaches b.
        QVERIFY(!Base64EncodeStream(in, out));
        in.open(QIODevice::ReadOnly);
        out.open(QIODevice::ReadOnly);
        QVERIFY(!Base64DecodeStream(in, out));
        QVERIFY(b.isEmpty());
    }
};

ZTEST_REGISTER(TestBase64)
#include "tst_base64.moc"
