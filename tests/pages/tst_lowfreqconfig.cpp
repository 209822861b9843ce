// The technologies page without a window: defaults, commands, replies, the switch, the usage
// text, the INI section and what the controls would make of odd field values.
#include "PageFixtures.h"
#include "TestRegistry.h"

#include "pages/UHeadlessPage.h"

#include <QtTest>

namespace {

// Default 0427 payload: flags A2, AID length 00, twelve zero AID bytes, then three single bytes
// and a two-byte search tag, 005A.
const QString DefaultEMV = "0427A200" + QString(24, '0') + "020108005A";
// Default writes in order: 0440, the shared byte 0420, 0425 with four bytes, 0426 and the EMV
// 0427.
const QStringList DefaultWrites{"044001", "042020", "042500000000", "042600", DefaultEMV};

QStringList writes(const TLowFreqConfig &model)
{
    QStringList list;
    model.PrepareTransmit(list);
    return list;
}

// The field dump with some entries replaced ("name=value" entries of `changes`).
QStringList withChanges(QStringList fields, const QStringList &changes)
{
    for (const QString &change : changes) {
        // The name is cut together with its '=' so that EMV_AID cannot also match EMV_AIDLen. A
        // change naming no field in the dump is dropped, not added.
        const QString name = change.section('=', 0, 0) + '=';
        for (QString &f : fields)
            if (f.startsWith(name))
                f = change;
    }
    return fields;
}

} // namespace

