#include "app/ui/UMain.h"

#include "app/UConfigFlows.h"
#include "app/ui/UEditCustCodes.h"
#include "app/ui/UIcons.h"
#include "app/ui/UMenuStyle.h"
#include "app/ui/UMyListView.h"
#include "app/ui/UStyle.h"
#include "dialogs/ui/UAbout.h"
#include "pages/UMyFrame.h"
#include "pages/UPageRegistry.h"
#include "pages/ui/UConfigAppl.h"
#include "pages/ui/UConfigFrame.h"
#include "pages/ui/UConfigLowFreq.h"
#include "pages/ui/UEmptyFrame.h"
#include "pages/ui/ULazyPage.h"
#include "pages/ui/UPageFrames.h"
#include "update/UVersionUpdate.h"
#include "util/CFunctions.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"
#include "util/UTools.h"
#include "util/UVersionInfo.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

const char *const TFormMain::ApplicationTitle = "ZENTA CONFIGURATION TOOL";
const QSize TFormMain::MinimumWindowSize(1024, 640);

namespace {

struct TCategoryDesign {
    const char *caption;
    int image;
    int group;
    const char *componentName;  // of the page, for categories that hold one
};

// The category list: captions, image numbers and groups, in list order.
const TCategoryDesign kCategories[TFormMain::CategoryCount] = {
    {"ID LIST", 11, TFormMain::grpView, nullptr},
    {"BLE", 3, TFormMain::grpIdentification, "FrameBluetooth"},
    {"NFC", 4, TFormMain::grpIdentification, "FrameNFC"},
    {"QR-CODE", 5, TFormMain::grpIdentification, "FrameBarcode"},
    {"DESFIRE", 6, TFormMain::grpIdentification, "FrameDesfire"},
    {"MIFARE", 7, TFormMain::grpIdentification, "FrameMifare"},
    {"LEGIC", 8, TFormMain::grpIdentification, "FrameLegic"},
    {"DIGITAL WALLET", 10, TFormMain::grpIdentification, "FrameApple"},
    {"OTHER ID TYPES", 8, TFormMain::grpIdentification, "FrameLowFreq"},
    {"RS485 OUTPUT", 9, TFormMain::grpOutput, "FrameSerial"},
    {"WIEGAND/MAGSTRIPE", 15, TFormMain::grpOutput, "FrameWiegMags"},
    {"LED/BUZZER", 2, TFormMain::grpOutput, "FrameLedCtrl"},
    {"SETTINGS", 1, TFormMain::grpMiscellaneous, "FrameApplSettings"},
    {"FIRMWARE UPDATE", 13, TFormMain::grpMiscellaneous, nullptr},
    {"KEY UPDATE", 14, TFormMain::grpMiscellaneous, nullptr},
    {"CONSOLE", 12, TFormMain::grpMiscellaneous, nullptr},
};

const QColor kLine(0xDA, 0xDD, 0xE1);

// Space around the page area's sheet.
constexpr int kPageMargin = 12;

const char *const kStyle = R"(
#PanelTop { background: white; border-bottom: 1px solid #DADDE1; }
#PanelTop QToolButton {
    border: none; border-radius: 6px; padding: 4px 6px; color: #2B3038; font-weight: bold;
    background: transparent;
}
#PanelTop QToolButton:hover { background: #F1F3F5; }
#PanelTop QToolButton:pressed { background: #E6E8EB; }
#PanelTop QToolButton:checked { background: #FF8700; color: white; }
#PanelTop QToolButton:disabled { color: #B8BCC2; }
#ListViewCategories { border: none; border-right: 1px solid #DADDE1; background: #F6F7F9; }
#PageArea { background: #ECEEF1; }
QTabWidget#PageControl::pane { border: 1px solid #D3D7DC; background: palette(window); top: -1px; }
QTabWidget#PageControl QTabBar::tab {
    min-width: 200px; height: 35px; padding: 0 12px; margin: 0;
    background: palette(window); color: #2B3038; font-weight: bold;
    border: 1px solid #D3D7DC; border-bottom: none; border-top: 3px solid #FF8700;
    border-top-left-radius: 4px; border-top-right-radius: 4px;
}
#PageScroll, #PageScroll > QWidget#qt_scrollarea_viewport { background: palette(window); }
#PanelStatus { background: #F1F3F5; border-top: 1px solid #DADDE1; }
#PanelStatus QLabel { color: #2B3038; }
#btnSend2 {
    background: #FF8700; color: white; font-weight: bold; border: none; border-radius: 6px;
    padding: 6px 22px;
}
#btnSend2:hover { background: #FF9A26; }
#btnSend2:pressed { background: #E67A00; }
)";

// A page sheet with room to scroll when the window is smaller than the page.
QWidget *wrapPage(QWidget *page)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setObjectName(QStringLiteral("PageScroll"));
    scroll->setWidgetResizable(true);
    scroll->setWidget(page);
    return scroll;
}

} // namespace

TFormMain::TFormMain(QWidget *parent) : QMainWindow(parent), VersionInfo(std::make_unique<TVersionInfo>())
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowIcon(icons::AppIcon());
    FSession.UpdateUI = [this] { UpdateUI(); };
    QFont f = font();
    f.setPointSize(WindowPointSize);
    setFont(f);
    CreateControls();
    CreateMenus();
    setStyleSheet(QString::fromLatin1(kStyle));
    // Room for every category of the maker's mode without scrolling, where the screen allows.
    QSize size(1200, 880);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize());
    // Below this the bar of buttons and the logo would be cut; the list and the pages scroll.
    setMinimumSize(MinimumWindowSize);
    resize(size.expandedTo(MinimumWindowSize));
}

TFormMain::~TFormMain()
{
    FormDestroy();
    TConfigFrame::SetUserModeChangedHandler({});
    TConfigFrame::SetSelectCategoryHandler({});
    TFrameApplSettings::SetCustCodeEditor({});
    // The pages and the list outlive this body by a moment (Qt deletes children afterwards);
    // nothing they do while going may call back into a window that is half gone.
    ListViewCategories->disconnect(this);
    for (IMyFrame *f : Frames())
        f->SetOnUpdateUI({});
}

