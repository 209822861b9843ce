#pragma once
// The protected text file: one header line and a Base64 body holding the document's lines,
// encrypted with AES-128-CBC (zero initialisation vector, zero fill up to a whole block).
//
//   line 1      header, e.g. "# ORVAN ENCRYPTED FILE - 2026 -"
//   line 2..n   Base64 of the ciphertext, 40 characters a line, the last one shorter; when
//               the Base64 text is a multiple of 40 characters an empty line follows
//
// The plaintext is the document's lines, each followed by CR LF, in Windows-1252. Because the
// initialisation vector is fixed, two saves of one document in the same year are identical.
//
// Typical use (saving):  auto key = DeriveKey("cXp4"); auto r = EncryptLines(lines, key);
//                        then write JoinLinesWin1252(lines) to the file.
// Typical use (loading): lines = SplitLinesWin1252(fileBytes);
//                        if (IsEncryptedHeader(first line)) { key = DeriveKey("cXp4");
//                        r = DecryptLines(lines, key); if (!r) show r.error; }
#include "keys/UAES.h"
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// Largest plaintext a container holds, in bytes (FFFF0 hexadecimal).
constexpr qsizetype CRYPT_MAX_PLAINTEXT = 0xFFFF0;

enum class TCryptStatus {
    Ok,           // done
    NotEncrypted, // (DecryptLines) the list is empty or its first line is no container header
    Damaged,      // (DecryptLines) no data, incomplete or corrupt body, or another key
    TooLarge,     // more than CRYPT_MAX_PLAINTEXT bytes of plaintext
};

struct TCryptResult {
    TCryptStatus status = TCryptStatus::Ok;
    QString error; // a message for the user; empty when status is Ok

    bool ok() const { return status == TCryptStatus::Ok; }
    explicit operator bool() const { return ok(); }
};

// The 16-byte key of a passphrase kept as Base64 text: the MD5 digest of the decoded bytes.
TAesKey DeriveKey(QByteArrayView passphraseBase64);

// The header line written by EncryptLines for the given year (four digits).
QString CryptFileHeader(int year);

// True when `firstLine`, in upper case, contains "ENCRYPT" (the year and the rest of the
// header are not examined).
bool IsEncryptedHeader(const QString &firstLine);

// Replaces `lines` by the header line (current year) and the body lines. Characters that
// Windows-1252 cannot hold, and U+0000 (the zero byte is the block fill), are stored as "?".
// The key is always overwritten with zeros. A document above CRYPT_MAX_PLAINTEXT bytes is
// refused with TooLarge and `lines` is left as it was.
TCryptResult EncryptLines(QStringList &lines, TAesKey &key);

// When `lines` is a container (at least two lines, first line recognised): decrypts it and
// replaces `lines` by the document's lines, exactly as they were encrypted, and overwrites the
// key with zeros (also when the body turns out to be damaged). A list that is no container
// gives NotEncrypted, a header without body Damaged; both leave list and key alone. On every
// failure `lines` is left unchanged and `error` says what is wrong.
TCryptResult DecryptLines(QStringList &lines, TAesKey &key);
