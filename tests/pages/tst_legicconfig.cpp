// The LEGIC page without a window: defaults, commands (only for ZENTA readers), replies as far
// as they reach, the switch, the usage text, the INI section and what the controls would make
// of odd field values.
#include "TestRegistry.h"

#include "pages/UConfigLegic.h"
#include "pages/UHeadlessPage.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"

#include <QtTest>

namespace {

// Twelve zero bytes as hex text, the size of an empty stamp in a search record.
const QString Zeros12 = QString(24, '0');
// The write list a fresh model gives a ZENTA reader, in order: the variant byte under 0480, search
// records 00 to 02 under 0481, windows 00 to 02 under 0482, and the shared byte 0420 last. Each
// entry is the code's four hex digits followed by the payload. List positions 1 to 3 therefore
// hold searches and 4 to 6 hold windows, which is what replies_data relies on.
const QStringList DefaultWrites{
    "048007",
    "048100" "03400000" + Zeros12 + "00",
    "048101" "00400000" + Zeros12 + "00",
    "048102" "00400000" + Zeros12 + "00",
    "048200" "013000000000",
    "048201" "003000000000",
    "048202" "003000000000",
    "042000",
};

// Starts from an empty list so only this model's commands are compared.
QStringList writes(const TLegicConfig &model)
{
    QStringList list;
    model.PrepareTransmit(list);
    return list;
}

void load(TConfigModel &model, const QStringList &lines)
{
    TMemIniFile F;
    // The section header is prepended here, so callers pass bare key=value lines of that one
    // section.
    F.SetStrings(QStringList{"[FrameLegic]"} + lines);
    model.LoadConfig(F);
}

// Dumps the saved section as key=value lines in ReadSection order, so two models can be compared
// whole or searched for one entry.
QStringList saved(const TConfigModel &model)
{
    TMemIniFile F;
    model.SaveConfig(F);
    QStringList out;
    for (const QString &key : F.ReadSection("FrameLegic"))
        out << key + '=' + F.ReadString("FrameLegic", key, QString());
    return out;
}

void receive(TConfigModel &model, int cmd, const QString &hex)
{
    // Hands OnReceive both the hex text and its decoded bytes, as a reader line would arrive; an
    // empty string gives zero bytes.
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    model.OnReceive(cmd, hex, reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
}

} // namespace

// Page-level slots go through THeadlessPage, so Controls2Config, SetState, GetState and
// GetReportUse run against the model without a window.
class TestLegicConfig : public QObject {
    Q_OBJECT
private slots:
    // Globals are reset before every slot and every data row, so a reader type set by one row
    // cannot leak into the next. Slots that never set ReaderType run with the reset value.
    void init() { ResetGlobals(); }

    // Only a ZENTA reader has LEGIC: any other reader gets nothing from this page, not even
    // its share of the shared byte.
    void defaultWriteCommands_data()
    {
        QTest::addColumn<int>("readerType");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no reader") << 0 << QStringList{};
        QTest::newRow("VOSK DX") << 1 << QStringList{};
        // Reader types 0, 1 and 8 stand for the non-ZENTA readers; both ZENTA variants, 9 and 10,
        // get the full list.
        QTest::newRow("VOSK Smart - TRAXID (OSDP)") << 8 << QStringList{};
        QTest::newRow("ZENTA") << 9 << DefaultWrites;
        QTest::newRow("ZENTA (OSDP)") << 10 << DefaultWrites;
    }
    void defaultWriteCommands()
    {
        QFETCH(int, readerType);
        QFETCH(QStringList, expected);
        ReaderType = uint8_t(readerType);
        TLegicConfig model;
        QCOMPARE(writes(model), expected);
        // The name matches the section that load and saved read and write.
        QCOMPARE(model.ComponentName(), QString("FrameLegic"));
    }

    // The default shows every variant off, so the controls send no variant either.
    void defaultsAsTheControlsSendThem()
    {
        ReaderType = 9;
        THeadlessPage page(std::make_unique<TLegicConfig>());
        // Copies what the controls show back into the model: the model's default variant byte 07
        // becomes 00, while the records and the shared byte come through unchanged.
        page.Controls2Config();
        QStringList expected = DefaultWrites;
        expected[0] = "048000";
        QStringList list;
        page.PrepareTransmit(list);
        QCOMPARE(list, expected);
        // With no variant on, the page reports itself off and every variant as 0.
        QCOMPARE(page.GetState(), 0);
        QCOMPARE(page.GetReportUse(), QString("LEGIC15693:0;LEGIC14443:0;PRIME:0"));
    }

