/*
 * Produces random master keys and generator key-file entries, and derives the generator's wrap key
 * from its fixed passphrase through DeriveKey.
 */
#include "keys/UKeyGenerate.h"

#include "keys/UCryptFile.h"
#include "keys/USecureZero.h"
#include "util/UTools.h"

#include <QRandomGenerator>

const char *const GeneratorPassphrase = "dGVzdGtleTE=";

TAesKey GeneratorWrapKey() { return DeriveKey(GeneratorPassphrase); }

QString NewMasterKey()
{
    std::array<uint32_t, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::array<uint8_t, 16> bytes{};
    // Each 32-bit word is split most significant byte first, e.g. 0x11223344 gives 11 22 33 44,
    // before the bytes go to hex and are wiped.
    for (size_t i = 0; i < words.size(); ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = uint8_t(words[i] >> (8 * (3 - b)));
    QString key = BytesToHex(bytes.data(), int(bytes.size()));
    SecureZero(words.data(), sizeof words);
    SecureZero(bytes);
    return key;
}

QList<TKeyInfo> GeneratorEntries(const QString &masterKey, bool ble, bool nfc, bool qr, bool traxid)
{
    QList<TKeyInfo> entries;
    const bool chosen[4] = {ble, nfc, qr, traxid};
    for (size_t i = 0; i < KeyChannelTags.size(); ++i)
        if (chosen[i])
            entries.append(TKeyInfo{KeyChannelTags[i], masterKey});
    return entries;
}
