// The configuration flows and documents behind the main window, with the real technologies
// page: READ and SEND against the reader simulator on a pseudo-terminal, the FILE menu, the
// working document across a restart, and the same document sent by the window and by zentactl.
#include "TestRegistry.h"

#include "../dialogs/ModalHelper.h"

#include "LinkTestKit.h"
#include "app/UDocuments.h"
#include "app/UHeadlessPages.h"
#include "app/ui/UCompareDialog.h"
#include "app/ui/UMain.h"
#include "app/ui/UMainFlows.h"
#include "app/ui/UMyListView.h"
#include "link/UComm.h"
#include "pages/ui/UConfigLowFreq.h"
#include "pages/ui/UConfigNFC.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UPrompts.h"
#include "util/UWin1252.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

namespace {

const QString kDoneRead = QStringLiteral("Done.\r\rConfiguration read successfully from reader");
const QString kDoneSent = QStringLiteral("Done.\r\rConfiguration sent successfully to reader");

// The commands the simulator logged (--dump), from the first lock query "01FE" on.
QStringList Received(QProcess &sim)
{
    QTest::qWait(100);
    QStringList commands;
    for (const QString &l : QString::fromLocal8Bit(sim.readAllStandardError()).split('\n')) {
        const qsizetype at = l.indexOf(QLatin1String("< "));
        if (at >= 0 && l.startsWith(QLatin1String("readersim:")))
            commands << l.mid(at + 2).trimmed();
    }
    const qsizetype first = commands.indexOf(QStringLiteral("01FE"));
    return first < 0 ? QStringList() : commands.mid(first);
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A document written by the tool's own save, with values a person could not enter (foreign
// bits, a block count above the list): the window and the command line must both cut them
// the same way.
void WriteSampleDocument(const QString &path)
{
    THeadlessPages pages;
    TConfigSession session;
    session.SetPages(pages.Pages(), pages.SettingsPage());
    session.InitAllPages(true);
    TMemIniFile ini;
    ini.SetStrings({"[FrameLowFreq]", "EnableFlagsLF=255", "EnableFlagsHF=255", "ReadMode=2", "NrOfBlocks=20",
                    "EMV_Flags=167", "EMV_SearchTag=0", "EMV_AIDLen=40", "EMV_AID=A0000000031010FFEEDDCCBB"});
    session.LoadAllPages(ini);
    QVERIFY(SaveDocument(session, path));
}

// The main window with its flows, in a per-user folder of its own, on the link of the program.
struct TWindowRig {
    QTemporaryDir appData;
    TScriptedPrompts prompts;
    TPromptsScope scope{&prompts};
    TReaderSimProcess sim;
    TCommLink link;
    TFormMain form;
    TMainFlows flows;

    TWindowRig()
    {
        ResetGlobals();
        AppSettings() = TAppSettings();
        qputenv("ZENTA_APPDATA_DIR", appData.path().toLocal8Bit());
        SetCommLink(&link);
        link.Hooks.OnReceive = [this](int cmd, const QString &args, const uint8_t *buf, int buflen) {
            form.OnReceive(cmd, args, buf, buflen);
        };
        form.Hooks.GetComPort = [this] { return link.GetComPort(); };
        flows.Install(form);
    }
    ~TWindowRig()
    {
        // The end of the window, while its per-user folder is still the test's own.
        form.FormDestroy();
        form.Hooks = TMainHooks();
        link.Hooks = TLinkHooks();
        if (link.IsOpen())
            link.CloseComm();
        SetCommLink(nullptr);
        qunsetenv("ZENTA_APPDATA_DIR");
        ResetGlobals();
    }
    // Starts the simulator and connects to it as an identified ZENTA reader.
    bool connect(const QStringList &args)
    {
        if (!sim.start(args))
            return false;
        link.SetComPort(sim.device());
        if (!link.OpenPort())
            return false;
        ReaderType = 9;
        FirmwareVersion = 0x174;
        form.OnConnect();
        form.StartupTimer->stop();
        return true;
    }
    // The technologies page on show (its frame is built the first time it is shown).
    TFrameLowFreq *lowFreq()
    {
        if (form.ActivePage() != TFormMain::catOtherIds)
            form.SelectPage(TFormMain::catOtherIds);
        return dynamic_cast<TFrameLowFreq *>(form.PageFrame(TFormMain::catOtherIds));
    }
    // Every configuration category shown once, so every frame is built.
    void showAllPages()
    {
        for (int i = TFormMain::catBle; i <= TFormMain::catSettings; ++i)
            form.SelectPage(i);
        form.SelectPage(-1);
    }
};

} // namespace

class TestFlowsWindow : public QObject {
    Q_OBJECT

private slots:
    // The technologies page sits in its category and takes part in the flows.
    void technologiesPagePlugged()
    {
        TWindowRig rig;
        rig.form.FormCreate({});
        QCOMPARE(&rig.flows.Session(), &rig.form.Session());
        QCOMPARE(rig.flows.Session().Pages().size(), 12);
        QCOMPARE(rig.flows.Session().Pages().at(7), rig.form.CategoryList[TFormMain::catOtherIds].frame);
        QCOMPARE(rig.flows.Session().Pages().at(7)->ComponentName(), QStringLiteral("FrameLowFreq"));
        QCOMPARE(rig.flows.Session().SettingsPage(), rig.form.CategoryList[TFormMain::catSettings].frame);
        QVERIFY(rig.lowFreq());
    }

