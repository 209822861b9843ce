// CONNECT and DISCONNECT as a technician meets them: the main window, its console and the port
// dialog, wired to the link the way the program wires them, against the reader simulator on a
// pseudo-terminal over the real serial port. Every question goes through scripted prompts.
#include "TestRegistry.h"

#include "LinkTestKit.h"
#include "app/UDocuments.h"
#include "app/ui/UMain.h"
#include "app/ui/UMainFlows.h"
#include "app/ui/UMainLink.h"
#include "ident/ui/UTagList.h"
#include "link/UComm.h"
#include "link/ui/UComm.h"
#include "link/ui/USelCom.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UPrompts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <csignal>

namespace {

const QString kIdentifyFailed = QStringLiteral(
    "Error: failed to get firmware version\r\r"
    "Please re-connect and check communication-port, protocol and baudrate\r"
    "If the white LED is blinking, ignore the error and perform a firmware update");
const QString kAskRead = QStringLiteral("Read configuration settings from reader now?");
const QString kRestarted = QStringLiteral("Reader restarted !!!\r\rRead configuration settings from reader now?");

// Runs `action` on the port dialog once the code under test sits in its exec(); a dialog the
// action leaves open is cancelled, so a broken test fails instead of hanging.
void onPortDialog(std::function<void(TFormSelCom *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto tries = std::make_shared<int>(1000);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, action] {
        auto *d = qobject_cast<TFormSelCom *>(QApplication::activeModalWidget());
        if (d && d->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(d);
            if (d->isVisible())
                d->reject();
        } else if (--*tries <= 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

QString zentaConfig()
{
    const QString build = qEnvironmentVariable("ZENTA_BUILD_DIR");
    for (const QString &c : {build + QStringLiteral("/bin/zenta-config"), QCoreApplication::applicationDirPath() + QStringLiteral("/zenta-config")})
        if (QFileInfo(c).isExecutable())
            return c;
    return QString();
}

// The program in miniature: the console window owning the view of the link, the main window
// with the console in its CONSOLE category, the link wired to the window, the flows and the
// settings file behind the window, all in a per-user folder of the test's own.
struct TConnectRig {
    QTemporaryDir appData;
    TScriptedPrompts prompts;
    TPromptsScope scope{&prompts};
    TReaderSimProcess sim;
    TCommLink link;
    TFormMain form;
    TMainFlows flows;
    TFormComm *console = nullptr;  // embedded in (and owned by) the main window
    TFormTagList *tagList = nullptr;  // the ID list, embedded in (and owned by) the main window
    QStringList sent;              // the commands the link logged

    TConnectRig()
    {
        ResetGlobals();
        AppSettings() = TAppSettings();
        qputenv("ZENTA_APPDATA_DIR", appData.path().toLocal8Bit());
        SetCommLink(&link);
        console = new TFormComm(&link);
        // The system's own serial ports play no part here; the simulator's terminal is offered
        // because it is the port in use.
        console->PortSource = [] { return QList<TComPortEntry>{}; };
        form.Windows.FormComm = console;
        tagList = new TFormTagList;
        form.Windows.FormTagList = tagList;
        AttachLink(form, link);
        flows.Install(form);
        AppSettings().Clients.append({[this](const TMemIniFile &F) { link.GetSettings(F); },
                                      [this](TMemIniFile &F) { link.PutSettings(F); }});
        QObject::connect(&link, &TCommLink::logLine, [this](const QString &text, TLogColor colour) {
            if (colour == clLogOlive)
                sent << text;
        });
    }
    ~TConnectRig()
    {
        form.FormDestroy();
        DetachLink(link);
        form.Hooks = TMainHooks();
        if (link.IsOpen())
            link.CloseComm();
        AppSettings() = TAppSettings();
        SetCommLink(nullptr);
        qunsetenv("ZENTA_APPDATA_DIR");
        ResetGlobals();
    }

    bool startSim(const QStringList &args)
    {
        QString error;
        if (!sim.start(args, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return true;
    }

    // CONNECT, with the port dialog answered by `dialog` (by default: OK as it stands).
    void clickConnect(std::function<void(TFormSelCom *)> dialog = [](TFormSelCom *d) { d->OkBtn->click(); })
    {
        onPortDialog(std::move(dialog));
        form.btnConnect->click();
    }

    bool identified() const { return form.btnSend->isEnabled() && form.btnRead->isEnabled(); }
};

} // namespace

class TestConnect : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (TReaderSimProcess::program().isEmpty())
            QFAIL("readersim is not built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
    }

    void consoleIsTheConsoleCategory()
    {
        TConnectRig t;
        t.form.FormCreate({});
        QCOMPARE(t.form.CategoryList[TFormMain::catConsole].form, static_cast<QWidget *>(t.console));
        QVERIFY(t.console->isVisibleTo(t.form.PageControl->widget(TFormMain::catConsole)));
    }

    // The reader's identifications reach the ID list of the first category over the link of
    // the program, in both protocols, and are no replies of the commands around them.
    void identificationsInTheIdList_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QStringList>("simArgs");
        QTest::newRow("standard") << "STANDARD" << QStringList{"--type", "9"};
        QTest::newRow("osdp") << "OSDP" << QStringList{"--protocol", "osdp", "--type", "10"};
    }
    void identificationsInTheIdList()
    {
        QFETCH(QString, protocol);
        QFETCH(QStringList, simArgs);
        TConnectRig t;
        QVERIFY(t.startSim(simArgs));
        t.form.FormCreate({QStringLiteral("port=") + t.sim.device()});
        t.form.show();
        QCOMPARE(t.form.CategoryList[TFormMain::catIdList].form, static_cast<QWidget *>(t.tagList));
        QVERIFY(t.tagList->isVisibleTo(t.form.PageControl->widget(TFormMain::catIdList)));
        t.clickConnect([&](TFormSelCom *d) {
            d->ProtocolCombobox->setCurrentText(protocol);
            d->OkBtn->click();
        });
        QVERIFY(t.identified());
        t.sim.process().write("id 5 0 04A1B2C3\nid 0 87 1A000000000000021802B3\nid 5 0 04A1B2C3\n");
        QTRY_COMPARE_WITH_TIMEOUT(t.tagList->List().Received(), qint64(3), 10000);
        QCOMPARE(t.tagList->Cell(TFormTagList::colCount, 1), QStringLiteral("2"));
        QCOMPARE(t.tagList->Cell(TFormTagList::colSource, 1), QStringLiteral("MIFARE"));
        QCOMPARE(t.tagList->Cell(TFormTagList::colDescription, 2), QStringLiteral("Wiegand 26-bit FC12 - 00345"));
        // The link still answers commands as before.
        QVERIFY(t.link.TransmitCommand(QStringLiteral("0102"), 1000, false));
        t.form.btnConnect->click();
        QVERIFY(!Connected);
    }

    void connectAndDisconnect_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("firmwareLine");
        QTest::addColumn<bool>("osdpModel");
        QTest::newRow("standard") << "STANDARD" << QStringList{"--type", "9", "--fw", "0x174"} << QString() << "ZENTA firmware v1.74"
                                  << false;
        QTest::newRow("osdp") << "OSDP" << QStringList{"--protocol", "osdp", "--address", "12", "--type", "10", "--fw", "0x205"} << "12"
                              << "ZENTA (OSDP) firmware v2.05" << true;
    }
    void connectAndDisconnect()
    {
        QFETCH(QString, protocol);
        QFETCH(QStringList, simArgs);
        QFETCH(QString, address);
        QFETCH(QString, firmwareLine);
        QFETCH(bool, osdpModel);
        TConnectRig t;
        QVERIFY(t.startSim(simArgs));
        // The port switch of the command line, as ./run passes it for the simulator.
        t.form.FormCreate({QStringLiteral("port=") + t.sim.device()});
        t.form.show();
        QVERIFY(!t.identified());

        QString preselected;
        t.clickConnect([&](TFormSelCom *d) {
            preselected = d->PortsComboBox->currentText();
            d->ProtocolCombobox->setCurrentText(protocol);
            if (!address.isEmpty())
                d->AddressCombobox->setCurrentText(address);
            d->OkBtn->click();
        });
        QCOMPARE(preselected, t.sim.device());
        QVERIFY(Connected);
        QCOMPARE(t.form.LabelConnectionState->text(), QStringLiteral("Connected to ") + t.sim.device());
        QCOMPARE(t.form.LabelFirmwareInfo->text(), firmwareLine);
        QVERIFY(t.form.btnConnect->isChecked());
        QCOMPARE(t.form.btnConnect->text(), QStringLiteral("DISCONNECT"));
        QVERIFY(t.identified());
        QVERIFY(t.form.mnuSetupBaudrate->isEnabled());
        QCOMPARE(t.form.mnuSetupDeviceAddr->isEnabled(), osdpModel);
        QCOMPARE(t.sent.mid(0, 3), (QStringList{"0102", "0103", "0104"}));
        QVERIFY(t.console->LogText().contains(QLatin1String("0102ORVAN ZENTA")));

        // Once connected, the window offers to read the configuration (answered No here).
        QVERIFY(waitFor([&] { return t.prompts.messageTexts().contains(kAskRead); }));
        QCOMPARE(t.prompts.messageTexts(), QStringList{kAskRead});

        t.form.btnConnect->click();  // now DISCONNECT
        QVERIFY(!Connected);
        QVERIFY(!t.link.IsOpen());
        QCOMPARE(t.form.LabelConnectionState->text(), QString());
        QCOMPARE(t.form.LabelFirmwareInfo->text(), QString());
        QVERIFY(!t.form.btnConnect->isChecked());
        QCOMPARE(t.form.btnConnect->text(), QStringLiteral("CONNECT"));
        QVERIFY(!t.identified());
    }

    void restartPrompt_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("protocol");
        QTest::newRow("standard") << QStringList{} << "STANDARD";
        // In OSDP the announcement answers the next poll.
        QTest::newRow("osdp") << QStringList{"--protocol", "osdp"} << "OSDP";
    }
    void restartPrompt()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, protocol);
        TConnectRig t;
        QVERIFY(t.startSim(simArgs));
        t.form.FormCreate({QStringLiteral("port=") + t.sim.device()});
        t.clickConnect([&](TFormSelCom *d) {
            d->ProtocolCombobox->setCurrentText(protocol);
            d->OkBtn->click();
        });
        QVERIFY(Connected);
        QVERIFY(waitFor([&] { return t.prompts.messageTexts().contains(kAskRead); }));
        const int commands = int(t.sent.size());

