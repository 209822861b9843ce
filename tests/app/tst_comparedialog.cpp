// The comparison dialog of the main window: the differences as lines, and the jump to a page.
#include "TestRegistry.h"

#include "app/ui/UCompareDialog.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

class TestCompareDialog : public QObject {
    Q_OBJECT

    static QList<TFieldDifference> Diffs()
    {
        // Each difference holds the category number, category name, two inner names, the readable
        // label and then the two values; the jumps below expect category 12 from the second entry.
        return {{8, "OTHER ID TYPES", "FrameLowFreq", "ReadMode", "ISO15693 read mode", "0", "2"},
                {12, "SETTINGS", "FrameApplSettings", "HoldTime", "Tag hold time", "10", "20"}};
    }

private slots:
    void listsEveryDifference()
    {
        // The two names become the headers of value columns 2 and 3.
        TFormCompare dialog(Diffs(), "site.rcf", "Reader", "a note", {});
        QTreeWidget *list = dialog.List();
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->headerItem()->text(2), QStringLiteral("site.rcf"));
        QCOMPARE(list->headerItem()->text(3), QStringLiteral("Reader"));
        // In each row, column 0 is the category name, column 1 the label and columns 2 and 3 the
        // two values.
        const QTreeWidgetItem *second = list->topLevelItem(1);
        QCOMPARE(second->text(0), QStringLiteral("SETTINGS"));
        QCOMPARE(second->text(1), QStringLiteral("Tag hold time"));
        QCOMPARE(second->text(2), QStringLiteral("10"));
        QCOMPARE(second->text(3), QStringLiteral("20"));
    }

    // A double click and "Go to page" both show the page of the line and close the dialog.
    void jumpsToThePage_data()
    {
        QTest::addColumn<bool>("button");
        QTest::newRow("double click") << false;
        QTest::newRow("button") << true;
    }

    void jumpsToThePage()
    {
        QFETCH(bool, button);
        int shown = -1;
        // The callback records the category the dialog asks to show; -1 means no jump happened.
        TFormCompare dialog(Diffs(), "a", "b", {}, [&shown](int category) { shown = category; });
        dialog.show();
        QTreeWidget *list = dialog.List();
        list->setCurrentItem(list->topLevelItem(1));
        // Both paths act on row 1, so either must report category 12.
        if (button)
            dialog.findChild<QPushButton *>("btnGoToPage")->click();
        else
            emit list->itemDoubleClicked(list->topLevelItem(1), 0);
        QCOMPARE(shown, 12);
        // Jumping also closes the dialog as accepted.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void noSelectionNoJump()
    {
        int shown = -1;
        TFormCompare dialog(Diffs(), "a", "b", {}, [&shown](int category) { shown = category; });
        // With no current item, GoToSelected must not call back, so shown keeps -1.
        dialog.List()->setCurrentItem(nullptr);
        dialog.GoToSelected();
        QCOMPARE(shown, -1);
    }
};

ZTEST_REGISTER(TestCompareDialog)
#include "tst_comparedialog.moc"