    // The NFC page's link to the zone settings of TRAXID credentials shows the Bluetooth page.
    void nfcLinkShowsBluetoothPage()
    {
        TWindowRig rig;
        rig.form.FormCreate({});
        ReaderModel = 5;
        UserMode = 1;
        rig.form.SelectPage(TFormMain::catNfc);
        auto *nfc = dynamic_cast<TFrameNFC *>(rig.form.PageFrame(TFormMain::catNfc));
        QVERIFY(nfc);
        nfc->SetState(0);
        QVERIFY(!nfc->LabelZoneSettings->isHidden());
        emit nfc->LabelZoneSettings->linkActivated(QStringLiteral("zone"));
        QCOMPARE(rig.form.ActivePage(), int(TFormMain::catBle));
    }

    // A frame is built the first time its category is shown, and not before: until then the
    // page's model holds the configuration, and the frame shows what it holds. Building it is
    // no edit.
    void frameBuiltWhenFirstShown()
    {
        TWindowRig rig;
        rig.form.FormCreate({});
        for (int i = TFormMain::catBle; i <= TFormMain::catSettings; ++i)
            QVERIFY2(!rig.form.PageFrame(i), qPrintable(QString::number(i)));
        QVERIFY(!rig.form.findChild<TFrameLowFreq *>());

        TMemIniFile ini;
        ini.SetStrings({"[FrameLowFreq]", "EnableFlagsLF=4"});
        rig.form.Session().LoadAllPages(ini);
        rig.form.AllConfig2Controls();
        ConfigModified = false;

        rig.form.SelectPage(TFormMain::catOtherIds);
        TConfigFrame *frame = rig.form.PageFrame(TFormMain::catOtherIds);
        QVERIFY(frame);
        QVERIFY(rig.form.PageControl->widget(TFormMain::catOtherIds)->isAncestorOf(frame));
        QVERIFY(rig.lowFreq()->CheckEM4200->isChecked());
        QVERIFY(!ConfigModified);
        // The others are still waiting; showing the page again builds nothing new.
        for (int i = TFormMain::catBle; i <= TFormMain::catSettings; ++i)
            QCOMPARE(rig.form.PageFrame(i) != nullptr, i == TFormMain::catOtherIds);
        rig.form.SelectPage(TFormMain::catSettings);
        rig.form.SelectPage(TFormMain::catOtherIds);
        QCOMPARE(rig.form.PageFrame(TFormMain::catOtherIds), frame);
        QCOMPARE(rig.form.findChildren<TFrameLowFreq *>().size(), 1);
        // An edit on the built frame reaches the window as an edit of the page.
        rig.lowFreq()->CheckAWID->setChecked(true);
        QVERIFY(ConfigModified);
    }

