// Transactions end to end: the real QSerialPort against the reader simulator on a
// pseudo-terminal, in both protocols.
#include "TestRegistry.h"

#include "LinkTestKit.h"
#include "link/UComm.h"
#include "util/UPrompts.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// Exact prompt texts the link shows for a timeout and for a lost connection. The tests compare
// them against what the scripted prompts recorded, so any change of wording in the link must be
// made here too.
const QString kTimeout = QStringLiteral("Error: communication timeout");
const QString kLost = QStringLiteral("Error: connection lost");

// Builds the error text shown when a reply carries a failing status. The code is printed as four
// upper-case hex digits, so commError(0x102) gives "Communication error: 0x0102", followed by the
// abort and ignore hint. Carriage returns separate its lines.
QString commError(int code)
{
    return QString::asprintf("Communication error: 0x%04X\r\rClick Abort to abort\rClick ignore to skip and continue", code);
}

// One simulated connection. Each later member takes a pointer to an earlier one, and members are
// built in declaration order and destroyed in reverse, so this order must stay: the scope installs
// the prompts, the spy wraps the serial port, and the link writes through the spy.
struct TSimLink {
    TScriptedPrompts prompts;
    // While this object lives, the link's messages go to the scripted prompts, which record them
    // and give the scripted answers instead of showing anything.
    TPromptsScope scope{&prompts};
    TReaderSimProcess sim;
    TSerialLinkPort serial;
    // Records every write the link makes, so written() can list the commands in order.
    TSpyPort spy{&serial};
    TCommLink link{&spy};
    // Lines the link emitted through lineReceived, in order. They are filled by the connection
    // made in start().
    QStringList lines;
    // Counts calls to the link's disconnect hook. hangUpMidCommand expects exactly one.
    int disconnects = 0;