void TFormMain::CreateControls()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("PanelClient"));
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The bar of big buttons.
    auto *top = new QFrame(central);
    top->setObjectName(QStringLiteral("PanelTop"));
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(10, 6, 10, 6);
    topLayout->setSpacing(4);
    const qreal dpr = devicePixelRatioF();
    auto makeButton = [&](const char *name, const QString &caption, icons::Button image) {
        auto *b = new QToolButton(top);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setIcon(icons::ButtonIcon(image, 28, dpr));
        b->setIconSize(QSize(28, 28));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFixedSize(132, 72);
        b->setFocusPolicy(Qt::NoFocus);
        topLayout->addWidget(b);
        return b;
    };
    btnFile = makeButton("btnFile", QStringLiteral("FILE"), icons::Button::File);
    btnConnect = makeButton("btnConnect", QStringLiteral("CONNECT"), icons::Button::Connect);
    FConnectIcon = btnConnect->icon();
    FDisconnectIcon = icons::ButtonIcon(icons::Button::Disconnect, 28, dpr);
    btnConnect->setCheckable(true);
    btnOptions = makeButton("btnOptions", QStringLiteral("OPTIONS"), icons::Button::Options);
    btnSend = makeButton("btnSend", QStringLiteral("SEND"), icons::Button::Send);
    btnRead = makeButton("btnRead", QStringLiteral("READ"), icons::Button::Read);
    btnHelp = makeButton("btnHelp", QStringLiteral("HELP"), icons::Button::Help);
    topLayout->addStretch(1);
    auto *logo = new QLabel(top);
    logo->setObjectName(QStringLiteral("ImageLogo"));
    logo->setPixmap(icons::Wordmark(dpr));
    topLayout->addWidget(logo, 0, Qt::AlignVCenter);
    topLayout->addSpacing(8);
    btnFile->setToolTip(QStringLiteral("File (Alt+F)"));
    btnOptions->setToolTip(QStringLiteral("Options (Alt+O)"));
    btnSend->setToolTip(QStringLiteral("Send configuration to reader (F3)"));
    btnRead->setToolTip(QStringLiteral("Read configuration from reader (F4)"));
    btnHelp->setToolTip(QStringLiteral("Help (Alt+H)"));
    outer->addWidget(top);

    // The category list and the page area.
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    ListViewCategories = new TListView(central);
    ListViewCategories->setObjectName(QStringLiteral("ListViewCategories"));
    // Wide enough for the longest caption in bold (the selected row) between its image and its
    // on/off switch, with the scroll bar of a short screen.
    ListViewCategories->setFixedWidth(324);
    ListViewCategories->SetItemHeight(CategoryRowHeight);
    ListViewCategories->BandColor = Qt::white;
    QPalette lp = ListViewCategories->palette();
    lp.setColor(QPalette::Base, QColor(0xF6, 0xF7, 0xF9));
    lp.setColor(QPalette::Text, QColor(0x2B, 0x30, 0x38));
    ListViewCategories->setPalette(lp);
    FCategoryImages = icons::CategoryImages(24, dpr);
    ListViewCategories->SetSmallImages(FCategoryImages, QSize(24, 24));
    ListViewCategories->SetStateImages(icons::StateImages(dpr));
    ListViewCategories->SetGroups({{grpView, QStringLiteral("View")},
                                   {grpSettings, QStringLiteral("Settings")},
                                   {grpIdentification, QStringLiteral("Identification")},
                                   {grpOutput, QStringLiteral("Output")},
                                   {grpMiscellaneous, QStringLiteral("Miscellaneous")}});
    ListViewCategories->SetGroupView(true);
    ListViewCategories->installEventFilter(this);
    middle->addWidget(ListViewCategories);

    auto *pageArea = FPageArea = new QWidget(central);
    pageArea->setObjectName(QStringLiteral("PageArea"));
    pageArea->setAttribute(Qt::WA_StyledBackground, true);
    auto *pageLayout = FPageLayout = new QVBoxLayout(pageArea);
    pageLayout->setContentsMargins(8, 12, 8, kPageMargin);
    PageControl = new QTabWidget(pageArea);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setDocumentMode(false);
    PageControl->setIconSize(QSize(24, 24));
    PageControl->tabBar()->setFocusPolicy(Qt::NoFocus);
    PageControl->tabBar()->setExpanding(false);
    // Only the active sheet shows its tab; a long caption ("WIEGAND/MAGSTRIPE") makes that tab
    // wider than the usual 200 pixels instead of being cut or scrolled.
    PageControl->tabBar()->setUsesScrollButtons(false);
    PageControl->tabBar()->setElideMode(Qt::ElideNone);
    pageLayout->addWidget(PageControl);
    middle->addWidget(pageArea, 1);
    outer->addLayout(middle, 1);

    // The two status lines.
    auto *status = new QFrame(central);
    status->setObjectName(QStringLiteral("PanelStatus"));
    auto *statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(12, 5, 12, 5);
    statusLayout->setSpacing(18);
    LabelConnectionState = new QLabel(status);
    LabelConnectionState->setObjectName(QStringLiteral("LabelConnectionState"));
    LabelConnectionState->setMinimumWidth(250);
    LabelFirmwareInfo = new QLabel(status);
    LabelFirmwareInfo->setObjectName(QStringLiteral("LabelFirmwareInfo"));
    LabelFirmwareInfo->installEventFilter(this);
    QFont sf = LabelConnectionState->font();
    sf.setPointSize(11);
    LabelConnectionState->setFont(sf);
    LabelFirmwareInfo->setFont(sf);
    statusLayout->addWidget(LabelConnectionState);
    statusLayout->addWidget(LabelFirmwareInfo, 1);
    status->setMinimumHeight(32);
    outer->addWidget(status);

    setCentralWidget(central);

    // The floating Send button, above everything at the lower right.
    btnSend2 = new QPushButton(QStringLiteral("Send"), this);
    btnSend2->setObjectName(QStringLiteral("btnSend2"));
    btnSend2->setIcon(icons::ButtonIcon(icons::Button::Send, 22, dpr).pixmap(QSize(22, 22), QIcon::Normal, QIcon::On));
    btnSend2->setIconSize(QSize(22, 22));
    btnSend2->setCursor(Qt::PointingHandCursor);
    btnSend2->setFocusPolicy(Qt::NoFocus);
    btnSend2->setFixedSize(150, 50);
    auto *shadow = new QGraphicsDropShadowEffect(btnSend2);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 70));
    btnSend2->setGraphicsEffect(shadow);
    btnSend2->hide();
    btnSend2->raise();

    connect(btnFile, &QToolButton::clicked, this, [this] { ShowMenuBelow(btnFile, PopupMenuFile); });
    connect(btnOptions, &QToolButton::clicked, this, [this] { ShowMenuBelow(btnOptions, PopupMenuOptions); });
    connect(btnHelp, &QToolButton::clicked, this, [this] { ShowMenuBelow(btnHelp, PopupMenuHelp); });
    connect(btnConnect, &QToolButton::clicked, this, [this] {
        if (Connected)
            DisconnectClick();
        else
            ConnectClick();
    });
    connect(btnSend, &QToolButton::clicked, this, &TFormMain::SendClick);
    connect(btnRead, &QToolButton::clicked, this, &TFormMain::ReadClick);
    connect(btnSend2, &QPushButton::clicked, this, &TFormMain::SendClick);
    // A page opens when the user selects its entry; the focus frame alone (which Qt puts on the
    // first entry when the list gets the focus) selects nothing.
    connect(ListViewCategories, &QListWidget::itemSelectionChanged, this, [this] {
        const auto sel = ListViewCategories->selectedItems();
        if (sel.size() == 1) {
            const int row = ListViewCategories->row(sel.first());
            if (row != FActivePage)
                SelectPage(row);
        }
    });
    connect(ListViewCategories, &TListView::StateImageClicked, this, &TFormMain::StateImageClick);

    AutoUpdateTimer = new QTimer(this);
    AutoUpdateTimer->setObjectName(QStringLiteral("AutoUpdateTimer"));
    AutoUpdateTimer->setInterval(1000);
    connect(AutoUpdateTimer, &QTimer::timeout, this, [this] {
        AutoUpdateTimer->stop();
        CheckSoftwareUpdate(false);
    });
    StartupTimer = new QTimer(this);
    StartupTimer->setObjectName(QStringLiteral("StartupTimer"));
    StartupTimer->setInterval(100);
    StartupTimer->setSingleShot(true);
    connect(StartupTimer, &QTimer::timeout, this, &TFormMain::StartupTimerTimer);
}

