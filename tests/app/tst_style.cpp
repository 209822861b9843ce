// The look of the program as a whole: every window, dialog and message box shows its text at
// the size of the main window, whoever owns it.
#include "../dialogs/ModalHelper.h"
#include "TestRegistry.h"
#include "app/ui/UStyle.h"
#include "dialogs/ui/UKeyCode.h"
#include "dialogs/ui/UQtPrompts.h"
#include "dialogs/ui/USelect.h"
#include "link/ui/UComm.h"
#include "link/ui/USelCom.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

// Checks font sizes against WindowPointSize once the light style is applied, then puts back the
// application's own style, palette and font.
class TestStyle : public QObject {
    Q_OBJECT

    QFont FFont;
    QPalette FPalette;
    QString FStyle;

private slots:
    void initTestCase()
    {
        // The look is the application's; the other tests keep theirs.
        FFont = QApplication::font();
        FPalette = QApplication::palette();
        FStyle = QApplication::style()->name();
        ApplyLightStyle(*qApp);
    }
    void cleanupTestCase()
    {
        // The style goes back first because setting a style resets the application palette; the
        // saved palette and font are then restored over it.
        QApplication::setStyle(FStyle);
        QApplication::setPalette(FPalette);
        QApplication::setFont(FFont);
    }

    void dialogsAtTheWindowSize()
    {
        TFormKeyCode keyCode;
        // The port list function returns no entries, so the dialog needs no real ports.
        TFormSelCom selCom(nullptr, [] { return QList<TComPortEntry>{}; });
        TFormSelect select;
        TCommLink link;
        TFormComm console(&link);
        QList<QWidget *> shown;
        shown << keyCode.LabelHint << keyCode.LabelKeyCode << keyCode.EditResponse << keyCode.OkBtn << selCom.LabelPorts
              << selCom.AddressCombobox << selCom.OkBtn << console.LabelCommand << console.btnGetVersion << console.Viewer;
        for (QWidget *w : shown)
            QVERIFY2(qRound(w->font().pointSizeF()) == WindowPointSize,
                     qPrintable(w->objectName() + QStringLiteral(": %1 pt").arg(w->font().pointSizeF())));
        QCOMPARE(qRound(select.font().pointSizeF()), WindowPointSize);
#ifndef Q_OS_WIN
        // At that size the port box still shows its whole hint.
        selCom.show();
        QLineEdit *edit = selCom.PortsComboBox->lineEdit();
        QVERIFY(edit->fontMetrics().horizontalAdvance(edit->placeholderText()) + 8 <= edit->width());
#endif
    }

    void messageBoxAtTheWindowSize()
    {
        TQtPrompts prompts;
        qreal size = 0;
        modal::whenShown([&](QWidget *w) {
            // size stays 0 if no label of that name is found, so the comparison below fails;
            // Escape closes the box so MessageDlg returns.
            if (auto *label = w->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
                size = label->font().pointSizeF();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        prompts.MessageDlg(QStringLiteral("Error: failed to open /dev/ttyUSB0"), TMsgType::Error, mbOK);
        QCOMPARE(qRound(size), WindowPointSize);
    }
};

ZTEST_REGISTER(TestStyle)
#include "tst_style.moc"
