/*
 * Builds, reads and transmits key update files. WrapKeys packs tag-length-key records behind a
 * fixed 8-byte initial value and wraps them with a six-pass AES key wrap; SaveKeys writes the
 * result as "$" plus hex lines, checked by IsCompleteKeyFile. ReadKeyFileData turns such lines
 * back into bytes for UnwrapKeyFile, which verifies the initial value and fills the master keys
 * per channel, while LoadKeyUpdateFile keeps the lines as text for SendKeyUpdateFile to send as
 * one command each through the caller's hooks.
 */
#include "keys/UKeyUpdate.h"

#include "keys/USecureZero.h"
#include "util/UPrompts.h"
#include "util/USaveFile.h"
#include "util/UTools.h"
#include "util/UWin1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringConverter>
#include <QStringDecoder>
#include <cctype>
#include <cstring>

const std::array<uint8_t, 8> KeyWrapInitialValue = {'V', 'O', 'S', 'K', 0x01, 0x00, 0x00, 0x00};

const char *const KeyFileFilter = "Key update files (*.zkey);;All files (*.*)";
const char *const KeyFileExtension = "zkey";
const char *const KeyMsgInvalidFile = "Invalid key update file";
const char *const KeyMsgNoConnection = "Error: no connection";
const char *const KeyMsgCommError = "Error: key update failed (communication error)";
const char *const KeyMsgCorruptFile = "Error: key update failed (corrupt file)";
const char *const KeyMsgDone = "Key update successfully completed";
const char *const KeyFinalCommand = "02A0FF";

namespace {

// A key update file is a few hundred bytes; anything far larger is not one and is not read
// into memory whole.
constexpr qint64 kMaxKeyFileSize = 64 * 1024;
constexpr qint64 kMaxWrapKeyFileSize = 64 * 1024;

// The key buffer before wrapping, wiped whenever it goes out of scope.
struct TKeyBuffer {
    std::array<uint8_t, KEY_DATA_SIZE> bytes{};
    // The destructor wipes the bytes on every return path, including the early ones in
    // UnwrapKeyFile.
    ~TKeyBuffer() { SecureZero(bytes); }
};

// XORs t into the 8 bytes at a, most significant byte first; e.g. t = 5 changes only a[7].
void xorCounter(uint8_t *a, uint64_t t)
{
    for (int k = 7; k >= 0; --k) {
        a[k] ^= uint8_t(t & 0xFF);
        t >>= 8;
    }
}

QString nativePath(const QString &path) { return QDir::toNativeSeparators(path); }

// The text lines of a small file (Windows-1252, any line end). False with a message when it
// cannot be read or is larger than `limit`.
bool readSmallFile(const QString &fileName, qint64 limit, QByteArray &bytes, QString &error)
{
    QFile f(fileName);
    const QFileInfo info(fileName);
    if (!info.isFile() || !f.open(QIODevice::ReadOnly)) {
        const QString reason = !info.exists() ? QStringLiteral("No such file")
                               : !info.isFile() ? QStringLiteral("Not a regular file")
                                                : f.errorString();
        error = QStringLiteral("Error: cannot read file \"%1\"\r%2").arg(nativePath(fileName), reason);
        return false;
    }
    // Reading one byte more than the limit tells an oversize file apart from one of exactly the
    // limit without loading it whole.
    bytes = f.read(limit + 1);
    if (bytes.size() > limit) {
        SecureWipe(bytes);
        error = QStringLiteral("Error: file \"%1\" is too large").arg(nativePath(fileName));
        return false;
    }
    return true;
}

bool isHexText(QStringView s)
{
    for (QChar c : s)
        if (HexDigit(c) < 0)
            return false;
    return true;
}

} // namespace

// Position of the tag in KeyChannelTags, which UnwrapKeyFile uses as the index into the master
// keys; -1 for an unknown tag.
int KeyChannelIndex(uint8_t tag)
{
    for (size_t i = 0; i < KeyChannelTags.size(); ++i)
        if (KeyChannelTags[i] == tag)
            return int(i);
    return -1;
}

void WipeMasterKeys(TMasterKeys &keys)
{
    for (QString &k : keys)
        SecureWipe(k);
}

// ---- Wrap ---------------------------------------------------------------------------------------

void KeyWrap(const TAesKey &kek, uint8_t *data, int n)
{
    uint8_t b[16];
    // Six passes over the n 64-bit blocks after the 8-byte register at data; each step encrypts
    // register plus block i and XORs the step counter n*j + i into the register.
    for (int j = 0; j <= 5; ++j) {
        for (int i = 1; i <= n; ++i) {
            std::memcpy(b, data, 8);
            std::memcpy(b + 8, data + 8 * i, 8);
            AESEncryptBlock(b, b, kek);
            // E.g. n = 3, j = 1, i = 2 gives counter 5.
            xorCounter(b, uint64_t(n) * uint64_t(j) + uint64_t(i));
            std::memcpy(data, b, 8);
            std::memcpy(data + 8 * i, b + 8, 8);
        }
    }
    SecureZero(b, sizeof b);
}

