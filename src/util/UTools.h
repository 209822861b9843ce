#pragma once
// Small helpers shared by every room: CRC-16 over byte buffers, bytes <-> hexadecimal text,
// command list search, the per-user settings folder, and the reader identity texts.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// CRC-16, MSB first, no reflection, no final XOR. The count is an int (not a byte) because
// OSDP and bootloader frames can be longer than 255 bytes. A count <= 0 gives the start value.
uint16_t CalcCRC16(uint16_t start, uint16_t poly, const uint8_t *data, int count);
// Appends the CRC of the first `len` bytes, high byte first, and adds 2 to `len`.
// The buffer must have room for len + 2 bytes.
void AppendCRC16(uint16_t start, uint16_t poly, uint8_t *data, int &len);
// False when count <= 2; otherwise whether the CRC of the first count-2 bytes equals the last
// two bytes read high byte first.
bool CheckCRC16(uint16_t start, uint16_t poly, const uint8_t *data, int count);

// Two upper-case digits per byte; `spaced` puts one blank between bytes (none at the end).
QString BytesToHex(const uint8_t *data, int count, bool spaced = false);
QString BytesToHex(const QByteArray &data, bool spaced = false);
// Removes every "0x" and every blank, then reads two characters per byte (a pair that is not
// hexadecimal gives 0; a single last character is one digit). Writes at most `capacity` bytes
// into `out` and returns how many it wrote: the rest of a text that does not fit is dropped.
int HexToBytes(const QString &text, uint8_t *out, int capacity);
QByteArray HexToBytes(const QString &text);
// Index of the first byte equal to `value`, -1 if none.
int FindByte(const uint8_t *data, int count, uint8_t value);
// The value of one hexadecimal digit (either letter case), -1 for any other character.
int HexDigit(QChar c);
// Reads an integer the way the original platform's StrToInt did: optional "+"/"-", then decimal
// digits, or hexadecimal after "$", "0x" or "0X". Decimal must fit an int; hexadecimal may use
// all 32 bits and wraps into the signed range ("$FFFFFFFF" is -1). No blanks, nothing after.
bool TryStrToInt(const QString &text, int &value);
// Index of the first entry that begins with `prefix`, -1 if none.
int FindCommand(const QString &prefix, const QStringList &list);

// The per-user application-data folder: <root>/<company>/<product>/ with a trailing separator.
// <root> is the XDG data folder on Linux (~/.local/share), roaming AppData on Windows.
// When the environment variable ZENTA_APPDATA_DIR is set and not empty it replaces <root>
// (tests and portable setups use it). With `create` the folder and its parents are made.
QString GetAppDataFolder(const QString &company, const QString &product, bool create);

// A file the program keeps beside itself (the wrap key file): in the program's folder (the
// build folder, a Windows installation), else, for a program installed under a prefix, in
// <prefix>/share/zenta-config and then /etc/zenta-config. The first of them that holds `name`;
// when none does, the path in the program's folder, so a message names where it belongs.
QString FindProgramFile(const QString &name, const QString &programDir);

// "v%X.%02X" of version / 256 and version % 256: 0x168 -> "v1.68".
QString VersionText(int version);
// FirmwareVersion (of the connected reader) is at least `version`.
bool FirmwareAtLeast(int version);
// Display name of a reader type 1..10, empty for anything else.
QString ModelName(uint8_t type);
bool IsZentaModel(uint8_t type);
bool IsDxModel(uint8_t type);
bool IsOsdpModel(uint8_t type);
bool IsTraxIdModel(uint8_t type);
