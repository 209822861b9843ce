// The main window as a technician meets it: which categories show in which user mode, what the
// status lines and buttons say for each connection state, the state switches of the pages,
// the start-up questions, the software update messages and the module update run from the
// command line. Every question goes through scripted prompts.
#include "FakePage.h"
#include "TestRegistry.h"
#include "app/ui/UMyListView.h"
#include "app/ui/UStyle.h"
#include "firmware/ui/UDFU.h"
#include "ident/ui/UTagList.h"
#include "keys/ui/UKeyUpdate.h"
#include "link/ui/UComm.h"
#include "pages/ui/UConfigLowFreq.h"
#include "update/UVersionUpdate.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"
#include "util/UVersionInfo.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QStyle>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QLabel>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolButton>

namespace {

// Category captions in list order. Entry i is category i, so the tests use this table to check the
// list items and the tab texts, and to name the rows of smallScreen. There are sixteen entries,
// one per category.
const char *const kCaptions[] = {"ID LIST", "BLE", "NFC", "QR-CODE", "DESFIRE", "MIFARE", "LEGIC", "DIGITAL WALLET",
                                 "OTHER ID TYPES", "RS485 OUTPUT", "WIEGAND/MAGSTRIPE", "LED/BUZZER", "SETTINGS",
                                 "FIRMWARE UPDATE", "KEY UPDATE", "CONSOLE"};

// Returns the indices of the categories the form shows, in ascending order. The tests compare the
// result with allBut lists, and those ascend too, so the order matters to the comparison.
QList<int> shownCategories(const TFormMain &form)
{
    QList<int> shown;
    for (int i = 0; i < TFormMain::CategoryCount; ++i)
        if (form.CategoryShown(i))
            shown << i;
    return shown;
}

// The part of `w` that can be seen, in the coordinates of `top`: cut by every widget it
// lies in (scroll areas, sheets).
QRect visibleRect(QWidget *w, QWidget *top)
{
    // Starts from w's whole rectangle in top's coordinates. A label 100 pixels wide at x 250,
    // inside a scroll area that spans x 0..299, comes out as 250..299.
    QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
    // Each ancestor below top narrows the rectangle, but top itself is never intersected. A widget
    // sticking out of the window still counts as whole here, so LabelsFit also checks the result
    // against form.rect().
    for (QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget())
        r &= QRect(p->mapTo(top, QPoint(0, 0)), p->size());
    return r;
}

// The first and the last row of `w`'s frame as drawn (dark pixels in its middle column).
std::pair<int, int> frameRows(QWidget *w)
{
    // Grabbing renders the widget off screen, so this also works on widgets whose window was never
    // shown.
    const QImage image = w->grab().toImage();
    const int x = image.width() / 2;
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y) {
        // A pixel counts as frame ink when its grey level is below 200. If no such pixel is found
        // in the middle column, both results stay -1.
        if (qGray(image.pixel(x, y)) < 200) {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    return {first, last};
}

// Lists every category index, in ascending order, except those in hidden. Duplicates or
// out-of-range values in hidden change nothing, and allBut({}) gives all of them.
QList<int> allBut(std::initializer_list<int> hidden)
{
    QList<int> r;
    for (int i = 0; i < TFormMain::CategoryCount; ++i)
        if (std::find(hidden.begin(), hidden.end(), i) == hidden.end())
            r << i;
    return r;
}

} // namespace

// Each test builds its own TFormMain. Reader state such as Connected, FirmwareVersion, ReaderType
// and UserMode lives in globals that the tests set directly, and init and cleanup reset those
// globals around every test.
class TestMain : public QObject {
    Q_OBJECT

    // The bar of buttons, the logo and the status lines lie whole inside the window.
    static void LabelsFit(TFormMain &form)
    {
        // The six buttons and the logo must not be clipped by any parent widget. The logo is
        // looked up by object name, so a null from findChild fails the check rather than crashing.
        const QList<QWidget *> top = {form.btnFile, form.btnConnect, form.btnOptions, form.btnSend, form.btnRead,
                                      form.btnHelp, form.findChild<QLabel *>(QStringLiteral("ImageLogo"))};
        for (QWidget *w : top) {
            QVERIFY(w);
            // The visible part equals the full rectangle only if no widget between w and the form
            // cuts it. The failure message names the widget and the window size it was cut at.
            QVERIFY2(visibleRect(w, &form) == QRect(w->mapTo(&form, QPoint(0, 0)), w->size()),
                     qPrintable(w->objectName() + QStringLiteral(" cut at %1 x %2").arg(form.width()).arg(form.height())));
        }
        auto *logo = form.findChild<QLabel *>(QStringLiteral("ImageLogo"));
        QVERIFY(logo->width() >= logo->sizeHint().width());
        // Long texts are set on purpose, so the width checks run against worst-case status lines
        // rather than the empty start-up ones. processEvents lets the layout react to the new
        // texts.
        form.LabelFirmwareInfo->setText(QStringLiteral("ZENTA firmware v1.74 (firmware update recommended)"));
        form.LabelConnectionState->setText(QStringLiteral("Connected to /dev/ttyUSB0"));
        QCoreApplication::processEvents();
        // Each status line needs room for its whole text (width at least the size hint), and its
        // visible part must lie inside the form.
        for (QLabel *l : {form.LabelConnectionState, form.LabelFirmwareInfo})
            QVERIFY2(l->width() >= l->sizeHint().width() && form.rect().contains(visibleRect(l, &form)),
                     qPrintable(l->text()));
    }

    // Every message or input the form asks for goes to this scripted object. The test queues
    // answers on it beforehand and reads what was shown afterwards.
    TScriptedPrompts *prompts = nullptr;
    std::unique_ptr<TPromptsScope> scope;

private slots:
    void init()
    {
        // Globals are reset before each test, so a mode, a connection or a document name left by
        // an earlier test cannot change this one.
        ResetGlobals();
        prompts = new TScriptedPrompts;
        scope = std::make_unique<TPromptsScope>(prompts);
    }
    void cleanup()
    {
        // The scope is released before the prompts object it was built on is deleted, so the scope
        // never outlives that object.
        scope.reset();
        delete prompts;
        prompts = nullptr;
        ResetGlobals();
    }

    // Checks the sixteen categories: caption, image index, list text, tab text, and whether each
    // is a page frame or an embedded window.
    void categoriesInOrder()
    {
        TFormMain form;
        form.FormCreate({});
        QCOMPARE(int(form.CategoryList.size()), 16);
        for (int i = 0; i < 16; ++i) {
            const auto &c = form.CategoryList[i];
            QCOMPARE(c.description, QString::fromLatin1(kCaptions[i]));
            QCOMPARE(c.imageid, i);
            QCOMPARE(form.ListViewCategories->item(i)->text(), c.description);
            QCOMPARE(form.PageControl->tabText(i), c.description);
            // The ID list, the update pages and the console are windows; the rest are pages.
            const bool isWindow = i == 0 || i >= 13;
            // Window categories (index 0 and 13 to 15) have a form and no frame; every other
            // category has a frame and no form.
            QCOMPARE(c.frame == nullptr, isWindow);
            QCOMPARE(c.form != nullptr, isWindow);
        }
        // Category 8, OTHER ID TYPES, is backed by the frame with that component name.
        QCOMPARE(form.CategoryList[8].frame->ComponentName(), QStringLiteral("FrameLowFreq"));
        // Nothing is selected at start and the page area is hidden.
        QCOMPARE(form.ActivePage(), -1);
        // isVisibleTo is used because the form is never shown. It asks whether the page area would
        // show if the form did.
        QVERIFY(!form.PageControl->isVisibleTo(&form));
    }