void KeyUnwrap(const TAesKey &kek, uint8_t *data, int n)
{
    uint8_t b[16];
    // Runs the wrap steps backwards: same counters in reverse order, the counter removed before
    // decrypting instead of after encrypting.
    for (int j = 5; j >= 0; --j) {
        for (int i = n; i >= 1; --i) {
            std::memcpy(b, data, 8);
            xorCounter(b, uint64_t(n) * uint64_t(j) + uint64_t(i));
            std::memcpy(b + 8, data + 8 * i, 8);
            AESDecryptBlock(b, b, kek);
            std::memcpy(data, b, 8);
            std::memcpy(data + 8 * i, b + 8, 8);
        }
    }
    SecureZero(b, sizeof b);
}

QByteArray KeyHexToBytes(const QString &text)
{
    // Odd length or any non-hex character gives an empty array, which callers treat as invalid; an
    // empty string also gives an empty array.
    if (text.size() % 2 != 0 || !isHexText(text))
        return QByteArray();
    QByteArray out(text.size() / 2, '\0');
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char(HexDigit(text.at(2 * i)) * 16 + HexDigit(text.at(2 * i + 1)));
    return out;
}

// ---- Files --------------------------------------------------------------------------------------

QByteArray WrapKeys(const TAesKey &wrapKey, const QList<TKeyInfo> &entries)
{
    TKeyBuffer buf;
    std::memcpy(buf.bytes.data(), KeyWrapInitialValue.data(), 8);
    int pos = 8;
    for (const TKeyInfo &e : entries) {
        QByteArray key = KeyHexToBytes(e.key_str);
        const int len = int(key.size());
        // Room is left for the terminator.
        if ((len == 8 || len == 16 || len == 24 || len == 32) && pos + 2 + len + 2 <= KEY_DATA_SIZE) {
            // Each record is tag, length byte, key bytes. Keys of other lengths or that would not
            // fit are skipped silently; since the buffer starts zeroed and two bytes stay spare, a
            // zero tag follows the last record.
            buf.bytes[pos] = e.key_tag;
            buf.bytes[pos + 1] = uint8_t(len);
            std::memcpy(buf.bytes.data() + pos + 2, key.constData(), size_t(len));
            pos += 2 + len;
        }
        SecureWipe(key);
    }
    // No usable entry means no file: an empty result.
    if (pos == 8)
        return QByteArray();
    const int m = pos - 8;
    // Records plus a two-byte terminator, rounded up to 8-byte blocks; e.g. one 16-byte key gives
    // m = 18, n = 3 and a 32-byte result including the initial value.
    const int n = (m + 2 + 7) / 8;
    KeyWrap(wrapKey, buf.bytes.data(), n);
    return QByteArray(reinterpret_cast<const char *>(buf.bytes.data()), 8 * (n + 1));
}

QStringList KeyFileLines(const QByteArray &wrapped)
{
    QStringList lines;
    for (qsizetype off = 0; off < wrapped.size(); off += KEY_LINE_BYTES)
        lines << QLatin1Char('$') + BytesToHex(wrapped.mid(off, KEY_LINE_BYTES));
    return lines;
}

bool SaveKeys(const QString &fileName, const TAesKey &wrapKey, const QList<TKeyInfo> &entries, QString &error)
{
    error.clear();
    if (entries.isEmpty())
        return false;
    const QByteArray wrapped = WrapKeys(wrapKey, entries);
    if (wrapped.isEmpty())
        return false;
    QByteArray bytes;
    for (const QString &line : KeyFileLines(wrapped))
        bytes += line.toLatin1() + "\r\n";

    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile()) {
        error = QStringLiteral("Error: cannot write file \"%1\"\rNot a regular file").arg(nativePath(fileName));
        return false;
    }
    QString reason;
    const bool ok = SaveFileAtomic(fileName, bytes, reason, IsCompleteKeyFile);
    // The encoded bytes are wiped whether or not the write succeeded.
    SecureWipe(bytes);
    if (!ok)
        error = QStringLiteral("Error: cannot write file \"%1\"\r%2").arg(nativePath(fileName), reason);
    return ok;
}

