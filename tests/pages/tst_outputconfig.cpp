// The output pages without a window: serial output, Wiegand, magstripe, their selector, and LED
// and buzzer. The defaults' write commands byte for byte, replies field by field (short ones
// too), the INI sections and the edge cases of each page.
#include "TestRegistry.h"

#include "pages/UConfigLedCtrl.h"
#include "pages/UConfigSerial.h"
#include "pages/UConfigWiegMags.h"
#include "pages/UHeadlessPage.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UTools.h"

#include <QtTest>

namespace {

// Collects the commands the model would send, one hex string per command that starts with its
// four-digit code (0501, 0502, 0503, 0201). An empty list means the page sends nothing for the
// current reader type.
QStringList writes(const TConfigModel &model)
{
    QStringList list;
    model.PrepareTransmit(list);
    return list;
}

// Collects the query commands from PrepareReceive. Here each one is only the command code, and the
// list is empty wherever the page stays silent.
QStringList reads(const TConfigModel &model)
{
    QStringList list;
    model.PrepareReceive(list);
    return list;
}

void receive(TConfigModel &model, int cmd, const QString &payload)
{
    // The same hex goes in twice, as text and as bytes. An empty payload gives zero bytes, which
    // the reply rows use to show that the defaults stay.
    const QByteArray bytes = QByteArray::fromHex(payload.toLatin1());
    model.OnReceive(cmd, payload, reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
}

// "key=value" lines (';' between them) of one section into a model.
void loadIni(TConfigModel &model, const QString &section, const QString &keys)
{
    TMemIniFile F;
    // Builds the section from scratch. A key missing from the list is missing from the file, so
    // the model keeps its default for it, as the rows named defaults show.
    QStringList lines{QLatin1Char('[') + section + QLatin1Char(']')};
    for (const QString &kv : keys.split(';', Qt::SkipEmptyParts))
        lines << kv;
    F.SetStrings(lines);
    model.LoadConfig(F);
}

QStringList saved(const TConfigModel &model)
{
    TMemIniFile F;
    // Saves into an empty file, so the returned lines hold only this model's sections, each header
    // first.
    model.SaveConfig(F);
    return F.GetStrings();
}

// The layout, as the rows below bear out: command 0501; the flag byte (0D is bit 0 plus add source
// and add type); bit length; bit offset; a prefix count and ten prefix bytes; a suffix count and
// ten suffix bytes. That makes 27 bytes after the code.
const QString DefaultSerial = "05010D00000434303035000000000000" "00" "00000000000000000000";
// Thirteen zero bytes after 0502: the flag byte, a two-byte bit length, the offset, then prefix,
// suffix and facility code, each as a bit-length byte and a 16-bit value (see wiegandWrite).
const QString DefaultWiegand = "0502" + QString(26, '0');
// After 0503 come: flag byte 06, amble clocks, a two-byte bit length, offset, the prefix digit
// count with 16 hex digits, and the suffix digit count with 4 hex digits.
const QString DefaultMagstripe = "05030600000000000000000000000000000000";
// After 0201 come: mode 01, the green, red and blue situation bytes 01, 00 and 80, beep byte 01,
// the brightness 50 (0x32) three times, and OSDP idle colour code 4.
const QString DefaultLed = "0201010100800132323204";

} // namespace

// Qt Test runs each private slot as a test function, and a slot ending in _data supplies the rows
// for the slot of the same name without it.
class TestOutputConfig : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function. The tests change ReaderType, ReaderModel and the
    // program-wide serial record, so each one starts from ResetGlobals and a freshly initialised
    // record.
    void init()
    {
        ResetGlobals();
        SerialSettings().Init();
    }

    // ---- serial output ----------------------------------------------------------------

    void serialDefaults()
    {
        TSerialConfig model;
        QCOMPARE(writes(model), QStringList{DefaultSerial});
        QCOMPARE(reads(model), QStringList{"0501"});
        QCOMPARE(model.ComponentName(), QString("FrameSerial"));
        // The prefix is saved as text and written as count 04 followed by its four bytes. The
        // suffix is empty, so it is saved empty and written as count 00.
        QCOMPARE(saved(model), (QStringList{"[FrameSerial]", "ConvertToDecimal=0", "AddSource=1", "AddType=1",
                                            "DataAlignLeft=0", "DataBitLength=0", "DataBitOffset=0", "Prefix=4005",
                                            "Suffix="}));
    }

    // The page hands every change on to the program-wide record that the link and the ID
    // list read; a copy (what the controls show) and a page built later do not.
    void serialPublishesProgramWideSettings()
    {
        TSerialConfig model;
        // Flags 1F, length 0x10, offset 08, a prefix count of 1 with one byte, then a suffix count
        // of 1 with byte 0D. Receiving alone is enough to update SerialSettings().
        receive(model, 0x501, "1F1008" "0158" + QString(18, '0') + "01" "0D" + QString(18, '0'));
        QCOMPARE(SerialSettings().Prefix, QString("X"));
        QCOMPARE(SerialSettings().Suffix, QString("\r"));
        QCOMPARE(SerialSettings().DataBitLength, uint8_t(0x10));
        // The clone's change and its Normalize stay inside the clone, so the program-wide prefix
        // is still the received one.
        auto copy = model.Clone();
        static_cast<TSerialConfig &>(*copy).Settings().Prefix = "COPY";
        copy->Normalize();
        QCOMPARE(SerialSettings().Prefix, QString("X"));

        // Building another page neither resets the program-wide record nor takes its values; the
        // new page has its own default prefix.
        TSerialConfig later;
        QCOMPARE(SerialSettings().Prefix, QString("X"));
        QCOMPARE(later.Settings().Prefix, QString("4005"));

        // Three routes publish: InitConfig(true) resets the defaults and publishes them,
        // LoadConfig publishes the file's values with bracketed names resolved, and Normalize
        // publishes edits made through Settings().
        model.InitConfig(true);
        QCOMPARE(SerialSettings().Prefix, QString("4005"));
        loadIni(model, "FrameSerial", "Prefix=<STX>");
        QCOMPARE(SerialSettings().Prefix, QString("\x02"));
        model.Settings().Suffix = "S";
        model.Normalize();
        QCOMPARE(SerialSettings().Suffix, QString("S"));

        // A page built with false keeps its settings apart: the reply's flag byte 01 clears
        // AddSource in this page only.
        TSerialConfig apart(false);
        receive(apart, 0x501, "01");
        QVERIFY(!apart.Settings().AddSource);
        QVERIFY(SerialSettings().AddSource);
    }

