// The whole update against the simulated bootloader in process (on the in-memory cable): the
// sequence of frames, silent retries and the Abort/Retry question, the fall-back to 9600 baud,
// the messages of every step, and the link's rate after a failure.
#include "TestRegistry.h"

#include "FirmwareTestKit.h"
#include "LinkTestKit.h"
#include "firmware/UDFU.h"
#include "link/UComm.h"
#include "link/UIdentity.h"
#include "sim/UReaderSim.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"
#include "util/UTools.h"

namespace {

// Requests of the bootloader before the first record: sync, start, rate, sync at the new rate,
// unlock, erase, mode.
constexpr int kEraseRequest = 6;
constexpr int kModeRequest = 7;
constexpr int kFirstRecordRequest = 8;

// The error of a failure after the erase: the reader is left in its bootloader.
QString AfterErase(const QString &error)
{
    return error + QStringLiteral("\r\r") + QString::fromLatin1(TDfuEngine::kFlashIncomplete);
}

struct TUpdateRig {
    TScriptedPrompts prompts;
    TPromptsScope scope{&prompts};
    TMemoryPortPair pair;
    TSpyPort spy{pair.a()};
    TReaderSim sim;
    TCommLink link{&spy};
    TDfuEngine engine{&link};
    QList<QPair<int, int>> progress;
    QStringList log;

    explicit TUpdateRig(TReaderSimOptions o = {}, bool osdp = false)
        : sim(([&] {
              o.LinkProtocol = osdp ? TReaderSimOptions::PROTOCOL_OSDP : TReaderSimOptions::PROTOCOL_STANDARD;
              o.Boot.Pacing = false;
              return o;
          })())
    {
        ResetGlobals();
        pair.b()->open();
        QObject::connect(pair.b(), &ILinkPort::readyRead, &sim, [this] { sim.receive(pair.b()->readAll()); });
        QObject::connect(&sim, &TReaderSim::transmit, pair.b(), [this](const QByteArray &b) { pair.b()->write(b); });
        // Both ends of a real line must run at one rate; the cable tells the sim the tool's.
        sim.TerminalBaud = [this] { return pair.a()->baudRate(); };
        link.SetProtocol(osdp ? PROT_OSDP : PROT_STANDARD);
        link.SetBaudRate(115200);
        link.Hooks.OnReceive = [](int cmd, const QString &args, const uint8_t *buf, int buflen) {
            DecodeIdentityReply(cmd, args, buf, buflen);
        };
        QObject::connect(&link, &TCommLink::logLine, [this](const QString &t, TLogColor c) {
            if (c == clLogRed)
                log << t;
        });
        engine.Progress = [this](int p, int m) { progress << qMakePair(p, m); };
    }

    bool connect() { return link.OpenComm(false) && ReaderType == sim.options().Type; }

    TDfuEngine::TOutcome update(const TTestImage &img)
    {
        spy.writes.clear();
        return engine.Download([&](TFirmwareImage &image) { return image.Parse(img.Text, ReaderType); });
    }

    // The first byte of every frame written to the bootloader, as "A0", "A3", ... and the
    // entry word as text.
    QStringList written() const
    {
        QStringList r;
        for (const QByteArray &w : spy.writes) {
            if ((uint8_t(w.at(0)) & 0xE0) == 0xA0)
                r << QString::fromLatin1(w.left(1).toHex().toUpper());
            else if (w.contains("97RWUTEWD"))
                r << QStringLiteral("word");
            else
                r << QStringLiteral("cmd");
        }
        return r;
    }
};

} // namespace