        // The reader restarts and says so with a "START " line.
        ::kill(t.sim.process().processId(), SIGUSR2);
        QVERIFY(waitFor([&] { return t.prompts.messageTexts().contains(kRestarted); }, 5000));
        QCOMPARE(t.prompts.shown.last().type, TMsgType::Information);
        QCOMPARE(t.prompts.shown.last().buttons, int(mbYes | mbNo));
        QVERIFY(t.console->LogText().contains(QLatin1String("START ORVAN ZENTA v174")));
        // Answered No: nothing is read, the pages keep what they hold.
        QTest::qWait(300);
        QCOMPARE(t.sent.size(), commands);
        QVERIFY(Connected);
        QCOMPARE(FirmwareVersion, 0x174);
    }

    void readerDoesNotAnswer()
    {
        TConnectRig t;
        QVERIFY(t.startSim({"--drop", "1"}));
        t.form.FormCreate({QStringLiteral("port=") + t.sim.device()});
        t.clickConnect();
        QCOMPARE(t.prompts.messageTexts(), QStringList{kIdentifyFailed});
        QCOMPARE(t.prompts.shown.last().type, TMsgType::Error);
        // Not connected, though the port stays open for a firmware update.
        QVERIFY(!Connected);
        QVERIFY(t.link.IsOpen());
        QCOMPARE(t.form.LabelConnectionState->text(), QString());
        QCOMPARE(t.form.btnConnect->text(), QStringLiteral("CONNECT"));
        QVERIFY(!t.form.btnSend->isEnabled());
        QVERIFY(!t.form.btnRead->isEnabled());
        QVERIFY(!t.form.mnuReadConfig->isEnabled());
        QTest::qWait(200);
        QCOMPARE(t.prompts.messageTexts(), QStringList{kIdentifyFailed});  // no read offered
    }

    // An OSDP reader that stops answering its polls: the status line says so, and says it is
    // connected again once the reader answers.
    void silentReaderInTheStatusLine()
    {
        TConnectRig t;
        QVERIFY(t.startSim({"--protocol", "osdp", "--poll-silence", "5:6"}));
        t.form.FormCreate({QStringLiteral("port=") + t.sim.device()});
        t.clickConnect([](TFormSelCom *d) {
            d->ProtocolCombobox->setCurrentText(QStringLiteral("OSDP"));
            d->OkBtn->click();
        });
        QVERIFY(Connected);
        const QString connected = QStringLiteral("Connected to ") + t.sim.device();
        QVERIFY(waitFor([&] { return t.form.LabelConnectionState->text() != connected; }, 20000));
        QCOMPARE(t.form.LabelConnectionState->text(), connected + QStringLiteral(" \u2013 the reader does not answer"));
        QVERIFY(waitFor([&] { return t.form.LabelConnectionState->text() == connected; }, 20000));
        QVERIFY(Connected);
    }

    void readerOfUnknownModel()
    {
        TConnectRig t;
        QVERIFY(t.startSim({"--version-line", "ACME 9000 v1.0"}));
        t.form.FormCreate({QStringLiteral("port=") + t.sim.device()});
        t.clickConnect();
        QVERIFY(Connected);
        QCOMPARE(t.form.LabelConnectionState->text(), QStringLiteral("Connected to ") + t.sim.device());
        QCOMPARE(t.form.LabelFirmwareInfo->text(), QStringLiteral("Failed to get firmware version"));
        QVERIFY(!t.form.btnSend->isEnabled());
        QVERIFY(!t.form.btnRead->isEnabled());
        QVERIFY(!t.form.btnSend2->isVisible());
        QTest::qWait(200);
        QVERIFY(t.prompts.shown.isEmpty());
    }

    void connectCancelled()
    {
        TConnectRig t;
        QVERIFY(t.startSim({}));
        t.form.FormCreate({QStringLiteral("port=") + t.sim.device()});
        t.clickConnect([](TFormSelCom *d) { d->AbortBtn->click(); });
        QVERIFY(!Connected);
        QVERIFY(!t.link.IsOpen());
        QVERIFY(t.sent.isEmpty());
        QVERIFY(t.prompts.shown.isEmpty());
    }

    void portThatCannotBeOpened()
    {
        TConnectRig t;
        t.form.FormCreate({QStringLiteral("port=/dev/zenta-no-such-port")});
        t.clickConnect();
        QCOMPARE(t.prompts.messageTexts(), QStringList{"Error: failed to open /dev/zenta-no-such-port\rNo such file or directory"});
        QVERIFY(!Connected);
    }

    void linkSettingsAtStartAndExit()
    {
        TConnectRig t;
        QVERIFY(t.startSim({"--protocol", "osdp", "--address", "5", "--type", "10"}));
        const QString device = t.sim.device();
        TMemIniFile f;
        f.SetStrings({"[communication]", "comport=" + device, "baudrate=57600", "protindex=1", "address=5", "voskmodel=3"});
        QString error;
        QVERIFY(WriteFileAtomic(SettingsFileName(), f.Text().toLatin1(), error));

        t.form.FormCreate({});
        QCOMPARE(t.link.GetComPort(), device);
        QCOMPARE(int(ReaderModel), 3);
        QStringList offered;
        t.clickConnect([&](TFormSelCom *d) {
            offered << d->PortsComboBox->currentText() << d->BaudrateComboBox->currentText() << d->ProtocolCombobox->currentText()
                    << d->AddressCombobox->currentText();
            d->BaudrateComboBox->setCurrentText(QStringLiteral("115200"));
            d->OkBtn->click();
        });
        QCOMPARE(offered, (QStringList{device, "57600", "OSDP", "5"}));
        QVERIFY(Connected);
        QCOMPARE(int(ReaderModel), 10);  // the identified model is kept for the next start

        // The end of the window writes the settings.
        t.form.FormDestroy();
        TMemIniFile saved;
        QFile file(SettingsFileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        saved.SetText(QString::fromLatin1(file.readAll()));
        QCOMPARE(saved.ReadString("communication", "comport", QString()), device);
        QCOMPARE(saved.ReadInteger("communication", "baudrate", 0), 115200);
        QCOMPARE(saved.ReadInteger("communication", "protindex", -1), 1);
        QCOMPARE(saved.ReadInteger("communication", "address", -1), 5);
        QCOMPARE(saved.ReadInteger("communication", "voskmodel", -1), 10);
    }

    void setupFromOptionsMenu_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("message");
        // The configuration is unlocked first; then the choice, the change and the store.
        QTest::newRow("baud rate") << QStringList{} << "STANDARD" << "mnuSetupBaudrate" << 5 << QString()
                                   << QStringList{"01FE", "02BA05", "02F1"} << "Baudrate changed to 57600";
        QTest::newRow("OSDP address, locked reader")
            << QStringList{"--protocol", "osdp", "--type", "10", "--password", "4711"} << "OSDP"
            << "mnuSetupDeviceAddr" << 7 << "4711" << QStringList{"01FE", "01FF4711", "02BB07", "02F1"}
            << "Device address changed to 7";
    }
    void setupFromOptionsMenu()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, protocol);
        QFETCH(QString, action);
        QFETCH(int, choice);
        QFETCH(QString, password);
        QFETCH(QStringList, commands);
        QFETCH(QString, message);
        TConnectRig t;
        QVERIFY(t.startSim(simArgs));
        t.form.FormCreate({QStringLiteral("port=") + t.sim.device()});
        t.clickConnect([&](TFormSelCom *d) {
            d->ProtocolCombobox->setCurrentText(protocol);
            d->OkBtn->click();
        });
        QVERIFY(Connected);
        t.form.StartupTimer->stop();  // no start-up question in the way
        t.sent.clear();
        t.prompts.clear();
        if (!password.isEmpty())
            t.prompts.answerInput(password);
        t.prompts.answerSelect(choice);
        QAction *entry = t.form.findChild<QAction *>(action);
        QVERIFY(entry && entry->isEnabled());
        entry->trigger();
        QCOMPARE(t.sent, commands);
        QCOMPARE(t.prompts.messageTexts(), QStringList{message});
        // The link goes on talking to the reader at its new rate or address.
        QVERIFY(t.link.TransmitCommand(QStringLiteral("0102"), 1000, false));
    }

    void theProgram()
    {
        // The program as ./run starts it for the simulator, connecting at start and taking the
        // documentation's picture: the port switch, the connection, the start-up question and
        // the link settings written at the end all go through the program's own wiring.
        const QString program = zentaConfig();
        if (program.isEmpty())
            QFAIL("zenta-config is not built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
        QTemporaryDir dir;
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start({"--type", "9", "--fw", "0x174"}, &error), qPrintable(error));
        const QString shot = dir.filePath(QStringLiteral("main.png"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZENTA_APPDATA_DIR"), dir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(program, {QStringLiteral("port=") + sim.device(), "--connect", "--screenshot=" + shot, "--screenshot-delay=1500",
                          "--screenshot-page=8"});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(err.contains(QLatin1String("Read configuration settings from reader now?")), qPrintable(err));
        QVERIFY2(err.contains(QLatin1String("Configuration read successfully from reader")), qPrintable(err));
        QVERIFY(!QImage(shot).isNull());

        TMemIniFile saved;
        QFile file(dir.filePath(QStringLiteral("ORVAN/") + ProductName() + QLatin1Char('/') + ProductName() + QStringLiteral(".ini")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        saved.SetText(QString::fromLatin1(file.readAll()));
        QCOMPARE(saved.ReadString("communication", "comport", QString()), sim.device());
        QCOMPARE(saved.ReadInteger("communication", "voskmodel", -1), 9);
    }
};

ZTEST_REGISTER(TestConnect)
#include "tst_connect.moc"
