// The ZENTA configuration tool: the desktop program.
#include "app/UDocuments.h"
#include "app/ui/UCommandLine.h"
#include "app/ui/UMain.h"
#include "app/ui/UMainLink.h"
#include "app/ui/UMainFlows.h"
#include "app/ui/UMainUpdate.h"
#include "app/ui/UStyle.h"
#include "dialogs/ui/UQtPrompts.h"
#include "firmware/UModuleUpdate.h"
#include "firmware/ui/UDFU.h"
#include "firmware/ui/URN4020.h"
#include "firmware/ui/USM6300.h"
#include "ident/ui/UTagList.h"
#include "keys/ui/UKeyUpdate.h"
#include "link/UComm.h"
#include "link/ui/UComm.h"
#include "link/ui/USelCom.h"
#include "pages/UMyFrame.h"
#include "pages/ui/UConfigBluetooth.h"
#include "update/UVersionUpdate.h"
#include "util/UGlobals.h"
#include "util/UVersionInfo.h"
#include "util/UPrompts.h"
#include "util/UTools.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTextStream>
#include <QTimer>
#include <utility>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// Screenshots are taken without a person: every question gets its affirmative answer (Yes, OK),
// so the window shows the tool at work and no dialog is left open when the picture is taken.
// What would have been asked is printed.
class TUnattendedPrompts : public IPrompts {
public:
    int MessageDlg(const QString &text, TMsgType, int buttons, const QString &) override
    {
        qInfo("%s", qPrintable(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n'))));
        if (buttons & mbYes)
            return mrYes;
        if (buttons & mbOK)
            return mrOk;
        return DefaultAnswer(buttons);
    }
    bool InputQuery(const QString &, const QString &, QString &, bool) override { return false; }
    bool Select(const QString &, const QString &, const QStringList &, int &) override { return false; }
    bool GetKeyCode(const QString &, uint32_t, uint32_t &response) override
    {
        response = 0;
        return false;
    }
    bool OpenFileDialog(const QString &, const QString &, const QString &, QString &) override { return false; }
    bool SaveFileDialog(const QString &, const QString &, const QString &, QString &) override { return false; }
};

// The value of a "--name=value" switch of ours, empty when it is not given.
QString SwitchValue(const QStringList &params, const QString &name)
{
    const QString prefix = QStringLiteral("--") + name + QLatin1Char('=');
    QString value;
    for (const QString &p : params)
        if (p.startsWith(prefix))
            value = p.mid(prefix.size());
    return value;
}

// "--screenshot=FILE" (with "--screenshot-delay=MS", 1500 by default) saves a picture of the
// main window after the delay and ends the program: for documentation and for looking at the
// window on a machine without a display. "--screenshot-page=N" shows category N first (in
// Advanced mode for the update pages and the console).
// Without a person to answer, questions get their affirmative answer (TUnattendedPrompts).
bool ScheduleScreenshot(const QStringList &params, TFormMain *form)
{
    const QString file = SwitchValue(params, QStringLiteral("screenshot"));
    if (file.isEmpty())
        return false;
    bool delayGiven = false;
    int delay = SwitchValue(params, QStringLiteral("screenshot-delay")).toInt(&delayGiven);
    delay = delayGiven ? qBound(0, delay, 600000) : 1500;
    bool pageGiven = false;
    const int page = SwitchValue(params, QStringLiteral("screenshot-page")).toInt(&pageGiven);
    bool modeGiven = false;
    const int mode = SwitchValue(params, QStringLiteral("screenshot-mode")).toInt(&modeGiven);
    QTimer::singleShot(delay, form, [form, file, page, pageGiven, mode, modeGiven] {
        // Settings of the maker's mode (the digital wallet) are pictured without its password.
        if (modeGiven && mode >= 0 && mode <= 2) {
            UserMode = uint8_t(mode);
            form->UpdateUI();
            for (IMyFrame *f : form->Frames())
                f->SetState(0);
        }
        // The update pages and the console are Advanced mode's: the picture shows them there.
        if (pageGiven && !form->CategoryShown(page) && page >= TFormMain::catFirmware && page <= TFormMain::catConsole)
            form->UserModeClick(1);
        if (pageGiven && form->CategoryShown(page))
            form->SelectPage(page);
        QApplication::processEvents();
        if (!form->grab().save(file))
            qWarning("could not write %s", qPrintable(file));
        form->close();
    });
    return true;
}

// "--connect" connects at start as CONNECT does, with the saved link settings and a "port="
// switch instead of the port dialog (demonstrations, screenshots). Failures are shown.
void ScheduleConnect(const QStringList &params, TFormMain *form, TCommLink *link)
{
    if (!params.contains(QStringLiteral("--connect")))
        return;
    QTimer::singleShot(0, form, [form, link] {
        if (!TFormSelCom::IsPortName(link->GetComPort())) {
            Prompts().MessageDlg(QStringLiteral("Error: no serial port found (give one with port=)"), TMsgType::Error, mbOK);
            return;
        }
        ResetReaderIdentity();
        const auto dialog = std::exchange(link->Hooks.SelectCommPort, nullptr);
        link->OpenComm(true);
        link->Hooks.SelectCommPort = dialog;
        form->UpdateUI();
    });
}

// "--update-firmware=FILE" (with "--connect") starts the firmware update with FILE once the
// reader is connected and the start-up questions are answered: for demonstrations and for a
// picture of the page at work.
void ScheduleFirmwareUpdate(const QStringList &params, TFormMain *form, TFormDFU *dfu)
{
    const QString file = SwitchValue(params, QStringLiteral("update-firmware"));
    if (file.isEmpty())
        return;
    auto *timer = new QTimer(form);
    QObject::connect(timer, &QTimer::timeout, form, [form, dfu, file, timer] {
        if (!Connected || form->Session().Busy())
            return;
        timer->stop();
        timer->deleteLater();
        if (!form->CategoryShown(TFormMain::catFirmware))
            form->UserModeClick(1);
        form->SelectPage(TFormMain::catFirmware);
        dfu->EditBrowseFile->setText(file);
        dfu->EditSelectFile->setCurrentIndex(dfu->EditSelectFile->count() - 1);
        dfu->btnDownloadClick();
    });
    timer->start(500);
}

// "--help" and "--version" need no window: they print and end before anything asks for a
// display, so they work over ssh and in scripts.
bool PrintInfoAndExit(int argc, char **argv, int &exitCode)
{
    QStringList params;
    for (int i = 1; i < argc; ++i)
        params << QString::fromLocal8Bit(argv[i]);
    const bool help = WantsHelp(params);
    if (!help && !WantsVersion(params))
        return false;
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zenta-config"));
    QCoreApplication::setOrganizationName(QStringLiteral("ORVAN"));
    QTextStream out(stdout);
    if (help)
        out << CommandLineHelp(QDir::toNativeSeparators(GetAppDataFolder(QStringLiteral("ORVAN"), ProductName(), false)));
    else
        out << "zenta-config " << TVersionInfo().ProductVersion() << Qt::endl;
    out.flush();
    exitCode = 0;
    return true;
}

#ifdef Q_OS_UNIX
// Ctrl+C in the terminal and a stop signal (SIGTERM, as a desktop session or a service manager
// sends it) end the program the way the window's close box does, so the working document and
// the settings are written. The handler only writes the signal number into a socket; the event
// loop reads it on the UI thread. Each handler is installed once (SA_RESETHAND): a second
// Ctrl+C ends a program that hangs while stopping.
int gStopSocket[2] = {-1, -1};

void StopSignalHandler(int sig)
{
    const char c = char(sig);
    const ssize_t written = ::write(gStopSocket[0], &c, 1);
    (void)written;
}

void InstallStopSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gStopSocket) != 0)
        return;
    struct sigaction sa = {};
    sa.sa_handler = StopSignalHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// A signal that came before the event loop runs waits in the socket and is handled when the
