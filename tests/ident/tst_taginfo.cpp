// Identification records: building one from received bytes, the names of sources and types and
// the descriptions that decode ORVAN QB badges and Wiegand numbers.
#include "TestRegistry.h"

#include "ident/UTagInfo.h"
#include "util/UTools.h"

#include "pages/UCustCodes.h"
#include "pages/UIDSources.h"

namespace {

// A record from hex text laid out as source, type, identification bytes.
TTagInfo FromHex(const char *hex)
{
    // fromHex turns "050004A1" into the bytes 05 00 04 A1, which is source 5, type 0 and ID 04 A1.
    const QByteArray b = QByteArray::fromHex(hex);
    return BytesToTagInfo(reinterpret_cast<const uint8_t *>(b.constData()), int(b.size()));
}

// Customer texts as the customer-code table would give them, for the kinds the test uses.
struct TFakeCustomerCodes {
    // Installs a customer-code lookup on the shared TagLookups object. Kind 8 gives GF plus the
    // code in three digits, kind 4 with code 0x15A0 gives CF010, and anything else gives an empty
    // text.
    TFakeCustomerCodes()
    {
        TagLookups().CustCodeText = [](uint8_t kind, uint16_t code) {
            if (kind == 8)
                return QString::asprintf("GF%03d", code);
            if (kind == 4 && code == 0x15A0)
                return QStringLiteral("CF010");
            return QString();
        };
    }
    // Restores the default lookups, and this runs even when a QCOMPARE returns early.
    ~TFakeCustomerCodes() { TagLookups() = TTagLookups(); }
};

} // namespace

class TestTagInfo : public QObject {
    Q_OBJECT
private slots:
    // sourceLookup replaces a lookup without any guard, so each test ends by restoring the
    // defaults.
    void cleanup() { TagLookups() = TTagLookups(); }

