// The prompts of the desktop program: message boxes with exactly the buttons asked for, the
// masked input box, and the file filters in Qt's form.
#include "ModalHelper.h"
#include "TestRegistry.h"
#include "dialogs/ui/UMessageIcons.h"
#include "dialogs/ui/UQtPrompts.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {
// The standard flag of each button is OR-ed together; a button that is not a standard one adds
// nothing, since standardButton gives NoButton for it. A Yes/No box yields Yes | No.
QMessageBox::StandardButtons buttonsOf(QMessageBox *box)
{
    QMessageBox::StandardButtons b;
    for (QAbstractButton *btn : box->buttons())
        b |= box->standardButton(btn);
    return b;
}
} // namespace

// MessageDlg and InputQuery block in a modal loop, so every check of a shown dialog is made inside
// a whenShown callback and kept in locals until the call returns.
class TestQtPrompts : public QObject {
    Q_OBJECT
private slots:
    // The flags are kept as plain ints so the program's mb and mr codes and Qt's StandardButtons
    // fit in one column type; escapeResult is the mr code returned when Escape closes the box.
    void messageButtons_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("expected");  // QMessageBox::StandardButtons
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("escapeResult");
        QTest::newRow("error OK") << int(TMsgType::Error) << int(mbOK) << int(QMessageBox::Ok) << int(QMessageBox::Ok)
                                  << int(mrOk);
        // Escape on a Yes/No box gives mrNo, while Yes is the default button.
        QTest::newRow("warning Yes No") << int(TMsgType::Warning) << int(mbYes | mbNo)
                                        << int(QMessageBox::Yes | QMessageBox::No)
                                        << int(QMessageBox::Yes) << int(mrNo);
        QTest::newRow("question Yes No") << int(TMsgType::Confirmation) << int(mbYes | mbNo)
                                         << int(QMessageBox::Yes | QMessageBox::No)
                                         << int(QMessageBox::Yes) << int(mrNo);
        QTest::newRow("error Retry Cancel") << int(TMsgType::Error) << int(mbRetry | mbCancel)
                                            << int(QMessageBox::Retry | QMessageBox::Cancel) << int(QMessageBox::Retry) << int(mrCancel);
        // Retry is the default button, but Escape gives mrAbort.
        QTest::newRow("time-out Abort Retry Ignore")
            << int(TMsgType::Warning) << int(mbAbort | mbRetry | mbIgnore)
            << int(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore)
            << int(QMessageBox::Retry) << int(mrAbort);
        QTest::newRow("information OK") << int(TMsgType::Information) << int(mbOK) << int(QMessageBox::Ok)
                                        << int(QMessageBox::Ok) << int(mrOk);
        // The key generator's last warning: Escape must not close what only Close may.
        QTest::newRow("warning OK Close") << int(TMsgType::Warning) << int(mbOK | mbClose)
                                          << int(QMessageBox::Ok | QMessageBox::Close) << int(QMessageBox::Ok) << int(mrOk);
    }
    void messageButtons()
    {
        QFETCH(int, type);
        QFETCH(int, buttons);
        QFETCH(int, expected);
        QFETCH(int, defaultButton);
        QFETCH(int, escapeResult);
        TQtPrompts prompts;
        // The starting values are ones the checks reject, such as a type of −1 and a stock icon,
        // so a callback that never ran fails the test.
        int shownButtons = 0, shownType = -1, shownDefault = 0;
        bool stockIcon = true;
        QImage icon, expectedIcon;
        QString text;
        modal::whenShown([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            QVERIFY(box);
            shownButtons = int(buttonsOf(box));
            shownType = box->property("messageType").toInt();
            stockIcon = box->icon() != QMessageBox::NoIcon;
            icon = box->iconPixmap().toImage();
            // The expected picture is drawn at 40 pixels and at the box's device pixel ratio, so
            // the pixel-by-pixel comparison also holds on high-DPI screens.
            expectedIcon = msgicons::Icon(TMsgType(type), 40, box->devicePixelRatioF()).toImage();
            // Zero stands for no default button.
            shownDefault = box->defaultButton() ? int(box->standardButton(box->defaultButton())) : 0;
            text = box->text();
            // Escape closes the box, so the return value below shows which code Escape maps to for
            // each set of buttons.
            QTest::keyClick(box, Qt::Key_Escape);
        });
        // The text uses "\r\r" as its break; the check on the shown text expects "\n\n".
        const int r = prompts.MessageDlg(QStringLiteral("Done.\r\rConfiguration read successfully from reader"),
                                         TMsgType(type), buttons);
        QCOMPARE(shownButtons, expected);
        // The flat sign of the kind of message, not the style's stock picture.
        QCOMPARE(shownType, type);
        QVERIFY(!stockIcon);
        QVERIFY(!icon.isNull());
        QCOMPARE(icon, expectedIcon);
        // One pixel near the top centre of the sign must have the colour of the message kind.
        QCOMPARE(icon.pixelColor(icon.width() / 2, icon.height() / 10), msgicons::Colour(TMsgType(type)));
        QCOMPARE(shownDefault, defaultButton);
        // Each carriage return in the given text becomes a newline in the box.
        QCOMPARE(text, QStringLiteral("Done.\n\nConfiguration read successfully from reader"));
        QCOMPARE(r, escapeResult);
    }

    // Each row presses one of the shown buttons and expects the matching mr code.
    void messageResults_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("result");
        QTest::newRow("Yes") << int(mbYes | mbNo) << int(QMessageBox::Yes) << int(mrYes);
        QTest::newRow("No") << int(mbYes | mbNo) << int(QMessageBox::No) << int(mrNo);
        QTest::newRow("Retry") << int(mbRetry | mbCancel) << int(QMessageBox::Retry) << int(mrRetry);
        QTest::newRow("Ignore") << int(mbAbort | mbRetry | mbIgnore) << int(QMessageBox::Ignore) << int(mrIgnore);
        QTest::newRow("Abort") << int(mbAbort | mbRetry | mbIgnore) << int(QMessageBox::Abort) << int(mrAbort);
        QTest::newRow("Close") << int(mbOK | mbClose) << int(QMessageBox::Close) << int(mrClose);
    }
    void messageResults()
    {
        QFETCH(int, buttons);
        QFETCH(int, press);
        QFETCH(int, result);
        TQtPrompts prompts;
        modal::whenShown([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            // button() looks up the shown button by its standard flag, and click() closes the box
            // with that result.
            box->button(QMessageBox::StandardButton(press))->click();
        });
        QCOMPARE(prompts.MessageDlg(QStringLiteral("Question?"), TMsgType::Confirmation, buttons), result);
    }

    void messageCaption()
    {
        TQtPrompts prompts;
        QString title;
        modal::whenShown([&](QWidget *w) {
            title = w->windowTitle();
            qobject_cast<QDialog *>(w)->reject();
        });
        // The fourth argument sets the window title of the box.
        prompts.MessageDlg(QStringLiteral("x"), TMsgType::Error, mbOK, QStringLiteral("ZENTA CONFIGURATION TOOL"));
        QCOMPARE(title, QStringLiteral("ZENTA CONFIGURATION TOOL"));
    }

    // Cancel is tried with masking only.
    void inputQuery_data()
    {
        QTest::addColumn<bool>("masked");
        QTest::addColumn<bool>("accept");
        QTest::newRow("masked, OK") << true << true;
        QTest::newRow("plain, OK") << false << true;
        QTest::newRow("masked, Cancel") << true << false;
    }
    void inputQuery()
    {
        QFETCH(bool, masked);
        QFETCH(bool, accept);
        TQtPrompts prompts;
        int echo = -1;
        QString label, title, start;
        modal::whenShown([&](QWidget *w) {
            auto *dlg = qobject_cast<QInputDialog *>(w);
            QVERIFY(dlg);
            echo = int(dlg->textEchoMode());
            label = dlg->labelText();
            title = dlg->windowTitle();
            start = dlg->textValue();
            // The input dialog's line edit is found by type; all its text is selected first so
            // typing replaces the start value.
            auto *edit = dlg->findChild<QLineEdit *>();
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("Kobra"));
            if (accept)
                dlg->accept();
            else
                dlg->reject();
        });
        // "old" lets the test check both that the dialog opens with the caller's value and that
        // Cancel leaves it unchanged.
        QString value = QStringLiteral("old");
        const bool ok = prompts.InputQuery(QStringLiteral("Configuration locked"),
                                           QStringLiteral("Enter configuration password: "), value, masked);
        QCOMPARE(ok, accept);
        QCOMPARE(echo, int(masked ? QLineEdit::Password : QLineEdit::Normal));
        QCOMPARE(label, QStringLiteral("Enter configuration password: "));
        QCOMPARE(title, QStringLiteral("Configuration locked"));
        QCOMPARE(start, QStringLiteral("old"));
        // The typed text reaches the caller only through OK.
        QCOMPARE(value, accept ? QStringLiteral("Kobra") : QStringLiteral("old"));
    }

    // Description|pattern pairs become descriptions joined by ";;"; a description that lacks its
    // patterns gets them appended in parentheses, with ";" between patterns turned into spaces; a
    // filter already in Qt's form is left as it is.
    void filters_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("qt");
        QTest::newRow("document") << "VOSK / ZENTA config file (*.rcf)|*.rcf|All files (*.*)|*.*"
                                  << "VOSK / ZENTA config file (*.rcf);;All files (*.*)";
        QTest::newRow("patterns not in the description") << "Firmware|*.qfw;*.bin"
                                                          << "Firmware (*.qfw *.bin)";
        QTest::newRow("already Qt's form") << "Key files (*.zkey);;All files (*)" << "Key files (*.zkey);;All files (*)";
    }
    void filters()
    {
        QFETCH(QString, given);
        QFETCH(QString, qt);
        // QtFilter is static, so no prompts object is needed.
        QCOMPARE(TQtPrompts::QtFilter(given), qt);
    }

    // SetBusy keeps a count: two starts need two ends before the wait cursor goes, and an end with
    // nothing to end leaves the count and the cursor as they are.
    void busyCursorStaysBalanced()
    {
        TQtPrompts prompts;
        prompts.SetBusy(false);  // an end without a start changes nothing
        QVERIFY(!QApplication::overrideCursor());
        prompts.SetBusy(true);
        prompts.SetBusy(true);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        prompts.SetBusy(false);
        // After two starts and one end, the count is 1 and the cursor is still set.
        QVERIFY(QApplication::overrideCursor());
        prompts.SetBusy(false);
        QVERIFY(!QApplication::overrideCursor());
        prompts.SetBusy(false);
        QVERIFY(!QApplication::overrideCursor());
    }
};

ZTEST_REGISTER(TestQtPrompts)
#include "tst_qtprompts.moc"
