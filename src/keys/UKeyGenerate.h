#pragma once
// Master keys for Mobile ID credentials, without a window: a fresh key from the system's
// cryptographically strong generator, and the entries and wrap key of the key update files the
// generator writes.
#include "keys/UKeyUpdate.h"

// Base64 text of the passphrase whose derived key wraps the generator's key update files.
extern const char *const GeneratorPassphrase;  // "dGVzdGtleTE="

// The generator's wrap key, derived afresh on every call; the caller wipes it after use.
TAesKey GeneratorWrapKey();

// A new master key: 16 bytes from the operating system's cryptographically strong generator,
// as 32 upper-case hexadecimal digits. A key seeded from the clock could be guessed from the
// time it was made.
QString NewMasterKey();

// The entries of a generated file: the same master key once for each chosen channel, in the
// order BLE, NFC, QR, TRAXID. The generator dialog writes BLE, NFC and QR.
QList<TKeyInfo> GeneratorEntries(const QString &masterKey, bool ble = true, bool nfc = true, bool qr = true,
                                 bool traxid = false);
