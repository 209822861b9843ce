#include "util/UBase64.h"

#include <QBuffer>
#include <QIODevice>
#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr int kLineLength = 40;   // characters per line of encoder output
constexpr qint64 kEncodeChunk = 510; // a multiple of 3: chunk ends never split a group
constexpr int kDecodeChunk = 76;  // significant characters decoded per round (a multiple of 4)

constexpr int kNotSignificant = -1;
constexpr int kPadValue = 64;

// Value of each byte for the decoder: 0..63, kPadValue for "=", kNotSignificant otherwise.
constexpr std::array<int8_t, 256> makeDecodeTable()
{
    std::array<int8_t, 256> t{};
    for (auto &v : t)
        v = kNotSignificant;
    for (int i = 0; i < 64; ++i)
        t[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    t[static_cast<uint8_t>(kPad)] = kPadValue;
    return t;
}
constexpr auto kDecode = makeDecodeTable();

bool canRead(const QIODevice &d) { return d.isOpen() && d.isReadable(); }
bool canWrite(const QIODevice &d) { return d.isOpen() && d.isWritable(); }

bool writeAll(QIODevice &out, const char *data, qint64 size)
{
    return size == 0 || out.write(data, size) == size;
}

// Reads up to `size` bytes, calling read() again while the device hands out less (a
// sequential device may deliver in pieces). Returns the count read; 0 at the end.
qint64 readFull(QIODevice &in, char *data, qint64 size)
{
    qint64 total = 0;
    while (total < size) {
        const qint64 n = in.read(data + total, size - total);
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

} // namespace

bool Base64EncodeStream(QIODevice &input, QIODevice &output)
{
    if (!canRead(input) || !canWrite(output))
        return false;

    char chunk[kEncodeChunk];
    // Worst case per chunk: 680 characters plus a CR LF per 40 of them.
    char text[kEncodeChunk / 3 * 4 + (kEncodeChunk / 3 * 4 / kLineLength + 1) * 2];
    int lineCount = 0; // characters on the current output line, kept across chunks

    for (;;) {
        const qint64 n = readFull(input, chunk, kEncodeChunk);
        if (n <= 0)
            break;
        qint64 t = 0;
        for (qint64 i = 0; i < n; i += 3) {
            const auto b0 = static_cast<uint8_t>(chunk[i]);
            const qint64 rest = n - i;
            const uint8_t b1 = rest > 1 ? static_cast<uint8_t>(chunk[i + 1]) : 0;
            const uint8_t b2 = rest > 2 ? static_cast<uint8_t>(chunk[i + 2]) : 0;
            text[t++] = kAlphabet[b0 >> 2];
            text[t++] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
            text[t++] = rest > 1 ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : kPad;
            text[t++] = rest > 2 ? kAlphabet[b2 & 63] : kPad;
            lineCount += 4;
            if (lineCount == kLineLength) {
                text[t++] = '\r';
                text[t++] = '\n';
                lineCount = 0;
            }
        }
        if (!writeAll(output, text, t))
            return false;
        // Only the last chunk can be short; a short read before the end would otherwise
        // put a pad in the middle of the text.
        if (n < kEncodeChunk)
            break;
    }
    return true;
}

bool Base64DecodeStream(QIODevice &input, QIODevice &output)
{
    if (!canRead(input) || !canWrite(output))
        return false;

    char sig[kDecodeChunk];           // significant characters of this round
    char raw[kDecodeChunk];           // bytes as read, before skipping the foreign ones
    char bytes[kDecodeChunk / 4 * 3]; // decoded output of this round

    for (;;) {
        // Fill the round with significant characters; foreign bytes are skipped wherever
        // they stand, so the fill reads again until the round is full or the input ends.
        int filled = 0;
        while (filled < kDecodeChunk) {
            const qint64 n = input.read(raw, kDecodeChunk - filled);
            if (n <= 0)
                break;
            for (qint64 i = 0; i < n; ++i) {
                if (kDecode[static_cast<uint8_t>(raw[i])] != kNotSignificant)
                    sig[filled++] = raw[i];
            }
        }
        if (filled == 0)
            break;

        int b = 0;
        // A trailing group of fewer than four characters holds no complete encoding: dropped.
        for (int i = 0; i + 4 <= filled; i += 4) {
            const int v0 = kDecode[static_cast<uint8_t>(sig[i])];
            const int v1 = kDecode[static_cast<uint8_t>(sig[i + 1])];
            const int v2 = kDecode[static_cast<uint8_t>(sig[i + 2])];
            const int v3 = kDecode[static_cast<uint8_t>(sig[i + 3])];
            if (v0 == kPadValue || v1 == kPadValue)
                continue; // no whole byte in this group
            bytes[b++] = static_cast<char>((v0 << 2) | (v1 >> 4));
            if (v2 == kPadValue)
                continue;
            bytes[b++] = static_cast<char>(((v1 & 15) << 4) | (v2 >> 2));
            if (v3 == kPadValue)
                continue;
            bytes[b++] = static_cast<char>(((v2 & 3) << 6) | v3);
        }
        if (!writeAll(output, bytes, b))
            return false;
        if (filled < kDecodeChunk)
            break; // the input is exhausted
    }
    return true;
}

QByteArray Base64EncodeBytes(QByteArrayView data)
{
    // QBuffer wants a QByteArray; fromRawData avoids copying the caller's bytes.
    QByteArray in = QByteArray::fromRawData(data.data(), data.size());
    QBuffer inBuf(&in);
    inBuf.open(QIODevice::ReadOnly);
    QByteArray out;
    out.reserve((data.size() + 2) / 3 * 4 * 42 / 40 + 2);
    QBuffer outBuf(&out);
    outBuf.open(QIODevice::WriteOnly);
    Base64EncodeStream(inBuf, outBuf);
    return out;
}

QByteArray Base64EncodeBytes(const void *data, qsizetype count)
{
    if (!data || count <= 0)
        return QByteArray();
    return Base64EncodeBytes(QByteArrayView(static_cast<const char *>(data), count));
}

QByteArray Base64DecodeText(QByteArrayView text)
{
    QByteArray in = QByteArray::fromRawData(text.data(), text.size());
    QBuffer inBuf(&in);
    inBuf.open(QIODevice::ReadOnly);
    QByteArray out;
    out.reserve(text.size() / 4 * 3 + 3);
    QBuffer outBuf(&out);
    outBuf.open(QIODevice::WriteOnly);
    Base64DecodeStream(inBuf, outBuf);
    return out;
}