    // A read and a send with no frame built put the same commands on the wire as with every
    // frame built, and what the read took in is on the technologies page when it is shown.
    // The 13.56 MHz bits of pages the tool does not show yet survive both.
    void unbuiltFramesSameWire()
    {
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("store.txt"));
        WriteAll(state, "04207F\n044004\n");
        QStringList wire[2];
        for (int built = 0; built < 2; ++built) {
            TWindowRig rig;
            rig.form.FormCreate({});
            QVERIFY(rig.connect({"--state", state, "--dump"}));
            if (built)
                rig.showAllPages();
            rig.form.ReadClick();
            rig.form.SendClick();
            QCOMPARE(rig.prompts.messageTexts(), (QStringList{kDoneRead, kDoneSent}));
            QVERIFY(!ConfigModified);
            wire[built] = Received(rig.sim.process());
            if (!built) {
                for (int i = TFormMain::catBle; i <= TFormMain::catSettings; ++i)
                    QVERIFY2(!rig.form.PageFrame(i), qPrintable(QString::number(i)));
                QVERIFY(rig.lowFreq()->CheckEM4200->isChecked());
                QVERIFY(rig.lowFreq()->CheckICLASS->isChecked());
                QVERIFY(!ConfigModified);
            }
        }
        QCOMPARE(wire[0], wire[1]);
        QCOMPARE(wire[0].filter(QRegularExpression("^0420")), (QStringList{"0420", "04207F"}));
        QCOMPARE(wire[0].last(), QStringLiteral("02F1"));
    }

    // The state icon of a page whose frame is not built switches the page as it would with
    // the frame: the icon follows, the configuration is modified, and the frame built later
    // shows the switched page.
    void stateIconOfUnbuiltPage()
    {
        TWindowRig rig;
        rig.form.FormCreate({});
        const int before = rig.form.ListViewCategories->ItemStateIndex(TFormMain::catOtherIds);
        QVERIFY(before == 0 || before == 1);
        QVERIFY(!ConfigModified);

        rig.form.StateImageClick(TFormMain::catOtherIds);
        QVERIFY(!rig.form.PageFrame(TFormMain::catOtherIds));
        QCOMPARE(rig.form.ListViewCategories->ItemStateIndex(TFormMain::catOtherIds), 1 - before);
        QVERIFY(ConfigModified);

        rig.form.SelectPage(TFormMain::catOtherIds);
        QVERIFY(rig.form.PageFrame(TFormMain::catOtherIds));
        QCOMPARE(rig.form.CategoryList[TFormMain::catOtherIds].frame->GetState(), 1 - before);
        QCOMPARE(rig.form.ListViewCategories->ItemStateIndex(TFormMain::catOtherIds), 1 - before);
    }

    // READ: the lock query, the list, the replies in the page's controls, "Done.".
    void readShowsReaderSettings()
    {
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("store.txt"));
        WriteAll(state, "044004\n042008\n");
        TWindowRig rig;
        rig.form.FormCreate({});
        QVERIFY(rig.connect({"--state", state, "--dump"}));
        rig.lowFreq()->CheckOrvanTK40->setChecked(true);
        QVERIFY(ConfigModified);