    void serialReplies_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("expected");
        // Flags 1E come back as 1F because bit 0 is always written. The rest is length 0x20,
        // offset 04, a three-byte prefix and a two-byte suffix.
        const QString full = "1E2004" "03414243" + QString(14, '0') + "02" "0D0A" + QString(16, '0');
        QTest::newRow("everything") << 0x501 << full
                                    << "05011F2004" "03414243" + QString(14, '0') + "02" "0D0A" + QString(16, '0');
        // A reply replaces the whole flag byte, so the default add source and add type bits go.
        // The left-alignment bit 0x10 stays even without a length, because nothing normalises
        // here.
        QTest::newRow("flags only, bit 0 ignored") << 0x501 << "10"
                                                   << "05011100000434303035000000000000" "00" + QString(20, '0');
        // Flags 00 still write as 01. The length byte alone is taken, and prefix and suffix keep
        // their defaults.
        QTest::newRow("flags and length") << 0x501 << "0008"
                                          << "05010108000434303035000000000000" "00" + QString(20, '0');
        // Three header bytes, a count and only nine prefix bytes make 13. The prefix needs all ten
        // bytes, so the default one stays.
        QTest::newRow("13 bytes: prefix kept") << 0x501 << "0D2004" "01" + QString(18, 'F')
                                               << "05010D2004" "0434303035000000000000" "00" + QString(20, '0');
        // With 14 bytes the count and all ten bytes are present, so the prefix is taken; its count
        // 02 means only two of the bytes count.
        QTest::newRow("14 bytes: prefix, suffix kept") << 0x501 << "0D0000" "024142" + QString(16, '0')
                                                       << "05010D0000024142" + QString(16, '0') + "00" + QString(20, '0');
        // A count above 10 is written as 10, so 0x0C becomes 0x0A.
        QTest::newRow("prefix length 12 is 10") << 0x501 << "0D0000" "0C" "41424344454647484950"
                                                << "05010D00000A41424344454647484950" "00" + QString(20, '0');
        // 24 bytes stop one byte short of a full suffix, so the suffix keeps its default, which is
        // empty. The prefix count of 0 was still taken.
        QTest::newRow("24 bytes: suffix kept") << 0x501 << "0D0000" "00" + QString(20, '0') + "01" + QString(18, '0')
                                               << "05010D000000" + QString(20, '0') + "00" + QString(20, '0');
        // Empty replies, refused ones (code 0x5501) and replies to another code all leave every
        // default in place.
        QTest::newRow("empty") << 0x501 << "" << DefaultSerial;
        QTest::newRow("refused") << 0x5501 << "1F" << DefaultSerial;
        QTest::newRow("other code") << 0x502 << "1F" << DefaultSerial;
    }
    void serialReplies()
    {
        QFETCH(int, cmd);
        QFETCH(QString, payload);
        QFETCH(QString, expected);
        TSerialConfig model;
        receive(model, cmd, payload);
        QCOMPARE(writes(model), QStringList{expected});
    }

    // The 0501 flag byte bit by bit: a reply's bit sets its own setting and no other (also in
    // the program-wide settings the ID list takes messages apart with), and each setting on its
    // own writes its own bit, with bit 0 always set.
    void serialFlagBits_data()
    {
        QTest::addColumn<int>("replyFlags");
        QTest::addColumn<bool>("decimal");
        QTest::addColumn<bool>("source");
        QTest::addColumn<bool>("type");
        QTest::addColumn<bool>("left");
        QTest::addColumn<QString>("writtenFlags");
        QTest::newRow("none") << 0x00 << false << false << false << false << "01";
        QTest::newRow("bit 0 alone is no setting") << 0x01 << false << false << false << false << "01";
        QTest::newRow("bit 1: convert to decimal") << 0x02 << true << false << false << false << "03";
        QTest::newRow("bit 2: add source") << 0x04 << false << true << false << false << "05";
        QTest::newRow("bit 3: add type") << 0x08 << false << false << true << false << "09";
        QTest::newRow("bit 4: left aligned") << 0x10 << false << false << false << true << "11";
        QTest::newRow("bits 5 to 7 are no setting") << 0xE0 << false << false << false << false << "01";
        QTest::newRow("all but source") << 0x1B << true << false << true << true << "1B";
        QTest::newRow("all") << 0xFF << true << true << true << true << "1F";
    }
    void serialFlagBits()
    {
        QFETCH(int, replyFlags);
        QFETCH(bool, decimal);
        QFETCH(bool, source);
        QFETCH(bool, type);
        QFETCH(bool, left);
        QFETCH(QString, writtenFlags);
        // A length, so that "Left aligned" is a setting the page keeps.
        TSerialConfig model;
        receive(model, 0x501, QString::asprintf("%02X", replyFlags) + "20");
        // Each bit must reach both the page's own settings and the program-wide record.
        for (const TSerialSettings *s : {&model.Settings(), &SerialSettings()}) {
            QCOMPARE(s->ConvertToDecimal, decimal);
            QCOMPARE(s->AddSource, source);
            QCOMPARE(s->AddType, type);
            QCOMPARE(s->DataAlignLeft, left);
        }

        // Built with false, so only this page's settings feed the write.
        TSerialConfig fresh(false);
        fresh.Settings().ConvertToDecimal = decimal;
        fresh.Settings().AddSource = source;
        fresh.Settings().AddType = type;
        fresh.Settings().DataAlignLeft = left;
        fresh.Settings().DataBitLength = 0x20;
        const QStringList written = writes(fresh);
        QCOMPARE(written.size(), 1);
        // Characters 4 to 7 skip the command code and hold the flag byte and the length byte 20.
        QCOMPARE(written.first().mid(4, 4), writtenFlags + "20");
    }

    // The prefix and suffix edits and the file use the bracketed names of control characters.
    void serialNotation_data()
    {
        QTest::addColumn<QString>("prefixText");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("prefixBytes");
        // Each row gives the text in the file, what Settings().Prefix holds, and the written count
        // with its ten bytes.
        QTest::newRow("STX and AB") << "<STX>AB" << QString("\x02" "AB") << "03024142" + QString(14, '0');
        QTest::newRow("lower case name") << "<stx>AB" << QString("\x02" "AB") << "03024142" + QString(14, '0');
        // Blanks are plain characters, and an unknown bracketed name is kept letter for letter.
        QTest::newRow("blank inside") << "40 05" << QString("40 05") << "053430203035" + QString(10, '0');
        QTest::newRow("unknown name stays") << "<XYZ>" << QString("<XYZ>") << "053C58595A3E" + QString(10, '0');
        // The prefix ends at ten characters, whether they are plain characters or named ones.
        QTest::newRow("longer than 10 is cut") << "ABCDEFGHIJKL" << QString("ABCDEFGHIJ") << "0A4142434445464748494A";
        QTest::newRow("ten control characters") << QString("<CR>").repeated(11) << QString(10, '\r')
                                                << "0A" + QString("0D").repeated(10);
        // The two characters, given here as UTF-8, go out as one byte each, 80 and E9, their
        // Windows-1252 codes.
        QTest::newRow("Windows-1252 character") << QString::fromUtf8("\xe2\x82\xac\xc3\xa9") << QString::fromUtf8("\xe2\x82\xac\xc3\xa9")
                                                << "0280E9" + QString(16, '0');
        // A character outside Windows-1252 is written as its low byte: 0x0141 gives 41.
        QTest::newRow("character beyond Windows-1252: low byte") << QString(QChar(0x0141))
                                                                 << QString(QChar(0x0141)) << "0141" + QString(18, '0');
    }
    void serialNotation()
    {
        QFETCH(QString, prefixText);
        QFETCH(QString, stored);
        QFETCH(QString, prefixBytes);
        TSerialConfig model;
        loadIni(model, "FrameSerial", "Prefix=" + prefixText);
        QCOMPARE(model.Settings().Prefix, stored);
        // Characters 10 to 31 of the command are the prefix count and its ten bytes, after the
        // code, flags, length and offset.
        QCOMPARE(writes(model).first().mid(10, 22), prefixBytes);
        // What the page writes to its file reads back the same.
        TMemIniFile F;
        model.SaveConfig(F);
        // Reading the saved file into a separate page must give back the same stored prefix.
        TSerialConfig again(false);
        again.LoadConfig(F);
        QCOMPARE(again.Settings().Prefix, stored);
    }

    void serialSuffixOfTwoReturns()
    {
        TSerialConfig model;
        model.Settings().Suffix = "\r\r";
        const QStringList lines = saved(model);
        // Each control character is saved as its bracketed name, so two returns become two names.
        // Names are read back regardless of case.
        QVERIFY(lines.contains("Suffix=<CR><CR>"));
        loadIni(model, "FrameSerial", "Suffix=<cr><Cr>");
        QCOMPARE(model.Settings().Suffix, QString("\r\r"));
        // The last 22 characters are the suffix count 02 and two 0D bytes, padded to ten bytes.
        QCOMPARE(writes(model).first().right(22), "02" "0D0D" + QString(16, '0'));
    }

    // A reply's characters come back as what the file and the edit show, through the notation.
    void serialReplyCharactersShowInNotation()
    {
        TSerialConfig model;
        // A count of 3 with bytes 02, 80 and 1B. The prefix holds them as characters, with 80 read
        // as its Windows-1252 character.
        receive(model, 0x501, "0D0000" "03" "02801B" + QString(14, '0') + "00" + QString(20, '0'));
        QCOMPARE(model.Settings().Prefix, QString::fromUtf8("\x02\xe2\x82\xac\x1b"));
        // Saving writes the control characters as their names and the other character as itself.
        QVERIFY(saved(model).contains(QString::fromUtf8("Prefix=<STX>\xe2\x82\xac<ESC>")));
        // Plain characters that spell a bracketed name become that character once shown in
        // the edit and read back, as the notation has it.
        receive(model, 0x501, "0D0000" "04" "3C43523E" + QString(12, '0') + "00" + QString(20, '0'));
        QCOMPARE(model.Settings().Prefix, QString("<CR>"));
        // Normalize reads the prefix back through the notation, so the four plain characters
        // become one return.
        model.Normalize();
        QCOMPARE(model.Settings().Prefix, QString("\r"));
    }

    void serialNormalize_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("expected");
        QTest::newRow("defaults") << "" << DefaultSerial;
        // Length 0 means the whole number, so the offset and the alignment are dropped and the
        // write equals the default.
        QTest::newRow("complete takes no offset or alignment")
            << "DataBitLength=0;DataBitOffset=7;DataAlignLeft=1" << DefaultSerial;
        // Flags 1D are the default 0D plus 0x10 for left alignment, followed by length 0x20 and
        // offset 08.
        QTest::newRow("left aligned") << "DataBitLength=32;DataBitOffset=8;DataAlignLeft=1"
                                      << "05011D2008" "0434303035000000000000" "00" + QString(20, '0');
        QTest::newRow("unknown name stays as typed")
            << "Prefix=<LT>" << "05010D0000" "043C4C543E000000000000" "00" + QString(20, '0');
    }
    void serialNormalize()
    {
        QFETCH(QString, ini);
        QFETCH(QString, expected);
        // Built with false. The dropped offset and alignment show in the write only after
        // Controls2Config.
        THeadlessPage page(std::make_unique<TSerialConfig>(false));
        loadIni(page.Model(), "FrameSerial", ini);
        page.Controls2Config();
        QCOMPARE(writes(page.Model()), QStringList{expected});
    }

    void serialPreview_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("decimal");
        QTest::addColumn<QString>("expected");
        // With mode 0 the number shows as NNNNNN....NNNNNN; with a length it shows a fixed count
        // of N. Models 2 and 10 start with OSDP_RAW and carry no prefix or CR/LF. Models 0 and 11
        // give an empty string.
        QTest::newRow("defaults, DX") << 1 << 0 << 0 << false << "4005 BB CC NNNNNN....NNNNNN CR/LF";
        // 32 bits show eight hex digits or ten decimal ones. 30 bits still show eight hex digits.
        QTest::newRow("right 32 hex") << 9 << 2 << 32 << false << "4005 BB CC NNNNNNNN CR/LF";
        QTest::newRow("right 32 decimal") << 9 << 2 << 32 << true << "4005 BB CC NNNNNNNNNN CR/LF";
        QTest::newRow("right 30 hex") << 9 << 2 << 30 << false << "4005 BB CC NNNNNNNN CR/LF";
        QTest::newRow("right 30 decimal") << 9 << 2 << 30 << true << "4005 BB CC NNNNNNNNN CR/LF";
        QTest::newRow("OSDP 26 hex rounds up") << 10 << 2 << 26 << false << "OSDP_RAW: BB CC NNNNNNNN";
        QTest::newRow("OSDP complete") << 2 << 0 << 0 << false << "OSDP_RAW: BB CC NNNNNN....NNNNNN";
        QTest::newRow("never identified") << 0 << 0 << 0 << false << "";
        QTest::newRow("unknown model") << 11 << 0 << 0 << false << "";
    }
    void serialPreview()
    {
        QFETCH(int, model);
        QFETCH(int, mode);
        QFETCH(int, length);
        QFETCH(bool, decimal);
        QFETCH(QString, expected);
        TSerialConfig::TLayout layout;
        layout.Prefix = "4005";
        layout.Mode = mode;
        layout.Length = length;
        layout.Decimal = decimal;
        QCOMPARE(TSerialConfig::Preview(uint8_t(model), layout), expected);
    }

    void serialPreviewAffixes()
    {
        TSerialConfig::TLayout layout;
        layout.Prefix = "<STX>";
        layout.Suffix = "<CR>";
        layout.AddSource = false;
        // Without AddSource the BB field is left out, and without AddType the CC field. An empty
        // prefix leaves no leading blank, and bracketed names show as typed.
        QCOMPARE(TSerialConfig::Preview(9, layout), QString("<STX> CC NNNNNN....NNNNNN <CR> CR/LF"));
        layout.Prefix.clear();
        layout.AddType = false;
        QCOMPARE(TSerialConfig::Preview(9, layout), QString("NNNNNN....NNNNNN <CR> CR/LF"));
    }

    // ---- Wiegand -----------------------------------------------------------------------

    void wiegandDefaults_data()
    {
        QTest::addColumn<int>("readerType");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QStringList>("reads");
        // Reader types 0 and 9 write and read 0502. Types 10 and 2 send nothing at all.
        QTest::newRow("no reader") << 0 << QStringList{DefaultWiegand} << QStringList{"0502"};
        QTest::newRow("ZENTA") << 9 << QStringList{DefaultWiegand} << QStringList{"0502"};
        QTest::newRow("ZENTA OSDP") << 10 << QStringList{} << QStringList{};
        QTest::newRow("VOSK DX OSDP") << 2 << QStringList{} << QStringList{};
    }
    void wiegandDefaults()
    {
        QFETCH(int, readerType);
        QFETCH(QStringList, writes);
        QFETCH(QStringList, reads);
        // ReaderType is set before the page is built. magstripeDefaults shows it is also read when
        // the commands are prepared.
        ReaderType = uint8_t(readerType);
        TWiegandConfig model;
        // The fetched locals named writes and reads hide the helpers, so these calls go through
        // the global scope.
        QCOMPARE(::writes(model), writes);
        QCOMPARE(::reads(model), reads);
    }

    void wiegandWrite()
    {
        TWiegandConfig model;
        // Written as: flags 1F for the five switches, length 200 as 00C8, offset 03, prefix at 16
        // bits as FFFF, suffix at 4 bits as 0009, and facility code at 8 bits as 1234 (4660).
        loadIni(model, "FrameWiegand",
                "Enabled=1;AddParity=1;AddSource=1;ConvertBcdToBin=1;DataAlignLeft=1;DataBitLength=200;"
                "DataBitOffset=3;FacilityCodeBitLength=8;FacilityCode=4660;PrefixBitLength=16;Prefix=65535;"
                "SuffixBitLength=4;Suffix=9");
        QCOMPARE(writes(model), QStringList{"05021F00C80310FFFF0400090" "81234"});
    }

    void wiegandValuesAbove16BitsAreHeld()
    {
        TWiegandConfig model;
        // 70000 and 65536 do not fit 16 bits and end at 0xFFFF. The value -1 is refused, so the
        // default 0 stays.
        loadIni(model, "FrameWiegand", "Prefix=70000;Suffix=65536;FacilityCode=-1");
        QCOMPARE(int(model.Prefix), 0xFFFF);
        QCOMPARE(int(model.Suffix), 0xFFFF);
        QCOMPARE(int(model.FacilityCode), 0); // not a value of the field: kept
        // CheckConfig reports nothing for a prefix that only needs capping.
        QVERIFY(model.CheckConfig([] {
                         TMemIniFile F;
                         F.SetStrings({"[FrameWiegand]", "Prefix=70000"});
                         return F;
                     }()).isEmpty());
    }

    void wiegandReplies_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("expected");
        // Five bytes give the flags, two length bytes, the offset and the prefix bit length. The
        // first length byte FF is dropped, so the length becomes 0x0020.
        QTest::newRow("5 bytes") << "1F" "FF" "20" "05" "10"
                                 << "0502" "1F" "00" "20" "05" "10" + QString(16, '0');
        // With two bytes the flag byte is taken, but the length needs the third byte.
        QTest::newRow("2 bytes: length not yet") << "02AA" << "0502" "02" + QString(24, '0');
        QTest::newRow("high byte of the length not taken") << "00FF10" << "0502" "00" "00" "10" + QString(20, '0');
        // A prefix value is taken only when both of its bytes are present. With one byte, only its
        // bit length 0x10 counts.
        QTest::newRow("6 bytes: prefix half") << "00000000" "10AB" << "0502" "00000000" "10" + QString(16, '0');
        QTest::newRow("everything") << "1F00C80310FFFF040009081234" << "05021F00C80310FFFF040009081234";
        // The facility code works the same way: its bit length 08 is taken, but the single byte 12
        // is not.
        QTest::newRow("12 bytes: facility code half") << "00000000000000000000" "08" "12"
                                                      << "0502" + QString(20, '0') + "08" "0000";
    }
    void wiegandReplies()
    {
        QFETCH(QString, payload);
        QFETCH(QString, expected);
        TWiegandConfig model;
        receive(model, 0x502, payload);
        QCOMPARE(writes(model), QStringList{expected});
    }

    void wiegandNormalize_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("expected");
        // Length 0 means the whole number, so the alignment and the offset are dropped.
        QTest::newRow("left aligned with length 0 is complete")
            << "DataAlignLeft=1;DataBitLength=0;DataBitOffset=5" << DefaultWiegand;
        // A prefix bit length of 0 writes the value as 0000.
        QTest::newRow("unchecked prefix sends nothing") << "PrefixBitLength=0;Prefix=1234" << DefaultWiegand;
        // Each bit length above 16 is written as 16 (0x10), and the values follow it.
        QTest::newRow("bit lengths end at 16")
            << "PrefixBitLength=40;Prefix=1;SuffixBitLength=17;Suffix=2;FacilityCodeBitLength=255;FacilityCode=3"
            << "0502" "00000000" "10" "0001" "10" "0002" "10" "0003";
    }
    void wiegandNormalize()
    {
        QFETCH(QString, ini);
        QFETCH(QString, expected);
        TWiegandConfig model;
        loadIni(model, "FrameWiegand", ini);
        model.Normalize();
        QCOMPARE(writes(model), QStringList{expected});
    }

    void wiegandBcdBits_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("binary");
        // Each result is the binary width of the largest number with bits/4 decimal digits. For
        // example, 24 bits are six digits and 999999 needs 20 bits; 32 bits are eight digits and
        // need 27.
        QTest::newRow("24") << 24 << 20;
        QTest::newRow("32") << 32 << 27;
        QTest::newRow("8") << 8 << 7;
        QTest::newRow("4") << 4 << 4;
        QTest::newRow("12") << 12 << 10;
        QTest::newRow("0") << 0 << 0;
    }
    void wiegandBcdBits()
    {
        QFETCH(int, bits);
        QFETCH(int, binary);
        QCOMPARE(TWiegandConfig::BcdToBinBits(bits), binary);
    }

    void wiegandPreview()
    {
        TWiegandConfig::TLayout l;
        QString total;
        // The default layout is complete: it has no fixed count of N, and the total counts only
        // the added bits, here 0.
        QCOMPARE(TWiegandConfig::Preview(l, &total), QString("NNNNNNNN...NNNNNNNN"));
        QCOMPARE(total, QString("Wiegand X+0-bit (X=length of ID-number)"));
        l.Complete = false;
        l.Length = 16;
        l.FacilityCode = true;
        l.FacilityCodeLength = 8;
        l.Parity = true;
        // Two parity bits around eight F and sixteen N make 26.
        QCOMPARE(TWiegandConfig::Preview(l, &total), QString("P FFFFFFFF NNNNNNNNNNNNNNNN P"));
        QCOMPARE(total, QString("Wiegand 26-bit"));
        l.Prefix = true;
        l.PrefixLength = 2;
        l.Source = true;
        l.Suffix = true;
        l.SuffixLength = 3;
        l.Bcd = true;
        l.Length = 24;
        // Adding a 2-bit prefix, eight source bits B, a 3-bit suffix and BCD on 24 bits (20 binary
        // bits, see BcdToBinBits) gives 2+2+8+8+20+3 = 43.
        QCOMPARE(TWiegandConfig::Preview(l, &total),
                 QString("P AA BBBBBBBB FFFFFFFF NNNNNNNNNNNNNNNNNNNN ZZZ P"));
        QCOMPARE(total, QString("Wiegand 43-bit"));
    }

    // ---- magstripe ---------------------------------------------------------------------

    void magstripeDefaults()
    {
        // The same page stops sending once ReaderType becomes 10, so the type is checked when
        // commands are prepared and not only at construction.
        ReaderType = 9;
        TMagstripeConfig model;
        QCOMPARE(writes(model), QStringList{DefaultMagstripe});
        QCOMPARE(reads(model), QStringList{"0503"});
        ReaderType = 10;
        QCOMPARE(writes(model), QStringList{});
        QCOMPARE(reads(model), QStringList{});
    }

    void magstripeWrite_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("expected");
        QTest::newRow("right aligned 10 digits, offset 2")
            << "DataAlignLeft=0;DataBitLength=40;DataBitOffset=8" << "0503" "06" "00" "0028" "08" + QString(24, '0');
        // The prefix is a count of hex digits followed by the digits packed into 8 bytes and
        // padded with zeros.
        QTest::newRow("prefix 12AB, no suffix") << "Prefix=12AB" << "05030600000000" "04" "12AB000000000000" "00" "0000";
        // Digits are stored in upper case, and an odd count leaves the last half byte as 0.
        QTest::newRow("odd digits, lower case") << "Prefix=abc;Suffix=F1" << "05030600000000" "03" "ABC0000000000000" "02" "F100";
        // The prefix ends at 16 digits and the suffix at 4.
        QTest::newRow("longer texts are cut") << "Prefix=0123456789ABCDEF01;Suffix=123456"
                                              << "05030600000000" "10" "0123456789ABCDEF" "04" "1234";
        // A prefix with a non-hex digit is not taken, so the default empty prefix stays.
        QTest::newRow("not hex: kept") << "Prefix=12G4" << DefaultMagstripe;
        // The four switches make flags 0F, 16 clocks are written as 10, and 320 bits as 0140.
        QTest::newRow("all flags") << "Enabled=1;AddSentinel=1;ConvertBCD=1;DataAlignLeft=1;AmbleClocks=16;DataBitLength=320"
                                   << "05030F10014000" "00" + QString(16, '0') + "00" "0000";
    }
    void magstripeWrite()
    {
        QFETCH(QString, ini);
        QFETCH(QString, expected);
        TMagstripeConfig model;
        loadIni(model, "FrameMagstripe", ini);
        QCOMPARE(writes(model), QStringList{expected});
    }

    void magstripeReplies_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("expected");
        QTest::newRow("prefix 12AB") << "0600000000" "04" "12AB000000000000" "00" "0000" << "12AB"
                                     << "05030600000000" "04" "12AB000000000000" "00" "0000";
        // A count of 0 gives an empty prefix even when digits follow it, and the write shows
        // zeros.
        QTest::newRow("prefix count 0") << "0600000000" "00" "12AB000000000000" "00" "0000" << ""
                                        << DefaultMagstripe;
        // Counts above their limits are cut to 16 and 4 digits.
        QTest::newRow("count above 16") << "0600000000" "FF" "0123456789ABCDEF" "09" "ABCD" << "0123456789ABCDEF"
                                        << "05030600000000" "10" "0123456789ABCDEF" "04" "ABCD";
        // Two bytes set the flags and the clocks; everything else keeps its default.
        QTest::newRow("flags and clocks") << "0F08" << "" << "05030F08000000" "00" + QString(16, '0') + "00" "0000";
        // The length needs both of its bytes. With only the first present, it stays 0.
        QTest::newRow("3 bytes: length not yet") << "0000FF" << "" << "05030000000000" "00" + QString(16, '0') + "00" "0000";
        // The prefix is the reply's characters 13 to 28, the suffix its characters 31 to 34,
        // as far as present, each cut to its count.
        QTest::newRow("13 bytes: prefix as far as present") << "06000010020412AB0000000000" << "12AB"
                                                  << "05030600001002" "04" "12AB000000000000" "00" "0000";
        // The count is 4 but only one digit byte is present, so two digits are taken and the
        // written count is 02.
        QTest::newRow("7 bytes: two prefix digits") << "06000010020412" << "12"
                                                    << "05030600001002" "02" "1200000000000000" "00" "0000";
        QTest::newRow("6 bytes: a count, no digits") << "060000100204" << ""
                                                     << "05030600001002" "00" + QString(16, '0') + "00" "0000";
        // Suffix count 3 with one byte F1 present: two digits are taken.
        QTest::newRow("16 bytes: suffix as far as present") << "0600000000" "04" "12AB000000000000" "03" "F1" << "12AB"
                                                            << "05030600000000" "04" "12AB000000000000" "02" "F100";
    }
    void magstripeReplies()
    {
        QFETCH(QString, payload);
        QFETCH(QString, prefix);
        QFETCH(QString, expected);
        TMagstripeConfig model;
        // Starts empty, so the compared prefix comes only from the reply.
        model.Prefix = "";
        receive(model, 0x503, payload);
        QCOMPARE(model.Prefix, prefix);
        QCOMPARE(writes(model), QStringList{expected});
    }

    void magstripeClocksFromReplyBecome16()
    {
        TMagstripeConfig model;
        // A reply can set 8 amble clocks; only Normalize turns them into 16.
        receive(model, 0x503, "0608");
        QCOMPARE(int(model.AmbleClocks), 8);
        model.Normalize();
        QCOMPARE(int(model.AmbleClocks), 16);
    }

    void magstripeNormalize_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("left");
        // Length 0 is complete, so the offset and the alignment are cleared.
        QTest::newRow("complete") << "DataBitLength=0;DataBitOffset=9;DataAlignLeft=1" << 0 << 0 << false;
        // Length and offset drop to whole 4-bit digits: 42 becomes 40 and 9 becomes 8. Alignment
        // stays because a length remains.
        QTest::newRow("whole digits") << "DataBitLength=42;DataBitOffset=9;DataAlignLeft=1" << 40 << 8 << true;
        // The length ends at 320, which is 80 digits, and the offset 255 ends at 240.
        QTest::newRow("length ends at 80 digits") << "DataBitLength=1000;DataBitOffset=255" << 320 << 240 << false;
        // 3 bits are less than one digit, so the length becomes 0, yet the offset 4 stays.
        QTest::newRow("less than a digit") << "DataBitLength=3;DataBitOffset=4" << 0 << 4 << false;
    }
    void magstripeNormalize()
    {
        QFETCH(QString, ini);
        QFETCH(int, length);
        QFETCH(int, offset);
        QFETCH(bool, left);
        TMagstripeConfig model;
        loadIni(model, "FrameMagstripe", ini);
        model.Normalize();
        QCOMPARE(int(model.DataBitLength), length);
        QCOMPARE(int(model.DataBitOffset), offset);
        QCOMPARE(model.DataAlignLeft, left);
    }

    // ---- the protocol selector ---------------------------------------------------------

    void selectorDefaults()
    {
        ReaderType = 9;
        TWiegMagsConfig model;
        // The Wiegand command always comes first and the magstripe command second; the tests below
        // index the list by that order.
        QCOMPARE(writes(model), (QStringList{DefaultWiegand, DefaultMagstripe}));
        QCOMPARE(reads(model), (QStringList{"0502", "0503"}));
        // With neither protocol enabled, the state is -1.
        QCOMPARE(model.GetState(), -1);
        // The selector's own section comes first, and the sections of both sub-pages follow it.
        QCOMPARE(saved(model).mid(0, 3), (QStringList{"[FrameWiegMags]", "WiegandEnabled=0", "MagstripeEnabled=0"}));
        QVERIFY(saved(model).contains("[FrameWiegand]"));
        QVERIFY(saved(model).contains("[FrameMagstripe]"));
    }

    void selectorOsdpReaderSendsNeither()
    {
        ReaderType = 10;
        // With the OSDP reader type and model, neither sub-page writes or reads anything.
        ReaderModel = 10;
        TWiegMagsConfig model;
        QCOMPARE(writes(model), QStringList{});
        QCOMPARE(reads(model), QStringList{});
    }

    void selectorReplies_data()
    {
        QTest::addColumn<QString>("wiegand");
        QTest::addColumn<QString>("magstripe");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("wiegandFlags");
        QTest::addColumn<QString>("magstripeFlags");
        // Bit 0 is each protocol's enable bit. When both are set, Wiegand is chosen and
        // Controls2Config clears the magstripe enable bit, so 07 becomes 06.
        QTest::newRow("both enabled: Wiegand wins") << "03" << "07" << 1 << "03" << "06";
        QTest::newRow("magstripe") << "02" << "07" << 2 << "02" << "07";
        // Without a length the number goes whole: the alignment bit is not kept.
        QTest::newRow("none") << "1E" << "06" << 0 << "1A" << "06";
        // With no data the protocol is 0, and the flag bytes keep their defaults 00 and 06.
        QTest::newRow("empty replies keep") << "" << "" << 0 << "00" << "06";
    }
    void selectorReplies()
    {
        QFETCH(QString, wiegand);
        QFETCH(QString, magstripe);
        QFETCH(int, protocol);
        QFETCH(QString, wiegandFlags);
        QFETCH(QString, magstripeFlags);
        ReaderType = 9;
        THeadlessPage page(std::make_unique<TWiegMagsConfig>());
        page.OnReceive(0x502, wiegand, nullptr, 0); // a line without data changes nothing
        receive(page.Model(), 0x502, wiegand);
        receive(page.Model(), 0x503, magstripe);
        // The page was built around a TWiegMagsConfig, so the cast holds.
        auto &model = static_cast<TWiegMagsConfig &>(page.Model());
        QCOMPARE(int(model.Protocol()), protocol);
        // Applies the chosen protocol to both sub-pages before the commands are written.
        page.Controls2Config();
        const QStringList list = writes(model);
        QCOMPARE(list[0].mid(4, 2), wiegandFlags);
        QCOMPARE(list[1].mid(4, 2), magstripeFlags);
    }

    void selectorChoiceSwitchesBoth_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("wiegand");
        QTest::addColumn<bool>("magstripe");
        QTest::newRow("unconfigured") << 0 << false << false;
        QTest::newRow("Wiegand") << 1 << true << false;
        QTest::newRow("magstripe") << 2 << false << true;
    }
    void selectorChoiceSwitchesBoth()
    {
        QFETCH(int, protocol);
        QFETCH(bool, wiegand);
        QFETCH(bool, magstripe);
        TWiegMagsConfig model;
        // Both start enabled, so each row shows ApplyProtocol switching protocols off as well as
        // on.
        model.Wiegand().Enabled = model.Magstripe().Enabled = true;
        model.ApplyProtocol(protocol);
        QCOMPARE(model.Wiegand().Enabled, wiegand);
        QCOMPARE(model.Magstripe().Enabled, magstripe);
        QCOMPARE(model.WiegandEnabled, wiegand);
        QCOMPARE(model.MagstripeEnabled, magstripe);
        QCOMPARE(model.Wiegand().GetState(), wiegand ? 1 : 0);
        // Bit 0 of each command's flag byte must follow the chosen protocol.
        QCOMPARE(writes(model)[0].mid(4, 2).toInt(nullptr, 16) & 1, wiegand ? 1 : 0);
        QCOMPARE(writes(model)[1].mid(4, 2).toInt(nullptr, 16) & 1, magstripe ? 1 : 0);
    }

    void selectorIniRoundTrip()
    {
        TWiegMagsConfig model;
        TMemIniFile F;
        F.SetStrings({"[FrameWiegMags]", "WiegandEnabled=0", "MagstripeEnabled=1", "[FrameWiegand]", "AddParity=1",
                      "DataBitLength=26", "[FrameMagstripe]", "Enabled=1", "Prefix=12AB", "AmbleClocks=16"});
        model.LoadConfig(F);
        // An empty list means nothing in the file is reported.
        QVERIFY(model.CheckConfig(F).isEmpty());
        TMemIniFile out;
        model.SaveConfig(out);
        TWiegMagsConfig again;
        again.LoadConfig(out);
        // Saving and reading back must reproduce both the file lines and the commands.
        QCOMPARE(saved(again), saved(model));
        QCOMPARE(writes(again), writes(model));
        QVERIFY(again.MagstripeEnabled);
        QVERIFY(again.Wiegand().AddParity);
        QCOMPARE(again.Magstripe().Prefix, QString("12AB"));
    }

    // ---- LED and buzzer ----------------------------------------------------------------

    void ledDefaults()
    {
        TLedCtrlConfig model;
        QCOMPARE(writes(model), QStringList{DefaultLed});
        QCOMPARE(reads(model), QStringList{"0201"});
        ReaderType = 10;
        // Unlike the other pages, the LED page still writes with reader type 10.
        QCOMPARE(writes(model), QStringList{DefaultLed});
        QCOMPARE(saved(model), (QStringList{"[FrameLedCtrl]", "LedMode=1", "LedFuncGrn=1", "LedFuncRed=0", "LedFuncBlu=128",
                                            "LedFuncBuz=1", "LedDimming=50", "OSDPIdleColor=4"}));
        QCOMPARE(model.ColorOf(LED_SIT_UL), 1);  // green upon identification
        QCOMPARE(model.ColorOf(LED_SIT_NA), 4);  // blue when idle
    }

    void ledReplies_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("expected");
        // The three brightness bytes 40, 61 and 50 become their mean, 151/3 rounded, which is 50,
        // written three times. The mode, colour and beep bytes and idle colour 07 are copied.
        QTest::newRow("brightness is the average") << "0002040801283D3207" << "0201000204080132323207";
        QTest::newRow("40 50 61 is 50") << "000000000028323D04" << "0201000000000032323204";
        // Brightness 0, 0, 1 has a mean of one third, which rounds to 0; the next row's two thirds
        // round to 1.
        QTest::newRow("a third rounds down") << "0000000000000001" "04" << "0201000000000000000004";
        QTest::newRow("two thirds round up") << "000000000000010104" << "0201000000000001010104";
        // Five bytes cover the mode, the three colours and the beep; brightness and idle colour
        // keep their defaults.
        QTest::newRow("5 bytes keep brightness and idle colour") << "8003030303" << "0201800303030332323204";
        // Brightness is taken only when all three of its bytes are present.
        QTest::newRow("7 bytes: brightness not yet") << "00000000000A0A" << "0201000000000032323204";
        // Eight bytes set the brightness to 100 (0x64), but not the idle colour.
        QTest::newRow("8 bytes: idle colour not yet") << "0000000000646464" << "0201000000000064646404";
        // One byte sets only the mode, to 00.
        QTest::newRow("one byte") << "00" << "0201000100800132323204";
    }
    void ledReplies()
    {
        QFETCH(QString, payload);
        QFETCH(QString, expected);
        TLedCtrlConfig model;
        receive(model, 0x201, payload);
        QCOMPARE(writes(model), QStringList{expected});
    }

    // What the controls make of the fields: the mode list, the four colour lists, the beep
    // boxes and the track bar.
    void ledNormalize_data()
    {
        QTest::addColumn<int>("readerModel");
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("expected");
        QTest::newRow("defaults") << 9 << "" << DefaultLed;
        // Only beep bits 0 and 1 are kept: 2 stays 2, and 255 becomes 3.
        QTest::newRow("reader's beep value 2 stays 2") << 9 << "LedFuncBuz=2" << "0201010100800232323204";
        QTest::newRow("unknown beep bits dropped") << 9 << "LedFuncBuz=255" << "0201010100800332323204";
        // Any mode above 1 is written as 0x80.
        QTest::newRow("mode above 1 is direct") << 9 << "LedMode=5" << "0201800100800132323204";
        // Only the situation bits 0x01, 0x02, 0x40 and 0x80 survive, so 255 gives C3 and 60 (0x3C)
        // gives 00.
        QTest::newRow("situation bits only") << 9 << "LedFuncGrn=255;LedFuncRed=60;LedFuncBlu=0"
                                             << "020101C3000001323232" "04";
        QTest::newRow("brightness ends at 100") << 9 << "LedDimming=200" << "0201010100800164646404";
        // For model 9 the OSDP idle code is copied as it is and changes no colour bits.
        QTest::newRow("OSDP idle colour kept for another model") << 9 << "OSDPIdleColor=6" << "0201010100800132323206";
        // Model 10 forces mode 0x80 and sets idle bit 0x40 in the colours the idle code stands
        // for. Code 2 is index 1, green, so green becomes 0x41.
        QTest::newRow("OSDP model: direct, idle from its code") << 10 << "OSDPIdleColor=2"
                                                                << "0201804100800132323202";
        // The default code 4 is blue, so blue goes from 80 to C0.
        QTest::newRow("OSDP model: blue idle") << 10 << "" << "0201800100C00132323204";
        // Code 9 has no index, so no idle bit is set and the code is written unchanged.
        QTest::newRow("OSDP model: code above 7 kept") << 10 << "OSDPIdleColor=9" << "0201800100800132323209";
    }
    void ledNormalize()
    {
        QFETCH(int, readerModel);
        QFETCH(QString, ini);
        QFETCH(QString, expected);
        ReaderModel = uint8_t(readerModel);
        TLedCtrlConfig model;
        loadIni(model, "FrameLedCtrl", ini);
        model.Normalize();
        QCOMPARE(writes(model), QStringList{expected});
    }

    void ledColors_data()
    {
        QTest::addColumn<int>("situation");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("grn");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("blu");
        // The index bits are 1 for green, 2 for red and 4 for blue. A situation's bit (UL 0x01, NA
        // 0x80, BOTH 0x02, IDLE 0x40) is set in each colour the index holds and cleared in the
        // others. So pink, 6, puts UL in red and blue, and blue keeps its default NA bit: 81.
        QTest::newRow("pink upon identification") << int(LED_SIT_UL) << 6 << 0x00 << 0x01 << 0x81;
        QTest::newRow("white idle") << int(LED_SIT_NA) << 7 << 0x81 << 0x80 << 0x80;
        QTest::newRow("yellow both") << int(LED_SIT_BOTH) << 3 << 0x03 << 0x02 << 0x80;
        QTest::newRow("cyan idle remote") << int(LED_SIT_IDLE) << 5 << 0x41 << 0x00 << 0xC0;
        QTest::newRow("off") << int(LED_SIT_UL) << 0 << 0x00 << 0x00 << 0x80;
        // Index -1 clears the situation's bits just as 0 does, and ColorOf is not checked for it.
        QTest::newRow("no selection") << int(LED_SIT_UL) << -1 << 0x00 << 0x00 << 0x80;
    }
    void ledColors()
    {
        QFETCH(int, situation);
        QFETCH(int, index);
        QFETCH(int, grn);
        QFETCH(int, red);
        QFETCH(int, blu);
        TLedCtrlConfig model;
        model.SetColor(uint8_t(situation), index);
        QCOMPARE(int(model.LedFuncGrn), grn);
        QCOMPARE(int(model.LedFuncRed), red);
        QCOMPARE(int(model.LedFuncBlu), blu);
        if (index >= 0)
            QCOMPARE(model.ColorOf(uint8_t(situation)), index);
    }

    void ledOsdpColorTable()
    {
        // The OSDP codes swap the green and red bits of the index: index 1 (green) is code 2,
        // index 2 (red) is code 1, and likewise 5 and 6.
        const int codes[] = {0, 2, 1, 3, 4, 6, 5, 7};
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(TLedCtrlConfig::OsdpCodeOf(i), codes[i]);
            QCOMPARE(TLedCtrlConfig::IndexOfOsdpCode(codes[i]), i);
        }
        // Codes above 7 and index -1 both give -1.
        QCOMPARE(TLedCtrlConfig::IndexOfOsdpCode(8), -1);
        QCOMPARE(TLedCtrlConfig::IndexOfOsdpCode(255), -1);
        QCOMPARE(TLedCtrlConfig::OsdpCodeOf(-1), -1);
    }

    // With an OSDP model the idle list sets the OSDP code and the idle bit together.
    void ledOsdpIdleGreen()
    {
        TLedCtrlConfig model;
        // The fourth argument, index 1 (green), comes out as OSDP code 2 and as the idle bit in
        // green alone.
        model.ComposeColors(model.ColorOf(LED_SIT_UL), model.ColorOf(LED_SIT_NA), 0, 1, true);
        QCOMPARE(int(model.OSDPIdleColor), 2);
        QVERIFY(model.LedFuncGrn & LED_SIT_IDLE);
        QVERIFY(!(model.LedFuncRed & LED_SIT_IDLE));
    }
};

ZTEST_REGISTER(TestOutputConfig)
#include "tst_outputconfig.moc"
