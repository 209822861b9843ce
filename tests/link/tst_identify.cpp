// The decoding of the reader's identity replies into the program-wide identity, and the texts
// that show it.
#include "TestRegistry.h"

#include "link/UIdentity.h"
#include "util/UGlobals.h"
#include "util/UTools.h"

namespace {

// A reply as the link hands it over: code, the text after the code (the whole line for -1),
// and that text decoded two hex digits per byte.
bool decode(int cmd, const QString &args)
{
    // Only a coded reply has its text decoded to bytes. The array lives until the call returns, so
    // the pointer passed stays valid.
    const QByteArray bytes = cmd >= 0 ? HexToBytes(args) : QByteArray();
    return DecodeIdentityReply(cmd, args, reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
}

} // namespace

// Decoding writes program-wide globals, so each test presets the ones it checks and reads them
// back.
class TestIdentity : public QObject {
    Q_OBJECT
private slots:
    // Clears the globals before each row, so no row sees another's identity; the capabilities and
    // serial rows rely on type and firmware being 0.
    void init() { ResetGlobals(); }

    // A known name at the very start (case ignored) sets the type. A version is hex digits after
    // any one separator letter, as in x168. If no version follows, or it is too short or not hex,
    // the firmware becomes 0. An unknown name leaves the firmware as it was. A line starting with
    // START returns true without a code, and codes 0FFF and 5102 are read like 0102, but 0105 is
    // not.
    void identificationLine_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("firmwareBefore");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("firmware");
        QTest::addColumn<bool>("restart");

        QTest::newRow("type 2, any separator") << 0x102 << "ORVAN VoskOSDP x168" << 0 << 2 << 0x168 << false;
        QTest::newRow("type 1, too short for a version") << 0x102 << "ORVAN Vosk 12" << 0 << 1 << 0 << false;
        QTest::newRow("type 9 in lower case") << 0x102 << "orvan zenta v205" << 0 << 9 << 0x205 << false;
        QTest::newRow("text after the version") << 0x102 << "ORVAN ZENTA v174 (build 12)" << 0 << 9 << 0x174 << false;
        // The longer name gets type 8, not the type of the shorter name it begins with.
        QTest::newRow("the longer OSDP name") << 0x102 << "ORVAN VoskSmartTraxIDOSDP v301" << 0 << 8 << 0x301 << false;
        QTest::newRow("digits that are not hex") << 0x102 << "ORVAN ZENTA 1.74" << 0x150 << 9 << 0 << false;
        QTest::newRow("no known prefix") << 0x102 << "HELLO WORLD v174" << 0x150 << 0 << 0x150 << false;
        QTest::newRow("prefix not at the start") << 0x102 << " ORVAN ZENTA v174" << 0 << 0 << 0 << false;
        QTest::newRow("restart line, no reply code") << -1 << "START ORVAN ZENTAOSDP v123" << 0x174 << 10 << 0x123 << true;
        QTest::newRow("restart line in lower case") << -1 << "start ORVAN ZENTA v175" << 0 << 9 << 0x175 << true;
        QTest::newRow("restart without identity") << -1 << "START " << 0x174 << 0 << 0x174 << true;
        QTest::newRow("other plain text line") << -1 << "READY" << 0x174 << 0 << 0x174 << false;
        QTest::newRow("code FFF") << 0x0FFF << "ORVAN ZENTA v176" << 0 << 9 << 0x176 << false;
        QTest::newRow("status bits ignored") << 0x5102 << "ORVAN ZENTA v177" << 0 << 9 << 0x177 << false;
        QTest::newRow("another code") << 0x105 << "ORVAN ZENTA v174" << 0 << 0 << 0 << false;
    }
    void identificationLine()
    {
        QFETCH(int, cmd);
        QFETCH(QString, text);
        QFETCH(int, firmwareBefore);
        QFETCH(int, type);
        QFETCH(int, firmware);
        QFETCH(bool, restart);
        // The firmware starts at a row's own value to show whether decoding kept it, and the model
        // starts at 0 to prove decoding wrote it.
        FirmwareVersion = firmwareBefore;
        ReaderModel = 0;
        QCOMPARE(decode(cmd, text), restart);
        QCOMPARE(int(ReaderType), type);
        QCOMPARE(int(ReaderModel), type);  // the model follows every identification
        QCOMPARE(FirmwareVersion, firmware);
    }

