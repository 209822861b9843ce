// The barcode page without a window: defaults, commands (DX and ZENTA readers only), the start
// and end bytes both ways, the INI section with its defaults, and the QR test as a table of
// samples and settings.
#include "TestRegistry.h"

#include "pages/UConfigBarcode.h"
#include "pages/UHeadlessPage.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"

#include <QtTest>

namespace {

// Eighteen hex digits make one empty nine-byte string payload: a zero start or end byte followed
// by eight zero string bytes.
const QString NoAffix = QString(18, '0');
// These are the writes a fresh model sends: flag byte 01, then the start (0461) and end (0462)
// payloads with no string and no option.
const QStringList DefaultWrites{"046001", "0461" + NoAffix, "0462" + NoAffix};

// Returns exactly what PrepareTransmit puts in a new list, so tests can compare whole command
// lists in one QCOMPARE.
QStringList writes(const TBarcodeConfig &model)
{
    QStringList list;
    model.PrepareTransmit(list);
    return list;
}

// Builds the page's section in memory from "key=value" pieces split on '|'. Empty pieces are
// skipped, so an empty string loads an empty [FrameBarcode] section and every key takes its
// default.
void load(TConfigModel &model, const QString &keys)
{
    TMemIniFile F;
    QStringList lines{"[FrameBarcode]"};
    for (const QString &kv : keys.split('|', Qt::SkipEmptyParts))
        lines << kv;
    F.SetStrings(lines);
    model.LoadConfig(F);
}

// Hands the model both the hex text and its decoded bytes, as a reader reply would arrive. For
// example, "85" followed by 16 hex digits becomes 9 bytes with a size of 9.
void receive(TConfigModel &model, int cmd, const QString &hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    model.OnReceive(cmd, hex, reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
}

} // namespace

class TestBarcodeConfig : public QObject {
    Q_OBJECT
private slots:
    // ReaderType and ReaderCapabilities are globals that several tests set, so they are reset
    // before every test function to keep one row from leaking into the next.
    void init() { ResetGlobals(); }

    void defaultWriteCommands_data()
    {
        QTest::addColumn<int>("readerType");
        QTest::addColumn<int>("capabilities");
        QTest::addColumn<QStringList>("expected");
        // This row expects a flag byte of 00 instead of 01, with the same start and end payloads.
        // Its capability byte 0xF7 differs from 255 only in bit 0x08.
        QStringList off = DefaultWrites;
        off[0] = "046000";
        QTest::newRow("no reader") << 0 << 255 << QStringList{};
        QTest::newRow("VOSK DX") << 1 << 255 << DefaultWrites;
        QTest::newRow("VOSK DX - TRAXID (OSDP)") << 6 << 255 << DefaultWrites;
        QTest::newRow("VOSK Smart") << 3 << 255 << QStringList{};
        QTest::newRow("VOSK Smart - TRAXID") << 7 << 255 << QStringList{};
        QTest::newRow("ZENTA") << 9 << 255 << DefaultWrites;
        QTest::newRow("ZENTA without scanner") << 10 << 0xF7 << off;
    }
    void defaultWriteCommands()
    {
        QFETCH(int, readerType);
        QFETCH(int, capabilities);
        QFETCH(QStringList, expected);
        ReaderType = uint8_t(readerType);
        ReaderCapabilities = uint8_t(capabilities);
        TBarcodeConfig model;
        // Reader types with no barcode commands yield an empty list. A model built under such a
        // type sends and asks nothing.
        QCOMPARE(writes(model), expected);
        QStringList reads;
        model.PrepareReceive(reads);
        // Reading back is all or nothing: the three read commands come whenever any write is
        // produced.
        QCOMPARE(reads, expected.isEmpty() ? QStringList{} : QStringList({"0460", "0461", "0462"}));
    }

