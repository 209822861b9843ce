// The challenge/response dialog: it shows the challenge, takes a 32-bit decimal response and
// returns it only for OK.
#include "ModalHelper.h"
#include "TestRegistry.h"
#include "dialogs/ui/UKeyCode.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Most slots run the dialog through GetKeyCode, which blocks in exec(), so the user's actions are
// played from the whenShown callback.
class TestKeyCode : public QObject {
    Q_OBJECT
private slots:
    // response is what the caller's variable holds afterwards; rows that return false expect it to
    // be 0.
    void answers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("close");
        QTest::addColumn<bool>("result");
        QTest::addColumn<uint>("response");
        QTest::newRow("OK with a number") << "123456" << "ok" << true << 123456u;
        // 4294967295 is 2^32 − 1, the largest value the response field should take.
        QTest::newRow("largest 32-bit value") << "4294967295" << "ok" << true << 4294967295u;
        // An empty field returns false even though OK was pressed.
        QTest::newRow("OK with nothing typed") << "" << "ok" << false << 0u;
        QTest::newRow("Escape") << "123456" << "escape" << false << 0u;
        QTest::newRow("Cancel") << "123456" << "cancel" << false << 0u;
        QTest::newRow("Enter") << "42" << "enter" << true << 42u;
    }
    void answers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, close);
        QFETCH(bool, result);
        QFETCH(uint, response);
        TFormKeyCode dlg;
        modal::whenShown([&](QWidget *w) {
            auto *d = qobject_cast<TFormKeyCode *>(w);
            // keyClicks sends one key event per character, so the field's filtering acts on each
            // keystroke as a user's typing would.
            QTest::keyClicks(d->EditResponse, typed);
            if (close == "ok")
                d->OkBtn->click();
            else if (close == "cancel")
                d->AbortBtn->click();
            else if (close == "escape")
                QTest::keyClick(d->EditResponse, Qt::Key_Escape);
            else
                QTest::keyClick(d->EditResponse, Qt::Key_Return);
        });
        uint32_t r = 777;  // whatever the caller held before is cleared
        // The challenge 3141592653 is above the signed 32-bit limit of 2147483647, so it must be
        // passed and held as unsigned.
        QCOMPARE(dlg.GetKeyCode(QStringLiteral("Reset configuration password"), 3141592653u, r), result);
        QCOMPARE(r, response);
    }

    void showsTitleAndChallenge()
    {
        TFormKeyCode dlg;
        QString title, challenge, response;
        bool readOnly = false;
        bool responseFocused = false;
        // Text left from an earlier use of the dialog is gone when it shows again.
        dlg.EditResponse->setText(QStringLiteral("99"));
        // Everything is read while the dialog is up, then it is rejected so GetKeyCode returns.
        modal::whenShown([&](QWidget *w) {
            auto *d = qobject_cast<TFormKeyCode *>(w);
            title = d->windowTitle();
            challenge = d->EditChallenge->text();
            readOnly = d->EditChallenge->isReadOnly();
            response = d->EditResponse->text();
            // focusWidget checks that typing would land in the response field straight away.
            responseFocused = QApplication::focusWidget() == d->EditResponse;
            d->reject();
        });
        uint32_t r = 0;
        // 4000000000 read as a signed 32-bit number would be −294967296; the check below shows it
        // is displayed unsigned.
        dlg.GetKeyCode(QStringLiteral("Configuration locked"), 4000000000u, r);
        QCOMPARE(title, QStringLiteral("Configuration locked"));
        QCOMPARE(challenge, QStringLiteral("4000000000"));
        QVERIFY(readOnly);
        QCOMPARE(response, QString());
        QVERIFY(responseFocused);
    }

    // The dialog says what to do with the challenge, and the challenge looks read-only.
    void tellsWhatToDo()
    {
        TFormKeyCode dlg;
        // Prepare is called instead of GetKeyCode, so the dialog can be shown without a modal loop
        // and inspected directly.
        dlg.Prepare(QStringLiteral("Reset configuration password"), 12345u);
        dlg.show();
        QVERIFY(dlg.LabelHint->isVisible());
        const QString hint = dlg.LabelHint->text();
        // Only two words of the hint are required, so its wording can change without breaking the
        // test.
        QVERIFY2(hint.contains(QLatin1String("support")) && hint.contains(QLatin1String("response")), qPrintable(hint));
        QVERIFY(dlg.EditChallenge->isReadOnly());
        const QColor challenge = dlg.EditChallenge->palette().color(QPalette::Base);
        QVERIFY(challenge != dlg.EditResponse->palette().color(QPalette::Base));
        // The challenge field takes the dialog's window colour, so it looks like plain text and
        // unlike the editable response field above it.
        QCOMPARE(challenge, dlg.palette().color(QPalette::Window));
        // The hint comes before the codes.
        QVERIFY(dlg.LabelHint->geometry().bottom() < dlg.EditChallenge->geometry().top());
    }

    // Each row types a string one key at a time and expects only what the field accepts.
    void onlyDigitsOfA32BitNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("letters and signs dropped") << "12ab-3 4" << "1234";
        // After 429496729, adding the digit 6 would give 4294967296, one above 2^32 − 1, so that
        // keystroke is refused.
        QTest::newRow("beyond 32 bits stops") << "4294967296" << "429496729";
        // 1234567890 still fits in 32 bits, but a further 1 would give 12345678901, so the
        // eleventh digit is refused.
        QTest::newRow("eleven digits") << "12345678901" << "1234567890";
    }
    void onlyDigitsOfA32BitNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        TFormKeyCode dlg;
        dlg.show();
        // The dialog is only shown, not run modally, so the keys go straight to the response field
        // and the result is read at once.
        QTest::keyClicks(dlg.EditResponse, typed);
        QCOMPARE(dlg.EditResponse->text(), kept);
    }
};

ZTEST_REGISTER(TestKeyCode)
#include "tst_keycode.moc"