    void description_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("description");
        // Wiegand 26: parity, facility code 12, card 345, parity (both parity bits set, so that
        // dropping them is seen), right-aligned in bytes 7 to 10.
        QTest::newRow("wiegand 26-bit") << QByteArray("0557" "1A000000000000" "021802B3") << "Wiegand 26-bit FC12 - 00345";
        // The first ID byte is the bit count (0x1A = 26). In 021802B3, the low 26 bits are parity,
        // 0000 1100 = 12, 0x0159 = 345, then parity. A byte after the eleventh is ignored.
        QTest::newRow("wiegand 26-bit, surplus byte") << QByteArray("0557" "1A000000000000" "021802B3" "FF") << "Wiegand 26-bit FC12 - 00345";
        // Here 0x28 = 40 bits. In the 40-bit value 007B01C800, 007B gives FC 123 and 01C8 gives
        // 456, and all FF gives 65535 for both, so each field is 16 bits wide.
        QTest::newRow("wiegand 40-bit") << QByteArray("0557" "28" "0000000000" "007B01C8" "00") << "Wiegand 40-bit FC123 - 00456";
        QTest::newRow("wiegand 40-bit, top values") << QByteArray("0557" "28" "0000000000" "FFFFFFFF" "00") << "Wiegand 40-bit FC65535 - 65535";
        // With 11 ID bytes, 0x22 = 34 bits is named but not decoded. With fewer than 11 ID bytes,
        // or none, only "Wiegand" is given.
        QTest::newRow("wiegand 34-bit, 11 bytes") << QByteArray("0557" "22" "00000000000000000000") << "Wiegand 34-bit";
        QTest::newRow("wiegand, 10 bytes") << QByteArray("0557" "1A" "000000000000021802") << "Wiegand";
        QTest::newRow("wiegand, no bytes") << QByteArray("0557") << "Wiegand";
        // For type 0x4E = 78 the ID is a kind byte, a two-byte customer code, two zero bytes and
        // then a five-byte number. With only 9 ID bytes the number is incomplete, so just the type
        // name is given.
        QTest::newRow("orvan qb, 9 bytes") << QByteArray("054E" "080007" "0000" "01000000") << "ORVAN QB";
        // 0100000000 is 2^32 = 4294967296, printed in full. 1C8 = 456 is padded to five digits.
        // FFFFFFFFFF = 1099511627775 ignores the trailing AA. An unknown code gives an empty name,
        // so two spaces follow "QB".
        QTest::newRow("orvan qb, 40-bit number") << QByteArray("054E" "080007" "0000" "0100000000") << "ORVAN QB GF007 - 4294967296";
        QTest::newRow("orvan qb, short number padded") << QByteArray("054E" "0415A0" "0000" "00000001C8") << "ORVAN QB CF010 - 00456";
        QTest::newRow("orvan qb, largest number") << QByteArray("054E" "080001" "0000" "FFFFFFFFFF" "AA") << "ORVAN QB GF001 - 1099511627775";
        QTest::newRow("orvan qb, unknown customer code") << QByteArray("054E" "040001" "0000" "0000000001") << "ORVAN QB  - 00001";
        QTest::newRow("raw") << QByteArray("050004A1B2C3") << "RAW HEX DATA";
        QTest::newRow("uid64") << QByteArray("0508AA") << "UID64";
        QTest::newRow("uuid") << QByteArray("0110AA") << "UUID";
        QTest::newRow("em4200") << QByteArray("0045AA") << "EM4200 (or compatible)";
        QTest::newRow("orvan tk40") << QByteArray("004FAA") << "ORVAN TK40";
        // Q-PARK and the unnamed types 5 and 255 have no description.
        QTest::newRow("q-park") << QByteArray("0051AA") << "";
        QTest::newRow("traxid") << QByteArray("005AAA") << "TRAXID BADGE";
        QTest::newRow("text") << QByteArray("038041") << "TEXT STRING";
        QTest::newRow("type 5") << QByteArray("0505AA") << "";
        QTest::newRow("type 255") << QByteArray("05FFAA") << "";
    }
    void description()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, description);
        TFakeCustomerCodes codes;
        const TTagInfo tag = FromHex(bytes.constData());
        // The description is filled in when the record is built, and it must equal what
        // TagInfoDescription computes again from the fields.
        QCOMPARE(tag.description, description);
        QCOMPARE(TagInfoDescription(tag), description);
    }

    void typeNames_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("0") << 0 << "RAW";
        QTest::newRow("8") << 8 << "UID64";
        QTest::newRow("16") << 16 << "UUID";
        QTest::newRow("E") << 69 << "EM4200";
        QTest::newRow("N") << 78 << "ORVAN QB";
        QTest::newRow("O") << 79 << "ORVAN TK40";
        QTest::newRow("Q") << 81 << "Q-PARK";
        QTest::newRow("W") << 87 << "WIEGAND";
        QTest::newRow("Z") << 90 << "TRAXID";
        QTest::newRow("128") << 128 << "TEXT";
        // Codes without a name give an empty text.
        QTest::newRow("5") << 5 << "";
        QTest::newRow("255") << 255 << "";
    }
    void typeNames()
    {
        QFETCH(int, type);
        QFETCH(QString, name);
        QCOMPARE(TagTypeName(uint8_t(type)), name);
    }

    void sourceNames_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("name");
        // Index 4 has no name, and neither do 14 and 255.
        const char *const names[] = {"PROX-LF", "BLE", "NFC", "BARCODE", "", "MIFARE", "DESFIRE",
                                     "ISO15693", "ICLASS", "VOSKCARD", "LEGIC", "FELICA", "WALLET", "EMVCO"};
        for (int i = 0; i < 14; ++i)
            QTest::addRow("%d", i) << i << QString::fromLatin1(names[i]);
        QTest::newRow("14") << 14 << "";
        QTest::newRow("255 unknown") << 255 << "";
    }
    void sourceNames()
    {
        QFETCH(int, source);
        QFETCH(QString, name);
        QCOMPARE(TagSourceName(TTagSource(source)), name);
    }

    void enumeratorsMatchTheirNames()
    {
        QCOMPARE(TagSourceName(ID_TAG_SOURCE_PROXREADER), QStringLiteral("PROX-LF"));
        QCOMPARE(TagSourceName(ID_TAG_SOURCE_MIFARE), QStringLiteral("MIFARE"));
        QCOMPARE(TagSourceName(ID_TAG_SOURCE_LEGICFS), QStringLiteral("LEGIC"));
        QCOMPARE(TagSourceName(ID_TAG_SOURCE_EMVCO), QStringLiteral("EMVCO"));
        // The enumerators hold the same numbers the name table is indexed by, and unknown is 255.
        QCOMPARE(int(ID_TAG_SOURCE_UNKNOWN), 255);
    }

    void recordLayout_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("src");
        QTest::addColumn<int>("typ");
        QTest::addColumn<QByteArray>("id");
        // With fewer than three bytes the ID is empty, and a missing source or type reads as 0.
        QTest::newRow("no bytes") << QByteArray() << 0 << 0 << QByteArray();
        QTest::newRow("source only") << QByteArray("07") << 7 << 0 << QByteArray();
        QTest::newRow("exactly 2 bytes") << QByteArray("0580") << 5 << 128 << QByteArray();
        QTest::newRow("one id byte") << QByteArray("FF00AB") << 255 << 0 << QByteArray("AB");
        QTest::newRow("four id bytes") << QByteArray("050004A1B2C3") << 5 << 0 << QByteArray("04A1B2C3");
    }
    void recordLayout()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, src);
        QFETCH(int, typ);
        QFETCH(QByteArray, id);
        const TTagInfo tag = FromHex(bytes.constData());
        const QByteArray want = QByteArray::fromHex(id);
        QCOMPARE(tag.identcount, 0);
        QCOMPARE(int(tag.src), src);
        QCOMPARE(int(tag.typ), typ);
        QCOMPARE(int(tag.idlen), int(want.size()));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(tag.id.data()), tag.idlen), want);
        // Nothing behind the identification bytes.
        for (int i = tag.idlen; i < TAG_ID_SIZE; ++i)
            QCOMPARE(int(tag.id[size_t(i)]), 0);
    }

    // A caller that passes more than the record holds gets the bytes cut at its size; a
    // negative count or no buffer gives an empty record. Neither writes past the record.
    void oversizedAndBadBuffers()
    {
        // These are 3000 bytes: source 5, type 0, then 2998 ID bytes of 0x5A. Only TAG_ID_MAX of
        // them are kept, and the entry at index TAG_ID_MAX stays 0.
        QByteArray big(3000, '\x5A');
        big[0] = 5;
        big[1] = 0;
        const TTagInfo cut = BytesToTagInfo(reinterpret_cast<const uint8_t *>(big.constData()), int(big.size()));
        QCOMPARE(int(cut.idlen), TAG_ID_MAX);
        QCOMPARE(int(cut.id[TAG_ID_MAX - 1]), 0x5A);
        QCOMPARE(int(cut.id[TAG_ID_MAX]), 0);

        // A count of -5 or a null buffer gives all fields 0.
        const TTagInfo negative = BytesToTagInfo(reinterpret_cast<const uint8_t *>(big.constData()), -5);
        QCOMPARE(int(negative.idlen), 0);
        QCOMPARE(int(negative.src), 0);
        const TTagInfo none = BytesToTagInfo(nullptr, 10);
        QCOMPARE(int(none.idlen), 0);
    }

    void idText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("hex with blanks") << QByteArray("050004A1B2C3") << "04 A1 B2 C3";
        QTest::newRow("one byte") << QByteArray("0500AB") << "AB";
        // Type 0x80 IDs are shown as characters decoded as Windows-1252, so 80 becomes € and E9
        // becomes é. Other types are shown as hex pairs with blanks.
        QTest::newRow("text as characters") << QByteArray("0380" "414243") << "ABC";
        QTest::newRow("text, Windows-1252") << QByteArray("0380" "80E9") << QString::fromUtf8("€é");
        QTest::newRow("empty") << QByteArray("0500") << "";
    }
    void idText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(TagIdText(FromHex(bytes.constData())), text);
    }

    // A badge's customer code and a message's source go through the pages' own tables.
    void programTables()
    {
        // No fake lookup is installed here and cleanup has reset TagLookups, so these texts come
        // from the real customer-code table.
        QCOMPARE(FromHex("054E" "040000" "0000" "0000000001").description, QStringLiteral("ORVAN QB CF881 - 00001"));
        QCOMPARE(FromHex("054E" "0615A5" "0000" "0000000001").description, QStringLiteral("ORVAN QB DF0105 - 00001"));
        // Both lookups run and the table is restored before any QCOMPARE. A failing QCOMPARE
        // returns at once and would otherwise leave the table changed for later tests.
        const auto saved = IDSourceTable;
        IDSourceTable[ID_TAG_SOURCE_MIFARE] = 0x42;
        // TagSourceFind searches the table's values and returns the index. 0x42 now sits at
        // MIFARE's index, so 5 is no longer found and gives 255.
        const int found = TagSourceFind(0x42);
        const int gone = TagSourceFind(5);
        IDSourceTable = saved;
        QCOMPARE(found, int(ID_TAG_SOURCE_MIFARE));
        QCOMPARE(gone, 255);
    }

    // Without the pages' table the lookup is the reader's default (entry i = i); with it, the
    // table decides.
    void sourceLookup()
    {
        // With the default lookups, 9 and 15 come back as themselves, while 0x20 and -1 give 255.
        QCOMPARE(int(TagSourceFind(9)), 9);
        QCOMPARE(int(TagSourceFind(15)), 15);
        QCOMPARE(int(TagSourceFind(0x20)), 255);
        QCOMPARE(int(TagSourceFind(-1)), 255);
        // Once a lookup is installed it alone decides, so even 9 now gives 255.
        TagLookups().IDSourceTableFind = [](int v) { return uint8_t(v == 0x42 ? 5 : 255); };
        QCOMPARE(int(TagSourceFind(0x42)), 5);
        QCOMPARE(int(TagSourceFind(9)), 255);
    }
};

ZTEST_REGISTER(TestTagInfo)
#include "tst_taginfo.moc"
