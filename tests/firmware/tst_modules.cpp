// The Bluetooth and LEGIC module updates without a window: versions from names, size limits,
// the data lines and frames, the reply assembly, and both whole updates against the simulated
// reader and its modules on the in-memory cable.
#include "TestRegistry.h"

#include "ModuleTestKit.h"
#include "firmware/URN4020.h"
#include "firmware/USM6300.h"

#include <QTest>

using enum TModuleEndCode;

namespace {

// Wraps raw bytes in the image record that both engines' Download takes, with Loaded set so the
// data counts as already read; the default name carries no version, and the BLE tests pass the
// version to Download themselves.
TModuleImage Image(const QByteArray &data, const QString &name = QStringLiteral("test.bin"))
{
    TModuleImage i;
    i.Name = name;
    i.Data = data;
    i.Loaded = true;
    return i;
}

// Short pauses: the simulated modules need no time to restart.
template <class E> void Quick(E &engine)
{
    // A template so one helper serves both TRN4020Engine and TSM6300Engine, which need only a
    // SettleMs member; bleFailures sets its own longer pause instead.
    engine.SettleMs = 10;
}

} // namespace

class TestModules : public QObject {
    Q_OBJECT
private slots:
    // Qt calls init before every test function and every data row; identification and updates
    // change globals such as BleVersion, LegicVersion and ReaderType, so each row starts from
    // reset values.
    void init() { ResetGlobals(); }

