#pragma once
// The main window and the controller that ties the tool together: the category list with the
// pages, the six big buttons and their menus, the status lines, the user modes, the start-up
// prompts and the automatic software update check. It drives the pages only through IMyFrame.
#include "app/UConfigFlows.h"
#include "app/ui/UCommandLine.h"

#include <QIcon>
#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class IMyFrame;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class TConfigFrame;
class TLazyPage;
class TListView;
class TVersionInfo;

// One entry of the category list.
struct TSettingsCategory {
    QString description;        // caption of the list item
    int imageid = 0;            // index of the category (and of its tab sheet)
    IMyFrame *frame = nullptr;  // the configuration page, or none
    QWidget *form = nullptr;    // the embedded window, or none
};

// What a category shows: a page (a widget that is also an IMyFrame), a page whose frame is
// built when first shown (a frame without a widget yet), or an embedded window.
struct TCategoryContent {
    IMyFrame *frame = nullptr;
    QWidget *widget = nullptr;  // the page's widget, or the window; none for a page built later
    bool isForm = false;        // a window made elsewhere (keeps its own font if it is the console)
};

// The windows that exist before the main window. Each one that is set is embedded in its
// category; a missing one is shown as an empty page.
struct TMainWindows {
    QWidget *FormTagList = nullptr;    // ID LIST (category 0)
    QWidget *FormDFU = nullptr;        // FIRMWARE UPDATE (13)
    QWidget *FormKeyUpdate = nullptr;  // KEY UPDATE (14)
    QWidget *FormComm = nullptr;       // CONSOLE (15), the communication log
};

// Where the main window calls the parts that are built on top of it. Every hook may stay empty;
// an empty hook does nothing (a query gives the neutral answer noted at each hook).
struct TMainHooks {
    // ---- Link: connection and identification
    std::function<bool(bool verbose)> OpenComm;  // empty: false
    std::function<void()> CloseComm;
    std::function<QString()> GetComPort;         // empty: ""
    std::function<void(const QString &)> SetComPort;
    std::function<int()> SetupBaudrate;          // 1 changed, -1 failed, 0 nothing done
    std::function<int()> SetupDeviceAddr;
    // Decodes identity and lock replies; runs first in OnReceive, before the pages see the reply.
    std::function<void(int cmd, const QString &args, const uint8_t *buf, int buflen)> DecodeReply;

    // ---- Configuration flows
    std::function<bool(bool update, bool accept_noreply)> UnlockConfig;  // empty: false
    std::function<void()> ReadConfiguration;
    std::function<void()> SendConfiguration;
    std::function<void()> ResetConfigPassword;
    std::function<bool()> ResetToFactory;     // true when the reader took "02FC"; empty: false
    std::function<bool()> FlowRunning;  // a flow waits for the reader; empty: false

    // ---- Documents and settings
    std::function<void()> FileNew;
    std::function<void()> FileOpen;
    std::function<void()> FileSave;
    std::function<void()> FileSaveAs;
    std::function<void()> CompareWithReader;    // FILE → "Compare with reader…"
    std::function<void()> LoadSettings;          // start: the application settings file
    std::function<void()> SaveSettings;          // end: the application settings file
    std::function<void()> LoadWorkingDocument;   // start: the working document
    std::function<void()> SaveWorkingDocument;   // end: the working document
    std::function<void(const QString &path)> LoadDocument;  // a document named on the command line

    // ---- Firmware, module and key updates
    std::function<int(uint8_t readerType)> RecommendedFirmware;  // empty: 0 (never recommended)
    std::function<void(bool)> DfuUpdateFile;
    std::function<void()> DfuStartDownload;
    // Runs the module update of the command line (mode 1 Bluetooth, 2 LEGIC); 1 = success.
    std::function<int(int mode, const QString &file)> RunModuleUpdate;
    std::function<void()> KeyUpdateUI;