        rig.form.ReadClick();
        QCOMPARE(rig.prompts.messageTexts(), QStringList{kDoneRead});
        QVERIFY(!ConfigModified);
        QVERIFY(rig.lowFreq()->CheckEM4200->isChecked());
        QVERIFY(!rig.lowFreq()->CheckOrvanQB->isChecked());
        QVERIFY(!rig.lowFreq()->CheckOrvanTK40->isChecked());
        QVERIFY(rig.lowFreq()->CheckICLASS->isChecked());
        // The lock query, then the list every page asks for (the shared byte once).
        QCOMPARE(Received(rig.sim.process()), QStringList{"01FE"} + rig.form.Session().BuildReadList());
    }

    // FILE → "Compare with reader…" lists the edited field against what the reader holds, leaves
    // the edit and the modified flag alone, writes nothing to the reader, and shows the page.
    void compareWithReader()
    {
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("store.txt"));
        WriteAll(state, "044004\n042008\n");
        TWindowRig rig;
        rig.form.FormCreate({});
        QVERIFY(rig.connect({"--state", state, "--dump"}));
        rig.lowFreq()->CheckOrvanTK40->setChecked(true);
        QVERIFY(ConfigModified);
        rig.form.SelectPage(TFormMain::catSettings);
        QVERIFY(rig.form.mnuFileCompare->isEnabled());

        QStringList lines;
        modal::whenShown([&lines](QWidget *w) {
            auto *dialog = qobject_cast<TFormCompare *>(w);
            if (!dialog)
                return;
            QTreeWidget *list = dialog->List();
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                const QTreeWidgetItem *item = list->topLevelItem(i);
                lines << item->text(0) + " / " + item->text(1);
                if (item->text(0) == QLatin1String("OTHER ID TYPES"))
                    list->setCurrentItem(list->topLevelItem(i));
            }
            dialog->GoToSelected();
        });
        rig.form.mnuFileCompare->trigger();
        QVERIFY2(lines.contains(QStringLiteral("OTHER ID TYPES / Enable reading PROX-LF cards")), qPrintable(lines.join('|')));
        QCOMPARE(rig.form.ActivePage(), int(TFormMain::catOtherIds));
        QVERIFY(rig.lowFreq()->CheckOrvanTK40->isChecked());
        QVERIFY(ConfigModified);
        QVERIFY(rig.prompts.messageTexts().isEmpty());
        QVERIFY(!Received(rig.sim.process()).contains(QStringLiteral("02F1")));
    }

    // The window's comparison lists the Wiegand and the magstripe "Left aligned" both when both
    // differ from the reader, as two lines of the output page.
    void compareListsSameCaptionTwice()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath(QStringLiteral("outputs.rcf"));
        {
            THeadlessPages pages;
            TConfigSession session;
            session.SetPages(pages.Pages(), pages.SettingsPage());
            session.InitAllPages(true);
            TMemIniFile ini;
            ini.SetStrings({"[FrameWiegand]", "DataBitLength=32", "DataAlignLeft=1", "[FrameMagstripe]",
                            "DataBitLength=32", "DataAlignLeft=1"});
            session.LoadAllPages(ini);
            QVERIFY(SaveDocument(session, doc));
        }
        TWindowRig rig;
        rig.form.FormCreate({doc});
        QVERIFY(rig.connect({"--dump"}));

        QStringList lines;
        modal::whenShown([&lines](QWidget *w) {
            auto *dialog = qobject_cast<TFormCompare *>(w);
            if (!dialog)
                return;
            QTreeWidget *list = dialog->List();
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                const QTreeWidgetItem *item = list->topLevelItem(i);
                lines << item->text(0) + " / " + item->text(1) + ": " + item->text(2) + " | " + item->text(3);
            }
            dialog->reject();
        });
        rig.form.mnuFileCompare->trigger();
        QCOMPARE(lines.count(QStringLiteral("WIEGAND/MAGSTRIPE / Left aligned: on | off")), 2);
        QVERIFY2(lines.contains(QStringLiteral("WIEGAND/MAGSTRIPE / Length in bits: 32 (0x20) | 0")), qPrintable(lines.join('|')));
    }

    // The same document sent by the window and by zentactl reaches the reader as the same list.
    void sameListAsZentactl()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath(QStringLiteral("site.rcf"));
        WriteSampleDocument(doc);

        QStringList fromWindow;
        {
            TWindowRig rig;
            rig.form.FormCreate({doc});  // a document named on the command line
            QVERIFY(rig.connect({"--dump"}));
            rig.form.SendClick();
            QCOMPARE(rig.prompts.messageTexts(), QStringList{kDoneSent});
            fromWindow = Received(rig.sim.process());
            QVERIFY(DocumentFileName.isEmpty());
        }

        TReaderSimProcess sim;
        QVERIFY(sim.start({"--dump"}));
        const QString zentactl = ToolProgram(QStringLiteral("zentactl"));
        if (zentactl.isEmpty())
            QFAIL("zentactl is not built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
        QProcess ctl;
        ctl.start(zentactl, {"send", doc, "--port", sim.device()});
        QVERIFY(ctl.waitForFinished(30000));
        QCOMPARE(ctl.exitCode(), 0);
        const QStringList fromCtl = Received(sim.process());

        QCOMPARE(fromWindow, fromCtl);
        QCOMPARE(fromWindow.first(), QStringLiteral("01FE"));
        QCOMPARE(fromWindow.last(), QStringLiteral("02F1"));
        QCOMPARE(fromWindow.filter(QRegularExpression("^0420")).size(), 1);
    }

    // The output pages (serial output, Wiegand, magstripe, LED) with every frame built send
    // the same list from the window as zentactl does from the same document, values a
    // person could not enter included.
    void outputPagesSameListAsZentactl()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath(QStringLiteral("output.rcf"));
        {
            THeadlessPages pages;
            TConfigSession session;
            session.SetPages(pages.Pages(), pages.SettingsPage());
            session.InitAllPages(true);
            TMemIniFile ini;
            ini.SetStrings({"[FrameSerial]", "AddType=0", "ConvertToDecimal=1", "DataAlignLeft=1", "DataBitLength=0",
                            "DataBitOffset=9", "Prefix=<STX><ETX>0123456789", "Suffix=<cr><LF>",
                            "[FrameWiegMags]", "WiegandEnabled=1", "MagstripeEnabled=1",
                            "[FrameWiegand]", "AddParity=1", "DataBitLength=26", "PrefixBitLength=20", "Prefix=70000",
                            "SuffixBitLength=0", "Suffix=5", "FacilityCodeBitLength=8", "FacilityCode=200",
                            "[FrameMagstripe]", "Enabled=1", "DataBitLength=42", "DataBitOffset=9", "AmbleClocks=3",
                            "Prefix=0123456789abcdef99", "Suffix=ab",
                            "[FrameLedCtrl]", "LedMode=7", "LedFuncGrn=255", "LedFuncBuz=6", "LedDimming=180",
                            "OSDPIdleColor=12"});
            session.LoadAllPages(ini);
            QVERIFY(SaveDocument(session, doc));
        }

        QStringList fromWindow;
        {
            TWindowRig rig;
            rig.form.FormCreate({doc});
            QVERIFY(rig.connect({"--dump"}));
            rig.showAllPages();
            rig.form.SendClick();
            QCOMPARE(rig.prompts.messageTexts(), QStringList{kDoneSent});
            fromWindow = Received(rig.sim.process());
        }
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--dump"}));
        const TToolRun r = RunTool(QStringLiteral("zentactl"), {"send", doc, "--port", sim.device()});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QStringList fromCtl = Received(sim.process());

        QCOMPARE(fromWindow, fromCtl);
        const QStringList output = fromWindow.filter(QRegularExpression("^(0501|0502|0503|0201)"));
        QCOMPARE(output, (QStringList{
                             "0501070000" "0A" "02033031323334353637" "02" "0D0A" + QString(16, '0'),
                             "0502" "03" "00" "1A" "00" "10" "FFFF" "00" "0000" "08" "00C8",
                             "0503" "06" "10" "0028" "08" "10" "0123456789ABCDEF" "02" "AB00",
                             "0201" "80" "C3" "00" "80" "02" "646464" "0C",
                         }));
    }

    // FILE menu: Save as names the file in the caption; New keeps the name; Open reads it back.
    void fileMenu()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath(QStringLiteral("mine.rcf"));
        TWindowRig rig;
        rig.form.FormCreate({});
        rig.lowFreq()->CheckAWID->setChecked(true);

        rig.prompts.answerFile(doc);
        rig.form.mnuFileSaveAs->trigger();
        QVERIFY(QFileInfo(doc).isFile());
        QVERIFY(rig.form.windowTitle().endsWith(QStringLiteral(" [%1]").arg(doc)));
        QVERIFY(!ConfigModified);

        rig.form.mnuFileNew->trigger();
        QVERIFY(!rig.lowFreq()->CheckAWID->isChecked());
        QVERIFY(rig.form.windowTitle().endsWith(QStringLiteral(" [%1]").arg(doc)));

        rig.prompts.answerFile(doc);
        rig.form.mnuFileOpen->trigger();
        QVERIFY(rig.lowFreq()->CheckAWID->isChecked());
        QVERIFY(rig.prompts.messageTexts().isEmpty());
        QCOMPARE(rig.prompts.shown.first().text, QStringLiteral("VOSK / ZENTA config file (*.rcf);;All files (*.*)"));
    }

    // What the user was editing survives a restart through the working document; the settings
    // file is written at exit.
    void workingDocumentAcrossRestart()
    {
        QTemporaryDir appData;
        {
            TWindowRig rig;
            qputenv("ZENTA_APPDATA_DIR", appData.path().toLocal8Bit());
            rig.form.FormCreate({});
            rig.lowFreq()->CheckHIDPROX->setChecked(true);
            rig.form.FormDestroy();
            QVERIFY(QFileInfo(DefaultDocumentName()).isFile());
            QVERIFY(QFileInfo(SettingsFileName()).isFile());
        }
        TWindowRig rig;
        qputenv("ZENTA_APPDATA_DIR", appData.path().toLocal8Bit());
        rig.form.FormCreate({});
        QVERIFY(rig.lowFreq()->CheckHIDPROX->isChecked());
        QVERIFY(!ConfigModified);
        QVERIFY(rig.prompts.messageTexts().isEmpty());
    }

    // The floating Send button stands for an edit not yet sent: an unlock with its password
    // notice and a baud rate dialog left with Cancel change nothing, an edit does.
    void floatingSendOnlyAfterAnEdit_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("password");
        QTest::newRow("unlocked reader") << QStringList{} << QString();
        QTest::newRow("password asked") << QStringList{"--password", "secret"} << QStringLiteral("secret");
    }
    void floatingSendOnlyAfterAnEdit()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, password);
        TWindowRig rig;
        rig.form.Hooks.SetupBaudrate = [&rig] { return rig.link.SetupBaudrate(); };
        rig.form.FormCreate({});
        QVERIFY(rig.connect(simArgs));
        rig.form.SelectPage(TFormMain::catOtherIds);
        QVERIFY(!ConfigModified);

        if (!password.isEmpty())
            rig.prompts.answerInput(password);
        rig.prompts.answerSelect(0, false);  // the baud rate list, left with Cancel
        rig.form.mnuSetupBaudrate->trigger();
        QVERIFY(rig.prompts.messageTexts().isEmpty());
        QCOMPARE(rig.prompts.shown.size(), password.isEmpty() ? 1 : 2);
        QVERIFY(!ConfigModified);
        QVERIFY(!rig.form.btnSend2->isVisibleTo(&rig.form));

        rig.lowFreq()->CheckAWID->setChecked(!rig.lowFreq()->CheckAWID->isChecked());
        QVERIFY(ConfigModified);
        QVERIFY(rig.form.btnSend2->isVisibleTo(&rig.form));

        // An edit made before the notice stays an edit.
        if (!password.isEmpty())
            rig.prompts.answerInput(password);
        rig.prompts.answerSelect(0, false);
        rig.form.mnuSetupBaudrate->trigger();
        QVERIFY(ConfigModified);
        QVERIFY(rig.form.btnSend2->isVisibleTo(&rig.form));
    }

    // A second READ while a read waits for the reader is ignored: the pages are not reset under
    // the running read, and every command goes out once.
    void secondReadIgnored()
    {
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("store.txt"));
        WriteAll(state, "04401F\n");
        TWindowRig rig;
        rig.form.FormCreate({});
        QVERIFY(rig.connect({"--state", state, "--dump", "--latency", "20"}));
        // The second press arrives once the page has taken its first reply.
        bool pressed = false;
        QObject::connect(&rig.link, &TCommLink::lineReceived, &rig.form, [&](const QString &line) {
            if (!pressed && line.startsWith(QLatin1String("0440"))) {
                pressed = true;
                QTimer::singleShot(0, &rig.form, [&] { rig.form.ReadClick(); });
            }
        });
        rig.form.ReadClick();
        QVERIFY(pressed);
        QCOMPARE(rig.prompts.messageTexts(), QStringList{kDoneRead});
        QVERIFY(rig.lowFreq()->CheckAWID->isChecked());
        // The lock query, then the list every page asks for (the shared byte once).
        QCOMPARE(Received(rig.sim.process()), QStringList{"01FE"} + rig.form.Session().BuildReadList());
    }

    // READ on a locked reader with the password question cancelled: the edit on the page and
    // the modified flag are still there, nothing else is said.
    void readCancelledKeepsEdits()
    {
        TWindowRig rig;
        rig.form.FormCreate({});
        QVERIFY(rig.connect({"--password", "secret", "--dump"}));
        rig.lowFreq()->CheckAWID->setChecked(true);
        rig.lowFreq()->EditFirstBlock->setValue(77);
        QVERIFY(ConfigModified);
        rig.prompts.cancelInput();

        rig.form.ReadClick();
        QCOMPARE(rig.prompts.shown.size(), 1);
        QCOMPARE(rig.prompts.shown.first().kind, QStringLiteral("input"));
        QVERIFY(rig.lowFreq()->CheckAWID->isChecked());
        QCOMPARE(rig.lowFreq()->EditFirstBlock->value(), 77);
        QVERIFY(ConfigModified);
        QCOMPARE(Received(rig.sim.process()), QStringList{"01FE"});
    }

    // SEND with an AID of half a byte in its edit: refused before the reader is touched, with
    // the page and the field named; with a whole AID the page goes out.
    void sendRefusesInvalidAID()
    {
        TWindowRig rig;
        rig.form.FormCreate({});
        QVERIFY(rig.connect({"--dump"}));
        rig.lowFreq()->CheckEMVCo->setChecked(true);
        rig.lowFreq()->EditSelectAID->setCurrentIndex(1);
        rig.lowFreq()->EditAID->setText(QStringLiteral("ABC"));

        rig.form.SendClick();
        const QStringList shown = rig.prompts.messageTexts();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(QLatin1String("Error: ")), qPrintable(shown.first()));
        QVERIFY2(shown.first().contains(QLatin1String("page OTHER ID TYPES, field \"AID\" (EMV_AID=ABC)")),
                 qPrintable(shown.first()));
        QVERIFY(Received(rig.sim.process()).isEmpty());

        rig.prompts.shown.clear();
        rig.lowFreq()->EditAID->setText(QStringLiteral("ABCD"));
        rig.form.SendClick();
        QCOMPARE(rig.prompts.messageTexts(), QStringList{kDoneSent});
        QCOMPARE(Received(rig.sim.process()).filter(QRegularExpression("^0427A102ABCD")).size(), 1);
    }

    // SEND to a reader that asked for its password, with no password on the settings page:
    // the window asks before the password is removed; No sends nothing, Yes sends it all.
    void sendAsksBeforeRemovingPassword_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("sent");
        QTest::newRow("No") << int(mrNo) << false;
        QTest::newRow("Yes") << int(mrYes) << true;
    }
    void sendAsksBeforeRemovingPassword()
    {
        QFETCH(int, answer);
        QFETCH(bool, sent);
        TWindowRig rig;
        rig.form.FormCreate({});
        QVERIFY(rig.connect({"--password", "4711", "--dump"}));
        rig.prompts.answerInput(QStringLiteral("4711"));
        rig.prompts.answerMessage(answer);

        rig.form.SendClick();
        QStringList questions;
        for (const auto &s : rig.prompts.shown)
            if (s.type == TMsgType::Confirmation)
                questions << s.text;
        QCOMPARE(questions, QStringList{QStringLiteral("This configuration has no password: sending it removes the "
                                                       "reader's configuration password. Continue?")});
        const QStringList received = Received(rig.sim.process());
        if (sent) {
            QCOMPARE(rig.prompts.messageTexts().last(), kDoneSent);
            QCOMPARE(received.filter(QRegularExpression("^0200")), QStringList{"0200"});
        } else {
            QCOMPARE(received, (QStringList{"01FE", "01FF4711"}));
            QVERIFY(!rig.prompts.messageTexts().contains(kDoneSent));
        }
    }

    void factoryResetAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("reset");
        QTest::newRow("No") << int(mrNo) << false;
        QTest::newRow("Yes") << int(mrYes) << true;
    }
    // The factory reset asks first, naming what is lost and the reader; No sends nothing and
    // leaves the pages alone; Yes resets and says so.
    void factoryResetAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, reset);
        TWindowRig rig;
        rig.form.FormCreate({});
        QVERIFY(rig.connect({"--dump"}));
        const bool factory = rig.lowFreq()->CheckOrvanTK40->isChecked();
        rig.lowFreq()->CheckOrvanTK40->setChecked(!factory);
        QVERIFY(ConfigModified);
        rig.prompts.answerMessage(answer);

        rig.form.mnuResetFactory->trigger();
        QVERIFY(!rig.prompts.shown.isEmpty());
        const auto question = rig.prompts.shown.first();
        QCOMPARE(question.type, TMsgType::Warning);
        QCOMPARE(question.buttons, mbYes | mbNo);
        QVERIFY(question.text.startsWith(QLatin1String("Reset the configuration of the reader to factory defaults?")));
        QVERIFY2(question.text.contains(QLatin1String("Reader: ZENTA firmware v1.74")), qPrintable(question.text));
        QVERIFY2(question.text.contains(rig.sim.device()), qPrintable(question.text));
        const QStringList received = Received(rig.sim.process());
        if (reset) {
            QCOMPARE(received, (QStringList{"01FE", "02FC"}));
            QCOMPARE(rig.prompts.shown.size(), 2);
            QVERIFY(rig.prompts.shown.last().text.startsWith(QLatin1String("Done.\r\rConfiguration of the reader reset to factory defaults")));
            QCOMPARE(rig.lowFreq()->CheckOrvanTK40->isChecked(), factory);
            QVERIFY(!ConfigModified);
        } else {
            QCOMPARE(received, QStringList());
            QCOMPARE(rig.prompts.shown.size(), 1);
            QCOMPARE(rig.lowFreq()->CheckOrvanTK40->isChecked(), !factory);
            QVERIFY(ConfigModified);
        }
    }

    // After a READ the settings page holds the password the unlock learned: SEND keeps it and
    // asks nothing.
    void sendAfterReadKeepsPassword()
    {
        TWindowRig rig;
        rig.form.FormCreate({});
        QVERIFY(rig.connect({"--password", "4711", "--dump"}));
        rig.prompts.answerInput(QStringLiteral("4711"));
        rig.form.ReadClick();
        rig.form.SendClick();
        QCOMPARE(rig.prompts.messageTexts(), (QStringList{kDoneRead, kDoneSent}));
        QCOMPARE(Received(rig.sim.process()).filter(QRegularExpression("^0200")), QStringList{"02004711"});
    }
};

ZTEST_REGISTER(TestFlowsWindow)
#include "tst_flowswindow.moc"