    // The rows pin the parse. The version sits after the underscore of the file name itself, and
    // its digits are read as hex, so "133" gives 0x133 and "1AB" gives 0x1AB. Reading stops at the
    // first other character, and a name with no digits gives 0.
    void rn4020FileVersion_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("version");
        QTest::newRow("name with version") << "RN4020_140.bin" << 0x140;
        QTest::newRow("letters before the digits") << "/data/RN4020_v133.bin" << 0x133;
        QTest::newRow("hex digits after the digits") << "RN4020_1AB.bin" << 0x1AB;
        QTest::newRow("stops at the first other character") << "RN4020_1.40.bin" << 0x1;
        QTest::newRow("no underscore") << "RN4020.bin" << 0;
        QTest::newRow("no digits") << "RN4020_new.bin" << 0;
        // An underscore in a folder name would give 4020 as the version.
        QTest::newRow("underscore in the folder") << "/home/j_doe/RN4020_123.bin" << 0x123;
        // Thirteen hex digits are more than 32 bits hold, and the row expects 0, not a wrapped
        // value.
        QTest::newRow("endless digits are no version") << "RN4020_1234567890123.bin" << 0;
    }
    void rn4020FileVersion()
    {
        QFETCH(QString, path);
        QFETCH(int, version);
        QCOMPARE(RN4020FileVersion(path), version);
    }

    // Resource names end in V and the same hex digits. VersionText prints the digit above the low
    // byte, a dot, then the low byte as two hex digits with its leading zero kept, so 0x105 shows
    // as v1.05.
    void rn4020ResourceVersion()
    {
        QCOMPARE(RN4020ResourceVersion("FIRMWARE_RN4020_V133"), 0x133);
        QCOMPARE(RN4020ResourceVersion("FIRMWARE_RN4020_V123"), 0x123);
        QCOMPARE(RN4020VersionText(0x133), QString("v1.33"));
        QCOMPARE(RN4020VersionText(0x105), QString("v1.05"));
    }

    // Both module types reject 32768 and accept 32769, so the lower bound is exclusive. BLE
    // accepts up to 262143, one below 256 KiB, and LEGIC up to 524287, one below 512 KiB.
    void sizeLimits_data()
    {
        QTest::addColumn<bool>("legic");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("valid");
        QTest::newRow("BLE 32768") << false << qint64(32768) << false;
        QTest::newRow("BLE 32769") << false << qint64(32769) << true;
        QTest::newRow("BLE 262143") << false << qint64(262143) << true;
        QTest::newRow("BLE 262144") << false << qint64(262144) << false;
        QTest::newRow("LEGIC 32768") << true << qint64(32768) << false;
        QTest::newRow("LEGIC 32769") << true << qint64(32769) << true;
        QTest::newRow("LEGIC 524287") << true << qint64(524287) << true;
        QTest::newRow("LEGIC 524288") << true << qint64(524288) << false;
    }
    void sizeLimits()
    {
        QFETCH(bool, legic);
        QFETCH(qint64, size);
        QFETCH(bool, valid);
        // BLE sizes go straight to RN4020SizeValid, while a LEGIC size is only checked through
        // SM6300Inspect on a whole image built to that size.
        if (!legic) {
            QCOMPARE(RN4020SizeValid(size), valid);
            return;
        }
        // A data record that fills the image up to `size`.
        QByteArray img = LegicImage(0);
        // The last three bytes of the empty image get the payload length, most significant byte
        // first; data = 0x012345 would write 01 23 45.
        const qint64 data = size - img.size();
        img[int(img.size()) - 3] = char((data >> 16) & 0xFF);
        img[int(img.size()) - 2] = char((data >> 8) & 0xFF);
        img[int(img.size()) - 1] = char(data & 0xFF);
        // Appending that many 0x5A bytes brings the image to exactly `size`, and the next check
        // guards the arithmetic.
        img += QByteArray(data, '\x5A');
        QCOMPARE(img.size(), size);
        QCOMPARE(SM6300Inspect(img).Valid, valid);
    }

    void dataLines()
    {
        // 100 bytes: 32, 32, 32 and 4 bytes.
        const QByteArray image = RandomBytes(100);
        QList<int> digits;
        // Steps by RN4020_LINE_BYTES. The comparison with image.mid(i, 32) below holds only while
        // that constant is 32. mid clamps at the end, so the final line carries the 4 remaining
        // bytes without padding.
        for (qint64 i = 0; i < image.size(); i += RN4020_LINE_BYTES) {
            const QString line = RN4020DataLine(image, i);
            QVERIFY(line.startsWith("040D"));
            QCOMPARE(line.mid(4), QString::fromLatin1(image.mid(i, 32).toHex().toUpper()));
            digits << int(line.size() - 4);
        }
        QCOMPARE(digits, (QList<int>{64, 64, 64, 8}));
    }

    void frames()
    {
        // The first byte counts the bytes after it: 03 is the command and two CRC bytes. The reset
        // frame 04 00 01 adds one payload byte, and its CRC covers those first three bytes and is
        // stored high byte first.
        QCOMPARE(SM6300Frame(0xE1).toHex().toUpper(), QByteArray("03E12C57"));
        const QByteArray reset = SM6300Frame(0x00, QByteArray(1, char(1)));
        QCOMPARE(reset.left(3).toHex().toUpper(), QByteArray("040001"));
        QCOMPARE(TModuleSim::Crc(reset.left(3)), uint16_t((uint8_t(reset.at(3)) << 8) | uint8_t(reset.at(4))));
        const QByteArray block = SM6300Frame(0xE2, RandomBytes(128));
        // 128 payload bytes plus length, command and two CRC bytes make 132, and the length byte
        // is 131, or 0x83.
        QCOMPARE(block.size(), 132);
        QCOMPARE(uint8_t(block.at(0)), uint8_t(0x83));
        // Each of the four version bytes is printed in hex without leading zeros, so 0x0A0B0C0D
        // becomes vA.B.C.D.
        QCOMPARE(SM6300VersionText(0x02040000), QString("v2.4.0.0"));
        QCOMPARE(SM6300VersionText(0x0A0B0C0D), QString("vA.B.C.D"));
    }

    void inspect_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<uint>("version");
        QTest::addColumn<qint64>("start");
        const QByteArray good = LegicImage(300);
        // The data of a good image starts at 19, after the 8-byte version record, the 7-byte
        // skipped record and the data record's 4-byte header.
        QTest::newRow("valid") << good << true << 0x02040000u << qint64(8 + 7 + 4);
        QByteArray noData = good;
        // Offset 15 is the first byte after the two leading records, where the data record's tag
        // sits.
        noData[15] = char(0x16);  // the data record's tag
        QTest::newRow("no data record") << noData << false << 0u << qint64(0);
        QByteArray longSkip = good;
        // Byte 9 lies inside the skipped record, which starts at offset 8.
        longSkip[9] = char(0x7F);  // the skipped record runs past the end
        QTest::newRow("record past the end") << longSkip << false << 0u << qint64(0);
        // The LEGIC row of the configuration tool test gives the simulator 38400 data bytes for
        // LegicImage(300). At that rate LegicImage(200) would hold 25600, under the 32769 minimum.
        QTest::newRow("too small") << LegicImage(200) << false << 0u << qint64(0);
    }
    void inspect()
    {
        QFETCH(QByteArray, image);
        QFETCH(bool, valid);
        QFETCH(uint, version);
        QFETCH(qint64, start);
        const TSM6300ImageInfo info = SM6300Inspect(image);
        QCOMPARE(info.Valid, valid);
        // Invalid rows carry zeros for version and start, so only valid rows compare them.
        if (valid) {
            QCOMPARE(info.Version, uint32_t(version));
            QCOMPARE(info.DataStart, start);
        }
    }

    void receiverDropsStrayBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("frame");
        // Bytes 00, 01 and 02 are below 03, the smallest length a frame can have, so the receiver
        // skips them rather than starting a frame. Each row must still yield exactly the frame
        // that follows.
        QTest::newRow("00 first") << QByteArray::fromHex("00" "04E2801234") << QByteArray::fromHex("04E2801234");
        QTest::newRow("01 first") << QByteArray::fromHex("01" "04E2001234") << QByteArray::fromHex("04E2001234");
        QTest::newRow("02 01 00 first") << QByteArray::fromHex("020100" "04E1001234") << QByteArray::fromHex("04E1001234");
    }
    void receiverDropsStrayBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, frame);
        TSM6300Receiver rx;
        QList<QByteArray> frames;
        for (char c : bytes)
            if (rx.Feed(uint8_t(c)))
                frames << rx.Frame();
        QCOMPARE(frames, QList<QByteArray>{frame});
    }

    // ---- Bluetooth module against the simulated reader

    void bleWholeUpdate_data()
    {
        QTest::addColumn<QByteArray>("opmode");  // stored before, empty = the reader says nothing
        QTest::addColumn<QString>("last");
        QTest::newRow("mode 03 restored") << QByteArray::fromHex("03") << "040003";
        QTest::newRow("mode 00 restored") << QByteArray::fromHex("00") << "040000";
    }
    void bleWholeUpdate()
    {
        QFETCH(QByteArray, opmode);
        QFETCH(QString, last);
        TModuleRig rig;
        QVERIFY(rig.connect());
        rig.setStored(0x400, opmode);
        // 0x105 is what the simulated module reports during identification; after the update the
        // global holds the version passed to Download.
        QCOMPARE(BleVersion, 0x105);
        // 40007 bytes are 1250 full lines of 32 and one line of 7, so the partial last line is
        // exercised.
        const QByteArray data = RandomBytes(40000 + 7);
        TRN4020Engine engine(&rig.link);
        Quick(engine);
        engine.RestartMs = 10;
        QList<qint64> progress;
        engine.Progress = [&](qint64 p, qint64) { progress << p; };
        const int from = rig.sim.commandCount();
        // Download returns its end code as an int, and AutoRC becomes 1 only on success or when
        // the module is already up to date.
        QCOMPARE(engine.Download(Image(data), 0x133), int(mcSuccess));
        QCOMPARE(rig.sim.modules().bleImage(), data);
        QCOMPARE(rig.prompts.messageTexts(), QStringList{"Update successfully completed"});
        QCOMPARE(engine.AutoRC, 1);
        QCOMPARE(BleVersion, 0x133);
        QVERIFY(BleModuleOk);
        const QStringList cmds = rig.commandsSince(from);
        // The engine reads the stored mode with 0400 and sets 040000 before any command for the
        // module. The last command writes the stored mode back.
        QCOMPARE(cmds.mid(0, 7), (QStringList{"040D", "0400", "040000", "040CSF,2", "040CSR,02000000", "040CR,1", "040C~,1"}));
        QCOMPARE(cmds.last(), last);
        // 7 set-up commands, ceil(40007 / 32) = 1251 data lines and one restore make 1259.
        QCOMPARE(cmds.size(), 7 + int((data.size() + 31) / 32) + 1);
        QCOMPARE(rig.sim.store().Value(0x400), opmode);
        QCOMPARE(progress.last(), qint64(data.size()));
        // The link is back in its idle boot mode, so later commands go to the reader again.
        QCOMPARE(rig.link.BootMode(), bmIDLE);
    }

    void bleVersionRule_data()
    {
        QTest::addColumn<int>("image");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("messages");
        // The same version ends as up to date with a message. An older one asks first, and
        // declining returns -1. In automatic mode an older image counts as up to date without
        // asking.
        QTest::newRow("same version") << 0x105 << false << 0 << int(mcUpToDate)
                                      << QStringList{"Bluetooth module firmware already up to date"};
        QTest::newRow("older, declined") << 0x104 << false << int(mrNo) << -1
                                         << QStringList{"Warning: downgrade to older version ?"};
        QTest::newRow("older, automatic") << 0x104 << true << 0 << int(mcUpToDate) << QStringList{};
    }
    void bleVersionRule()
    {
        QFETCH(int, image);
        QFETCH(bool, automatic);
        QFETCH(int, answer);
        QFETCH(int, code);
        QFETCH(QStringList, messages);
        TModuleRig rig;
        QVERIFY(rig.connect());
        // 0 means no answer is scripted; rows that ask about a downgrade script the reply.
        if (answer)
            rig.prompts.answerMessage(answer);
        TRN4020Engine engine(&rig.link);
        engine.Automatic = automatic;
        const int from = rig.sim.commandCount();
        QCOMPARE(engine.Download(Image(RandomBytes(40000)), image), code);
        QCOMPARE(rig.prompts.messageTexts(), messages);
        // The version decision comes before any command, so the simulator logs nothing.
        QCOMPARE(rig.commandsSince(from), QStringList{});
        QCOMPARE(engine.AutoRC, code == mcUpToDate ? 1 : 0);
    }

    void bleCannotPassData()
    {
        TReaderSimOptions o;
        o.Modules.BleNoPassthrough = true;
        TModuleRig rig(o);
        QVERIFY(rig.connect());
        TRN4020Engine engine(&rig.link);
        const int from = rig.sim.commandCount();
        QCOMPARE(engine.Download(Image(RandomBytes(40000)), 0x133), int(mcNotSupported));
        QCOMPARE(rig.prompts.messageTexts(),
                 QStringList{"Bluetooth module firmware cannot be updated. Please update reader firmware"});
        // Nothing reached the module.
        QCOMPARE(rig.commandsSince(from), QStringList{"040D"});
        QCOMPARE(engine.AutoRC, 0);
    }

    void bleUpgradeErrRestarts()
    {
        TReaderSimOptions o;
        o.Modules.BleUpgradeErr = 40;
        TModuleRig rig(o);
        QVERIFY(rig.connect());
        // 33000 bytes are 1031 full lines and one of 8 bytes; option 40 makes the module answer
        // Upgrade Err on the line at offset 39 * 32.
        const QByteArray data = RandomBytes(33000, 3);
        TRN4020Engine engine(&rig.link);
        Quick(engine);
        engine.RestartMs = 10;
        const int from = rig.sim.commandCount();
        QCOMPARE(engine.Download(Image(data), 0x133), int(mcSuccess));
        QCOMPARE(rig.sim.modules().bleRestarts(), 1);
        QCOMPARE(rig.sim.modules().bleImage(), data);
        // The first 39 lines went twice.
        const QStringList cmds = rig.commandsSince(from);
        QCOMPARE(cmds.count(RN4020DataLine(data, 0)), 2);
        // The line at offset 39 * 32 went twice and the one at 40 * 32 went once, so after the
        // restart the upload began again from the first line and the module kept the whole image.
        QCOMPARE(cmds.count(RN4020DataLine(data, 39 * 32)), 2);
        QCOMPARE(cmds.count(RN4020DataLine(data, 40 * 32)), 1);
    }

    void bleStartChecks_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("unlock");
        QTest::addColumn<QString>("message");
        QTest::newRow("no connection") << false << 40000 << true << "Error: no connection";
        QTest::newRow("image too small") << true << 32768 << true << "Error: invalid firmware";
        QTest::newRow("unlock refused") << true << 40000 << false << "Error: could not unlock";
    }
    void bleStartChecks()
    {
        QFETCH(bool, open);
        QFETCH(int, size);
        QFETCH(bool, unlock);
        QFETCH(QString, message);
        TModuleRig rig;
        if (open)
            QVERIFY(rig.connect());
        // Both modes run on the same rig, and prompts are cleared between them. Automatic mode
        // shows no message box, yet LastMessage still carries the text.
        for (bool automatic : {false, true}) {
            rig.prompts.clear();
            TRN4020Engine engine(&rig.link);
            engine.Automatic = automatic;
            // The unlock callback returns the row's flag, so the third row fails on a refused
            // unlock with a reachable reader and a valid size.
            engine.UnlockConfig = [unlock](bool, bool) { return unlock; };
            QCOMPARE(engine.Download(Image(RandomBytes(size)), 0x133), int(mcFailed));
            QCOMPARE(engine.LastMessage(), message);
            QCOMPARE(rig.prompts.messageTexts(), automatic ? QStringList{} : QStringList{message});
        }
    }

    // ---- LEGIC module against the simulated reader

    void legicWholeUpdate_data()
    {
        QTest::addColumn<QByteArray>("enable");
        QTest::addColumn<QString>("last");
        QTest::newRow("enable byte 70 restored") << QByteArray::fromHex("70") << "042070";
        QTest::newRow("enable byte 30 restored") << QByteArray::fromHex("30") << "042030";
    }
    void legicWholeUpdate()
    {
        QFETCH(QByteArray, enable);
        QFETCH(QString, last);
        const QByteArray image = LegicImage(300);
        const TSM6300ImageInfo info = SM6300Inspect(image);
        QVERIFY(info.Valid);
        TReaderSimOptions o;
        // The simulator learns how many data bytes to expect. Without that, the module never
        // reports completion, as in the "image ends first" row below.
        o.Modules.LegicImageSize = int(image.size() - info.DataStart);
        TModuleRig rig(o);
        QVERIFY(rig.connect());
        rig.setStored(0x420, enable);
        TSM6300Engine engine(&rig.link);
        Quick(engine);
        const int from = rig.sim.commandCount();
        QCOMPARE(engine.Download(Image(image)), int(mcSuccess));
        // Only the bytes from DataStart on reach the module, not the records ahead of it.
        QCOMPARE(rig.sim.modules().legicImage(), image.mid(info.DataStart));
        QCOMPARE(rig.prompts.messageTexts(), QStringList{"Update successfully completed"});
        // Read the stored enable byte, clear it, switch the reader to transparent, and write the
        // byte back. The frames sent while transparent do not show among the reader's commands.
        QCOMPARE(rig.commandsSince(from), (QStringList{"0420", "042000", "01C0E00501", last}));
        QCOMPARE(rig.sim.store().Value(0x420), enable);
        // The version comes from the image's version record, 0x02040000 for LegicImage.
        QCOMPARE(LegicVersion, uint32_t(0x02040000));
        QCOMPARE(engine.AutoRC, 1);
        QCOMPARE(rig.link.BootMode(), bmIDLE);
    }

    // Every way out of a failed LEGIC update takes the reader out of its transparent mode (the
    // module's reset ends it) and switches its 13.56 MHz technologies back on as they were;
    // where the reader no longer answers the person is told what state it is in.
    void legicFailures_data()
    {
        QTest::addColumn<bool>("refuseBoot");
        QTest::addColumn<int>("silentBlock");  // a data block the module never answers
        QTest::addColumn<bool>("hangup");      // the reader stops answering once transparent
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("restored");
        const QString timeout = QStringLiteral("Error: communication timeout");
        // The module refuses, or the image runs out before the module reports completion:
        // no message, the reader as it was.
        QTest::newRow("boot start refused") << true << 0 << false << int(mcFailed) << QStringList{} << true;
        QTest::newRow("image ends first") << false << 0 << false << int(mcFailed) << QStringList{} << true;
        QTest::newRow("block unanswered") << false << 3 << false << int(mcTimeout) << QStringList{timeout} << true;
        QTest::newRow("reader stops answering")
            << false << 0 << true << int(mcTimeout)
            << QStringList{timeout, QString::fromLatin1(TSM6300Engine::kStillTransparent).arg("70")} << false;
    }
    void legicFailures()
    {
        QFETCH(bool, refuseBoot);
        QFETCH(int, silentBlock);
        QFETCH(bool, hangup);
        QFETCH(int, code);
        QFETCH(QStringList, messages);
        QFETCH(bool, restored);
        TReaderSimOptions o;
        o.Modules.LegicRefuseBoot = refuseBoot;
        o.Modules.LegicSilentBlock = silentBlock;
        // The identification takes five commands, the update's own three follow.
        if (hangup)
            o.HangupAfter = 5 + 3;
        TModuleRig rig(o);
        QVERIFY(rig.connect());
        // This check keeps the 5 + 3 above in step with the identification.
        QCOMPARE(rig.sim.commandCount(), 5);
        rig.setStored(0x420, QByteArray::fromHex("70"));
        TSM6300Engine engine(&rig.link);
        Quick(engine);
        const int from = rig.sim.commandCount();
        QCOMPARE(engine.Download(Image(LegicImage(300))), code);
        QCOMPARE(rig.prompts.messageTexts(), messages);
        QCOMPARE(engine.AutoRC, 0);
        QCOMPARE(rig.link.BootMode(), bmIDLE);
        if (!restored) {
            QCOMPARE(engine.LastMessage(), messages.last());
            return;
        }
        QVERIFY(!rig.sim.modules().transparent());
        // The restored rows all end with the same four commands, the last writing the stored 70
        // back.
        QCOMPARE(rig.commandsSince(from), (QStringList{"0420", "042000", "01C0E00501", "042070"}));
        QCOMPARE(rig.sim.store().Value(0x420), QByteArray::fromHex("70"));
        // The reader takes ordinary commands again.
        QVERIFY(rig.link.TransmitCommand(QStringLiteral("0102"), 1000, false));
    }

    // The LEGIC module sits in ZENTA readers on the standard protocol; any other reader takes
    // the update's commands for its own (every 13.56 MHz technology off). Nothing is written.
    void legicOnOtherReaders_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("osdp");
        QTest::addColumn<QString>("message");
        const QString zenta = QString::fromLatin1(TModuleUpdateBase::kNeedsZenta);
        QTest::newRow("VOSK DX") << 1 << false << zenta;
        QTest::newRow("VOSK Smart") << 3 << false << zenta;
        QTest::newRow("TRAXID") << 5 << false << zenta;
        // A ZENTA reader on OSDP fails with the standard-protocol message rather than the ZENTA
        // one.
        QTest::newRow("ZENTA over OSDP") << 10 << true << QString::fromLatin1(TModuleUpdateBase::kNeedsStandard);
    }
    void legicOnOtherReaders()
    {
        QFETCH(int, type);
        QFETCH(bool, osdp);
        QFETCH(QString, message);
        TReaderSimOptions o;
        o.Type = uint8_t(type);
        if (osdp)
            o.LinkProtocol = TReaderSimOptions::PROTOCOL_OSDP;
        TModuleRig rig(o);
        // The link must speak the same protocol as the simulator, or identification fails.
        if (osdp)
            rig.link.SetProtocol(PROT_OSDP);
        QVERIFY(rig.connect());
        QCOMPARE(int(ReaderType), type);
        for (bool automatic : {false, true}) {
            rig.prompts.clear();
            int unlocks = 0;
            TSM6300Engine engine(&rig.link);
            engine.Automatic = automatic;
            // The callback counts its calls; the count must stay 0, so the refusal comes before
            // any unlock.
            engine.UnlockConfig = [&](bool, bool) { return ++unlocks > 0; };
            const int from = rig.sim.commandCount();
            QCOMPARE(engine.Download(Image(LegicImage(300))), int(mcFailed));
            QCOMPARE(engine.LastMessage(), message);
            QCOMPARE(rig.prompts.messageTexts(), automatic ? QStringList{} : QStringList{message});
            QCOMPARE(unlocks, 0);
            if (!osdp)
                QCOMPARE(rig.commandsSince(from), QStringList{});
        }
    }

    // The Bluetooth module likewise: its operating mode is put back after every failure.
    void bleFailures_data()
    {
        QTest::addColumn<int>("upgradeErr");     // data line answered "Upgrade Err"
        QTest::addColumn<bool>("leavesBoot");    // ... after which the module restarts
        QTest::addColumn<int>("idleMs");         // quiet time before the module's prompt
        QTest::addColumn<int>("hangupAfter");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("restored");
        // The module restarts after its error and takes none of the lines that follow; its
        // prompt is no confirmation of an image it never got.
        QTest::newRow("module restarts after Upgrade Err") << 40 << true << 300 << 0 << int(mcFailed) << true;
        // The module stays quiet for 60000 ms after the last line, longer than the engine waits,
        // so the update ends in a time-out.
        QTest::newRow("no prompt after the last line") << 0 << false << 60000 << 0 << int(mcTimeout) << true;
        // Identification (5 commands), 040D, 0400, 040000, then the reader is gone.
        QTest::newRow("reader stops answering") << 0 << false << 300 << 5 + 3 << int(mcTimeout) << false;
    }
    void bleFailures()
    {
        QFETCH(int, upgradeErr);
        QFETCH(bool, leavesBoot);
        QFETCH(int, idleMs);
        QFETCH(int, hangupAfter);
        QFETCH(int, code);
        QFETCH(bool, restored);
        TReaderSimOptions o;
        o.Modules.BleUpgradeErr = upgradeErr;
        o.Modules.BleErrLeavesBoot = leavesBoot;
        o.Modules.BleIdleMs = idleMs;
        o.HangupAfter = hangupAfter;
        TModuleRig rig(o);
        QVERIFY(rig.connect());
        QCOMPARE(rig.sim.commandCount(), 5);
        rig.setStored(0x400, QByteArray::fromHex("03"));
        const QByteArray data = RandomBytes(33000, 3);
        TRN4020Engine engine(&rig.link);
        // Long enough for the restarted module's prompt to come during the pause before the
        // upload starts again, as it does at the real pause.
        engine.SettleMs = 300;
        engine.RestartMs = 10;
        // Automatic: no Cancel/Ignore question on a time-out.
        engine.Automatic = true;
        const int from = rig.sim.commandCount();
        QCOMPARE(engine.Download(Image(data), 0x133), code);
        QCOMPARE(engine.AutoRC, 0);
        // A failed update leaves the version from identification in place.
        QCOMPARE(BleVersion, 0x105);
        QCOMPARE(rig.link.BootMode(), bmIDLE);
        QVERIFY(rig.sim.modules().bleImage() != data);
        if (!restored) {
            // The message names the stored mode 03, the state the module was left in.
            QCOMPARE(engine.LastMessage(), QString::fromLatin1(TRN4020Engine::kModuleOff).arg("03"));
            return;
        }
        QVERIFY(engine.LastMessage().isEmpty());
        // The last command writes back the stored mode, and LastMessage stays empty because
        // nothing is left to report.
        QCOMPARE(rig.commandsSince(from).last(), QStringLiteral("040003"));
        QCOMPARE(rig.sim.store().Value(0x400), QByteArray::fromHex("03"));
    }

    void legicInvalidImage()
    {
        TModuleRig rig;
        QVERIFY(rig.connect());
        QByteArray image = LegicImage(300);
        // The same change to the data record's tag as the inspect row "no data record", seen here
        // through the engine's message.
        image[15] = char(0x16);
        TSM6300Engine engine(&rig.link);
        QCOMPARE(engine.Download(Image(image)), int(mcFailed));
        QCOMPARE(rig.prompts.messageTexts(), QStringList{"Error: invalid firmware"});
    }
};

// Registers the class with the test registry. A Q_OBJECT class declared in a .cpp needs the moc
// file included after it.
ZTEST_REGISTER(TestModules)
#include "tst_modules.moc"
