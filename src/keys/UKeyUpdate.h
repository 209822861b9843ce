#pragma once
// Key update files (.zkey) and their transfer to a reader, without a window.
//
// A key update file holds up to four Mobile ID master keys, each marked with the credential
// channel it belongs to, packed into one buffer and wrapped with the AES key wrap of RFC 3394
// (AES-128). The reader gets the wrapped lines and unwraps them itself, so a master key never
// travels in the clear:
//
//   key data    "VOSK" 01 00 00 00 | tag, length L, L key bytes | ... | 00 00 | zero fill to 8
//   wrapped     the wrap's integrity block and the n wrapped 64-bit blocks: 8 * (n + 1) bytes
//   file        "$" and 32 upper-case hex digits per 16 bytes, the last line 16 digits when
//               the total is not a multiple of 16; CR LF after every line
//
// One 16-byte key makes 2 lines, three make 4, four make 5 lines and a half line.
//
// Key material (master keys, wrap keys, the unwrapped buffer) is wiped when a function is done
// with it and is never logged.
#include "keys/UAES.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

// One entry of a key update file.
struct TKeyInfo {
    uint8_t key_tag = 0;  // the credential channel
    QString key_str;      // the key as hexadecimal text (16, 32, 48 or 64 digits)
};

// The channels, in the order the page shows and saves them.
enum : uint8_t { KEY_TAG_BLE = 0x1A, KEY_TAG_NFC = 0x2A, KEY_TAG_QR = 0x3A, KEY_TAG_TRAXID = 0x5A };
constexpr std::array<uint8_t, 4> KeyChannelTags = {KEY_TAG_BLE, KEY_TAG_NFC, KEY_TAG_QR, KEY_TAG_TRAXID};
// Index of a tag in KeyChannelTags, -1 for any other tag.
int KeyChannelIndex(uint8_t tag);

// The four master keys of a file by channel (KeyChannelTags order), as 32 upper-case hex
// digits or empty.
using TMasterKeys = std::array<QString, 4>;
void WipeMasterKeys(TMasterKeys &keys);

// Size of the key data before wrapping, and so the most wrapped data a file may hold.
constexpr int KEY_DATA_SIZE = 512;
// Bytes of one data line of a file.
constexpr int KEY_LINE_BYTES = 16;
// Most data lines of a file (512 bytes).
constexpr int KEY_FILE_MAX_LINES = KEY_DATA_SIZE / KEY_LINE_BYTES;

// The initial value of the wrap: "VOSK" 01 00 00 00.
extern const std::array<uint8_t, 8> KeyWrapInitialValue;

// The file dialogs' filter and default extension.
extern const char *const KeyFileFilter;     // "Key update files (*.zkey);;All files (*.*)"
extern const char *const KeyFileExtension;  // "zkey"

// Messages of the transfer and of a file that cannot be sent.
extern const char *const KeyMsgInvalidFile;     // "Invalid key update file"
extern const char *const KeyMsgNoConnection;    // "Error: no connection"
extern const char *const KeyMsgCommError;       // "Error: key update failed (communication error)"
extern const char *const KeyMsgCorruptFile;     // "Error: key update failed (corrupt file)"
extern const char *const KeyMsgDone;            // "Key update successfully completed"

// ---- RFC 3394 key wrap (index-based form), in place over `data`: the 8-byte integrity block A
// followed by n 64-bit blocks (n >= 1). The wrap takes A as the initial value; the unwrap
// leaves the recovered initial value in A for the caller to check.
void KeyWrap(const TAesKey &kek, uint8_t *data, int n);
void KeyUnwrap(const TAesKey &kek, uint8_t *data, int n);

// The hex text of a key as bytes: only an even number of hex digits converts; anything else
// gives an empty array.
QByteArray KeyHexToBytes(const QString &text);

// ---- Files
// Builds and wraps the key data of `entries` (each whose key converts to 8, 16, 24 or 32
// bytes; the others are left out). Empty when no entry qualifies.
QByteArray WrapKeys(const TAesKey &wrapKey, const QList<TKeyInfo> &entries);
// The "$" lines of wrapped data.
QStringList KeyFileLines(const QByteArray &wrapped);
// Builds, wraps and writes a key update file atomically (a failed save leaves the old file; a
// new file is readable by its owner only, and what a killed save of it left is removed).
// True when the file was written; false with a message in `error` when no entry qualifies
// (empty message) or the file cannot be written (the system's reason).
bool SaveKeys(const QString &fileName, const TAesKey &wrapKey, const QList<TKeyInfo> &entries, QString &error);
// Whether `bytes` are a whole key update file as SaveKeys writes it: "$" lines of 32 hex
// digits (the last one 16 or 32), each ended by CR LF.
bool IsCompleteKeyFile(const QByteArray &bytes);

// The wrapped data of a file to open: the bytes of every line that starts with "$" and is
// longer than 2 characters, in order; other lines are passed over. False with a message when
// the file cannot be read, holds more than KEY_DATA_SIZE bytes, a line of more than 16 bytes
// or a "$" line that is not hexadecimal.
bool ReadKeyFileData(const QString &fileName, QByteArray &data, QString &error);
// Unwraps file data and takes the 16-byte keys of the four channels. False (and `keys` all
// empty) when fewer than 8 bytes are given or the integrity check fails (another wrap key, a
// damaged file); `keys` is emptied whenever at least 8 bytes are given.
bool UnwrapKeyFile(const QByteArray &data, const TAesKey &wrapKey, TMasterKeys &keys);

// The data lines of a file to send (hex text without the "$"). The file must exist and hold at
// least one data line; empty lines are skipped; every other line must be "$" and 1 to 16 bytes
// of hex digits, and the file at most KEY_FILE_MAX_LINES lines. False otherwise.
bool LoadKeyUpdateFile(const QString &fileName, QStringList &dataLines);

// ---- Wrap key file: "<program path without extension>_WrapKey.json", a JSON object whose
// member "WrapKey" holds the 16-byte key as 32 hex digits.
QString WrapKeyFileName(const QString &programPath);
// True with the key in `key` when the file holds a valid one; otherwise false with the reason
// in `error` (the file is missing, not JSON, no "WrapKey", not 32 hex digits).
bool ReadWrapKeyFile(const QString &fileName, TAesKey &key, QString &error);

// ---- Transfer
// Time-outs of the data lines and of the final command, in milliseconds.
constexpr int KeyLineTimeout = 250;
constexpr int KeyFinalTimeout = 1000;
// The command of data line `index` ("02A0", two hex digits of the index, the line's digits)
// and the final command "02A0FF".
QString KeyLineCommand(int index, const QString &dataLine);
extern const char *const KeyFinalCommand;

// What the transfer needs of the link and the configuration flows.
struct TKeySendHooks {
    std::function<bool()> LinkOpen;
    std::function<bool(bool update, bool accept_noreply)> UnlockConfig;
    // A transaction with the reader (verbose: the link reports time-outs and errors itself).
    std::function<bool(const QString &cmd, int timo)> Transmit;
    std::function<void(int maximum)> ProgressMaximum;
    std::function<void(int position)> Progress;
};

// Sends the file to the reader: the link must be open and the file valid, the configuration is
// unlocked, every data line goes as "02A0nn..." and the reader unwraps and stores the keys on
// "02A0FF". The outcome is shown through Prompts(): "Key update successfully completed" or the
// error. Nothing is shown of its own when the unlock step refuses. True only when the reader
// accepted the file.
bool SendKeyUpdateFile(const QString &fileName, const TKeySendHooks &hooks);