void TFormMain::CreateMenus()
{
    auto action = [this](QMenu *menu, const char *name, const QString &caption, const QKeySequence &key = {}) {
        auto *a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        if (menu)
            menu->addAction(a);
        addAction(a);  // keys work while the menu is closed
        return a;
    };

    PopupMenuFile = new QMenu(this);
    PopupMenuFile->setObjectName(QStringLiteral("PopupMenuFile"));
    mnuFileNew = action(PopupMenuFile, "mnuFileNew", QStringLiteral("New"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuFileOpen = action(PopupMenuFile, "mnuFileOpen", QStringLiteral("Open"), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFileSave = action(PopupMenuFile, "mnuFileSave", QStringLiteral("Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuFileSaveAs = action(PopupMenuFile, "mnuFileSaveAs", QStringLiteral("Save as ..."));
    mnuFileCompare = action(PopupMenuFile, "mnuFileCompare", QStringLiteral("Compare with reader…"));
    PopupMenuFile->addSeparator();
    mnuFileExit = action(PopupMenuFile, "mnuFileExit", QStringLiteral("Exit"), QKeySequence(Qt::ALT | Qt::Key_F4));

    PopupMenuOptions = new QMenu(this);
    PopupMenuOptions->setObjectName(QStringLiteral("PopupMenuOptions"));
    PopupMenuUserMode = new QMenu(QStringLiteral("User mode"), PopupMenuOptions);
    PopupMenuUserMode->setObjectName(QStringLiteral("mnuUserMode"));
    PopupMenuOptions->addMenu(PopupMenuUserMode);
    FUserModeGroup = new QActionGroup(this);
    FUserModeGroup->setExclusive(true);
    mnuUserSimple = action(PopupMenuUserMode, "mnuUserSimple", QStringLiteral("Simple"), QKeySequence(Qt::SHIFT | Qt::Key_F9));
    mnuUserAdvanced = action(PopupMenuUserMode, "mnuUserAdvanced", QStringLiteral("Advanced"), QKeySequence(Qt::Key_F9));
    mnuUserOrvan = action(PopupMenuUserMode, "mnuUserOrvan", QStringLiteral("Orvan"), QKeySequence(Qt::CTRL | Qt::Key_F9));
    int tag = 0;
    for (QAction *a : {mnuUserSimple, mnuUserAdvanced, mnuUserOrvan}) {
        a->setCheckable(true);
        a->setData(tag++);
        FUserModeGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { UserModeClick(a->data().toInt()); });
    }
    mnuCheckUpdate = action(PopupMenuOptions, "mnuCheckUpdate", QStringLiteral("Check for software update"));
    // The report sends reader data to the maker, so the user can switch it off.
    mnuReportUsage = action(PopupMenuOptions, "mnuReportUsage", QStringLiteral("Send usage report after sending"));
    mnuReportUsage->setCheckable(true);
    PopupMenuOptions->addSeparator();
    // F3 and F4 are the keys of these entries (shown in the menu) and work while it is closed;
    // the SEND and READ buttons run the same commands.
    mnuSendConfig = action(PopupMenuOptions, "mnuSendConfig", QStringLiteral("Send configuration to reader"),
                           QKeySequence(Qt::Key_F3));
    mnuReadConfig = action(PopupMenuOptions, "mnuReadConfig", QStringLiteral("Read configuration from reader"),
                           QKeySequence(Qt::Key_F4));
    PopupMenuOptions->addSeparator();
    mnuSetupBaudrate = action(PopupMenuOptions, "mnuSetupBaudrate", QStringLiteral("Setup baudrate"));
    mnuSetupDeviceAddr = action(PopupMenuOptions, "mnuSetupDeviceAddr", QStringLiteral("Setup OSDP device address"));
    PopupMenuOptions->addSeparator();
    mnuResetPassword = action(PopupMenuOptions, "mnuResetPassword", QStringLiteral("Reset configuration password"));
    mnuResetFactory = action(PopupMenuOptions, "mnuResetFactory", QStringLiteral("Reset configuration to factory defaults"));
    connect(PopupMenuOptions, &QMenu::aboutToShow, this, &TFormMain::UpdateUserModeChecks);
    connect(PopupMenuUserMode, &QMenu::aboutToShow, this, &TFormMain::UpdateUserModeChecks);
    connect(PopupMenuOptions, &QMenu::aboutToShow, this, &TFormMain::UpdateReportUsageCheck);

    PopupMenuHelp = new QMenu(this);
    PopupMenuHelp->setObjectName(QStringLiteral("PopupMenuHelp"));
    mnuAbout = action(PopupMenuHelp, "mnuAbout", QStringLiteral("About ..."));

    actConnect = action(nullptr, "actConnect", QStringLiteral("CONNECT"), QKeySequence(Qt::Key_F2));
    actDisconnect = action(nullptr, "actDisconnect", QStringLiteral("DISCONNECT"), QKeySequence(Qt::SHIFT | Qt::Key_F2));
    // One action per key: a second action with F3 or F4 would make the key ambiguous.
    actSend = mnuSendConfig;
    actRead = mnuReadConfig;

    for (QMenu *m : {PopupMenuFile, PopupMenuOptions, PopupMenuHelp})
        TMenuStyle::Apply(m);

    auto onKey = [this](const QKeySequence &key, QToolButton *button, QMenu *menu) {
        auto *sc = new QShortcut(key, this);
        connect(sc, &QShortcut::activated, this, [this, button, menu] { ShowMenuBelow(button, menu); });
    };
    onKey(QKeySequence(Qt::ALT | Qt::Key_F), btnFile, PopupMenuFile);
    onKey(QKeySequence(Qt::ALT | Qt::Key_O), btnOptions, PopupMenuOptions);
    onKey(QKeySequence(Qt::ALT | Qt::Key_H), btnHelp, PopupMenuHelp);

    connect(mnuFileNew, &QAction::triggered, this, [this] {
        if (Hooks.FileNew)
            Hooks.FileNew();
        UpdateUI();
    });
    connect(mnuFileOpen, &QAction::triggered, this, [this] {
        if (Hooks.FileOpen)
            Hooks.FileOpen();
        UpdateUI();
    });
    connect(mnuFileSave, &QAction::triggered, this, [this] {
        if (Hooks.FileSave)
            Hooks.FileSave();
        UpdateUI();
    });
    connect(mnuFileSaveAs, &QAction::triggered, this, [this] {
        if (Hooks.FileSaveAs)
            Hooks.FileSaveAs();
        UpdateUI();
    });
    connect(mnuFileCompare, &QAction::triggered, this, [this] {
        if (Hooks.CompareWithReader)
            Hooks.CompareWithReader();
        UpdateUI();
    });
    connect(mnuFileExit, &QAction::triggered, this, &QWidget::close);
    connect(mnuCheckUpdate, &QAction::triggered, this, [this] { CheckSoftwareUpdate(true); });
    connect(mnuReportUsage, &QAction::triggered, this, [this](bool on) {
        if (Hooks.SetReportUsage)
            Hooks.SetReportUsage(on);
        UpdateReportUsageCheck();
    });
    connect(mnuSendConfig, &QAction::triggered, this, &TFormMain::SendClick);
    connect(mnuReadConfig, &QAction::triggered, this, &TFormMain::ReadClick);
    connect(mnuSetupBaudrate, &QAction::triggered, this, &TFormMain::SetupBaudrateClick);
    connect(mnuSetupDeviceAddr, &QAction::triggered, this, &TFormMain::SetupDeviceAddrClick);
    connect(mnuResetPassword, &QAction::triggered, this, &TFormMain::ResetPasswordClick);
    connect(mnuResetFactory, &QAction::triggered, this, &TFormMain::ResetFactoryClick);
    connect(mnuAbout, &QAction::triggered, this, &TFormMain::AboutClick);
    connect(actConnect, &QAction::triggered, this, &TFormMain::ConnectClick);
    connect(actDisconnect, &QAction::triggered, this, &TFormMain::DisconnectClick);
}

void TFormMain::ShowMenuBelow(QToolButton *button, QMenu *menu)
{
    if (!button->isEnabled())
        return;
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TFormMain::UpdateUserModeChecks()
{
    mnuUserSimple->setChecked(UserMode == 0);
    mnuUserAdvanced->setChecked(UserMode == 1);
    mnuUserOrvan->setChecked(UserMode == 2);
}

void TFormMain::UpdateReportUsageCheck()
{
    mnuReportUsage->setEnabled(bool(Hooks.SetReportUsage));
    mnuReportUsage->setChecked(Hooks.ReportUsageEnabled && Hooks.ReportUsageEnabled());
}

// ---- Start and end ----------------------------------------------------------------------------

void TFormMain::FormCreate(const QStringList &params)
{
    // The reader state of a fresh start. ReaderModel is left alone: it comes from the settings.
    UserMode = 0;
    ConfigModified = false;
    ConfigLockState = 0;
    ReaderType = 0;
    FirmwareVersion = 0;
    ReaderCapabilities = 255;
    ReaderSerialValid = false;
    ReaderSerial.fill(0);
    BleModuleOk = true;
    BleVersion = 0;
    LegicModuleOk = true;
    LegicVersion = 0;
    Connected = false;
    DocumentFileName.clear();
    FAutoUpdateCheck = true;
    ModuleUpdateMode = 0;
    ModuleUpdateFile.clear();

    CreateCategories();
    // A double click on a page's advanced-mode hint switches to Advanced mode: the list then
    // shows the entries of that mode.
    TConfigFrame::SetUserModeChangedHandler([this] { UpdateUI(); });
    // A link on one page to the settings of another shows that category.
    TConfigFrame::SetSelectCategoryHandler([this](int category) { SelectPage(category); });
    // The customer-code editor draws with this window's list view and menus.
    TFrameApplSettings::SetCustCodeEditor(&TFormEditCustCodes::Execute);

    if (Hooks.LoadSettings)
        Hooks.LoadSettings();

    SelectPage(-1);

    InitAllPages(true);
    if (Hooks.LoadWorkingDocument)
        Hooks.LoadWorkingDocument();

    FCommandLine = ParseCommandLine(params);
    if (!FCommandLine.port.isEmpty() && Hooks.SetComPort)
        Hooks.SetComPort(FCommandLine.port);
    ModuleUpdateMode = FCommandLine.moduleUpdateMode;
    ModuleUpdateFile = FCommandLine.moduleUpdateFile;
    if (!FCommandLine.documentPath.isEmpty() && Hooks.LoadDocument)
        Hooks.LoadDocument(FCommandLine.documentPath);

    if (FAutoUpdateCheck && ModuleUpdateMode == 0)
        AutoUpdateTimer->start();
    UpdateReportUsageCheck();

    UpdateUI();
}

void TFormMain::FormDestroy()
{
    if (FDestroyed || CategoryList.empty())
        return;
    FDestroyed = true;
    AutoUpdateTimer->stop();
    StartupTimer->stop();
    if (Hooks.SaveWorkingDocument)
        Hooks.SaveWorkingDocument();
    if (Hooks.SaveSettings)
        Hooks.SaveSettings();
}

void TFormMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    PlaceSendButton();
    if (!FShownOnce) {
        FShownOnce = true;
        // Runs once the window is on screen, the way a person would see it start.
        if (ModuleUpdateMode != 0)
            QTimer::singleShot(0, this, &TFormMain::FormShow);
    }
}

void TFormMain::FormShow()
{
    // A module update from the command line: no dialogs, then the program ends with the result.
    ApplicationTag = 0;
    const bool opened = Hooks.OpenComm ? Hooks.OpenComm(false) : false;
    if (opened && Hooks.RunModuleUpdate && Hooks.RunModuleUpdate(ModuleUpdateMode, ModuleUpdateFile) == 1)
        ApplicationTag = 1;
    close();
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    if (Hooks.CloseComm)
        Hooks.CloseComm();
    event->accept();
}

// ---- Categories ---------------------------------------------------------------------------------

TCategoryContent TFormMain::CreateCategoryContent(int index)
{
    auto window = [](QWidget *w) { return TCategoryContent{nullptr, w, w != nullptr}; };
    auto page = [](auto *frame) { return TCategoryContent{frame, frame, false}; };
    switch (index) {
    case catIdList: return window(Windows.FormTagList);
    case catFirmware: return window(Windows.FormDFU);
    case catKeyUpdate: return window(Windows.FormKeyUpdate);
    case catConsole: return window(Windows.FormComm);
    default: break;
    }
    // The page registry gives every configuration category its page; one the tool does not
    // have yet passes its share of the shared 13.56 MHz byte through. The model is made now,
    // the frame when the category is first shown.
    for (const TPageInfo &info : PageRegistry()) {
        if (info.Category != index)
            continue;
        if (FLazyPages.size() < size_t(CategoryCount))
            FLazyPages.resize(CategoryCount);
        FLazyPages[index] = std::make_unique<TLazyPage>(info);
        return TCategoryContent{FLazyPages[index].get(), nullptr, false};
    }
    return page(new TFrameEmpty(QString::fromLatin1(kCategories[index].componentName)));
}

void TFormMain::CreateCategories()
{
    CategoryList.assign(CategoryCount, TSettingsCategory());
    const QList<QIcon> &images = FCategoryImages;
    for (int i = 0; i < CategoryCount; ++i) {
        const auto &design = kCategories[i];
        const QString caption = QString::fromLatin1(design.caption);
        TCategoryContent content = CreateCategoryContent(i);

        auto *sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("TabSheet%1").arg(i));
        // Under the window's style sheet Qt leaves font inheritance to the style sheet, and a
        // widget added later keeps the application's default font: the sheet is given the
        // window's font, and what it holds takes it from there.
        sheet->setFont(font());
        auto *layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget *form = nullptr;
        if (content.widget && content.isForm) {
            // An embedded window: no border of its own, filling its sheet.
            form = content.widget;
            form->setParent(sheet, Qt::Widget);
            if (i != catConsole)
                form->setFont(font());
            layout->addWidget(form);
            form->setVisible(true);
        } else if (content.widget) {
            layout->addWidget(wrapPage(content.widget));
        } else if (content.frame) {
            // A page whose frame comes when its category is first shown (EnsurePageBuilt).
        } else {
            // A window that does not exist in this build.
            form = new TFrameEmpty(QString(), sheet);
            layout->addWidget(form);
        }
        if (content.frame)
            content.frame->SetOnUpdateUI([this](IMyFrame *sender) { OnInputChanged(sender); });

        PageControl->addTab(sheet, images.value(design.image), caption);
        PageControl->tabBar()->setTabVisible(i, false);

        CategoryList[i] = {caption, i, content.frame, form};
        ListViewCategories->AddItem(caption, design.image, design.group);
    }
    FSession.SetPages(Frames(), CategoryList[catSettings].frame);
}

void TFormMain::EnsurePageBuilt(int index)
{
    if (index < 0 || index >= int(FLazyPages.size()) || !FLazyPages[index] || FLazyPages[index]->Built())
        return;
    TConfigFrame *frame = FLazyPages[index]->Build();
    QWidget *sheet = PageWidget(index);
    if (!frame || !sheet)
        return;
    QWidget *scroll = wrapPage(frame);
    // Under the window's style sheet a widget added to a sheet already made does not take the
    // sheet's font from it: it is given explicitly.
    scroll->setFont(sheet->font());
    sheet->layout()->addWidget(scroll);
    // On a sheet already on screen the layout would show it only from the event loop.
    scroll->show();
}

TConfigFrame *TFormMain::PageFrame(int index) const
{
    if (index < 0 || index >= int(FLazyPages.size()) || !FLazyPages[index])
        return nullptr;
    return FLazyPages[index]->Frame();
}

QList<IMyFrame *> TFormMain::Frames() const
{
    QList<IMyFrame *> list;
    for (const auto &c : CategoryList)
        if (c.frame)
            list << c.frame;
    return list;
}

QWidget *TFormMain::PageWidget(int index) const
{
    return index >= 0 && index < PageControl->count() ? PageControl->widget(index) : nullptr;
}

bool TFormMain::CategoryShown(int index) const
{
    return ListViewCategories->ItemShown(index) && !ListViewCategories->isRowHidden(index);
}

void TFormMain::SelectPage(int pageindex)
{
    DoSelectPage(pageindex);
    UpdateUI();
}

void TFormMain::DoSelectPage(int pageindex)
{
    const bool valid = pageindex >= 0 && pageindex < PageControl->count();
    if (!valid)
        pageindex = -1;
    PageControl->setVisible(valid);
    if (pageindex != FActivePage) {
        QTabBar *bar = PageControl->tabBar();
        // Only the tab of the active sheet is ever shown. The old tabs go first, so the bar lays
        // out the new tab alone; only tabs that change are touched (the bar drops the layout it
        // owes when asked to hide a tab that is hidden already).
        for (int i = 0; i < PageControl->count(); ++i)
            if (i != pageindex && bar->isTabVisible(i))
                bar->setTabVisible(i, false);
        if (valid) {
            EnsurePageBuilt(pageindex);
            if (!bar->isTabVisible(pageindex))
                bar->setTabVisible(pageindex, true);
            PageControl->setCurrentIndex(pageindex);
        }
        {
            const QSignalBlocker block(ListViewCategories);
            if (valid) {
                ListViewCategories->setCurrentRow(pageindex);
                ListViewCategories->scrollToItem(ListViewCategories->item(pageindex));
            } else {
                ListViewCategories->clearSelection();
                ListViewCategories->setCurrentRow(-1);
            }
        }
        ListViewCategories->viewport()->update();
        FActivePage = pageindex;
    }
}

void TFormMain::InitAllPages(bool force)
{
    FSession.InitAllPages(force);
}

void TFormMain::AllConfig2Controls()
{
    FSession.AllConfig2Controls();
}

void TFormMain::AllControls2Config()
{
    FSession.AllControls2Config();
}

// ---- The window's state on screen ---------------------------------------------------------------

void TFormMain::UpdateUI()
{
    // Pages notify while they are being refreshed from here; one more pass afterwards takes
    // in what they changed, instead of refreshing inside the refresh.
    if (FUpdateDepth > 0) {
        FUpdatePending = true;
        return;
    }
    ++FUpdateDepth;
    int passes = 0;
    do {
        FUpdatePending = false;
        UpdateUIOnce();
    } while (FUpdatePending && ++passes < 2);
    FUpdatePending = false;
    --FUpdateDepth;
}

void TFormMain::UpdateUIOnce()
{
    // 1. The active category; the update pages and the console need Advanced mode, and the
    //    digital wallet the maker's mode: their entries disappear, so their pages go too.
    int active = FActivePage;
    if (((active == catFirmware || active == catKeyUpdate || active == catConsole) && UserMode == 0)
        || (active == catWallet && UserMode != 2)) {
        DoSelectPage(-1);
        active = -1;
    }

    // 2. The entries the user mode shows.
    const int misc = UserMode >= 1 ? int(grpMiscellaneous) : -1;
    for (int i : {int(catFirmware), int(catKeyUpdate), int(catConsole)})
        ListViewCategories->SetItemGroup(i, misc);
    ListViewCategories->SetItemGroup(catWallet, UserMode == 2 ? int(grpIdentification) : -1);
    FitCategoryRows();

    // 3. Caption.
    QString caption = QString::fromLatin1(ApplicationTitle) + QStringLiteral(" v") + VersionInfo->ProductVersion();
    if (!DocumentFileName.isEmpty())
        caption += QStringLiteral(" [") + DocumentFileName + QLatin1Char(']');
    setWindowTitle(caption);

    // 4. Connection line.
    const QString port = Hooks.GetComPort ? Hooks.GetComPort() : QString();
    QString connection = Connected ? QStringLiteral("Connected to ") + port : QString();
    if (Connected && FReaderSilent)
        connection += QStringLiteral(" \u2013 the reader does not answer");
    LabelConnectionState->setText(connection);

    // 5. Firmware line.
    QString fw;
    if (Connected) {
        if (FirmwareVersion > 0) {
            fw = ModelName(ReaderType) + QStringLiteral(" firmware ") + VersionText(FirmwareVersion);
            const int recommended = Hooks.RecommendedFirmware ? Hooks.RecommendedFirmware(ReaderType) : 0;
            if (FirmwareVersion < recommended)
                fw += QStringLiteral(" (firmware update recommended)");
        } else {
            fw = QStringLiteral("Failed to get firmware version");
        }
    }
    LabelFirmwareInfo->setText(fw);
    if (Hooks.DfuUpdateFile)
        Hooks.DfuUpdateFile(false);

    // 6. What needs an identified reader.
    const bool identified = Connected && FirmwareVersion > 0;
    btnSend->setEnabled(identified);
    btnRead->setEnabled(identified);
    actSend->setEnabled(identified);
    actRead->setEnabled(identified);
    for (QAction *a : {mnuSendConfig, mnuReadConfig, mnuSetupBaudrate, mnuResetPassword, mnuResetFactory})
        a->setEnabled(identified);
    mnuSetupDeviceAddr->setEnabled(identified && IsOsdpModel(ReaderType));
    mnuFileCompare->setEnabled(identified && bool(Hooks.CompareWithReader));

    // 7. The floating Send button: changes not sent yet, on a configuration page.
    const bool onConfigPage = (active >= catBle && active <= catWiegMags) || active == catSettings;
    const bool showSend2 = identified && ConfigModified && onConfigPage;
    btnSend2->setVisible(showSend2);
    PlaceSendButton();
    if (showSend2)
        btnSend2->raise();

    // 8. CONNECT or DISCONNECT.
    btnConnect->setChecked(Connected);
    btnConnect->setText(Connected ? QStringLiteral("DISCONNECT") : QStringLiteral("CONNECT"));
    btnConnect->setIcon(Connected ? FDisconnectIcon : FConnectIcon);
    btnConnect->setToolTip(Connected ? QStringLiteral("Disconnect (Shift+F2)") : QStringLiteral("Connect (F2)"));

    // 9. State icons.
    for (int i = 0; i < int(CategoryList.size()); ++i) {
        IMyFrame *f = CategoryList[i].frame;
        if (!f)
            continue;
        f->SetState(0);
        ListViewCategories->SetItemStateIndex(i, f->GetState());
    }

    // 10. The key update page.
    if (Hooks.KeyUpdateUI)
        Hooks.KeyUpdateUI();
}

QPoint TFormMain::SendButtonPos(const QSize &client, const QSize &panel)
{
    // 3.5 % and 5 % of the client size, cut to whole pixels.
    const int x = client.width() - client.width() * 35 / 1000 - panel.width() - 20;
    const int y = client.height() - client.height() * 5 / 100 - panel.height() - 20;
    return QPoint(x, y);
}

void TFormMain::PlaceSendButton()
{
    btnSend2->move(SendButtonPos(size(), btnSend2->size()));
    // While the button shows, the page ends above it: the button floats over the grey of the
    // page area and never over a field, at any size of the window. Without it the page takes
    // the room again.
    int bottom = kPageMargin;
    if (btnSend2->isVisibleTo(this)) {
        const int areaBottom = FPageArea->mapTo(this, QPoint(0, FPageArea->height())).y();
        bottom = std::max(kPageMargin, areaBottom - btnSend2->y() + kPageMargin);
    }
    const QMargins m = FPageLayout->contentsMargins();
    if (m.bottom() != bottom)
        FPageLayout->setContentsMargins(m.left(), m.top(), m.right(), bottom);
}

void TFormMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    PlaceSendButton();
}

void TFormMain::FitCategoryRows()
{
    // Every entry of the list stays in sight: on a short screen (1024x768 in the maker's
    // mode, where all 16 entries and 5 group headers show) the rows give up height, down to
    // a row that still holds its image and caption comfortably.
    TListView *list = ListViewCategories;
    int shown = 0;
    int headers = 0;
    for (int r = 0; r < list->count(); ++r) {
        if (!list->ItemShown(r))
            continue;
        ++shown;
        headers += list->HeaderHeight(r);
    }
    if (shown == 0)
        return;
    const int room = list->contentsRect().height() - headers;
    const int height = std::clamp(room / shown, MinimumCategoryRowHeight, CategoryRowHeight);
    if (height != list->ItemHeight())
        list->SetItemHeight(height);
}

bool TFormMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListViewCategories && event->type() == QEvent::Resize)
        FitCategoryRows();
    if (watched == LabelFirmwareInfo && event->type() == QEvent::MouseButtonDblClick) {
        SelectPage(catFirmware);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Reader events ------------------------------------------------------------------------------

void TFormMain::OnReceive(int cmd, const QString &args, const uint8_t *buf, int buflen)
{
    if (Hooks.DecodeReply)
        Hooks.DecodeReply(cmd, args, buf, buflen);
    // The lock state, then every page in category order.
    FSession.OnReceive(cmd, args, buf, buflen);
    UpdateUI();
}

void TFormMain::OnConnect()
{
    Connected = true;
    if (FirmwareVersion > 0)
        StartStartupTimer(1);
    UpdateUI();
}

void TFormMain::OnDisconnect()
{
    Connected = false;
    UpdateUI();
}

void TFormMain::SetReaderSilent(bool silent)
{
    FReaderSilent = silent;
    UpdateUI();
}

void TFormMain::OnInputChanged(IMyFrame *)
{
    // Pages also report the refill of their controls from their fields. A flow refills them
    // without changing what they hold (the password notice of an unlock, before "Setup
    // baudrate" or an update), and the flows that load new content clear the flag themselves:
    // only an edit outside a flow marks the configuration modified.
    if (!(Hooks.FlowRunning && Hooks.FlowRunning()))
        ConfigModified = true;
    UpdateUI();
}

bool TFormMain::UnlockConfig(bool update, bool accept_noreply)
{
    return Hooks.UnlockConfig ? Hooks.UnlockConfig(update, accept_noreply) : false;
}

// ---- Start-up prompts ---------------------------------------------------------------------------

void TFormMain::StartStartupTimer(int tag)
{
    FStartupTag = tag;
    StartupTimer->start();
}

void TFormMain::StartupTimerTimer()
{
    StartupTimer->stop();
    if (ModuleUpdateMode != 0)
        return;
    auto askRead = [this](const QString &question, TMsgType type) {
        // A flow waiting for the reader keeps its pages: no question while it runs, and no
        // reset of the pages if one started while the question was open.
        auto flowRunning = [this] { return Hooks.FlowRunning && Hooks.FlowRunning(); };
        if (flowRunning())
            return;
        // The read resets the pages itself once the reader is unlocked.
        if (Prompts().MessageDlg(question, type, mbYes | mbNo) == mrYes && Hooks.ReadConfiguration && !flowRunning())
            Hooks.ReadConfiguration();
    };
    if (FStartupTag == 1) {
        const int recommended = Hooks.RecommendedFirmware ? Hooks.RecommendedFirmware(ReaderType) : 0;
        if (FirmwareVersion < recommended
            && Prompts().MessageDlg(QStringLiteral("Firmware update recommended. Update now?"), TMsgType::Warning,
                                    mbYes | mbNo)
                   == mrYes) {
            if (Hooks.DfuUpdateFile)
                Hooks.DfuUpdateFile(true);
            SelectPage(catFirmware);
            if (Hooks.DfuStartDownload)
                Hooks.DfuStartDownload();
        } else {
            askRead(QStringLiteral("Read configuration settings from reader now?"), TMsgType::Confirmation);
        }
    } else if (FStartupTag == 2) {
        askRead(QStringLiteral("Reader restarted !!!\r\rRead configuration settings from reader now?"),
                TMsgType::Information);
    }
    UpdateUI();
}

// ---- Commands -----------------------------------------------------------------------------------

void TFormMain::UserModeClick(int tag)
{
    UserMode = 0;
    if (tag == 1) {
        UserMode = 1;
    } else if (tag == 2) {
        QString password;
        if (Prompts().InputQuery(QString::fromLatin1(ApplicationTitle), QStringLiteral("Enter password for user mode Orvan: "),
                                 password, true)) {
            const QString p = password.toLower();
            if (p == QLatin1String("tulp") || p == QLatin1String("kobra"))
                UserMode = 2;
        }
    }
    UpdateUserModeChecks();
    UpdateUI();
}

void TFormMain::ConnectClick()
{
    ResetReaderIdentity();
    if (Hooks.OpenComm)
        Hooks.OpenComm(true);
    UpdateUI();
}

void TFormMain::DisconnectClick()
{
    if (Hooks.CloseComm)
        Hooks.CloseComm();
    UpdateUI();
}

void TFormMain::SendClick()
{
    if (!(Connected && FirmwareVersion > 0))
        return;
    if (Hooks.SendConfiguration)
        Hooks.SendConfiguration();
    UpdateUI();
}

void TFormMain::ReadClick()
{
    if (!(Connected && FirmwareVersion > 0) || !Hooks.ReadConfiguration)
        return;
    // A second press while a flow waits for the reader is ignored; resetting the pages here
    // would wipe what the running read has taken in so far.
    if (Hooks.FlowRunning && Hooks.FlowRunning())
        return;
    // The pages are rebuilt while they are out of sight; the read resets them itself once the
    // reader is unlocked, so a cancelled password question keeps every edit.
    PageControl->setVisible(false);
    Hooks.ReadConfiguration();
    PageControl->setVisible(FActivePage >= 0);
    UpdateUI();
}

void TFormMain::SetupBaudrateClick()
{
    if (UnlockConfig(true, false) && Hooks.SetupBaudrate)
        Hooks.SetupBaudrate();
    UpdateUI();
}

void TFormMain::SetupDeviceAddrClick()
{
    if (UnlockConfig(true, false) && Hooks.SetupDeviceAddr)
        Hooks.SetupDeviceAddr();
    UpdateUI();
}

void TFormMain::ResetPasswordClick()
{
    if (Hooks.ResetConfigPassword)
        Hooks.ResetConfigPassword();
    UpdateUI();
}

QString TFormMain::ReaderDescription() const
{
    QString text = ModelName(ReaderType);
    if (FirmwareVersion > 0)
        text += QStringLiteral(" firmware ") + VersionText(FirmwareVersion);
    if (ReaderSerialValid)
        text += QStringLiteral(", serial number ") +
                QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(ReaderSerial.data()), int(ReaderSerial.size())).toHex().toUpper());
    const QString port = Hooks.GetComPort ? Hooks.GetComPort() : QString();
    if (!port.isEmpty())
        text += QStringLiteral(", on ") + port;
    return text;
}

