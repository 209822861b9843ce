// The application settings page without a window: defaults and the reader's groups in the
// command lists, every reply as far as it reaches, the signed heater threshold, the rounded
// hold time, the password notice, and the document with its customer codes and ID sources.
#include "TestRegistry.h"

#include "pages/UConfigAppl.h"
#include "pages/UCustCodes.h"
#include "pages/UHeadlessPage.h"
#include "pages/UIDSources.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UTools.h"

#include <QtTest>

namespace {

const QString kCodes = QStringLiteral("020C020415A008000A");
const QString kSources = QStringLiteral("0230000102030405060708090A0B0C0D0E0F");

QStringList Writes(const TApplSettingsConfig &m)
{
    QStringList l;
    m.PrepareTransmit(l);
    return l;
}

QStringList Reads(const TApplSettingsConfig &m)
{
    QStringList l;
    m.PrepareReceive(l);
    return l;
}

void Reply(TApplSettingsConfig &m, int cmd, const QString &hex)
{
    const QByteArray bytes = HexToBytes(hex);
    m.OnReceive(cmd, hex, reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
}

QString Codes(const TCustCodeList &list)
{
    QStringList out;
    for (int i = 0; i < list.nrof_custcodes; ++i)
        out << QString::asprintf("%d:%04X", list.custcode[i].code_type, list.custcode[i].code);
    return out.join(QLatin1Char(' '));
}
QString Codes(const TApplSettingsConfig &m) { return Codes(m.CustCodes); }

QString Sources(const TIDSourceList &table) { return BytesToHex(table.data(), IDSourceTableSize); }
QString Sources(const TApplSettingsConfig &m) { return Sources(m.IDSources); }

TMemIniFile Ini(const QStringList &lines)
{
    TMemIniFile F;
    F.SetStrings(lines);
    return F;
}

} // namespace

class TestApplSettingsConfig : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetGlobals(); }

    // The defaults, for every reader type: the password first (empty), then hold time, option
    // byte, heater for DX and ZENTA readers, antenna cycles for models outside OSDP, the
    // customer codes CF010 and GF010, and the identity ID-source table.
    void defaultWrites_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"0200", "02200A", "0221FF", "02290000", "05041E", kCodes, kSources};
        const QStringList noHeater{"0200", "02200A", "0221FF", "05041E", kCodes, kSources};
        const QStringList osdpHeater{"0200", "02200A", "0221FF", "02290000", kCodes, kSources};
        const QStringList osdp{"0200", "02200A", "0221FF", kCodes, kSources};
        QTest::newRow("no reader") << 0 << noHeater;
        QTest::newRow("1 VOSK DX") << 1 << all;
        QTest::newRow("2 VOSK DX (OSDP)") << 2 << osdpHeater;
        QTest::newRow("3 VOSK Smart") << 3 << noHeater;
        QTest::newRow("4 VOSK Smart (OSDP)") << 4 << osdp;
        QTest::newRow("5 DX TRAXID") << 5 << all;
        QTest::newRow("6 DX TRAXID (OSDP)") << 6 << osdpHeater;
        QTest::newRow("7 Smart TRAXID") << 7 << noHeater;
        QTest::newRow("8 Smart TRAXID (OSDP)") << 8 << osdp;
        QTest::newRow("9 ZENTA") << 9 << all;
        QTest::newRow("10 ZENTA (OSDP)") << 10 << osdpHeater;
    }
    void defaultWrites()
    {
        QFETCH(int, type);
        ReaderType = ReaderModel = uint8_t(type);
        TApplSettingsConfig m;
        QTEST(Writes(m), "expected");
    }

    void reads_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("no reader") << 0 << QStringList{"010C01", "0220", "0221", "0230", "0504"};
        QTest::newRow("VOSK DX") << 1 << QStringList{"010C01", "0220", "0221", "0229", "0230", "0504"};
        QTest::newRow("VOSK Smart (OSDP)") << 4 << QStringList{"010C01", "0220", "0221", "0230"};
        QTest::newRow("ZENTA (OSDP)") << 10 << QStringList{"010C01", "0220", "0221", "0229", "0230"};
    }
    void reads()
    {
        QFETCH(int, type);
        ReaderType = ReaderModel = uint8_t(type);
        TApplSettingsConfig m;
        QTEST(Reads(m), "expected");
    }

    // The commands follow the connected reader (heater) and the edited model (antenna).
    void typeAndModelApart()
    {
        ReaderType = 9;
        ReaderModel = 10;
        TApplSettingsConfig m;
        QCOMPARE(Writes(m).filter(QRegularExpression("^0(229|504)")), QStringList{"02290000"});
        ReaderType = 3;
        ReaderModel = 9;
        QCOMPARE(Writes(m).filter(QRegularExpression("^0(229|504)")), QStringList{"05041E"});
    }

    // The threshold is a signed byte: the reader gets its two's complement, a reply byte reads
    // back as the number.
    void heaterThreshold_data()
    {
        QTest::addColumn<int>("threshold");
        QTest::addColumn<QString>("byte");
        QTest::newRow("-10") << -10 << "F6";
        QTest::newRow("-1") << -1 << "FF";
        QTest::newRow("-128") << -128 << "80";
        QTest::newRow("0") << 0 << "00";
        QTest::newRow("5") << 5 << "05";
        QTest::newRow("127") << 127 << "7F";
    }
    void heaterThreshold()
    {
        QFETCH(int, threshold);
        QFETCH(QString, byte);
        ReaderType = 9;
        TApplSettingsConfig m;
        m.HeaterMode = HEATER_AUTO;
        m.HeaterThreshold = threshold;
        QCOMPARE(Writes(m).filter(QRegularExpression("^0229")), QStringList{"022902" + byte});
        TApplSettingsConfig back;
        Reply(back, 0x229, "02" + byte);
        QCOMPARE(back.HeaterThreshold, threshold);
        QCOMPARE(int(back.HeaterMode), 2);
        // The document keeps the number itself.
        TMemIniFile F;
        m.SaveConfig(F);
        QCOMPARE(F.ReadString("FrameApplSettings", "HeaterThreshold", ""), QString::number(threshold));
        TApplSettingsConfig loaded;
        loaded.LoadConfig(F);
        QCOMPARE(loaded.HeaterThreshold, threshold);
    }

    // The edit shows seconds with one decimal; every tenth comes back as itself, where
    // "× 10, truncated" would lose one to floating point (0.3 × 10 = 2.9999...).
    void holdTimeRounded_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("tenths");
        QTest::newRow("0.1") << 0.1 << 1;
        QTest::newRow("0.3") << 0.3 << 3;
        QTest::newRow("0.7") << 0.7 << 7;
        QTest::newRow("1.0") << 1.0 << 10;
        QTest::newRow("2.3") << 2.3 << 23;
        QTest::newRow("25.5") << 25.5 << 255;
        QTest::newRow("below the edit") << 0.0 << 1;
        QTest::newRow("above the edit") << 30.0 << 255;
    }
    void holdTimeRounded()
    {
        QFETCH(double, seconds);
        QTEST(int(TApplSettingsConfig::HoldTimeFromSeconds(seconds)), "tenths");
    }
    void everyTenthSurvives()
    {
        for (int t = 1; t <= 255; ++t)
            QCOMPARE(int(TApplSettingsConfig::HoldTimeFromSeconds(t / 10.0)), t);
    }

    // Each reply is taken only as far as it reaches.
    void replies_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("fields"); // HoldTime VarFlags AntModLoops HeaterMode HeaterThreshold
        QTest::addColumn<QString>("codes");
        QTest::addColumn<QString>("sources");
        const QString defaults = "10 255 30 0 0";
        const QString defCodes = "4:15A0 8:000A";
        const QString identity = "000102030405060708090A0B0C0D0E0F";
        QTest::newRow("hold time") << 0x220 << "0F" << "15 255 30 0 0" << defCodes << identity;
        QTest::newRow("hold time, empty") << 0x220 << "" << defaults << defCodes << identity;
        QTest::newRow("hold time, status 5") << 0x5220 << "0F" << defaults << defCodes << identity;
        QTest::newRow("hold time, status 6") << 0x6220 << "0F" << defaults << defCodes << identity;
        QTest::newRow("option bits") << 0x221 << "75" << "10 117 30 0 0" << defCodes << identity;
        QTest::newRow("heater mode only") << 0x229 << "02" << "10 255 30 2 0" << defCodes << identity;
        QTest::newRow("heater and threshold") << 0x229 << "01F6" << "10 255 30 1 -10" << defCodes << identity;
        QTest::newRow("antenna") << 0x504 << "2A" << "10 255 42 0 0" << defCodes << identity;
        QTest::newRow("010C, empty") << 0x10C << "" << defaults << "" << identity;
        QTest::newRow("010C, one byte") << 0x10C << "15" << defaults << "" << identity;
        QTest::newRow("010C, CF") << 0x10C << "15A0" << defaults << "4:15A0" << identity;
        QTest::newRow("010C, CF and half a DF") << 0x10C << "15A015" << defaults << "4:15A0" << identity;
        QTest::newRow("010C, CF DF") << 0x10C << "15A015A5" << defaults << "4:15A0 6:15A5" << identity;
        QTest::newRow("010C, CF DF GF") << 0x10C << "15A015A5000A" << defaults << "4:15A0 6:15A5 8:000A" << identity;
        QTest::newRow("010C, more") << 0x10C << "15A015A5000AFFFF" << defaults << "4:15A0 6:15A5 8:000A" << identity;
        // A reader answers 0000 for a kind it has no code of: none, not a code 0.
        QTest::newRow("010C, GF only") << 0x10C << "00000000002B" << defaults << "8:002B" << identity;
        QTest::newRow("010C, no DF") << 0x10C << "15A00000000A" << defaults << "4:15A0 8:000A" << identity;
        QTest::newRow("010C, none") << 0x10C << "000000000000" << defaults << "" << identity;
        QTest::newRow("020C, empty") << 0x20C << "" << defaults << defCodes << identity;
        QTest::newRow("020C, count only") << 0x20C << "02" << defaults << "" << identity;
        QTest::newRow("020C, three bytes") << 0x20C << "020415" << defaults << "" << identity;
        QTest::newRow("020C, one triple") << 0x20C << "0104159000" << defaults << "4:1590" << identity;
        QTest::newRow("020C, count not trusted") << 0x20C << "0104159008000A" << defaults << "4:1590 8:000A" << identity;
        QTest::newRow("020C, kind 0 and duplicate skipped")
            << 0x20C << "0300123404159004159008000A" << defaults << "4:1590 8:000A" << identity;
        QTest::newRow("020C, 21 triples") << 0x20C << "15" + QString("080001080002080003080004080005080006080007080008080009"
                                                                     "08000A08000B08000C08000D08000E08000F080010080011080012"
                                                                     "080013080014080015")
                                          << defaults
                                          << "8:0001 8:0002 8:0003 8:0004 8:0005 8:0006 8:0007 8:0008 8:0009 8:000A "
                                             "8:000B 8:000C 8:000D 8:000E 8:000F 8:0010 8:0011 8:0012 8:0013 8:0014"
                                          << identity;
        QTest::newRow("0230, whole") << 0x230 << "0F0E0D0C0B0A09080706050403020100" << defaults << defCodes
                                     << "0F0E0D0C0B0A09080706050403020100";
        QTest::newRow("0230, five bytes") << 0x230 << "2021222324" << defaults << defCodes
                                          << "20212223240506070809" "0A0B0C0D0E0F";
        QTest::newRow("0230, longer") << 0x230 << "0F0E0D0C0B0A09080706050403020100AA" << defaults << defCodes
                                      << "0F0E0D0C0B0A09080706050403020100";
        QTest::newRow("0200 from the reader") << 0x200 << "31323334" << defaults << defCodes << identity;
    }
    void replies()
    {
        QFETCH(int, cmd);
        QFETCH(QString, data);
        TApplSettingsConfig m;
        m.UnlockPassword = "1234";
        Reply(m, cmd, data);
        QTEST(QStringLiteral("%1 %2 %3 %4 %5")
                  .arg(m.HoldTime)
                  .arg(m.VarFlags)
                  .arg(m.AntModLoops)
                  .arg(m.HeaterMode)
                  .arg(m.HeaterThreshold),
              "fields");
        QTEST(Codes(m), "codes");
        QTEST(Sources(m), "sources");
        QCOMPARE(m.UnlockPassword, QStringLiteral("1234"));
        QCOMPARE(ConfigLockState, 0);
    }

    // The main window's notice tells the page the password the unlock learned; the lock state
    // follows it. Only the notice: the same code from the reader is no password.
    void passwordNotice_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("lockState");
        QTest::newRow("a password") << 0x8200 << "4711" << "4711" << 2;
        QTest::newRow("none") << 0x8200 << "" << "" << 1;
        QTest::newRow("reader reply") << 0x0200 << "4711" << "9999" << 0;
        QTest::newRow("reader refusal") << 0x6200 << "" << "9999" << 0;
    }
    void passwordNotice()
    {
        QFETCH(int, cmd);
        QFETCH(QString, args);
        TApplSettingsConfig m;
        m.UnlockPassword = "9999";
        m.OnReceive(cmd, args, nullptr, 0);
        QTEST(m.UnlockPassword, "password");
        QTEST(ConfigLockState, "lockState");
    }

    // A re-read keeps the password (the read list does not fetch it); everything else, the
    // description, the customer codes and the ID sources go back to their defaults.
    void initConfigKeepsPasswordOnRead_data()
    {
        QTest::addColumn<bool>("force");
        QTest::newRow("read") << false;
        QTest::newRow("new") << true;
    }
    void initConfigKeepsPasswordOnRead()
    {
        QFETCH(bool, force);
        TApplSettingsConfig m;
        m.UnlockPassword = "4711";
        m.ProjectDescription = "Main door";
        m.HoldTime = 99;
        Reply(m, 0x20C, "01060001");
        Reply(m, 0x230, "0F0E");
        m.InitConfig(force);
        QCOMPARE(m.UnlockPassword, force ? QString() : QStringLiteral("4711"));
        QCOMPARE(m.ProjectDescription, QString());
        QCOMPARE(int(m.HoldTime), 10);
        QCOMPARE(Codes(m), QStringLiteral("4:15A0 8:000A"));
        QCOMPARE(Sources(m), QStringLiteral("000102030405060708090A0B0C0D0E0F"));
        QVERIFY(!m.CustCodes.is_modified);
    }

    // What the controls make of odd values: the hold time and antenna edits start at 1, the
    // heater list has three items (an unknown mode shows as OFF), the option byte has a box
    // for every bit.
    void normalize_data()
    {
        QTest::addColumn<QStringList>("ini");
        QTest::addColumn<QString>("fields");
        QTest::newRow("defaults") << QStringList{} << "10 255 30 0 0";
        QTest::newRow("hold time 0") << QStringList{"HoldTime=0"} << "1 255 30 0 0";
        QTest::newRow("antenna 0") << QStringList{"AntModLoops=0"} << "10 255 1 0 0";
        QTest::newRow("heater 3") << QStringList{"HeaterMode=3"} << "10 255 30 0 0";
        QTest::newRow("heater AUTO") << QStringList{"HeaterMode=2", "HeaterThreshold=-40"} << "10 255 30 2 -40";
        QTest::newRow("every option bit") << QStringList{"VarFlags=0"} << "10 0 30 0 0";
        QTest::newRow("odd option bits") << QStringList{"VarFlags=165"} << "10 165 30 0 0";
    }
    void normalize()
    {
        QFETCH(QStringList, ini);
        TApplSettingsConfig m;
        m.LoadConfig(Ini(QStringList{"[FrameApplSettings]"} + ini));
        m.Normalize();
        QTEST(QStringLiteral("%1 %2 %3 %4 %5")
                  .arg(m.HoldTime)
                  .arg(m.VarFlags)
                  .arg(m.AntModLoops)
                  .arg(m.HeaterMode)
                  .arg(m.HeaterThreshold),
              "fields");
    }

    // The document: the page's keys, one key per customer code (kind x 65536 + code) and the
    // sixteen ID-source bytes.
    void saveWritesEverySection()
    {
        TApplSettingsConfig m;
        m.ProjectDescription = "Main door";
        m.UnlockPassword = "4711";
        m.HeaterThreshold = -10;
        Reply(m, 0x10C, "15A015A5000A");
        Reply(m, 0x230, "0F");
        TMemIniFile F;
        F.WriteInteger("CustCodes", "CustCode007", 1234); // a stale key of an older list
        m.SaveConfig(F);
        QCOMPARE(F.ReadSection("FrameApplSettings"),
                 (QStringList{"Description", "HoldTime", "VarFlags", "AntModLoops", "HeaterMode", "HeaterThreshold",
                              "UnlockPassword"}));
        QCOMPARE(F.ReadString("FrameApplSettings", "Description", ""), QStringLiteral("Main door"));
        QCOMPARE(F.ReadString("FrameApplSettings", "UnlockPassword", ""), QStringLiteral("4711"));
        QCOMPARE(F.ReadSection("CustCodes"), (QStringList{"CustCode000", "CustCode001", "CustCode002"}));
        QCOMPARE(F.ReadInteger("CustCodes", "CustCode000", 0), 4 * 65536 + 0x15A0);
        QCOMPARE(F.ReadInteger("CustCodes", "CustCode001", 0), 6 * 65536 + 0x15A5);
        QCOMPARE(F.ReadInteger("CustCodes", "CustCode002", 0), 8 * 65536 + 0x000A);
        QCOMPARE(F.ReadSection("IDSourceList").size(), 16);
        QCOMPARE(F.ReadInteger("IDSourceList", "IDSource000", -1), 15);
        QCOMPARE(F.ReadInteger("IDSourceList", "IDSource015", -1), 15);

        ResetGlobals();
        TApplSettingsConfig back;
        back.LoadConfig(F);
        QCOMPARE(back.ProjectDescription, QStringLiteral("Main door"));
        QCOMPARE(back.UnlockPassword, QStringLiteral("4711"));
        QCOMPARE(back.HeaterThreshold, -10);
        QCOMPARE(Codes(back), QStringLiteral("4:15A0 6:15A5 8:000A"));
        QCOMPARE(Sources(back), QStringLiteral("0F0102030405060708090A0B0C0D0E0F"));
    }

    // Loading: a document without the "CustCodes" or the "IDSourceList" section keeps the list
    // or the table the page holds (a document with only the serial output section must not
    // leave the reader accepting no customer code). A section that is there is the whole list,
    // read through the list's own add (kind 0, duplicates and more than 20 are skipped); a
    // missing ID-source key in it is its own index, not the value held before.
    void loadSections_data()
    {
        QTest::addColumn<QStringList>("ini");
        QTest::addColumn<QString>("codes");
        QTest::addColumn<QString>("sources");
        const QString identity = "000102030405060708090A0B0C0D0E0F";
        const QString held = "0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F";
        QTest::newRow("no sections") << QStringList{"[FrameApplSettings]", "HoldTime=5"} << "8:0007" << held;
        QTest::newRow("only the serial output") << QStringList{"[FrameSerial]", "Prefix=X"} << "8:0007" << held;
        QTest::newRow("empty CustCodes section") << QStringList{"[CustCodes]"} << "" << held;
        QTest::newRow("kind 0 and duplicate skipped")
            << QStringList{"[CustCodes]", "CustCode000=0", "CustCode001=262144", "CustCode002=262144", "CustCode003=524298"}
            << "4:0000 8:000A" << held;
        QTest::newRow("key 020 is not read")
            << QStringList{"[CustCodes]", "CustCode019=524289", "CustCode020=524290"} << "8:0001" << held;
        QTest::newRow("gaps are fine") << QStringList{"[CustCodes]", "CustCode005=393217"} << "6:0001" << held;
        QTest::newRow("some ID sources")
            << QStringList{"[IDSourceList]", "IDSource000=48", "IDSource015=0"} << "8:0007" << "300102030405060708090A0B0C0D0E00";
    }
    void loadSections()
    {
        QFETCH(QStringList, ini);
        TApplSettingsConfig m;
        Reply(m, 0x20C, "01080007");
        Reply(m, 0x230, "0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F");
        m.LoadConfig(Ini(ini));
        QTEST(Codes(m), "codes");
        QTEST(Sources(m), "sources");
    }

    // What a document may not hold: a password that is not 20 digits at most, customer codes
    // and ID sources that are not numbers of their ranges. Such a document is refused.
    void checkConfig_data()
    {
        QTest::addColumn<QStringList>("ini");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("fine") << QStringList{"[FrameApplSettings]", "UnlockPassword=12345678901234567890", "[CustCodes]",
                                             "CustCode000=16777215", "[IDSourceList]", "IDSource003=255"}
                              << QStringList{};
        QTest::newRow("password with letters and a blank") << QStringList{"[FrameApplSettings]", "UnlockPassword=se cret"}
                                                           << QStringList{};
        QTest::newRow("password beyond ASCII") << QStringList{"[FrameApplSettings]", "UnlockPassword=caf\u00E9"}
                                               << QStringList{"UnlockPassword"};
        QTest::newRow("password of 21 digits") << QStringList{"[FrameApplSettings]", "UnlockPassword=123456789012345678901"}
                                               << QStringList{"UnlockPassword"};
        QTest::newRow("threshold -129") << QStringList{"[FrameApplSettings]", "HeaterThreshold=-129"}
                                        << QStringList{"HeaterThreshold"};
        QTest::newRow("customer code not a number") << QStringList{"[CustCodes]", "CustCode004=CF010"}
                                                    << QStringList{"CustCode004"};
        QTest::newRow("customer code negative") << QStringList{"[CustCodes]", "CustCode000=-1"} << QStringList{"CustCode000"};
        QTest::newRow("customer kind beyond a byte") << QStringList{"[CustCodes]", "CustCode000=16777216"}
                                                     << QStringList{"CustCode000"};
        QTest::newRow("ID source 256") << QStringList{"[IDSourceList]", "IDSource015=256"} << QStringList{"IDSource015"};
        QTest::newRow("ID source text") << QStringList{"[IDSourceList]", "IDSource001=BLE"} << QStringList{"IDSource001"};
    }
    void checkConfig()
    {
        QFETCH(QStringList, ini);
        TApplSettingsConfig m;
        QStringList keys;
        for (const TInvalidField &f : m.CheckConfig(Ini(ini)))
            keys << f.Key;
        QTEST(keys, "keys");
    }

    // A password that cannot go out as it stands keeps the send back, naming the field; one
    // with letters (a reader's password set elsewhere, learned by the unlock) goes as it is.
    void passwordFromNoticeChecked()
    {
        THeadlessPage page(std::make_unique<TApplSettingsConfig>());
        page.OnReceive(0x8200, QStringLiteral("123456789012345678901"), nullptr, 0);
        page.Controls2Config();
        const QList<TInvalidField> invalid = page.InvalidFields();
        QCOMPARE(invalid.size(), 1);
        QCOMPARE(invalid.first().Field, QStringLiteral("Configuration password"));
        QCOMPARE(invalid.first().Reason, QStringLiteral("more than 20 characters"));
        page.OnReceive(0x8200, QStringLiteral("secret"), nullptr, 0);
        QVERIFY(page.InvalidFields().isEmpty());
        QStringList writes;
        page.PrepareTransmit(writes);
        QCOMPARE(writes.first(), QStringLiteral("0200secret"));
    }

    // The page of the program hands its list and table on to the program-wide ones (the ID
    // list and the editors work with those) whenever they change; building a model publishes
    // nothing (a frame built late must not wipe what a read put there), and a copy or a page
    // of a second configuration (a comparison, a read under way) never publishes.
    void onlyTheProgramsPagePublishes()
    {
        TApplSettingsConfig running;
        Reply(running, 0x20C, "0106000108000B");
        Reply(running, 0x230, "1F");
        QCOMPARE(Codes(CustCodeList), QStringLiteral("6:0001 8:000B"));
        QCOMPARE(Sources(IDSourceTable).left(2), QStringLiteral("1F"));

        TApplSettingsConfig second{TApplSettingsConfig::TKeepShared{}};
        TApplSettingsConfig fresh;
        QCOMPARE(int(second.HoldTime), 10);
        QCOMPARE(Codes(fresh), QStringLiteral("4:15A0 8:000A"));
        auto copy = running.Clone();
        auto &c = static_cast<TApplSettingsConfig &>(*copy);
        QVERIFY(!c.Publishes());
        TApplSettingsConfig other(false);
        for (TApplSettingsConfig *m : {&c, &other}) {
            Reply(*m, 0x10C, "15A00000002A");
            Reply(*m, 0x230, "2E");
            m->InitConfig(true);
            m->LoadConfig(Ini({"[CustCodes]", "CustCode000=524290", "[IDSourceList]", "IDSource000=7"}));
        }
        QCOMPARE(Codes(CustCodeList), QStringLiteral("6:0001 8:000B"));
        QCOMPARE(Sources(IDSourceTable).left(2), QStringLiteral("1F"));

        // The program's page taking a copy's fields over publishes them.
        running = c;
        QVERIFY(running.Publishes());
        QCOMPARE(Codes(CustCodeList), QStringLiteral("8:0002"));
        QCOMPARE(Sources(IDSourceTable).left(2), QStringLiteral("07"));
    }

    void pageFacts()
    {
        TApplSettingsConfig m;
        QCOMPARE(m.ComponentName(), QStringLiteral("FrameApplSettings"));
        QCOMPARE(m.Caption(), QStringLiteral("SETTINGS"));
        QCOMPARE(m.GetState(), -1);
        QCOMPARE(m.GetReportUse(), QString());
    }
};

ZTEST_REGISTER(TestApplSettingsConfig)
#include "tst_applsettingsconfig.moc"