    void startAndEndBytes_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        // The start byte counts the prefix length in its low bits. For a required prefix, "ID="
        // gives 03 followed by 49 44 3D. An optional string adds 0x20, so "AB" gives 0x20|2 = 22.
        // The suffix byte follows the same rule: ";" gives 01 and "#" gives 21.
        QTest::newRow("required prefix, required suffix")
            << "Prefix=ID=|EnablePrefix=1|Suffix=;|EnableSuffix=1" << "03" "49443D0000000000" << "01" "3B00000000000000";
        QTest::newRow("optional prefix, optional suffix")
            << "Prefix=AB|EnablePrefix2=1|Suffix=#|EnableSuffix2=1" << "22" "4142000000000000" << "21" "2300000000000000";
        // An offset or length sets 0x80 and keeps the number in the low seven bits. So offset 5
        // gives 0x85, length 127 gives 0xFF, and both string fields stay zero.
        QTest::newRow("offset and length") << "EnableOffset=1|Offset=5|EnableDataLen=1|DataLen=127"
                                           << "85" + NoAffix.mid(2) << "FF" + NoAffix.mid(2);
        QTest::newRow("prefix of 8 characters") << "Prefix=ABCDEFGH|EnablePrefix=1" << "08" "4142434445464748"
                                                << "00" + NoAffix.mid(2);
        // A longer string loaded from the file is cut to the eight bytes the payload holds, so ten
        // characters still give 08.
        QTest::newRow("prefix of 10 characters from a file")
            << "Prefix=ABCDEFGHIJ|EnablePrefix=1" << "08" "4142434445464748" << "00" + NoAffix.mid(2);
        // A character above 255 is dropped instead of being truncated. "A€B" is sent as "AB" with
        // length 2.
        QTest::newRow("prefix with characters above 255")
            << QString("Prefix=A\u20ACB|EnablePrefix=1") << "02" "4142000000000000" << "00" + NoAffix.mid(2);
        // With its option off, the byte is 00, yet the string's bytes are still sent.
        QTest::newRow("a string without its option") << "Prefix=AB|Suffix=CD" << "00" "4142000000000000"
                                                      << "00" "4344000000000000";
    }
    void startAndEndBytes()
    {
        QFETCH(QString, ini);
        QFETCH(QString, start);
        QFETCH(QString, end);
        // Type 9 is the ZENTA row of the table above, one of the types that produces the three
        // write commands.
        ReaderType = 9;
        THeadlessPage page(std::make_unique<TBarcodeConfig>());
        load(page.Model(), ini);
        page.Controls2Config();
        QStringList list;
        page.PrepareTransmit(list);
        // Entry 0 is the flag command, so the start and end payloads are entries 1 and 2.
        QCOMPARE(list[1], "0461" + start);
        QCOMPARE(list[2], "0462" + end);
        // What the reader answers with these bytes gives the same settings back.
        TBarcodeConfig back;
        // mid(4) strips the "0461"/"0462" command prefix, leaving only the payload hex that a
        // reply would carry.
        receive(back, 0x461, list[1].mid(4));
        receive(back, 0x462, list[2].mid(4));
        // The flag command is skipped because only the start and end bytes are fed back. The rest
        // must match byte for byte.
        QCOMPARE(writes(back).mid(1), list.mid(1));
    }