const char *const TFormMain::kResetFactoryQuestion =
    "Reset the configuration of the reader to factory defaults?\r\r"
    "Reader: %1\r\r"
    "Every configuration setting of this reader goes back to its factory value, and the pages "
    "show the defaults. The reader's present configuration is lost: to keep it, READ it and "
    "save it to a file first.";
const char *const TFormMain::kResetFactoryDone = "Done.\r\rConfiguration of the reader reset to factory defaults\r\rReader: %1";

void TFormMain::ResetFactoryClick()
{
    // One click in the menu, right under "Reset configuration password", must not wipe a
    // reader: the question names what is lost and which reader it is.
    const QString reader = ReaderDescription();
    if (Prompts().MessageDlg(QString::fromLatin1(kResetFactoryQuestion).arg(reader), TMsgType::Warning, mbYes | mbNo) != mrYes) {
        UpdateUI();
        return;
    }
    const bool done = Hooks.ResetToFactory && Hooks.ResetToFactory();
    UpdateUI();
    if (done)
        Prompts().MessageDlg(QString::fromLatin1(kResetFactoryDone).arg(reader), TMsgType::Information, mbOK);
}

void TFormMain::AboutClick()
{
    TFormAbout about(this);
    about.exec();
}

void TFormMain::StateImageClick(int index)
{
    if (index < 0 || index >= int(CategoryList.size()) || !CategoryList[index].frame)
        return;
    const int state = ListViewCategories->ItemStateIndex(index);
    if (state < 0)
        return;
    // 0x81 switches the page on, 0x80 off.
    CategoryList[index].frame->SetState(0x80 + 1 - state);
    UpdateUI();
}

