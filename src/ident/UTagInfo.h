#pragma once
// One identification as the tool holds it (a card, badge, phone credential, barcode or text the
// reader has read), and how it is named and described for the person at the reader.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

// The technology through which an identification was read. A record may carry any byte here:
// 255 stands for an unknown source.
enum TTagSourceValue : uint8_t {
    ID_TAG_SOURCE_PROXREADER = 0,
    ID_TAG_SOURCE_BLUETOOTH = 1,
    ID_TAG_SOURCE_NFC = 2,
    ID_TAG_SOURCE_BARCODE = 3,
    ID_TAG_SOURCE_SMARTCARD = 4,
    ID_TAG_SOURCE_MIFARE = 5,
    ID_TAG_SOURCE_DESFIRE = 6,
    ID_TAG_SOURCE_ISO15693 = 7,
    ID_TAG_SOURCE_ICLASS = 8,
    ID_TAG_SOURCE_VOSKCARD = 9,
    ID_TAG_SOURCE_LEGICFS = 10,
    ID_TAG_SOURCE_FELICA = 11,
    ID_TAG_SOURCE_WALLET = 12,
    ID_TAG_SOURCE_EMVCO = 13,
    ID_TAG_SOURCE_UNKNOWN = 255,
};
using TTagSource = uint8_t;

// Identification type codes that the description decodes or that the list treats apart.
constexpr uint8_t ID_TAG_TYPE_ORVAN_QB = 78;  // 'N'
constexpr uint8_t ID_TAG_TYPE_WIEGAND = 87;   // 'W'
constexpr uint8_t ID_TAG_TYPE_TEXT = 128;     // the bytes are characters, not binary

// Room for the identification bytes: a message of at most 2048 bytes less its source and type.
constexpr int TAG_ID_SIZE = 2048;
constexpr int TAG_ID_MAX = TAG_ID_SIZE - 2;
constexpr int TAG_DESCRIPTION_MAX = 255;

// One identification. A plain value: copied whole into and out of the tag list.
struct TTagInfo {
    int32_t identcount = 0;   // how often it has been received (the tag list counts)
    TTagSource src = 0;
    uint8_t typ = 0;
    int32_t idlen = 0;        // valid bytes in id
    std::array<uint8_t, TAG_ID_SIZE> id{};
    QString description;      // at most TAG_DESCRIPTION_MAX characters
};

// A record from a buffer laid out as source byte, type byte, identification bytes. Missing
// leading bytes stay 0; identification bytes beyond TAG_ID_MAX are cut off; the description
// is filled in.
TTagInfo BytesToTagInfo(const uint8_t *bytes, int count);
// The description: the fixed text of the type, with ORVAN QB badges and 26- and 40-bit Wiegand
// numbers decoded.
QString TagInfoDescription(const TTagInfo &tag);
// "PROX-LF", "BLE", ...; empty for the smart card source, 255 and anything above 13.
QString TagSourceName(TTagSource src);
// The short name of a type code ("RAW", "WIEGAND", ...); empty for codes that have none.
QString TagTypeName(uint8_t typ);
// The identification bytes as the list shows them: characters for a text identification,
// otherwise upper-case hex pairs with one blank between bytes.
QString TagIdText(const TTagInfo &tag);

// The program-wide tables that identifications are read with belong to the configuration pages
// (the customer codes, the ID-source lookup table). A lookup set here takes their place (tests,
// tools with tables of their own).
struct TTagLookups {
    // The text of one customer code ("CF010", "GF007"); empty when it has none.
    std::function<QString(uint8_t kind, uint16_t code)> CustCodeText;
    // The source whose lookup table entry equals `value`, 255 when none does.
    std::function<uint8_t(int value)> IDSourceTableFind;
};
TTagLookups &TagLookups();

// Through TagLookups(), with the fallbacks described there.
QString TagCustCodeText(uint8_t kind, uint16_t code);
uint8_t TagSourceFind(int value);