    void readCommands_data()
    {
        QTest::addColumn<int>("readerType");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("expected");
        // Reads carry only the code and, for records, the index byte, with no payload.
        const QStringList all{"0480", "048100", "048101", "048102", "048200", "048201", "048202"};
        QTest::newRow("no reader") << 0 << QStringList{} << QStringList{};
        // A non-ZENTA reader leaves the list exactly as it was given.
        QTest::newRow("VOSK Smart") << 3 << QStringList{"0460"} << QStringList{"0460"};
        // The shared read 0420 goes after this page's own reads, and only if the list lacks it. In
        // the last row it is already first, so the seven own reads follow it and no second 0420
        // appears.
        QTest::newRow("ZENTA") << 9 << QStringList{} << all + QStringList{"0420"};
        QTest::newRow("shared byte already read") << 10 << QStringList{"0420"} << QStringList{"0420"} + all;
    }
    void readCommands()
    {
        QFETCH(int, readerType);
        QFETCH(QStringList, before);
        QFETCH(QStringList, expected);
        ReaderType = uint8_t(readerType);
        TLegicConfig model;
        QStringList list = before;
        model.PrepareReceive(list);
        QCOMPARE(list, expected);
    }

    void replies_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QStringList>("expected");
        // Expected result: the defaults with one entry replaced.
        auto with = [](int index, const QString &command) {
            QStringList l = DefaultWrites;
            l[index] = command;
            return l;
        };
        QTest::newRow("0480") << 0x480 << "05" << with(0, "048005");
        QTest::newRow("0480 empty") << 0x480 << "" << DefaultWrites;
        // A code with 5 as its top hex digit is a refusal: the payload is ignored and the defaults
        // stay.
        QTest::newRow("0480 refused") << 0x5480 << "05" << DefaultWrites;
        // Index 01 is the second search, held at list position 2 because position 0 is 0480. The
        // five bytes given overwrite the record's four header bytes and its first stamp byte. The
        // other eleven stamp bytes and the last byte keep their zeros.
        QTest::newRow("0481 index and 5 bytes: only those of search 2")
            << 0x481 << "010350070102" << with(2, "048101" "0350070102" + Zeros12);
        QTest::newRow("0481 whole record")
            << 0x481 << "020340110C" "A1A2A3A4A5A6A7A8A9AAABAC" "0C"
            << with(3, "048102" "0340110C" "A1A2A3A4A5A6A7A8A9AAABAC" "0C");
        // After the index a record is seventeen bytes: four header bytes, twelve stamp bytes and
        // one last byte. The extra FFFF beyond that is dropped.
        QTest::newRow("0481 longer than the record")
            << 0x481 << "00" "01500203" "112233000000000000000000" "05" "FFFF"
            << with(1, "048100" "01500203" "112233000000000000000000" "05");
        // A reply with only an index, or with an index past the three records (3 or 255), changes
        // nothing.
        QTest::newRow("0481 index only") << 0x481 << "01" << DefaultWrites;
        QTest::newRow("0481 index 3") << 0x481 << "0301" << DefaultWrites;
        QTest::newRow("0481 index 255") << 0x481 << "FF01" << DefaultWrites;
        // A window reply copies its six bytes as given; the address pair 0201 keeps this order
        // because the record already holds it low byte first.
        QTest::newRow("0482 address low byte first")
            << 0x482 << "02" "02210201" "4003" << with(6, "048202" "022102014003");
        // A short window reply overwrites only its first byte, here 07; the rest keep the default
        // 3000000000.
        QTest::newRow("0482 two bytes") << 0x482 << "0107" << with(5, "048201" "073000000000");
        QTest::newRow("0482 index 3") << 0x482 << "0307" << DefaultWrites;
        // The shared byte is kept as received, FF included, not reduced to this page's bits.
        QTest::newRow("0420 stored whole") << 0x420 << "FF" << with(7, "0420FF");
        // A line without a code (-1) is ignored.
        QTest::newRow("line without code") << -1 << "05" << DefaultWrites;
    }
    void replies()
    {
        QFETCH(int, cmd);
        QFETCH(QString, payload);
        QFETCH(QStringList, expected);
        ReaderType = 9;
        TLegicConfig model;
        receive(model, cmd, payload);
        QCOMPARE(writes(model), expected);
    }

