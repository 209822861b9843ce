#include "ident/UTagInfo.h"

#include "util/UTools.h"
#include "util/UWin1252.h"

// The configuration pages own the customer codes and the ID-source lookup table.
#include "pages/UCustCodes.h"
#include "pages/UIDSources.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

struct TTypeEntry {
    uint8_t code;
    const char *name;
    const char *description;
};

// Types without an entry have neither a name nor a description.
constexpr TTypeEntry kTypes[] = {
    {0, "RAW", "RAW HEX DATA"},
    {8, "UID64", "UID64"},
    {16, "UUID", "UUID"},
    {69, "EM4200", "EM4200 (or compatible)"},
    {ID_TAG_TYPE_ORVAN_QB, "ORVAN QB", "ORVAN QB"},
    {79, "ORVAN TK40", "ORVAN TK40"},
    {81, "Q-PARK", ""},
    {ID_TAG_TYPE_WIEGAND, "WIEGAND", "Wiegand"},
    {90, "TRAXID", "TRAXID BADGE"},
    {ID_TAG_TYPE_TEXT, "TEXT", "TEXT STRING"},
};

const TTypeEntry *FindType(uint8_t typ)
{
    for (const TTypeEntry &t : kTypes)
        if (t.code == typ)
            return &t;
    return nullptr;
}

// A badge carries its customer code in bytes 0 to 2 and its number, 40 bits big-endian, in
// bytes 5 to 9.
QString OrvanQbDescription(const TTagInfo &tag)
{
    if (tag.idlen < 10)
        return QStringLiteral("ORVAN QB");
    const uint8_t *id = tag.id.data();
    const QString customer = TagCustCodeText(id[0], uint16_t(id[1] * 256 + id[2]));
    uint64_t number = 0;
    for (int i = 5; i <= 9; ++i)
        number = (number << 8) | id[i];
    return QStringLiteral("ORVAN QB ") + customer
           + QString::asprintf(" - %05llu", static_cast<unsigned long long>(number));
}

// Byte 0 is the number of Wiegand bits; the frame sits right-aligned in the bytes behind it.
QString WiegandDescription(const TTagInfo &tag)
{
    if (tag.idlen < 11)
        return QStringLiteral("Wiegand");
    const uint8_t *id = tag.id.data();
    const int bits = id[0];
    auto be32 = [id](int at) {
        return (uint32_t(id[at]) << 24) | (uint32_t(id[at + 1]) << 16) | (uint32_t(id[at + 2]) << 8) | id[at + 3];
    };
    if (bits == 26) {
        // Both parity bits dropped: 8 bits of facility code, 16 of card number.
        const uint32_t w = (be32(7) >> 1) & 0xFFFFFF;
        return QString::asprintf("Wiegand %d-bit FC%u - %05u", bits, w >> 16, w & 0xFFFF);
    }
    if (bits == 40) {
        const uint32_t v = be32(6);
        return QString::asprintf("Wiegand %d-bit FC%u - %05u", bits, v >> 16, v & 0xFFFF);
    }
    return QString::asprintf("Wiegand %d-bit", bits);
}

} // namespace

TTagLookups &TagLookups()
{
    static TTagLookups lookups;
    return lookups;
}

QString TagCustCodeText(uint8_t kind, uint16_t code)
{
    const auto &f = TagLookups().CustCodeText;
    if (f)
        return f(kind, code);
    return CustCodeText(kind, code);
}

uint8_t TagSourceFind(int value)
{
    const auto &f = TagLookups().IDSourceTableFind;
    if (f)
        return f(value);
    const int found = IDSourceTableFind(value);
    return found >= 0 && found < 16 ? uint8_t(found) : uint8_t(ID_TAG_SOURCE_UNKNOWN);
}

TTagInfo BytesToTagInfo(const uint8_t *bytes, int count)
{
    TTagInfo tag;
    if (!bytes || count < 0)
        count = 0;
    if (count >= 1)
        tag.src = bytes[0];
    if (count >= 2)
        tag.typ = bytes[1];
    // A buffer shorter than source and type has no identification bytes; one longer than the
    // record can hold is cut, never written past the end.
    tag.idlen = std::clamp(count - 2, 0, TAG_ID_MAX);
    if (tag.idlen > 0)
        std::memcpy(tag.id.data(), bytes + 2, size_t(tag.idlen));
    tag.description = TagInfoDescription(tag).left(TAG_DESCRIPTION_MAX);
    return tag;
}

QString TagInfoDescription(const TTagInfo &tag)
{
    switch (tag.typ) {
    case ID_TAG_TYPE_ORVAN_QB: return OrvanQbDescription(tag);
    case ID_TAG_TYPE_WIEGAND: return WiegandDescription(tag);
    default: break;
    }
    const TTypeEntry *t = FindType(tag.typ);
    return t ? QString::fromLatin1(t->description) : QString();
}

QString TagSourceName(TTagSource src)
{
    static const char *const kNames[] = {"PROX-LF", "BLE", "NFC", "BARCODE", "", "MIFARE", "DESFIRE",
                                         "ISO15693", "ICLASS", "VOSKCARD", "LEGIC", "FELICA", "WALLET", "EMVCO"};
    return src < std::size(kNames) ? QString::fromLatin1(kNames[src]) : QString();
}

QString TagTypeName(uint8_t typ)
{
    const TTypeEntry *t = FindType(typ);
    return t ? QString::fromLatin1(t->name) : QString();
}

QString TagIdText(const TTagInfo &tag)
{
    const int n = std::clamp(int(tag.idlen), 0, TAG_ID_MAX);
    if (tag.typ == ID_TAG_TYPE_TEXT)
        return FromWin1252(QByteArray(reinterpret_cast<const char *>(tag.id.data()), n));
    return BytesToHex(tag.id.data(), n, true);
}