    // The category images are drawn once at start-up: the list and the sheets' tabs show the
    // same icons, not two drawings of them.
    void categoryImagesDrawnOnce()
    {
        TFormMain form;
        form.FormCreate({});
        for (int i = 0; i < TFormMain::CategoryCount; ++i) {
            // The list's image index for each category is used to fetch the list icon, and that
            // icon must not be null.
            const int image = form.ListViewCategories->ItemImageIndex(i);
            const QIcon listIcon = form.ListViewCategories->SmallImage(image);
            QVERIFY(!listIcon.isNull());
            // Equal cache keys mean the tab and the list share one icon, not two icons that merely
            // look alike.
            QCOMPARE(form.PageControl->tabIcon(i).cacheKey(), listIcon.cacheKey());
        }
    }

    void userModeEntries_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("shown");
        // Mode 0 hides DIGITAL WALLET (7) and the three windows FIRMWARE UPDATE, KEY UPDATE and
        // CONSOLE (13 to 15). Mode 1 hides only 7, and mode 2 shows all sixteen. Only mode 2 asks
        // for a password.
        QTest::newRow("Simple") << 0 << QString() << 0 << allBut({7, 13, 14, 15});
        QTest::newRow("Advanced") << 1 << QString() << 1 << allBut({7});
        QTest::newRow("Orvan") << 2 << QStringLiteral("tulp") << 2 << allBut({});
    }
    void userModeEntries()
    {
        QFETCH(int, tag);
        QFETCH(QString, password);
        QFETCH(int, mode);
        QFETCH(QList<int>, shown);
        TFormMain form;
        form.FormCreate({});
        // After ResetGlobals the form starts in mode 0, whatever the row.
        QCOMPARE(shownCategories(form), allBut({7, 13, 14, 15}));
        // The answer is queued before the click, because UserModeClick asks for the password
        // during the call.
        if (!password.isEmpty())
            prompts->answerInput(password);
        form.UserModeClick(tag);
        QCOMPARE(int(UserMode), mode);
        QCOMPARE(shownCategories(form), shown);
        // The OPTIONS menu shows the mode in force when it opens.
        QMetaObject::invokeMethod(form.PopupMenuOptions, "aboutToShow");
        QCOMPARE(form.mnuUserSimple->isChecked(), mode == 0);
        QCOMPARE(form.mnuUserAdvanced->isChecked(), mode == 1);
        QCOMPARE(form.mnuUserOrvan->isChecked(), mode == 2);
    }

    // Leaving mode 1 for mode 0 while a now-hidden window is open must close it. The active page
    // becomes -1, the page area hides and the list selection is cleared.
    void consoleLeftWhenSwitchingToSimple()
    {
        TFormMain form;
        form.FormCreate({});
        form.UserModeClick(1);
        // Console is category 15. It can only be selected because mode 1 was set first.
        form.SelectPage(TFormMain::catConsole);
        QCOMPARE(form.ActivePage(), 15);
        QVERIFY(form.PageControl->isVisibleTo(&form));
        QCOMPARE(form.PageControl->currentIndex(), 15);
        QVERIFY(form.PageControl->tabBar()->isTabVisible(15));

        form.UserModeClick(0);
        QCOMPARE(form.ActivePage(), -1);
        QVERIFY(!form.PageControl->isVisibleTo(&form));
        QVERIFY(!form.CategoryShown(13));
        QVERIFY(!form.CategoryShown(14));
        QVERIFY(!form.CategoryShown(15));
        QVERIFY(form.ListViewCategories->selectedItems().isEmpty());
    }

    // Same rule for the wallet page. Category 7 is only available in mode 2, so going down to mode
    // 1 closes it.
    void walletLeftWhenLeavingOrvanMode()
    {
        TFormMain form;
        form.FormCreate({});
        // Queued before UserModeClick(2), which asks for the password during the call.
        prompts->answerInput(QStringLiteral("kobra"));
        form.UserModeClick(2);
        form.SelectPage(TFormMain::catWallet);
        QCOMPARE(form.ActivePage(), 7);
        form.UserModeClick(1);
        QCOMPARE(form.ActivePage(), -1);
        QVERIFY(!form.CategoryShown(7));
    }