    // ---- Software update
    std::function<int()> CheckSoftwareVersion;   // 0 newer available, 1 up to date, 2 failed
    std::function<bool(const QString &target)> DownloadSoftwareUpdate;
    // Whether the last download failed because the user cancelled it (empty: never).
    std::function<bool()> DownloadCancelled;
    std::function<bool(const QString &path)> StartInstaller;
    // The usage report after a send: whether it is on (empty: off) and switching it.
    std::function<bool()> ReportUsageEnabled;
    std::function<void(bool on)> SetReportUsage;
};

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    enum Category {
        catIdList = 0, catBle, catNfc, catQrCode, catDesfire, catMifare, catLegic, catWallet,
        catOtherIds, catRs485, catWiegMags, catLedBuzzer, catSettings, catFirmware, catKeyUpdate,
        catConsole, CategoryCount
    };
    // Group numbers of the category list.
    enum Group { grpView = 0, grpSettings = 1, grpIdentification = 2, grpOutput = 3, grpMiscellaneous = 4 };

    static const char *const ApplicationTitle;  // "ZENTA CONFIGURATION TOOL"
    // The factory reset's question and its message afterwards ("%1": ReaderDescription).
    static const char *const kResetFactoryQuestion;
    static const char *const kResetFactoryDone;
    // The smallest window at which nothing is cut (the list and the pages scroll).
    static const QSize MinimumWindowSize;

    explicit TFormMain(QWidget *parent = nullptr);
    ~TFormMain() override;

    TMainWindows Windows;  // set before FormCreate
    TMainHooks Hooks;      // set before FormCreate (the start-up uses some of them)

    // The start-up of the window: state, categories, settings, pages, working document,
    // command line, update timer. `params` are the program's parameters after its name.
    void FormCreate(const QStringList &params);
    // Saves the pages into the working document and writes the settings (once).
    void FormDestroy();

    // ---- Categories and pages
    std::vector<TSettingsCategory> CategoryList;
    // The pages in category order (categories without a page left out).
    QList<IMyFrame *> Frames() const;
    // The frame of category `index` once it has been built (it is built the first time its
    // category is shown); null before that and for categories without a registered page.
    TConfigFrame *PageFrame(int index) const;
    // The flows over the pages, in category order: the one copy of every loop over all pages
    // and of the reply fan-out.
    TConfigSession &Session() { return FSession; }
    void SelectPage(int pageindex);
    int ActivePage() const { return FActivePage; }
    bool CategoryShown(int index) const;
    void InitAllPages(bool force);
    void AllConfig2Controls();
    void AllControls2Config();

    // ---- Reader events
    void OnReceive(int cmd, const QString &args, const uint8_t *buf, int buflen);
    void OnConnect();
    void OnDisconnect();
    // The link's report that the polled reader stopped answering (true) or answers again.
    void SetReaderSilent(bool silent);
    void OnInputChanged(IMyFrame *sender);
    bool UnlockConfig(bool update, bool accept_noreply);

    void UpdateUI();

    // ---- Start-up prompts (tag 1 after connecting, tag 2 the reader restarted)
    void StartStartupTimer(int tag);
    void StartupTimerTimer();
    int StartupTag() const { return FStartupTag; }

    // ---- Commands of the buttons and menus
    void UserModeClick(int tag);
    void ConnectClick();
    void DisconnectClick();
    void SendClick();
    void ReadClick();
    void SetupBaudrateClick();
    void SetupDeviceAddrClick();
    void ResetPasswordClick();
    // Asks first (what is reset, on which reader) and says when it is done.
    void ResetFactoryClick();
    // The connected reader as the factory reset question names it: model, firmware, serial
    // number and port.
    QString ReaderDescription() const;
    void AboutClick();
    void CheckSoftwareUpdate(bool verbose);
    void StateImageClick(int index);

    // ---- Settings owned here
    bool AutoUpdateCheck() const { return FAutoUpdateCheck; }
    void SetAutoUpdateCheck(bool on) { FAutoUpdateCheck = on; }
    const TCommandLine &CommandLine() const { return FCommandLine; }
    // The exit code of the program: 1 after a successful module update from the command line.
    int ApplicationTag = 0;

    // Where the floating Send button goes in a client area of `client` for a button of `panel`.
    static QPoint SendButtonPos(const QSize &client, const QSize &panel);
    void PlaceSendButton();
    // Row height of the category list: CategoryRowHeight where the window is tall enough,
    // less (not below MinimumCategoryRowHeight) where every entry would not fit otherwise.
    void FitCategoryRows();
    static constexpr int CategoryRowHeight = 40;
    static constexpr int MinimumCategoryRowHeight = 28;

    // ---- Controls
    QToolButton *btnFile = nullptr;
    QToolButton *btnConnect = nullptr;
    QToolButton *btnOptions = nullptr;
    QToolButton *btnSend = nullptr;
    QToolButton *btnRead = nullptr;
    QToolButton *btnHelp = nullptr;
    QPushButton *btnSend2 = nullptr;
    QLabel *LabelConnectionState = nullptr;
    QLabel *LabelFirmwareInfo = nullptr;
    TListView *ListViewCategories = nullptr;
    QTabWidget *PageControl = nullptr;

    QMenu *PopupMenuFile = nullptr;
    QMenu *PopupMenuOptions = nullptr;
    QMenu *PopupMenuUserMode = nullptr;
    QMenu *PopupMenuHelp = nullptr;
    QAction *mnuFileNew = nullptr;
    QAction *mnuFileOpen = nullptr;
    QAction *mnuFileSave = nullptr;
    QAction *mnuFileSaveAs = nullptr;
    QAction *mnuFileCompare = nullptr;
    QAction *mnuFileExit = nullptr;
    QAction *mnuUserSimple = nullptr;
    QAction *mnuUserAdvanced = nullptr;
    QAction *mnuUserOrvan = nullptr;
    QAction *mnuCheckUpdate = nullptr;
    QAction *mnuReportUsage = nullptr;  // checked: send the usage report after a send
    QAction *mnuSendConfig = nullptr;
    QAction *mnuReadConfig = nullptr;
    QAction *mnuSetupBaudrate = nullptr;
    QAction *mnuSetupDeviceAddr = nullptr;
    QAction *mnuResetPassword = nullptr;
    QAction *mnuResetFactory = nullptr;
    QAction *mnuAbout = nullptr;
    QAction *actConnect = nullptr;     // F2
    QAction *actDisconnect = nullptr;  // Shift+F2
    QAction *actSend = nullptr;        // F3: the options menu entry "Send configuration to reader"
    QAction *actRead = nullptr;        // F4: the entry "Read configuration from reader"

    QTimer *AutoUpdateTimer = nullptr;
    QTimer *StartupTimer = nullptr;

    std::unique_ptr<TVersionInfo> VersionInfo;

