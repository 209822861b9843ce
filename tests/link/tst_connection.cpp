// Opening the connection and identifying the reader, the port names, the link settings, and
// the commands that change the reader's baud rate and OSDP address: against the simulated
// reader in process, and end to end against readersim on a pseudo-terminal.
#include "TestRegistry.h"

#include "LinkTestKit.h"
#include "link/UComm.h"
#include "link/UIdentity.h"
#include "link/USerialSettings.h"
#include "sim/UReaderSim.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UPrompts.h"

#include <QDate>
#include <QRegularExpression>

namespace {

// The whole text that a verbose OpenComm is expected to show when identification gets no answer;
// identificationFails compares the message list against it exactly, so any change to the wording
// must be made here too.
const QString kIdentifyFailed = QStringLiteral(
    "Error: failed to get firmware version\r\r"
    "Please re-connect and check communication-port, protocol and baudrate\r"
    "If the white LED is blinking, ignore the error and perform a firmware update");

// Scripted prompts that also remember what a selection offered and pre-selected.
class TSelectPrompts : public TScriptedPrompts {
public:
    // Records the list and the incoming index before the scripted answer is applied, so a test can
    // check what the dialog offered and what it preselected, e.g. preselected 6 for a link at
    // 115200.
    bool Select(const QString &prompt, const QString &tip, const QStringList &items, int &index) override
    {
        offered = items;
        preselected = index;
        return TScriptedPrompts::Select(prompt, tip, items, index);
    }
    QStringList offered;
    // Starts at -2, a value no test expects, so a check of preselected fails if Select was never
    // reached; -1 is kept for "nothing preselected".
    int preselected = -2;
};

// The link wired as the program wires it: replies decoded into the identity, OnConnect and
// OnDisconnect counted.
struct TWired {
    int connects = 0;
    int disconnects = 0;
    // Installs the hooks the way the program does: each reply passes through DecodeIdentityReply,
    // which fills the reader identity globals the tests compare, while the two counters and the
    // global Connected flag follow connect and disconnect.
    void wire(TCommLink &link)
    {
        link.Hooks.OnReceive = [](int cmd, const QString &args, const uint8_t *buf, int buflen) {
            DecodeIdentityReply(cmd, args, buf, buflen);
        };
        link.Hooks.OnConnect = [this] {
            ++connects;
            Connected = true;
        };
        link.Hooks.OnDisconnect = [this] {
            ++disconnects;
            Connected = false;
        };
    }
};

// The simulated reader in process, on the in-memory cable; the link is not opened yet.
struct TInProcess : TWired {
    // The comma expression writes the protocol into the by-value options before the simulator is
    // built from them, so the simulator and the later SetDeviceAddr(options.Address) read the same
    // copy; pair is declared before sim and link, so pair.a() exists when link is built.
    explicit TInProcess(bool osdp, TReaderSimOptions options = {})
        : sim((options.LinkProtocol = osdp ? TReaderSimOptions::PROTOCOL_OSDP : TReaderSimOptions::PROTOCOL_STANDARD, options)),
          link(pair.a())
    {
        // pair.b() is the simulator's end of the in-memory cable; it is opened here, while the
        // link's end stays closed until OpenComm.
        pair.b()->open();
        // Bytes the link writes reach the simulator, and the simulator's replies go back out on
        // the same end; the context objects drop these connections when sim or pair is destroyed.
        QObject::connect(pair.b(), &ILinkPort::readyRead, &sim, [this] { sim.receive(pair.b()->readAll()); });
        QObject::connect(&sim, &TReaderSim::transmit, pair.b(), [this](const QByteArray &b) { pair.b()->write(b); });
        // The link starts at the simulator's protocol and address, so OpenComm(false) reaches it
        // without a dialog.
        link.SetProtocol(osdp ? PROT_OSDP : PROT_STANDARD);
        link.SetDeviceAddr(options.Address);
        wire(link);
    }
    TSelectPrompts prompts;
    // Declared after prompts, so the scripted prompts exist while the scope is installed and
    // outlive it on destruction.
    TPromptsScope scope{&prompts};
    TMemoryPortPair pair;
    TReaderSim sim;
    TCommLink link;
};

// The command codes the reader got, without the payloads.
QStringList codes(const QStringList &commands)
{
    // Keeps the four-character command code and drops the payload, e.g. "0120" plus the date
    // becomes "0120", and "02BA05" becomes "02BA".
    QStringList r;
    for (const QString &c : commands)
        r << c.left(4);
    return r;
}

// Shared data function: openCommIdentifies and endToEnd each run once per protocol, in a row named
// "standard" or "osdp".
void addProtocols()
{
    QTest::addColumn<bool>("osdp");
    QTest::newRow("standard") << false;
    QTest::newRow("osdp") << true;
}

} // namespace

