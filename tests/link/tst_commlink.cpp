// The link object on the in-memory cable with a scripted reader: reply dispatch, transactions,
// dialogs, polling, boot modes and the loss of the connection.
#include "TestRegistry.h"

#include "LinkTestKit.h"
#include "link/UComm.h"
#include "link/USerialSettings.h"
#include "util/UPrompts.h"

namespace {

// The text the prompts record when command 0102 fails with status 5 or 6, or after a time-out
// question; carriage returns split its lines. Other failing statuses add "(reply 0x....)" after
// the code.
const QString kCommError0102 =
    QStringLiteral("Communication error: 0x0102\r\rClick Abort to abort\rClick ignore to skip and continue");

// One call of the OnReceive hook. cmd is -1 for a line without a reply code, and bytes copies the
// buffer so it can be compared after the hook has returned.
struct TReceived {
    int cmd;
    QString args;
    QByteArray bytes;
};

// One link on one end of the cable, a scripted reader on the other, and scripted prompts.
struct TFixture {
    // Members are built in declaration order: the prompts and their scope come before the link,
    // and the pair comes before the link and reader that take its two ends. Destruction runs in
    // reverse. open=false leaves the link closed for tests that feed ProcessLine or ReceiveBytes
    // directly or expect "no connection".
    explicit TFixture(bool osdp = false, bool open = true) : link(pair.a()), reader(pair.b(), osdp)
    {
        // Set before OpenPort, so the link frames its first bytes the way the reader on the other
        // end parses them.
        link.SetProtocol(osdp ? PROT_OSDP : PROT_STANDARD);
        // Default recorder; tests that install their own OnReceive leave received empty.
        link.Hooks.OnReceive = [this](int cmd, const QString &args, const uint8_t *buf, int n) {
            received.append({cmd, args, QByteArray(reinterpret_cast<const char *>(buf), n)});
        };
        link.Hooks.OnDisconnect = [this] { ++disconnects; };
        // Every log line with its colour, in order. The tests expect green for what the link
        // received, olive for commands it sent and fuchsia for boot frames.
        QObject::connect(&link, &TCommLink::logLine, [this](const QString &t, TLogColor c) { log.append({t, c}); });
        if (open)
            link.OpenPort();
    }

    QStringList logged(TLogColor colour) const
    {
        QStringList r;
        for (const auto &e : log)
            if (e.second == colour)
                r << e.first;
        return r;
    }

    // The kinds of the OSDP packets the link wrote, in order: "P" poll, otherwise the command code.
    QStringList packetsWritten() const
    {
        // Steps through the link's output by the length at offsets 2 and 3, low byte first. A 0x60
        // at offset 5 is a poll; otherwise offsets 9 and 10 hold the command code, so
        // transmitBothProtocols' 13-byte packet reads "0102".
        QStringList r;
        QByteArray w = pair.a()->written;
        while (w.size() >= 6) {
            const int len = uint8_t(w[2]) | uint8_t(w[3]) << 8;
            if (uint8_t(w[5]) == 0x60)
                r << QStringLiteral("P");
            else
                r << QString::asprintf("%02X%02X", uint8_t(w[9]), uint8_t(w[10]));
            w.remove(0, len);
        }
        return r;
    }

    TScriptedPrompts prompts;
    // Puts the scripted prompts in place for the fixture's lifetime, so every dialog the link
    // raises takes its answer from answerMessage and lands in shown.
    TPromptsScope scope{&prompts};
    TMemoryPortPair pair;
    TCommLink link;
    TScriptedReader reader;
    QList<TReceived> received;
    QList<QPair<QString, TLogColor>> log;
    // Counts OnDisconnect calls; connectionLost expects exactly one per loss, even with a second
    // command waiting.
    int disconnects = 0;
};

} // namespace

class TestCommLink : public QObject {
    Q_OBJECT
private slots:
    // Fresh serial settings before every test, since some tests change Prefix and Suffix.
    void init() { SerialSettings().Init(); }