class TestLowFreqConfig : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetGlobals(); }

    void defaultWriteCommands_data()
    {
        QTest::addColumn<int>("readerType");
        QTest::addColumn<QStringList>("expected");
        // Readers other than ZENTA stop after 0425, so they get only the first three writes.
        QTest::newRow("no reader") << 0 << DefaultWrites.mid(0, 3);
        QTest::newRow("VOSK Smart") << 3 << DefaultWrites.mid(0, 3);
        QTest::newRow("ZENTA") << 9 << DefaultWrites;
        QTest::newRow("ZENTA OSDP") << 10 << DefaultWrites;
    }
    void defaultWriteCommands()
    {
        QFETCH(int, readerType);
        QFETCH(QStringList, expected);
        ReaderType = uint8_t(readerType);
        TLowFreqConfig model;
        QCOMPARE(writes(model), expected);
        QCOMPARE(model.ComponentName(), QString("FrameLowFreq"));
    }

    void readCommands_data()
    {
        QTest::addColumn<int>("readerType");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("expected");
        // Reads put 0420 last, unlike the writes where it is second; ZENTA adds 0426 and 0427
        // before it.
        QTest::newRow("no reader") << 0 << QStringList{} << QStringList{"0440", "0425", "0420"};
        QTest::newRow("ZENTA") << 9 << QStringList{} << QStringList{"0440", "0425", "0426", "0427", "0420"};
        // When another page already queued 0420 it is not added again, and this page's reads go
        // after it.
        QTest::newRow("shared byte already read")
            << 9 << QStringList{"0410", "0420"} << QStringList{"0410", "0420", "0440", "0425", "0426", "0427"};
    }
    void readCommands()
    {
        QFETCH(int, readerType);
        QFETCH(QStringList, before);
        QFETCH(QStringList, expected);
        ReaderType = uint8_t(readerType);
        TLowFreqConfig model;
        QStringList list = before;
        model.PrepareReceive(list);
        QCOMPARE(list, expected);
    }

    void replies_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QStringList>("expected");
        auto with = [](int index, const QString &command) {
            QStringList l = DefaultWrites;
            l[index] = command;
            return l;
        };
        QTest::newRow("0440") << 0x440 << "1F" << with(0, "04401F");
        QTest::newRow("0440 empty") << 0x440 << "" << DefaultWrites;
        // The top hex digit of the code is a status: 5 and 6 drop the reply, while 1 in the row
        // below is accepted like a plain 0440.
        QTest::newRow("0440 refused") << 0x5440 << "1F" << DefaultWrites;
        QTest::newRow("0440 failed") << 0x6440 << "1F" << DefaultWrites;
        QTest::newRow("0440 other status") << 0x1440 << "1F" << with(0, "04401F");
        QTest::newRow("0420 stored whole") << 0x420 << "FF" << with(1, "0420FF");
        // A short 0425 reply fills the payload from its first byte, and missing bytes keep their
        // old zeros. So 02 gives 02000000 and 020005 gives 02000500.
        QTest::newRow("0425 one byte") << 0x425 << "02" << with(2, "042502000000");
        QTest::newRow("0425 three bytes") << 0x425 << "020005" << with(2, "042502000500");
        QTest::newRow("0425 four bytes") << 0x425 << "01000A07" << with(2, "042501000A07");
        QTest::newRow("0426") << 0x426 << "55" << with(3, "042655");
        // Thirteen bytes update only the flags: the twelve FF bytes are not taken as AID, and the
        // length stays 00.
        QTest::newRow("0427 13 bytes: flags only")
            << 0x427 << "A5" + QString(24, 'F') << with(4, "0427A500" + QString(24, '0') + "020108005A");
        // Fourteen bytes also take the length 05 and the twelve AID bytes; the five bytes after
        // them keep their defaults.
        QTest::newRow("0427 14 bytes: AID")
            << 0x427 << "A105A000000003101000000000FF" << with(4, "0427A105A000000003101000000000FF020108005A");
        // Eighteen bytes add the three single bytes 1F 02 10. The lone 9F is not half a tag, so
        // the default 005A stays; a nineteenth byte completes the tag as 9F02.
        QTest::newRow("0427 18 bytes: no search tag")
            << 0x427 << "A307A0000000041010AABBCCDDEE1F02109F"
            << with(4, "0427A307A0000000041010AABBCCDDEE1F0210005A");
        QTest::newRow("0427 19 bytes: everything")
            << 0x427 << "A307A0000000041010AABBCCDDEE1F02109F02"
            << with(4, "0427A307A0000000041010AABBCCDDEE1F02109F02");
        // A length of FF is cut to 0C, the twelve bytes the AID field holds.
        QTest::newRow("0427 length above the field")
            << 0x427 << "A1FFA0000000041010AABBCCDDEE" << with(4, "0427A10CA0000000041010AABBCCDDEE020108005A");
        QTest::newRow("line without code") << -1 << "1F" << DefaultWrites;
        // 0441 belongs to another page and leaves this one unchanged.
        QTest::newRow("code of another page") << 0x441 << "1F" << DefaultWrites;
    }
    void replies()
    {
        QFETCH(int, cmd);
        QFETCH(QString, payload);
        QFETCH(QStringList, expected);
        ReaderType = 9;
        TLowFreqConfig model;
        const QByteArray bytes = QByteArray::fromHex(payload.toLatin1());
        model.OnReceive(cmd, payload, reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
        QCOMPARE(writes(model), expected);
    }

    void switchOffAndOnRestores_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::newRow("defaults") << "";
        // Rows are key=value pairs joined by ';', the form ApplyLowFreqIni takes.
        QTest::newRow("everything on") << "EnableFlagsLF=31;EnableFlagsHF=172;EMV_Flags=163";
        QTest::newRow("only EMVCo") << "EnableFlagsLF=0;EnableFlagsHF=0;EMV_Flags=163";
        QTest::newRow("mixed") << "EnableFlagsLF=10;EnableFlagsHF=132;EMV_Flags=161;EMV_SearchTag=0";
    }
    void switchOffAndOnRestores()
    {
        QFETCH(QString, ini);
        ReaderType = 9;
        THeadlessPage page(std::make_unique<TLowFreqConfig>());
        auto &model = static_cast<TLowFreqConfig &>(page.Model());
        ApplyLowFreqIni(model, ini);
        page.Controls2Config();
        // The commands as the controls left them, kept to compare once the switch comes back on.
        const QStringList on = writes(model);
        QCOMPARE(page.GetState(), 1);

        page.SetState(128);
        QCOMPARE(page.GetState(), 0);
        const QStringList off = writes(model);
        QCOMPARE(off.mid(0, 2), (QStringList{"044000", "042000"}));
        QCOMPARE(off.last().mid(4, 2).toInt(nullptr, 16) & 0x01, 0); // EMVCo off
        QCOMPARE(off.mid(2, 2), on.mid(2, 2));                       // settings untouched

        // 129 must bring back the exact commands from before off, including the EMVCo flag.
        page.SetState(129);
        QCOMPARE(page.GetState(), 1);
        QCOMPARE(writes(model), on);
    }

    void switchOnWithoutOffRestoresInitValues()
    {
        THeadlessPage page(std::make_unique<TLowFreqConfig>());
        auto &model = static_cast<TLowFreqConfig &>(page.Model());
        // Both enable bytes are zero and the EMV flags stay default, so the page counts as off.
        ApplyLowFreqIni(model, "EnableFlagsLF=0;EnableFlagsHF=0");
        QCOMPARE(page.GetState(), 0);
        // With no earlier off to restore from, on sets the enable bytes to 0x01 and 0x20, the
        // default 0440 and 0420 values, and leaves EMVCo off.
        page.SetState(129);
        QCOMPARE(int(model.EnableFlagsLF), 0x01);
        QCOMPARE(int(model._EnableFlagsHF), 0x20);
        QVERIFY(!model.EMVCoEnabled());
    }

    void switchOffTwiceKeepsWhatWasOn()
    {
        THeadlessPage page(std::make_unique<TLowFreqConfig>());
        auto &model = static_cast<TLowFreqConfig &>(page.Model());
        ApplyLowFreqIni(model, "EnableFlagsLF=12;EnableFlagsHF=8;EMV_Flags=163");
        // The second off must not overwrite the remembered values with the already-cleared ones,
        // or the on below would restore zeros.
        page.SetState(128);
        page.SetState(128);
        page.SetState(129);
        QCOMPARE(int(model.EnableFlagsLF), 12);
        QCOMPARE(int(model._EnableFlagsHF), 8);
        QVERIFY(model.EMVCoEnabled());
    }

    void state_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<int>("state");
        // Every row names all three enable fields (a key given twice would keep its first value).
        QTest::newRow("all ten off") << "EnableFlagsLF=0;EnableFlagsHF=0;EMV_Flags=162" << 0;
        QTest::newRow("only EMVCo") << "EnableFlagsLF=0;EnableFlagsHF=0;EMV_Flags=163" << 1;
        // 163 counts as on, but 1 sets the same low bit without the marker and counts as off.
        QTest::newRow("EMVCo bit without marker") << "EnableFlagsLF=0;EnableFlagsHF=0;EMV_Flags=1" << 0;
        QTest::newRow("only AWID") << "EnableFlagsLF=16;EnableFlagsHF=0;EMV_Flags=162" << 1;
        QTest::newRow("only Felica") << "EnableFlagsLF=0;EnableFlagsHF=128;EMV_Flags=162" << 1;
        // Bits of other pages (HF 83) or of no technology here (LF 224) do not turn the page on.
        QTest::newRow("only another page's bit") << "EnableFlagsLF=0;EnableFlagsHF=83;EMV_Flags=162" << 0;
        QTest::newRow("only an unknown LF bit") << "EnableFlagsLF=224;EnableFlagsHF=0;EMV_Flags=162" << 0;
        QTest::newRow("defaults") << "" << 1;
    }
    void state()
    {
        QFETCH(QString, ini);
        QFETCH(int, state);
        THeadlessPage page(std::make_unique<TLowFreqConfig>());
        ApplyLowFreqIni(static_cast<TLowFreqConfig &>(page.Model()), ini);
        QCOMPARE(page.GetState(), state);
    }

    void reportUse_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("expected");
        QTest::newRow("defaults")
            << "" << "QB:1;TK40:0;EM4200:0;HIDPROX:0;AWID:0;VOSK:1;ICLASS:0;ICLASSUID:0;ISO15693:0;FELICA:0;EMVCO:0";
        // EMV_Flags 161 is enough for EMVCO:1.
        QTest::newRow("everything on")
            << "EnableFlagsLF=31;EnableFlagsHF=172;EMV_Flags=161;ConfigICLASS=85"
            << "QB:1;TK40:1;EM4200:1;HIDPROX:1;AWID:1;VOSK:1;ICLASS:1;ICLASSUID:1;ISO15693:1;FELICA:1;EMVCO:1";
        // LF 6 lights exactly TK40 and EM4200, and HF 12 exactly ICLASS and ISO15693. ConfigICLASS
        // 18 leaves ICLASSUID at 0, where 85 sets it.
        QTest::newRow("some")
            << "EnableFlagsLF=6;EnableFlagsHF=12;ConfigICLASS=18"
            << "QB:0;TK40:1;EM4200:1;HIDPROX:0;AWID:0;VOSK:0;ICLASS:1;ICLASSUID:0;ISO15693:1;FELICA:0;EMVCO:0";
    }
    void reportUse()
    {
        QFETCH(QString, ini);
        QFETCH(QString, expected);
        THeadlessPage page(std::make_unique<TLowFreqConfig>());
        ApplyLowFreqIni(static_cast<TLowFreqConfig &>(page.Model()), ini);
        QCOMPARE(page.GetReportUse(), expected);
    }

    void iniSectionRoundTrip()
    {
        TLowFreqConfig model;
        ApplyLowFreqIni(model, "EnableFlagsLF=18;EnableFlagsHF=136;ConfigICLASS=85;ReadMode=2;NrOfBlocks=13;"
                               "FirstBlock=200;EMV_Flags=161;EMV_AIDLen=7;EMV_AID=A0000000041010;EMV_FileNo=31;"
                               "EMV_RecNo=3;EMV_MaxRecNo=250;EMV_SearchTag=40706");
        // The file already holds another section, to show that SaveConfig appends its own after
        // it.
        TMemIniFile F;
        F.SetStrings({"[Other]", "Key=1"});
        model.SaveConfig(F);
        // Keys come out in a fixed order after an empty line. The AID is written as all twelve
        // bytes, zero-padded past EMV_AIDLen 7.
        QCOMPARE(F.GetStrings(),
                 (QStringList{"[Other]", "Key=1", "", "[FrameLowFreq]", "EnableFlagsLF=18", "EnableFlagsHF=136",
                              "ConfigICLASS=85", "ReadMode=2", "NrOfBlocks=13", "FirstBlock=200", "EMV_Flags=161",
                              "EMV_AIDLen=7", "EMV_AID=A00000000410100000000000", "EMV_FileNo=31", "EMV_RecNo=3",
                              "EMV_MaxRecNo=250", "EMV_SearchTag=40706"}));
        TLowFreqConfig loaded;
        loaded.LoadConfig(F);
        // Loading that file back must give every field unchanged.
        QCOMPARE(LowFreqFields(loaded), LowFreqFields(model));
    }

    void loadKeepsWhatTheFileLacks_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("changes");
        // A file without the section changes nothing; the next row shows section and key names
        // match regardless of case.
        QTest::newRow("no section") << QStringList{"[FrameSerial]", "ReadMode=2"} << QStringList{};
        QTest::newRow("one key") << QStringList{"[framelowfreq]", "readmode=2"} << QStringList{"ReadMode=2"};
        // A value that does not fit its field (256 for a byte, 70000 for the two-byte tag) or is
        // not a number is ignored, and the earlier value stays.
        QTest::newRow("values out of range")
            << QStringList{"[FrameLowFreq]", "EnableFlagsLF=256", "EMV_SearchTag=70000", "FirstBlock=x"}
            << QStringList{};
        // The AID is replaced whole: a longer text is cut to twelve bytes and a shorter one is
        // zero-padded, so nothing of the old 1111 value survives.
        QTest::newRow("AID longer than the field")
            << QStringList{"[FrameLowFreq]", "EMV_AID=A0000000031010FFEEDDCCBB99887766"}
            << QStringList{"EMV_AID=A0000000031010FFEEDDCCBB"};
        QTest::newRow("AID shorter than the field")
            << QStringList{"[FrameLowFreq]", "EMV_AID=A000"} << QStringList{"EMV_AID=A00000000000000000000000"};
    }
    void loadKeepsWhatTheFileLacks()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, changes);
        TLowFreqConfig model;
        // Non-default starting values, so any field a load touches shows up as different from
        // where it started.
        ApplyLowFreqIni(model, "EnableFlagsLF=3;FirstBlock=9;EMV_AIDLen=12;EMV_AID=111111111111111111111111;"
                               "EMV_SearchTag=4660");
        const QStringList before = LowFreqFields(model);
        TMemIniFile F;
        F.SetStrings(lines);
        model.LoadConfig(F);
        QCOMPARE(LowFreqFields(model), withChanges(before, changes));
    }

    void normalize_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("defaults") << "" << QStringList{};
        // The dump shows flag bytes as lowercase hex: 255 keeps only 0x1F in LF and 0xAC in HF.
        QTest::newRow("foreign bits") << "EnableFlagsLF=255;EnableFlagsHF=255"
                                      << QStringList{"EnableFlagsLF=1f", "EnableFlagsHF=ac"};
        QTest::newRow("iclass option") << "ConfigICLASS=18" << QStringList{"ConfigICLASS=00"};
        // ReadMode offers 0 to 2; both 3 and 7 fall back to 0.
        QTest::newRow("read mode out of list") << "ReadMode=7;NrOfBlocks=3" << QStringList{"ReadMode=0"};
        QTest::newRow("read mode one past the list") << "ReadMode=3;NrOfBlocks=3" << QStringList{"ReadMode=0"};
        // The cap on the block count depends on the mode: 13 in mode 2, 15 in mode 1.
        QTest::newRow("blocks in mode 2") << "ReadMode=2;NrOfBlocks=20" << QStringList{"NrOfBlocks=13"};
        QTest::newRow("blocks 255") << "ReadMode=1;NrOfBlocks=255" << QStringList{"NrOfBlocks=15"};
        QTest::newRow("file number") << "EMV_FileNo=200" << QStringList{"EMV_FileNo=31"};
        QTest::newRow("AID length") << "EMV_AIDLen=40" << QStringList{"EMV_AIDLen=12"};
        // AID bytes past EMV_AIDLen are zeroed: length 2 keeps A000 and clears the rest.
        QTest::newRow("stale AID tail") << "EMV_AIDLen=2;EMV_AID=A0000000031010FFEEDDCCBB"
                                        << QStringList{"EMV_AID=A00000000000000000000000"};
        // Flags lacking the marker, 1 and 245 alike, become a6.
        QTest::newRow("flags without marker") << "EMV_Flags=1" << QStringList{"EMV_Flags=a6"};
        // A search tag of 0 clears the 0x04 flag bit: 167 (a7) becomes a3.
        QTest::newRow("search tag 0 clears tag-only") << "EMV_Flags=167;EMV_SearchTag=0"
                                                      << QStringList{"EMV_Flags=a3"};
        QTest::newRow("marker garbage") << "EMV_Flags=245" << QStringList{"EMV_Flags=a6"};
    }
    void normalize()
    {
        QFETCH(QString, ini);
        QFETCH(QStringList, changes);
        TLowFreqConfig model;
        ApplyLowFreqIni(model, ini);
        const QStringList before = LowFreqFields(model);
        model.Normalize();
        QCOMPARE(LowFreqFields(model), withChanges(before, changes));
        // A second Normalize must change nothing, so the same expected dump is checked again.
        model.Normalize();
        QCOMPARE(LowFreqFields(model), withChanges(before, changes));
    }
};

ZTEST_REGISTER(TestLowFreqConfig)
#include "tst_lowfreqconfig.moc"