    // Starts the simulator in `protocol` with `extra` options and opens the link to it.
    bool start(const QString &protocol, const QStringList &extra = {})
    {
        QString error;
        // The protocol goes to the simulator as its --protocol option, and the test's extra
        // options follow it. On failure the reason is logged and the caller's QVERIFY fails.
        if (!sim.start(QStringList{"--protocol", protocol} + extra, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        // Points the link at the pseudo-terminal the simulator opened. Any protocol text other
        // than "osdp" selects the standard protocol.
        link.SetComPort(sim.device());
        link.SetBaudRate(115200);
        link.SetProtocol(protocol == QLatin1String("osdp") ? PROT_OSDP : PROT_STANDARD);
        // Both lambdas capture this. They stay valid because the link is a member of the same
        // object and is destroyed with it.
        link.Hooks.OnDisconnect = [this] { ++disconnects; };
        QObject::connect(&link, &TCommLink::lineReceived, [this](const QString &l) { lines << l; });
        // The result of opening the real serial port is what each test verifies before sending.
        return link.OpenPort();
    }

    // Command codes of what the link wrote, in order ("P" for an OSDP poll).
    QStringList written() const
    {
        QStringList r;
        for (const QByteArray &w : spy.writes) {
            // A write of at least six bytes that starts with 0x53 is read as an OSDP frame. A 0x60
            // in byte 5 marks a poll ("P"); otherwise bytes 9 and 10 hold the command, printed as
            // four hex digits. Any other write is standard-protocol text whose first four
            // characters are the command, e.g. "0102".
            if (w.size() >= 6 && uint8_t(w[0]) == 0x53)
                r << (uint8_t(w[5]) == 0x60 ? QStringLiteral("P") : QString::asprintf("%02X%02X", uint8_t(w[9]), uint8_t(w[10])));
            else
                r << QString::fromLatin1(w.left(4));
        }
        return r;
    }
};

// Shared data function giving a test one row per protocol. The column name must match the QFETCH
// in each test.
void addProtocols()
{
    QTest::addColumn<QString>("protocol");
    QTest::newRow("standard") << "standard";
    QTest::newRow("osdp") << "osdp";
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Fails the whole run at once when the simulator program is missing, rather than letting
        // every test fail on its own start.
        if (TReaderSimProcess::program().isEmpty())
            QFAIL("readersim is not built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
    }

    void replies_data() { addProtocols(); }
    void replies()
    {
        QFETCH(QString, protocol);
        TSimLink t;
        // The simulator runs with --noise. Both commands must still succeed, each with its own
        // reply code in RxCmd, and no prompt may appear.
        QVERIFY(t.start(protocol, {"--noise"}));
        QVERIFY(t.link.TransmitCommand(QStringLiteral("0102"), 1000, true));
        QCOMPARE(t.link.RxCmd, 0x102);
        QVERIFY(t.link.TransmitCommand(QStringLiteral("0103"), 1000, true));
        QCOMPARE(t.link.RxCmd, 0x103);
        // The first received line is the reply to 0102, which starts with the command code and
        // then the reader's version text.
        QVERIFY(t.lines.value(0).startsWith(QLatin1String("0102ORVAN ZENTA v174")));
        if (protocol == QLatin1String("standard"))
            QCOMPARE(t.lines.count(QStringLiteral("DONE")), 2); // what ended each wait
        QVERIFY(t.prompts.shown.isEmpty());
    }

    void timeout_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<bool>("verbose");
        for (const char *p : {"standard", "osdp"}) {
            QTest::addRow("%s verbose", p) << p << true;
            QTest::addRow("%s quiet", p) << p << false;
        }
    }
    void timeout()
    {
        QFETCH(QString, protocol);
        QFETCH(bool, verbose);
        TSimLink t;
        QVERIFY(t.start(protocol, {"--drop", "1"}));
        // With --drop 1 the first command goes unanswered, so the send fails after its 300 ms
        // wait. A verbose send shows the timeout and then the communication error for 0x102; a
        // quiet one shows nothing at all.
        QVERIFY(!t.link.TransmitCommand(QStringLiteral("0102"), 300, verbose));
        QCOMPARE(t.prompts.messageTexts(), verbose ? (QStringList{kTimeout, commError(0x102)}) : QStringList{});
        // The link stays usable.
        QVERIFY(t.link.TransmitCommand(QStringLiteral("0102"), 1000, verbose));
    }

    void retryThenSuccess_data() { addProtocols(); }
    void retryThenSuccess()
    {
        QFETCH(QString, protocol);
        TSimLink t;
        QVERIFY(t.start(protocol, {"--drop", "1"}));
        // The prompt answers Retry, so the link sends 0102 again after the timeout. The second try
        // is answered: written() shows the command twice, and the timeout is the only message.
        t.prompts.answerMessage(mrRetry);
        QVERIFY(t.link.TransmitCommand(QStringLiteral("0102"), 300, true));
        QCOMPARE(t.prompts.messageTexts(), QStringList{kTimeout});
        QCOMPARE(t.written(), (QStringList{"0102", "0102"}));
        QVERIFY(t.lines.value(0).startsWith(QLatin1String("0102ORVAN")));
    }

    void failedStatus_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("status");
        for (const char *p : {"standard", "osdp"})
            for (const char *s : {"5", "6"})
                QTest::addRow("%s status %s", p, s) << p << s;
    }
    void failedStatus()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, status);
        TSimLink t;
        // --status 0102=N makes the simulator answer 0102 with status N. RxCmd carries the status
        // above the command code, e.g. status 5 gives (5 << 12) | 0x102 = 0x5102, and the send
        // fails.
        QVERIFY(t.start(protocol, {"--status", "0102=" + status}));
        t.prompts.answerMessage(mrAbort);
        QVERIFY(!t.link.TransmitCommand(QStringLiteral("0102"), 1000, true));
        QCOMPARE(t.link.RxCmd, (status.toInt() << 12) | 0x102);
        QCOMPARE(t.prompts.messageTexts(), QStringList{commError(0x102)});
        // The failure prompt is an error offering only Abort and Ignore. Answering Abort makes
        // TransmitCommand return false.
        QCOMPARE(t.prompts.shown[0].buttons, int(mbAbort | mbIgnore));
        QCOMPARE(t.prompts.shown[0].type, TMsgType::Error);
    }

    void transmitAll_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("sent");
        for (const char *p : {"standard", "osdp"}) {
            QTest::addRow("%s abort", p) << p << int(mrAbort) << false << QStringList{"0102", "0103"};
            QTest::addRow("%s ignore", p) << p << int(mrIgnore) << true << QStringList{"0102", "0103", "0104"};
        }
    }
    void transmitAll()
    {
        QFETCH(QString, protocol);
        QFETCH(int, answer);
        QFETCH(bool, result);
        QFETCH(QStringList, sent);
        TSimLink t;
        // Only 0103 fails. Abort stops the batch there, so 0104 is never written and TransmitAll
        // returns false. Ignore skips the failure, sends 0104 and returns true. Either way there
        // is one prompt, naming 0x103.
        QVERIFY(t.start(protocol, {"--status", "0103=5"}));
        t.prompts.answerMessage(answer);
        QCOMPARE(t.link.TransmitAll({"0102", "0103", "0104"}), result);
        QCOMPARE(t.written(), sent);
        QCOMPARE(t.prompts.messageTexts(), QStringList{commError(0x103)});
    }

    void pollingPausedDuringTransmitAll()
    {
        TSimLink t;
        QVERIFY(t.start(QStringLiteral("osdp")));
        // Polling writes OSDP polls on its own. Waiting for three of them shows it is running
        // before the batch starts.
        t.link.StartPoll();
        QVERIFY(waitFor([&] { return t.written().count("P") >= 3; }));
        QVERIFY(t.link.TransmitAll({"0102", "0103", "0104"}));
        // TransmitAll must leave polling switched on, and fresh polls must follow the batch.
        QVERIFY(t.link.Polling());
        const int before = int(t.written().size());
        QVERIFY(waitFor([&] { return t.written().mid(before).count("P") >= 2; }));
        t.link.StopPoll();

        const QStringList w = t.written();
        // The batch must come after earlier polls (first > 0), appear as three consecutive writes
        // with no poll between them, and be followed by at least one poll.
        const int first = int(w.indexOf("0102"));
        QVERIFY(first > 0);
        QCOMPARE(w.mid(first, 3), (QStringList{"0102", "0103", "0104"}));
        QVERIFY(w.mid(first + 3).contains("P"));
        QVERIFY(t.prompts.shown.isEmpty());
    }

    void hangUpMidCommand_data() { addProtocols(); }
    void hangUpMidCommand()
    {
        QFETCH(QString, protocol);
        TSimLink t;
        // The reader takes the command, never answers it and goes away.
        QVERIFY(t.start(protocol, {"--drop", "1", "--hangup-after", "1"}));
        // The generous 5000 ms wait means the hang-up, not the timeout, ends the send: the only
        // message is the connection-lost text.
        QVERIFY(!t.link.TransmitCommand(QStringLiteral("0102"), 5000, true));
        QCOMPARE(t.prompts.messageTexts(), QStringList{kLost});
        // The link closes itself and calls the disconnect hook exactly once. A later send then
        // fails at once with the no-connection message.
        QVERIFY(!t.link.IsOpen());
        QCOMPARE(t.disconnects, 1);
        QVERIFY(!t.link.TransmitCommand(QStringLiteral("0102"), 1000, true));
        QCOMPARE(t.prompts.messageTexts().last(), QStringLiteral("Error: no connection"));
    }

    // A lock file in the serial-port convention left behind by a program that has ended does
    // not keep the port from being opened; a live owner still holds it, and is named.
    void lockFileOfEndedProgram_data()
    {
        QTest::addColumn<QString>("format"); // %1 = the process number
        QTest::addColumn<bool>("alive");
        QTest::newRow("terminal program, ended") << "%1\n" << false;
        QTest::newRow("number alone, ended") << "%1" << false;
        // Three ended-owner layouts are covered: the number with a newline, the number alone, and
        // the number followed by a program name and a host on their own lines.
        QTest::newRow("Qt format, ended") << "%1\nminicom\nlocalhost\n" << false;
        QTest::newRow("terminal program, alive") << "%1\n" << true;
    }
    void lockFileOfEndedProgram()
    {
        QFETCH(QString, format);
        QFETCH(bool, alive);
        // The first lock folder the serial port itself looks at.
        if (!QFileInfo(QStringLiteral("/var/lock")).isWritable())
            QSKIP("no writable lock folder");
        TReaderSimProcess sim;
        // The simulator is started only for its pseudo-terminal device; nothing is sent over it
        // here.
        QVERIFY(sim.start({}));
        QProcess owner;
        // A child process gives a real process number. For the ended rows it is killed before the
        // lock is written, so the lock names a process that no longer runs.
        owner.start(QStringLiteral("sleep"), {"30"});
        QVERIFY(owner.waitForStarted());
        const qint64 pid = owner.processId();
        if (!alive) {
            owner.kill();
            QVERIFY(owner.waitForFinished());
        }
        // The lock name is the device path without its first five characters, with any further
        // slashes turned into underscores, e.g. /dev/pts/4 becomes /var/lock/LCK..pts_4.
        QString name = sim.device().mid(5);
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        QFile lock(QStringLiteral("/var/lock/LCK..") + name);
        QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A terminal program writes the number right-aligned in ten characters.
        const QString number = format.endsWith(QLatin1String("\n")) && !format.contains(QLatin1String("minicom"))
            ? QString::number(pid).rightJustified(10, QLatin1Char(' '))
            : QString::number(pid);
        lock.write(format.arg(number).toLatin1());
        lock.close();

        // The port is opened directly rather than through the link, so the outcome and the error
        // text come from the port itself.
        TSerialLinkPort port;
        port.setPortName(sim.device());
        const bool opened = port.open();
        const QString reason = port.errorString();
        port.close();
        // With a live owner, the lock and the child are cleaned up before the checks, so a failed
        // comparison leaves nothing behind.
        if (alive) {
            lock.remove();
            owner.kill();
            owner.waitForFinished();
        }
        // The port must open only when the owner has ended. A live owner is named by its program
        // and process number in the error text.
        QCOMPARE(opened, !alive);
        if (alive)
            QCOMPARE(reason, QStringLiteral("The port is in use by sleep (process %1)").arg(pid));
        else
            QVERIFY(!lock.exists()); // removed, and the port's own lock went with the close
    }
};

ZTEST_REGISTER(TestEndToEnd)
#include "tst_endtoend.moc"
