// The simulated reader in the standard protocol: identification, the configuration store, the
// lock, identification messages, and the faults it can play.
#include "SimHarness.h"
#include "TestRegistry.h"

#include <QElapsedTimer>

#include <QFile>
#include <QTemporaryDir>

// Runs a simulated reader through SimHarness, with one test per behaviour of the standard
// protocol. Each test fills TReaderSimOptions, builds a harness from them, sends command lines,
// and compares either the reply lines or the raw output bytes. Data-driven tests pair a _data slot
// that fills the QTest table with a slot that fetches each row. Faults, timers, the lock and the
// state file are switched on only through options, so every harness begins from a fresh default
// reader unless a StateFile is given.
class TestSimStandard : public QObject
{
    Q_OBJECT

private slots:
    void identification_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("fw");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("reply");
        // Type and firmware choose the identification text. Firmware 0x174 prints as v174, and a
        // hex digit such as the F in 0x2AF is printed as is, not converted to decimal.
        QTest::newRow("ZENTA 1.74") << 9 << 0x174 << "0102" << "0102ORVAN ZENTA v174";
        QTest::newRow("VOSK DX OSDP 1.68") << 2 << 0x168 << "0102" << "0102ORVAN VoskOSDP v168";
        QTest::newRow("hex digit in version") << 10 << 0x2AF << "0102" << "0102ORVAN ZENTAOSDP v2AF";
        // The capabilities reply for default options is the capability byte 3F, then the BLE flag
        // and version, then the LEGIC flag and version. identificationFromOptions sets each of
        // these fields to show the layout.
        QTest::newRow("capabilities") << 9 << 0x174 << "0103" << "01033F01010501000301" "00";
        QTest::newRow("serial") << 9 << 0x174 << "0104" << "01044F52564E5A454E544100000000001234";
        // Valid date and time writes are echoed whole. Month 13, or a time with only four digits,
        // is answered with status 5 and the bare code.
        QTest::newRow("date echoed") << 9 << 0x174 << "012020260131" << "012020260131";
        QTest::newRow("time echoed") << 9 << 0x174 << "0121235959" << "0121235959";
        QTest::newRow("impossible date") << 9 << 0x174 << "012020261331" << "5120";
        QTest::newRow("time too short") << 9 << 0x174 << "01211200" << "5121";
    }
    void identification()
    {
        QFETCH(int, type);
        QFETCH(int, fw);
        QFETCH(QString, command);
        QFETCH(QString, reply);
        TReaderSimOptions o;
        o.Type = uint8_t(type);
        o.Firmware = fw;
        SimHarness h(o);
        // Command yields the reply lines in front of DONE, so a one-line answer compares as a
        // one-element list.
        QCOMPARE(h.Command(command), QStringList{reply});
    }

    void identificationFromOptions()
    {
        TReaderSimOptions o;
        // Capabilities, BLE and LEGIC flags and versions, and the 16-byte serial all come from the
        // options. 0B, then 00 for BleOk false, 1234, 01 for LegicOk, then A1B2C3D4 is the order
        // the 0103 reply uses.
        o.Capabilities = 0x0B;
        o.BleOk = false;
        o.BleVersion = 0x1234;
        o.LegicOk = true;
        o.LegicVersion = 0xA1B2C3D4;
        o.Serial = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
        SimHarness h(o);
        QCOMPARE(h.Reply("0103"), QString("0103" "0B" "00" "1234" "01" "A1B2C3D4"));
        QCOMPARE(h.Reply("0104"), QString("0104" "00112233445566778899AABBCCDDEEFF"));
    }

    // Every reply ends with DONE; failures carry the status in the top digit of the code.
    void statusReplies_data()
    {
        // Each row is a different refusal. They cover an unknown code, a non-hex, odd or too long
        // payload (0420 holds one byte, so 0102 is one too many), a LEGIC index past the last
        // record, and a read of a write-only key. A command whose first digit is already a status
        // is refused too.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("unknown code") << "0999" << QStringList{"5999"};
        QTest::newRow("payload not hex") << "04201G" << QStringList{"5420"};
        QTest::newRow("odd payload") << "04203" << QStringList{"5420"};
        QTest::newRow("payload too long") << "04200102" << QStringList{"5420"};
        QTest::newRow("index out of range") << "048103" << QStringList{"5481"};
        QTest::newRow("key is never read") << "041A" << QStringList{"541A"};
        QTest::newRow("status nibble in the command") << "5420" << QStringList{"5420"};
        QTest::newRow("not a command at all") << "HELLO" << QStringList{};
        QTest::newRow("lower-case hex accepted") << "04200a" << QStringList{"04200A"};
    }
    void statusReplies()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, lines);
        SimHarness h;
        // done reports whether DONE arrived. HELLO gets no reply line at all, yet its reply must
        // still be closed by DONE.
        bool done = false;
        QCOMPARE(h.Command(command, &done), lines);
        QVERIFY(done);
    }

    void statusOverride()
    {
        TReaderSimOptions o;
        // Keys are the three-digit code read as hex (0x420 for 0420), and values are the status
        // digit. 0420 fails with 5 both as a read and as a write, and 0102 fails with 6. 0221 is
        // not in the map and is answered normally.
        o.StatusOverride.insert(0x420, 5);
        o.StatusOverride.insert(0x102, 6);
        SimHarness h(o);
        QCOMPARE(h.Reply("0420"), QString("5420"));
        QCOMPARE(h.Reply("042001"), QString("5420"));
        QCOMPARE(h.Reply("0102"), QString("6102"));
        QCOMPARE(h.Reply("0221"), QString("0221FF"));
    }

    void carriageReturnsAndEmptyLinesIgnored()
    {
        SimHarness h;
        // Leading CR, LF and empty lines are skipped and the trailing CR is dropped. Exactly one
        // command, 0220, is recorded, and its reply lines end in CRLF.
        h.Sim.receive("\r\n\n\r0220\r\n");
        // QTRY waits for the event loop to deliver the reply before the exact byte comparison.
        QTRY_VERIFY(h.Out.contains("DONE\r\n"));
        QCOMPARE(h.Out, QByteArray("02200A\r\nDONE\r\n"));
        QCOMPARE(h.Sim.commands(), QStringList{"0220"});
    }

    // A fresh reader reads back what the tool's pages hold as their defaults.
    void defaults_data()
    {
        // Each row reads one configuration code of a fresh reader. Multi-field payloads are
        // compared as a single hex string.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("reply");
        QTest::newRow("hold time") << "0220" << "02200A";
        QTest::newRow("options") << "0221" << "0221FF";
        QTest::newRow("heater") << "0229" << "02290000";
        QTest::newRow("antenna") << "0504" << "05041E";
        // The list form holds a count, then entries of a tag byte and two value bytes. The 010C01
        // read lays the same values out in fixed slots, as storeRoundTrip shows.
        QTest::newRow("customer code list") << "020C" << "020C020415A008000A";
        QTest::newRow("customer codes CF DF GF") << "010C01" << "010C15A00000000A";
        QTest::newRow("ID sources") << "0230" << "0230000102030405060708090A0B0C0D0E0F";
        QTest::newRow("125 kHz") << "0440" << "044001";
        QTest::newRow("13.56 MHz") << "0420" << "042030";
        QTest::newRow("ISO15693") << "0425" << "042500000000";
        QTest::newRow("EMVCo") << "0427" << "0427A200000000000000000000000000020108005A";
        QTest::newRow("MIFARE") << "0421" << "0421000000000000";
        QTest::newRow("DESFire") << "0422" << "0422000000000000000000FF00";
        // LEGIC search records are read by index from 00 to 02; index 03 is refused in
        // statusReplies.
        QTest::newRow("LEGIC search 1") << "048100" << "0481000340000000000000000000000000000000";
        QTest::newRow("LEGIC search 3") << "048102" << "0481020040000000000000000000000000000000";
        QTest::newRow("LEGIC window B") << "048201" << "048201003000000000";
        QTest::newRow("NFC") << "0423" << "04230107A00000071510010000000000010000";
        QTest::newRow("TRAXID AID") << "0415" << "0415A0000005000000000000000000000001";
        QTest::newRow("wallet") << "0428" << "04280003FFFFF056C0F056C1F056C102000A";
        QTest::newRow("BLE on") << "0400" << "040001";
        QTest::newRow("device name") << "0401" << "0401ZENTA";
        QTest::newRow("ranging profile") << "0404" << "0404S";
        QTest::newRow("advertising") << "0407" << "04070064";
        QTest::newRow("reader result") << "0414" << "04144F4B";
        QTest::newRow("QR scanner on") << "0460" << "046001";
        QTest::newRow("LED") << "0201" << "0201010100800132323204";
        QTest::newRow("serial output") << "0501" << "05010D000004343030350000000000000000000000000000000000";
        QTest::newRow("Wiegand") << "0502" << "050200000000000000000000000000";
        QTest::newRow("magstripe") << "0503" << "05030600000000000000000000000000000000";
    }
    void defaults()
    {
        QFETCH(QString, command);
        QFETCH(QString, reply);
        SimHarness h;
        // Reply returns the single reply line, which is the echoed code followed by the stored
        // payload.
        QCOMPARE(h.Reply(command), reply);
    }

    void defaultsFollowTheReader()
    {
        TReaderSimOptions o;
        // Type 1 changes the default device name, and BleOk false turns BLE off by default.
        // Capability byte 0x07, unlike the default 0x3F, leaves the QR scanner off.
        o.Type = 1;
        o.BleOk = false;
        o.Capabilities = 0x07;
        SimHarness h(o);
        QCOMPARE(h.Reply("0401"), QString("0401VOSK"));
        QCOMPARE(h.Reply("0400"), QString("040000"));
        QCOMPARE(h.Reply("0460"), QString("046000"));
    }

    // Every stored payload is one that the store itself accepts as a write.
    void defaultsAreValidWrites()
    {
        // This store is built directly, without a harness or simulator, and holds only the
        // defaults.
        readersim::TReaderStore store;
        const QStringList lines = store.ToCommands();
        // More than 40 lines shows that the dump covers the whole store, not a handful of codes.
        QVERIFY(lines.size() > 40);
        QStringList errors;
        // Feeding the dump back must raise no errors and must reproduce the same dump, so the
        // defaults survive a write and a dump unchanged.
        store.FromCommands(lines, errors);
        QCOMPARE(errors, QStringList());
        QCOMPARE(store.ToCommands(), lines);
    }

    // Write, then read: the read returns what was written, without keys; the write is answered
    // like a read.
    void storeRoundTrip_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("writeReply");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("readReply");
        // Keys are 16 bytes each. MIFARE and wallet writes carry two keys, and DESFire carries one
        // key plus an 8-byte value. All of them are left out of both the write reply and the later
        // read.
        const QString key16 = "00112233445566778899AABBCCDDEEFF";
        QTest::newRow("plain byte") << "022014" << "022014" << "0220" << "022014";
        QTest::newRow("MIFARE with keys") << "0421" "010203040506" + key16 + key16 << "0421010203040506" << "0421"
                                          << "0421010203040506";
        QTest::newRow("DESFire with key") << "0422" "0100ABCDEF010203040500" + key16 + "0011223344556677"
                                          << "04220100ABCDEF010203040500" << "0422" << "04220100ABCDEF010203040500";
        QTest::newRow("wallet with keys") << "0428" "0103FFFFF056C0F056C1F056C102000A" + key16 + key16
                                          << "04280103FFFFF056C0F056C1F056C102000A" << "0428"
                                          << "04280103FFFFF056C0F056C1F056C102000A";
        QTest::newRow("LEGIC record by index") << "048101" "0340070A0102030405060708090A0B0C05"
                                               << "0481010340070A0102030405060708090A0B0C05" << "048101"
                                               << "0481010340070A0102030405060708090A0B0C05";
        QTest::newRow("device name text") << "0401DOOR-7" << "0401DOOR-7" << "0401" << "0401DOOR-7";
        QTest::newRow("ranging profile text") << "0404L" << "0404L" << "0404" << "0404L";
        // Entries are tagged 04, 06 and 08, and the read places them by tag into three slots.
        // Write order therefore does not matter, and a missing tag reads as 0000, as the next row
        // shows.
        QTest::newRow("customer codes") << "020C03041530060B1608002A" << "020C03041530060B1608002A" << "010C01"
                                        << "010C15300B16002A";
        QTest::newRow("customer codes without DF") << "020C0208002A041530" << "020C0208002A041530" << "010C01"
                                                   << "010C15300000002A";
        // An empty list reads back as the bare code with no payload.
        QTest::newRow("no customer codes") << "020C00" << "020C00" << "010C01" << "010C";
        // The master key write is answered with the bare code, and the reader result keeps its
        // default.
        QTest::newRow("master key not returned") << "041A" + key16 << "041A" << "0414" << "04144F4B";
        QTest::newRow("serial output") << "0501" "1F201004" "02414243000000000000" "010D000000000000000000"
                                       << "0501" "1F201004" "02414243000000000000" "010D000000000000000000" << "0501"
                                       << "0501" "1F201004" "02414243000000000000" "010D000000000000000000";
    }
    void storeRoundTrip()
    {
        QFETCH(QString, write);
        QFETCH(QString, writeReply);
        QFETCH(QString, read);
        QFETCH(QString, readReply);
        SimHarness h;
        // The write reply is checked first, then a separate read checks what was stored.
        QCOMPARE(h.Reply(write), writeReply);
        QCOMPARE(h.Reply(read), readReply);
    }

    void writesWithWrongLengthsAreRejected_data()
    {
        // Each row is wrong in length or range: a partial key, a count that disagrees with its
        // entries, a list of 21, too few bytes, baud code 7, address 127, a 21-character name, and
        // a two-character profile.
        QTest::addColumn<QString>("write");
        QTest::newRow("MIFARE key not whole") << "0421010203040506" "0011223344";
        QTest::newRow("customer count mismatch") << "020C02041530";
        // The count 0x15 is 21 and is followed by exactly 21 entries, so only the size of the list
        // is refused.
        QTest::newRow("21 customer codes") << "020C15" + QString("041530").repeated(21);
        QTest::newRow("ID sources short") << "0230000102";
        QTest::newRow("serial output short") << "05010D00";
        QTest::newRow("baud code 7") << "02BA07";
        QTest::newRow("address 127") << "02BB7F";
        QTest::newRow("device name too long") << "0401ABCDEFGHIJKLMNOPQRSTU";
        QTest::newRow("profile two characters") << "0404SL";
    }
    void writesWithWrongLengthsAreRejected()
    {
        QFETCH(QString, write);
        SimHarness h;
        // The first four characters of any write are also its read command, for example 02BA for
        // 02BA07.
        const QString read = write.left(4);
        const QString before = h.Reply(read);
        // The refusal puts status 5 in place of the first digit, so 02BA07 is answered with 52BA.
        QCOMPARE(h.Reply(write), QString("5") + write.mid(1, 3));
        // Nothing of the refused payload was kept.
        QCOMPARE(h.Reply(read), before);
    }

    void factoryReset()
    {
        TReaderSimOptions o;
        // With a password set, 01FF plus that password unlocks the reader (02), so the writes and
        // the reset below are allowed.
        o.Password = "1234";
        SimHarness h(o);
        QCOMPARE(h.Reply("01FF1234"), QString("01FF02"));
        QCOMPARE(h.Reply("042001"), QString("042001"));
        QCOMPARE(h.Reply("0401HALL"), QString("0401HALL"));
        // 02FC returns every written value to its default, as the two reads after it show.
        QCOMPARE(h.Reply("02FC"), QString("02FC"));
        QCOMPARE(h.Reply("0420"), QString("042030"));
        QCOMPARE(h.Reply("0401"), QString("0401ZENTA"));
        // The factory has no password.
        QCOMPARE(h.Reply("01FE"), QString("01FE01"));
    }

    // --- lock -------------------------------------------------------------------------------

    void responseRule_data()
    {
        // ResponseFor multiplies the challenge by 2654435761, adds 12345 and keeps 32 bits. For
        // example, 0 gives 12345, and 1 gives 2654448106. 0xFFFFFFFF gives 4294967296 minus
        // 2654435761 plus 12345, which is 1640543880.
        QTest::addColumn<quint32>("challenge");
        QTest::addColumn<quint32>("response");
        QTest::newRow("zero") << 0u << 12345u;
        QTest::newRow("one") << 1u << 2654448106u;
        QTest::newRow("wraps around") << 0xFFFFFFFFu << 1640543880u;
        QTest::newRow("typical") << 0x12345678u << quint32((0x12345678ULL * 2654435761ULL + 12345ULL) & 0xFFFFFFFFULL);
    }
    void responseRule()
    {
        QFETCH(quint32, challenge);
        QFETCH(quint32, response);
        QCOMPARE(TReaderSim::ResponseFor(challenge), response);
    }

    void unlockedWithoutPassword()
    {
        SimHarness h;
        // Lock state 01 means no password is set. Any 01FF payload, even servcode, is then
        // answered with 01, and configuration stays open.
        QCOMPARE(h.Reply("01FE"), QString("01FE01"));
        QCOMPARE(h.Reply("01FFservcode"), QString("01FF01"));
        QCOMPARE(h.Reply("0420"), QString("042030"));
    }

    void lockedReaderRefusesConfiguration_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("reply");
        // With a password set and no unlock, configuration reads and writes fail with status 6 and
        // the bare code. This includes the password, store, reset and baud commands.
        // Identification and the lock query (00, locked) still answer.
        QTest::newRow("read") << "0421" << "6421";
        QTest::newRow("write") << "042001" << "6420";
        QTest::newRow("customer codes") << "010C01" << "610C";
        QTest::newRow("new password") << "0200" << "6200";
        QTest::newRow("store") << "02F1" << "62F1";
        QTest::newRow("factory reset") << "02FC" << "62FC";
        QTest::newRow("baud rate") << "02BA05" << "62BA";
        QTest::newRow("identification still answered") << "0103" << "01033F0101050100030100";
        QTest::newRow("lock query answered") << "01FE" << "01FE00";
    }
    void lockedReaderRefusesConfiguration()
    {
        QFETCH(QString, command);
        QFETCH(QString, reply);
        TReaderSimOptions o;
        o.Password = "4711";
        SimHarness h(o);
        QCOMPARE(h.Reply(command), reply);
    }

    void passwordUnlocks()
    {
        TReaderSimOptions o;
        o.Password = "4711";
        SimHarness h(o);
        // A wrong password gives 00. Without ChallengeOnWrongPassword, no challenge is issued.
        QCOMPARE(h.Reply("01FF1234"), QString("01FF00"));
        QCOMPARE(h.Sim.challenge(), 0u);
        QCOMPARE(h.Reply("01FF4711"), QString("01FF02"));
        QCOMPARE(h.Reply("01FE"), QString("01FE02"));
        QCOMPARE(h.Reply("0420"), QString("042030"));
        // A new password applies; this session stays open.
        QCOMPARE(h.Reply("02009999"), QString("0200"));
        QCOMPARE(h.Reply("01FE"), QString("01FE02"));
        h.Out.clear();
        // Restart locks the reader again. Waiting for the START line ensures the restart has
        // finished before the next command.
        h.Sim.restart();
        QTRY_VERIFY(h.Out.startsWith("START "));
        // After the restart only the new password opens the reader.
        QCOMPARE(h.Reply("01FF4711"), QString("01FF00"));
        QCOMPARE(h.Reply("01FF9999"), QString("01FF02"));
        // Removing the password.
        QCOMPARE(h.Reply("0200"), QString("0200"));
        QCOMPARE(h.Reply("01FE"), QString("01FE01"));
    }

    void challengeResetsPassword()
    {
        TReaderSimOptions o;
        o.Password = "4711";
        o.Challenge = 0x0BADF00D;
        SimHarness h(o);
        // servcode on a locked reader asks for a challenge. The reply is 00 followed by the
        // challenge from the options in eight hex digits.
        QCOMPARE(h.Reply("01FFservcode"), QString("01FF000BADF00D"));
        QCOMPARE(h.Sim.challenge(), 0x0BADF00Du);
        // The response is sent as eight upper-case hex digits, zero-padded on the left.
        const QString response = QString("%1").arg(TReaderSim::ResponseFor(0x0BADF00D), 8, 16, QChar('0')).toUpper();
        // The right response is answered with 01 and clears the stored password, which leaves the
        // reader without a lock.
        QCOMPARE(h.Reply("01FF" + response), QString("01FF01"));
        QCOMPARE(h.Reply("01FE"), QString("01FE01"));
        QCOMPARE(h.Sim.store().Password(), QString());
    }

    void wrongResponseUsesUpTheChallenge()
    {
        TReaderSimOptions o;
        o.Password = "4711";
        o.Challenge = 77;
        SimHarness h(o);
        // Challenge 77 is 0x4D, padded to 0000004D.
        QCOMPARE(h.Reply("01FFservcode"), QString("01FF000000004D"));
        // A wrong response is refused and uses up the challenge.
        QCOMPARE(h.Reply("01FF00000000"), QString("01FF00"));
        // The right response to the old challenge no longer counts.
        const QString response = QString("%1").arg(TReaderSim::ResponseFor(77), 8, 16, QChar('0')).toUpper();
        QCOMPARE(h.Reply("01FF" + response), QString("01FF00"));
        // The failed attempts leave the stored password untouched.
        QCOMPARE(h.Sim.store().Password(), QString("4711"));
    }

    void randomChallengeIsNeverZero()
    {
        TReaderSimOptions o;
        o.Password = "1";
        SimHarness h(o);
        // Twenty challenges are drawn. Each reply is the code, a status byte and eight hex digits,
        // never all zeros, and equal to the value challenge() reports.
        for (int i = 0; i < 20; ++i) {
            const QString reply = h.Reply("01FFservcode");
            QCOMPARE(reply.size(), 4 + 2 + 8);
            QVERIFY(reply.mid(6) != "00000000");
            QCOMPARE(reply.mid(6).toUInt(nullptr, 16), h.Sim.challenge());
        }
    }

    void challengeOnWrongPassword()
    {
        TReaderSimOptions o;
        o.Password = "4711";
        o.Challenge = 0x01020304;
        o.ChallengeOnWrongPassword = true;
        SimHarness h(o);
        // With ChallengeOnWrongPassword, a wrong password yields the challenge at once, without
        // servcode. Its correct response then clears the lock.
        QCOMPARE(h.Reply("01FF1111"), QString("01FF0001020304"));
        const QString response = QString("%1").arg(TReaderSim::ResponseFor(0x01020304), 8, 16, QChar('0')).toUpper();
        QCOMPARE(h.Reply("01FF" + response), QString("01FF01"));
    }

    // --- identification messages -------------------------------------------------------------

    void identificationMessage_data()
    {
        QTest::addColumn<QString>("format"); // "0501" payload, empty = defaults
        QTest::addColumn<QString>("sources"); // "0230" payload, empty = defaults
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("line");
        // Ten zero bytes fill an unused prefix or suffix field in the 0501 payloads below.
        const QString none10 = "00000000000000000000";
        // The default format is 4005, then the source and type bytes in hex, then the data in hex.
        // Source 5 and type 0 give 40050500.
        QTest::newRow("defaults") << "" << "" << 5 << 0 << QByteArray::fromHex("04A1B2C3") << "40050500" "04A1B2C3";
        // The 0230 table maps source 5 to its entry 0x15, so the line shows 15 where the default
        // shows 05.
        QTest::newRow("source through lookup table")
            << "" << "00010203041506070809" "0A0B0C0D0E0F" << 5 << 0 << QByteArray::fromHex("04A1B2C3") << "40051500" "04A1B2C3";
        QTest::newRow("no prefix, no source, no type")
            << "01000000" + none10 + "00" + none10 << "" << 5 << 0 << QByteArray::fromHex("1234") << "1234";
        // This format carries a two-byte prefix and a one-byte suffix, with source 2 and type 69
        // (0x45) printed after the prefix.
        QTest::newRow("prefix and suffix") << "0D000002" "4944" "0000000000000000" "01" "3B" "000000000000000000" << ""
                                           << 2 << 69 << QByteArray::fromHex("0102") << "ID0245" "0102;";
        // The second format byte is a bit count and the third a bit offset. Right-aligned 16 bits
        // of AABBCCDD keep CCDD, and 12 bits taken after dropping the last 4 keep CCD.
        QTest::newRow("right aligned 16 bits")
            << "01100000" + none10 + "00" + none10 << "" << 0 << 0 << QByteArray::fromHex("AABBCCDD") << "CCDD";
        QTest::newRow("right aligned 12 bits, offset 4")
            << "01 0C 04 00" + none10 + "00" + none10 << "" << 0 << 0 << QByteArray::fromHex("AABBCCDD") << "CCD";
        // First byte 0x11 aligns from the left instead: skipping the first 4 bits of AABBCCDD and
        // taking 8 leaves AB.
        QTest::newRow("left aligned 8 bits, offset 4")
            << "11 08 04 00" + none10 + "00" + none10 << "" << 0 << 0 << QByteArray::fromHex("AABBCCDD") << "AB";
        // Format 03 prints in decimal. The last 16 bits, FFFF, give 65535, and the whole single
        // byte 01 gives 001, padded to three digits.
        QTest::newRow("decimal, 16 bits") << "03100000" + none10 + "00" + none10 << "" << 0 << 0
                                          << QByteArray::fromHex("0000FFFF") << "65535";
        QTest::newRow("decimal, complete") << "03000000" + none10 + "00" + none10 << "" << 0 << 0
                                           << QByteArray::fromHex("01") << "001";
        // Text data with type 128 (0x80) is copied as characters rather than as hex.
        QTest::newRow("text identification") << "" << "" << 3 << 128 << QByteArray("QR-42") << "40050380" "QR-42";
    }
    void identificationMessage()
    {
        QFETCH(QString, format);
        QFETCH(QString, sources);
        QFETCH(int, source);
        QFETCH(int, type);
        QFETCH(QByteArray, data);
        QFETCH(QString, line);
        SimHarness h;
        if (!format.isEmpty())
            QCOMPARE(h.Reply("0501" + QString(format).remove(' ')).left(4), QString("0501"));
        if (!sources.isEmpty())
            QCOMPARE(h.Reply("0230" + sources).left(4), QString("0230"));
        h.Out.clear();
        // emitIdentification writes one message straight away, as if a card had been read.
        h.Sim.emitIdentification(uint8_t(source), uint8_t(type), data);
        QTRY_VERIFY(h.Out.endsWith("\r\n"));
        QCOMPARE(h.Out, line.toLatin1() + "\r\n");
    }

    void identificationMessagesOnTimer()
    {
        TReaderSimOptions o;
        // With IdIntervalMs set, the reader sends IdData again and again on its own.
        o.IdIntervalMs = 20;
        o.IdData = QByteArray::fromHex("CAFE");
        SimHarness h(o);
        QTRY_VERIFY(h.Out.count("40050500CAFE\r\n") >= 3);
    }

    // A schedule of a given length that runs through several identifications in turn; the
    // addition carries into the bytes in front.
    void identificationScheduleCountAndCycle()
    {
        TReaderSimOptions o;
        o.IdIntervalMs = 5;
        // IdCycle 3 adds 0, 1 and 2 to IdData in turn, giving 01FE, 01FF, then 0200 with the
        // carry, then 01FE again. IdCount stops the run after 7 lines.
        o.IdCount = 7;
        o.IdCycle = 3;
        o.IdData = QByteArray::fromHex("01FE");
        SimHarness h(o);
        QTRY_COMPARE(h.Out.count("\r\n"), 7);
        // The extra wait shows that no eighth line follows once the count is reached.
        QTest::qWait(50);
        QCOMPARE(QString::fromLatin1(h.Out).split("\r\n", Qt::SkipEmptyParts),
                 (QStringList{"4005050001FE", "4005050001FF", "400505000200", "4005050001FE", "4005050001FF",
                              "400505000200", "4005050001FE"}));
    }

    void controlCharactersOfThePrefixTravelAsBytes()
    {
        SimHarness h;
        // Prefix STX, suffix CR: the reader sends the bytes themselves.
        QCOMPARE(h.Reply("05010C000001" "02000000000000000000" "01" "0D000000000000000000").left(4), QString("0501"));
        h.Out.clear();
        h.Sim.emitIdentification(0, 0, QByteArray::fromHex("01"));
        QTRY_VERIFY(h.Out.endsWith("\r\n"));
        // The output is STX, then source 00, type 00 and data 01 in hex, then the raw CR suffix,
        // then the usual CRLF.
        QCOMPARE(h.Out, QByteArray("\x02" "000001" "\r\r\n"));
    }

    void restartAnnouncesAndLocks()
    {
        TReaderSimOptions o;
        o.Password = "12";
        // RestartLine makes the reader announce itself with a START line at startup and after each
        // restart.
        o.RestartLine = true;
        SimHarness h(o);
        QTRY_COMPARE(h.Out, QByteArray("START ORVAN ZENTA v174\r\n"));
        QCOMPARE(h.Reply("01FF12"), QString("01FF02"));
        h.Out.clear();
        h.Sim.restart();
        QTRY_COMPARE(h.Out, QByteArray("START ORVAN ZENTA v174\r\n"));
        // The restart dropped the unlock, so the lock query answers 00 again.
        QCOMPARE(h.Reply("01FE"), QString("01FE00"));
    }

    // --- faults -------------------------------------------------------------------------------

    void dropSwallowsTheWholeReply()
    {
        TReaderSimOptions o;
        // The second and fourth commands get no output at all, not even DONE.
        o.Drop = {2, 4};
        SimHarness h(o);
        bool done = false;
        QCOMPARE(h.Command("0220", &done), QStringList{"02200A"});
        QVERIFY(done);
        h.Command("0221", &done, 300);
        QVERIFY(!done);
        // done stays false and Out stays empty, so the whole reply, DONE included, is gone.
        QVERIFY(h.Out.isEmpty());
        QCOMPARE(h.Command("0221", &done), QStringList{"0221FF"});
        h.Command("0221", &done, 300);
        QVERIFY(!done);
        // All four commands were heard, the dropped ones included.
        QCOMPARE(h.Sim.commandCount(), 4);
    }

    void latencyHoldsTheReplyBack()
    {
        TReaderSimOptions o;
        o.LatencyMs = 150;
        SimHarness h(o);
        h.Sim.receive("0220\n");
        // One pass of the event loop is not enough to see a reply held back 150 ms.
        QCoreApplication::processEvents();
        QVERIFY(h.Out.isEmpty());
        QTRY_COMPARE(h.Out, QByteArray("02200A\r\nDONE\r\n"));
    }

    // What the tool keeps of a line: the printable bytes up to a LF. Noise must vanish there.
    static QStringList LinesAsTheToolSeesThem(const QByteArray &bytes)
    {
        QStringList lines;
        QByteArray cur;
        for (char c : bytes) {
            const uint8_t b = uint8_t(c);
            // LF ends a line. CR and every byte outside 0x20 to 0x7F are dropped, and empty lines
            // are not kept.
            if (b == 0x0A) {
                if (!cur.isEmpty())
                    lines << QString::fromLatin1(cur);
                cur.clear();
            } else if (b >= 0x20 && b <= 0x7F) {
                cur.append(c);
            }
        }
        return lines;
    }

    void noiseIsInvisibleToALineReader()
    {
        TReaderSimOptions o;
        o.Noise = true;
        // A fixed seed makes the noise the same on every run.
        o.NoiseSeed = 7;
        SimHarness h(o);
        h.Sim.receive("0102\n0220\n0999\n");
        QTRY_COMPARE(h.Out.count("DONE"), 3);
        h.Sim.emitIdentification();
        // The seven lines are three replies with their DONE lines, plus the identification
        // message.
        QTRY_VERIFY(LinesAsTheToolSeesThem(h.Out).size() == 7);
        QCOMPARE(LinesAsTheToolSeesThem(h.Out),
                 QStringList({"0102ORVAN ZENTA v174", "DONE", "02200A", "DONE", "5999", "DONE", "40050500" "04A1B2C3"}));
        // And there was noise.
        QVERIFY(h.Out.size() > QByteArray("0102ORVAN ZENTA v174\r\nDONE\r\n02200A\r\nDONE\r\n5999\r\nDONE\r\n4005050004A1B2C3\r\n").size());
    }

    void pacingSplitsTheOutput()
    {
        TReaderSimOptions o;
        o.Baud = 2400; // 240 bytes per second
        SimHarness h(o);
        h.Sim.receive("0102\n");
        const QByteArray expected = "0102ORVAN ZENTA v174\r\nDONE\r\n";
        // The 28 bytes take about 117 ms at 240 bytes per second, so they arrive spread over
        // several chunks.
        QTRY_COMPARE(h.Out, expected);
        QVERIFY2(h.Chunks.size() > 3, "paced output comes a few bytes at a time");
    }

    void replyFaults_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("replies"); // to "0102", "0220", "0221", each up to its DONE
        QTest::newRow("none") << QStringList{} << QStringList{"0102ORVAN ZENTA v174", "02200A", "0221FF"};
        // --reply-code N=CODE replaces the code of the Nth reply, and a leading digit such as the
        // 1 in 1221 also sets the status. --done-only sends only DONE for the listed replies,
        // hence the empty strings. --bad-data puts non-hex characters into the Nth payload.
        QTest::newRow("reply code") << QStringList{"--reply-code", "2=0104"} << QStringList{"0102ORVAN ZENTA v174", "01040A", "0221FF"};
        QTest::newRow("reply code with status") << QStringList{"--reply-code", "3=1221"} << QStringList{"0102ORVAN ZENTA v174", "02200A", "1221FF"};
        QTest::newRow("done only") << QStringList{"--done-only", "1,3"} << QStringList{"", "02200A", ""};
        QTest::newRow("bad data") << QStringList{"--bad-data", "2"} << QStringList{"0102ORVAN ZENTA v174", "0220G?0A", "0221FF"};
    }
    void replyFaults()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, replies);
        TReaderSimOptions o;
        QString error;
        bool help = false;
        // The options come from ParseArguments on argument strings, and a parse error is shown in
        // the failure message.
        QVERIFY2(readersim::ParseArguments(args, o, error, help), qPrintable(error));
        SimHarness h(o);
        QStringList got;
        for (const char *c : {"0102", "0220", "0221"}) {
            bool done = false;
            // Lines before DONE are joined with |, so a reply of only DONE becomes an empty
            // string.
            got << h.Command(QString::fromLatin1(c), &done).join('|');
            QVERIFY(done);
        }
        QCOMPARE(got, replies);
    }

    void lateReplyHoldsTheLaterOnesBack()
    {
        // A reader that answers in order: the late reply and everything after it.
        TReaderSimOptions o;
        // Reply 1 is held 400 ms, and reply 2, though ready earlier, must wait behind it.
        o.Late = {{1, 400}};
        SimHarness h(o);
        QElapsedTimer clock;
        clock.start();
        h.Sim.receive("0102\n");
        QTest::qWait(50);
        h.Sim.receive("0220\n");
        QTest::qWait(100);
        QVERIFY(h.Out.isEmpty());
        QTRY_COMPARE(h.Out, QByteArray("0102ORVAN ZENTA v174\r\nDONE\r\n02200A\r\nDONE\r\n"));
        // The total time must cover about the 400 ms delay, with some slack for timers.
        QVERIFY(clock.elapsed() >= 380);
    }

    void ledAndBeepAnswered_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("reply");
        // 0190 is answered even on a locked reader, either bare or with a payload of the right
        // length. A one-byte payload fails with status 5.
        QTest::newRow("blink LED") << "01900705050F" << "0190";
        QTest::newRow("beep") << "01900A323206" << "0190";
        QTest::newRow("bare") << "0190" << "0190";
        QTest::newRow("wrong length") << "019001" << "5190";
    }
    void ledAndBeepAnswered()
    {
        QFETCH(QString, command);
        QFETCH(QString, reply);
        TReaderSimOptions o;
        o.Password = QStringLiteral("1234"); // locked: the LED works all the same
        SimHarness h(o);
        QCOMPARE(h.Command(command), QStringList{reply});
    }

    void otherLineRateGarblesBothWays()
    {
        TReaderSimOptions o;
        // The reader listens and talks at LineBaud. TerminalBaud reports the other end's rate
        // through a lambda over terminal, so the test can change it between commands.
        o.LineBaud = 9600;
        SimHarness h(o);
        int terminal = 115200;
        h.Sim.TerminalBaud = [&] { return terminal; };
        bool done = true;
        // When the rates differ the command is not understood: there is no reply, no DONE, and no
        // command counted.
        QVERIFY(h.Command("0102", &done, 300).isEmpty());
        QVERIFY(!done);
        QCOMPARE(h.Sim.commandCount(), 0); // the reader heard no command
        terminal = 9600;
        QCOMPARE(h.Command("0102"), QStringList{"0102ORVAN ZENTA v174"});
        // "02BA" is answered at the old rate; the reader listens at the new one afterwards.
        QCOMPARE(h.Command("02BA06"), QStringList{"02BA06"});
        QCOMPARE(h.Sim.lineBaud(), 115200);
        h.Command("0102", &done, 300);
        QVERIFY(!done);
        terminal = 115200;
        QCOMPARE(h.Command("0102"), QStringList{"0102ORVAN ZENTA v174"});
        // Card data sent while the rates differ arrives as garbage, not as a line.
        terminal = 57600;
        h.Out.clear();
        h.Sim.emitIdentification();
        QTRY_VERIFY(!h.Out.isEmpty());
        QVERIFY(!h.Out.contains('\n'));
    }

    void hangupAfterCommands()
    {
        TReaderSimOptions o;
        // After the second reply hungUp fires once. Later commands are not heard, so the count
        // stays at 2.
        o.HangupAfter = 2;
        SimHarness h(o);
        QSignalSpy hung(&h.Sim, &TReaderSim::hungUp);
        QCOMPARE(h.Reply("0220"), QString("02200A"));
        QCOMPARE(hung.count(), 0);
        QCOMPARE(h.Reply("0221"), QString("0221FF"));
        QTRY_COMPARE(hung.count(), 1);
        QVERIFY(h.Sim.isHungUp());
        bool done = true;
        h.Command("0220", &done, 200);
        QVERIFY(!done);
        QCOMPARE(h.Sim.commandCount(), 2);
    }

    void hangupWaitsForTheLastReply()
    {
        TReaderSimOptions o;
        o.HangupAfter = 1;
        // Even with 50 ms latency, the hang-up comes only after the delayed reply and its DONE are
        // written.
        o.LatencyMs = 50;
        SimHarness h(o);
        QSignalSpy hung(&h.Sim, &TReaderSim::hungUp);
        h.Sim.receive("0220\n");
        QTRY_COMPARE(hung.count(), 1);
        QCOMPARE(h.Out, QByteArray("02200A\r\nDONE\r\n"));
    }

    void overlongLineIsCutNotOverrun()
    {
        SimHarness h;
        bool done = false;
        // The 100004-character line is cut rather than kept whole. The reply is a refusal, and the
        // stored device name stays ZENTA.
        const QStringList lines = h.Command("0401" + QString(100000, 'A'), &done);
        QVERIFY(done);
        QCOMPARE(lines, QStringList{"5401"});
        QCOMPARE(h.Reply("0401"), QString("0401ZENTA"));
    }

    // --- state file ---------------------------------------------------------------------------

    void stateFileKeepsTheStore()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath("reader.txt");
        TReaderSimOptions o;
        // Writes change only the store in memory; the file appears at the 02F1 store command.
        o.StateFile = file;
        {
            SimHarness h(o);
            QCOMPARE(h.Reply("042001"), QString("042001"));
            QCOMPARE(h.Reply("0401GATE"), QString("0401GATE"));
            QVERIFY(!QFile::exists(file)); // nothing stored yet
            QCOMPARE(h.Reply("02F1"), QString("02F1"));
            QVERIFY(QFile::exists(file));
        }
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // The file holds one write command per line.
        QVERIFY(text.contains("\n042001\n"));
        QVERIFY(text.contains("\n0401GATE\n"));
        f.close();

        // A new harness with the same StateFile loads those lines back without errors.
        SimHarness again(o);
        QCOMPARE(again.Sim.stateErrors(), QStringList());
        QCOMPARE(again.Reply("0420"), QString("042001"));
        QCOMPARE(again.Reply("0401"), QString("0401GATE"));
    }

    void badStateFileLinesAreReported()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("reader.txt");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Comment and blank lines are skipped. XYZ, a bad payload and an unknown code are
        // reported, and the valid lines, including the one after the errors, are applied.
        f.write("# comment\n042001\nXYZ\n0421ZZ\n0999AB\n02200B\n\n");
        f.close();
        TReaderSimOptions o;
        o.StateFile = file;
        SimHarness h(o);
        const QStringList errors = h.Sim.stateErrors();
        // Each error names its file line counted from one, the comment line included.
        QCOMPARE(errors.size(), 3);
        QVERIFY(errors.at(0).startsWith("line 3:"));
        QVERIFY(errors.at(1).startsWith("line 4:"));
        QVERIFY(errors.at(2).startsWith("line 5:"));
        QCOMPARE(h.Reply("0420"), QString("042001"));
        QCOMPARE(h.Reply("0220"), QString("02200B"));
    }

    void passwordLivesInTheStateFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("reader.txt");
        TReaderSimOptions o;
        o.StateFile = file;
        {
            SimHarness h(o);
            // The password set with 0200 goes into the file with the rest of the store, so the
            // reloaded reader starts locked and opens with that password.
            QCOMPARE(h.Reply("02004321"), QString("0200"));
            QCOMPARE(h.Reply("02F1"), QString("02F1"));
        }
        SimHarness h(o);
        QCOMPARE(h.Reply("01FE"), QString("01FE00"));
        QCOMPARE(h.Reply("01FF4321"), QString("01FF02"));
    }
};

// ZTEST_REGISTER hands the class to the test registry. The generated moc file is included because
// the QObject class is defined in this .cpp file.
ZTEST_REGISTER(TestSimStandard)
#include "tst_simstandard.moc"