    // Byte 0 holds the capabilities. From four bytes on, byte 1 is the BLE flag and bytes 2 and 3
    // its version (01 05 gives 0x105). From nine bytes on, byte 4 is the LEGIC flag and bytes 5 to
    // 8 its version, high byte first. With no data the capabilities become 255.
    void capabilities_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("caps");
        QTest::addColumn<bool>("bleOk");
        QTest::addColumn<int>("ble");
        QTest::addColumn<bool>("legicOk");
        QTest::addColumn<uint>("legic");
        // Before each row: BLE and LEGIC fine with versions 0x0777 / 0x07070707.
        QTest::newRow("one byte: capabilities only") << "0B" << 0x0B << true << 0x777 << true << 0x07070707u;
        QTest::newRow("three bytes: still capabilities only") << "0B0001" << 0x0B << true << 0x777 << true << 0x07070707u;
        QTest::newRow("four bytes: BLE module") << "3F000105" << 0x3F << false << 0x105 << true << 0x07070707u;
        QTest::newRow("nine bytes: LEGIC module") << "3F01010501030100FF" << 0x3F << true << 0x105 << true << 0x030100FFu;
        // A LEGIC flag of 0 marks the module broken, yet its version 0x02040000 is still stored.
        QTest::newRow("LEGIC module broken") << "3F0101050002040000" << 0x3F << true << 0x105 << false << 0x02040000u;
        QTest::newRow("nothing") << "" << 255 << true << 0x777 << true << 0x07070707u;
    }
    void capabilities()
    {
        QFETCH(QString, data);
        QFETCH(int, caps);
        QFETCH(bool, bleOk);
        QFETCH(int, ble);
        QFETCH(bool, legicOk);
        QFETCH(uint, legic);
        // Marker versions show which module fields a row leaves untouched.
        BleVersion = 0x777;
        LegicVersion = 0x07070707u;
        // A 0103 reply is no restart line, so it returns false and leaves type and firmware alone.
        QVERIFY(!decode(0x103, data));
        QCOMPARE(int(ReaderCapabilities), caps);
        QCOMPARE(BleModuleOk, bleOk);
        QCOMPARE(BleVersion, ble);
        QCOMPARE(LegicModuleOk, legicOk);
        QCOMPARE(LegicVersion, uint32_t(legic));
        QCOMPARE(int(ReaderType), 0);
        QCOMPARE(FirmwareVersion, 0);
    }

    // Only the first sixteen bytes are kept. An all-zero number is stored but does not count as
    // valid.
    void serialNumber_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("valid");
        QTest::newRow("sixteen bytes") << "00112233445566778899AABBCCDDEEFF" << "00112233445566778899AABBCCDDEEFF" << true;
        QTest::newRow("more than sixteen") << "0102030405060708090A0B0C0D0E0F1011" << "0102030405060708090A0B0C0D0E0F10" << true;
        QTest::newRow("all zero") << "00000000000000000000000000000000" << "00000000000000000000000000000000" << false;
        QTest::newRow("one non-zero byte") << "00000000000000000000000000000001" << "00000000000000000000000000000001" << true;
        // Too short: the old number stays, but it no longer counts.
        QTest::newRow("fifteen bytes") << "112233445566778899AABBCCDDEEFF" << "A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5" << false;
    }
    void serialNumber()
    {
        QFETCH(QString, data);
        QFETCH(QString, serial);
        QFETCH(bool, valid);
        // 0xA5 in every byte marks the old number, so a row can show it kept.
        ReaderSerial.fill(0xA5);
        ReaderSerialValid = true;
        QVERIFY(!decode(0x104, data));
        QCOMPARE(ReaderSerialText(), serial);
        QCOMPARE(ReaderSerialValid, valid);
    }

    void badInputStaysInBounds()
    {
        // A null buffer with a count, a negative count: nothing is read.
        QVERIFY(!DecodeIdentityReply(0x103, QString(), nullptr, 9));
        // A null buffer reads as no data, so the capabilities take the same 255 as an empty reply.
        QCOMPARE(int(ReaderCapabilities), 255);
        const uint8_t one = 0x0B;
        QVERIFY(!DecodeIdentityReply(0x104, QString(), &one, -5));
        QVERIFY(!ReaderSerialValid);
    }

    // 0x174 shows as v1.74. The update note appears only when the firmware is below a nonzero
    // recommended version, and a firmware of 0 gives the failure text whatever the type.
    void texts_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("firmware");
        QTest::addColumn<int>("recommended");
        QTest::addColumn<QString>("text");
        QTest::newRow("identified") << 9 << 0x174 << 0 << "ZENTA firmware v1.74";
        QTest::newRow("update recommended") << 10 << 0x168 << 0x174 << "ZENTA (OSDP) firmware v1.68 (firmware update recommended)";
        QTest::newRow("recent enough") << 10 << 0x174 << 0x174 << "ZENTA (OSDP) firmware v1.74";
        QTest::newRow("not identified") << 9 << 0 << 0x174 << "Failed to get firmware version";
    }
    void texts()
    {
        QFETCH(int, type);
        QFETCH(int, firmware);
        QFETCH(int, recommended);
        QFETCH(QString, text);
        ReaderType = uint8_t(type);
        FirmwareVersion = firmware;
        QCOMPARE(FirmwareInfoText(recommended), text);
    }

    void moduleVersionTexts()
    {
        QCOMPARE(BleVersionText(0x133), QStringLiteral("v1.33"));
        QCOMPARE(BleVersionText(0x0105), QStringLiteral("v1.05"));
        QCOMPARE(BleVersionText(0x1A05), QStringLiteral("v1.A05"));
        // Each of the four LEGIC bytes prints as hex without leading zeros, so 0x0A is A and 0x10
        // is 10.
        QCOMPARE(LegicVersionText(0x02040000u), QStringLiteral("v2.4.0.0"));
        QCOMPARE(LegicVersionText(0xFF0A0010u), QStringLiteral("vFF.A.0.10"));
        // A "0103" reply too short to carry a module's version leaves 0: unknown, not v0.0.0.0.
        QCOMPARE(LegicVersionText(0), QStringLiteral("\u00AB unknown \u00BB"));
        QCOMPARE(BleVersionText(0), QStringLiteral("\u00AB unknown \u00BB"));
    }
};

ZTEST_REGISTER(TestIdentity)
#include "tst_identify.moc"