    void replies_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QString>("payload");
        // Each row's expected string lists these five fields in this order, joined by commas.
        QTest::addColumn<QString>("fields"); // EnablePrefix, EnablePrefix2, EnableOffset, Offset, Prefix
        QTest::newRow("fixed offset 5") << 0x461 << "85" "4142000000000000" << "0,0,1,5,AB";
        QTest::newRow("optional AB") << 0x461 << "22" "4142000000000000" << "0,1,0,0,AB";
        QTest::newRow("required with gaps") << 0x461 << "03" "41004200430000FF" << "1,0,0,0,ABC\u00ff";
        // 0x20 with a length of 0 switches no optional prefix on, so every field keeps its
        // default.
        QTest::newRow("0x20 is no option") << 0x461 << "20" "0000000000000000" << "0,0,0,0,";
        // A payload one byte short of nine is ignored as a whole, not read partly.
        QTest::newRow("eight bytes are too short") << 0x461 << "85" "41420000000000" << "0,0,0,0,";
        // 0x5461 is not 0x461, and the row expects the reply to change no field.
        QTest::newRow("refused") << 0x5461 << "85" "4142000000000000" << "0,0,0,0,";
    }
    void replies()
    {
        QFETCH(int, cmd);
        QFETCH(QString, payload);
        QFETCH(QString, fields);
        TBarcodeConfig model;
        receive(model, cmd, payload);
        const QString got = QString("%1,%2,%3,%4,%5")
                                .arg(int(model.EnablePrefix))
                                .arg(int(model.EnablePrefix2))
                                .arg(int(model.EnableOffset))
                                .arg(model.Offset)
                                .arg(model.Prefix);
        QCOMPARE(got, fields);
    }

    void flagsReply()
    {
        ReaderType = 1;
        TBarcodeConfig model;
        receive(model, 0x460, "57");
        // A received flag byte is kept as it came. 0x57 is sent back unchanged until the controls
        // rewrite it.
        QCOMPARE(writes(model)[0], QString("046057"));
        // Clone gives the page its own model, so the raw flags in model stay as received.
        THeadlessPage page(model.Clone());
        page.Controls2Config(); // text format wins, unknown bits go
        QStringList list;
        page.PrepareTransmit(list);
        // 0x57 has both the text bit 0x40 and the decimal bit 0x10. The controls drop 0x10,
        // leaving 0x47, and report format index 2.
        QCOMPARE(list[0], QString("046047"));
        QCOMPARE(page.GetReportUse(), QString("QR:1;FMT:2"));
    }

    void format_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("normalized");
        QTest::newRow("hex") << 0x07 << 0 << 0x07;
        QTest::newRow("decimal") << 0x11 << 1 << 0x11;
        // 0x21 maps to decimal like 0x11, and Normalize moves it there: 0x20 is cleared and 0x10
        // is set, leaving 0x11.
        QTest::newRow("old decimal bit") << 0x21 << 1 << 0x11;
        QTest::newRow("text") << 0x41 << 2 << 0x41;
        // With 0x40 set, text wins over both decimal bits, so 0x71 becomes 0x41.
        QTest::newRow("text and decimal") << 0x71 << 2 << 0x41;
        // 0x88 holds no known bit, so the index falls to hex (0) and Normalize clears the byte to
        // 00.
        QTest::newRow("unknown bits") << 0x88 << 0 << 0x00;
    }
    void format()
    {
        QFETCH(int, flags);
        QFETCH(int, index);
        QFETCH(int, normalized);
        QCOMPARE(TBarcodeConfig::FormatIndex(uint8_t(flags)), index);
        TBarcodeConfig model;
        model.BarcodeFlags = uint8_t(flags);
        model.Normalize();
        QCOMPARE(int(model.BarcodeFlags), normalized);
    }

    // Switching off clears every bit: beam, illuminator and format go too.
    void switchOffClearsEverything()
    {
        THeadlessPage page(std::make_unique<TBarcodeConfig>());
        load(page.Model(), "BarcodeFlags=23");
        // State 128 leaves BarcodeFlags 0 even though the file loaded 23 (0x17). State 129 then
        // gives exactly 1, not the earlier bits.
        page.SetState(128);
        QCOMPARE(int(static_cast<TBarcodeConfig &>(page.Model()).BarcodeFlags), 0);
        QCOMPARE(page.GetReportUse(), QString("QR:0;FMT:0"));
        page.SetState(129);
        QCOMPARE(int(static_cast<TBarcodeConfig &>(page.Model()).BarcodeFlags), 1);
    }

    // The file's defaults: a missing prefix is empty, a missing suffix stays; an offset or
    // length of 1 or more switches its option on unless the string option is on.
    void loadDefaults_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("fields"); // Prefix,EnablePrefix,EnablePrefix2,Suffix,EnableSuffix,EnableOffset,EnableDataLen
        // Every row starts from a model already holding prefix "P" and suffix ";", both switched
        // on. So a field that comes out different was set by the load.
        QTest::newRow("empty section") << "" << ",0,0,;,0,0,0";
        QTest::newRow("no Prefix key clears the prefix options") << "EnablePrefix=1|EnablePrefix2=1" << ",0,0,;,0,0,0";
        QTest::newRow("empty Suffix clears the suffix options") << "Suffix=|EnableSuffix=1" << ",0,0,,0,0,0";
        QTest::newRow("offset without its key") << "Offset=3" << ",0,0,;,0,1,0";
        // A required prefix takes the start byte, so Offset=3 does not switch the offset option
        // on.
        QTest::newRow("offset beside a required prefix") << "Prefix=X|EnablePrefix=1|Offset=3" << "X,1,0,;,0,0,0";
        // An explicit EnableOffset key wins over the value-based default.
        QTest::newRow("offset switched off") << "Offset=3|EnableOffset=0" << ",0,0,;,0,0,0";
        QTest::newRow("length without a suffix option") << "DataLen=4" << ",0,0,;,0,0,1";
        QTest::newRow("length beside a required suffix") << "DataLen=4|EnableSuffix=1" << ",0,0,;,1,0,0";
    }
    void loadDefaults()
    {
        QFETCH(QString, ini);
        QFETCH(QString, fields);
        TBarcodeConfig model;
        model.Prefix = "P";
        model.EnablePrefix = true;
        model.Suffix = ";";
        model.EnableSuffix = true;
        load(model, ini);
        const QString got = QString("%1,%2,%3,%4,%5,%6,%7")
                                .arg(model.Prefix)
                                .arg(int(model.EnablePrefix))
                                .arg(int(model.EnablePrefix2))
                                .arg(model.Suffix)
                                .arg(int(model.EnableSuffix))
                                .arg(int(model.EnableOffset))
                                .arg(int(model.EnableDataLen));
        QCOMPARE(got, fields);
    }

    void iniRoundTrip()
    {
        ReaderType = 9;
        TBarcodeConfig first;
        // BarcodeFlags=23 is 0x17. The optional prefix "ID=" gives 0x20|3 = 23, and the required
        // ";" gives 01. DataLen=9 leaves the end byte at 01 because the required suffix blocks the
        // length option.
        load(first, "BarcodeFlags=23|Prefix=ID=|EnablePrefix2=1|Suffix=;|EnableSuffix=1|DataLen=9");
        TMemIniFile F;
        first.SaveConfig(F);
        // CheckConfig finds nothing after a save of the same model.
        QVERIFY(first.CheckConfig(F).isEmpty());
        // SaveConfig writes all eleven keys in this fixed order, including options that are off.
        QCOMPARE(F.ReadSection("FrameBarcode"),
                 (QStringList{"BarcodeFlags", "EnablePrefix", "Prefix", "EnableSuffix", "Suffix", "EnableOffset", "Offset",
                              "EnableDataLen", "DataLen", "EnablePrefix2", "EnableSuffix2"}));
        TBarcodeConfig second;
        second.LoadConfig(F);
        QCOMPARE(writes(second), writes(first));
        QCOMPARE(writes(first), (QStringList{"046017", "046123" "49443D0000000000", "046201" "3B00000000000000"}));
    }

    // At most one start and one end option through the controls: the one the start or end
    // byte reads first wins.
    void resolveOptions()
    {
        TBarcodeConfig model;
        model.EnablePrefix = model.EnablePrefix2 = model.EnableOffset = true;
        model.EnableSuffix = model.EnableSuffix2 = true;
        model.ResolveOptions();
        // On the start side, the offset beats both prefix options. On the end side, the optional
        // suffix beats the required one, and the length option stays off.
        QVERIFY(!model.EnablePrefix && !model.EnablePrefix2 && model.EnableOffset);
        QVERIFY(!model.EnableSuffix && model.EnableSuffix2 && !model.EnableDataLen);
    }

    // The filter on samples: settings as "key=value" lines of the page's section.
    void qrTest_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("result");
        const QString notRead = "QR-code not read";
        // 65 is 0x41, the text format. Rows without BarcodeFlags use the hex default.
        const QString text = "BarcodeFlags=65";
        QTest::newRow("no options") << "" << "12AB" << "12AB";
        QTest::newRow("required prefix") << "Prefix=ID=|EnablePrefix=1" << "xxID=1A2B;" << "1A2B";
        QTest::newRow("required prefix and suffix")
            << "Prefix=ID=|EnablePrefix=1|Suffix=;|EnableSuffix=1" << "xxID=1A2B;" << "1A2B";
        QTest::newRow("required prefix missing") << "Prefix=ID=|EnablePrefix=1" << "1A2B" << notRead;
        QTest::newRow("optional prefix missing") << "Prefix=ID=|EnablePrefix2=1" << "1A2B" << "1A2B";
        // A required prefix with nothing after it is treated as not read.
        QTest::newRow("required prefix is the whole sample") << "Prefix=ID=|EnablePrefix=1" << "ID=" << notRead;
        // The cut starts after the first ":" and hex reading stops at the second, so "a:12:34"
        // yields "12".
        QTest::newRow("first occurrence of the prefix") << "Prefix=:|EnablePrefix=1" << "a:12:34" << "12";
        QTest::newRow("required suffix missing") << "Suffix=#|EnableSuffix=1" << "12AB" << notRead;
        QTest::newRow("optional suffix missing") << "Suffix=#|EnableSuffix2=1" << "12AB" << "12AB";
        QTest::newRow("fixed offset") << "Offset=3|EnableOffset=1" << "XYZ12AB" << "12AB";
        // Offset 4 on a four-character sample leaves nothing, which counts as not read.
        QTest::newRow("offset at the end") << "Offset=4|EnableOffset=1" << "XYZ1" << notRead;
        QTest::newRow("fixed length") << "DataLen=4|EnableDataLen=1" << "12ABCDEF" << "12AB";
        // A fixed length longer than the sample fails rather than returning the shorter part.
        QTest::newRow("fixed length 10, sample of 8") << "DataLen=10|EnableDataLen=1" << "12345678" << notRead;
        // The tag is matched without regard to case and removed before hex reading.
        QTest::newRow("tag in lower case") << "" << "vosk:12AB" << "12AB";
        QTest::newRow("ZENTA tag") << "" << "Zenta:CAFE" << "CAFE";
        QTest::newRow("tag alone") << "" << "VOSK:" << notRead;
        QTest::newRow("stops at the first non-hex character") << "" << "12AB-34" << "12AB";
        // A leading blank is not hex, so hex reading stops at once and nothing is read.
        QTest::newRow("leading blank") << "" << " 12AB" << notRead;
        QTest::newRow("empty sample") << "" << "" << notRead;
        QTest::newRow("decimal") << "BarcodeFlags=17" << "0012345" << "0012345";
        // Hex results are cut to 128 characters, and text results to 64 in the row below.
        QTest::newRow("hex cut to 128") << "" << QString(140, 'F') << QString(128, 'F');
        QTest::newRow("text, 100 characters") << text << QString(100, 'x') << QString(64, 'x');
        QTest::newRow("text keeps any character") << text << "Name: J. Doe" << "Name: J. Doe";
        QTest::newRow("text with tag") << text << "ZENTA:visitor 17" << "visitor 17";
        // With EnableOffset=0 the offset value is ignored, and the data starts right after the
        // prefix.
        QTest::newRow("prefix, offset after it") << "Prefix=ID=|EnablePrefix=1|Offset=1|EnableOffset=0" << "ID=A12" << "A12";
    }
    void qrTest()
    {
        QFETCH(QString, settings);
        QFETCH(QString, sample);
        QFETCH(QString, result);
        THeadlessPage page(std::make_unique<TBarcodeConfig>());
        load(page.Model(), settings);
        // The settings pass through the page's controls before TestQR runs, so option resolution
        // and flag normalisation apply, as they do when sending.
        page.Controls2Config();
        QCOMPARE(static_cast<TBarcodeConfig &>(page.Model()).TestQR(sample), result);
    }
};

ZTEST_REGISTER(TestBarcodeConfig)
#include "tst_barcodeconfig.moc"
