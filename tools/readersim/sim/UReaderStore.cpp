#include "sim/UReaderStore.h"

#include <algorithm>
#include <initializer_list>

namespace readersim {

namespace {

enum : unsigned {
    TEXT = 1,           // payload is text (device name, ranging profile, password)
    EMPTY_IS_WRITE = 2, // the bare code writes an empty payload (the password)
    NO_READ = 4,        // never read back (keys): the bare code is refused, writes get a bare reply
};

bool LengthIn(const QByteArray &p, std::initializer_list<int> sizes)
{
    return std::find(sizes.begin(), sizes.end(), int(p.size())) != sizes.end();
}

// "020C": a count, then kind and 16-bit code per entry; a reader holds at most 20 codes.
bool CheckCustomerCodes(const QByteArray &p)
{
    const int count = uint8_t(p.at(0));
    return count <= 20 && p.size() == 1 + 3 * count;
}
// The read key travels only as the whole 16-byte field, the MAD key only after it.
bool CheckMifare(const QByteArray &p) { return LengthIn(p, {6, 22, 38}); }
bool CheckDesfire(const QByteArray &p) { return LengthIn(p, {11, 35}); }
bool CheckWallet(const QByteArray &p) { return LengthIn(p, {16, 48}); }
bool CheckBaudCode(const QByteArray &p) { return uint8_t(p.at(0)) <= 6; }
bool CheckAddress(const QByteArray &p) { return uint8_t(p.at(0)) <= 126; }

QByteArray Decode(const char *text, bool isText)
{
    return isText ? QByteArray(text) : QByteArray::fromHex(QByteArray(text));
}

bool IsHexText(const QString &t)
{
    if (t.size() % 2 != 0)
        return false;
    for (QChar c : t)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    return true;
}

} // namespace

struct TReaderStore::Item {
    uint16_t Code;
    const char *Default; // hex (text for TEXT items); indexed items: one record per index, '|' between
    int MinLen;          // accepted write payload in bytes (for indexed items: the record)
    int MaxLen;
    int ReplyLen;        // bytes a read returns, -1 = everything stored
    int Indexes;         // > 0: the first payload byte selects one of this many records
    unsigned Flags;
    bool (*Check)(const QByteArray &);
};

// Defaults are the payloads that the pages' own defaults produce, so a fresh reader reads back
// as a fresh document. Where a default depends on the reader, ResetToDefaults fills it in.
static const TReaderStore::Item *Items(int &count)
{
    using I = TReaderStore::Item;
    static const I items[] = {
        // application settings
        {0x200, "", 0, 20, 0, 0, TEXT | EMPTY_IS_WRITE, nullptr},
        {0x220, "0A", 1, 1, -1, 0, 0, nullptr},
        {0x221, "FF", 1, 1, -1, 0, 0, nullptr},
        {0x229, "0000", 2, 2, -1, 0, 0, nullptr},
        {0x504, "1E", 1, 1, -1, 0, 0, nullptr},
        {0x20C, "020415A008000A", 1, 61, -1, 0, 0, CheckCustomerCodes},
        {0x230, "000102030405060708090A0B0C0D0E0F", 16, 16, -1, 0, 0, nullptr},
        // technologies, shared 13.56 MHz byte (VOSK Card and NFC on)
        {0x440, "01", 1, 1, -1, 0, 0, nullptr},
        {0x420, "30", 1, 1, -1, 0, 0, nullptr},
        {0x425, "00000000", 4, 4, -1, 0, 0, nullptr},
        {0x426, "00", 1, 1, -1, 0, 0, nullptr},
        {0x427, "A200000000000000000000000000020108005A", 19, 19, -1, 0, 0, nullptr},
        // MIFARE, DESFire: keys are taken but never returned
        {0x421, "000000000000", 6, 38, 6, 0, 0, CheckMifare},
        {0x422, "000000000000000000FF00", 11, 35, 11, 0, 0, CheckDesfire},
        // LEGIC: options, three search patterns, three data windows
        {0x480, "07", 1, 1, -1, 0, 0, nullptr},
        {0x481,
         "0340000000000000000000000000000000|0040000000000000000000000000000000|"
         "0040000000000000000000000000000000",
         17, 17, -1, 3, 0, nullptr},
        {0x482, "013000000000|003000000000|003000000000", 6, 6, -1, 3, 0, nullptr},
        // NFC, TRAXID AID
        {0x423, "0107A000000715100100000000000100" "00", 17, 17, -1, 0, 0, nullptr},
        {0x415, "A0000005" "0000000000000000000000" "01", 1, 16, -1, 0, 0, nullptr},
        // digital wallet: keys never returned
        {0x428, "0003FFFFF056C0F056C1F056C102000A", 16, 48, 16, 0, 0, CheckWallet},
        // Bluetooth
        {0x400, "01", 1, 1, -1, 0, 0, nullptr},
        {0x401, "ZENTA", 1, 20, -1, 0, TEXT, nullptr},
        {0x402, "01", 1, 1, -1, 0, 0, nullptr},
        {0x403, "11", 1, 1, -1, 0, 0, nullptr},
        {0x404, "S", 1, 1, -1, 0, TEXT, nullptr},
        {0x405, "08", 1, 1, -1, 0, 0, nullptr},
        {0x406, "00", 1, 1, -1, 0, 0, nullptr},
        {0x407, "0064", 2, 2, -1, 0, 0, nullptr},
        {0x411, "0543", 2, 2, -1, 0, 0, nullptr},
        {0x412, "00000001", 4, 4, -1, 0, 0, nullptr},
        {0x413, "0F0F0F0F0F0F", 6, 6, -1, 0, 0, nullptr},
        {0x414, "4F4B", 1, 20, -1, 0, 0, nullptr},
        {0x41A, "00000000000000000000000000000000", 16, 16, 0, 0, NO_READ, nullptr},
        // barcode
        {0x460, "01", 1, 1, -1, 0, 0, nullptr},
        {0x461, "000000000000000000", 9, 9, -1, 0, 0, nullptr},
        {0x462, "000000000000000000", 9, 9, -1, 0, 0, nullptr},
        // LED and buzzer
        {0x201, "010100800132323204", 9, 9, -1, 0, 0, nullptr},
        // serial output: prefix "4005", source and type on
        {0x501, "0D0000043430303500000000000000000000000000000000" "00", 25, 25, -1, 0, 0, nullptr},
        // Wiegand, magstripe
        {0x502, "00000000000000000000000000", 13, 13, -1, 0, 0, nullptr},
        {0x503, "0600000000000000000000000000000000", 17, 17, -1, 0, 0, nullptr},
        // link parameters of the reader
        {0x2BA, "06", 1, 1, -1, 0, 0, CheckBaudCode},
        {0x2BB, "00", 1, 1, -1, 0, 0, CheckAddress},
    };
    count = int(sizeof(items) / sizeof(items[0]));
    return items;
}

static int KeyOf(uint16_t code, int index) { return (int(code) << 8) | std::max(index, 0); }

TReaderStore::TReaderStore(const Factory &factory)
    : FFactory(factory)
{
    ResetToDefaults();
}

const TReaderStore::Item *TReaderStore::FindItem(uint16_t code)
{
    int count = 0;
    const Item *items = Items(count);
    for (int i = 0; i < count; ++i)
        if (items[i].Code == code)
            return &items[i];
    return nullptr;
}

void TReaderStore::ResetToDefaults()
{
    FValues.clear();
    int count = 0;
    const Item *items = Items(count);
    for (int i = 0; i < count; ++i) {
        const Item &it = items[i];
        if (it.Indexes > 0) {
            const QList<QByteArray> records = QByteArray(it.Default).split('|');
            for (int k = 0; k < it.Indexes; ++k)
                FValues.insert(KeyOf(it.Code, k), QByteArray::fromHex(records.value(k)));
        } else {
            FValues.insert(KeyOf(it.Code, 0), Decode(it.Default, it.Flags & TEXT));
        }
    }
    // The defaults that depend on the reader itself.
    const bool zenta = FFactory.Type == 9 || FFactory.Type == 10;
    FValues.insert(KeyOf(0x401, 0), zenta ? QByteArray("ZENTA") : QByteArray("VOSK"));
    FValues.insert(KeyOf(0x400, 0), QByteArray(1, FFactory.BleOk ? 1 : 0));
    FValues.insert(KeyOf(0x460, 0), QByteArray(1, (FFactory.Capabilities & 0x08) ? 1 : 0));
    FValues.insert(KeyOf(0x2BB, 0), QByteArray(1, char(FFactory.Address)));
}

bool TReaderStore::Handles(uint16_t code) const
{
    return code == 0x10C || FindItem(code) != nullptr;
}

QByteArray TReaderStore::Value(uint16_t code, int index) const
{
    return FValues.value(KeyOf(code, index));
}

void TReaderStore::SetPassword(const QString &password)
{
    FValues.insert(KeyOf(0x200, 0), password.toLatin1());
}

int TReaderStore::BaudCode() const
{
    const QByteArray v = Value(0x2BA);
    return v.isEmpty() ? 6 : uint8_t(v.at(0));
}

int TReaderStore::Address() const
{
    const QByteArray v = Value(0x2BB);
    return v.isEmpty() ? 0 : uint8_t(v.at(0));
}

// The "010C01" reply: the first CF, DF and GF code of the list, two bytes each. A kind that is
// missing before a present one is sent as 0000; missing kinds at the end are left out.
QByteArray TReaderStore::CustomerCodeSummary() const
{
    const QByteArray list = Value(0x20C);
    const int count = list.isEmpty() ? 0 : uint8_t(list.at(0));
    QByteArray found[3];
    for (int i = 0; i < count && 1 + 3 * i + 2 < list.size(); ++i) {
        const int kind = uint8_t(list.at(1 + 3 * i));
        const int slot = (kind == 4 || kind == 5) ? 0 : (kind == 6 || kind == 7) ? 1 : (kind >= 8 && kind <= 11) ? 2 : -1;
        if (slot >= 0 && found[slot].isEmpty())
            found[slot] = list.mid(1 + 3 * i + 1, 2);
    }
    int last = -1;
    for (int s = 0; s < 3; ++s)
        if (!found[s].isEmpty())
            last = s;
    QByteArray reply;
    for (int s = 0; s <= last; ++s)
        reply += found[s].isEmpty() ? QByteArray(2, '\0') : found[s];
    return reply;
}

int TReaderStore::Command(uint16_t code, const QByteArray &payload, QByteArray &reply)
{
    reply.clear();
    if (code == 0x10C) {
        if (payload.size() > 1)
            return STATUS_REJECTED;
        reply = CustomerCodeSummary();
        return STATUS_OK;
    }
    const Item *it = FindItem(code);
    if (!it)
        return STATUS_REJECTED;

    auto readBack = [&](const QByteArray &value) {
        return it->ReplyLen < 0 ? value : value.left(it->ReplyLen);
    };
    auto accept = [&](const QByteArray &value) {
        if (value.size() < it->MinLen || value.size() > it->MaxLen)
            return false;
        if (it->Flags & TEXT) {
            for (char c : value)
                if (uint8_t(c) < 0x20)
                    return false;
        }
        return !it->Check || it->Check(value);
    };

    if (it->Indexes > 0) {
        if (payload.isEmpty())
            return STATUS_REJECTED;
        const int index = uint8_t(payload.at(0));
        if (index >= it->Indexes)
            return STATUS_REJECTED;
        if (payload.size() > 1) {
            const QByteArray record = payload.mid(1);
            if (!accept(record))
                return STATUS_REJECTED;
            FValues.insert(KeyOf(code, index), record);
        }
        reply = payload.left(1) + readBack(Value(code, index));
        return STATUS_OK;
    }

    const bool isRead = payload.isEmpty() && !(it->Flags & EMPTY_IS_WRITE);
    if (isRead) {
        if (it->Flags & NO_READ)
            return STATUS_REJECTED;
        reply = readBack(Value(code));
        return STATUS_OK;
    }
    if (!accept(payload))
        return STATUS_REJECTED;
    FValues.insert(KeyOf(code, 0), payload);
    if (!(it->Flags & (NO_READ | EMPTY_IS_WRITE)))
        reply = readBack(payload);
    return STATUS_OK;
}

QStringList TReaderStore::ToCommands() const
{
    QStringList lines;
    for (auto i = FValues.constBegin(); i != FValues.constEnd(); ++i) {
        const uint16_t code = uint16_t(i.key() >> 8);
        const Item *it = FindItem(code);
        if (!it)
            continue;
        QString line = QStringLiteral("%1").arg(code, 4, 16, QLatin1Char('0')).toUpper();
        if (it->Indexes > 0)
            line += QStringLiteral("%1").arg(i.key() & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
        if (it->Flags & TEXT)
            line += QString::fromLatin1(i.value());
        else
            line += QString::fromLatin1(i.value().toHex().toUpper());
        lines << line;
    }
    return lines;
}

void TReaderStore::FromCommands(const QStringList &lines, QStringList &errors)
{
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        while (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        bool ok = false;
        const int code = line.left(4).toInt(&ok, 16);
        if (line.size() < 4 || !ok || code < 0 || code > 0xFFF) {
            errors << QStringLiteral("line %1: \"%2\" does not start with a command code").arg(n + 1).arg(line);
            continue;
        }
        const QString rest = line.mid(4);
        QByteArray payload;
        if (IsTextCommand(uint16_t(code))) {
            payload = rest.toLatin1();
        } else if (IsHexText(rest)) {
            payload = QByteArray::fromHex(rest.toLatin1());
        } else {
            errors << QStringLiteral("line %1: \"%2\" has a payload that is not hexadecimal").arg(n + 1).arg(line);
            continue;
        }
        QByteArray reply;
        if (!FindItem(uint16_t(code)) || Command(uint16_t(code), payload, reply) != STATUS_OK)
            errors << QStringLiteral("line %1: \"%2\" is not a write command the reader accepts").arg(n + 1).arg(line);
    }
}

bool TReaderStore::IsTextCommand(uint16_t code)
{
    switch (code) {
    case 0x120: case 0x121: case 0x1FA: case 0x1FC: case 0x1FF: case 0x200: case 0x401: case 0x404: case 0x40C:
        return true;
    default:
        return false;
    }
}

bool TReaderStore::IsTextReply(uint16_t code)
{
    switch (code) {
    case 0x102: case 0x120: case 0x121: case 0x401: case 0x404: case 0x40C:
        return true;
    default:
        return false;
    }
}

} // namespace readersim