class TestDfuEngine : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetGlobals(); }

    void wholeUpdate_data()
    {
        QTest::addColumn<bool>("osdp");
        QTest::newRow("standard") << false;
        QTest::newRow("osdp: the word travels as text") << true;
    }
    void wholeUpdate()
    {
        QFETCH(bool, osdp);
        TReaderSimOptions o;
        o.Type = osdp ? 10 : 9;
        o.Boot.Version = 0x176;
        TUpdateRig rig(o, osdp);
        QVERIFY(rig.connect());
        QCOMPARE(FirmwareVersion, 0x174);
        const TTestImage img = TTestImage::Make(20, 48, "000002", 0);
        QCOMPARE(rig.update(img), TDfuEngine::dfuSuccess);
        QCOMPARE(rig.prompts.messageTexts(), QStringList{"Download successfully completed"});
        QCOMPARE(rig.sim.boot().Records(), 20);
        QCOMPARE(QString::fromLatin1(rig.sim.boot().Digest().toHex().toUpper()), QString::fromLatin1(img.Digest()));
        // Entry word, sync, start, rate, sync at 115200, unlock, erase, mode, the records; then
        // the link is opened again and the reader identified with its new version.
        const QStringList w = rig.written();
        const QStringList expected = QStringList{"word", "A0", "A2", "A7", "A0", "A4", "A5", "A6"} + QStringList(20, "A3");
        QCOMPARE(w.mid(0, expected.size()), expected);
        QVERIFY(!w.mid(expected.size()).contains(QStringLiteral("A3")));
        QCOMPARE(rig.spy.writes.at(5), BuildBootFrame(bcUnlock, QByteArray::fromHex("0000025A")));
        QCOMPARE(rig.spy.writes.at(7), BuildBootFrame(bcMode, QByteArray::fromHex("01")));
        QVERIFY(Connected);
        QCOMPARE(FirmwareVersion, 0x176);
        QCOMPARE(rig.link.BaudRate(), 115200);
        QCOMPARE(rig.progress.first(), qMakePair(0, 20));
        QCOMPARE(rig.progress.last(), qMakePair(20, 20));
        QVERIFY(rig.log.isEmpty());
    }

    // A record the bootloader refuses (an intact "no") was not written: it is sent again.
    void retries_data()
    {
        QTest::addColumn<QList<int>>("silent");   // record requests refused
        QTest::addColumn<QList<int>>("answers");  // to the Abort/Retry question
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("success");
        const int r0 = kFirstRecordRequest;
        QTest::newRow("one failure, resent silently") << QList<int>{r0} << QList<int>{} << 0 << true;
        QTest::newRow("two failures, resent silently") << QList<int>{r0, r0 + 1} << QList<int>{} << 0 << true;
        QTest::newRow("third failure asks, Retry") << QList<int>{r0, r0 + 1, r0 + 2} << QList<int>{mrRetry} << 1 << true;
        QTest::newRow("third failure asks, Abort") << QList<int>{r0, r0 + 1, r0 + 2} << QList<int>{mrAbort} << 1 << false;
        QTest::newRow("each further failure asks again")
            << QList<int>{r0, r0 + 1, r0 + 2, r0 + 3} << QList<int>{mrRetry, mrRetry} << 2 << true;
        // A later record starts with a fresh count.
        QTest::newRow("count resets after a success")
            << QList<int>{r0, r0 + 1, r0 + 3, r0 + 4} << QList<int>{} << 0 << true;
    }
    void retries()
    {
        QFETCH(QList<int>, silent);
        QFETCH(QList<int>, answers);
        QFETCH(int, questions);
        QFETCH(bool, success);
        TReaderSimOptions o;
        o.Boot.Refuse = QSet<int>(silent.begin(), silent.end());
        TUpdateRig rig(o);
        QVERIFY(rig.connect());
        for (int a : answers)
            rig.prompts.answerMessage(a);
        const TTestImage img = TTestImage::Make(3, 16);
        QCOMPARE(rig.update(img) == TDfuEngine::dfuSuccess, success);
        const QString error0 = QStringLiteral("Bootloader communication error (code 4-0)");
        QStringList asked;
        for (const auto &s : rig.prompts.shown)
            if (s.buttons == (mbAbort | mbRetry))
                asked << s.text;
        QCOMPARE(asked.size(), questions);
        for (const QString &a : asked)
            QCOMPARE(a, error0);
        // Every failure is written to the communication log in red.
        QCOMPARE(rig.log.size(), silent.size());
        QVERIFY(rig.log.contains(error0));
        if (success) {
            QCOMPARE(rig.sim.boot().Records(), 3);
            QCOMPARE(rig.prompts.messageTexts().last(), QStringLiteral("Download successfully completed"));
        } else {
            QCOMPARE(rig.prompts.messageTexts().last(), AfterErase(QStringLiteral("Firmware update aborted")));
            QVERIFY(rig.link.IsOpen());
        }
    }

    void refusedRecordIsSentAgain()
    {
        TReaderSimOptions o;
        o.Boot.Refuse.insert(kFirstRecordRequest + 1);
        TUpdateRig rig(o);
        QVERIFY(rig.connect());
        const TTestImage img = TTestImage::Make(3, 32);
        QCOMPARE(rig.update(img), TDfuEngine::dfuSuccess);
        QCOMPARE(rig.log, QStringList{"Bootloader communication error (code 4-1)"});
        QCOMPARE(rig.sim.boot().Records(), 3);
        QCOMPARE(QString::fromLatin1(rig.sim.boot().Digest().toHex().toUpper()), QString::fromLatin1(img.Digest()));
        QCOMPARE(rig.written().count(QStringLiteral("A5")), 1);
    }

    // After a request that got no answer, or one whose CRC does not check, nobody knows whether
    // the bootloader carried it out: the update starts again at the erase, and the flash holds
    // each record once.
    void unknownOutcomeStartsAgainAtErase_data()
    {
        QTest::addColumn<QString>("fault");  // silent, lost (carried out, reply lost), crc
        QTest::addColumn<QList<int>>("requests");
        QTest::addColumn<int>("erases");
        const int r1 = kFirstRecordRequest + 1;
        QTest::newRow("record unanswered") << "silent" << QList<int>{r1} << 2;
        QTest::newRow("record written, reply lost") << "lost" << QList<int>{r1} << 2;
        QTest::newRow("record written, reply garbled") << "crc" << QList<int>{r1} << 2;
        QTest::newRow("last record written, reply garbled") << "crc" << QList<int>{kFirstRecordRequest + 3} << 2;
        QTest::newRow("erase unanswered") << "silent" << QList<int>{kEraseRequest} << 2;
        QTest::newRow("mode reply lost") << "lost" << QList<int>{kModeRequest} << 2;
        // Requests 10 to 14: erase, mode and three records after the first restart; the reply
        // to the fourth record is lost as well.
        QTest::newRow("twice") << "lost" << QList<int>{r1, kFirstRecordRequest + 7} << 3;
    }
    void unknownOutcomeStartsAgainAtErase()
    {
        QFETCH(QString, fault);
        QFETCH(QList<int>, requests);
        QFETCH(int, erases);
        TReaderSimOptions o;
        QSet<int> &set = fault == "silent" ? o.Boot.Silent : fault == "lost" ? o.Boot.LostReply : o.Boot.BadCrc;
        set = QSet<int>(requests.begin(), requests.end());
        o.Boot.Version = 0x176;
        TUpdateRig rig(o);
        QVERIFY(rig.connect());
        const TTestImage img = TTestImage::Make(4, 32);
        QCOMPARE(rig.update(img), TDfuEngine::dfuSuccess);
        QCOMPARE(rig.prompts.messageTexts(), QStringList{"Download successfully completed"});
        QCOMPARE(rig.written().count(QStringLiteral("A5")), erases);
        QCOMPARE(FirmwareVersion, 0x176);
        QCOMPARE(rig.progress.last(), qMakePair(4, 4));
    }

    // The same, seen from the flash: what the bootloader holds at the end.
    void unknownOutcomeLeavesEachRecordOnce_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("reply lost") << "lost";
        QTest::newRow("reply garbled") << "crc";
    }
    void unknownOutcomeLeavesEachRecordOnce()
    {
        QFETCH(QString, fault);
        TReaderSimOptions o;
        (fault == "lost" ? o.Boot.LostReply : o.Boot.BadCrc).insert(kFirstRecordRequest + 2);
        TUpdateRig rig(o);
        QVERIFY(rig.connect());
        const TTestImage img = TTestImage::Make(5, 48);
        QCOMPARE(rig.update(img), TDfuEngine::dfuSuccess);
        QCOMPARE(rig.sim.boot().Records(), 5);
        QCOMPARE(QString::fromLatin1(rig.sim.boot().Digest().toHex().toUpper()), QString::fromLatin1(img.Digest()));
    }

    void unknownOutcomeGivesUp()
    {
        // Every attempt at the second record goes unanswered: after the last restart the update
        // ends, and says that the reader waits in its bootloader.
        TReaderSimOptions o;
        for (int attempt = 0; attempt <= DFU_MAX_RESTARTS; ++attempt)
            o.Boot.Silent.insert(kFirstRecordRequest + 1 + attempt * 4);
        TUpdateRig rig(o);
        QVERIFY(rig.connect());
        rig.link.SetBaudRate(19200);
        QCOMPARE(rig.update(TTestImage::Make(3, 16)), TDfuEngine::dfuFailed);
        const QString error = AfterErase(QStringLiteral("Bootloader communication error (code 4-1)"));
        QCOMPARE(rig.prompts.messageTexts(), QStringList{error});
        QCOMPARE(rig.engine.LastError(), error);
        QCOMPARE(rig.written().count(QStringLiteral("A5")), DFU_MAX_RESTARTS + 1);
        QCOMPARE(rig.link.BaudRate(), 19200);
        QCOMPARE(rig.link.BootMode(), bmIDLE);
        QVERIFY(rig.link.IsOpen());
        QVERIFY(!Connected || FirmwareVersion == 0x174);
    }

    void rateFallback_data()
    {
        QTest::addColumn<bool>("noFast");
        QTest::newRow("bootloader goes to 115200") << false;
        QTest::newRow("bootloader stays at 9600") << true;
    }
    void rateFallback()
    {
        QFETCH(bool, noFast);
        TReaderSimOptions o;
        o.Boot.NoFast = noFast;
        TUpdateRig rig(o);
        QVERIFY(rig.connect());
        QList<int> rates;
        QObject::connect(&rig.link, &TCommLink::logLine, [&](const QString &, TLogColor c) {
            if (c == clLogFuchsia)
                rates << rig.link.BaudRate();
        });
        QCOMPARE(rig.update(TTestImage::Make(4, 16)), TDfuEngine::dfuSuccess);
        QCOMPARE(rig.sim.boot().Records(), 4);
        QCOMPARE(rig.sim.boot().Rate(), noFast ? 9600 : 115200);
        // The records went at the rate the bootloader answered at.
        QCOMPARE(rates.last(), noFast ? 9600 : 115200);
        QCOMPARE(rates.first(), 9600);
        QCOMPARE(rig.link.BaudRate(), 115200);
        QCOMPARE(rig.prompts.messageTexts(), QStringList{"Download successfully completed"});
    }

    void stepFailures_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("a: sync") << 0 << "Error: bootloader communication failed";
        QTest::newRow("b: start") << 2 << "Error: bootloader communication failed (code 2)";
        QTest::newRow("e: unlock") << 4 << "Error: failed to unlock bootloader";
        QTest::newRow("f: erase") << 5 << "Error: failed to erase flash";
        // The erase was carried out: the reader is left in its bootloader.
        QTest::newRow("g: mode") << 6 << AfterErase("Error: bootloader communication failed (code 3)");
        QTest::newRow("c: rate, not examined") << 7 << "Download successfully completed";
    }
    void stepFailures()
    {
        QFETCH(int, command);
        QFETCH(QString, message);
        TReaderSimOptions o;
        o.Boot.RefuseCommands.insert(command);
        TUpdateRig rig(o);
        QVERIFY(rig.connect());
        // The port ran at 19200 before the update: it is back there after the failure.
        rig.link.SetBaudRate(19200);
        const bool ok = rig.update(TTestImage::Make(2, 16)) == TDfuEngine::dfuSuccess;
        QCOMPARE(ok, command == 7);
        QCOMPARE(rig.prompts.messageTexts(), QStringList{message});
        QCOMPARE(rig.link.BaudRate(), 19200);
        QVERIFY(rig.link.IsOpen());
        QCOMPARE(rig.link.BootMode(), bmIDLE);
        if (!ok) {
            QVERIFY(!rig.written().contains(QStringLiteral("A3")));
            QCOMPARE(rig.engine.LastError(), message);
        }
    }

    void noConnection()
    {
        TUpdateRig rig;
        bool loaded = false;
        QCOMPARE(rig.engine.Download([&](TFirmwareImage &) { return loaded = true; }), TDfuEngine::dfuFailed);
        QCOMPARE(rig.prompts.messageTexts(), QStringList{"Error: no connection"});
        QVERIFY(!loaded);
    }

    void invalidFile_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::newRow("ZENTA") << 9 << "Invalid ZENTA firmware file";
        QTest::newRow("VOSK Smart OSDP") << 4 << "Invalid VOSK Smart (OSDP) firmware file";
    }
    void invalidFile()
    {
        QFETCH(int, type);
        QFETCH(QString, message);
        TReaderSimOptions o;
        o.Type = uint8_t(type);
        TUpdateRig rig(o, IsOsdpModel(uint8_t(type)));
        QVERIFY(rig.connect());
        int unlocks = 0;
        rig.engine.UnlockConfig = [&](bool, bool) { return ++unlocks > 0; };
        // A DX image for any reader but a DX or ZENTA one.
        const TTestImage img = TTestImage::Make(2, 16, type == 9 ? "000003" : "000002");
        QCOMPARE(rig.update(img), TDfuEngine::dfuFailed);
        QCOMPARE(rig.prompts.messageTexts(), QStringList{message});
        QCOMPARE(unlocks, 0);
        QVERIFY(rig.spy.writes.isEmpty() || !rig.written().contains(QStringLiteral("A0")));
        QVERIFY(rig.link.TransmitCommand(QStringLiteral("0102"), 1000, false));
    }

    void unlockRefused()
    {
        TUpdateRig rig;
        QVERIFY(rig.connect());
        bool update = false, noreply = false;
        rig.engine.UnlockConfig = [&](bool u, bool n) {
            update = u;
            noreply = n;
            return false;
        };
        QCOMPARE(rig.update(TTestImage::Make(2, 16)), TDfuEngine::dfuCancelled);
        QVERIFY(update && noreply);
        QVERIFY(rig.prompts.shown.isEmpty());
        QVERIFY(rig.spy.writes.isEmpty());
        QVERIFY(!rig.sim.boot().Active());
    }

    void lockedReaderNeverEntersBootloader()
    {
        // A reader whose configuration stays locked does not start its bootloader.
        TReaderSimOptions o;
        o.Password = QStringLiteral("1234");
        TUpdateRig rig(o);
        QVERIFY(rig.connect());
        QCOMPARE(rig.update(TTestImage::Make(2, 16)), TDfuEngine::dfuFailed);
        QCOMPARE(rig.prompts.messageTexts(), QStringList{"Error: bootloader communication failed"});
        QVERIFY(!rig.sim.boot().Active());
    }

    void secondStartWhileRunning()
    {
        TUpdateRig rig;
        QVERIFY(rig.connect());
        int nested = -1;
        rig.engine.Progress = [&](int p, int) {
            if (p == 1 && nested < 0)
                nested = rig.engine.Download([](TFirmwareImage &) { return true; });
        };
        QCOMPARE(rig.update(TTestImage::Make(3, 16)), TDfuEngine::dfuSuccess);
        QCOMPARE(nested, int(TDfuEngine::dfuBusy));
    }
};

ZTEST_REGISTER(TestDfuEngine)
#include "tst_dfuengine.moc"