    // "Unique ID" with size, left aligned is 2; the window's address goes low byte first.
    void uidDataTypes()
    {
        QCOMPARE(int(TLegicConfig::UidDataType(true, true)), 2);
        QCOMPARE(int(TLegicConfig::UidDataType(true, false)), 3);
        QCOMPARE(int(TLegicConfig::UidDataType(false, true)), 4);
        QCOMPARE(int(TLegicConfig::UidDataType(false, false)), 5);
        // Record packs AMap, DTyp, the 16-bit DAdr low byte first, DLen and one last byte, zero
        // here. So 0x0102 becomes 02 01, giving 010202010400.
        TLegicWindow w;
        w.AMap = 1;
        w.DTyp = 2;
        w.DAdr = 0x0102;
        w.DLen = 4;
        const auto r = w.Record();
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.data()), 6).toHex().toUpper(), QByteArray("010202010400"));
    }

    void switchOffAndOnRestores_data()
    {
        QTest::addColumn<int>("options");
        // RFIDOptions picks variants by bit: 7 gives all three, 4 Prime alone, 3 the two Advant
        // ones.
        QTest::newRow("all three") << 7;
        QTest::newRow("Prime only") << 4;
        QTest::newRow("both Advant") << 3;
    }
    void switchOffAndOnRestores()
    {
        QFETCH(int, options);
        ReaderType = 9;
        THeadlessPage page(std::make_unique<TLegicConfig>());
        auto &model = static_cast<TLegicConfig &>(page.Model());
        // EnableFlagsHF=64 is the LEGIC bit that survives the controls in normalize_data; together
        // with any variant the page counts as on.
        load(model, {"EnableFlagsHF=64", QString("RFIDOptions=%1").arg(options)});
        page.Controls2Config();
        QCOMPARE(page.GetState(), 1);
        const QStringList on = writes(model);
        // 128 switches off: the variant byte and the shared byte both become 00.
        page.SetState(128);
        QCOMPARE(page.GetState(), 0);
        QCOMPARE(writes(model).first(), QString("048000"));
        QCOMPARE(writes(model).last(), QString("042000"));
        page.SetState(128); // a second "off" forgets nothing
        // 129 switches on again and must restore exactly the commands from before the first off.
        page.SetState(129);
        QCOMPARE(writes(model), on);
    }

    // Nothing switched off before: switching on turns on all three variants.
    void switchOnFromDefaults()
    {
        // Runs with the reset ReaderType. From the all-off defaults there is nothing to restore,
        // so switching on sets every variant.
        THeadlessPage page(std::make_unique<TLegicConfig>());
        page.Controls2Config();
        page.SetState(129);
        QCOMPARE(page.GetState(), 1);
        QCOMPARE(page.GetReportUse(), QString("LEGIC15693:1;LEGIC14443:1;PRIME:1"));
    }

    // What the controls make of the fields, field by field.
    void normalize_data()
    {
        QTest::addColumn<QStringList>("ini");
        QTest::addColumn<QStringList>("changes"); // key=value of the saved section after the round trip
        // The LEGIC bit and the variants stand or fall together. 48 lacks the 0x40 bit and option
        // 8 is no known variant, so both rows end with both fields 0. With 255 and 255, only 64
        // and 7 are kept.
        QTest::newRow("variant bits without the LEGIC bit") << QStringList{"EnableFlagsHF=48", "RFIDOptions=7"}
                                                            << QStringList{"EnableFlagsHF=0", "RFIDOptions=0"};
        QTest::newRow("LEGIC bit without a variant") << QStringList{"EnableFlagsHF=64", "RFIDOptions=8"}
                                                     << QStringList{"EnableFlagsHF=0", "RFIDOptions=0"};
        QTest::newRow("other pages' bits and unknown variants") << QStringList{"EnableFlagsHF=255", "RFIDOptions=255"}
                                                                << QStringList{"EnableFlagsHF=64", "RFIDOptions=7"};
        // The segment type decides the stamp length: type 0 forces 0, 80 forces 5, 64 keeps the
        // loaded length, and an unknown 65 is kept along with its length.
        QTest::newRow("any segment type forces stamp length 0")
            << QStringList{"SearchPattern0_STyp=0", "SearchPattern0_PSL=7"} << QStringList{"SearchPattern0_PSL=0"};
        QTest::newRow("access segment forces stamp length 5")
            << QStringList{"SearchPattern1_STyp=80", "SearchPattern1_PSL=2"} << QStringList{"SearchPattern1_PSL=5"};
        QTest::newRow("data segment keeps the stamp length")
            << QStringList{"SearchPattern2_STyp=64", "SearchPattern2_PSL=9"} << QStringList{"SearchPattern2_PSL=9"};
        QTest::newRow("unknown mode and segment type are kept")
            << QStringList{"SearchPattern0_Mode=2", "SearchPattern0_STyp=65", "SearchPattern0_PSL=3"}
            << QStringList{"SearchPattern0_Mode=2", "SearchPattern0_STyp=65", "SearchPattern0_PSL=3"};
        // Values past what the lists offer drop to their top: 200 becomes 126 for SNum and 99
        // becomes 64 for DLen.
        QTest::newRow("segment number and lengths to their lists")
            << QStringList{"SearchPattern0_SNum=200", "DataWindow1_DLen=99"}
            << QStringList{"SearchPattern0_SNum=126", "DataWindow1_DLen=64"};
        // Out-of-range box values end as 7 for AMap and 3 for UFlg.
        QTest::newRow("allocation and UID flags to their boxes")
            << QStringList{"DataWindow0_AMap=255", "DataWindow0_UFlg=255"}
            << QStringList{"DataWindow0_AMap=7", "DataWindow0_UFlg=3"};
        QTest::newRow("every data type is kept")
            << QStringList{"DataWindow0_DTyp=2", "DataWindow1_DTyp=33", "DataWindow2_DTyp=17"}
            << QStringList{"DataWindow0_DTyp=2", "DataWindow1_DTyp=33", "DataWindow2_DTyp=17"};
    }
    void normalize()
    {
        QFETCH(QStringList, ini);
        QFETCH(QStringList, changes);
        THeadlessPage page(std::make_unique<TLegicConfig>());
        load(page.Model(), ini);
        page.Controls2Config();
        const QStringList after = saved(page.Model());
        // Only the listed entries are checked; other keys of the saved section are free to differ
        // from the input.
        for (const QString &c : changes)
            QVERIFY2(after.contains(c), qPrintable(c + " in " + after.join(';')));
    }

    // The stamp: its used bytes in the file, their count is its length; more than twelve
    // bytes are cut to twelve, from a file and from the edit.
    void stamp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("record");
        // The record is the length byte plus twelve stamp bytes, unused ones zero. For example,
        // A1B2C3 gives 03, the three bytes, then nine zero bytes (18 hex zeros).
        QTest::newRow("empty") << "" << "00" + Zeros12;
        QTest::newRow("three bytes") << "A1B2C3" << "03A1B2C3" + QString(18, '0');
        QTest::newRow("twelve") << "0102030405060708090A0B0C" << "0C0102030405060708090A0B0C";
        QTest::newRow("thirteen cut") << "0102030405060708090A0B0C0D" << "0C0102030405060708090A0B0C";
    }
    void stamp()
    {
        QFETCH(QString, text);
        QFETCH(QString, record);
        ReaderType = 9;
        TLegicConfig fromFile;
        TMemIniFile F;
        F.SetStrings({"[FrameLegic]", "SearchPattern0_SStr=" + text});
        // CheckConfig accepts every text here, even the thirteen-byte one; the cut happens on
        // load.
        QVERIFY(fromFile.CheckConfig(F).isEmpty());
        fromFile.LoadConfig(F);
        // mid(6 + 6, 26) skips the code, the index and the first three header bytes, landing on
        // the length byte. It then takes that byte and the twelve stamp bytes as 26 hex digits.
        QCOMPARE(writes(fromFile)[1].mid(6 + 6, 26), record);
        TLegicConfig fromEdit;
        fromEdit.SetStampText(0, text);
        QCOMPARE(writes(fromEdit)[1].mid(6 + 6, 26), record);
        // The edit keeps only the first 24 hex digits, that is twelve bytes.
        QCOMPARE(fromEdit.StampText(0), text.left(24));
    }

    // Save and load again: every field the same, and the same commands.
    void iniRoundTrip()
    {
        ReaderType = 9;
        TLegicConfig first;
        // Each receive plays one reader reply, so the model holds values no default has: search 0
        // with a five-byte stamp, search 2 with a two-byte stamp, and three distinct windows.
        receive(first, 0x420, "40");
        receive(first, 0x480, "06");
        receive(first, 0x481, "00" "03500A05" "0102030405" + QString(14, '0') + "05");
        receive(first, 0x481, "01" "01000000" + Zeros12 + "00");
        receive(first, 0x481, "02" "03407E02" "ABCD" + QString(20, '0') + "0C");
        receive(first, 0x482, "00" "03030000" "0002");
        receive(first, 0x482, "01" "0221FFFF" "4000");
        receive(first, 0x482, "02" "04300201" "1001");
        TMemIniFile F;
        first.SaveConfig(F);
        QVERIFY(first.CheckConfig(F).isEmpty());
        // Only the used stamp bytes go to the file: five, not the whole twelve-byte buffer.
        QCOMPARE(F.ReadString("FrameLegic", "SearchPattern0_SStr", QString()), QString("0102030405"));
        // Window 2 received address bytes 02 01, low byte first, so the file holds 0x0102 = 258.
        QCOMPARE(F.ReadString("FrameLegic", "DataWindow2_DAdr", QString()), QString("258"));
        TLegicConfig second;
        second.LoadConfig(F);
        QCOMPARE(saved(second), saved(first));
        QCOMPARE(writes(second), writes(first));
        // After the round trip the window command is rebuilt from the file with the same bytes as
        // received.
        QCOMPARE(writes(second)[6], QString("048202" "043002011001"));
    }
};

ZTEST_REGISTER(TestLegicConfig)
#include "tst_legicconfig.moc"
