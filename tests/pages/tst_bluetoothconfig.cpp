// The Bluetooth page without a window: defaults by reader, commands (TRAXID rows only for
// TRAXID readers, the master key only with a key), replies as far as they reach, the default
// name preview, the INI section and the limits of texts and hex fields from files.
#include "TestRegistry.h"

#include "pages/UConfigBluetooth.h"
#include "pages/UHeadlessPage.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UTools.h"

#include <QtTest>

namespace {

// The eight writes of a default page, in this order. Tests pick entries by position: index 1 is
// the device name, index 4 the profile letter and index 7 the two-byte interval.
const QStringList BaseWrites{"040001", "0401VOSK", "040201", "040311", "0404S", "040508", "040600", "04070064"};
// The four TRAXID writes. For a TRAXID reader they follow BaseWrites, so in such a list they sit
// at indices 8 to 11. A master key write, when there is one, comes after them as the last entry.
const QStringList TraxWrites{"04110543", "041200000001", "04130F0F0F0F0F0F", "04144F4B"};

// Builds a fresh list from the model alone, with no page in between, so each call shows the
// model's current fields.
QStringList writes(const TBluetoothConfig &model)
{
    QStringList list;
    model.PrepareTransmit(list);
    return list;
}

// Prepends the [FrameBluetooth] header, so callers pass only key=value lines and the in-memory
// file is read as that one section.
void load(TConfigModel &model, const QStringList &lines)
{
    TMemIniFile F;
    F.SetStrings(QStringList{"[FrameBluetooth]"} + lines);
    model.LoadConfig(F);
}

// The same hex goes in twice: as the reply text, and as bytes from QByteArray::fromHex. An empty
// payload therefore arrives with length 0, which the "empty" rows rely on.
void receive(TConfigModel &model, int cmd, const QString &hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    model.OnReceive(cmd, hex, reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
}

// A text reply (device name, profile): the text, and whatever its characters decode to.
void receiveText(TConfigModel &model, int cmd, const QString &text)
{
    // Same call as receive(). Only the text argument carries the characters unchanged; the byte
    // buffer holds whatever fromHex makes of them.
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    model.OnReceive(cmd, text, reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
}

} // namespace

class TestBluetoothConfig : public QObject {
    Q_OBJECT
private slots:
    // The page's defaults and command lists depend on ReaderType, ReaderModel and BleModuleOk,
    // which the slots set directly, so each slot starts from reset globals.
    void init() { ResetGlobals(); }

    // ZENTA types 9 and 10 change only index 1 to "0401ZENTA". A BLE module that is not working
    // changes only index 0 to "040000". Types 5 to 8 append the four TRAXID writes. Each row sets
    // type and model to the same value.
    void defaultWriteCommands_data()
    {
        QTest::addColumn<int>("readerType");
        QTest::addColumn<int>("readerModel");
        QTest::addColumn<bool>("bleOk");
        QTest::addColumn<QStringList>("expected");
        QStringList zenta = BaseWrites;
        zenta[1] = "0401ZENTA";
        QStringList noModule = BaseWrites;
        noModule[0] = "040000";
        QTest::newRow("no reader") << 0 << 0 << true << BaseWrites;
        QTest::newRow("VOSK DX") << 1 << 1 << true << BaseWrites;
        QTest::newRow("ZENTA") << 9 << 9 << true << zenta;
        QTest::newRow("ZENTA (OSDP)") << 10 << 10 << true << zenta;
        QTest::newRow("BLE module not working") << 3 << 3 << false << noModule;
        for (int type = 5; type <= 8; ++type)
            QTest::newRow(qPrintable(QString("TRAXID type %1").arg(type))) << type << type << true << BaseWrites + TraxWrites;
    }
    void defaultWriteCommands()
    {
        QFETCH(int, readerType);
        QFETCH(int, readerModel);
        QFETCH(bool, bleOk);
        QFETCH(QStringList, expected);
        ReaderType = uint8_t(readerType);
        ReaderModel = uint8_t(readerModel);
        BleModuleOk = bleOk;
        // The defaults are checked twice: first on the model itself, then through a headless page
        // built on a clone.
        TBluetoothConfig model;
        QCOMPARE(writes(model), expected);
        THeadlessPage page(model.Clone());
        // Controls2Config writes the page's controls back into its model. An equal second list
        // shows that this round trip changes none of the defaults.
        page.Controls2Config(); // the defaults are what the controls show
        QStringList list;
        page.PrepareTransmit(list);
        QCOMPARE(list, expected);
    }

    void readCommands_data()
    {
        QTest::addColumn<int>("readerType");
        QTest::addColumn<QStringList>("expected");
        const QStringList base{"0400", "0401", "0402", "0403", "0404", "0405", "0406", "0407"};
        const QStringList trax{"0411", "0412", "0413", "0414"};
        // The expected list is computed with IsTraxIdModel rather than written out, so the rows
        // follow whichever of types 0 to 10 that function counts as TRAXID.
        for (int type = 0; type <= 10; ++type)
            QTest::newRow(qPrintable(QString("type %1").arg(type))) << type << (IsTraxIdModel(uint8_t(type)) ? base + trax : base);
    }
    void readCommands()
    {
        QFETCH(int, readerType);
        QFETCH(QStringList, expected);
        ReaderType = uint8_t(readerType);
        TBluetoothConfig model;
        QStringList list;
        model.PrepareReceive(list);
        QCOMPARE(list, expected); // never "041A", never "0420"
    }

    // index is where the field lands in the write list. An empty or short payload leaves the
    // default: an empty 0400 stays 040001, and a one-byte 0407 stays 0064. 0x5407, named refused,
    // is not taken although its low part is 0407. EC and FD come back unchanged as signed bytes.
    // 0413 keeps the first six of seven bytes. 0414 takes 1 to 20 bytes, but not 0 or 21.
    void replies_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0400 off") << 0x400 << "00" << 0 << "040000";
        QTest::newRow("0400 empty") << 0x400 << "" << 0 << "040001";
        QTest::newRow("0402") << 0x402 << "7F" << 2 << "04027F";
        QTest::newRow("0403") << 0x403 << "01" << 3 << "040301";
        QTest::newRow("0405 negative") << 0x405 << "EC" << 5 << "0405EC";
        QTest::newRow("0406 negative") << 0x406 << "FD" << 6 << "0406FD";
        QTest::newRow("0407") << 0x407 << "01F4" << 7 << "040701F4";
        QTest::newRow("0407 one byte") << 0x407 << "01" << 7 << "04070064";
        QTest::newRow("0407 refused") << 0x5407 << "01F4" << 7 << "04070064";
        QTest::newRow("0411") << 0x411 << "1234" << 8 << "04111234";
        QTest::newRow("0411 one byte") << 0x411 << "12" << 8 << "04110543";
        QTest::newRow("0412") << 0x412 << "A1B2C3D4" << 9 << "0412A1B2C3D4";
        QTest::newRow("0412 three bytes") << 0x412 << "A1B2C3" << 9 << "041200000001";
        QTest::newRow("0413") << 0x413 << "010203040506FF" << 10 << "0413010203040506";
        QTest::newRow("0413 five bytes") << 0x413 << "0102030405" << 10 << "04130F0F0F0F0F0F";
        QTest::newRow("0414 one byte") << 0x414 << "41" << 11 << "041441";
        QTest::newRow("0414 21 bytes ignored") << 0x414 << QString("41").repeated(21) << 11 << "04144F4B";
        QTest::newRow("0414 empty ignored") << 0x414 << "" << 11 << "04144F4B";
        QTest::newRow("0414 UTF-8") << 0x414 << "5A7574726974742045E282AC" << 11 << "04145A7574726974742045E282AC";
    }
    void replies()
    {
        QFETCH(int, cmd);
        QFETCH(QString, payload);
        QFETCH(int, index);
        QFETCH(QString, expected);
        // Type 5 makes the list twelve entries long, so indices 8 to 11 exist.
        ReaderType = 5;
        TBluetoothConfig model;
        receive(model, cmd, payload);
        QCOMPARE(writes(model)[index], expected);
    }

    void replyOfTwentyBytesReplacesTheResult()
    {
        // Bytes that are no UTF-8 still give a text the page can send back within 20 bytes.
        ReaderType = 5;
        TBluetoothConfig broken;
        receive(broken, 0x414, QString("AA").repeated(20));
        QVERIFY(broken.TraxID_ReaderResult != "OK");
        QVERIFY(writes(broken)[11].size() <= 4 + 40);

        // Twenty ASCII bytes is the longest reply taken: twenty 0x42 bytes give twenty 'B's and go
        // out as the same hex. A 21-byte reply after it leaves those 'B's in place.
        ReaderType = 5;
        TBluetoothConfig model;
        receive(model, 0x414, QString("42").repeated(20));
        QCOMPARE(model.TraxID_ReaderResult, QString(20, 'B'));
        QCOMPARE(writes(model)[11], "0414" + QString("42").repeated(20));
        receive(model, 0x414, QString("43").repeated(21));
        QCOMPARE(model.TraxID_ReaderResult, QString(20, 'B'));
    }

    // The texts: the device name and the profile are plain text in both directions.
    void textReplies()
    {
        // An empty text reply leaves both the name and the profile as they were. The profile keeps
        // only the first character of "Long".
        TBluetoothConfig model;
        receiveText(model, 0x401, "Gate 7");
        QCOMPARE(model.DeviceName, QString("Gate 7"));
        receiveText(model, 0x401, "");
        QCOMPARE(model.DeviceName, QString("Gate 7"));
        receiveText(model, 0x404, "Long");
        QCOMPARE(model.RangeProfile, QChar('L'));
        receiveText(model, 0x404, "");
        QCOMPARE(model.RangeProfile, QChar('L'));
        QCOMPARE(writes(model)[1], QString("0401Gate 7"));
        QCOMPARE(writes(model)[4], QString("0404L"));
    }

    void bleModuleNotWorkingKeepsBleOff()
    {
        // With the module marked as not working, a reply of 01 to 0400 still leaves OpMode at 0,
        // and the page's switch state reads 0.
        BleModuleOk = false;
        TBluetoothConfig model;
        receive(model, 0x400, "01");
        QCOMPARE(int(model.OpMode), 0);
        QCOMPARE(model.GetState(), 0);
    }

    // An empty free name is the bare code, the same text as the read command.
    void emptyDeviceNameIsTheBareCode()
    {
        THeadlessPage page(std::make_unique<TBluetoothConfig>());
        // The empty name is loaded together with Flags=1 and goes through the page's controls. The
        // write at index 1 then carries no text after the code.
        load(page.Model(), {"Flags=1", "DeviceName="});
        page.Controls2Config();
        QStringList list;
        page.PrepareTransmit(list);
        QCOMPARE(list[1], QString("0401"));
    }

    void powerLevels_data()
    {
        QTest::addColumn<int>("power");
        QTest::addColumn<int>("level");
        // Each value maps to the smallest level at or above it, among 8, 6, 2, -2, -7, -11, -15
        // and -19. Anything above 8 gives 8, and anything below -19 gives -19; for example -10
        // gives -7 and 3 gives 6.
        const int table[][2] = {{127, 8}, {8, 8}, {7, 8}, {6, 6}, {3, 6}, {2, 2}, {-1, 2}, {-2, -2}, {-6, -2},
                                {-7, -7}, {-10, -7}, {-11, -11}, {-14, -11}, {-15, -15}, {-18, -15}, {-19, -19},
                                {-20, -19}, {-128, -19}};
        for (const auto &row : table)
            QTest::newRow(qPrintable(QString::number(row[0]))) << row[0] << row[1];
    }
    void powerLevels()
    {
        QFETCH(int, power);
        QFETCH(int, level);
        QCOMPARE(TBluetoothConfig::PowerLevel(power), level);
        // The preview's power digits at fine tune 0.
        QCOMPARE(TBluetoothConfig::DefaultNamePreview('D', power, 0, 'S', 1).mid(1, 2),
                 QString::asprintf("%02X", level & 0xFF));
    }

    void preview_data()
    {
        QTest::addColumn<QChar>("function");
        QTest::addColumn<int>("power");
        QTest::addColumn<int>("position");
        QTest::addColumn<QChar>("profile");
        QTest::addColumn<int>("seqNo");
        QTest::addColumn<QString>("expected");
        // The preview is the function letter in lower case, two hex digits of power, the profile
        // letter, then SeqNo as two hex digits.
        QTest::newRow("door") << QChar('D') << 8 << 0 << QChar('S') << 1 << "d08S01";
        // The power digits are the level minus the fine tune position: 8 - (-3) = 11 gives 0B. In
        // the next row, -19 - 8 = -27, whose low byte is E5.
        QTest::newRow("door, fine tune -3") << QChar('D') << 8 << -3 << QChar('S') << 1 << "d0BS01";
        QTest::newRow("fine tune +8 at -19 dBm") << QChar('M') << -19 << 8 << QChar('L') << 0xAB << "mE5LAB";
        QTest::newRow("other, nothing typed") << QChar('O') << 2 << 0 << QChar('P') << 0 << "o02P00";
    }
    void preview()
    {
        QFETCH(QChar, function);
        QFETCH(int, power);
        QFETCH(int, position);
        QFETCH(QChar, profile);
        QFETCH(int, seqNo);
        QFETCH(QString, expected);
        QCOMPARE(TBluetoothConfig::DefaultNamePreview(function, power, position, profile, uint8_t(seqNo)), expected);
    }

    // The master key goes out only when there is one; a "041A" reply the page did not cause
    // (a key update file) makes it forget its key.
    void masterKey()
    {
        // The order of calls matters here. After the key is set and the lists are prepared, the
        // first 041A reply counts as the answer to the page's own send, and the 16-byte length
        // stays. Only a second reply, after another PrepareReceive, clears the key.
        ReaderType = 7;
        TBluetoothConfig model;
        QVERIFY(writes(model).filter(QRegularExpression("^041A")).isEmpty());
        model.SetMasterKeyText("00112233445566778899AABBCCDDEEFF");
        QStringList reads;
        model.PrepareReceive(reads);
        QCOMPARE(writes(model).last(), QString("041A00112233445566778899AABBCCDDEEFF"));
        receive(model, 0x41A, "");
        QCOMPARE(model.TraxID_MasterKeyLen, 16); // our own send
        model.PrepareReceive(reads);
        receive(model, 0x41A, "");
        QCOMPARE(model.TraxID_MasterKeyLen, 0);
        QVERIFY(writes(model).filter(QRegularExpression("^041A")).isEmpty());
        // Not a TRAXID reader: never.
        ReaderType = 9;
        model.SetMasterKeyText("01");
        QVERIFY(writes(model).filter(QRegularExpression("^041A")).isEmpty());
    }

    // A key of any length is kept and sent as 16 bytes.
    void shortMasterKeyIsSentWhole()
    {
        ReaderType = 5;
        TBluetoothConfig model;
        // 31 hex digits is an odd count. The lone last digit becomes the final byte "0A" after 30
        // 'A's, making 16 bytes. "ABCD" is padded with 28 zeros to 32 digits, so the length stays
        // 16 either way.
        model.SetMasterKeyText(QString(31, 'A'));
        QCOMPARE(model.TraxID_MasterKeyLen, 16);
        QCOMPARE(writes(model).last(), "041A" + QString(30, 'A') + "0A");
        model.SetMasterKeyText("ABCD");
        QCOMPARE(writes(model).last(), "041AABCD" + QString(28, '0'));
    }

    void iniRoundTrip()
    {
        // Type 6 makes the TRAXID keys part of both the file and the writes. The saved file must
        // pass CheckConfig, list its keys in this fixed order, and load into a second model that
        // writes the same list.
        ReaderType = 6;
        TBluetoothConfig first;
        load(first, {"OpMode=1", "SeqNo=171", "Flags=1", "RangeProfile=L", "RangeTxPower=-12", "RangeTxCorr=-4",
                     "AdvInterval=250", "DeviceName=Lobby \u00e9", "TraxID_CompanyID=4660",
                     "TraxID_ContactlessID=CAFEBABE", "TraxID_ZoneID=010203040506", "TraxID_MasterKeyLen=16",
                     "TraxID_MasterKey=00CF3BA3E3CC6CC2887CA4115725F521", "TraxID_ReaderResult=Welcome"});
        TMemIniFile F;
        first.SaveConfig(F);
        QVERIFY(first.CheckConfig(F).isEmpty());
        QCOMPARE(F.ReadSection("FrameBluetooth"),
                 (QStringList{"OpMode", "SeqNo", "Flags", "RangeProfile", "RangeTxPower", "RangeTxCorr", "AdvInterval",
                              "DeviceName", "TraxID_CompanyID", "TraxID_ContactlessID", "TraxID_ZoneID",
                              "TraxID_MasterKeyLen", "TraxID_MasterKey", "TraxID_ReaderResult"}));
        TBluetoothConfig second;
        second.LoadConfig(F);
        QCOMPARE(writes(second), writes(first));
        // Worked values: SeqNo 171 gives AB, RangeTxPower -12 gives F4, RangeTxCorr -4 gives FC,
        // AdvInterval 250 gives 00FA and CompanyID 4660 gives 1234. The reader result goes out as
        // the hex of its UTF-8 bytes, while the name goes out as plain text.
        QCOMPARE(writes(first),
                 (QStringList{"040001", "0401Lobby \u00e9", "0402AB", "040301", "0404L", "0405F4", "0406FC", "040700FA",
                              "04111234", "0412CAFEBABE", "0413010203040506", "041457656C636F6D65",
                              "041A00CF3BA3E3CC6CC2887CA4115725F521"}));
    }

    void profileFromFile_data()
    {
        QTest::addColumn<QStringList>("ini");
        QTest::addColumn<QChar>("profile");
        // The model starts at 'P'. An empty value gives 'M' rather than keeping 'P', a missing key
        // keeps 'P', and a word keeps only its first letter.
        QTest::newRow("empty value") << QStringList{"RangeProfile="} << QChar('M');
        QTest::newRow("no key") << QStringList{"SeqNo=2"} << QChar('P');
        QTest::newRow("a word") << QStringList{"RangeProfile=Long"} << QChar('L');
    }
    void profileFromFile()
    {
        QFETCH(QStringList, ini);
        QFETCH(QChar, profile);
        TBluetoothConfig model;
        model.RangeProfile = 'P';
        load(model, ini);
        QCOMPARE(model.RangeProfile, profile);
    }

    // Longer hex text in a file stops at the field; the file is still usable.
    void hexFieldsFromFileStopAtTheirSize()
    {
        ReaderType = 5;
        TBluetoothConfig model;
        TMemIniFile F;
        F.SetStrings({"[FrameBluetooth]", "TraxID_ContactlessID=0102030405060708", "TraxID_ZoneID=" + QString(20, 'E'),
                      "TraxID_MasterKeyLen=16", "TraxID_MasterKey=" + QString(40, 'C')});
        // Over-long hex passes CheckConfig, so the whole file is accepted and loaded.
        QVERIFY(model.CheckConfig(F).isEmpty());
        model.LoadConfig(F);
        const QStringList list = writes(model);
        // An 8-byte ContactlessID keeps its first 4 bytes. Twenty 'E's for the zone keep 12 digits
        // (6 bytes). Forty 'C's for the key keep 32 digits (16 bytes).
        QCOMPARE(list[9], QString("041201020304"));
        QCOMPARE(list[10], "0413" + QString(12, 'E'));
        QCOMPARE(list.last(), "041A" + QString(32, 'C'));
    }

    // The reader result holds at most 20 bytes of UTF-8, cut between characters.
    void readerResultCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent");
        // The cut is at 20 UTF-8 bytes. Twelve two-byte letters make 24 bytes, so 10 fit. Eighteen
        // 'a' plus a 3-byte euro would make 21, so the euro goes. Seventeen 'a' plus a 4-byte
        // emoji is 21, so the emoji goes. Sixteen 'a' plus the emoji is exactly 20, so only the
        // trailing 'b' goes.
        QTest::newRow("20 ASCII") << QString(20, 'x') << QString(20, 'x');
        QTest::newRow("25 ASCII") << QString(25, 'x') << QString(20, 'x');
        QTest::newRow("two-byte letters") << QString(12, QChar(0xE4)) << QString(10, QChar(0xE4));
        QTest::newRow("euro at the edge") << QString(18, 'a') + QChar(0x20AC) << QString(18, 'a');
        QTest::newRow("emoji at the edge") << QString(17, 'a') + QString::fromUtf8("\xF0\x9F\x98\x80") << QString(17, 'a');
        QTest::newRow("emoji fits") << QString(16, 'a') + QString::fromUtf8("\xF0\x9F\x98\x80") + "b"
                                    << QString(16, 'a') + QString::fromUtf8("\xF0\x9F\x98\x80");
    }
    void readerResultCut()
    {
        QFETCH(QString, text);
        QFETCH(QString, sent);
        ReaderType = 5;
        THeadlessPage page(std::make_unique<TBluetoothConfig>());
        auto &model = static_cast<TBluetoothConfig &>(page.Model());
        model.TraxID_ReaderResult = text;
        // The writes are compared before Controls2Config, so PrepareTransmit cuts the text on its
        // own. After Controls2Config the field itself holds the cut text.
        QCOMPARE(writes(model)[11], "0414" + QString::fromLatin1(sent.toUtf8().toHex().toUpper()));
        page.Controls2Config();
        QCOMPARE(model.TraxID_ReaderResult, sent);
    }