protected:
    // Makes the content of category `index`. The one place that knows which page or window
    // belongs to which category.
    virtual TCategoryContent CreateCategoryContent(int index);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    void CreateMenus();
    void CreateCategories();
    void DoSelectPage(int pageindex);
    void UpdateUIOnce();
    void FormShow();
    void ShowMenuBelow(QToolButton *button, QMenu *menu);
    void UpdateUserModeChecks();
    void UpdateReportUsageCheck();
    QWidget *PageWidget(int index) const;
    // Builds the frame of category `index` if it has none yet and puts it on its sheet.
    void EnsurePageBuilt(int index);

    int FActivePage = -1;
    bool FAutoUpdateCheck = true;
    bool FCheckingUpdate = false;
    int FStartupTag = 0;
    bool FShownOnce = false;
    bool FDestroyed = false;
    int FUpdateDepth = 0;
    bool FUpdatePending = false;
    bool FReaderSilent = false;
    TCommandLine FCommandLine;
    QActionGroup *FUserModeGroup = nullptr;
    QWidget *FPageArea = nullptr;
    class QVBoxLayout *FPageLayout = nullptr;
    TConfigSession FSession;
    // Pages of the registry whose frames are built when first shown, by category (null where
    // the category holds something else).
    std::vector<std::unique_ptr<TLazyPage>> FLazyPages;
    // The category images, drawn once for the list and the sheets' tabs.
    QList<QIcon> FCategoryImages;
    QIcon FConnectIcon;
    QIcon FDisconnectIcon;
};
