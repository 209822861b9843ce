// The identification pages without a window (MIFARE, DESFire, NFC, digital wallet): default
// commands byte for byte, replies as far as they reach, how long the keys live, the INI section
// and what the controls would make of odd values.
#include "TestRegistry.h"

#include "pages/UConfigApple.h"
#include "pages/UConfigDesfire.h"
#include "pages/UConfigMifare.h"
#include "pages/UConfigNFC.h"
#include "pages/UHeadlessPage.h"
#include "pages/UPageRegistry.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UTools.h"

#include <QtTest>

namespace {

// Looks up the page registered for an INI section name and builds its model. An unknown section
// gives nullptr. defaultCommands guards against that with QVERIFY; the other tests assume the
// section exists.
std::unique_ptr<TConfigModel> Create(const QString &section)
{
    const TPageInfo *info = FindPageInfo(section);
    return info ? CreatePageModel(*info) : nullptr;
}

// Collects the page's write commands as hex text, in order. The call has an effect: as
// mifareKeyLifetime shows, it records which keys went out with the write, and the next reply acts
// on that record.
QStringList Writes(const TConfigModel &model)
{
    QStringList list;
    model.PrepareTransmit(list);
    return list;
}

// Collects the read commands. As the key tests show, preparing a read also drops the record of
// sent keys, so the next reply wipes them.
QStringList Reads(const TConfigModel &model)
{
    QStringList list;
    model.PrepareReceive(list);
    return list;
}

// Delivers a reply the way the page receives it: the reply code, the payload as upper-case hex
// text, and the same payload as raw bytes with its length. An empty QByteArray gives empty text
// and length zero.
void Reply(TConfigModel &model, int code, const QByteArray &data)
{
    model.OnReceive(code, QString::fromLatin1(data.toHex().toUpper()), reinterpret_cast<const uint8_t *>(data.constData()),
                    int(data.size()));
}

// Every key of the page's section as the page writes it.
QStringList Section(const TConfigModel &model)
{
    // Saving into a fresh in-memory file leaves only this page's keys in the section. The tests
    // compare the result as an ordered list, so the order in which SaveConfig writes keys matters.
    TMemIniFile F;
    model.SaveConfig(F);
    QStringList out;
    for (const QString &key : F.ReadSection(model.ComponentName()))
        out << key + '=' + F.ReadString(model.ComponentName(), key, QString());
    return out;
}

void Load(TConfigModel &model, const QStringList &lines)
{
    // The document holds only the page's section header and the given lines. Any other key is
    // missing, and what LoadConfig makes of a missing key is part of what the tests check.
    TMemIniFile F;
    F.SetStrings(QStringList{'[' + model.ComponentName() + ']'} + lines);
    model.LoadConfig(F);
}

// The section with some keys replaced ("key=value" entries of `changes`).
QStringList WithChanges(QStringList lines, const QStringList &changes)
{
    for (const QString &change : changes) {
        // The key is matched together with its '=', so "AID" never matches "AIDLen". A change
        // whose key the section lacks is dropped, not added. If two changes name one key, the
        // later one wins.
        const QString key = change.section('=', 0, 0) + '=';
        for (QString &l : lines)
            if (l.startsWith(key))
                l = change;
    }
    return lines;
}

// Sixteen zero bytes in hex: the text of a wiped 16-byte key buffer.
const QString Zeros32(32, '0');
const QString MifareKey = "A0A1A2A3A4A5";
const QString Key16 = "00112233445566778899AABBCCDDEEFF";
// Key16's bytes in reverse order, so the two keys differ at every position and their order in a
// command can be seen.
const QString Key16b = "FFEEDDCCBBAA99887766554433221100";
// The write commands of a fresh NFC page, its TRAXID variant and a fresh wallet page, as
// defaultCommands checks. The zero runs are spelled out so the padding can be counted: 5 zero
// bytes for NFC and 11 for TRAXID.
const QString DefaultNFC = "04230107A0000007151001" + QString(10, '0') + "010000";
const QString DefaultTraxID = "0415A0000005" + QString(22, '0') + "01";
const QString DefaultWallet = "042800" "03FFFF" "F056C0" "F056C1" "F056C1" "02000A";

} // namespace

// Each private slot is a Qt test function. A slot ending in _data supplies the rows for the slot
// of the same name without that suffix.
class TestIdPages : public QObject {
    Q_OBJECT
private slots:
    // Globals are reset before every test function and data row, so a ReaderType set by one test
    // (nfcTraxIdReply, walletKeys) does not change the commands built in the next.
    void init() { ResetGlobals(); }