bool IsCompleteKeyFile(const QByteArray &bytes)
{
    // "$" and 32 hex digits a line, the last one 16 or 32, each line ended by CR LF.
    if (bytes.isEmpty() || bytes.size() > kMaxKeyFileSize || !bytes.endsWith("\r\n"))
        return false;
    // Dropping the final CR LF and splitting on LF leaves every line but the last ending in CR;
    // e.g. "$A\r\n$B\r\n" gives "$A\r" and "$B".
    const QList<QByteArray> lines = bytes.left(bytes.size() - 2).split('\n');
    if (lines.size() > KEY_FILE_MAX_LINES + 1)
        return false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (i + 1 < lines.size()) {
            if (!line.endsWith('\r'))
                return false;
            line.chop(1);
        }
        const qsizetype digits = line.size() - 1;
        // Every line holds 32 hex digits except the last, which may hold 16.
        if (!line.startsWith('$') || !(digits == 32 || (digits == 16 && i + 1 == lines.size())))
            return false;
        for (qsizetype k = 1; k < line.size(); ++k)
            if (!std::isxdigit(uchar(line[k])))
                return false;
    }
    return true;
}

bool ReadKeyFileData(const QString &fileName, QByteArray &data, QString &error)
{
    data.clear();
    QByteArray bytes;
    if (!readSmallFile(fileName, kMaxKeyFileSize, bytes, error))
        return false;
    const QStringList lines = SplitLinesWin1252(bytes);
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        // Lines of two characters or fewer, or not starting with "$", are skipped rather than
        // rejected.
        if (line.size() <= 2 || !line.startsWith(QLatin1Char('$')))
            continue;
        const QByteArray part = KeyHexToBytes(line.mid(1));
        // One bad line clears everything read so far, so data is either complete or empty.
        if (part.isEmpty() || part.size() > KEY_LINE_BYTES || data.size() + part.size() > KEY_DATA_SIZE) {
            data.clear();
            error = QString::fromLatin1(KeyMsgInvalidFile);
            return false;
        }
        data += part;
    }
    return true;
}

bool UnwrapKeyFile(const QByteArray &data, const TAesKey &wrapKey, TMasterKeys &keys)
{
    // Too short data returns before the keys are wiped; from here on every failure leaves them
    // wiped.
    if (data.size() < 8)
        return false;
    WipeMasterKeys(keys);
    if (data.size() > KEY_DATA_SIZE)
        return false;
    TKeyBuffer buf;
    std::memcpy(buf.bytes.data(), data.constData(), size_t(data.size()));
    // The first 8 bytes are the register, the rest n blocks; e.g. 32 bytes give n = 3, and a
    // partial last block counts as whole, padded by the zeroed buffer.
    const int n = int((data.size() + 7) / 8) - 1;
    if (n < 1)
        return false;
    KeyUnwrap(wrapKey, buf.bytes.data(), n);
    // The recovered initial value is the wrap's integrity check: all eight bytes of it, the
    // version byte and the zeros after it included, must be the ones this tool wraps with.
    if (std::memcmp(buf.bytes.data(), KeyWrapInitialValue.data(), KeyWrapInitialValue.size()) != 0)
        return false;
    const int end = 8 + 8 * n;
    // Walks tag, length, key records until a zero tag, fewer than three bytes left, or a record
    // overrunning the data; only 16-byte keys for known channels are kept, and a later record for
    // the same channel replaces an earlier one.
    for (int p = 8; end - p >= 3;) {
        const uint8_t tag = buf.bytes[p];
        const int len = buf.bytes[p + 1];
        if (tag == 0 || p + 2 + len > end)
            break;
        const int channel = KeyChannelIndex(tag);
        if (channel >= 0 && len == 16)
            keys[channel] = BytesToHex(buf.bytes.data() + p + 2, len);
        p += 2 + len;
    }
    return true;
}

bool LoadKeyUpdateFile(const QString &fileName, QStringList &dataLines)
{
    dataLines.clear();
    QByteArray bytes;
    QString error;
    if (!readSmallFile(fileName, kMaxKeyFileSize, bytes, error))
        return false;
    for (const QString &raw : SplitLinesWin1252(bytes)) {
        const QString line = raw.trimmed();
        // Blank lines are skipped, but any other line that is not "$" plus hex, is too long, or
        // exceeds KEY_FILE_MAX_LINES fails the whole file.
        if (line.isEmpty())
            continue;
        const QString hex = line.mid(1);
        const QByteArray part = line.startsWith(QLatin1Char('$')) ? KeyHexToBytes(hex) : QByteArray();
        if (part.isEmpty() || part.size() > KEY_LINE_BYTES || dataLines.size() >= KEY_FILE_MAX_LINES) {
            dataLines.clear();
            return false;
        }
        // The hex is kept as text, upper-cased, for the transfer commands.
        dataLines << hex.toUpper();
    }
    return !dataLines.isEmpty();
}

// ---- Wrap key file ------------------------------------------------------------------------------

