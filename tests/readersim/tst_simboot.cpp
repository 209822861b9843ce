// The simulated bootloader: how it is entered, its answers frame by frame, its rates and pace,
// and what it reports when it hands over to the application again. Frames are written out here
// by hand, independently of the tool's update code.
#include "TestRegistry.h"

#include "SimHarness.h"

#include <QElapsedTimer>

namespace {

// Builds a bootloader frame: 0xA0 with the command in the low bits, the length code of the
// payload, the payload, then the CRC over all of these, high byte first. With no payload, frame(0)
// is four bytes, so its CRC's low byte sits at index 3.
QByteArray frame(uint8_t command, const QByteArray &payload = QByteArray())
{
    QByteArray f;
    f.append(char(0xA0 | command));
    f.append(char(TReaderBoot::CodeOfLength(int(payload.size()))));
    f.append(payload);
    const uint16_t crc = TReaderBoot::Crc(f);
    f.append(char(crc >> 8));
    f.append(char(crc & 0xFF));
    return f;
}

// A frame answered by the bootloader: command byte and status, or "" when none came.
QString answer(SimHarness &h, const QByteArray &request, int timeoutMs = 1000)
{
    // Clears the output so the first four bytes seen belong to this request's reply and not to an
    // earlier one.
    h.Out.clear();
    h.Sim.receive(request);
    if (!QTest::qWaitFor([&] { return h.Out.size() >= 4; }, timeoutMs))
        return QString();
    // Only the command byte, the status byte and their CRC are read. Anything after the first four
    // bytes is ignored.
    const QByteArray r = h.Out.left(4);
    const uint16_t crc = TReaderBoot::Crc(r.left(2));
    const bool crcOk = uint8_t(r.at(2)) == (crc >> 8) && uint8_t(r.at(3)) == (crc & 0xFF);
    return QString::fromLatin1(r.left(2).toHex().toUpper()) + (crcOk ? QString() : QStringLiteral(" bad CRC"));
}

// Turns pacing off so that replies do not wait out the line time. pacedAtTheRate builds its
// harness without this because it measures that wait.
TReaderSimOptions fast()
{
    TReaderSimOptions o;
    o.Boot.Pacing = false;
    return o;
}

} // namespace

class TestSimBoot : public QObject {
    Q_OBJECT
private slots:
    // Checks the CRC against its fixed value for the common check string "123456789".
    void crcCheckValue() { QCOMPARE(TReaderBoot::Crc("123456789"), uint16_t(0x29B1)); }