    void processLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("args");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("rxCmd");
        QTest::addColumn<bool>("logged");
        // Each row feeds one line while command 0102 waits. delivered says whether OnReceive
        // fired, code, args and bytes say what it received, rxCmd is RxCmd afterwards, and logged
        // says whether the line shows in green.
        QTest::newRow("DONE") << "DONE" << false << 0 << "" << QByteArray() << -1 << true;
        QTest::newRow("empty") << "" << false << 0 << "" << QByteArray() << -1 << false;
        // Fewer than four characters carry no code: logged, not delivered, RxCmd unchanged.
        QTest::newRow("short") << "AB" << false << 0 << "" << QByteArray() << -1 << true;
        // OnReceiveID claims lines starting with 4005 (set in processLine), so they never reach
        // OnReceive.
        QTest::newRow("identification data") << "4005AABBCC" << false << 0 << "" << QByteArray() << -1 << true;
        // The matching code gives args as the text after the four code digits, decoded from hex
        // into bytes, and RxCmd becomes 0x102.
        QTest::newRow("reply to the command") << "0102A1B2" << true << 0x102 << "A1B2" << QByteArray::fromHex("A1B2") << 0x102 << true;
        // Status digit 5 in front of the command's code is still its reply, delivered with empty
        // args so the failure can be reported.
        QTest::newRow("failed reply") << "5102" << true << 0x5102 << "" << QByteArray() << 0x5102 << true;
        // A reply of another command than the one waiting is logged only.
        QTest::newRow("other reply") << "01030B" << false << 0 << "" << QByteArray() << -1 << true;
        // Status 4 in front of the command's code is delivered and sets RxCmd, like a normal
        // reply.
        QTest::newRow("status 4 reply") << "4102" << true << 0x4102 << "" << QByteArray() << 0x4102 << true;
        // Status 8 is the main window's notice to the pages, never the reader's.
        QTest::newRow("status 8 reply") << "8102" << false << 0 << "" << QByteArray() << 0x8102 << true;
        // A pair containing a non-hex digit is expected as byte 00, while args keep the text as
        // received.
        QTest::newRow("pair not hex") << "0102G1AB" << true << 0x102 << "G1AB" << QByteArray::fromHex("00AB") << 0x102 << true;
        // Without a hex code, the whole line becomes args with code -1, and RxCmd stays -1.
        QTest::newRow("no code") << "START ORVAN ZENTA v174" << true << -1 << "START ORVAN ZENTA v174" << QByteArray() << -1 << true;
    }
    void processLine()
    {
        QFETCH(QString, line);
        QFETCH(bool, delivered);
        QFETCH(int, code);
        QFETCH(QString, args);
        QFETCH(QByteArray, bytes);
        QFETCH(int, rxCmd);
        QFETCH(bool, logged);
        // The link stays closed, since ProcessLine is called directly. TxCmd, RxCmd and a 5 s
        // StartTimeout put it in the state of 0102 waiting for its reply.
        TFixture f(false, false);
        f.link.Hooks.OnReceiveID = [](const QString &l) { return l.startsWith(QLatin1String("4005")); };
        f.link.TxCmd = 0x102;
        f.link.RxCmd = -1;
        f.link.StartTimeout(5000, false);
        f.link.ProcessLine(line);
        QCOMPARE(f.received.size(), delivered ? 1 : 0);
        if (delivered) {
            QCOMPARE(f.received[0].cmd, code);
            QCOMPARE(f.received[0].args, args);
            QCOMPARE(f.received[0].bytes, bytes);
        }
        QCOMPARE(f.link.RxCmd, rxCmd);
        QCOMPARE(f.logged(clLogGreen), logged ? QStringList{line} : QStringList{});
        // Only "DONE" ends the outstanding command.
        QCOMPARE(f.link.IsOutstanding(), line != QLatin1String("DONE"));
    }

    void bootModeRouting_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expect"); // what the hooks saw
        // expect lists each hook that fired as "name:data", in a fixed order joined by spaces; it
        // is empty when none fired. The DFU hook gets every byte unchanged, the line feed
        // included.
        QTest::newRow("DFU takes bytes") << int(bmDFU) << int(PROT_STANDARD) << QByteArray("\x06" "0102\n") << "dfu:06 30 31 30 32 0A";
        // In OSDP, too, DFU mode passes raw bytes on, so a start byte is not parsed as a packet.
        QTest::newRow("DFU in OSDP") << int(bmDFU) << int(PROT_OSDP) << QByteArray("\x53\x15") << "dfu:53 15";
        QTest::newRow("SM6300 transparent takes bytes") << int(bmSM6300_TRANSPARENT) << int(PROT_STANDARD) << QByteArray("A\n") << "sm6300 byte:41 0A";
        // Transparent SM6300 mode hands over bytes, plain SM6300 mode hands over whole lines
        // without their CR.
        QTest::newRow("SM6300 takes lines") << int(bmSM6300) << int(PROT_STANDARD) << QByteArray("AOK\r\nDONE\n") << "sm6300 line:AOK|DONE";
        QTest::newRow("RN4020 takes lines") << int(bmRN4020) << int(PROT_STANDARD) << QByteArray("0102AB\n") << "rn4020 line:0102AB";
        // Idle, a line without a reply code reaches the main window (a reply only while its
        // command waits for it).
        QTest::newRow("idle") << int(bmIDLE) << int(PROT_STANDARD) << QByteArray("START ORVAN ZENTA v174\n")
                              << "receive:START ORVAN ZENTA v174";
        // A reply while no command waits reaches no hook at all.
        QTest::newRow("idle, reply nobody waits for") << int(bmIDLE) << int(PROT_STANDARD) << QByteArray("0102AB\n") << "";
    }
    void bootModeRouting()
    {
        QFETCH(int, mode);
        QFETCH(int, protocol);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expect);
        TFixture f(false, false);
        // Overrides the fixture's protocol; the boot mode set next decides where the bytes go.
        f.link.SetProtocol(TProtocol(protocol));
        QByteArray dfu, smBytes;
        QStringList smLines, rnLines, replies;
        f.link.Hooks.OnDfuReceive = [&](uint8_t b) { dfu.append(char(b)); };
        f.link.Hooks.OnSM6300ReceiveByte = [&](uint8_t b) { smBytes.append(char(b)); };
        f.link.Hooks.OnSM6300Receive = [&](const QString &l) { smLines << l; };
        f.link.Hooks.OnRN4020Receive = [&](const QString &l) { rnLines << l; };
        f.link.Hooks.OnReceive = [&](int cmd, const QString &args, const uint8_t *, int) {
            replies << (cmd < 0 ? args : QString::asprintf("%04X", cmd) + args);
        };
        // Both further arguments are zero here; bootModeTimerEndsMode passes 30 as the second and
        // sees the mode end on its own.
        f.link.SetBootMode(TBootMode(mode), 0, 0);
        f.link.ReceiveBytes(bytes);
        QStringList seen;
        if (!dfu.isEmpty())
            seen << "dfu:" + QString::fromLatin1(dfu.toHex(' ').toUpper());
        if (!smBytes.isEmpty())
            seen << "sm6300 byte:" + QString::fromLatin1(smBytes.toHex(' ').toUpper());
        if (!smLines.isEmpty())
            seen << "sm6300 line:" + smLines.join('|');
        if (!rnLines.isEmpty())
            seen << "rn4020 line:" + rnLines.join('|');
        if (!replies.isEmpty())
            seen << "receive:" + replies.join('|');
        QCOMPARE(seen.join(' '), expect);
    }

    void osdpAckIsNotLoggedAndReachesNobody()
    {
        // The link is closed and the bytes are fed directly. An ACK ends the outstanding state,
        // yet it is neither delivered nor logged, unlike a NAK, which is logged green (osdpNak).
        TFixture f(true, false);
        f.link.StartTimeout(5000, false);
        f.link.ReceiveBytes(TScriptedReader::osdpReply(0x40, {}));
        QVERIFY(!f.link.IsOutstanding());
        QVERIFY(f.received.isEmpty());
        QVERIFY(f.log.isEmpty());
    }

    void rawCardDataGoesToIdentification()
    {
        TFixture f(true, false);
        QStringList ids;
        f.link.Hooks.OnReceiveID = [&](const QString &l) {
            ids << l;
            return true;
        };
        SerialSettings().Prefix = QStringLiteral("4005");
        SerialSettings().Suffix = QStringLiteral("\r");
        // The test expects the data after the first four bytes of this 0x50 reply to be written in
        // hex between Prefix and Suffix and handed to OnReceiveID: "0512AB" gives "40050512AB\r".
        // The hook returns true, so OnReceive gets nothing.
        f.link.ReceiveBytes(TScriptedReader::osdpReply(0x50, QByteArray::fromHex("00011A00" "0512AB")));
        QCOMPARE(ids, QStringList{QStringLiteral("40050512AB\r")});
        QVERIFY(f.received.isEmpty());
    }

    void transmitBothProtocols_data()
    {
        QTest::addColumn<bool>("osdp");
        QTest::addColumn<QByteArray>("wire");
        QTest::newRow("standard") << false << QByteArray("0102\n");
        // The command has the same layout as osdpReply's replies, except that the address 00 has
        // its top bit clear. In order: start byte, length 13 (low byte first), 05, command 80, the
        // three leading bytes 00 0D 0A, code 01 02 and the CRC, low byte first.
        QTest::newRow("osdp") << true << QByteArray::fromHex("53000D000580000D0A01029E5F");
    }
    void transmitBothProtocols()
    {
        QFETCH(bool, osdp);
        QFETCH(QByteArray, wire);
        TFixture f(osdp);
        // TransmitCommand is expected to return only after this reply is delivered, and the sent
        // command to be logged in olive.
        f.reader.replies[0x102] = {QStringLiteral("0102A1B2")};
        QVERIFY(f.link.TransmitCommand(QStringLiteral("0102"), 1000, true));
        QCOMPARE(f.pair.a()->written, wire);
        QCOMPARE(f.link.RxCmd, 0x102);
        QCOMPARE(f.received.size(), 1);
        QCOMPARE(f.received[0].bytes, QByteArray::fromHex("A1B2"));
        QCOMPARE(f.logged(clLogOlive), QStringList{QStringLiteral("0102")});
        QVERIFY(f.prompts.shown.isEmpty());
    }

    void transmitWithoutWaiting()
    {
        TFixture f;
        // A time-out of 0 sends and returns at once, leaving nothing outstanding.
        QVERIFY(f.link.TransmitCommand(QStringLiteral("01900705050F"), 0, true));
        QVERIFY(f.reader.commands.isEmpty()); // returned before the reader could even see it
        QVERIFY(!f.link.IsOutstanding());
        f.reader.replies[0x102] = {QStringLiteral("0102AA")};
        // This command's wait runs the event loop, so the reader gets to see both commands, in the
        // order they were sent.
        QVERIFY(f.link.TransmitCommand(QStringLiteral("0102"), 1000, true));
        QCOMPARE(f.reader.commands, (QStringList{"01900705050F", "0102"}));
    }

    void noConnection()
    {
        TFixture f(false, false);
        // Closed link: one message with only an OK button, and nothing written.
        QVERIFY(!f.link.TransmitCommand(QStringLiteral("0102"), 1000, false));
        QCOMPARE(f.prompts.messageTexts(), QStringList{QStringLiteral("Error: no connection")});
        QCOMPARE(f.prompts.shown[0].buttons, int(mbOK));
        QVERIFY(f.pair.a()->written.isEmpty());
        // An empty command returns false without a message, so shown still holds one entry.
        QVERIFY(!f.link.TransmitCommand(QString(), 1000, false)); // empty: nothing at all
        QCOMPARE(f.prompts.shown.size(), 1);
    }

    void failedReply_data()
    {
        QTest::addColumn<bool>("osdp");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("result");
        for (bool osdp : {false, true}) {
            const char *p = osdp ? "osdp" : "standard";
            // Each row sets the reader's whole reply line for 0102, the button the error dialog
            // returns and TransmitCommand's result. Abort leaves a failed reply failed.
            QTest::addRow("%s status 5 abort", p) << osdp << "5102" << true << int(mrAbort) << false;
            QTest::addRow("%s status 6 abort", p) << osdp << "6102" << true << int(mrAbort) << false;
            // Ignore turns the failed reply into success.
            QTest::addRow("%s status 5 ignore", p) << osdp << "5102" << true << int(mrIgnore) << true;
            // Without verbose there is no dialog, and the failure stands.
            QTest::addRow("%s status 6 quiet", p) << osdp << "6102" << false << int(mrIgnore) << false;
            // Status 0 and 4 are answers: a digit the reader is not known to send is no success.
            QTest::addRow("%s status 8 fails", p) << osdp << "8102" << true << int(mrAbort) << false;
            QTest::addRow("%s status 4 answers", p) << osdp << "4102" << true << int(mrAbort) << true;
        }
    }
    void failedReply()
    {
        QFETCH(bool, osdp);
        QFETCH(QString, reply);
        QFETCH(bool, verbose);
        QFETCH(int, answer);
        QFETCH(bool, result);
        TFixture f(osdp);
        f.reader.replies[0x102] = {reply};
        f.prompts.answerMessage(answer);
        QCOMPARE(f.link.TransmitCommand(QStringLiteral("0102"), 1000, verbose), result);
        // A dialog comes only when verbose and the status is not 4; for status 8 the text also
        // names the reply code.
        const bool asked = verbose && reply[0] != QLatin1Char('4');
        const QString text = reply[0] == QLatin1Char('8')
            ? QStringLiteral("Communication error: 0x0102 (reply 0x8102)\r\rClick Abort to abort\rClick ignore to skip and continue")
            : kCommError0102;
        QCOMPARE(f.prompts.messageTexts(), asked ? QStringList{text} : QStringList{});
        if (asked) {
            // The error dialog offers Abort and Ignore and has the Error type.
            QCOMPARE(f.prompts.shown[0].buttons, int(mbAbort | mbIgnore));
            QCOMPARE(f.prompts.shown[0].type, TMsgType::Error);
        }
    }

    void osdpNak_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("messages");
        // Error code 0 marks nothing as failed; it is no reply either, so a command that is
        // answered with data runs into its time-out, and one that needs no data is done.
        QTest::newRow("error code 0, reply due") << QByteArray::fromHex("00") << "0102" << false
                                                 << QStringList{"Error: communication timeout", kCommError0102};
        // 02F1 gets no data back (replyMatching "bare DONE where none is due"), so a NAK with
        // error code 0 completes it.
        QTest::newRow("error code 0, no reply due") << QByteArray::fromHex("00") << "02F1" << true << QStringList{};
        // A non-zero error code fails the command at once, without a time-out question.
        QTest::newRow("error code 3") << QByteArray::fromHex("03") << "0102" << false << QStringList{kCommError0102};
        // A NAK cut short before its error code acknowledges nothing, not even a store.
        QTest::newRow("no error code, no reply due")
            << QByteArray() << "02F1" << false
            << QStringList{"Error: communication timeout",
                           "Communication error: 0x02F1\r\rClick Abort to abort\rClick ignore to skip and continue"};
    }
    void osdpNak()
    {
        QFETCH(QByteArray, code);
        QFETCH(QString, command);
        QFETCH(bool, result);
        QFETCH(QStringList, messages);
        TFixture f(true);
        // The reader ignores the only command, so the NAK written from the far end is its only
        // answer.
        f.reader.silent = {1};
        // The NAK arrives while the command is outstanding.
        QTimer::singleShot(20, [&] { f.pair.b()->write(TScriptedReader::osdpReply(0x41, code)); });
        QCOMPARE(f.link.TransmitCommand(command, 300, true), result);
        // The NAK is the first green line, with its error code in upper-case hex.
        QCOMPARE(f.logged(clLogGreen).value(0), code.isEmpty() ? QStringLiteral("# NAK (no error code)")
                                                               : "# NAK(" + QString::fromLatin1(code.toHex().toUpper()) + ")");
        // Also checks the order: the time-out question first, then the error message.
        QCOMPARE(f.prompts.messageTexts(), messages);
    }

    void timeout_data()
    {
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<int>("timeoutAnswer");
        QTest::addColumn<int>("errorAnswer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("messages");
        // timeoutAnswer answers the time-out question and errorAnswer the error message after it;
        // messages is the number of dialogs expected.
        QTest::newRow("quiet") << false << 0 << 0 << false << 0;
        QTest::newRow("cancel, abort") << true << int(mrCancel) << int(mrAbort) << false << 2;
        QTest::newRow("ignore, abort") << true << int(mrIgnore) << int(mrAbort) << false << 2;
        // Only the second answer decides: Ignore gives true even after Cancel, and Ignore at the
        // time-out question still leads on to the error message.
        QTest::newRow("cancel, ignore") << true << int(mrCancel) << int(mrIgnore) << true << 2;
    }
    void timeout()
    {
        QFETCH(bool, verbose);
        QFETCH(int, timeoutAnswer);
        QFETCH(int, errorAnswer);
        QFETCH(bool, result);
        QFETCH(int, messages);
        TFixture f;
        // The reader ignores the command, so it runs out after its 50 ms.
        f.reader.silent = {1};
        f.prompts.answerMessage(timeoutAnswer);
        f.prompts.answerMessage(errorAnswer);
        QCOMPARE(f.link.TransmitCommand(QStringLiteral("0102"), 50, verbose), result);
        // After one time-out the tag is 1 in every row, the quiet one included.
        QCOMPARE(f.link.CommTimeoutTag(), 1);
        QCOMPARE(f.prompts.shown.size(), messages);
        if (messages) {
            QCOMPARE(f.prompts.shown[0].text, QStringLiteral("Error: communication timeout"));
            QCOMPARE(f.prompts.shown[0].buttons, int(mbCancel | mbRetry | mbIgnore));
            QCOMPARE(f.prompts.shown[1].text, kCommError0102);
        }
    }

    void retryThenSuccess()
    {
        TFixture f;
        f.reader.silent = {1};
        f.reader.replies[0x102] = {QStringLiteral("0102AB")};
        // Retry at the time-out question sends the same command again. It is command 2 for the
        // reader, which is not silent, so it is answered and no second dialog follows.
        f.prompts.answerMessage(mrRetry);
        QVERIFY(f.link.TransmitCommand(QStringLiteral("0102"), 50, true));
        QCOMPARE(f.reader.commands, (QStringList{"0102", "0102"}));
        QCOMPARE(f.prompts.messageTexts(), QStringList{QStringLiteral("Error: communication timeout")});
    }

    void transmitAll_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("sent");
        // The reader answers 0420 with status 5 and every other command with its bare code; answer
        // is the button for 0420's error dialog. An empty list sends nothing and succeeds.
        QTest::newRow("empty") << QStringList{} << 0 << true << QStringList{};
        QTest::newRow("all fine") << QStringList{"0102", "0103"} << 0 << true << QStringList{"0102", "0103"};
        // Abort stops the list after the failing command, so 0103 is never sent.
        QTest::newRow("abort stops") << QStringList{"0102", "0420", "0103"} << int(mrAbort) << false
                                     << QStringList{"0102", "0420"};
        // Ignore lets the rest of the list go out and the whole run succeed.
        QTest::newRow("ignore goes on") << QStringList{"0102", "0420", "0103"} << int(mrIgnore) << true
                                        << QStringList{"0102", "0420", "0103"};
    }
    void transmitAll()
    {
        QFETCH(QStringList, commands);
        QFETCH(int, answer);
        QFETCH(bool, result);
        QFETCH(QStringList, sent);
        TFixture f;
        f.reader.replies[0x420] = {QStringLiteral("5420")};
        f.prompts.answerMessage(answer);
        QCOMPARE(f.link.TransmitAll(commands), result);
        QCOMPARE(f.reader.commands, sent);
        // Only the failing command raises a message, and it names 0420.
        if (sent.contains("0420"))
            QVERIFY(f.prompts.messageTexts().value(0).startsWith(QLatin1String("Communication error: 0x0420\r")));
        else
            QVERIFY(f.prompts.shown.isEmpty());
    }

    void pollingPausedDuringTransmitAll()
    {
        TFixture f(true);
        f.link.StartPoll();
        // Two polls before the list make sure polls come before it; first > 0 checks that below.
        QVERIFY(waitFor([&] { return f.reader.polls >= 2; }));
        QVERIFY(f.link.TransmitAll({"0102", "0103", "0104"}));
        // Polling is still on after the list.
        QVERIFY(f.link.Polling());
        const int after = f.reader.polls;
        QVERIFY(waitFor([&] { return f.reader.polls >= after + 2; }));
        f.link.StopPoll();
        // After stopping, waits until the last poll is answered, so nothing is outstanding when
        // the fixture is destroyed.
        QVERIFY(waitFor([&] { return !f.link.IsOutstanding(); }));

        const QStringList kinds = f.packetsWritten();
        const int first = int(kinds.indexOf("0102"));
        const int last = int(kinds.indexOf("0104"));
        QVERIFY(first > 0 && last > first);
        // No poll falls between the three commands.
        QCOMPARE(kinds.mid(first, last - first + 1), (QStringList{"0102", "0103", "0104"}));
        QVERIFY(kinds.mid(last).contains("P")); // resumed
        QVERIFY(f.prompts.shown.isEmpty());
    }

    void pollingTicksWithoutEffectInStandard()
    {
        TFixture f(false);
        f.link.StartPoll();
        // In the standard protocol, 250 ms of polling writes nothing and leaves nothing
        // outstanding.
        QTest::qWait(250);
        QVERIFY(f.pair.a()->written.isEmpty());
        QVERIFY(!f.link.IsOutstanding());
    }

    void commandWaitsForOutstandingPoll()
    {
        TFixture f(true);
        f.link.StartPoll(); // one poll goes out at once
        QVERIFY(f.link.IsOutstanding());
        // The command waits for the poll's answer before it goes out: P, then 0102.
        QVERIFY(f.link.TransmitCommand(QStringLiteral("0102"), 1000, true));
        QCOMPARE(f.packetsWritten().mid(0, 2), (QStringList{"P", "0102"}));
    }

    void unansweredPollGivesWayToTheCommand()
    {
        // A poll that gets no answer is nobody's failure: the command waits for the poll's
        // patience and then goes out with its own time-out.
        TFixture f(true);
        f.reader.ignorePolls = true;
        f.reader.replies[0x102] = {QStringLiteral("0102AB")};
        f.link.StartPoll(); // one poll goes out at once
        QVERIFY(f.link.IsOutstanding());
        QVERIFY(f.link.TransmitCommand(QStringLiteral("0102"), 1000, true));
        f.link.StopPoll();
        QCOMPARE(f.packetsWritten().mid(0, 2), (QStringList{"P", "0102"}));
        // The unanswered poll raises no dialog either.
        QVERIFY(f.prompts.shown.isEmpty());
    }

    void slowOsdpReaderIsStillRead_data()
    {
        QTest::addColumn<int>("latency");
        QTest::addColumn<bool>("result");
        QTest::newRow("300 ms") << 300 << true;
        QTest::newRow("800 ms") << 800 << true;
        // The commands keep their own time-out.
        QTest::newRow("1300 ms") << 1300 << false;
    }
    void slowOsdpReaderIsStillRead()
    {
        QFETCH(int, latency);
        QFETCH(bool, result);
        TFixture f(true);
        // The delay applies to every answer, polls included; the command starts halfway through a
        // poll's wait.
        f.reader.latencyMs = latency;
        // 0102 is a text code for both osdpLine and the reader's own parsing, so the version text
        // travels as text.
        f.reader.replies[0x102] = {QStringLiteral("0102ORVAN ZENTA v174")};
        f.link.StartPoll();
        QTest::qWait(latency / 2); // a poll is on its way
        // Without verbose no dialog appears even on failure; RxCmd is -1 when no reply came. With
        // 800 ms the reply still arrives inside the command's 1000 ms, while 1300 ms does not.
        QCOMPARE(f.link.TransmitCommand(QStringLiteral("0102"), 1000, false), result);
        QCOMPARE(f.link.RxCmd, result ? 0x102 : -1);
        // After success, two more commands go through with the same delay.
        if (result)
            QVERIFY(f.link.TransmitAll({"0103", "0104"}));
        f.link.StopPoll();
        QVERIFY(f.prompts.shown.isEmpty());
    }

    void nakAnsweringPollFailsNoCommand()
    {
        TFixture f(true);
        // The NAK answers the next poll only, then ACK returns. A 50 ms delay keeps that poll
        // waiting when the second command starts.
        f.reader.pollAnswer = TScriptedReader::osdpReply(0x41, QByteArray::fromHex("03"));
        f.reader.latencyMs = 50;
        f.reader.replies[0x102] = {QStringLiteral("0102AB")};
        QVERIFY(f.link.TransmitCommand(QStringLiteral("0102"), 1000, true)); // TxCmd is 0x102 now
        f.link.StartPoll(); // answered by the NAK
        QVERIFY(f.link.IsOutstanding());
        // The NAK meant for the poll must not fail this 0102, though TxCmd already holds 0x102:
        // true, no dialog, the NAK still logged green.
        QVERIFY(f.link.TransmitCommand(QStringLiteral("0102"), 1000, true));
        f.link.StopPoll();
        QVERIFY(f.logged(clLogGreen).contains(QStringLiteral("# NAK(03)")));
        QVERIFY(f.prompts.shown.isEmpty());
    }

    void commandDuringAnotherKeepsBothOutcomes_data()
    {
        QTest::addColumn<QString>("first");   // the reply to the waiting command
        QTest::addColumn<QString>("second");  // the reply to the one started during its wait
        QTest::addColumn<bool>("firstResult");
        QTest::addColumn<bool>("secondResult");
        // In each row one command's failure leaves the other's success intact.
        QTest::newRow("first refused") << "5102" << "0190" << false << true;
        QTest::newRow("second refused") << "0102AB" << "5190" << true << false;
        QTest::newRow("both fine") << "0102AB" << "0190" << true << true;
    }
    void commandDuringAnotherKeepsBothOutcomes()
    {
        // A console button pressed while READ waits for a slow reader.
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, firstResult);
        QFETCH(bool, secondResult);
        // Both protocols run inside every row, each with a fresh fixture.
        for (bool osdp : {false, true}) {
            TFixture f(osdp);
            // A 150 ms delay keeps 0102 waiting when the timer starts the second command at 30 ms
            // from inside that wait.
            f.reader.latencyMs = 150;
            f.reader.replies[0x102] = {first};
            f.reader.replies[0x190] = {second};
            // Abort answers 0102's error dialog if it comes; the second command is not verbose.
            f.prompts.answerMessage(mrAbort);
            // -1 until the timer's command has returned, then 0 or 1.
            int secondOk = -1;
            QTimer::singleShot(30, [&] { secondOk = f.link.TransmitCommand(QStringLiteral("01900705050F"), 1000, false); });
            QCOMPARE(f.link.TransmitCommand(QStringLiteral("0102"), 1000, true), firstResult);
            QVERIFY(waitFor([&] { return secondOk >= 0; }));
            QCOMPARE(bool(secondOk), secondResult);
            // The reader gets both commands, in the order they were started.
            QCOMPARE(f.reader.commands, (QStringList{"0102", "01900705050F"}));
            // Only the verbose command speaks, about itself.
            QCOMPARE(f.prompts.messageTexts(), firstResult ? QStringList{} : QStringList{kCommError0102});
        }
    }

    // ---- Which answer belongs to the command

    void replyMatching_data()
    {
        QTest::addColumn<bool>("osdp");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("before");  // received before the command went out
        QTest::addColumn<QByteArray>("during");  // received while it waits (the reader is silent)
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("rxCmd");
        QTest::addColumn<QString>("message");    // the message after the time-out question, if any
        QTest::addColumn<QStringList>("delivered");

        // "timeout" marks rows that expect the time-out question followed by the error message;
        // replyMatching expands it.
        const QString timeout = QStringLiteral("timeout");
        // err builds the error text for a "code (detail)" string, such as "0420 (reply
        // incomplete)".
        auto err = [](const char *extra) {
            return QStringLiteral("Communication error: 0x%1\r\rClick Abort to abort\rClick ignore to skip and continue").arg(QLatin1String(extra));
        };
        // lines ends each string with CR LF, as the standard reader writes.
        auto lines = [](const QStringList &l) {
            QByteArray b;
            for (const QString &x : l)
                b += x.toLatin1() + "\r\n";
            return b;
        };
        // packets makes a manufacturer reply for each string, or an empty 0x40 reply for "ACK".
        auto packets = [](const QStringList &l) {
            QByteArray b;
            for (const QString &x : l)
                b += x == QLatin1String("ACK") ? TScriptedReader::osdpReply(0x40, {}) : TScriptedReader::osdpLine(x);
            return b;
        };
        const QByteArray none;

        // Standard protocol.
        QTest::newRow("own reply") << false << "0420" << none << lines({"0420AC", "DONE"}) << true << 0x420 << QString() << QStringList{"0420AC"};
        // The reply to 0104 and its DONE are skipped, and the command waits on for its own reply.
        QTest::newRow("late reply, then own")
            << false << "0420" << none << lines({"0104AABB", "DONE", "0420AC", "DONE"}) << true << 0x420 << QString()
            << QStringList{"0420AC"};
        // Only a foreign reply comes, so the command times out with RxCmd -1.
        QTest::newRow("late reply only") << false << "0420" << none << lines({"0104AABB", "DONE"}) << false << -1 << timeout
                                         << QStringList{};
        // 0420 as a query is due data, so DONE alone does not end it.
        QTest::newRow("bare DONE where a reply is due") << false << "0420" << none << lines({"DONE"}) << false << -1 << timeout << QStringList{};
        // 02F1 is due no data, so DONE alone is success, with RxCmd left at -1.
        QTest::newRow("bare DONE where none is due") << false << "02F1" << none << lines({"DONE"}) << true << -1 << QString() << QStringList{};
        // The DONE that follows a foreign reply belongs to that reply, not to 02F1.
        QTest::newRow("late reply with its DONE where none is due")
            << false << "02F1" << none << lines({"0104AABB", "DONE"}) << false << -1 << timeout << QStringList{};
        // The second DONE is 02F1's own and ends it.
        QTest::newRow("late reply, then own DONE where none is due")
            << false << "02F1" << none << lines({"0104AABB", "DONE", "DONE"}) << true << -1 << QString() << QStringList{};
        // A reply code one off from the command's is no answer.
        QTest::newRow("reply with another code") << false << "0420" << none << lines({"0421AC", "DONE"}) << false << -1 << timeout
                                                 << QStringList{};
        // The before bytes are written ahead of the command and must not count as its answer.
        QTest::newRow("answer that came before the command")
            << false << "0420" << lines({"0420AC", "DONE"}) << none << false << -1 << timeout << QStringList{};
        // One more reply after the command ended: no command asked for it, so it changes nothing.
        QTest::newRow("extra reply after the command ended")
            << false << "0420" << none << lines({"0420AC", "DONE", "0420FF", "DONE"}) << true << 0x420 << QString() << QStringList{"0420AC"};
        // A write acknowledged by "DONE" alone is done; a read with a payload needs its line.
        QTest::newRow("bare DONE to a write") << false << "0420AC" << none << lines({"DONE"}) << true << -1 << QString() << QStringList{};
        // 010C01 is a query that carries data; DONE alone does not answer it, unlike the write
        // 0420AC above.
        QTest::newRow("bare DONE to a query with data") << false << "010C01" << none << lines({"DONE"}) << false << -1 << timeout
                                                        << QStringList{};
        // Status 4 is an answer of its own kind; status 8 never comes from a reader.
        QTest::newRow("status 4") << false << "040D" << none << lines({"440D", "DONE"}) << true << 0x440D << QString() << QStringList{"440D"};
        // A status 8 reply sets RxCmd but is neither delivered nor passed on; the message names
        // the reply code.
        QTest::newRow("status 8") << false << "0200" << none << lines({"8200secret", "DONE"}) << false << 0x8200
                                  << err("0200 (reply 0x8200)") << QStringList{};
        // Data that is not whole bytes: half a byte at the end, or a line cut in two.
        QTest::newRow("odd number of digits") << false << "0420" << none << lines({"0420ACB", "DONE"}) << false << 0x420
                                              << err("0420 (reply incomplete)") << QStringList{};
        // Half a byte followed by a line break fails as incomplete; neither piece is delivered.
        QTest::newRow("line feed after half a byte") << false << "0440" << none << lines({"04401", "F", "DONE"}) << false << 0x440
                                                     << err("0440 (reply incomplete)") << QStringList{};
        // The code alone is delivered as a reply, as in "short reply", yet the "1F" line that
        // follows makes the command fail as incomplete.
        QTest::newRow("line feed after the code") << false << "0440" << none << lines({"0440", "1F", "DONE"}) << false << 0x440
                                                  << err("0440 (reply incomplete)") << QStringList{"0440"};
        // The first line is delivered whole; the second piece makes the command fail as
        // incomplete.
        QTest::newRow("line feed inside the data") << false << "0425" << none << lines({"042502", "00000C", "DONE"}) << false << 0x425
                                                   << err("0425 (reply incomplete)") << QStringList{"042502"};
        // "0420AC" arrives without its line end before the command; the line completed during the
        // wait is not taken, so the command times out.
        QTest::newRow("half a line from before the command")
            << false << "0420" << QByteArray("0420AC") << lines({"", "DONE"}) << false << -1 << timeout << QStringList{};
        // A character that is not a hex digit, a blank or part of a 0x prefix fails the reply,
        // though RxCmd is already set.
        QTest::newRow("data not hexadecimal") << false << "0420" << none << lines({"0420A?", "DONE"}) << false << 0x420
                                              << err("0420 (reply not hexadecimal)") << QStringList{};
        // Args are delivered as received, blanks and the 0x prefix included.
        QTest::newRow("blanks and 0x are hexadecimal") << false << "0420" << none << lines({"04200xAC 01", "DONE"}) << true << 0x420
                                                       << QString() << QStringList{"04200xAC 01"};
        // 0102's reply is text and is accepted though it is not hex.
        QTest::newRow("text reply") << false << "0102" << none << lines({"0102ORVAN ZENTA v174", "DONE"}) << true << 0x102 << QString()
                                    << QStringList{"0102ORVAN ZENTA v174"};
        // The code alone with no data is a complete reply.
        QTest::newRow("short reply") << false << "0420" << none << lines({"0420", "DONE"}) << true << 0x420 << QString() << QStringList{"0420"};
        // Status digit 1 is delivered, yet the command fails with the reply code in the message.
        QTest::newRow("unknown status") << false << "02F1" << none << lines({"12F1", "DONE"}) << false << 0x12F1
                                        << err("02F1 (reply 0x12F1)") << QStringList{"12F1"};
        // A line starting with Prefix goes to OnReceiveID during the wait; it is not delivered and
        // does not disturb the match.
        QTest::newRow("card data while waiting") << false << "0420" << none << lines({"4005050004A1B2C3", "0420AC", "DONE"}) << true << 0x420
                                                 << QString() << QStringList{"0420AC"};

        // OSDP.
        QTest::newRow("osdp own reply") << true << "0420" << none << packets({"0420AC"}) << true << 0x420 << QString() << QStringList{"0420AC"};
        // OSDP has no DONE: every packet is a whole reply, and a foreign one is skipped.
        QTest::newRow("osdp late reply, then own") << true << "0420" << none << packets({"0104AABB", "0420AC"}) << true << 0x420 << QString()
                                                   << QStringList{"0420AC"};
        QTest::newRow("osdp reply with another code") << true << "0420" << none << packets({"0421AC"}) << false << -1 << timeout
                                                      << QStringList{};
        QTest::newRow("osdp extra reply after the command ended") << true << "0420" << none << packets({"0420AC", "0420FF"}) << true << 0x420
                                                                  << QString() << QStringList{"0420AC"};
        // An ACK answers a write.
        QTest::newRow("osdp ACK to a write") << true << "0420AC" << none << packets({"ACK"}) << true << -1 << QString() << QStringList{};
        QTest::newRow("osdp status 4") << true << "040D" << none << packets({"440D"}) << true << 0x440D << QString() << QStringList{"440D"};
        // An ACK to a query that is due data does not end it.
        QTest::newRow("osdp ACK where a reply is due") << true << "0420" << none << packets({"ACK"}) << false << -1 << timeout << QStringList{};
        QTest::newRow("osdp ACK where none is due") << true << "02F1" << none << packets({"ACK"}) << true << -1 << QString() << QStringList{};
        // A reply packet that arrived before the command is not its answer.
        QTest::newRow("osdp answer that came before the command") << true << "0420" << packets({"0420AC"}) << none << false << -1 << timeout
                                                                  << QStringList{};
        QByteArray badCrc = TScriptedReader::osdpLine(QStringLiteral("0420AC"));
        // Flips the lowest bit of the last byte, the CRC's high byte, so only the check fails.
        badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 0x01);
        QTest::newRow("osdp bad CRC") << true << "0420" << none << badCrc << false << -1 << timeout << QStringList{};
        // The address byte is 0x85 here, a reply from address 5, which is not taken as the answer.
        QTest::newRow("osdp other address") << true << "0420" << none << TScriptedReader::osdpLine(QStringLiteral("0420AC"), 5) << false << -1
                                            << timeout << QStringList{};
        // A start byte and a length in the noise take the front of the real reply into a false
        // packet; its CRC fails and the real one is found again behind it.
        QTest::newRow("osdp start byte in the noise") << true << "0420" << none
                                                      << QByteArray::fromHex("53800C00") + TScriptedReader::osdpLine(QStringLiteral("0420AC"))
                                                      << true << 0x420 << QString() << QStringList{"0420AC"};
        QByteArray echo = TScriptedReader::osdpLine(QStringLiteral("0420AC"));
        echo[1] = 0; // a command, not a reply: our own packet echoed by the line
        QTest::newRow("osdp echo of a command") << true << "0420" << none << echo << false << -1 << timeout << QStringList{};
        // An unknown status digit in OSDP fails just as in the standard protocol, after being
        // delivered.
        QTest::newRow("osdp unknown status") << true << "02F1" << none << packets({"12F1"}) << false << 0x12F1 << err("02F1 (reply 0x12F1)")
                                             << QStringList{"12F1"};
    }
    void replyMatching()
    {
        QFETCH(bool, osdp);
        QFETCH(QString, command);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, during);
        QFETCH(bool, result);
        QFETCH(int, rxCmd);
        QFETCH(QString, message);
        QFETCH(QStringList, delivered);
        TFixture f(osdp);
        // For the card data row; OnReceiveID claims lines that start with this prefix.
        SerialSettings().Prefix = QStringLiteral("4005");
        f.link.Hooks.OnReceiveID = [](const QString &l) { return l.startsWith(QLatin1String("4005")); };
        // The reader ignores the command, so every answer comes from before or during.
        f.reader.silent = {1};
        // Written into the cable before the command is sent.
        if (!before.isEmpty())
            f.pair.b()->write(before);
        // Arrives 20 ms into the command's 300 ms wait.
        QTimer::singleShot(20, [&] { f.pair.b()->write(during); });
        f.prompts.answerMessage(mrCancel); // the time-out question, if it comes
        f.prompts.answerMessage(mrAbort);
        QCOMPARE(f.link.TransmitCommand(command, 300, true), result);
        QCOMPARE(f.link.RxCmd, rxCmd);
        QStringList expected;
        // "timeout" expands to the question and the error for the command's first four characters.
        if (message == QLatin1String("timeout"))
            expected << QStringLiteral("Error: communication timeout")
                     << QStringLiteral("Communication error: 0x%1\r\rClick Abort to abort\rClick ignore to skip and continue").arg(command.left(4));
        else if (!message.isEmpty())
            expected << message;
        QCOMPARE(f.prompts.messageTexts(), expected);
        QStringList got;
        // Each delivery as four upper-case hex digits plus args, or args alone when cmd is -1.
        for (const TReceived &r : f.received)
            got << (r.cmd < 0 ? r.args : QString::asprintf("%04X", r.cmd) + r.args);
        QCOMPARE(got, delivered);
    }

    void unknownStatusDigits_data()
    {
        QTest::addColumn<int>("status");
        // Every value of the leading status digit, 0 to F.
        for (int s = 0; s < 16; ++s)
            QTest::addRow("%X", s) << s;
    }
    void unknownStatusDigits()
    {
        QFETCH(int, status);
        TFixture f;
        // Digit s goes in the top four bits of 0x2F1: s = 9 gives "92F1".
        f.reader.replies[0x2F1] = {QString::asprintf("%04X", (status << 12) | 0x2F1)};
        f.prompts.answerMessage(mrAbort);
        // Only digits 0 and 4 succeed.
        QCOMPARE(f.link.TransmitCommand(QStringLiteral("02F1"), 1000, true), status == 0 || status == 4);
        QString expected;
        // Digits 5 and 6 get the plain message; every other failing digit names the reply, e.g. A
        // gives "(reply 0xA2F1)".
        if (status == 0 || status == 4)
            ;
        else if (status == 5 || status == 6)
            expected = QStringLiteral("Communication error: 0x02F1\r\rClick Abort to abort\rClick ignore to skip and continue");
        else if (status != 0)
            expected = QString::asprintf("Communication error: 0x02F1 (reply 0x%X2F1)\r\rClick Abort to abort\rClick ignore to skip and continue", status);
        QCOMPARE(f.prompts.messageTexts(), expected.isEmpty() ? QStringList{} : QStringList{expected});
    }

    void pollDuringTimeoutDialogKeepsTheTimeout()
    {
        // A person takes a while to read the dialog; the event loop runs meanwhile and the poll
        // timer ticks. The command still timed out and must not come back as a success.
        struct TSlowPrompts : TScriptedPrompts {
            // Each dialog waits 350 ms with the event loop running, so the poll timer keeps
            // ticking through it.
            int MessageDlg(const QString &text, TMsgType type, int buttons, const QString &caption) override
            {
                QTest::qWait(350);
                return TScriptedPrompts::MessageDlg(text, type, buttons, caption);
            }
        } slow;
        TFixture f(true);
        // Declared after f, so this scope ends before the fixture's, and meanwhile slow answers
        // the dialogs.
        TPromptsScope scope(&slow);
        f.reader.silent = {1};
        f.link.StartPoll();
        // Waits until the first poll is answered, so the command does not start behind a poll.
        QVERIFY(waitFor([&] { return !f.link.IsOutstanding(); }));
        const int polls = f.reader.polls;
        // The reader ignores the command, so its 50 ms run out and both dialogs follow.
        QVERIFY(!f.link.TransmitCommand(QStringLiteral("0102"), 50, true));
        QCOMPARE(slow.messageTexts(), (QStringList{QStringLiteral("Error: communication timeout"), kCommError0102}));
        // The count stays the same across both dialogs (about 700 ms), so polling was held for the
        // whole command.
        QCOMPARE(f.reader.polls, polls); // no poll while the command's dialogs were up
        QVERIFY(waitFor([&] { return f.reader.polls > polls; })); // and polling goes on afterwards
        f.link.StopPoll();
    }

    void nestedCommandInsideReplyHandler_data()
    {
        QTest::addColumn<bool>("osdp");
        QTest::newRow("standard") << false;
        QTest::newRow("osdp") << true;
    }
    void nestedCommandInsideReplyHandler()
    {
        // A reply handler that sends a command of its own waits inside the receive path; the
        // rest of the bytes already read ("DONE") must still reach the link in order, and the
        // nested reply must be assembled on its own.
        QFETCH(bool, osdp);
        TFixture f(osdp);
        f.reader.replies[0x102] = {QStringLiteral("0102AA")};
        f.reader.replies[0x103] = {QStringLiteral("0103BB")};
        bool nestedOk = false;
        // Replaces the fixture's recorder; the nested TransmitCommand runs while 0102's reply is
        // being delivered.
        f.link.Hooks.OnReceive = [&](int cmd, const QString &, const uint8_t *, int) {
            if (cmd == 0x102)
                nestedOk = f.link.TransmitCommand(QStringLiteral("0103"), 1000, true);
        };
        QVERIFY(f.link.TransmitCommand(QStringLiteral("0102"), 1000, true));
        QVERIFY(nestedOk);
        // Both commands reach the reader, in order.
        QCOMPARE(f.reader.commands, (QStringList{"0102", "0103"}));
        QVERIFY(f.prompts.shown.isEmpty());
    }

    void connectionLost_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("osdp");
        // how: "write" makes every write fail, "break" breaks the port during the wait, "payload"
        // and "long" send OSDP commands whose data is not hex or is too long, and "nested" is
        // covered below.
        QTest::newRow("write fails") << "write" << false;
        QTest::newRow("port breaks during the wait") << "break" << false;
        QTest::newRow("port breaks during the wait, osdp") << "break" << true;
        QTest::newRow("osdp payload not hex") << "payload" << true;
        QTest::newRow("osdp payload too long") << "long" << true;
        // A console command typed while the first one waits; both find the link gone.
        QTest::newRow("port breaks during a command inside the wait") << "nested" << false;
    }
    void connectionLost()
    {
        QFETCH(QString, how);
        QFETCH(bool, osdp);
        TFixture f(osdp);
        // The first command goes unanswered, so it is still waiting when the port breaks.
        f.reader.silent = {1};
        QString cmd = QStringLiteral("0102");
        if (how == "write")
            f.pair.a()->setWriteFails(true);
        if (how == "break")
            QTimer::singleShot(30, [&] { f.pair.a()->breakPort(); });
        if (how == "payload")
            cmd = QStringLiteral("0190ZZ");
        if (how == "long")
            cmd = "0190" + QString(600, QLatin1Char('0'));
        int nestedOk = -1;
        if (how == "nested") {
            // Both commands go unanswered; the second starts at 20 ms inside the first's wait, and
            // the port breaks at 60 ms while both wait.
            f.reader.silent = {1, 2};
            QTimer::singleShot(20, [&] { nestedOk = f.link.TransmitCommand(QStringLiteral("0103"), 2000, true); });
            QTimer::singleShot(60, [&] { f.pair.a()->breakPort(); });
        }
        QVERIFY(!f.link.TransmitCommand(cmd, 2000, true));
        // The nested command returns false (0); the other rows never set the value.
        QCOMPARE(nestedOk, how == "nested" ? 0 : -1);
        // One message in all, even when two commands see the loss.
        QCOMPARE(f.prompts.messageTexts(), QStringList{QStringLiteral("Error: connection lost")});
        QVERIFY(!f.link.IsOpen());
        QVERIFY(!f.link.IsOutstanding());
        QCOMPARE(f.disconnects, 1);
        // Nothing more is shown later from the event loop.
        QTest::qWait(50);
        QCOMPARE(f.prompts.shown.size(), 1);
        // And the next command just finds no connection.
        QVERIFY(!f.link.TransmitCommand(QStringLiteral("0102"), 1000, true));
        QCOMPARE(f.prompts.messageTexts().last(), QStringLiteral("Error: no connection"));
    }

    void connectionLostDuringTransmitAllLeavesPollingOff()
    {
        TFixture f(true);
        // The reader ignores 0103, so it is still waiting when the break comes 30 ms after 0102's
        // reply.
        f.reader.silent = {2};
        f.link.StartPoll();
        f.link.Hooks.OnReceive = [&](int cmd, const QString &, const uint8_t *, int) {
            if (cmd == 0x102)
                QTimer::singleShot(30, [&] { f.pair.a()->breakPort(); });
        };
        // 0104 is never sent after the loss.
        QVERIFY(!f.link.TransmitAll({"0102", "0103", "0104"}));
        QCOMPARE(f.prompts.messageTexts(), QStringList{QStringLiteral("Error: connection lost")});
        QVERIFY(!f.link.IsOpen());
        QVERIFY(!f.link.Polling()); // starts again only after the next identification
        QCOMPARE(f.reader.commands, (QStringList{"0102", "0103"}));
    }

    void connectionLostWhileIdle()
    {
        TFixture f(true);
        f.link.StartPoll();
        f.pair.a()->breakPort();
        QVERIFY(f.link.IsOpen()); // not closed from inside the port's notification
        // The link closes later, from the event loop.
        QVERIFY(waitFor([&] { return !f.link.IsOpen(); }));
        QVERIFY(!f.link.Polling());
        QCOMPARE(f.prompts.messageTexts(), QStringList{QStringLiteral("Error: connection lost")});
        QCOMPARE(f.disconnects, 1);
    }

    void reopenAfterLoss()
    {
        TFixture f;
        // Breaks the port before any command, waits for the close, then opens again.
        f.pair.a()->breakPort();
        QVERIFY(waitFor([&] { return !f.link.IsOpen(); }));
        QVERIFY(f.link.OpenPort());
        f.reader.replies[0x102] = {QStringLiteral("0102AB")};
        QVERIFY(f.link.TransmitCommand(QStringLiteral("0102"), 1000, true));
        // The only message shown is the one about the loss.
        QCOMPARE(f.prompts.shown.size(), 1);
    }

    void bootCommand_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("resultCode");
        // answer says whether the far end sends 0x06 20 ms after the frame; resultCode is the
        // BootModeResult expected.
        QTest::newRow("frame answered") << true << true << 0;
        QTest::newRow("no answer") << false << false << 1;
    }
    void bootCommand()
    {
        QFETCH(bool, answer);
        QFETCH(bool, result);
        QFETCH(int, resultCode);
        TFixture f;
        // The frame ends with 0x0A, a line end to the standard reader, which records it as a
        // command; silent keeps it from answering.
        f.reader.silent = {1, 2, 3};
        QByteArray seen;
        // The update page ends the mode itself once its reply frame is complete.
        f.link.Hooks.OnDfuReceive = [&](uint8_t b) {
            seen.append(char(b));
            if (b == 0x06)
                f.link.SetBootMode(bmIDLE, 0, 0);
        };
        if (answer)
            QTimer::singleShot(20, [&] { f.pair.b()->write(QByteArray("\x06", 1)); });
        const QByteArray frame = QByteArray::fromHex("0155AA0A");
        // True only when the page ends the mode within 200 ms; without an answer the mode ends
        // anyway, with result 1.
        QCOMPARE(f.link.TransmitBootCommand(frame, 200), result);
        QCOMPARE(f.link.BootMode(), bmIDLE);
        QCOMPARE(f.link.BootModeResult(), resultCode);
        // The frame is written unchanged and logged in fuchsia as hex.
        QCOMPARE(f.pair.a()->written, frame);
        QCOMPARE(f.logged(clLogFuchsia), QStringList{QStringLiteral("0155AA0A")});
        QCOMPARE(seen, answer ? QByteArray("\x06", 1) : QByteArray());
        QVERIFY(f.prompts.shown.isEmpty());
    }

    void bootCommandRefusals()
    {
        TFixture f(false, false);
        // An empty frame is refused before the connection check, without a message.
        QVERIFY(!f.link.TransmitBootCommand(QByteArray(), 100));
        QVERIFY(f.prompts.shown.isEmpty());
        QVERIFY(!f.link.TransmitBootCommand(QByteArray("\x01", 1), 100));
        QCOMPARE(f.prompts.messageTexts(), QStringList{QStringLiteral("Error: no connection")});
    }

    void bootModeTimerEndsMode()
    {
        TFixture f;
        // With 30 as its second argument, the mode returns to idle by itself with result 1, as a
        // boot command with no answer does.
        f.link.SetBootMode(bmRN4020, 30, 0);
        QVERIFY(waitFor([&] { return f.link.BootMode() == bmIDLE; }));
        QCOMPARE(f.link.BootModeResult(), 1);
    }

    void timeoutInModuleModeGoesToThePage()
    {
        TFixture f;
        int rn = 0;
        f.link.Hooks.OnRN4020Timeout = [&] { ++rn; };
        // In RN4020 mode, the 30 ms time-out goes to OnRN4020Timeout once, and WaitUntilDone
        // reports failure.
        f.link.SetBootMode(bmRN4020, 0, 0);
        f.link.StartTimeout(30, true);
        // Queued in case a dialog comes; only the absence of the time-out question is checked.
        f.prompts.answerMessage(mrAbort);
        QVERIFY(!f.link.WaitUntilDone());
        QCOMPARE(rn, 1);
        // No time-out dialog and no retry: the page runs its own.
        QVERIFY(!f.prompts.messageTexts().contains(QStringLiteral("Error: communication timeout")));
    }

    void setComPort_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("name");
        // COM names are upper-cased, leading zeros are dropped and any text after the number is
        // removed.
        QTest::newRow("COM7") << "COM7" << "COM7";
        QTest::newRow("lower case") << "com7" << "COM7";
        QTest::newRow("dialog entry") << "COM5 (USB Serial Port)" << "COM5";
        QTest::newRow("leading zero") << "COM07" << "COM7";
        // COM0, COM256, COM without a number, other names and an empty value are refused; the port
        // keeps its name, "mem-a" here.
        QTest::newRow("COM0") << "COM0" << "mem-a";
        QTest::newRow("COM256") << "COM256" << "mem-a";
        QTest::newRow("COM without number") << "COMX" << "mem-a";
        QTest::newRow("COM alone") << "COM" << "mem-a";
        // Device paths and bare device names are kept, minus a description after a space.
        QTest::newRow("device path") << "/dev/ttyUSB0" << "/dev/ttyUSB0";
        QTest::newRow("pty with description") << "/dev/pts/3 (readersim)" << "/dev/pts/3";
        QTest::newRow("bare device name") << "ttyACM1" << "ttyACM1";
        QTest::newRow("other") << "LPT1" << "mem-a";
        QTest::newRow("empty") << "" << "mem-a";
    }
    void setComPort()
    {
        QFETCH(QString, value);
        QFETCH(QString, name);
        TFixture f;
        f.link.SetComPort(value);
        QCOMPARE(f.link.GetComPort(), name);
        QCOMPARE(f.pair.a()->portName(), name);
        QVERIFY(f.link.IsOpen()); // reopened after the change
    }
};

ZTEST_REGISTER(TestCommLink)
#include "tst_commlink.moc"