QString WrapKeyFileName(const QString &programPath)
{
    const QFileInfo info(programPath);
    QString base = info.fileName();
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 is kept, so "/x/.cfg" gives "/x/.cfg_WrapKey.json", while "/x/Tool.exe"
    // gives "/x/Tool_WrapKey.json".
    if (dot > 0)
        base.truncate(dot);
    return info.dir().filePath(base + QStringLiteral("_WrapKey.json"));
}

bool ReadWrapKeyFile(const QString &fileName, TAesKey &key, QString &error)
{
    // Cleared first, so no earlier key survives a failure.
    key.fill(0);
    QByteArray bytes;
    if (!QFileInfo::exists(fileName)) {
        error = QStringLiteral("The wrap key file \"%1\" is missing").arg(nativePath(fileName));
        return false;
    }
    if (!readSmallFile(fileName, kMaxWrapKeyFileSize, bytes, error))
        return false;
    // Text in the encoding its byte-order mark names (UTF-8 without one).
    QString text;
    {
        // Without a byte-order mark, encodingForData gives no value and UTF-8 is used.
        const auto encoding = QStringConverter::encodingForData(bytes);
        QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
        text = decoder.decode(bytes);
    }
    // Every intermediate copy (raw bytes, decoded text, UTF-8) is wiped as soon as the next form
    // exists.
    SecureWipe(bytes);
    QByteArray utf8 = text.toUtf8();
    SecureWipe(text);
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &parseError);
    SecureWipe(utf8);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        error = QStringLiteral("The wrap key file \"%1\" is not a JSON object").arg(nativePath(fileName));
        return false;
    }
    QString hex = doc.object().value(QStringLiteral("WrapKey")).toString();
    QByteArray raw = KeyHexToBytes(hex);
    SecureWipe(hex);
    // Exactly 16 bytes, i.e. 32 hex digits, are accepted; a missing "WrapKey" gives an empty
    // string and fails here.
    const bool ok = raw.size() == qsizetype(key.size());
    if (ok)
        std::memcpy(key.data(), raw.constData(), key.size());
    else
        error = QStringLiteral("The wrap key file \"%1\" holds no \"WrapKey\" of 32 hexadecimal digits").arg(nativePath(fileName));
    SecureWipe(raw);
    return ok;
}

// ---- Transfer -----------------------------------------------------------------------------------

QString KeyLineCommand(int index, const QString &dataLine)
{
    // The index is reduced to its low byte as two hex digits; e.g. index 1 with line "AB" gives
    // "02A001AB".
    return QStringLiteral("02A0") + QString::asprintf("%02X", unsigned(index & 0xFF)) + dataLine;
}

bool SendKeyUpdateFile(const QString &fileName, const TKeySendHooks &hooks)
{
    QString error;
    QStringList lines;
    if (!(hooks.LinkOpen && hooks.LinkOpen()))
        error = QString::fromLatin1(KeyMsgNoConnection);
    else if (!LoadKeyUpdateFile(fileName, lines))
        error = QString::fromLatin1(KeyMsgInvalidFile);

    // The unlock step shows its own messages when it refuses.
    if (!(hooks.UnlockConfig && hooks.UnlockConfig(true, false)))
        return false;

    // Reached also when an earlier error is already set: the transfer steps are then skipped and
    // that error is reported at the end.
    Prompts().SetBusy(true);
    // One progress step per line plus one for the final command; e.g. 4 lines give a maximum of 5.
    const int maximum = int(lines.size()) + 1;
    if (hooks.ProgressMaximum)
        hooks.ProgressMaximum(maximum);
    if (hooks.Progress)
        hooks.Progress(0);
    if (error.isEmpty()) {
        for (int k = 0; k < lines.size(); ++k) {
            // The first failed or hook-less transmission stops the loop.
            if (!(hooks.Transmit && hooks.Transmit(KeyLineCommand(k, lines.at(k)), KeyLineTimeout))) {
                error = QString::fromLatin1(KeyMsgCommError);
                break;
            }
            if (hooks.Progress)
                hooks.Progress(k + 1);
        }
    }
    // The final command is sent only after every line went through; its failure is reported as a
    // corrupt file.
    if (error.isEmpty() && !(hooks.Transmit && hooks.Transmit(QString::fromLatin1(KeyFinalCommand), KeyFinalTimeout)))
        error = QString::fromLatin1(KeyMsgCorruptFile);
    Prompts().SetBusy(false);

    if (error.isEmpty()) {
        if (hooks.Progress)
            hooks.Progress(maximum);
        Prompts().MessageDlg(QString::fromLatin1(KeyMsgDone), TMsgType::Information, mbOK);
        return true;
    }
    Prompts().MessageDlg(error, TMsgType::Error, mbOK);
    return false;
}
