/*
 * Provides low-level helpers for the rest of the program. CalcCRC16 computes a bitwise CRC, and
 * AppendCRC16 and CheckCRC16 reuse it. BytesToHex and the hex decoder both rely on HexDigit, and
 * TryStrToInt reuses it for both bases. The file also finds a file kept beside the program, builds
 * the per-user data folder path, and produces version and model texts from the globals
 * FirmwareVersion and ReaderCapabilities.
 */
#include "util/UTools.h"
#include "util/UGlobals.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>

// Works one byte at a time: the byte is XORed into the high half, then eight shifts follow, each
// XORing in the polynomial when the top bit falls out. Null data returns the start value.
uint16_t CalcCRC16(uint16_t start, uint16_t poly, const uint8_t *data, int count)
{
    uint16_t crc = start;
    if (!data)
        return crc;
    for (int i = 0; i < count; ++i) {
        crc ^= uint16_t(data[i]) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ poly) : uint16_t(crc << 1);
    }
    return crc;
}

void AppendCRC16(uint16_t start, uint16_t poly, uint8_t *data, int &len)
{
    if (!data)
        return;
    // A negative length counts as empty, so the CRC of zero bytes (the start value) is written at
    // offsets 0 and 1. For example, len 4 writes bytes 4 and 5, then becomes 6.
    if (len < 0)
        len = 0;
    const uint16_t crc = CalcCRC16(start, poly, data, len);
    data[len] = uint8_t(crc >> 8);
    data[len + 1] = uint8_t(crc & 0xFF);
    len += 2;
}

bool CheckCRC16(uint16_t start, uint16_t poly, const uint8_t *data, int count)
{
    // At least one payload byte plus the two CRC bytes are needed.
    if (!data || count <= 2)
        return false;
    const uint16_t crc = CalcCRC16(start, poly, data, count - 2);
    return data[count - 2] == uint8_t(crc >> 8) && data[count - 1] == uint8_t(crc & 0xFF);
}

QString BytesToHex(const uint8_t *data, int count, bool spaced)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    if (!data || count <= 0)
        return out;
    out.reserve(count * (spaced ? 3 : 2));
    for (int i = 0; i < count; ++i) {
        if (spaced && i > 0)
            out += QLatin1Char(' ');
        // Each byte is split into two nibbles that index the digit table: 0x3A gives "3A", and
        // {0x01, 0xFF} with spacing gives "01 FF".
        out += QLatin1Char(digits[data[i] >> 4]);
        out += QLatin1Char(digits[data[i] & 0x0F]);
    }
    return out;
}

QString BytesToHex(const QByteArray &data, bool spaced)
{
    return BytesToHex(reinterpret_cast<const uint8_t *>(data.constData()), int(data.size()), spaced);
}