// loop starts.
void StopOnSignal(TFormMain *form)
{
    if (gStopSocket[1] < 0)
        return;
    auto *notifier = new QSocketNotifier(gStopSocket[1], QSocketNotifier::Read, form);
    QObject::connect(notifier, &QSocketNotifier::activated, form, [form, notifier] {
        char c = 0;
        const ssize_t got = ::read(gStopSocket[1], &c, 1);
        (void)got;
        notifier->setEnabled(false);
        // Every event loop ends, also those of an open dialog or of a flow waiting for the
        // reader, and dialogs opened while they unwind close at once. Then the window closes
        // as if by its close box (the port is closed); the end of main saves the rest.
        QCoreApplication::exit(0);
        form->close();
    });
}
#else
void InstallStopSignals() {}
void StopOnSignal(TFormMain *) {}
#endif

} // namespace

int main(int argc, char **argv)
{
    int infoExit = 0;
    if (PrintInfoAndExit(argc, argv, infoExit))
        return infoExit;
    InstallStopSignals();

    QApplication app(argc, argv);
    ApplyLightStyle(app);
    QApplication::setApplicationName(QStringLiteral("zenta-config"));
    QApplication::setOrganizationName(QStringLiteral("ORVAN"));

    TQtPrompts prompts;
    SetPrompts(&prompts);

    // The windows the main window embeds come first, in the order the tool has always made
    // them, as far as this build has them: the communication log (which owns the link), the
    // firmware update page, the key update page, the ID list.
    auto *comm = new TFormComm;
    TCommLink *link = comm->Link();
    SetCommLink(link);
    auto *tagList = new TFormTagList;

    auto *keyUpdate = new TFormKeyUpdate;
    auto *dfu = new TFormDFU(link);

    auto *form = new TFormMain;
    prompts.SetParent(form);
    form->Windows.FormComm = comm;
    form->Windows.FormKeyUpdate = keyUpdate;
    form->Hooks.KeyUpdateUI = [keyUpdate] { keyUpdate->UpdateUI(); };
    keyUpdate->Hooks.LinkOpen = [link] { return link->IsOpen(); };
    keyUpdate->Hooks.UnlockConfig = [form](bool update, bool accept_noreply) { return form->UnlockConfig(update, accept_noreply); };
    // Ignore in the link's error dialog does not make a refused key update a success.
    keyUpdate->Hooks.Transmit = [link](const QString &cmd, int timo) {
        return link->TransmitCommand(cmd, timo, true) && link->LastCommandAccepted();
    };
    form->Windows.FormDFU = dfu;
    form->Windows.FormTagList = tagList;

    // The link and the main window meet here: replies and connection events go up, the
    // connection commands go down.
    AttachLink(*form, *link);

    // The configuration flows, the documents and the settings file behind the window's READ,
    // SEND, options and FILE entries; the link keeps its section of the settings file.
    TMainFlows flows;
    flows.Install(*form);
    AppSettings().Clients.append({[link](const TMemIniFile &F) { link->GetSettings(F); },
                                  [link](TMemIniFile &F) { link->PutSettings(F); }});
    AppSettings().Clients.append({[keyUpdate](const TMemIniFile &F) { keyUpdate->GetSettings(F); },
                                  [keyUpdate](TMemIniFile &F) { keyUpdate->PutSettings(F); }});

    // The software update check, the installer and the usage report after a send; the
    // report's switch and the server's address live in the settings file.
    AttachUpdate(*form);
    AppSettings().Clients.append({[](const TMemIniFile &F) { UpdateSettings().GetSettings(F); },
                                  [](TMemIniFile &F) { UpdateSettings().PutSettings(F); }});

    // The firmware update page: the recommendation, the list refresh, the update the start-up
    // question starts, and its file name in the settings.
    form->Hooks.RecommendedFirmware = [dfu](uint8_t type) { return dfu->RecommendedFirmware(type); };
    form->Hooks.DfuUpdateFile = [dfu](bool autoselect) { dfu->UpdateFile(autoselect); };
    form->Hooks.DfuStartDownload = [dfu] { dfu->btnDownloadClick(); };
    dfu->UnlockConfig = [form](bool update, bool accept_noreply) { return form->UnlockConfig(update, accept_noreply); };
    dfu->Reconnected = [form] { form->UpdateUI(); };
    // The module update windows, opened from the firmware page's links and from the Bluetooth
    // page.
    auto *rn4020 = new TFormRN4020(link, form);
    auto *sm6300 = new TFormSM6300(link, form);
    for (TFormModuleUpdate *w : {static_cast<TFormModuleUpdate *>(rn4020), static_cast<TFormModuleUpdate *>(sm6300)})
        w->UnlockConfig = [form](bool update, bool accept_noreply) { return form->UnlockConfig(update, accept_noreply); };
    auto openModule = [form](TFormModuleUpdate *w) {
        w->DoUpdateUI();
        w->exec();
        form->UpdateUI();
    };
    dfu->OpenRN4020 = [rn4020, openModule] { openModule(rn4020); };
    dfu->OpenSM6300 = [sm6300, openModule] { openModule(sm6300); };
    TFrameBluetooth::SetModuleUpdateHandler([rn4020, openModule] { openModule(rn4020); });
    dfu->DoUpdateUI();
    AppSettings().Clients.append({[dfu](const TMemIniFile &F) { dfu->GetSettings(F); },
                                  [dfu](TMemIniFile &F) { dfu->PutSettings(F); }});

    QStringList params = QCoreApplication::arguments();
    params.removeFirst();
    TUnattendedPrompts unattended;
    form->FormCreate(params);
    // A module update from the command line runs without a person: nothing may wait for a click.
    if (ModuleUpdateMode != 0)
        SetPrompts(&unattended);
    form->Hooks.RunModuleUpdate = [link, form](int mode, const QString &file) {
        return RunModuleUpdateAutomatic(mode, file, link,
                                        [form](bool update, bool accept_noreply) { return form->UnlockConfig(update, accept_noreply); });
    };
    // Without a port of this system in the settings or on the command line (a first start, or
    // settings from Windows on Linux), the first port there is.
    if (!TFormSelCom::IsPortName(link->GetComPort())) {
        const QString first = TFormSelCom::FirstAvailablePort();
        if (!first.isEmpty())
            link->SetComPort(first);
    }
    form->show();
    if (ScheduleScreenshot(params, form))
        SetPrompts(&unattended);
    ScheduleConnect(params, form, link);
    ScheduleFirmwareUpdate(params, form, dfu);
    StopOnSignal(form);

    app.exec();

    // The end of the main window: pages into the working document, settings written. The link
    // (inside the console window) goes with the main window, after it has stopped calling up.
    form->FormDestroy();
    const int exitCode = form->ApplicationTag;
    DetachLink(*link);
    form->Hooks = TMainHooks();
    SetPrompts(nullptr);
    delete form;
    SetCommLink(nullptr);
    return exitCode;
}
