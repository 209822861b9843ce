/*
 * Implements the tool's prompt interface with Qt dialogs, each built on the stack, run modally
 * with exec and read back after it closes. Every dialog's parent comes from dialogParent: the
 * given window, else the active modal dialog, else the active window. MessageDlg turns the tool's
 * button flags into QMessageBox buttons through the kButtons table and maps the pressed button
 * back to the tool's result code. SetBusy keeps a count so nested busy cursors stay balanced.
 */
#include "dialogs/ui/UQtPrompts.h"

#include "dialogs/ui/UKeyCode.h"
#include "dialogs/ui/UMessageIcons.h"
#include "dialogs/ui/USelect.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// One row per button: the tool's flag bit, the matching Qt button, and the result code returned
// when that button is pressed.
struct ButtonMap {
    int flag;
    QMessageBox::StandardButton button;
    int result;
};

// In the order the buttons are offered; the first one present becomes the default.
const ButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbClose, QMessageBox::Close, mrClose},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
    {mbNo, QMessageBox::No, mrNo},
    {mbCancel, QMessageBox::Cancel, mrCancel},
};

// This can still return null when the application has no active window; the dialog is then shown
// without a parent.
QWidget *dialogParent(QWidget *preferred)
{
    if (preferred)
        return preferred;
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

} // namespace

// For example, "a\r\nb\rc" becomes "a\nb\nc". The pair is replaced first so that it does not turn
// into two line breaks.
QString TQtPrompts::DisplayText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QString TQtPrompts::DefaultCaption(TMsgType type)
{
    switch (type) {
    case TMsgType::Warning: return QStringLiteral("Warning");
    case TMsgType::Error: return QStringLiteral("Error");
    case TMsgType::Information: return QStringLiteral("Information");
    case TMsgType::Confirmation: return QStringLiteral("Confirm");
    }
    return QString();
}

// For example, "Readers|*.rcf;*.bin|All files|*.*" gives "Readers (*.rcf *.bin);;All files (*.*)".
// Semicolons between patterns become spaces, as Qt expects.
QString TQtPrompts::QtFilter(const QString &filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        const QString patterns = parts[i + 1].trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the parentheses of the description; add them when the
        // description does not already show exactly these.
        if (!desc.contains(QLatin1Char('(') + patterns + QLatin1Char(')')))
            desc += QStringLiteral(" (") + patterns + QLatin1Char(')');
        out << desc;
    }
    // With an odd number of parts, the last part has no pattern partner and is kept as it stands,
    // untrimmed.
    if (parts.size() % 2)
        out << parts.last();
    return out.join(QStringLiteral(";;"));
}

int TQtPrompts::MessageDlg(const QString &text, TMsgType type, int buttons, const QString &caption)
{
    QMessageBox box(dialogParent(FParent));
    box.setIconPixmap(msgicons::Icon(type, 40, box.devicePixelRatioF()));
    // The kind of message, for whoever looks at the box (tests, accessibility tools).
    box.setProperty("messageType", int(type));
    box.setWindowTitle(caption.isEmpty() ? DefaultCaption(type) : caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(DisplayText(text));

    // For example, mbYes|mbNo|mbCancel shows Yes, No and Cancel with Yes as the default, because
    // Yes comes first in kButtons. When no known flag is set, the box shows a single OK.
    QMessageBox::StandardButtons std;
    QMessageBox::StandardButton def = QMessageBox::NoButton;
    for (const auto &b : kButtons)
        if (buttons & b.flag) {
            std |= b.button;
            if (def == QMessageBox::NoButton)
                def = b.button;
        }
    if (!std) {
        std = QMessageBox::Ok;
        def = QMessageBox::Ok;
    }
    box.setStandardButtons(std);
    box.setDefaultButton(def);
    // Escape (and the window's close box) give the answer of someone who wants to stop.
    const int stopAnswer = DefaultAnswer(buttons ? buttons : int(mbOK));
    for (const auto &b : kButtons)
        if (b.result == stopAnswer && (std & b.button))
            box.setEscapeButton(b.button);

    box.exec();
    // A box closed without any button pressed gives null here, and the caller then gets the stop
    // answer.
    QAbstractButton *clicked = box.clickedButton();
    if (!clicked)
        return stopAnswer;
    const auto pressed = box.standardButton(clicked);
    for (const auto &b : kButtons)
        if (b.button == pressed)
            return b.result;
    return stopAnswer;
}

// value is both the text shown at the start and, only on OK, the result. On cancel the caller's
// text is left untouched.
bool TQtPrompts::InputQuery(const QString &caption, const QString &prompt, QString &value, bool masked)
{
    QInputDialog dlg(dialogParent(FParent));
    dlg.setInputMode(QInputDialog::TextInput);
    dlg.setWindowTitle(caption);
    dlg.setLabelText(DisplayText(prompt));
    dlg.setTextValue(value);
    dlg.setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    dlg.setMinimumWidth(380);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    value = dlg.textValue();
    return true;
}

bool TQtPrompts::Select(const QString &prompt, const QString &tip, const QStringList &items, int &index)
{
    TFormSelect dlg(dialogParent(FParent));
    return dlg.Select(prompt, tip, items, index);
}

bool TQtPrompts::GetKeyCode(const QString &title, uint32_t challenge, uint32_t &response)
{
    TFormKeyCode dlg(dialogParent(FParent));
    return dlg.GetKeyCode(title, challenge, response);
}

// A non-empty fileName opens the dialog in that file's folder with its name preselected. fileName
// is overwritten only when the dialog is accepted with a file.
bool TQtPrompts::OpenFileDialog(const QString &caption, const QString &filter, const QString &defaultExt, QString &fileName)
{
    QFileDialog dlg(dialogParent(FParent), caption);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(QtFilter(filter));
    dlg.setDefaultSuffix(defaultExt);
    if (!fileName.isEmpty()) {
        const QFileInfo fi(fileName);
        dlg.setDirectory(fi.absolutePath());
        dlg.selectFile(fi.fileName());
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    fileName = dlg.selectedFiles().first();
    return true;
}

// Unlike the open dialog, any name may be chosen, and overwrite confirmation stays on because
// DontConfirmOverwrite is switched off.
bool TQtPrompts::SaveFileDialog(const QString &caption, const QString &filter, const QString &defaultExt, QString &fileName)
{
    QFileDialog dlg(dialogParent(FParent), caption);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setNameFilter(QtFilter(filter));
    dlg.setDefaultSuffix(defaultExt);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (!fileName.isEmpty()) {
        const QFileInfo fi(fileName);
        dlg.setDirectory(fi.absolutePath());
        dlg.selectFile(fi.fileName());
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    fileName = dlg.selectedFiles().first();
    return true;
}

void TQtPrompts::SetBusy(bool busy)
{
    // Flows nest (a read inside a start-up prompt); keep the override stack balanced so the
    // arrow comes back exactly when the outermost flow ends.
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++FBusyDepth;
    } else if (FBusyDepth > 0) {
        QApplication::restoreOverrideCursor();
        --FBusyDepth;
    }
}