int HexDigit(QChar c)
{
    // Only ASCII digits and ASCII letters A–F are accepted; other Unicode digits give -1.
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

namespace {

// The text HexToBytes decodes: every "0x" and every blank removed, in that order.
QString CleanHex(const QString &text)
{
    QString s = text;
    // Only the lower-case "0x" is removed, and before blanks. So "0X12" decodes as 0x00, 0x12,
    // because its "0X" pair is not hexadecimal.
    s.remove(QStringLiteral("0x"), Qt::CaseSensitive);
    s.remove(QLatin1Char(' '));
    return s;
}

// One byte from one or two characters; anything that is not hexadecimal reads as 0.
uint8_t HexPair(const QString &s, qsizetype pos)
{
    // A single last character of an odd-length text is read as one digit: "ABC" gives 0xAB, 0x0C.
    if (pos + 1 >= s.size()) {
        const int d = HexDigit(s[pos]);
        return d < 0 ? 0 : uint8_t(d);
    }
    const int hi = HexDigit(s[pos]);
    const int lo = HexDigit(s[pos + 1]);
    if (hi < 0 || lo < 0)
        return 0;
    return uint8_t(hi * 16 + lo);
}

} // namespace

int HexToBytes(const QString &text, uint8_t *out, int capacity)
{
    if (!out || capacity <= 0)
        return 0;
    const QString s = CleanHex(text);
    int count = 0;
    // Stops at `capacity`: "0x12 0x34" with a capacity of 1 writes {0x12} and returns 1.
    for (qsizetype pos = 0; pos < s.size() && count < capacity; pos += 2)
        out[count++] = HexPair(s, pos);
    return count;
}

QByteArray HexToBytes(const QString &text)
{
    const QString s = CleanHex(text);
    QByteArray out;
    // Rounds up to cover a single last digit.
    out.reserve((s.size() + 1) / 2);
    for (qsizetype pos = 0; pos < s.size(); pos += 2)
        out.append(char(HexPair(s, pos)));
    return out;
}

int FindByte(const uint8_t *data, int count, uint8_t value)
{
    if (!data)
        return -1;
    for (int i = 0; i < count; ++i)
        if (data[i] == value)
            return i;
    return -1;
}

bool TryStrToInt(const QString &text, int &value)
{
    qsizetype pos = 0;
    bool negative = false;
    // The sign comes before the hex prefix: "-$10" reads -16, while "$-10" fails on the "-".
    if (pos < text.size() && (text[pos] == QLatin1Char('-') || text[pos] == QLatin1Char('+'))) {
        negative = text[pos] == QLatin1Char('-');
        ++pos;
    }
    bool hex = false;
    if (pos < text.size() && text[pos] == QLatin1Char('$')) {
        hex = true;
        pos += 1;
    } else if (pos + 1 < text.size() && text[pos] == QLatin1Char('0')
               && (text[pos + 1] == QLatin1Char('x') || text[pos + 1] == QLatin1Char('X'))) {
        hex = true;
        pos += 2;
    }
    // A text holding only a sign or a prefix, such as "$" or "-0x", fails here, as does an empty
    // text.
    if (pos >= text.size())
        return false;
    // A negative decimal may reach 2^31, so "-2147483648" fits. The limit is checked after each
    // digit, so the 64-bit accumulator cannot overflow.
    const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    const int base = hex ? 16 : 10;
    uint64_t v = 0;
    for (; pos < text.size(); ++pos) {
        const int d = HexDigit(text[pos]);
        if (d < 0 || d >= base)
            return false;
        v = v * uint64_t(base) + uint64_t(d);
        if (v > limit)
            return false;
    }
    uint32_t bits = uint32_t(v);
    // Negates within 32 bits: "-$1" becomes 0xFFFFFFFF, which reads -1, and "-2147483648" becomes
    // INT_MIN.
    if (negative)
        bits = uint32_t(0u - bits);
    value = int(int32_t(bits));
    return true;
}

int FindCommand(const QString &prefix, const QStringList &list)
{
    // The comparison is case-sensitive, and an empty prefix matches entry 0 of any non-empty list.
    for (int i = 0; i < list.size(); ++i)
        if (list[i].startsWith(prefix))
            return i;
    return -1;
}

QString FindProgramFile(const QString &name, const QString &programDir)
{
    const QDir dir(programDir);
    // The candidates are checked in this order: the program folder, the share folder under the
    // parent of the program folder, then the fixed system folder.
    const QStringList candidates{dir.filePath(name), QDir::cleanPath(dir.filePath(QStringLiteral("../share/zenta-config/") + name)),
                                 QStringLiteral("/etc/zenta-config/") + name};
    for (const QString &c : candidates)
        if (QFileInfo(c).isFile())
            return c;
    return candidates.first();
}

QString GetAppDataFolder(const QString &company, const QString &product, bool create)
{
    // An empty variable counts as unset.
    QString root = qEnvironmentVariable("ZENTA_APPDATA_DIR");
    if (root.isEmpty()) {
#ifdef Q_OS_WIN
        // The roaming folder, so the settings follow the user between machines; Qt's
        // GenericDataLocation would be the local one.
        root = qEnvironmentVariable("APPDATA");
        if (root.isEmpty())
#endif
            root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    }
    if (root.isEmpty())
        root = QDir::homePath();
    QString path = QDir::cleanPath(root);
    // Empty parts are skipped, so no double separator appears: a root of "/tmp/x", an empty
    // company and a product "P" give "/tmp/x/P/".
    for (const QString &part : {company, product})
        if (!part.isEmpty())
            path += QLatin1Char('/') + part;
    if (create)
        QDir().mkpath(path);
    path += QLatin1Char('/');
    return QDir::toNativeSeparators(path);
}

QString VersionText(int version)
{
    // The high part is in hex without padding: 0x20A gives "v2.0A".
    return QString::asprintf("v%X.%02X", version / 256, version % 256);
}

bool FirmwareAtLeast(int version)
{
    return FirmwareVersion >= version;
}

QString ModelName(uint8_t type)
{
    QString name;
    // The family is chosen first, and an unknown type returns at once, before any suffix. The
    // suffixes then follow a fixed order, so type 6 gives the DX-family name + " - TRAXID (OSDP)".
    switch (type) {
    case 1: case 2: case 5: case 6:
        name = (ReaderCapabilities & 0x08) ? QStringLiteral("VOSK DX-QR") : QStringLiteral("VOSK DX");
        break;
    case 3: case 4: case 7: case 8:
        name = QStringLiteral("VOSK Smart");
        break;
    case 9: case 10:
        name = QStringLiteral("ZENTA");
        break;
    default:
        return QString();
    }
    if (IsTraxIdModel(type))
        name += QStringLiteral(" - TRAXID");
    if (IsOsdpModel(type))
        name += QStringLiteral(" (OSDP)");
    return name;
}

bool IsZentaModel(uint8_t type) { return type == 9 || type == 10; }
bool IsDxModel(uint8_t type) { return type == 1 || type == 2 || type == 5 || type == 6; }
// The OSDP types are exactly the even types from 2 to 10.
bool IsOsdpModel(uint8_t type) { return type == 2 || type == 4 || type == 6 || type == 8 || type == 10; }
bool IsTraxIdModel(uint8_t type) { return type >= 5 && type <= 8; }