    // What the name edit and the function list make of a name.
    void normalizedName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("defaultName");
        QTest::addColumn<QString>("expected");
        // A free name is cut to 20 characters, and a surrogate pair that would straddle that edge
        // is dropped whole. With default naming, an empty name becomes "O" and a typed "q1" is
        // kept.
        QTest::newRow("free, empty") << "" << false << "";
        QTest::newRow("default, empty: Other with nothing typed") << "" << true << "O";
        QTest::newRow("default, own letter kept") << "q1" << true << "q1";
        QTest::newRow("free, 25 characters") << QString(25, 'n') << false << QString(20, 'n');
        QTest::newRow("surrogate pair at the edge")
            << QString(19, 'n') + QString::fromUtf8("\xF0\x9F\x98\x80") << false << QString(19, 'n');
    }
    void normalizedName()
    {
        QFETCH(QString, name);
        QFETCH(bool, defaultName);
        QFETCH(QString, expected);
        QCOMPARE(TBluetoothConfig::NormalizedName(name, defaultName), expected);
    }

    void switchAndReport()
    {
        THeadlessPage page(std::make_unique<TBluetoothConfig>());
        // A fresh page reports "BLE:1". SetState(128) switches it off, so GetState gives 0 and the
        // report turns to "BLE:0". SetState(129) switches it back on.
        QCOMPARE(page.GetReportUse(), QString("BLE:1"));
        page.SetState(128);
        QCOMPARE(page.GetState(), 0);
        QCOMPARE(page.GetReportUse(), QString("BLE:0"));
        page.SetState(129);
        QCOMPARE(page.GetState(), 1);
    }
};

ZTEST_REGISTER(TestBluetoothConfig)
#include "tst_bluetoothconfig.moc"