void TFormMain::CheckSoftwareUpdate(bool verbose)
{
    // The check waits for the server with the window alive: a second check asked for
    // meanwhile (the menu while the check at start runs) would only ask the same again.
    if (!Hooks.CheckSoftwareVersion || FCheckingUpdate)
        return;
    FCheckingUpdate = true;
    // Only the check the user asked for shows the hourglass; the one at start stays unnoticed.
    if (verbose)
        Prompts().SetBusy(true);
    const int result = Hooks.CheckSoftwareVersion();
    if (verbose)
        Prompts().SetBusy(false);
    FCheckingUpdate = false;
    if (result == 1) {
        if (verbose)
            Prompts().MessageDlg(QStringLiteral("Software is up to date"), TMsgType::Information, mbOK);
    } else if (result == 0) {
        if (Prompts().MessageDlg(QStringLiteral("Software update available.\rDo you want to download and install it?"),
                                 TMsgType::Confirmation, mbYes | mbNo)
            == mrYes) {
            const QString target = GetTempFolder() + InstallerName();
            Prompts().SetBusy(true);
            FCheckingUpdate = true;
            const bool downloaded = Hooks.DownloadSoftwareUpdate && Hooks.DownloadSoftwareUpdate(target);
            FCheckingUpdate = false;
            Prompts().SetBusy(false);
            if (!downloaded) {
                // A download the user cancelled needs no message.
                if (!Hooks.DownloadCancelled || !Hooks.DownloadCancelled())
                    Prompts().MessageDlg(QStringLiteral("Error: failed to download software update"), TMsgType::Error, mbOK);
            } else if (Hooks.StartInstaller && Hooks.StartInstaller(target)) {
                // The installer replaces this program: end it now.
                close();
                QCoreApplication::quit();
                return;
            } else {
                Prompts().MessageDlg(QStringLiteral("Error: failed to install software update"), TMsgType::Error, mbOK);
            }
        }
    } else {
        if (verbose)
            Prompts().MessageDlg(QStringLiteral("Error: software update check failed"), TMsgType::Error, mbOK);
    }
    UpdateUI();
}
