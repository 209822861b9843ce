// The list chooser as a person uses it: what is pre-selected, what OK and Cancel return.
#include "ModalHelper.h"
#include "TestRegistry.h"
#include "dialogs/ui/USelect.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

// Select runs the dialog modally and passes the chosen index back through its last argument, so
// the user's actions are played from whenShown callbacks.
class TestSelect : public QObject {
    Q_OBJECT
private slots:
    // Only indexes from 0 to 2 fit the three entries; anything else shows no selection, given as
    // −1.
    void preselection_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("shown");
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("last") << 2 << 2;
        QTest::newRow("beyond the last") << 3 << -1;
        QTest::newRow("negative") << -1 << -1;
    }
    void preselection()
    {
        QFETCH(int, index);
        QFETCH(int, shown);
        TFormSelect dlg;
        int seen = -2;
        modal::whenShown([&](QWidget *w) {
            auto *d = qobject_cast<TFormSelect *>(w);
            // SelectedIndex is read while the dialog is up, before OK is pressed.
            seen = d->SelectedIndex();
            d->btnOK->click();
        });
        // idx goes in as the row to preselect and comes out as the chosen one.
        int idx = index;
        QVERIFY(dlg.Select(QStringLiteral("Baudrate:"), QString(), {"9600", "19200", "115200"}, idx));
        QCOMPARE(seen, shown);
        // OK without choosing anything gives -1 and still true.
        QCOMPARE(idx, shown);
    }

    void buttonsAndKeys_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("result");
        QTest::newRow("OK") << "ok" << true;
        QTest::newRow("Cancel") << "cancel" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("Enter") << "enter" << true;
        QTest::newRow("double click") << "double" << true;
        // Even a double click on empty space below the entries closes the dialog with true.
        QTest::newRow("double click below the entries") << "double click below the entries" << true;
    }
    void buttonsAndKeys()
    {
        QFETCH(QString, how);
        QFETCH(bool, result);
        TFormSelect dlg;
        modal::whenShown([&](QWidget *w) {
            auto *d = qobject_cast<TFormSelect *>(w);
            // The user picks the second entry, then leaves the dialog.
            d->Listbox1->setCurrentRow(1);
            if (how == "ok")
                d->btnOK->click();
            else if (how == "cancel")
                d->btnCancel->click();
            else if (how == "escape")
                QTest::keyClick(d, Qt::Key_Escape);
            else if (how == "enter")
                QTest::keyClick(d->Listbox1, Qt::Key_Return);
            else if (how == "double click below the entries") {
                const QRect r = d->Listbox1->visualItemRect(d->Listbox1->item(2));
                // The point lies three row heights below the centre of the last entry, in the
                // empty part of the list, so no item is hit and the current row stays at 1.
                QTest::mouseDClick(d->Listbox1->viewport(), Qt::LeftButton, {}, r.center() + QPoint(0, 3 * r.height()));
            } else {
                const QRect r = d->Listbox1->visualItemRect(d->Listbox1->item(1));
                // A double click is a click followed by the double-click event.
                QTest::mouseClick(d->Listbox1->viewport(), Qt::LeftButton, {}, r.center());
                // The single click comes first so the list sees the same event order as a real
                // double click.
                QTest::mouseDClick(d->Listbox1->viewport(), Qt::LeftButton, {}, r.center());
            }
        });
        // idx starts at 0, so a 1 afterwards can only come from the selection made in the dialog.
        int idx = 0;
        QCOMPARE(dlg.Select(QStringLiteral("OSDP device address:"), QString(), {"0", "1", "2"}, idx), result);
        // The selection comes back whatever closed the dialog.
        QCOMPARE(idx, 1);
    }

    // An empty tip is expected to hide the tip line entirely.
    void tipLine_data()
    {
        QTest::addColumn<QString>("tip");
        QTest::addColumn<bool>("visible");
        QTest::newRow("empty tip") << QString() << false;
        QTest::newRow("with tip") << QStringLiteral("Choose the rate of the reader") << true;
    }
    void tipLine()
    {
        QFETCH(QString, tip);
        QFETCH(bool, visible);
        TFormSelect dlg;
        // The starting value is the opposite of the expected one, so a callback that never ran
        // fails the check.
        bool tipVisible = !visible;
        QString prompt;
        bool listFocused = false;
        modal::whenShown([&](QWidget *w) {
            auto *d = qobject_cast<TFormSelect *>(w);
            tipVisible = d->LabelTip->isVisible();
            prompt = d->PanelPrompt->text();
            // Either test passing is enough to show the list has keyboard focus when the dialog
            // opens.
            listFocused = d->Listbox1->hasFocus() || QApplication::focusWidget() == d->Listbox1;
            d->reject();
        });
        int idx = 0;
        dlg.Select(QStringLiteral("Baudrate:"), tip, {"9600"}, idx);
        QCOMPARE(tipVisible, visible);
        QCOMPARE(prompt, QStringLiteral("Baudrate:"));
        QVERIFY(listFocused);
        // The title is fixed by the dialog, whatever prompt is passed.
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Select"));
    }

    void emptyList()
    {
        TFormSelect dlg;
        modal::whenShown([](QWidget *w) { qobject_cast<TFormSelect *>(w)->btnOK->click(); });
        int idx = 0;
        // With no entries, OK still returns true, and the index comes back as −1.
        QVERIFY(dlg.Select(QStringLiteral("Baudrate:"), QString(), {}, idx));
        QCOMPARE(idx, -1);
    }
};

// The class is registered as TestSelect, the name that selects it on the command line.
ZTEST_REGISTER(TestSelect)
#include "tst_select.moc"