    void entry_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("active");
        QTest::newRow("ZENTA word") << 9 << "" << "97RWUTEWD" << true;
        QTest::newRow("VOSK word") << 3 << "" << "78RPBRPL" << true;
        QTest::newRow("other type's word") << 9 << "" << "78RPBRPL" << false;
        QTest::newRow("locked reader") << 9 << "1234" << "97RWUTEWD" << false;
    }
    // `done` must be true in every row: the command line answers DONE whether or not the
    // bootloader is entered. Only Active() tells the rows apart, including a reader with a
    // password set.
    void entry()
    {
        QFETCH(int, type);
        QFETCH(QString, password);
        QFETCH(QString, word);
        QFETCH(bool, active);
        TReaderSimOptions o = fast();
        o.Type = uint8_t(type);
        o.Password = password;
        SimHarness h(o);
        bool done = false;
        h.Command(word, &done);
        QVERIFY(done);
        QCOMPARE(h.Sim.boot().Active(), active);
    }

    // Over OSDP the entry word rides as reader command 0x0000. The reply's code byte is at offset
    // 5, the same place OsdpCommandPacket puts the command byte.
    void entryInOsdp()
    {
        TReaderSimOptions o = fast();
        o.LinkProtocol = TReaderSimOptions::PROTOCOL_OSDP;
        SimHarness h(o);
        h.Sim.receive(OsdpReaderCommand(0, 0x0000, "97RWUTEWD"));
        QVERIFY(QTest::qWaitFor([&] { return h.Out.size() >= 8; }));
        QCOMPARE(uint8_t(h.Out.at(5)), uint8_t(0x40));
        QVERIFY(h.Sim.boot().Active());
        QCOMPARE(answer(h, frame(0)), QStringLiteral("A040"));
    }

    void frames()
    {
        SimHarness h(fast());
        h.Command(QStringLiteral("97RWUTEWD"));
        QVERIFY(h.Sim.boot().Active());
        QCOMPARE(answer(h, frame(0)), QStringLiteral("A040"));
        // Bytes before a frame start are skipped.
        QCOMPARE(answer(h, QByteArray::fromHex("00FF") + frame(0)), QStringLiteral("A040"));
        // These rows show status 40 where the bootloader accepts and 20 where it refuses. Command
        // 2 takes 01 and refuses 02, and the unknown command 9 is refused.
        QCOMPARE(answer(h, frame(2, QByteArray::fromHex("01"))), QStringLiteral("A240"));
        QCOMPARE(answer(h, frame(2, QByteArray::fromHex("02"))), QStringLiteral("A220"));
        QCOMPARE(answer(h, frame(9)), QStringLiteral("A920"));
        // Flipping one bit of the CRC's low byte must get a refusal, not silence.
        QByteArray spoilt = frame(0);
        spoilt[3] = char(spoilt.at(3) ^ 1);
        QCOMPARE(answer(h, spoilt), QStringLiteral("A020"));
        // Nothing is written before the flash is unlocked and erased.
        QCOMPARE(answer(h, frame(5, QByteArray::fromHex("00"))), QStringLiteral("A520"));
        QCOMPARE(answer(h, frame(3, QByteArray::fromHex("0102"))), QStringLiteral("A320"));
        // The unlock takes only its exact argument: 0000035A is refused and 0000025A is accepted.
        // Only after that is the erase at 519 accepted, and then writes are accepted.
        QCOMPARE(answer(h, frame(4, QByteArray::fromHex("0000035A"))), QStringLiteral("A420"));
        QCOMPARE(answer(h, frame(4, QByteArray::fromHex("0000025A"))), QStringLiteral("A440"));
        QCOMPARE(answer(h, frame(5, QByteArray::fromHex("00"))), QStringLiteral("A540"));
        QCOMPARE(answer(h, frame(6, QByteArray::fromHex("01"))), QStringLiteral("A640"));
        QCOMPARE(answer(h, frame(3, QByteArray::fromHex("0102"))), QStringLiteral("A340"));
        QCOMPARE(answer(h, frame(3, QByteArray(48, 'x'))), QStringLiteral("A340"));
        // The digest covers both records in the order they were written.
        QCOMPARE(h.Sim.boot().Records(), 2);
        QCOMPARE(h.Sim.boot().Digest(), TReaderBoot::DigestOf({QByteArray::fromHex("0102"), QByteArray(48, 'x')}));
    }

    // Silent, Refuse and BadCrc hold frame numbers counted from 1: the first frame is answered
    // normally, the second gets nothing, the third is refused and the fourth has a bad CRC.
    // RefuseCommands holds a command code instead, so command 6 is refused whenever it comes.
    void faults()
    {
        TReaderSimOptions o = fast();
        o.Boot.Silent = {2};
        o.Boot.Refuse = {3};
        o.Boot.BadCrc = {4};
        o.Boot.RefuseCommands = {6};
        SimHarness h(o);
        h.Command(QStringLiteral("97RWUTEWD"));
        QCOMPARE(answer(h, frame(0)), QStringLiteral("A040"));
        // A short timeout keeps the silent frame from holding the test for the default second.
        QCOMPARE(answer(h, frame(0), 300), QString());
        QCOMPARE(answer(h, frame(0)), QStringLiteral("A020"));
        QCOMPARE(answer(h, frame(0)), QStringLiteral("A040 bad CRC"));
        QCOMPARE(answer(h, frame(6, QByteArray::fromHex("01"))), QStringLiteral("A620"));
    }

    void pacedAtTheRate()
    {
        // A 48-byte record and its reply take 56 bytes, 58 ms at 9600 baud: the reply does not
        // come before the line could have carried both.
        SimHarness h;
        h.Command(QStringLiteral("97RWUTEWD"));
        // Unlocks and erases first, so that the timed write is accepted rather than refused at
        // once.
        for (const QByteArray &f : {frame(4, QByteArray::fromHex("0000025A")), frame(5, QByteArray::fromHex("00"))})
            QVERIFY(!answer(h, f).isEmpty());
        QElapsedTimer t;
        t.start();
        QCOMPARE(answer(h, frame(3, QByteArray(48, 'r'))), QStringLiteral("A340"));
        // The 52-byte frame plus the 4-byte reply is 56 bytes. At ten bit times per byte and 9600
        // baud that is about 58.3 ms, and the bound of 57 leaves slack for the timer.
        QVERIFY2(t.elapsed() >= 57, qPrintable(QString::number(t.elapsed())));
    }

    void rateSwitch_data()
    {
        QTest::addColumn<bool>("noFast");
        QTest::newRow("switches") << false;
        QTest::newRow("stays at 9600") << true;
    }
    void rateSwitch()
    {
        QFETCH(bool, noFast);
        TReaderSimOptions o = fast();
        o.Boot.NoFast = noFast;
        SimHarness h(o);
        int terminal = 9600;
        // The sim learns the line's rate through this callback, so changing `terminal` stands for
        // the tool re-opening the port.
        h.Sim.TerminalBaud = [&] { return terminal; };
        h.Command(QStringLiteral("97RWUTEWD"));
        QCOMPARE(h.Sim.boot().Rate(), 9600);
        // With NoFast the request is still acknowledged, but the rate stays at 9600.
        QCOMPARE(answer(h, frame(7, QByteArray::fromHex("06"))), QStringLiteral("A740"));
        QCOMPARE(h.Sim.boot().Rate(), noFast ? 9600 : 115200);
        terminal = 115200;
        // At another rate than the line's, the bootloader hears only garbage.
        QCOMPARE(answer(h, frame(0), 300).isEmpty(), noFast);
    }

    void handsOverToTheApplication()
    {
        TReaderSimOptions o = fast();
        o.Boot.Version = 0x176;
        SimHarness h(o);
        QString report;
        // Keeps the last log line the bootloader writes, which is its report on leaving.
        QObject::connect(&h.Sim, &TReaderSim::logLine, [&](const QString &l) {
            if (l.startsWith(QLatin1String("bootloader: ")))
                report = l;
        });
        h.Command(QStringLiteral("97RWUTEWD"));
        for (const QByteArray &f : {frame(4, QByteArray::fromHex("0000025A")), frame(5, QByteArray::fromHex("00")),
                                    frame(3, QByteArray::fromHex("AABB"))})
            QVERIFY(!answer(h, f).isEmpty());
        // The first bytes that are no frame are the tool talking to the new firmware.
        QCOMPARE(h.Reply(QStringLiteral("0102")), QStringLiteral("0102ORVAN ZENTA v176"));
        QVERIFY(!h.Sim.boot().Active());
        QCOMPARE(report, QStringLiteral("bootloader: 1 records, digest %1, new firmware started")
                             .arg(QString::fromLatin1(TReaderBoot::DigestOf({QByteArray::fromHex("AABB")}).toHex().toUpper())));
    }

    void quietLineRestartsAnIntactApplication()
    {
        TReaderSimOptions o = fast();
        // After 50 ms without traffic the bootloader leaves on its own. Because nothing was
        // written, the application answers with a version other than Boot.Version.
        o.Boot.IdleMs = 50;
        o.Boot.Version = 0x176;
        SimHarness h(o);
        h.Command(QStringLiteral("97RWUTEWD"));
        QVERIFY(QTest::qWaitFor([&] { return !h.Sim.boot().Active(); }, 2000));
        QCOMPARE(h.Reply(QStringLiteral("0102")), QStringLiteral("0102ORVAN ZENTA v174"));
        // Once erased, only a complete image brings the application back.
        h.Command(QStringLiteral("97RWUTEWD"));
        for (const QByteArray &f : {frame(4, QByteArray::fromHex("0000025A")), frame(5, QByteArray::fromHex("00"))})
            QVERIFY(!answer(h, f).isEmpty());
        // Waits four times IdleMs. The bootloader must still be active because the flash was
        // erased and no complete image followed.
        QTest::qWait(200);
        QVERIFY(h.Sim.boot().Active());
    }
};

ZTEST_REGISTER(TestSimBoot)
#include "tst_simboot.moc"
