#include "keys/UCryptFile.h"

#include "util/UBase64.h"
#include "util/UWin1252.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDate>

namespace {

TCryptResult failure(TCryptStatus status, const QString &error) { return {status, error}; }

std::span<uint8_t> bytesOf(QByteArray &a)
{
    return {reinterpret_cast<uint8_t *>(a.data()), static_cast<size_t>(a.size())};
}

void wipe(TAesKey &key) { key.fill(0); }

// The body as this program writes it: Base64 characters, padding only at the very end, whole
// groups of four. Line breaks, blanks and other control characters may stand anywhere (a body
// re-wrapped or indented by an editor still opens). Anything else is a damaged file, which the
// tolerant decoder would otherwise quietly turn into some other bytes.
bool isWellFormedBody(QByteArrayView text)
{
    qsizetype significant = 0;
    int pads = 0;
    for (const char c : text) {
        const auto u = static_cast<uint8_t>(c);
        if (u <= 0x20)
            continue;
        const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (c == '=') {
            if (++pads > 2)
                return false;
        } else if (!alpha || pads > 0) {
            return false;
        }
        ++significant;
    }
    return significant % 4 == 0;
}

} // namespace

TAesKey DeriveKey(QByteArrayView passphraseBase64)
{
    // The digest is the key as it is (the old way of getting there went through its hex text
    // and back, which gives the same 16 bytes).
    const QByteArray digest =
        QCryptographicHash::hash(Base64DecodeText(passphraseBase64), QCryptographicHash::Md5);
    TAesKey key{};
    std::copy_n(reinterpret_cast<const uint8_t *>(digest.constData()), key.size(), key.begin());
    return key;
}

QString CryptFileHeader(int year)
{
    return QStringLiteral("# ORVAN ENCRYPTED FILE - %1 -").arg(year, 4, 10, QLatin1Char('0'));
}

bool IsEncryptedHeader(const QString &firstLine)
{
    return firstLine.toUpper().contains(QLatin1String("ENCRYPT"));
}

TCryptResult EncryptLines(QStringList &lines, TAesKey &key)
{
    QByteArray buffer = JoinLinesWin1252(lines);
    // The zero byte fills the last block and ends the text when the file is opened, so it
    // cannot stand inside the text; it is stored like any other character the file cannot hold.
    buffer.replace('\0', '?');
    const qsizetype len = buffer.size();
    if (len > CRYPT_MAX_PLAINTEXT) {
        wipe(key);
        return failure(TCryptStatus::TooLarge,
                       QStringLiteral("Error: the document is too large to be saved (%1 bytes, at most %2 bytes)")
                           .arg(len)
                           .arg(CRYPT_MAX_PLAINTEXT));
    }

    buffer.resize((len + 15) / 16 * 16, '\0');
    AESResetChainingVector();
    AESEncryptCBC(key, bytesOf(buffer), static_cast<size_t>(buffer.size()));
    wipe(key);

    // The encoder's CR LF every 40 characters makes the body lines; a body that ends on a
    // line break leaves an empty last line (also the whole body of an empty document).
    const QString body = QString::fromLatin1(Base64EncodeBytes(buffer));
    QStringList result;
    result.append(CryptFileHeader(QDate::currentDate().year()));
    result.append(body.split(QStringLiteral("\r\n")));
    lines = result;
    return {};
}

TCryptResult DecryptLines(QStringList &lines, TAesKey &key)
{
    if (lines.isEmpty() || !IsEncryptedHeader(lines.first()))
        return failure(TCryptStatus::NotEncrypted, QStringLiteral("Error: the file is not an encrypted file"));
    if (lines.size() < 2)
        return failure(TCryptStatus::Damaged, QStringLiteral("Error: the encrypted file holds no data"));

    // Foreign characters (line breaks, blanks, anything outside the Base64 alphabet) are
    // skipped by the decoder, so the body lines can simply be run together.
    QByteArray text;
    for (qsizetype i = 1; i < lines.size(); ++i)
        text.append(ToWin1252(lines[i]));
    const TCryptResult damaged = failure(
        TCryptStatus::Damaged,
        QStringLiteral("Error: the encrypted file is damaged or was not saved by this program"));
    if (!isWellFormedBody(text)) {
        wipe(key);
        return damaged;
    }
    QByteArray buffer = Base64DecodeText(text);
    text.clear();

    if (buffer.size() > (CRYPT_MAX_PLAINTEXT + 15) / 16 * 16) {
        wipe(key);
        return failure(TCryptStatus::TooLarge,
                       QStringLiteral("Error: the encrypted file is too large (more than %1 bytes)")
                           .arg(CRYPT_MAX_PLAINTEXT));
    }
    if (buffer.size() % 16 != 0) {
        // Every ciphertext is whole blocks: the body was cut off or altered.
        wipe(key);
        return damaged;
    }

    AESResetChainingVector();
    AESDecryptCBC(key, bytesOf(buffer), static_cast<size_t>(buffer.size()));
    wipe(key);

    // A genuine plaintext is text without zero bytes, ending in CR LF, followed by the zero
    // fill of its last block (0 to 15 bytes). Anything else means a damaged body or another
    // key, which would otherwise reach the caller as meaningless lines.
    qsizetype end = buffer.size();
    while (end > 0 && buffer[end - 1] == '\0')
        --end;
    const QByteArrayView plain(buffer.constData(), end);
    if (buffer.size() - end > 15)
        return damaged;
    if (end > 0 && (!plain.endsWith("\r\n") || plain.contains('\0')))
        return damaged;

    lines = SplitLinesWin1252(plain);
    buffer.fill('\0');
    return {};
}