    // Each page's defaults as write and read commands, for the reader types that differ.
    void defaultCommands_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("readerType");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QStringList>("reads");
        // MIFARE and DESFire give the same two commands for every reader type tried, so each type
        // gets a row with the same expectations.
        for (int type : {0, 1, 5, 9}) {
            const QByteArray t = QByteArray::number(type);
            QTest::newRow("MIFARE, type " + t) << "FrameMifare" << type << QStringList{"0421000000000000", "042000"}
                                               << QStringList{"0421", "0420"};
            QTest::newRow("DESFire, type " + t)
                << "FrameDesfire" << type << QStringList{"0422000000000000000000FF00", "042000"}
                << QStringList{"0422", "0420"};
        }
        QTest::newRow("NFC, no reader") << "FrameNFC" << 0 << QStringList{DefaultNFC, "042010"} << QStringList{"0423", "0420"};
        QTest::newRow("NFC, VOSK DX") << "FrameNFC" << 1 << QStringList{DefaultNFC, "042010"} << QStringList{"0423", "0420"};
        QTest::newRow("NFC, ZENTA") << "FrameNFC" << 9 << QStringList{DefaultNFC, "042010"} << QStringList{"0423", "0420"};
        // For reader types 5 through 8 the NFC page writes DefaultTraxID and reads with 0415,
        // where types 0, 1 and 9 use the 0423 command.
        for (int type : {5, 6, 7, 8})
            QTest::newRow(qPrintable(QStringLiteral("NFC, TRAXID type %1").arg(type)))
                << "FrameNFC" << type << QStringList{DefaultTraxID, "042010"} << QStringList{"0415", "0420"};
        // For these reader types the wallet page produces no command at all. Only types 9 and 10,
        // below, produce the wallet command.
        for (int type : {0, 1, 4, 7})
            QTest::newRow(qPrintable(QStringLiteral("wallet, type %1").arg(type)))
                << "FrameApple" << type << QStringList{} << QStringList{};
        QTest::newRow("wallet, ZENTA") << "FrameApple" << 9 << QStringList{DefaultWallet} << QStringList{"0428"};
        QTest::newRow("wallet, ZENTA OSDP") << "FrameApple" << 10 << QStringList{DefaultWallet} << QStringList{"0428"};
    }
    void defaultCommands()
    {
        QFETCH(QString, section);
        QFETCH(int, readerType);
        QFETCH(QStringList, writes);
        QFETCH(QStringList, reads);
        // Set before the model is built and queried, because the commands depend on the global
        // reader type.
        ReaderType = uint8_t(readerType);
        auto model = Create(section);
        QVERIFY(model);
        QCOMPARE(Writes(*model), writes);
        QCOMPARE(Reads(*model), reads);
        // Normalize must leave the defaults alone. A default outside what the controls accept
        // would be changed here, and the second comparison would fail.
        model->Normalize();
        QCOMPARE(Writes(*model), writes); // the defaults are what the controls show
    }

    // A reply is taken field by field as far as it reaches; a reply with a failure status or
    // of another code changes nothing.
    void mifareReplyAsFarAsItReaches_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QStringList>("expected"); // ReadMode Flags DataLen BlkAddr PageNo AID Offset
        // An empty reply leaves every field at its default. A single byte already sets ReadMode to
        // 3.
        QTest::newRow("empty") << 0 << QStringList{"0", "00", "0", "0", "0", "0000", "0"};
        QTest::newRow("1") << 1 << QStringList{"3", "00", "0", "0", "0", "0000", "0"};
        QTest::newRow("2") << 2 << QStringList{"3", "85", "0", "0", "0", "0000", "0"};
        QTest::newRow("3") << 3 << QStringList{"3", "85", "32", "0", "0", "0000", "0"};
        // The reply bytes are 03 85 20 95 11 FF. The fourth byte fills three fields at once: 0x95
        // gives BlkAddr 149, PageNo 149 and the AID's first byte, so the AID reads "9500" until
        // the fifth byte supplies 0x11. The sixth byte, 0xFF, gives Offset 255.
        QTest::newRow("4") << 4 << QStringList{"3", "85", "32", "149", "149", "9500", "0"};
        QTest::newRow("5") << 5 << QStringList{"3", "85", "32", "149", "149", "9511", "0"};
        QTest::newRow("6") << 6 << QStringList{"3", "85", "32", "149", "149", "9511", "255"};
    }
    void mifareReplyAsFarAsItReaches()
    {
        QFETCH(int, length);
        QFETCH(QStringList, expected);
        TMifareConfig c;
        // The six-byte reply is cut to the row's length, so each row shows one more field taken.
        Reply(c, 0x421, QByteArray::fromHex("0385209511FF").left(length));
        const QStringList got{QString::number(c.ReadMode), QString::asprintf("%02X", c.Flags), QString::number(c.DataLen),
                              QString::number(c.BlkAddr), QString::number(c.PageNo), BytesToHex(c.AID.data(), 2),
                              QString::number(c.Offset)};
        QCOMPARE(got, expected);
        TMifareConfig failed;
        // Both replies must be ignored at every length: the first carries a failure status, the
        // second the DESFire code. Comparing write commands with those of a fresh model checks
        // every field at once.
        Reply(failed, 0x6421, QByteArray::fromHex("0385209511FF").left(length));
        Reply(failed, 0x422, QByteArray::fromHex("0385209511FF").left(length));
        QCOMPARE(Writes(failed), Writes(TMifareConfig()));
    }

    void mifareBlockAddressing_data()
    {
        QTest::addColumn<int>("sector");
        QTest::addColumn<int>("block");
        QTest::addColumn<int>("address");
        QTest::newRow("first") << 0 << 0 << 0;
        // Small sectors hold four blocks each. Sector 1 block 2 is 1*4+2 = 6, and sector 31 block
        // 3 is 31*4+3 = 127.
        QTest::newRow("sector 1 block 2") << 1 << 2 << 6;
        QTest::newRow("last small sector") << 31 << 3 << 127;
        QTest::newRow("first large sector") << 32 << 0 << 128;
        // From sector 32 on, sectors hold sixteen blocks starting at address 128. Sector 33 block
        // 5 is 128+1*16+5 = 149 = 0x95, and sector 39 block 15 is 128+7*16+15 = 255.
        QTest::newRow("sector 33 block 5") << 33 << 5 << 0x95;
        QTest::newRow("last block") << 39 << 15 << 255;
    }
    void mifareBlockAddressing()
    {
        QFETCH(int, sector);
        QFETCH(int, block);
        QFETCH(int, address);
        // Both directions are checked, so SectorOf and BlockOf must invert BlockAddress.
        QCOMPARE(int(TMifareConfig::BlockAddress(sector, block)), address);
        QCOMPARE(TMifareConfig::SectorOf(uint8_t(address)), sector);
        QCOMPARE(TMifareConfig::BlockOf(uint8_t(address)), block);
    }

    // Every block number has a sector and a block, so an address goes through the edits whole.
    void mifareEveryAddressRoundTrips()
    {
        // Runs through all 256 address bytes. Each must decode to a sector in 0..39 and a block
        // within MaxBlockIn of that sector, then encode back to itself.
        for (int a = 0; a < 256; ++a) {
            const int s = TMifareConfig::SectorOf(uint8_t(a));
            const int b = TMifareConfig::BlockOf(uint8_t(a));
            QVERIFY(s >= 0 && s <= 39);
            QVERIFY(b >= 0 && b <= TMifareConfig::MaxBlockIn(s));
            QCOMPARE(int(TMifareConfig::BlockAddress(s, b)), a);
        }
    }

    // The address byte and the byte after it, by read mode and sector select.
    void mifareAddressByte_data()
    {
        QTest::addColumn<QStringList>("ini");
        QTest::addColumn<QString>("expected");
        // Every row shares BlkAddr 0x95, PageNo 7 and AID 48 11, so the address byte in the
        // command shows which source was used: 95, 07 or 48.
        const QStringList base{"BlkAddr=149", "PageNo=7", "AID=4811", "DataLen=32", "Offset=4"};
        // The command reads 0421, mode, flags, DataLen 0x20, address byte, 11, Offset 04. CSN uses
        // the block address even with Flags 2. Classic and Plus use the AID's first byte when
        // Flags has the 0x02 bit (2, 131) and the block address otherwise. Ultralight uses the
        // page. The following byte is 11 in every row.
        QTest::newRow("CSN") << base + QStringList{"ReadMode=0", "Flags=2"} << "0421000220951104";
        QTest::newRow("Classic fixed") << base + QStringList{"ReadMode=1", "Flags=0"} << "0421010020951104";
        QTest::newRow("Classic by MAD") << base + QStringList{"ReadMode=1", "Flags=2"} << "0421010220481104";
        QTest::newRow("Ultralight") << base + QStringList{"ReadMode=2", "Flags=2"} << "0421020220071104";
        QTest::newRow("Plus by MAD") << base + QStringList{"ReadMode=3", "Flags=131"} << "0421038320481104";
        QTest::newRow("Plus fixed") << base + QStringList{"ReadMode=3", "Flags=1"} << "0421030120951104";
    }
    void mifareAddressByte()
    {
        QFETCH(QStringList, ini);
        QFETCH(QString, expected);
        TMifareConfig c;
        Load(c, ini);
        QCOMPARE(Writes(c).first(), expected);
    }

    // The keys go out as whole 16-byte fields behind the settings; the MAD key only behind a
    // read key.
    void mifareKeysInWriteCommand_data()
    {
        QTest::addColumn<QString>("userKey");
        QTest::addColumn<QString>("madKey");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<bool>("userSent");
        QTest::addColumn<bool>("madSent");
        QTest::newRow("none") << "" << "" << "" << false << false;
        // A 6-byte Classic key is sent as a whole 16-byte field, padded with 10 zero bytes (20 hex
        // digits).
        QTest::newRow("Classic 6-byte read key") << MifareKey << "" << MifareKey + QString(20, '0') << true << false;
        QTest::newRow("read key and MAD key") << MifareKey << Key16
                                              << MifareKey + QString(20, '0') + Key16 << true << true;
        // Without a read key neither key is sent, and the command ends after the settings.
        QTest::newRow("MAD key alone is not sent") << "" << Key16 << "" << false << false;
        QTest::newRow("16-byte key") << Key16 << "" << Key16 << true << false;
        // A 4-byte key is likewise padded to 16 bytes, with 12 zero bytes.
        QTest::newRow("short key padded") << "A0A1A2A3" << "" << "A0A1A2A3" + QString(24, '0') << true << false;
    }
    void mifareKeysInWriteCommand()
    {
        QFETCH(QString, userKey);
        QFETCH(QString, madKey);
        QFETCH(QString, tail);
        QFETCH(bool, userSent);
        QFETCH(bool, madSent);
        TMifareConfig c;
        c.ReadMode = MIF_CLASSIC;
        c.SetUserKeyText(userKey);
        c.SetMADKeyText(madKey);
        const QStringList w = Writes(c);
        // "010000000000" is Classic mode with every other setting zero, since nothing was loaded.
        // The keys follow it directly.
        QCOMPARE(w, (QStringList{"0421010000000000" + tail, "042000"}));
        QCOMPARE(c.FTransmitUserKey, userSent);
        QCOMPARE(c.FTransmitMADKey, madSent);
        // What the page tells the usage report never holds a key.
        QCOMPARE(c.GetReportUse(), QStringLiteral("MIF:0;MIFMODE:1"));
    }

    // A read leaves the page without keys; the reply to a write that carried them keeps them;
    // a later read clears them again.
    void mifareKeyLifetime()
    {
        TMifareConfig c;
        c.ReadMode = MIF_CLASSIC;
        c.SetUserKeyText(MifareKey);
        c.SetMADKeyText(Key16);
        // This first write carries both keys and marks both as sent.
        const QString sent = Writes(c).first();
        // Replies with the settings part of that write. Hex characters 4..15 are the six bytes
        // after the 0421 code, without the keys.
        Reply(c, 0x421, QByteArray::fromHex(sent.mid(4, 12).toLatin1()));
        QCOMPARE(c.UserKeyText(), MifareKey);
        QCOMPARE(c.MADKeyText(), Key16);

        QStringList reads;
        // Preparing a read clears the sent marks, so the following reply counts as the answer to a
        // read.
        c.PrepareReceive(reads);
        QVERIFY(!c.FTransmitUserKey && !c.FTransmitMADKey);
        // The key lengths drop to zero, and the buffers are overwritten with zeros rather than
        // only marked empty.
        Reply(c, 0x421, QByteArray::fromHex("010000000000"));
        QCOMPARE(c.UserKeyLen, uint8_t(0));
        QCOMPARE(c.MADKeyLen, uint8_t(0));
        QCOMPARE(BytesToHex(c.UserKey.data(), MIF_KEY_SIZE), Zeros32); // no trace left behind
        QCOMPARE(BytesToHex(c.MADKey.data(), MIF_KEY_SIZE), Zeros32);

        // A write without a MAD key after one with both: its reply takes the MAD key away.
        c.SetUserKeyText(MifareKey);
        c.SetMADKeyText(Key16);
        // Two writes in a row. The second, made without a MAD key, replaces the first one's
        // record, so only the read key counts as sent.
        Writes(c);
        c.SetMADKeyText(QString());
        Writes(c);
        QVERIFY(c.FTransmitUserKey && !c.FTransmitMADKey);
        // A MAD key set after the write was not part of it, so the reply still removes it while
        // the sent read key stays.
        c.SetMADKeyText(Key16);
        Reply(c, 0x421, QByteArray::fromHex("010000000000"));
        QCOMPARE(c.UserKeyText(), MifareKey);
        QCOMPARE(c.MADKeyLen, uint8_t(0));
    }

    void desfireKeyModeMapping_data()
    {
        QTest::addColumn<int>("keyMode");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("storedBack");
        // Item 0 of the list stands for key mode 255, and modes 0..3 map to items 1..4.
        QTest::newRow("none") << 255 << 0 << 255;
        QTest::newRow("native") << 0 << 1 << 0;
        QTest::newRow("ISO") << 1 << 2 << 1;
        QTest::newRow("3Key 3DES") << 2 << 3 << 2;
        QTest::newRow("AES") << 3 << 4 << 3;
        // Any other mode has no item (-1), and item -1 maps back to 255.
        QTest::newRow("unknown 4") << 4 << -1 << 255;
        QTest::newRow("unknown 7") << 7 << -1 << 255;
        QTest::newRow("unknown 254") << 254 << -1 << 255;
    }
    void desfireKeyModeMapping()
    {
        QFETCH(int, keyMode);
        QFETCH(int, item);
        QFETCH(int, storedBack);
        QCOMPARE(TDesfireConfig::KeyModeItem(uint8_t(keyMode)), item);
        QCOMPARE(int(TDesfireConfig::KeyModeOfItem(item)), storedBack);
        TDesfireConfig c;
        // A ten-byte reply whose last byte is the key mode. The leading 01 and eight zero bytes
        // fill the other settings.
        Reply(c, 0x422, QByteArray::fromHex("010000000000000000") + QByteArray(1, char(keyMode)));
        QCOMPARE(int(c.KeyMode), keyMode); // the reply takes any method
        // Normalize turns a mode that has no item into 255 and leaves known modes as they are.
        c.Normalize();
        QCOMPARE(int(c.KeyMode), storedBack);
    }

    void desfireReplyAsFarAsItReaches_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected"); // the write command's settings
        // The defaults are all zeros except the last two bytes, key mode 0xFF and key number 00,
        // as the 10- and 11-byte rows show.
        const QString def = "000000000000000000FF00";
        QTest::newRow("empty") << 0 << def;
        QTest::newRow("1") << 1 << "010000000000000000FF00";
        QTest::newRow("2") << 2 << "01A000000000000000FF00";
        // The AID occupies reply bytes 3..5. With only four bytes it is incomplete and stays zero,
        // while the first two bytes are still taken.
        QTest::newRow("AID cut short") << 4 << "01A000000000000000FF00";
        QTest::newRow("AID whole") << 5 << "01A0F5432100000000FF00";
        QTest::newRow("6") << 6 << "01A0F5432107000000FF00";
        QTest::newRow("9") << 9 << "01A0F5432107021020FF00";
        QTest::newRow("10") << 10 << "01A0F543210702102002" "00";
        QTest::newRow("11") << 11 << "01A0F5432107021020020D";
    }
    void desfireReplyAsFarAsItReaches()
    {
        QFETCH(int, length);
        QFETCH(QString, expected);
        TDesfireConfig c;
        // The two literals join into the 11 bytes 01 A0 F54321 07 02 10 20 02 0D.
        Reply(c, 0x422, QByteArray::fromHex("01A0F54321070210200" "20D").left(length));
        QCOMPARE(Writes(c).first(), "0422" + expected);
    }

    void desfireKeyLifetime()
    {
        TDesfireConfig c;
        c.KeyMode = DES_KEY_3K3DES;
        const QString key24 = Key16 + "0102030405060708";
        c.SetReadKeyText(key24);
        // Eighteen hex zeros cover the nine settings bytes before key mode 02 and key number 00,
        // and the 24-byte key follows.
        QCOMPARE(Writes(c).first(), "0422" + QString(18, QLatin1Char('0')) + "0200" + key24);
        QVERIFY(c.FTransmitUserKey);
        // The reply to the write that carried the key keeps it. After PrepareReceive, the same
        // reply wipes all 24 bytes (48 hex digits).
        Reply(c, 0x422, QByteArray::fromHex("0000000000000000000200"));
        QCOMPARE(c.ReadKeyText(), key24);
        QStringList reads;
        c.PrepareReceive(reads);
        Reply(c, 0x422, QByteArray::fromHex("0000000000000000000200"));
        QCOMPARE(c.ReadKeyLen, uint8_t(0));
        QCOMPARE(BytesToHex(c.ReadKey.data(), DES_KEY_SIZE), QString(48, '0'));
        // A 16-byte key goes out as the whole 24-byte field.
        c.SetReadKeyText(Key16);
        // The key starts at character 26: 4 for the 0422 code plus 22 for the 11 settings bytes. A
        // 16-byte key is followed by 8 zero bytes to fill the 24-byte field.
        QCOMPARE(Writes(c).first().mid(26), Key16 + QString(16, '0'));
        QCOMPARE(c.GetReportUse(), QStringLiteral("DES:0;DESMODE:0"));
    }

    // The long and the short form of the reply, and replies too short for either.
    void nfcReplyForms_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("expected"); // the write command
        // Short form: byte 00, a 7-byte AID, then three bytes. The write lists AID length 07 and
        // pads the AID to 12 bytes with five zero bytes.
        QTest::newRow("short form, 11 bytes") << "00" "D2760000850101" "05" "10" "02"
                                              << "04230007D2760000850101" + QString(10, '0') + "051002";
        // Bytes beyond the short form's eleven are ignored.
        QTest::newRow("short form, 16 bytes") << "00" "D2760000850101" "05" "10" "02" "AABBCCDDEE"
                                              << "04230007D2760000850101" + QString(10, '0') + "051002";
        // Long form: byte 01, an AID length, a 12-byte AID field, then three bytes, 17 bytes in
        // all.
        QTest::newRow("long form, 17 bytes") << "01" "0C" "F0010203040506070809" "0A0B" "03" "20" "01"
                                             << "0423010CF00102030405060708090A0B032001";
        // Length 05 goes into the write, and the AID field after its fifth byte is zeros.
        QTest::newRow("long form, 5-byte AID") << "01" "05" "F0010203040000000000" "0000" "03" "20" "01"
                                               << "04230105F001020304" + QString(14, '0') + "032001";
        // Replies shorter than the short form's 11 bytes leave the defaults untouched.
        QTest::newRow("10 bytes: ignored") << "00" "D2760000850101" "05" "10" << DefaultNFC;
        QTest::newRow("empty: ignored") << "" << DefaultNFC;
    }
    void nfcReplyForms()
    {
        QFETCH(QString, reply);
        QFETCH(QString, expected);
        TNFCConfig c;
        Reply(c, 0x423, QByteArray::fromHex(reply.toLatin1()));
        // Normalize runs before the write, so the expected text is what the page holds after
        // taking the reply and normalising it.
        c.Normalize();
        QCOMPARE(Writes(c).first(), expected);
    }

    void nfcTraxIdReply_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty: ignored") << 0 << DefaultTraxID;
        // Each length from 1 to 16 is taken as the whole TRAXID AID and written back as exactly
        // that many bytes. Lengths 0 and 17 leave the default.
        QTest::newRow("1 byte") << 1 << "0415F0";
        QTest::newRow("7 bytes") << 7 << "0415F0010203040506";
        QTest::newRow("16 bytes") << 16 << "0415F0010203040506070809101112131415";
        QTest::newRow("17 bytes: ignored") << 17 << DefaultTraxID;
    }
    void nfcTraxIdReply()
    {
        QFETCH(int, length);
        QFETCH(QString, expected);
        // Type 7 lies in 5..8, where the NFC page writes the TRAXID command, so the 0x415 reply
        // shows up in the write.
        ReaderType = 7;
        TNFCConfig c;
        Reply(c, 0x415, QByteArray::fromHex("F001020304050607080910111213141516").left(length));
        QCOMPARE(Writes(c).first(), expected);
    }

    // An AID longer than the command carries is cut to its twelve bytes; an empty TRAXID AID
    // would make the write a read and is left out.
    void nfcOddLengths()
    {
        TNFCConfig c;
        // The long-form reply claims an AID length of 0xFF. The write carries 0C and the twelve
        // bytes the field holds.
        Reply(c, 0x423, QByteArray::fromHex("01FF" "F0010203040506070809" "0A0B" "030201"));
        QCOMPARE(Writes(c).first(), "0423010CF00102030405060708090A0B030201");
        // Reader type 5 selects the TRAXID command. With an empty AID, only 042010 remains.
        ReaderType = 5;
        c.SetTraxIDAIDText(QString());
        QCOMPARE(Writes(c), QStringList{"042010"});
        QCOMPARE(c.GetReportUse(), QStringLiteral("NFC:1"));
    }

    void walletReplyAsFarAsItReaches_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        // Reply layout: a flags byte, four three-byte fields (TCI, AIDRND, AID_XP, AID_UA), then
        // file number, offset and data length, 16 bytes in all.
        QTest::newRow("empty") << 0 << DefaultWallet;
        QTest::newRow("flags") << 1 << "042803" "03FFFF" "F056C0" "F056C1" "F056C1" "02000A";
        // A three-byte field is taken only when it is whole, so at three bytes only the flags
        // change.
        QTest::newRow("TCI cut short") << 3 << "042803" "03FFFF" "F056C0" "F056C1" "F056C1" "02000A";
        QTest::newRow("TCI") << 4 << "042803" "123456" "F056C0" "F056C1" "F056C1" "02000A";
        QTest::newRow("AIDRND") << 7 << "042803" "123456" "A1A2A3" "F056C1" "F056C1" "02000A";
        QTest::newRow("AID_XP") << 10 << "042803" "123456" "A1A2A3" "B1B2B3" "F056C1" "02000A";
        QTest::newRow("AID_UA") << 13 << "042803" "123456" "A1A2A3" "B1B2B3" "C1C2C3" "02000A";
        QTest::newRow("file") << 14 << "042803" "123456" "A1A2A3" "B1B2B3" "C1C2C3" "05000A";
        QTest::newRow("offset") << 15 << "042803" "123456" "A1A2A3" "B1B2B3" "C1C2C3" "05060A";
        QTest::newRow("whole") << 16 << "042803" "123456" "A1A2A3" "B1B2B3" "C1C2C3" "050607";
    }
    void walletReplyAsFarAsItReaches()
    {
        QFETCH(int, length);
        QFETCH(QString, expected);
        // Type 9 is one of the reader types for which the wallet page writes its command.
        ReaderType = 9;
        TAppleConfig c;
        Reply(c, 0x428, QByteArray::fromHex("03123456A1A2A3B1B2B3C1C2C3050607").left(length));
        QCOMPARE(Writes(c), QStringList{expected});
    }

    // The keys go out only as a pair of whole keys, the random data key first; every reply
    // of the command takes them away, the reply to the write that carried them as well.
    void walletKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("keyRND");
        QTest::addColumn<QString>("tail");
        QTest::newRow("none") << "" << "" << "";
        QTest::newRow("both") << Key16 << Key16b << Key16b + Key16;
        QTest::newRow("diversification key alone") << Key16 << "" << "";
        QTest::newRow("random data key alone") << "" << Key16b << "";
        // A 15-byte key (30 hex digits) is not whole, so neither key goes out.
        QTest::newRow("one key short") << Key16.left(30) << Key16b << "";
    }
    void walletKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, keyRND);
        QFETCH(QString, tail);
        ReaderType = 10;
        TAppleConfig c;
        c.SetKeyText(key);
        c.SetKeyRNDText(keyRND);
        // When both keys are sent, the random data key comes right after the settings, then the
        // other key.
        QCOMPARE(Writes(c), QStringList{DefaultWallet + tail});
        QCOMPARE(c.GetReportUse(), QStringLiteral("APPLE:0;XP:1"));
        // Replies with the default settings, the command without its 0428 code. This reply removes
        // the keys whether or not they were sent.
        Reply(c, 0x428, QByteArray::fromHex(DefaultWallet.mid(4).toLatin1()));
        QCOMPARE(c.KeyLen, 0);
        QCOMPARE(c.KeyRNDLen, 0);
        // Both 16-byte buffers read back as zeros, 64 hex digits together.
        QCOMPARE(BytesToHex(c.Key.data(), APPLE_KEY_SIZE) + BytesToHex(c.KeyRND.data(), APPLE_KEY_SIZE),
                 QString(64, '0'));
    }

    // A TCI the edit shows with other than six digits keeps the command back.
    void walletIncompleteTCI()
    {
        ReaderType = 9;
        TAppleConfig c;
        // With TCIDigits at 4 no wallet command is produced. Normalize returns the page to a state
        // in which the default command is written.
        c.TCIDigits = 4;
        QCOMPARE(Writes(c), QStringList{});
        c.Normalize();
        QCOMPARE(Writes(c), QStringList{DefaultWallet});
    }

    // Switching: off and on touches only the page's own bits; the wallet's off clears express
    // mode's bit too, so on again is express mode.
    void switching_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("ini");
        QTest::addColumn<QString>("off");
        QTest::addColumn<QString>("on");
        // EnableFlagsHF 255 loads bits the MIFARE page does not own. Switching off and on changes
        // only MIF in the report, and MIFMODE stays 0 throughout.
        QTest::newRow("MIFARE") << "FrameMifare" << QStringList{"EnableFlagsHF=255"} << "MIF:0;MIFMODE:0"
                                << "MIF:1;MIFMODE:0";
        QTest::newRow("DESFire") << "FrameDesfire" << QStringList{"EnableFlagsHF=255", "ReadMode=1"}
                                 << "DES:0;DESMODE:1" << "DES:1;DESMODE:1";
        QTest::newRow("NFC") << "FrameNFC" << QStringList{} << "NFC:0" << "NFC:1";
        QTest::newRow("wallet") << "FrameApple" << QStringList{"Flags=3"} << "APPLE:0;XP:1" << "APPLE:1;XP:1";
    }
    void switching()
    {
        QFETCH(QString, section);
        QFETCH(QStringList, ini);
        QFETCH(QString, off);
        QFETCH(QString, on);
        auto model = Create(section);
        Load(*model, ini);
        model->Normalize();
        // SwitchState(128) is followed by state 0 and SwitchState(129) by state 1; the usage
        // report is checked after each.
        model->SwitchState(128);
        QCOMPARE(model->GetState(), 0);
        QCOMPARE(model->GetReportUse(), off);
        model->SwitchState(129);
        QCOMPARE(model->GetState(), 1);
        QCOMPARE(model->GetReportUse(), on);
    }

    // The section as the page writes it, and a fresh page that reads it back writes it again
    // unchanged. Keys are kept exactly where the section lists them.
    void iniRoundTrip_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("expected");
        // The user key is saved as its whole 16-byte field beside its length, so a six-byte key
        // ends in 20 hex zeros.
        QTest::newRow("MIFARE") << "FrameMifare"
                                << QStringList{"EnableFlagsHF=1", "ReadMode=1", "Flags=167", "BlkAddr=149", "PageNo=5",
                                               "AID=4811", "DataLen=32", "Offset=4", "UserKeyLen=6",
                                               "UserKey=" + MifareKey + QString(20, '0'), "MADKeyLen=16",
                                               "MADKey=" + Key16};
        QTest::newRow("DESFire") << "FrameDesfire"
                                 << QStringList{"EnableFlagsHF=2", "ReadMode=1", "Flags=208", "AID=F54321", "FileNo=7",
                                                "FileMode=2", "Offset=16", "DataLen=32", "KeyMode=2", "KeyNo=13",
                                                "ReadKeyLen=24", "ReadKey=" + Key16 + "0102030405060708"};
        QTest::newRow("NFC") << "FrameNFC"
                             << QStringList{"EnableFlagsHF=16", "Flags=0", "AIDLen=5", "AID=F001020304" + QString(14, '0'),
                                            "FileNo=3", "DataLen=32", "Offset=1", "TraxID_AIDLen=7",
                                            "TraxID_AID=A0000005010203" + QString(18, '0')};
        QTest::newRow("wallet") << "FrameApple"
                                << QStringList{"Flags=3", "TCI=123456", "AIDRND=A1A2A3", "AID_XP=B1B2B3",
                                               "AID_UA=C1C2C3", "FileNo=5", "Offset=6", "DataLen=7", "Key=" + Key16,
                                               "KeyRND=" + Key16b};
        // Without keys, the wallet section still lists Key= and KeyRND=, with empty values.
        QTest::newRow("wallet without keys") << "FrameApple"
                                             << QStringList{"Flags=1", "TCI=03FFFF", "AIDRND=F056C0", "AID_XP=F056C1",
                                                            "AID_UA=F056C1", "FileNo=2", "Offset=0", "DataLen=10",
                                                            "Key=", "KeyRND="};
    }
    void iniRoundTrip()
    {
        QFETCH(QString, section);
        QFETCH(QStringList, expected);
        auto first = Create(section);
        Load(*first, expected);
        // Normalize runs before saving. The expected lists are already in normal form, so they
        // must come back unchanged.
        first->Normalize();
        QCOMPARE(Section(*first), expected);
        auto second = Create(section);
        TMemIniFile F;
        first->SaveConfig(F);
        // CheckConfig reports nothing for a section the page itself wrote.
        QVERIFY(first->CheckConfig(F).isEmpty());
        second->LoadConfig(F);
        QCOMPARE(Section(*second), expected);
        // The reloaded page must send the same commands as the first, keys included.
        QCOMPARE(Writes(*second), Writes(*first));
    }

    // Values a file may hold that the controls cannot show, and hex text longer than its field
    // (cut to the field's capacity), as the page then saves them.
    void iniOddValues_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("ini");
        QTest::addColumn<QStringList>("changes"); // against the defaults, after normalising
        // EnableFlagsHF 255 keeps only 1 and Flags 255 keeps 143. The unknown ReadMode 9 is not
        // among the changes, so it ends at the default.
        QTest::newRow("MIFARE foreign bits, unknown mode and conversion")
            << "FrameMifare" << QStringList{"EnableFlagsHF=255", "ReadMode=9", "Flags=255"}
            << QStringList{"EnableFlagsHF=1", "Flags=143"};
        // UserKeyLen 40 is cut to the 16-byte field, and 18 bytes of key text to 16.
        QTest::newRow("MIFARE key length beyond its bytes")
            << "FrameMifare" << QStringList{"UserKeyLen=40", "UserKey=" + Key16 + "AABB"}
            << QStringList{"UserKeyLen=16", "UserKey=" + Key16};
        // Key bytes beyond the stated length of 6 come back as zeros.
        QTest::newRow("MIFARE stale key tail") << "FrameMifare" << QStringList{"UserKeyLen=6", "UserKey=" + Key16}
                                               << QStringList{"UserKeyLen=6", "UserKey=001122334455" + QString(20, '0')};
        // PageNo 200 becomes 15 and DataLen 250 becomes 128.
        QTest::newRow("MIFARE page and length beyond their edits")
            << "FrameMifare" << QStringList{"PageNo=200", "DataLen=250"} << QStringList{"PageNo=15", "DataLen=128"};
        // KeyMode 7, FileMode 3 and ReadMode 4 end at their defaults, Flags 255 keeps only 128,
        // and KeyNo 99 becomes 13.
        QTest::newRow("DESFire unknown key mode, file mode, conversion")
            << "FrameDesfire" << QStringList{"KeyMode=7", "FileMode=3", "Flags=255", "ReadMode=4", "KeyNo=99"}
            << QStringList{"Flags=128", "KeyNo=13"};
        // A 32-byte key is cut to the 24-byte field.
        QTest::newRow("DESFire key longer than its field")
            << "FrameDesfire" << QStringList{"ReadKeyLen=24", "ReadKey=" + Key16 + Key16}
            << QStringList{"ReadKeyLen=24", "ReadKey=" + Key16 + Key16.left(16)};
        // AIDLen 200 becomes 12. Flags and EnableFlagsHF 255 end at their default values.
        QTest::newRow("NFC AID length beyond the field")
            << "FrameNFC" << QStringList{"AIDLen=200", "Flags=255", "EnableFlagsHF=255"}
            << QStringList{"AIDLen=12"};
        QTest::newRow("NFC AID longer than the field")
            << "FrameNFC" << QStringList{"AIDLen=12", "AID=" + Key16}
            << QStringList{"AIDLen=12", "AID=" + Key16.left(24)};
        // Flags 255 keeps 3, DataLen 200 becomes 128, and an 18-byte key is cut to 16.
        QTest::newRow("wallet flags, data length, odd key")
            << "FrameApple" << QStringList{"Flags=255", "DataLen=200", "Key=" + Key16 + "CCDD"}
            << QStringList{"Flags=3", "DataLen=128", "Key=" + Key16};
    }
    void iniOddValues()
    {
        QFETCH(QString, section);
        QFETCH(QStringList, ini);
        QFETCH(QStringList, changes);
        // A fresh model of the same page supplies the default section that the changes are applied
        // to.
        auto fresh = Create(section);
        auto model = Create(section);
        Load(*model, ini);
        model->Normalize();
        QCOMPARE(Section(*model), WithChanges(Section(*fresh), changes));
    }

    // A wallet document without keys has none, whatever the page held before.
    void walletMissingKeyReadsAsEmpty()
    {
        TAppleConfig c;
        c.SetKeyText(Key16);
        c.SetKeyRNDText(Key16b);
        // The loaded section lacks Key and KeyRND. The keys set before are gone, while FileNo is
        // read as usual.
        Load(c, {"FileNo=9"});
        QCOMPARE(c.KeyLen, 0);
        QCOMPARE(c.KeyRNDLen, 0);
        QCOMPARE(c.FileNo, uint8_t(9));
    }

    // A copy that goes away (the usage text and state are taken from one) leaves no key in
    // the memory it held.
    void keysWipedWhenModelGoes()
    {
        // The model is built in a local buffer so that the bytes it occupied can be examined after
        // its destructor has run.
        alignas(TMifareConfig) unsigned char storage[sizeof(TMifareConfig)];
        auto *c = new (storage) TMifareConfig;
        c->SetUserKeyText(Key16);
        // The offset of the key buffer inside the object. The next two checks find Key16's first
        // bytes, 00 and 11, there.
        const size_t at = size_t(reinterpret_cast<unsigned char *>(c->UserKey.data()) - storage);
        QCOMPARE(storage[at], uint8_t(0x00));
        QCOMPARE(storage[at + 1], uint8_t(0x11));
        // An explicit destructor call, since the object was placement-constructed. The loop then
        // expects every one of the MIF_KEY_SIZE key bytes to be zero.
        c->~TMifareConfig();
        for (int i = 0; i < MIF_KEY_SIZE; ++i)
            QCOMPARE(storage[at + size_t(i)], uint8_t(0));
    }
};

// Registers the class with the project's test registry. The moc include supplies the Qt
// meta-object code that the private slots need.
ZTEST_REGISTER(TestIdPages)
#include "tst_idpages.moc"