    // The password check ignores letter case but not a trailing blank. A wrong, empty or cancelled
    // answer leaves the form in mode 0, even when it started in mode 1.
    void orvanPassword_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("mode");
        QTest::newRow("tulp") << 0 << true << "tulp" << 2;
        QTest::newRow("TULP in capitals") << 0 << true << "TULP" << 2;
        QTest::newRow("Kobra mixed case") << 1 << true << "Kobra" << 2;
        QTest::newRow("wrong password from Advanced") << 1 << true << "tulip" << 0;
        QTest::newRow("trailing blank") << 0 << true << "tulp " << 0;
        QTest::newRow("empty") << 1 << true << "" << 0;
        QTest::newRow("cancelled from Advanced") << 1 << false << "" << 0;
    }
    void orvanPassword()
    {
        QFETCH(int, before);
        QFETCH(bool, answer);
        QFETCH(QString, password);
        QFETCH(int, mode);
        TFormMain form;
        form.FormCreate({});
        // Switching to mode 0 or 1 first asks nothing, so the mode-2 password prompt is the only
        // one recorded.
        form.UserModeClick(before);
        if (answer)
            prompts->answerInput(password);
        else
            prompts->cancelInput();
        form.UserModeClick(2);
        QCOMPARE(int(UserMode), mode);
        // One click gives exactly one prompt. A failed password is not asked again.
        QCOMPARE(prompts->shown.size(), 1);
        const auto &asked = prompts->shown.first();
        QCOMPARE(asked.kind, QStringLiteral("input"));
        QCOMPARE(asked.text, QStringLiteral("Enter password for user mode Orvan: "));
        QCOMPARE(asked.caption, QStringLiteral("ZENTA CONFIGURATION TOOL"));
        // In the recorded prompt, buttons carries 1 for an input whose text is masked.
        QCOMPARE(asked.buttons, 1);  // masked
        // Category 7 shows only in mode 2. Category 15 shows from mode 1 up, and since this test
        // ends in mode 0 or 2, it shows exactly when the password was accepted.
        QCOMPARE(form.CategoryShown(7), mode == 2);
        QCOMPARE(form.CategoryShown(15), mode >= 1);
    }

    // Firmware values are shown as major.minor, so 0x205 reads v2.05 and 0x168 reads v1.68. Reader
    // type 10 adds "(OSDP)" and enables the device address entry. A recommended version above the
    // installed one (0x174 against 0x168) appends the update note, and 0 means none is known.
    void statusAndButtons_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("firmware");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("recommended");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("firmwareLine");
        QTest::addColumn<bool>("identified");
        QTest::addColumn<bool>("deviceAddr");
        QTest::newRow("not connected") << false << 0 << 0 << 0 << "" << "" << false << false;
        QTest::newRow("identification failed")
            << true << 0 << 0 << 0 << "Connected to COM4" << "Failed to get firmware version" << false << false;
        QTest::newRow("ZENTA") << true << 0x205 << 9 << 0x205 << "Connected to COM4" << "ZENTA firmware v2.05" << true
                               << false;
        QTest::newRow("ZENTA OSDP") << true << 0x205 << 10 << 0 << "Connected to COM4"
                                    << "ZENTA (OSDP) firmware v2.05" << true << true;
        QTest::newRow("update recommended")
            << true << 0x168 << 1 << 0x174 << "Connected to COM4"
            << "VOSK DX-QR firmware v1.68 (firmware update recommended)" << true << false;
        // A reader identity left in the globals after disconnecting must not show: both lines stay
        // empty and everything is disabled.
        QTest::newRow("disconnected, identity left over") << false << 0x205 << 10 << 0 << "" << "" << false << false;
    }
    void statusAndButtons()
    {
        QFETCH(bool, connected);
        QFETCH(int, firmware);
        QFETCH(int, type);
        QFETCH(int, recommended);
        QFETCH(QString, connection);
        QFETCH(QString, firmwareLine);
        QFETCH(bool, identified);
        QFETCH(bool, deviceAddr);
        TFormMain form;
        // Stays -1 unless the hook runs. It is reset again after FormCreate, so only lookups made
        // by the UpdateUI below are counted.
        int asked = -1;
        form.Hooks.GetComPort = [] { return QStringLiteral("COM4"); };
        form.Hooks.RecommendedFirmware = [&](uint8_t t) {
            asked = t;
            return recommended;
        };
        form.FormCreate({});
        Connected = connected;
        FirmwareVersion = firmware;
        ReaderType = uint8_t(type);
        asked = -1;
        form.UpdateUI();
        QCOMPARE(form.LabelConnectionState->text(), connection);
        QCOMPARE(form.LabelFirmwareInfo->text(), firmwareLine);
        // The recommended firmware is looked up only for an identified reader.
        QCOMPARE(asked, connected && firmware > 0 ? type : -1);
        for (QWidget *w : std::initializer_list<QWidget *>{form.btnSend, form.btnRead})
            QCOMPARE(w->isEnabled(), identified);
        // Sending, reading, baud rate and the two resets all need an identified reader: connected
        // and with a firmware version.
        for (QAction *a : {form.actSend, form.actRead, form.mnuSendConfig, form.mnuReadConfig, form.mnuSetupBaudrate,
                           form.mnuResetPassword, form.mnuResetFactory})
            QCOMPARE(a->isEnabled(), identified);
        // The device address entry additionally needs type 10; of the identified rows only the
        // type-10 one enables it.
        QCOMPARE(form.mnuSetupDeviceAddr->isEnabled(), deviceAddr);
        // CONNECT turns into DISCONNECT while connected.
        QCOMPARE(form.btnConnect->isChecked(), connected);
        QCOMPARE(form.btnConnect->text(), connected ? QStringLiteral("DISCONNECT") : QStringLiteral("CONNECT"));
    }

    void caption()
    {
        TFormMain form;
        form.FormCreate({});
        // The base title is the fixed caption plus the version read at run time, so the test does
        // not hard-code the version.
        const QString base = QStringLiteral("ZENTA CONFIGURATION TOOL v") + TVersionInfo().ProductVersion();
        QCOMPARE(form.windowTitle(), base);
        DocumentFileName = QStringLiteral("/home/tech/site A.rcf");
        form.UpdateUI();
        // The document path is appended whole in square brackets, with its space kept.
        QCOMPARE(form.windowTitle(), base + QStringLiteral(" [/home/tech/site A.rcf]"));
    }

    // The floating Send button needs an identified reader, a modified configuration and one of the
    // pages in the table that shows it (1, 5, 10, 12). Pages 0, 11 and 15, and no page at all,
    // never show it.
    void floatingSend_data()
    {
        QTest::addColumn<bool>("identified");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("visible");
        QTest::newRow("MIFARE changed") << true << true << 5 << true;
        QTest::newRow("first configuration page") << true << true << 1 << true;
        QTest::newRow("WIEGAND/MAGSTRIPE") << true << true << 10 << true;
        QTest::newRow("SETTINGS") << true << true << 12 << true;
        QTest::newRow("LED/BUZZER") << true << true << 11 << false;
        QTest::newRow("ID LIST") << true << true << 0 << false;
        QTest::newRow("CONSOLE") << true << true << 15 << false;
        QTest::newRow("no page") << true << true << -1 << false;
        QTest::newRow("nothing changed") << true << false << 5 << false;
        QTest::newRow("not identified") << false << true << 5 << false;
    }
    void floatingSend()
    {
        QFETCH(bool, identified);
        QFETCH(bool, modified);
        QFETCH(int, page);
        QFETCH(bool, visible);
        TFormMain form;
        form.FormCreate({});
        // Mode 1 makes page 15 selectable for the CONSOLE row.
        form.UserModeClick(1);
        Connected = true;
        FirmwareVersion = identified ? 0x205 : 0;
        ReaderType = 9;
        form.SelectPage(page);
        // The flag is set after SelectPage, so the value UpdateUI sees is the row's own.
        ConfigModified = modified;
        form.UpdateUI();
        QCOMPARE(form.btnSend2->isVisibleTo(&form), visible);
        QCOMPARE(form.btnSend2->text(), QStringLiteral("Send"));
    }

    void sendButtonPlace_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QSize>("panel");
        QTest::addColumn<QPoint>("pos");
        // 3.5 % of 1000 is 35, 5 % of 700 is 35.
        QTest::newRow("round numbers") << QSize(1000, 700) << QSize(150, 50) << QPoint(795, 595);
        // 3.5 % of 1001 is 35.035 and 5 % of 699 is 34.95: the fractions are dropped.
        QTest::newRow("fractions dropped") << QSize(1001, 699) << QSize(150, 50) << QPoint(796, 595);
        // 3.5 % of 300 is 10.5, dropped to 10: 300 − 150 − 10 − 20 = 120. 5 % of 200 is 10: 200 −
        // 50 − 10 − 20 = 120.
        QTest::newRow("small window") << QSize(300, 200) << QSize(150, 50) << QPoint(120, 120);
    }
    void sendButtonPlace()
    {
        QFETCH(QSize, client);
        QFETCH(QSize, panel);
        QFETCH(QPoint, pos);
        QCOMPARE(TFormMain::SendButtonPos(client, panel), pos);

        // The button follows the window when it is resized.
        TFormMain form;
        form.FormCreate({});
        form.show();
        // The requested size is raised to the form's minimum size hint, since the window cannot be
        // made smaller than that.
        form.resize(client.expandedTo(form.minimumSizeHint()));
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Waits with QTRY because the move follows the resize event, which arrives after resize()
        // returns.
        QTRY_COMPARE(form.btnSend2->pos(), TFormMain::SendButtonPos(form.size(), form.btnSend2->size()));
    }

    void stateSwitchClick_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("after");
        // The table only fixes the numbers: state 1 gets SetState(128) and ends 0, state 0 gets
        // SetState(129) and ends 1.
        QTest::newRow("on: switched off") << 1 << 128 << 0;
        QTest::newRow("off: switched on") << 0 << 129 << 1;
    }
    void stateSwitchClick()
    {
        QFETCH(int, state);
        QFETCH(int, sent);
        QFETCH(int, after);
        TTestFormMain form;
        // Page 5 starts in the row's state. Page 9 reports -1, and the list shows no state image
        // for it.
        form.fakeStates = {{5, state}, {9, -1}};
        form.FormCreate({});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TListView *list = form.ListViewCategories;
        QCOMPARE(list->ItemStateIndex(5), state);
        QCOMPARE(list->ItemStateIndex(9), -1);

        form.log.clear();
        const QRect row = list->visualItemRect(list->item(5));
        // The x lands in the middle of the state image, which ends 10 pixels before the viewport's
        // right edge.
        const int x = list->viewport()->width() - 10 - list->StateImageSize().width() / 2;
        // Clicking 10 pixels above the row's bottom keeps the click off any group header at the
        // top of the row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, row.bottom() - 10));
        QVERIFY(form.log.contains(QStringLiteral("p5:SetState(%1)").arg(sent)));
        QCOMPARE(form.fakes[5]->State(), after);
        QCOMPARE(list->ItemStateIndex(5), after);
        // Switching a page on or off counts as a configuration change.
        QVERIFY(ConfigModified);

        // A click on the caption only opens the page.
        form.log.clear();
        // A click at x 60 lands on the caption, far from the switch. It opens page 5 and must not
        // send either switch value.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(60, row.bottom() - 10));
        QCOMPARE(form.ActivePage(), 5);
        QVERIFY(!form.log.contains(QStringLiteral("p5:SetState(128)")));
        QVERIFY(!form.log.contains(QStringLiteral("p5:SetState(129)")));

        // A page without a switch has no image to click.
        form.log.clear();
        const QRect row9 = list->visualItemRect(list->item(9));
        // Same x on page 9, which has no state image, so neither switch value may be sent.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, row9.bottom() - 10));
        QVERIFY(!form.log.contains(QStringLiteral("p9:SetState(129)")));
        QVERIFY(!form.log.contains(QStringLiteral("p9:SetState(128)")));
    }

    void repliesReachDecoderThenEveryPage()
    {
        TTestFormMain form;
        form.fakeStates = {{1, 0}, {5, 1}, {12, -1}};
        // Records the command in hex, the argument text and the first byte, or -1 when the buffer
        // is empty. 0x0B is logged as 11.
        form.Hooks.DecodeReply = [&](int cmd, const QString &args, const uint8_t *buf, int buflen) {
            form.log << QStringLiteral("decode(%1,%2,%3)").arg(cmd, 0, 16).arg(args).arg(buflen ? buf[0] : -1);
        };
        form.FormCreate({});
        form.log.clear();
        const uint8_t bytes[] = {0x0B, 0x01};
        form.OnReceive(0x103, QStringLiteral("0B01"), bytes, 2);
        const QStringList expected = {QStringLiteral("decode(103,0B01,11)"), QStringLiteral("p1:OnReceive(103,0B01,0B01,2)"),
                                      QStringLiteral("p5:OnReceive(103,0B01,0B01,2)"),
                                      QStringLiteral("p12:OnReceive(103,0B01,0B01,2)")};
        // The decoder runs first. Then each fake page gets the same reply in ascending index order
        // (1, 5, 12), including page 12, which has no switch.
        QCOMPARE(form.log.mid(0, 4), expected);
        // Then the window refreshes: every page's state is asked for again.
        QVERIFY(form.log.mid(4).contains(QStringLiteral("p5:SetState(0)")));
    }

    void startupOrder()
    {
        TTestFormMain form;
        form.fakeStates = {{2, 0}, {8, 0}};
        form.Hooks.LoadSettings = [&] { form.log << "LoadSettings"; };
        form.Hooks.LoadWorkingDocument = [&] { form.log << "LoadWorkingDocument"; };
        form.Hooks.LoadDocument = [&](const QString &p) { form.log << "LoadDocument " + p; };
        form.Hooks.SetComPort = [&](const QString &p) { form.log << "SetComPort " + p; };
        form.Hooks.SaveWorkingDocument = [&] { form.log << "SaveWorkingDocument"; };
        form.Hooks.SaveSettings = [&] { form.log << "SaveSettings"; };
        // A document that exists wherever the test runs from.
        QTemporaryFile document;
        QVERIFY(document.open());
        // "-port=" sets the COM port. A bare path is loaded as the document, and this happens
        // after the working document, so the named file wins.
        form.FormCreate({QStringLiteral("-port=COM3"), document.fileName()});
        QStringList calls;
        // Calls containing SetState are dropped, since state refreshes come between the start-up
        // steps and are not what is checked.
        for (const QString &c : form.log)
            if (!c.contains(QLatin1String("SetState")))
                calls << c;
        // Settings come first. Then every fake page is initialised, and only after that are
        // controls filled from the configuration, page by page in index order.
        const QStringList expected = {"LoadSettings",
                                      "p2:InitConfig(true)", "p8:InitConfig(true)",
                                      "p2:Config2Controls", "p8:Config2Controls",
                                      "LoadWorkingDocument",
                                      "SetComPort COM3",
                                      "LoadDocument " + document.fileName()};
        QCOMPARE(calls, expected);
        // Loading at start-up must not leave the configuration marked as changed.
        QVERIFY(!ConfigModified);
        QVERIFY(form.AutoUpdateTimer->isActive());

        form.log.clear();
        form.FormDestroy();
        // A second FormDestroy must not save again. The log must show one working-document save
        // and one settings save, in that order.
        form.FormDestroy();  // once only
        QCOMPARE(form.log, QStringList({"SaveWorkingDocument", "SaveSettings"}));
    }

    void updateTimerFollowsSettingsAndModuleMode_data()
    {
        QTest::addColumn<bool>("autoCheck");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<bool>("active");
        QTest::newRow("default") << true << QStringList() << true;
        QTest::newRow("switched off in the settings") << false << QStringList() << false;
        // A module update turns the timer off. The mode option also works when it starts with a
        // slash instead of a dash.
        QTest::newRow("module update") << true << QStringList({"/mode=sm6300dfu", "/file=legic.bin"}) << false;
    }
    void updateTimerFollowsSettingsAndModuleMode()
    {
        QFETCH(bool, autoCheck);
        QFETCH(QStringList, params);
        QFETCH(bool, active);
        TFormMain form;
        // The hook runs inside FormCreate, before the form decides whether to start the timer.
        form.Hooks.LoadSettings = [&] { form.SetAutoUpdateCheck(autoCheck); };
        int checks = 0;
        form.Hooks.CheckSoftwareVersion = [&] {
            ++checks;
            // Result 1 means up to date, as in the softwareUpdate rows, so the quiet check shows
            // nothing.
            return 1;
        };
        form.FormCreate(params);
        QCOMPARE(form.AutoUpdateTimer->isActive(), active);
        if (active) {
            // One quiet check: nothing is shown when the tool is up to date.
            QTRY_COMPARE(checks, 1);
            // The timer fires once and then stays stopped.
            QVERIFY(!form.AutoUpdateTimer->isActive());
            QVERIFY(prompts->shown.isEmpty());
        }
    }

    void startupPrompts_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("firmware");
        QTest::addColumn<int>("recommended");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<QStringList>("calls");
        const QString update = QStringLiteral("Firmware update recommended. Update now?");
        const QString read = QStringLiteral("Read configuration settings from reader now?");
        const QString restart = QStringLiteral("Reader restarted !!!\r\rRead configuration settings from reader now?");
        // Recommended equals installed, so no update question comes up and only the read question
        // is asked.
        QTest::newRow("recent firmware, read")
            << 1 << 0x205 << 0x205 << QList<int>{mrYes} << QStringList{read}
            << QStringList{"read"};
        // A recommended value of 0 means nothing to compare against. Answering No to the read
        // question leaves no calls.
        QTest::newRow("recent firmware, no read")
            << 1 << 0x205 << 0 << QList<int>{mrNo} << QStringList{read} << QStringList{};
        // Accepting the update switches the firmware window to file mode, opens page 13 and starts
        // the download. The read question is then not asked at all.
        QTest::newRow("old firmware, update")
            << 1 << 0x168 << 0x174 << QList<int>{mrYes} << QStringList{update}
            << QStringList{"dfu file true", "page 13", "dfu start"};
        // Declining the update falls through to the read question, answered Yes here.
        QTest::newRow("old firmware, no update, read")
            << 1 << 0x168 << 0x174 << QList<int>{mrNo, mrYes} << QStringList{update, read}
            << QStringList{"read"};
        // Tag 2 asks a single restart question that combines the notice with the read question.
        QTest::newRow("restart, read") << 2 << 0x205 << 0 << QList<int>{mrYes} << QStringList{restart}
                                       << QStringList{"read"};
        QTest::newRow("restart, keep the pages") << 2 << 0x205 << 0 << QList<int>{mrNo} << QStringList{restart}
                                                 << QStringList{};
    }
    void startupPrompts()
    {
        QFETCH(int, tag);
        QFETCH(int, firmware);
        QFETCH(int, recommended);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, questions);
        QFETCH(QStringList, calls);
        TTestFormMain form;
        // A fake page lets the refreshes run, but their SetState and Config2Controls calls are
        // filtered out below.
        form.fakeStates = {{5, 1}};
        form.Hooks.RecommendedFirmware = [&](uint8_t) { return recommended; };
        form.Hooks.DfuUpdateFile = [&](bool on) {
            if (on)
                form.log << "dfu file true";
        };
        // Logging the active page at download time shows that page 13 was opened before the
        // download started.
        form.Hooks.DfuStartDownload = [&] { form.log << QStringLiteral("page %1").arg(form.ActivePage()) << "dfu start"; };
        form.Hooks.ReadConfiguration = [&] { form.log << "read"; };
        form.FormCreate({});
        form.UserModeClick(1);
        Connected = true;
        ReaderType = 9;
        FirmwareVersion = firmware;
        // Answers are queued in the order the questions will come.
        for (int a : answers)
            prompts->answerMessage(a);
        form.log.clear();
        form.StartStartupTimer(tag);
        // Waits until the single-shot timer has fired and the whole chain of questions has run.
        QTRY_VERIFY(!form.StartupTimer->isActive());
        QCOMPARE(prompts->messageTexts(), questions);
        QStringList seen;
        for (const QString &c : form.log)
            if (!c.contains(QLatin1String("SetState")) && !c.contains(QLatin1String("Config2Controls")))
                seen << c;
        QCOMPARE(seen, calls);
        // The kinds of the questions.
        for (const auto &s : prompts->shown) {
            QCOMPARE(s.buttons, int(mbYes | mbNo));
            // Every question offers Yes and No. The update question is a warning, the restart
            // notice is information, and the read question is a confirmation.
            if (s.text == questions.value(0) && s.text.startsWith(QLatin1String("Firmware")))
                QCOMPARE(s.type, TMsgType::Warning);
            else if (s.text.startsWith(QLatin1String("Reader restarted")))
                QCOMPARE(s.type, TMsgType::Information);
            else
                QCOMPARE(s.type, TMsgType::Confirmation);
        }
    }

    void connectStartsPromptsOnlyForAnIdentifiedReader_data()
    {
        QTest::addColumn<int>("firmware");
        QTest::addColumn<bool>("timer");
        QTest::newRow("identified") << 0x205 << true;
        QTest::newRow("not identified") << 0 << false;
    }
    void connectStartsPromptsOnlyForAnIdentifiedReader()
    {
        QFETCH(int, firmware);
        QFETCH(bool, timer);
        TFormMain form;
        form.FormCreate({});
        FirmwareVersion = firmware;
        // OnConnect sets Connected and arms the start-up questions only when a firmware version is
        // known, with tag 1.
        form.OnConnect();
        QVERIFY(Connected);
        QCOMPARE(form.StartupTimer->isActive(), timer);
        if (timer)
            QCOMPARE(form.StartupTag(), 1);
        // The timer is stopped so no question fires later without scripted answers.
        form.StartupTimer->stop();
        form.OnDisconnect();
        QVERIFY(!Connected);
        // Disconnecting clears the connection line.
        QCOMPARE(form.LabelConnectionState->text(), QString());
    }

    void noStartupPromptsInAModuleUpdate()
    {
        TFormMain form;
        // In module update mode the start-up timer still runs out, but no question is asked.
        form.FormCreate({QStringLiteral("-mode=rn4020dfu")});
        FirmwareVersion = 0x205;
        form.StartStartupTimer(1);
        QTRY_VERIFY(!form.StartupTimer->isActive());
        QVERIFY(prompts->shown.isEmpty());
    }

    void connectButton()
    {
        TFormMain form;
        QStringList calls;
        // The hook logs the globals as they are when the link opens. The expected line shows
        // firmware, type and lock state already zeroed, and verbose true.
        form.Hooks.OpenComm = [&](bool verbose) {
            // The identity of the previous reader is gone before the link opens.
            calls << QStringLiteral("open %1 fw %2 type %3 lock %4").arg(verbose).arg(FirmwareVersion).arg(ReaderType).arg(ConfigLockState);
            // The hook reports the connection itself, so the button can turn checked.
            form.OnConnect();
            return true;
        };
        form.Hooks.CloseComm = [&] {
            calls << "close";
            form.OnDisconnect();
        };
        form.FormCreate({});
        FirmwareVersion = 0x205;
        ReaderType = 9;
        ConfigLockState = 2;
        form.btnConnect->click();
        // The reader identity set above must be gone before the link opens.
        QCOMPARE(calls, QStringList{"open 1 fw 0 type 0 lock 0"});
        QVERIFY(form.btnConnect->isChecked());
        // The second click closes the link, unchecks the button and restores the CONNECT caption.
        form.btnConnect->click();
        QCOMPARE(calls.last(), QStringLiteral("close"));
        QVERIFY(!form.btnConnect->isChecked());
        QCOMPARE(form.btnConnect->text(), QStringLiteral("CONNECT"));
    }

    void setupNeedsUnlock_data()
    {
        QTest::addColumn<bool>("unlocked");
        QTest::newRow("unlocked") << true;
        QTest::newRow("still locked") << false;
    }
    void setupNeedsUnlock()
    {
        QFETCH(bool, unlocked);
        TFormMain form;
        QStringList calls;
        // Records the arguments and returns the row's answer. Each setup entry calls this first.
        form.Hooks.UnlockConfig = [&](bool update, bool noreply) {
            calls << QStringLiteral("unlock %1 %2").arg(update).arg(noreply);
            return unlocked;
        };
        form.Hooks.SetupBaudrate = [&] {
            calls << "baud";
            return 1;
        };
        form.Hooks.SetupDeviceAddr = [&] {
            calls << "addr";
            return 1;
        };
        form.FormCreate({});
        Connected = true;
        FirmwareVersion = 0x205;
        // Type 10 enables the device address entry, as in statusAndButtons.
        ReaderType = 10;
        form.UpdateUI();
        form.mnuSetupBaudrate->trigger();
        form.mnuSetupDeviceAddr->trigger();
        // Each entry unlocks with (true, false). The setup itself runs only when the unlock
        // succeeds; otherwise only the two unlock attempts are logged.
        if (unlocked)
            QCOMPARE(calls, QStringList({"unlock 1 0", "baud", "unlock 1 0", "addr"}));
        else
            QCOMPARE(calls, QStringList({"unlock 1 0", "unlock 1 0"}));
    }

    void readButtonResetsPagesAroundTheRead()
    {
        TTestFormMain form;
        form.fakeStates = {{5, 1}};
        // Logs whether the page area is visible at the moment of the read: 0 means hidden.
        form.Hooks.ReadConfiguration = [&] { form.log << QStringLiteral("read, pages shown %1").arg(form.PageControl->isVisibleTo(&form)); };
        form.FormCreate({});
        Connected = true;
        FirmwareVersion = 0x205;
        ReaderType = 9;
        form.SelectPage(5);
        form.log.clear();
        form.btnRead->click();
        QStringList seen;
        for (const QString &c : form.log)
            if (!c.contains(QLatin1String("SetState")) && !c.contains(QLatin1String("Config2Controls")))
                seen << c;
        // The read resets the pages itself, once the reader is unlocked.
        QCOMPARE(seen, QStringList({"read, pages shown 0"}));
        // After the read the page area shows again.
        QVERIFY(form.PageControl->isVisibleTo(&form));
    }

    void softwareUpdate_data()
    {
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("downloads");
        QTest::addColumn<bool>("installs");
        QTest::addColumn<QStringList>("messages");
        // Result 0 means a newer version, 1 up to date and 2 check failed. Verbose (from the menu)
        // reports up to date and failures; a quiet check at start shows only the offer.
        const QString offer = QStringLiteral("Software update available.\rDo you want to download and install it?");
        QTest::newRow("menu, up to date") << true << 1 << 0 << false << false << QStringList{"Software is up to date"};
        QTest::newRow("start, up to date") << false << 1 << 0 << false << false << QStringList{};
        QTest::newRow("menu, check failed") << true << 2 << 0 << false << false
                                            << QStringList{"Error: software update check failed"};
        QTest::newRow("start, check failed") << false << 2 << 0 << false << false << QStringList{};
        QTest::newRow("start, newer, declined") << false << 0 << int(mrNo) << false << false << QStringList{offer};
        QTest::newRow("download fails") << true << 0 << int(mrYes) << false << false
                                        << QStringList{offer, "Error: failed to download software update"};
        // The download succeeds but the installer does not start: one error after the offer.
        QTest::newRow("installer fails") << false << 0 << int(mrYes) << true << false
                                         << QStringList{offer, "Error: failed to install software update"};
        // The installer starts: no message besides the offer, and the window closes.
        QTest::newRow("installer starts") << false << 0 << int(mrYes) << true << true << QStringList{offer};
    }
    void softwareUpdate()
    {
        QFETCH(bool, verbose);
        QFETCH(int, result);
        QFETCH(int, answer);
        QFETCH(bool, downloads);
        QFETCH(bool, installs);
        QFETCH(QStringList, messages);
        TFormMain form;
        QString downloaded, started;
        form.Hooks.CheckSoftwareVersion = [&] { return result; };
        form.Hooks.DownloadSoftwareUpdate = [&](const QString &target) {
            downloaded = target;
            return downloads;
        };
        form.Hooks.StartInstaller = [&](const QString &path) {
            started = path;
            return installs;
        };
        form.FormCreate({});
        // The timer is stopped so the start-up check cannot run in addition to the one called
        // below.
        form.AutoUpdateTimer->stop();
        form.show();
        // Rows with answer 0 never ask, so nothing is queued.
        if (answer)
            prompts->answerMessage(answer);
        form.CheckSoftwareUpdate(verbose);
        QCOMPARE(prompts->messageTexts(), messages);
        for (const auto &s : prompts->shown)
            QCOMPARE(s.type, s.text.startsWith(QLatin1String("Error")) ? TMsgType::Error
                             : s.text.startsWith(QLatin1String("Software update available")) ? TMsgType::Confirmation
                                                                                             : TMsgType::Information);
        if (answer == mrYes) {
            // The download goes to the installer's name in the system temp directory.
            QCOMPARE(QFileInfo(downloaded).fileName(), InstallerName());
            // The temp path goes through absoluteFilePath, so both sides of the comparison are
            // written the same way.
            QCOMPARE(QFileInfo(downloaded).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
            // The installer is started only with the file that was downloaded, and only if the
            // download succeeded.
            QCOMPARE(started, downloads ? downloaded : QString());
        } else {
            QVERIFY(downloaded.isEmpty());
        }
        // A started installer replaces the program: the window closes.
        QCOMPARE(form.isVisible(), !installs);
    }

    void moduleUpdateFromCommandLine_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("update");
        QTest::addColumn<int>("exitCode");
        // The exit code is 1 only when the link opens and the update returns 1. A failed update
        // (-1) or no reader gives 0.
        QTest::newRow("success") << true << 1 << 1;
        QTest::newRow("update failed") << true << -1 << 0;
        QTest::newRow("no reader") << false << 1 << 0;
    }
    void moduleUpdateFromCommandLine()
    {
        QFETCH(bool, opens);
        QFETCH(int, update);
        QFETCH(int, exitCode);
        TFormMain form;
        QStringList calls;
        form.Hooks.OpenComm = [&](bool verbose) {
            calls << QStringLiteral("open %1").arg(verbose);
            return opens;
        };
        form.Hooks.RunModuleUpdate = [&](int mode, const QString &file) {
            calls << QStringLiteral("update %1 %2").arg(mode).arg(file);
            return update;
        };
        // The link is closed in every row, even when it did not open.
        form.Hooks.CloseComm = [&] { calls << "close"; };
        // Option names and values ignore case: "-MODE=RN4020DFU" sets the same mode as
        // "-mode=rn4020dfu".
        form.FormCreate({QStringLiteral("-MODE=RN4020DFU"), QStringLiteral("-file=/fw/RN4020_v1.33.bin")});
        // Module update mode 1 is the one the update hook then receives.
        QCOMPARE(ModuleUpdateMode, 1);
        form.show();
        // The update runs after the window shows, and the window hides itself when done. QTRY
        // waits for that.
        QTRY_VERIFY(!form.isVisible());
        // The link is opened quietly (verbose false). The update is run only if it opened.
        QStringList expected{"open 0"};
        if (opens)
            expected << "update 1 /fw/RN4020_v1.33.bin";
        expected << "close";
        QCOMPARE(calls, expected);
        QCOMPARE(form.ApplicationTag, exitCode);
        // A command-line module update never asks anything.
        QVERIFY(prompts->shown.isEmpty());
    }

    void firmwareLineDoubleClick_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("page");
        // Double-clicking the firmware line opens page 13 in mode 1. In mode 0 that page is
        // hidden, so nothing opens.
        QTest::newRow("Advanced") << 1 << 13;
        QTest::newRow("Simple: the entry is hidden") << 0 << -1;
    }
    void firmwareLineDoubleClick()
    {
        QFETCH(int, mode);
        QFETCH(int, page);
        TFormMain form;
        form.FormCreate({});
        form.UserModeClick(mode);
        QTest::mouseDClick(form.LabelFirmwareInfo, Qt::LeftButton);
        QCOMPARE(form.ActivePage(), page);
    }

    void menus_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("entries");
        // Each entry reads as text|shortcut, with an empty shortcut after the bar; separators read
        // as "-".
        QTest::newRow("FILE") << "PopupMenuFile"
                              << QStringList{"New|Ctrl+N", "Open|Ctrl+O", "Save|Ctrl+S", "Save as ...|", "Compare with reader…|", "-", "Exit|Alt+F4"};
        QTest::newRow("OPTIONS") << "PopupMenuOptions"
                                 << QStringList{"User mode|", "Check for software update|", "Send usage report after sending|", "-",
                                                "Send configuration to reader|F3", "Read configuration from reader|F4", "-",
                                                "Setup baudrate|", "Setup OSDP device address|", "-",
                                                "Reset configuration password|", "Reset configuration to factory defaults|"};
        // The user mode submenu has its own object name and holds the three mode entries.
        QTest::newRow("User mode") << "mnuUserMode" << QStringList{"Simple|Shift+F9", "Advanced|F9", "Orvan|Ctrl+F9"};
        QTest::newRow("HELP") << "PopupMenuHelp" << QStringList{"About ...|"};
    }
    void menus()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, entries);
        TFormMain form;
        // The menus already exist after construction; FormCreate is not called here.
        auto *m = form.findChild<QMenu *>(menu);
        QVERIFY(m);
        QStringList seen;
        for (QAction *a : m->actions())
            seen << (a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char('|') + a->shortcut().toString());
        QCOMPARE(seen, entries);
    }

    // The tab of the active sheet shows its whole caption, however long.
    void tabShowsTheWholeCaption()
    {
        TFormMain form;
        form.FormCreate({});
        form.resize(1000, 700);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Mode 2 is set directly so every category can be selected in the loop.
        UserMode = 2;
        QTabBar *bar = form.PageControl->tabBar();
        QFont bold = bar->font();
        bold.setBold(true);
        for (int i = 0; i < TFormMain::CategoryCount; ++i) {
            form.SelectPage(i);
            QCoreApplication::processEvents();
            const int width = bar->tabRect(i).width();
            // Caption, icon, the gap between them and the padding on both sides (12 pixels).
            const int need = QFontMetrics(bold).horizontalAdvance(bar->tabText(i)) + bar->iconSize().width() + 4 + 24;
            QVERIFY2(width >= 200 && width >= need && bar->width() >= width,
                     qPrintable(bar->tabText(i) + QStringLiteral(": %1 of %2").arg(width).arg(need)));
        }
    }

    // The page that opens shows its tab on the bar, whichever page was open before.
    void activeTabOnTheBar_data()
    {
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("ID LIST, OTHER ID TYPES") << QList<int>{0, 8};
        QTest::newRow("ID LIST, BLE") << QList<int>{0, 1};
        QTest::newRow("ID LIST, LEGIC") << QList<int>{0, 6};
        QTest::newRow("ID LIST, SETTINGS") << QList<int>{0, 12};
        QTest::newRow("OTHER ID TYPES, LEGIC, back") << QList<int>{8, 6, 8};
        QTest::newRow("none, then SETTINGS") << QList<int>{-1, 12};
        // Walks through all sixteen pages, each replacing the one before.
        QTest::newRow("every page in turn") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    }
    void activeTabOnTheBar()
    {
        QFETCH(QList<int>, pages);
        TFormMain form;
        form.FormCreate({});
        UserMode = 2;
        form.resize(1100, 800);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTabBar *bar = form.PageControl->tabBar();
        for (int page : pages) {
            form.SelectPage(page);
            QCoreApplication::processEvents();
            // -1 closes the page area, so there is no tab to check.
            if (page < 0)
                continue;
            const QString name = bar->tabText(page);
            QVERIFY2(bar->isVisible() && bar->isTabVisible(page), qPrintable(name));
            const QRect tab = bar->tabRect(page);
            QVERIFY2(tab.width() >= 200 && tab.height() > 0, qPrintable(name));
            // The tab lies whole inside the bar, and its centre maps back to the page.
            QVERIFY2(bar->rect().contains(tab), qPrintable(name + QStringLiteral(": tab at %1,%2 %3x%4 on a bar of %5x%6")
                                                                   .arg(tab.x()).arg(tab.y()).arg(tab.width())
                                                                   .arg(tab.height()).arg(bar->width()).arg(bar->height())));
            QCOMPARE(bar->tabAt(tab.center()), page);
            // Only the selected tab is visible; every other tab is hidden.
            for (int i = 0; i < bar->count(); ++i)
                QCOMPARE(bar->isTabVisible(i), i == page);
        }
    }

    // The pages show their text at the window's size, headings in bold: a page made before it
    // has its place in the window must not keep the default size.
    void pageTextAtTheWindowSize()
    {
        TFormMain form;
        form.FormCreate({});
        // The page is selected before the form shows, so it is built before it has its place in
        // the window.
        form.SelectPage(TFormMain::catOtherIds);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QWidget *page = form.PageFrame(TFormMain::catOtherIds);
        QVERIFY(page);
        // The form's font is 12 points, and every checked child must be at least that.
        QCOMPARE(form.font().pointSizeF(), 12.0);
        for (const char *name : {"CheckOrvanQB", "LabelNrOfBlocks", "EditReadMode", "CheckEMVCo", "LabelProx", "Label13MHz"}) {
            auto *w = page->findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(w, name);
            QVERIFY2(w->font().pointSizeF() >= 12.0,
                     qPrintable(QStringLiteral("%1: %2 pt").arg(QLatin1String(name)).arg(w->font().pointSizeF())));
        }
        // Headings such as LabelProx are bold; check boxes such as CheckOrvanQB are not.
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("LabelProx"))->font().bold());
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("CheckOrvanQB"))->font().bold());
    }

    // At its smallest the window cuts nothing: the six buttons, the logo and the status lines
    // show whole. At every size the floating Send button covers no field of the page, at the
    // top and at the bottom of a page that scrolls.
    void nothingCutNothingCovered_data()
    {
        QTest::addColumn<QSize>("size");
        // Asked smaller than the minimum, the window must grow to MinimumWindowSize. That minimum
        // must itself fit 1024 x 640.
        QTest::newRow("asked smaller than the smallest") << QSize(800, 560);
        QTest::newRow("1024 x 640") << QSize(1024, 640);
        QTest::newRow("1100 x 700") << QSize(1100, 700);
        QTest::newRow("1200 x 880") << QSize(1200, 880);
    }
    void nothingCutNothingCovered()
    {
        QFETCH(QSize, size);
        TFormMain form;
        form.FormCreate({});
        UserMode = 1;
        Connected = true;
        ReaderType = 9;
        FirmwareVersion = 0x174;
        form.resize(size);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.width() >= TFormMain::MinimumWindowSize.width() && form.height() >= TFormMain::MinimumWindowSize.height());
        QVERIFY(TFormMain::MinimumWindowSize.width() <= 1024 && TFormMain::MinimumWindowSize.height() <= 640);
        form.SelectPage(TFormMain::catOtherIds);
        auto *page = dynamic_cast<TFrameLowFreq *>(form.PageFrame(TFormMain::catOtherIds));
        QVERIFY(page);
        // Every row of the page on show: the edits make the Send button come up.
        page->CheckISO15693->setChecked(true);
        page->EditReadMode->setCurrentIndex(2);
        page->CheckEMVCo->setChecked(true);
        page->EditSelectAID->setCurrentIndex(1);
        QCoreApplication::processEvents();
        QVERIFY(form.btnSend2->isVisible());
        LabelsFit(form);

        const QRect send = form.btnSend2->geometry();
        auto *scroll = page->findChild<QScrollArea *>();
        QVERIFY(scroll);
        // Two passes, one with the page scrolled to the top and one scrolled to the bottom.
        for (int pass = 0; pass < 2; ++pass) {
            QScrollBar *bar = scroll->verticalScrollBar();
            bar->setValue(pass == 0 ? bar->minimum() : bar->maximum());
            QCoreApplication::processEvents();
            for (QWidget *w : page->findChildren<QWidget *>()) {
                // Only buttons, combo boxes, spin boxes, labels and line edits count as fields. A
                // line edit inside a spin box is skipped, since the spin box itself is checked.
                const bool field = qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)
                                   || (qobject_cast<QLineEdit *>(w) && !qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
                                   || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QLabel *>(w);
                if (!field || !w->isVisible())
                    continue;
                // Clipped by the scroll area: a field scrolled out of view gives an empty
                // rectangle and is skipped.
                const QRect seen = visibleRect(w, &form);
                QVERIFY2(seen.isEmpty() || !seen.intersects(send),
                         qPrintable(w->objectName() + QStringLiteral(" under the Send button at %1 x %2")
                                                          .arg(form.width()).arg(form.height())));
            }
        }
        // Both ends of the page can be reached.
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("EditAID"))->isVisible());
    }

    // On a 1024 x 768 screen every page can be used without sideways scrolling, and nothing is
    // cut: all entries of the category list (the maker's mode shows them all), word-wrapped
    // texts at their full height, the ID list's Description column.
    void smallScreen_data()
    {
        QTest::addColumn<int>("category");
        // One data row per category, named by its caption.
        for (int c = 0; c < TFormMain::CategoryCount; ++c)
            QTest::newRow(kCaptions[c]) << c;
    }
    void smallScreen()
    {
        QFETCH(int, category);
        // In the program's own look (its font sizes decide what fits); the other tests keep theirs.
        struct TLook {
            QFont font = QApplication::font();
            QPalette palette = QApplication::palette();
            QString style = QApplication::style()->name();
            // The destructor puts back the style, palette and font, even when a failed check
            // leaves the test early.
            ~TLook()
            {
                QApplication::setStyle(style);
                QApplication::setPalette(palette);
                QApplication::setFont(font);
            }
        } look;
        ApplyLightStyle(*qApp);
        ReaderModel = 9;
        // The link is declared before the form, so it is destroyed after the form and the windows
        // that hold its address.
        TCommLink link;
        TFormMain form;
        // The four windows the program embeds (the window owns them once placed).
        auto *comm = new TFormComm(&link);
        form.Windows.FormComm = comm;
        form.Windows.FormTagList = new TFormTagList;
        form.Windows.FormKeyUpdate = new TFormKeyUpdate;
        form.Windows.FormDFU = new TFormDFU(&link);
        form.FormCreate({});
        UserMode = 2;
        form.resize(1024, 768);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The form must take 1024 x 768 exactly, so that size is at or above its minimum.
        QCOMPARE(form.size(), QSize(1024, 768));
        form.UpdateUI();
        form.SelectPage(category);
        // Two rounds of events, so layout requests posted during the first round are handled too.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();

        TListView *list = form.ListViewCategories;
        // A scroll bar maximum of 0 means the list needs no vertical scrolling. All sixteen rows
        // also have to lie inside the viewport.
        QCOMPARE(list->verticalScrollBar()->maximum(), 0);
        for (int i = 0; i < TFormMain::CategoryCount; ++i) {
            QVERIFY(list->ItemShown(i));
            const QRect row = list->visualRect(list->model()->index(i, 0));
            QVERIFY2(list->viewport()->rect().contains(row), kCaptions[i]);
        }

        QWidget *sheet = form.PageControl->currentWidget();
        QVERIFY(sheet);
        QList<QScrollArea *> scrolls = sheet->findChildren<QScrollArea *>();
        // The sheet itself may be a scroll area, so it is checked along with those inside it.
        if (auto *own = qobject_cast<QScrollArea *>(sheet))
            scrolls << own;
        for (QScrollArea *scroll : scrolls) {
            if (!scroll->isVisible())
                continue;
            // No visible scroll area may scroll sideways. The message gives how far it would
            // scroll.
            QVERIFY2(scroll->horizontalScrollBar()->maximum() == 0,
                     qPrintable(scroll->objectName() + QStringLiteral(" scrolls sideways by %1").arg(scroll->horizontalScrollBar()->maximum())));
        }
        for (QLabel *label : sheet->findChildren<QLabel *>()) {
            if (!label->isVisible() || !label->wordWrap() || label->text().isEmpty())
                continue;
            // A word-wrapped label must be at least as tall as its text needs at its width, and no
            // parent may cut it at the sides.
            QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                     qPrintable(label->objectName() + QStringLiteral(" cut: %1 of %2").arg(label->height()).arg(label->heightForWidth(label->width()))));
            QVERIFY2(visibleRect(label, &form).width() == label->width(), qPrintable(label->objectName() + QStringLiteral(" cut at the side")));
        }
        for (QCheckBox *check : sheet->findChildren<QCheckBox *>()) {
            // Check boxes that wrap their text are held to the same height rule.
            if (check->isVisible() && check->hasHeightForWidth())
                QVERIFY2(check->height() >= check->heightForWidth(check->width()), qPrintable(check->objectName() + QStringLiteral(" cut")));
        }
        if (category == TFormMain::catBle) {
            // The spin boxes of the maker's settings look as high as the edits above them:
            // their frames take the same rows.
            auto *edit = sheet->findChild<QLineEdit *>(QStringLiteral("EditSeqNo"));
            QVERIFY(edit && edit->isVisible());
            for (const char *name : {"EditAdvInterval", "EditTxPower"}) {
                auto *spin = sheet->findChild<QAbstractSpinBox *>(QLatin1String(name));
                QVERIFY2(spin && spin->isVisible(), name);
                QCOMPARE(spin->height(), edit->height());
                // The same first and last dark rows in the middle column mean the frames are drawn
                // at the same heights, not only the widgets.
                QCOMPARE(frameRows(spin), frameRows(edit));
            }
        }
        if (category == TFormMain::catIdList) {
            auto *grid = sheet->findChild<QTableView *>(QStringLiteral("GridList"));
            QVERIFY(grid);
            // The ID list needs no sideways scrolling. Its Description column is at least 100
            // pixels wide and ends inside the viewport.
            QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
            const int left = grid->columnViewportPosition(TFormTagList::colDescription);
            QVERIFY(left >= 0);
            QVERIFY(grid->columnWidth(TFormTagList::colDescription) >= 100);
            QVERIFY(left + grid->columnWidth(TFormTagList::colDescription) <= grid->viewport()->width());
        }
    }

    // Every caption fits its row in bold (the selected row) beside its image and an on/off
    // switch, also when the list needs its scroll bar.
    void categoryCaptionsFitTheirRows()
    {
        TFormMain form;
        form.FormCreate({});
        // At 500 pixels high in mode 2 the list needs its scroll bar, so the room is measured with
        // the bar taking width.
        form.resize(1000, 500);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        UserMode = 2;
        form.UpdateUI();
        QCoreApplication::processEvents();
        TListView *list = form.ListViewCategories;
        QVERIFY(list->verticalScrollBar()->isVisible());
        QFont bold = list->font();
        bold.setBold(true);
        // Room is the viewport minus a 10-pixel margin, the image, a 10-pixel gap and the switch
        // with 20 pixels around it. For example, a 250-pixel viewport with 16-pixel images and a
        // 30-pixel switch leaves 250 − 10 − 16 − 10 − 50 = 164.
        const int room = list->viewport()->width() - 10 - list->SmallImageSize().width() - 10
                         - (list->StateImageSize().width() + 20);
        for (int i = 0; i < TFormMain::CategoryCount; ++i) {
            const QString caption = list->item(i)->text();
            // Measured in bold, because the selected row draws its caption in bold.
            QVERIFY2(QFontMetrics(bold).horizontalAdvance(caption) <= room,
                     qPrintable(caption + QStringLiteral(" (%2) in %1").arg(room).arg(QFontMetrics(bold).horizontalAdvance(caption))));
        }
    }

    // Entries with a key show it at their right end, so it can be learnt from the menu.
    void menuEntriesShowTheirKeys()
    {
        TFormMain form;
        form.FormCreate({});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QMenu *m = form.PopupMenuFile;
        m->popup(form.mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(m));
        const QImage img = m->grab().toImage();
        auto inkRightOf = [&](QAction *a, int fromX) {
            const QRect r = m->actionGeometry(a);
            // Counts pixels with lightness below 200, from fromX up to but not including the right
            // edge of the entry.
            int ink = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = fromX; x < r.right(); ++x)
                    if (img.pixelColor(x, y).lightness() < 200)
                        ++ink;
            return ink;
        };
        // Right of the longest caption ("Save as ...") only the keys have ink.
        QFont bold = m->font();
        bold.setBold(true);
        // The keys column starts after a 30-pixel lead, the bold width of the longest caption and
        // a 4-pixel gap.
        const int keysFrom = 30 + QFontMetrics(bold).horizontalAdvance(QStringLiteral("Save as ...")) + 4;
        // Leaves at least 40 pixels to the right for the keys to be drawn in.
        QVERIFY(keysFrom < m->width() - 40);
        QVERIFY(inkRightOf(form.mnuFileNew, keysFrom) > 0);
        // "Save as ..." has no key, so nothing may be drawn right of its caption. New has Ctrl+N,
        // so its key leaves ink there.
        QCOMPARE(inkRightOf(form.mnuFileSaveAs, keysFrom), 0);
        m->hide();
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("call");
        // F2 opens the link. The hook returns false, so the form stays unconnected after the key.
        QTest::newRow("F2 connects") << int(Qt::Key_F2) << 0 << "open";
        QTest::newRow("Shift+F2 disconnects") << int(Qt::Key_F2) << int(Qt::ShiftModifier) << "close";
        QTest::newRow("F3 sends") << int(Qt::Key_F3) << 0 << "send";
        QTest::newRow("F4 reads") << int(Qt::Key_F4) << 0 << "read";
        QTest::newRow("F9 Advanced") << int(Qt::Key_F9) << 0 << "mode 1";
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, call);
        TFormMain form;
        QStringList calls;
        form.Hooks.OpenComm = [&](bool) {
            calls << "open";
            return false;
        };
        form.Hooks.CloseComm = [&] { calls << "close"; };
        form.Hooks.SendConfiguration = [&] { calls << "send"; };
        form.Hooks.ReadConfiguration = [&] { calls << "read"; };
        form.FormCreate({});
        // An identified reader enables F3 and F4; without one, sending and reading are disabled.
        Connected = true;
        FirmwareVersion = 0x205;
        ReaderType = 9;
        form.UpdateUI();
        form.show();
        form.activateWindow();
        // Key shortcuts need the window to be active, so the test waits for that before pressing.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(&form, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (call.startsWith(QLatin1String("mode")))
            QCOMPARE(QStringLiteral("mode %1").arg(UserMode), call);
        else
            QCOMPARE(calls.value(0), call);
    }
};

// TestMain is declared in this source file, so its moc output is included at the end, once the
// class is complete.
ZTEST_REGISTER(TestMain)
#include "tst_main.moc"
