// The customer-code editor: the list in the window's list view, Add through its menu and the
// input box (ranges, encoding, duplicates, the 20-entry limit), Delete of every selected
// entry, and what OK and Cancel do to the program's list and its modified flag.
#include "TestRegistry.h"

#include "../dialogs/ModalHelper.h"
#include "app/ui/UEditCustCodes.h"
#include "app/ui/UMain.h"
#include "app/ui/UMyListView.h"
#include "pages/UIDSources.h"
#include "pages/ui/UEditIDSources.h"
#include "pages/UConfigAppl.h"
#include "pages/ui/UConfigAppl.h"
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include "util/UGlobals.h"
#include "util/UPrompts.h"

#include <QAction>
#include <QDir>
#include <QTableWidget>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Collects the text of every row of ListView1 in row order, so a comparison checks both which
// entries are there and their order; a list with no rows gives an empty list.
QStringList Items(const TFormEditCustCodes &editor)
{
    QStringList out;
    for (int i = 0; i < editor.ListView1->count(); ++i)
        out << editor.ListView1->item(i)->text();
    return out;
}

} // namespace

class TestEditCustCodes : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before each test function. The globals are reset first and the defaults are
    // loaded after, so each test starts from the same two-entry program list.
    void init()
    {
        ResetGlobals();
        TApplSettingsConfig().InitConfig(true); // CF010 and GF010 into the program's list
    }

    void looksAsSpecified()
    {
        // The editor is built after init, so it copies the program's list at construction; that is
        // why Items() sees CF010 and GF010 without any call.
        TFormEditCustCodes editor;
        QCOMPARE(editor.windowTitle(), QStringLiteral("Edit customer codes"));
        QCOMPARE(editor.LabelCaption->text(), QStringLiteral("Customer codes:"));
        QCOMPARE(editor.btnAdd->text(), QStringLiteral("Add"));
        QCOMPARE(editor.btnDelete->text(), QStringLiteral("Delete"));
        QVERIFY(editor.btnAdd->autoRaise());
        QCOMPARE(editor.ListView1->ItemHeight(), 35);
        QCOMPARE(editor.ListView1->SelectedColor, QColor(0x00, 0x8A, 0xCC));
        QCOMPARE(editor.ListView1->BandColor, QColor(0xF0, 0xF0, 0xF0));
        QCOMPARE(editor.ListView1->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(editor.mnuAddCF->text(), QStringLiteral("CF-code"));
        QCOMPARE(editor.mnuAddDF->text(), QStringLiteral("DF-code"));
        QCOMPARE(editor.mnuAddGF->text(), QStringLiteral("GF-code"));
        QVERIFY(editor.btnOK->isDefault());
        QCOMPARE(Items(editor), (QStringList{"CF010", "GF010"}));
        QVERIFY(editor.btnAdd->isEnabled());
        // Delete follows the selection: with no row selected it is disabled, and selecting row 1
        // enables it with no further call.
        QVERIFY(!editor.btnDelete->isEnabled());
        editor.ListView1->item(1)->setSelected(true);
        QVERIFY(editor.btnDelete->isEnabled());
    }

    // "Add": the question of the kind, the number's range, the code it makes.
    void add_data()
    {
        // The kind values 4, 6 and 8 are the CF, DF and GF kinds that prompts() ties to their
        // wording. DF codes are padded to four digits (105 gives DF0105), while CF and GF codes
        // are padded to three (7 gives CF007). Re-entering 10 for CF matches the existing CF010,
        // so the list is unchanged and no message is shown. Zero, values above the range, text and
        // the empty string all show the single "Invalid customer code" message.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("messages");
        const QStringList none;
        const QStringList invalid{"Invalid customer code"};
        const QStringList start{"CF010", "GF010"};
        QTest::newRow("CF 7") << 4 << "7" << start + QStringList{"CF007"} << none;
        QTest::newRow("CF 999") << 4 << "999" << start + QStringList{"CF999"} << none;
        QTest::newRow("CF 10 again") << 4 << "10" << start << none;
        QTest::newRow("CF 0") << 4 << "0" << start << invalid;
        QTest::newRow("CF 1000") << 4 << "1000" << start << invalid;
        QTest::newRow("CF text") << 4 << "ten" << start << invalid;
        QTest::newRow("CF empty") << 4 << "" << start << invalid;
        QTest::newRow("DF 105") << 6 << "105" << start + QStringList{"DF0105"} << none;
        QTest::newRow("DF 9999") << 6 << "9999" << start + QStringList{"DF9999"} << none;
        QTest::newRow("DF 10000") << 6 << "10000" << start << invalid;
        QTest::newRow("GF 255") << 8 << "255" << start + QStringList{"GF255"} << none;
        QTest::newRow("GF 256") << 8 << "256" << start << invalid;
        QTest::newRow("GF -3") << 8 << "-3" << start << invalid;
    }
    void add()
    {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        // prompts is declared before scope, so scope is destroyed first while prompts still
        // exists. The scripted answer must be queued before AddCode asks its question.
        TScriptedPrompts prompts;
        TPromptsScope scope(&prompts);
        prompts.answerInput(typed);
        TFormEditCustCodes editor;
        editor.AddCode(kind);
        QTEST(Items(editor), "items");
        QTEST(prompts.messageTexts(), "messages");
        // The first prompt shown is the input question itself; its text is compared with
        // AddPrompt(kind), so the wording has a single source.
        QCOMPARE(prompts.shown.first().kind, QStringLiteral("input"));
        QCOMPARE(prompts.shown.first().caption, QStringLiteral("ZENTA CONFIGURATION TOOL"));
        QCOMPARE(prompts.shown.first().text, TFormEditCustCodes::AddPrompt(kind));
        // The program's list is not touched before OK.
        QCOMPARE(CustCodeListText(CustCodeList), QStringLiteral("CF010, GF010"));
    }

    void prompts()
    {
        // The upper bounds match add_data: 999, 9999 and 255 are accepted, and 1000, 10000 and 256
        // are rejected.
        QCOMPARE(TFormEditCustCodes::AddPrompt(4), QStringLiteral("Enter CF-code (within range from 1 to 999): "));
        QCOMPARE(TFormEditCustCodes::AddPrompt(6), QStringLiteral("Enter DF-code (within range from 1 to 9999): "));
        QCOMPARE(TFormEditCustCodes::AddPrompt(8), QStringLiteral("Enter GF-code (within range from 1 to 255): "));
    }

    // A cancelled question adds nothing and says nothing.
    void addCancelled()
    {
        TScriptedPrompts prompts;
        TPromptsScope scope(&prompts);
        prompts.cancelInput();
        TFormEditCustCodes editor;
        // This goes through the GF menu action rather than calling AddCode, so it also proves the
        // action is wired to the add path.
        editor.mnuAddGF->trigger();
        QCOMPARE(Items(editor), (QStringList{"CF010", "GF010"}));
        QVERIFY(prompts.messageTexts().isEmpty());
    }

    // With 20 entries "Add" is disabled; a delete enables it again.
    void twentyEntriesDisableAdd()
    {
        TScriptedPrompts prompts;
        TPromptsScope scope(&prompts);
        TFormEditCustCodes editor;
        // init supplies 2 entries, so 18 adds reach 20. The answers 101 to 118 are distinct GF
        // values inside 1 to 255 and none equals GF010's 10, so every add counts. Add is still
        // enabled at 19 entries.
        for (int n = 1; n <= 18; ++n) {
            QVERIFY(editor.btnAdd->isEnabled());
            prompts.answerInput(QString::number(100 + n));
            editor.mnuAddGF->trigger();
        }
        QCOMPARE(editor.ListView1->count(), 20);
        QVERIFY(!editor.btnAdd->isEnabled());
        // Row 19 is the last entry, GF118. After the delete the selection is gone, which is why
        // Delete turns disabled again while Add comes back.
        editor.ListView1->item(19)->setSelected(true);
        editor.btnDelete->click();
        QCOMPARE(editor.ListView1->count(), 19);
        QVERIFY(editor.btnAdd->isEnabled());
        QVERIFY(!editor.btnDelete->isEnabled());
    }

    // Every selected entry goes, the others keep their order.
    void deleteSelected()
    {
        // Codes are appended to the program's list before the editor exists, so the editor starts
        // with four rows in append order.
        CustCodeListAdd(CustCodeList, CUSTCODE_GF, 1);
        CustCodeListAdd(CustCodeList, CUSTCODE_GF, 2);
        TFormEditCustCodes editor;
        QCOMPARE(Items(editor), (QStringList{"CF010", "GF010", "GF001", "GF002"}));
        // Rows 0 and 2 (CF010 and GF001) are selected together, so one click must remove both
        // non-adjacent entries.
        editor.ListView1->item(0)->setSelected(true);
        editor.ListView1->item(2)->setSelected(true);
        editor.btnDelete->click();
        QCOMPARE(Items(editor), (QStringList{"GF010", "GF002"}));
    }

    // OK copies a changed list and marks it modified; OK without a change leaves the flag as it
    // was; Cancel leaves the list alone.
    void okAndCancel_data()
    {
        // change decides whether one GF code is added before closing, and ok decides whether the
        // dialog is closed with OK or Cancel. The expected text and modified flag are read from
        // the program's list afterwards.
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("modified");
        QTest::newRow("OK, changed") << true << true << "CF010, GF010, GF042" << true;
        QTest::newRow("OK, unchanged") << false << true << "CF010, GF010" << false;
        QTest::newRow("Cancel, changed") << true << false << "CF010, GF010" << false;
    }
    void okAndCancel()
    {
        QFETCH(bool, change);
        QFETCH(bool, ok);
        TScriptedPrompts prompts;
        TPromptsScope scope(&prompts);
        // In the rows that change the list, the answer 42 becomes GF042.
        prompts.answerInput(QStringLiteral("42"));
        // The callback receives the dialog once it is shown modally. It must be registered before
        // Execute, because Execute does not return until one of the buttons closes the dialog. Its
        // return value is compared with ok.
        modal::whenShown([&](QWidget *w) {
            auto *editor = qobject_cast<TFormEditCustCodes *>(w);
            QVERIFY(editor);
            if (change)
                editor->AddCode(CUSTCODE_GF);
            (ok ? editor->btnOK : editor->btnCancel)->click();
        });
        QCOMPARE(TFormEditCustCodes::Execute(nullptr), ok);
        QTEST(CustCodeListText(CustCodeList), "text");
        // init leaves is_modified false, so the unchanged OK row shows that OK alone does not set
        // it.
        QTEST(CustCodeList.is_modified, "modified");
    }

    // Add opens its menu below the button, in the window's menu look.
    void addMenuBelowButton()
    {
        // The window is shown and exposed first so that mapToGlobal gives real screen coordinates.
        // The popup's position is then compared with the button's bottom-left corner.
        TFormEditCustCodes editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.btnAdd->click();
        // The popup may only appear after events are processed, so QTRY_VERIFY polls instead of
        // checking once.
        QTRY_VERIFY(editor.PopupMenuAdd->isVisible());
        const QPoint below = editor.btnAdd->mapToGlobal(QPoint(0, editor.btnAdd->height()));
        QCOMPARE(editor.PopupMenuAdd->pos(), below);
        QVERIFY(editor.PopupMenuAdd->style()->inherits("TMenuStyle"));
        // Closing the popup keeps it from outliving the editor that owns the menu.
        editor.PopupMenuAdd->close();
    }

    // The settings page opens this editor from its link once the window has installed it.
    void settingsPageOpensIt()
    {
        TScriptedPrompts prompts;
        TPromptsScope scope(&prompts);
        prompts.answerInput(QStringLiteral("105"));
        // The frame calls the installed function to open the editor. It is a static setting, so it
        // is cleared again before the end of the test.
        TFrameApplSettings::SetCustCodeEditor(&TFormEditCustCodes::Execute);
        UserMode = 1;
        TFrameApplSettings frame;
        modal::whenShown([](QWidget *w) {
            auto *editor = qobject_cast<TFormEditCustCodes *>(w);
            QVERIFY(editor);
            editor->mnuAddDF->trigger();
            editor->btnOK->click();
        });
        // The label lists the codes in list order, with the new DF0105 after the two defaults.
        QVERIFY(frame.EditCustCodes());
        QCOMPARE(frame.LabelCustcodes->text(), QStringLiteral("CF010, GF010, DF0105"));
        TFrameApplSettings::SetCustCodeEditor({});
        frame.Controls2Config();
        QStringList writes;
        // The edited list must also reach the transmit list, checked here as one exact command
        // string.
        frame.PrepareTransmit(writes);
        QVERIFY(writes.contains(QStringLiteral("020C030415A008000A0615A5")));
    }

    // Pictures for the documentation, taken only when ZENTA_SCREENSHOT_DIR names a folder:
    // the settings page with every panel (the maker's mode), and both editors with entries.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("ZENTA_SCREENSHOT_DIR");
        // QSKIP ends the function, so nothing below runs without a folder.
        if (dir.isEmpty())
            QSKIP("ZENTA_SCREENSHOT_DIR not set");
        QVERIFY(QDir(dir).exists());
        UserMode = 2;
        ReaderType = ReaderModel = 9;
        // An extra DF entry gives the editor picture a third row.
        CustCodeListAdd(CustCodeList, CUSTCODE_DF, 0x15A5);
        {
            // Each widget lives in its own block, so it is destroyed before the next one is built
            // and pictured.
            TFrameApplSettings frame;
            frame.EditHeaterMode->setCurrentIndex(2);
            frame.EditHeaterThreshold->setValue(-10);
            frame.EditUnlocKPassword->setText(QStringLiteral("4711"));
            frame.resize(900, 860);
            frame.show();
            QVERIFY(QTest::qWaitForWindowExposed(&frame));
            QVERIFY(frame.grab().save(dir + QStringLiteral("/settings-page-orvan.png")));
        }
        {
            TFormEditCustCodes editor;
            editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            // Row 1 is selected so the picture shows the selection colour.
            editor.ListView1->item(1)->setSelected(true);
            QVERIFY(editor.grab().save(dir + QStringLiteral("/edit-customer-codes.png")));
            editor.btnAdd->click();
            QTRY_VERIFY(editor.PopupMenuAdd->isVisible());
            editor.PopupMenuAdd->setActiveAction(editor.mnuAddDF);
            QVERIFY(editor.PopupMenuAdd->grab().save(dir + QStringLiteral("/edit-customer-codes-menu.png")));
            editor.PopupMenuAdd->close();
            editor.reject();
        }
        {
            // The first two table entries are set before the ID-sources editor is built, so it
            // shows them.
            IDSourceTable[0] = 0x30;
            IDSourceTable[1] = 0x31;
            TFormEditIDSources editor;
            editor.show();
            QVERIFY(QTest::qWaitForWindowExposed(&editor));
            editor.ValueList->setCurrentCell(2, 1);
            QVERIFY(editor.grab().save(dir + QStringLiteral("/edit-id-sources.png")));
            editor.reject();
        }
    }
};

ZTEST_REGISTER(TestEditCustCodes)
#include "tst_editcustcodes.moc"