class TestConnection : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function, so the globals that tests set and compare, such as
    // Connected and ReaderModel, and the serial settings start over.
    void init()
    {
        ResetGlobals();
        SerialSettings().Init();
    }

    // ---- Port names and rates

    void setComPort_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("port");
        // Accepted names come back upper-cased, with any text after the name dropped and only the
        // digits up to the first non-digit kept.
        QTest::newRow("lower case") << "com7" << "COM7";
        QTest::newRow("dialog entry with description") << "COM12 (USB Serial Port)" << "COM12";
        QTest::newRow("digits up to the first non-digit") << "COM5x" << "COM5";
        QTest::newRow("highest") << "COM255" << "COM255";
        // Each rejected value leaves the COM3 that setComPort sets first, e.g. "COM256" is above
        // 255 and "COM0" below 1.
        QTest::newRow("not COM") << "CON7" << "COM3";
        QTest::newRow("too short") << "COM" << "COM3";
        QTest::newRow("no number") << "COMx" << "COM3";
        QTest::newRow("zero") << "COM0" << "COM3";
        QTest::newRow("above 255") << "COM256" << "COM3";
        QTest::newRow("empty (no port in the dialog)") << "" << "COM3";
        // Device paths are kept as written; only the description after the space is dropped.
        QTest::newRow("device path") << "/dev/ttyUSB0" << "/dev/ttyUSB0";
        QTest::newRow("device path with description") << "/dev/ttyACM1 (ZENTA reader)" << "/dev/ttyACM1";
    }
    void setComPort()
    {
        QFETCH(QString, value);
        QFETCH(QString, port);
        TMemoryPortPair pair;
        TCommLink link(pair.a());
        // COM3 is set first so that a rejected value can be told apart from an accepted one.
        link.SetComPort(QStringLiteral("COM3"));
        link.SetComPort(value);
        QCOMPARE(link.GetComPort(), port);
        // The name must also reach the port object, not only the link's own setting.
        QCOMPARE(pair.a()->portName(), port);
    }

    void setComPortReopensAnOpenPort()
    {
        TMemoryPortPair pair;
        TCommLink link(pair.a());
        link.SetComPort(QStringLiteral("COM3"));
        QVERIFY(link.OpenPort());
        // Changing the port of an open link leaves the link open.
        link.SetComPort(QStringLiteral("com4"));
        QCOMPARE(link.GetComPort(), QStringLiteral("COM4"));
        QVERIFY(link.IsOpen());
    }

    void baud2Index_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("index");
        // Indexes into the rate list 1200, 2400, 9600, 19200, 38400, 57600, 115200 that
        // setupBaudrate shows in its dialog.
        QTest::newRow("1200") << 1200 << 0;
        QTest::newRow("9600") << 9600 << 2;
        QTest::newRow("57600") << 57600 << 5;
        QTest::newRow("115200") << 115200 << 6;
        // Any rate missing from the list maps to index 2, the entry for 9600.
        QTest::newRow("4800 is not in the table") << 4800 << 2;
        QTest::newRow("0") << 0 << 2;
        QTest::newRow("negative") << -115200 << 2;
    }
    void baud2Index()
    {
        QFETCH(int, baud);
        QFETCH(int, index);
        QCOMPARE(int(TCommLink::Baud2Index(baud)), index);
    }

    // ---- Settings

    void settingsRoundTrip()
    {
        TMemoryPortPair pair;
        TCommLink link(pair.a());
        link.SetComPort(QStringLiteral("COM9"));
        link.SetBaudRate(38400);
        link.SetFraming(7, 2, 2);
        link.SetProtocol(PROT_OSDP);
        link.SetDeviceAddr(42);
        // ReaderModel is a global, written under the key voskmodel next to the link's own fields.
        ReaderModel = 10;
        TMemIniFile f;
        link.PutSettings(f);
        // protindex is 1 for OSDP and 0 for standard, as endToEnd also writes it.
        QCOMPARE(f.GetStrings(), (QStringList{"[communication]", "comport=COM9", "baudrate=38400", "databits=7", "parity=2",
                                              "stopbits=2", "protindex=1", "address=42", "voskmodel=10"}));

        // Cleared before reading back, so the final compare proves GetSettings restored it; the
        // second link on its own pair shares no state with the first.
        ReaderModel = 0;
        TMemoryPortPair pair2;
        TCommLink other(pair2.a());
        other.GetSettings(f);
        QCOMPARE(other.GetComPort(), QStringLiteral("COM9"));
        QCOMPARE(other.BaudRate(), 38400);
        QCOMPARE(other.DataBits(), 7);
        QCOMPARE(other.Parity(), 2);
        QCOMPARE(other.StopBits(), 2);
        QCOMPARE(other.Protocol(), PROT_OSDP);
        QCOMPARE(other.DeviceAddr(), 42);
        QCOMPARE(int(ReaderModel), 10);
    }

    void settingsMissingOrOutOfRange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no section") << "[options]\nautoupdatecheck=1\n";
        // Each value here is out of range, so none of them may replace the current setting.
        QTest::newRow("out of range")
            << "[communication]\ncomport=LPT1\nbaudrate=-5\ndatabits=3\nparity=9\nstopbits=0\nprotindex=2\naddress=200\nvoskmodel=11\n";
        // Non-numeric values and an empty address must also leave the current settings.
        QTest::newRow("not numbers") << "[Communication]\nBaudRate=fast\nprotindex=osdp\naddress=\n";
    }
    void settingsMissingOrOutOfRange()
    {
        // Whatever is missing or cannot be used keeps the current value.
        QFETCH(QString, text);
        TMemoryPortPair pair;
        TCommLink link(pair.a());
        link.SetComPort(QStringLiteral("COM2"));
        link.SetBaudRate(19200);
        link.SetProtocol(PROT_OSDP);
        link.SetDeviceAddr(5);
        ReaderModel = 3;
        TMemIniFile f;
        f.SetText(text);
        link.GetSettings(f);
        QCOMPARE(link.GetComPort(), QStringLiteral("COM2"));
        QCOMPARE(link.BaudRate(), 19200);
        // The framing was never set in this test, so these are the link's starting values, which
        // the out-of-range databits, parity and stopbits row must not disturb.
        QCOMPARE(link.DataBits(), 8);
        QCOMPARE(link.Parity(), 0);
        QCOMPARE(link.StopBits(), 1);
        QCOMPARE(link.Protocol(), PROT_OSDP);
        QCOMPARE(link.DeviceAddr(), 5);
        QCOMPARE(int(ReaderModel), 3);
    }

    // ---- Opening and identification

    void openCommIdentifies_data() { addProtocols(); }
    void openCommIdentifies()
    {
        QFETCH(bool, osdp);
        TReaderSimOptions o;
        o.Type = 10;
        o.Firmware = 0x205;
        o.Capabilities = 0x0B;
        o.Serial = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
        o.Address = 17;
        TInProcess t(osdp, o);
        // The day is taken before OpenComm, and the later check accepts either that day or the
        // current one, so a run that crosses midnight still passes.
        const QDate day = QDate::currentDate();
        QVERIFY(t.link.OpenComm(false));

        // Identification sends these five commands in this order.
        QCOMPARE(codes(t.sim.commands()), (QStringList{"0102", "0103", "0104", "0120", "0121"}));
        // The date and the time travel as text: yyyymmdd and hhnnss.
        const QString date = t.sim.commands().value(3).mid(4);
        QVERIFY2(date == day.toString(QStringLiteral("yyyyMMdd")) || date == QDate::currentDate().toString(QStringLiteral("yyyyMMdd")),
                 qPrintable(date));
        // The time must be 00 to 23 hours, then minutes and seconds 00 to 59, after the 0121 code.
        QVERIFY(QRegularExpression(QStringLiteral("^0121([01]\\d|2[0-3])[0-5]\\d[0-5]\\d$")).match(t.sim.commands().value(4)).hasMatch());

        QCOMPARE(t.connects, 1);
        QVERIFY(Connected);
        QCOMPARE(int(ReaderType), 10);
        QCOMPARE(FirmwareVersion, 0x205);
        QCOMPARE(int(ReaderCapabilities), 0x0B);
        QCOMPARE(ReaderSerialText(), QStringLiteral("00112233445566778899AABBCCDDEEFF"));
        QVERIFY(ReaderSerialValid);
        QCOMPARE(t.link.Polling(), true);  // ticks without effect in the standard protocol
        if (osdp)
            QVERIFY(waitFor([&] { return t.sim.commandCount() == 5 && t.link.IsOutstanding(); }, 1000));  // a poll went out
        QVERIFY(t.prompts.shown.isEmpty());
    }

    // OpenComm on a link that is already connected: the disconnect count rises before the second
    // connect, so every connect is paired with one disconnect.
    void openCommClosesFirst()
    {
        TInProcess t(false);
        QVERIFY(t.link.OpenComm(false));
        QCOMPARE(t.disconnects, 0);
        QVERIFY(t.link.OpenComm(false));
        QCOMPARE(t.disconnects, 1);  // the old connection ended before the new one began
        QCOMPARE(t.connects, 2);
    }

    void openCommDialog()
    {
        // The dialog gets the current values and its answers are used.
        TInProcess t(true, [] {
            TReaderSimOptions o;
            o.Address = 9;
            return o;
        }());
        // These differ from the simulator's OSDP settings, so the link can reach it only through
        // the dialog's answers.
        t.link.SetComPort(QStringLiteral("COM1"));
        t.link.SetProtocol(PROT_STANDARD);
        QStringList offered;
        t.link.Hooks.SelectCommPort = [&](QString &port, int &baud, int &prot, int &addr) {
            offered << port << QString::number(baud) << QString::number(prot) << QString::number(addr);
            port = QStringLiteral("COM6 (USB Serial Port)");
            baud = 57600;
            prot = PROT_OSDP;
            addr = 9;
            return true;
        };
        QVERIFY(t.link.OpenComm(true));
        // What the dialog is offered: the port set above, the link's starting rate, 0 for the
        // standard protocol, and the address from the constructor.
        QCOMPARE(offered, (QStringList{"COM1", "115200", "0", "9"}));
        // The description after the port name is dropped, as in setComPort.
        QCOMPARE(t.link.GetComPort(), QStringLiteral("COM6"));
        QCOMPARE(t.link.BaudRate(), 57600);
        QCOMPARE(t.link.Protocol(), PROT_OSDP);
        QCOMPARE(t.link.DeviceAddr(), 9);
        QVERIFY(Connected);
    }

    void openCommTakesTheHighestAddress()
    {
        // 126 is the last address a reader can have; 127 would reach every reader at once.
        TInProcess t(true, [] {
            TReaderSimOptions o;
            o.Address = 126;
            return o;
        }());
        // Set to 0 first, so an address of 126 can only come from the dialog.
        t.link.SetDeviceAddr(0);
        t.link.Hooks.SelectCommPort = [](QString &, int &, int &, int &addr) {
            addr = 126;
            return true;
        };
        QVERIFY(t.link.OpenComm(true));
        QCOMPARE(t.link.DeviceAddr(), 126);
        QVERIFY(Connected);
    }

    void openCommDialogLeavesChoicesEmpty()
    {
        // No port listed, no rate and no protocol chosen: the current ones stay.
        TInProcess t(false);
        t.link.SetComPort(QStringLiteral("COM2"));
        t.link.SetBaudRate(9600);
        t.link.Hooks.SelectCommPort = [](QString &port, int &baud, int &prot, int &addr) {
            // Empty port, zero rate and protocol -1 stand for no choice; address 0 is a real
            // address, so the test does not check it.
            port.clear();
            baud = 0;
            prot = -1;
            addr = 0;
            return true;
        };
        QVERIFY(t.link.OpenComm(true));
        QCOMPARE(t.link.GetComPort(), QStringLiteral("COM2"));
        QCOMPARE(t.link.BaudRate(), 9600);
        QCOMPARE(t.link.Protocol(), PROT_STANDARD);
    }

    void openCommCancelled()
    {
        TInProcess t(false);
        t.link.Hooks.SelectCommPort = [](QString &, int &, int &, int &) { return false; };
        // A cancelled dialog opens nothing, sends nothing and shows no message.
        QVERIFY(!t.link.OpenComm(true));
        QVERIFY(!t.link.IsOpen());
        QVERIFY(t.sim.commands().isEmpty());
        QVERIFY(t.prompts.shown.isEmpty());
    }

    void openCommPortFails_data()
    {
        QTest::addColumn<bool>("verbose");
        QTest::newRow("verbose") << true;
        QTest::newRow("quiet") << false;
    }
    void openCommPortFails()
    {
        QFETCH(bool, verbose);
        TInProcess t(false);
        t.link.SetComPort(QStringLiteral("COM4"));
        // The link's end of the cable refuses to open, so OpenComm fails before any command is
        // sent.
        t.pair.a()->setOpenFails(true);
        QVERIFY(!t.link.OpenComm(verbose));
        // Only the verbose call shows the error, and it names the port, e.g. COM4.
        QCOMPARE(t.prompts.messageTexts(), verbose ? QStringList{"Error: failed to open COM4\rCannot open the port"} : QStringList{});
        QCOMPARE(t.connects, 0);
    }

    void identificationFails_data()
    {
        QTest::addColumn<bool>("osdp");
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<int>("drop");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("no answer to 0102, verbose") << false << true << 1 << QStringList{"0102"};
        QTest::newRow("no answer to 0102, quiet") << false << false << 1 << QStringList{"0102"};
        QTest::newRow("no answer to 0103") << false << true << 2 << QStringList{"0102", "0103"};
        QTest::newRow("osdp, no answer to 0103") << true << true << 2 << QStringList{"0102", "0103"};
    }
    void identificationFails()
    {
        QFETCH(bool, osdp);
        QFETCH(bool, verbose);
        QFETCH(int, drop);
        QFETCH(QStringList, sent);
        TReaderSimOptions o;
        // Per the row names, drop 1 leaves 0102 unanswered and drop 2 leaves 0103 unanswered; the
        // sent column shows that identification stops at the first unanswered command.
        o.Drop = {drop};
        TInProcess t(osdp, o);
        QVERIFY(!t.link.OpenComm(verbose));
        QCOMPARE(codes(t.sim.commands()), sent);
        QCOMPARE(t.prompts.messageTexts(), verbose ? QStringList{kIdentifyFailed} : QStringList{});
        // The port stays open for a firmware update, but the tool is not connected.
        QVERIFY(t.link.IsOpen());
        // The global flag stays false, OnConnect is never called and polling does not start.
        QVERIFY(!Connected);
        QCOMPARE(t.connects, 0);
        QVERIFY(!t.link.Polling());
    }

    void identificationLineUnknown()
    {
        // The reader answers, but with no known model: connected, not identified.
        TReaderSimOptions o;
        // A reply line with no known model; the link still connects, but ReaderType and
        // FirmwareVersion stay 0.
        o.VersionLine = QStringLiteral("ACME 9000 v1.0");
        TInProcess t(false, o);
        QVERIFY(t.link.OpenComm(true));
        QVERIFY(Connected);
        QCOMPARE(int(ReaderType), 0);
        QCOMPARE(FirmwareVersion, 0);
        // With firmware 0 the info text falls back to the failure wording.
        QCOMPARE(FirmwareInfoText(0), QStringLiteral("Failed to get firmware version"));
    }

    void laterStepsFail_data()
    {
        QTest::addColumn<int>("failing");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("messages");
        // The serial number does not count; a refused date skips the time; a refused time is
        // reported (it is the one step sent verbose) and still connects after Ignore.
        QTest::newRow("0104 refused") << 0x104 << QStringList{"0102", "0103", "0104", "0120", "0121"} << QStringList{};
        QTest::newRow("0120 refused") << 0x120 << QStringList{"0102", "0103", "0104", "0120"} << QStringList{};
        QTest::newRow("0121 refused")
            << 0x121 << QStringList{"0102", "0103", "0104", "0120", "0121"}
            << QStringList{"Communication error: 0x0121\r\rClick Abort to abort\rClick ignore to skip and continue"};
    }
    void laterStepsFail()
    {
        QFETCH(int, failing);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, messages);
        TReaderSimOptions o;
        // The simulator answers the failing command with status 5 instead of success.
        o.StatusOverride.insert(failing, 5);
        TInProcess t(false, o);
        // The scripted answer to the error box that the refused 0121 raises, so that row connects.
        t.prompts.answerMessage(mrIgnore);
        QVERIFY(t.link.OpenComm(false));
        QCOMPARE(codes(t.sim.commands()), sent);
        QCOMPARE(t.prompts.messageTexts(), messages);
        QVERIFY(Connected);
    }

    void connectionLostDuringIdentification()
    {
        // The link breaks while the time is sent: never "connected" on a closed port.
        TInProcess t(false);
        int n = 0;
        QObject::connect(&t.sim, &TReaderSim::commandReceived, [&] {
            // The fifth command received is 0121, the time, so the port breaks in the last
            // identification step.
            if (++n == 5)
                t.pair.a()->breakPort();
        });
        QVERIFY(!t.link.OpenComm(true));
        QVERIFY(!Connected);
        QCOMPARE(t.connects, 0);
        // Other messages may come with it; only this one is required.
        QVERIFY(t.prompts.messageTexts().contains(QStringLiteral("Error: connection lost")));
    }

    // ---- The reader's own baud rate and address

    void setupBaudrate()
    {
        TInProcess t(false);
        QVERIFY(t.link.OpenComm(false));
        const int before = t.sim.commandCount();
        // Index 5 in the rate list is 57600.
        t.prompts.answerSelect(5);
        // Returns 1 when the rate changed, 0 when there was nothing to do and -1 on failure, as
        // the tests below show.
        QCOMPARE(t.link.SetupBaudrate(), 1);
        QCOMPARE(t.prompts.shown.value(0).text, QStringLiteral("Baudrate:"));
        QCOMPARE(t.prompts.shown.value(0).caption, QString());  // no tip
        QCOMPARE(t.prompts.offered, (QStringList{"1200", "2400", "9600", "19200", "38400", "57600", "115200"}));
        // The link runs at its starting 115200, index 6 in the list.
        QCOMPARE(t.prompts.preselected, 6);
        // The new index travels as two hex digits: index 5 gives "02BA05". The 02F1 that follows
        // is sent at the new rate.
        QCOMPARE(t.sim.commands().mid(before), (QStringList{"02BA05", "02F1"}));
        QCOMPARE(t.link.BaudRate(), 57600);
        // The result is shown as an information message naming the new rate.
        QCOMPARE(t.prompts.messageTexts(), QStringList{"Baudrate changed to 57600"});
        QCOMPARE(t.prompts.shown.last().type, TMsgType::Information);
    }

    void setupBaudrateNothingToDo_data()
    {
        QTest::addColumn<int>("portRate");
        QTest::addColumn<int>("preselected");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("answer");
        // A cancelled dialog sends nothing, even with a different index chosen.
        QTest::newRow("cancelled") << 115200 << 6 << false << 2;
        QTest::newRow("same rate") << 115200 << 6 << true << 6;
        // 4800 is not in the list, so nothing is preselected (-1), and an answer of -1 also sends
        // nothing.
        QTest::newRow("nothing chosen") << 4800 << -1 << true << -1;
    }
    void setupBaudrateNothingToDo()
    {
        QFETCH(int, portRate);
        QFETCH(int, preselected);
        QFETCH(bool, ok);
        QFETCH(int, answer);
        TInProcess t(false);
        t.link.SetBaudRate(portRate);
        QVERIFY(t.link.OpenComm(false));
        const int before = t.sim.commandCount();
        t.prompts.answerSelect(answer, ok);
        QCOMPARE(t.link.SetupBaudrate(), 0);
        QCOMPARE(t.prompts.preselected, preselected);
        QCOMPARE(t.sim.commandCount(), before);
        QVERIFY(t.prompts.messageTexts().isEmpty());
        QCOMPARE(t.link.BaudRate(), portRate);
    }

    void setupBaudrateFails_data()
    {
        QTest::addColumn<int>("failing");
        QTest::addColumn<int>("rate");
        QTest::newRow("02BA refused") << 0x2BA << 115200;
        // Row 0x2F1: the rate change was already accepted, so the link keeps the new 9600 even
        // though the step that follows fails.
        QTest::newRow("02F1 refused") << 0x2F1 << 9600;  // the reader already listens at the new rate
    }
    void setupBaudrateFails()
    {
        QFETCH(int, failing);
        QFETCH(int, rate);
        TReaderSimOptions o;
        o.StatusOverride.insert(failing, 6);
        TInProcess t(false, o);
        QVERIFY(t.link.OpenComm(false));
        // Index 2 is 9600; Abort is the scripted answer to the communication error box.
        t.prompts.answerSelect(2);
        t.prompts.answerMessage(mrAbort);
        QCOMPARE(t.link.SetupBaudrate(), -1);
        // The error box names the refused command in four hex digits, e.g. 0x02BA, and a final
        // error message follows.
        QCOMPARE(t.prompts.messageTexts(),
                 (QStringList{QString::asprintf("Communication error: 0x%04X\r\rClick Abort to abort\rClick ignore to skip and continue", failing),
                              "Error: failed to change baudrate"}));
        QCOMPARE(t.prompts.shown.last().type, TMsgType::Error);
        QCOMPARE(t.link.BaudRate(), rate);
    }

    void setupDeviceAddr()
    {
        TReaderSimOptions o;
        o.Address = 3;
        TInProcess t(true, o);
        QVERIFY(t.link.OpenComm(false));
        const int before = t.sim.commandCount();
        // 126 is encoded as the two hex digits 7E in "02BB7E".
        t.prompts.answerSelect(126);
        QCOMPARE(t.link.SetupDeviceAddr(), 1);
        QCOMPARE(t.prompts.shown.value(0).text, QStringLiteral("OSDP device address:"));
        // Addresses 0 to 126 are offered, 127 entries; 127 itself is left out.
        QCOMPARE(t.prompts.offered.size(), 127);
        QCOMPARE(t.prompts.offered.first(), QStringLiteral("0"));
        QCOMPARE(t.prompts.offered.last(), QStringLiteral("126"));
        // The link's current address, 3, is preselected.
        QCOMPARE(t.prompts.preselected, 3);
        // "02F1" reached the reader at its new address: it answered, so it was stored.
        QCOMPARE(t.sim.commands().mid(before), (QStringList{"02BB7E", "02F1"}));
        QCOMPARE(t.link.DeviceAddr(), 126);
        QCOMPARE(t.prompts.messageTexts(), QStringList{"Device address changed to 126"});
        // And the link goes on talking to it there.
        QVERIFY(t.link.TransmitCommand(QStringLiteral("0102"), 1000, false));
    }

    void setupDeviceAddrFails()
    {
        TReaderSimOptions o;
        // The simulator answers the address change with status 5.
        o.StatusOverride.insert(0x2BB, 5);
        TInProcess t(true, o);
        QVERIFY(t.link.OpenComm(false));
        t.prompts.answerSelect(7);
        t.prompts.answerMessage(mrAbort);
        QCOMPARE(t.link.SetupDeviceAddr(), -1);
        QCOMPARE(t.prompts.messageTexts().last(), QStringLiteral("Error: failed to change device address"));
        // The link keeps the address it was opened with when the reader refuses the change.
        QCOMPARE(t.link.DeviceAddr(), 0);
    }

    // ---- End to end: the real serial port against readersim on a pseudo-terminal

    void endToEnd_data() { addProtocols(); }
    void endToEnd()
    {
        QFETCH(bool, osdp);
        TScriptedPrompts prompts;
        TPromptsScope scope(&prompts);
        // An external simulator process on a pseudo-terminal, started with the given type,
        // firmware and capabilities, plus a noise option, so the real serial port is exercised.
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start({"--protocol", osdp ? "osdp" : "standard", "--address", "5", "--type", "4", "--fw", "0x301",
                            "--caps", "0x08", "--noise"},
                           &error),
                 qPrintable(error));
        // Built without a port argument, unlike the in-process tests.
        TCommLink link;
        TWired w;
        w.wire(link);
        TMemIniFile settings;
        // The device path goes in as comport, and protindex picks the protocol, as PutSettings
        // writes them.
        settings.SetText(QStringLiteral("[communication]\ncomport=%1\nbaudrate=115200\nprotindex=%2\naddress=5\n")
                             .arg(sim.device())
                             .arg(osdp ? 1 : 0));
        link.GetSettings(settings);
        QVERIFY(link.OpenComm(false));
        QVERIFY(Connected);
        QCOMPARE(int(ReaderType), 4);
        QCOMPARE(FirmwareVersion, 0x301);
        QCOMPARE(FirmwareInfoText(0), QStringLiteral("VOSK Smart (OSDP) firmware v3.01"));
        QVERIFY(prompts.shown.isEmpty());
        // Closing fires OnDisconnect exactly once and clears the global flag.
        link.CloseComm();
        QVERIFY(!Connected);
        QCOMPARE(w.disconnects, 1);
    }
};

// Adds the class to the test registry; the moc include is needed because a Q_OBJECT class is
// declared in this .cpp file.
ZTEST_REGISTER(TestConnection)
#include "tst_connection.moc"
