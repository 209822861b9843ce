// The link against the simulated reader in process (on the in-memory cable): a whole
// identification sequence with text payloads, the lock, and card data answering polls.
#include "TestRegistry.h"

#include "LinkTestKit.h"
#include "link/UComm.h"
#include "link/USerialSettings.h"
#include "sim/UReaderSim.h"
#include "util/UPrompts.h"

namespace {

// Joins a simulated reader to one end of an in-memory port pair and the link under test to the
// other end. What arrives at end b goes into the simulator, and what the simulator transmits is
// written back out of end b.
struct TInProcess {
    // The comma expression sets the options' protocol before the copy reaches the simulator, so
    // simulator and link speak the same protocol.
    explicit TInProcess(bool osdp, TReaderSimOptions options = {})
        : sim((options.LinkProtocol = osdp ? TReaderSimOptions::PROTOCOL_OSDP : TReaderSimOptions::PROTOCOL_STANDARD, options)),
          link(pair.a())
    {
        pair.b()->open();
        QObject::connect(pair.b(), &ILinkPort::readyRead, &sim, [this] { sim.receive(pair.b()->readAll()); });
        QObject::connect(&sim, &TReaderSim::transmit, pair.b(), [this](const QByteArray &b) { pair.b()->write(b); });
        // The protocol is set before the port opens.
        link.SetProtocol(osdp ? PROT_OSDP : PROT_STANDARD);
        link.OpenPort();
    }
    // The prompts are declared first, so the scope pointing at them is built after them and all
    // else after both.
    TScriptedPrompts prompts;
    TPromptsScope scope{&prompts};
    TMemoryPortPair pair;
    TReaderSim sim;
    TCommLink link;
};

} // namespace

class TestInProcessSim : public QObject {
    Q_OBJECT
private slots:
    // Restores the serial settings, since the card data test changes the prefix and suffix.
    void init() { SerialSettings().Init(); }

    void identificationSequence_data()
    {
        QTest::addColumn<bool>("osdp");
        QTest::newRow("standard") << false;
        QTest::newRow("osdp") << true;
    }
    void identificationSequence()
    {
        QFETCH(bool, osdp);
        TInProcess t(osdp);
        QStringList replies;
        // Records each reply as its code in four hex digits followed by the text after the code.
        t.link.Hooks.OnReceive = [&](int cmd, const QString &args, const uint8_t *, int) {
            replies << QString::asprintf("%04X", cmd) + args;
        };
        const QStringList commands{"0102", "0103", "0104", "012020260314", "0121093005"};
        QVERIFY(t.link.TransmitAll(commands));
        QCOMPARE(t.sim.commands(), commands); // the date and time arrive as text, not as bytes
        QCOMPARE(replies.value(0), QStringLiteral("0102") + t.sim.versionLine());
        // The simulator reports capabilities 3F, and only the start of that reply is checked.
        QVERIFY(replies.value(1).startsWith(QLatin1String("01033F")));
        QVERIFY(t.prompts.shown.isEmpty());
    }

    void textPasswordUnlocks_data() { identificationSequence_data(); }
    void textPasswordUnlocks()
    {
        QFETCH(bool, osdp);
        TReaderSimOptions o;
        o.Password = QStringLiteral("Se cret");
        TInProcess t(osdp, o);
        // The lock state goes from 0 to 2 only once the password with its blank arrives intact.
        QCOMPARE(t.sim.lockState(), 0);
        QVERIFY(t.link.TransmitCommand(QStringLiteral("01FFSe cret"), 1000, true));
        QCOMPARE(t.sim.lockState(), 2);
    }

    void cardDataAnsweringPolls()
    {
        TInProcess t(true);
        // The prefix and suffix set here are what the ID line must carry.
        SerialSettings().Prefix = QStringLiteral("4005");
        SerialSettings().Suffix = QStringLiteral("\r");
        QStringList ids;
        t.link.Hooks.OnReceiveID = [&](const QString &line) {
            ids << line;
            return true;
        };
        t.sim.emitIdentification(5, 0, QByteArray::fromHex("04A1B2C3"));
        t.link.StartPoll();
        QVERIFY(waitFor([&] { return !ids.isEmpty(); }));
        t.link.StopPoll();
        const QByteArray raw = t.sim.identificationRaw(5, 0, QByteArray::fromHex("04A1B2C3"));
        // The expected line is the prefix, the simulator's raw identification in upper-case hex,
        // and then the suffix.
        QCOMPARE(ids.first(), "4005" + QString::fromLatin1(raw.toHex().toUpper()) + "\r");
    }

    // An OSDP reader that stops answering its polls for a while: reported once after a few
    // missed polls, and reported back when it answers again.
    void silentReaderIsReported()
    {
        TReaderSimOptions o;
        // Silence starts at the third poll and lasts one poll longer than the link's threshold, so
        // exactly one false and then one true are expected.
        o.LinkFaults.PollSilenceFrom = 3;
        o.LinkFaults.PollSilenceCount = TCommLink::PollsMissedSilent + 1;
        TInProcess t(true, o);
        QList<bool> reports;
        QObject::connect(&t.link, &TCommLink::readerAnswering, [&](bool answering) { reports << answering; });
        t.link.StartPoll();
        QVERIFY(waitFor([&] { return !reports.isEmpty(); }, 15000));
        QCOMPARE(reports, QList<bool>{false});
        QVERIFY(t.link.ReaderSilent());
        QVERIFY(waitFor([&] { return reports.size() > 1; }, 15000));
        QCOMPARE(reports, (QList<bool>{false, true}));
        QVERIFY(!t.link.ReaderSilent());
        // Commands are answered as before, and the person was asked nothing.
        QVERIFY(t.link.TransmitCommand(QStringLiteral("0102"), 1000, true));
        t.link.StopPoll();
        QVERIFY(t.prompts.shown.isEmpty());
    }
};

ZTEST_REGISTER(TestInProcessSim)
#include "tst_insim.moc"
