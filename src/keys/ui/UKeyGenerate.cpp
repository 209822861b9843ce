/*
 * The master key generator dialog: a new key is put into the key field, and each flag change goes
 * through RefreshControls, which maps the four flags keygenerated, keyvalid, keysaved and
 * keycopied onto the panel, the buttons and the two "done" labels. Saving builds the entries from
 * the field, wraps them with the generator's wrap key and writes the file, either through the key
 * update page (which then also receives the file name) or directly. Every close passes through
 * done(), which asks FormCloseQuery unless Cancel is running and then resets the dialog, so the
 * key field is emptied before the dialog goes away.
 */
#include "keys/ui/UKeyGenerate.h"

#include "keys/UKeyGenerate.h"
#include "keys/USecureZero.h"
#include "keys/ui/UKeyUpdate.h"
#include "util/UPrompts.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

const char *const TFormKeyGenerate::Caption = "Generate Mobile ID masterkey";
const char *const TFormKeyGenerate::MsgNotSaved = "The masterkey is not yet saved.";
const char *const TFormKeyGenerate::MsgShownOnce =
    "The masterkey is shown here only once.\rWhen you close the dialog, it will not be possible to see the masterkey "
    "in plaintext again.\r\rClick Close to close the dialog";

namespace {

// Description|pattern pairs, the form handed to the Prompts() file dialogs.
const char *const kFilter = "Key update files (*.zkey)|*.zkey|All files|*.*";

// Not auto-default, so Enter does not press the button that has focus and no button becomes the
// dialog's default.
QPushButton *makeButton(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setMinimumWidth(170);
    return b;
}

// The minimum width fits "done" plus 8 pixels, so showing or clearing the word does not move the
// grid.
QLabel *makeDoneLabel(const char *name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #2E7D32;"));
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("done")) + 8);
    return l;
}

} // namespace

// keyUpdate may be null; the save path checks it and then writes and reports errors itself.
TFormKeyGenerate::TFormKeyGenerate(TFormKeyUpdate *keyUpdate, QWidget *parent) : QDialog(parent), FKeyUpdate(keyUpdate)
{
    setObjectName(QStringLiteral("FormKeyGenerate"));
    setWindowTitle(QString::fromLatin1(Caption));
    setModal(true);
    setStyleSheet(QStringLiteral("QPushButton { padding: 5px 18px; }"));

    // btnNew sits outside PanelMain, so it stays visible while the panel is hidden before any key
    // exists.
    btnNew = makeButton("btnNew", QStringLiteral("Generate new"), this);

    PanelMain = new QFrame(this);
    PanelMain->setObjectName(QStringLiteral("PanelMain"));
    LabelMasterkey = new QLabel(QStringLiteral("Mobile ID masterkey"), PanelMain);
    LabelMasterkey->setObjectName(QStringLiteral("LabelMasterkey"));
    // The same edit as the key update page: at most 32 hex digits, turned to upper case as the
    // user types.
    EditMasterKey = MakeMasterKeyEdit("EditMasterKey", PanelMain);
    LabelMasterkey->setBuddy(EditMasterKey);
    btnSaveCrypt = makeButton("btnSaveCrypt", QStringLiteral("Save key update file"), PanelMain);
    LabelSaved = makeDoneLabel("LabelSaved", PanelMain);
    btnCopyToClipboard = makeButton("btnCopyToClipboard", QStringLiteral("Copy to clipboard"), PanelMain);
    LabelCopied = makeDoneLabel("LabelCopied", PanelMain);
    auto *grid = new QGridLayout(PanelMain);
    grid->setContentsMargins(0, 6, 0, 6);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->addWidget(LabelMasterkey, 0, 0, 1, 3);
    grid->addWidget(EditMasterKey, 1, 0, 1, 3);
    grid->addWidget(btnSaveCrypt, 2, 0);
    grid->addWidget(LabelSaved, 2, 1);
    grid->addWidget(btnCopyToClipboard, 3, 0);
    grid->addWidget(LabelCopied, 3, 1);
    grid->setColumnStretch(2, 1);

    btnOK = makeButton("btnOK", QStringLiteral("OK"), this);
    btnOK->setMinimumWidth(100);
    btnCancel = makeButton("btnCancel", QStringLiteral("Cancel"), this);
    btnCancel->setMinimumWidth(100);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);

    auto *top = new QHBoxLayout;
    top->addWidget(btnNew);
    top->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 14);
    layout->setSpacing(12);
    layout->addLayout(top);
    layout->addWidget(PanelMain);
    layout->addStretch(1);
    layout->addLayout(bottom);

    connect(btnNew, &QPushButton::clicked, this, &TFormKeyGenerate::btnNewClick);
    connect(btnSaveCrypt, &QPushButton::clicked, this, &TFormKeyGenerate::btnSaveCryptClick);
    connect(btnCopyToClipboard, &QPushButton::clicked, this, &TFormKeyGenerate::btnCopyToClipboardClick);
    connect(btnOK, &QPushButton::clicked, this, &TFormKeyGenerate::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFormKeyGenerate::btnCancelClick);
    // textChanged also fires on setText, so the key put in by btnNewClick goes through
    // EditMasterKeyChange too; only ResetDialog blocks it.
    connect(EditMasterKey, &QLineEdit::textChanged, this, &TFormKeyGenerate::EditMasterKeyChange);

    // Starts with every flag false: PanelMain hidden and both action buttons disabled.
    ResetDialog();
    setMinimumWidth(480);
    adjustSize();
}

// Empties the key field even when the dialog is destroyed without having been closed through
// done().
TFormKeyGenerate::~TFormKeyGenerate() { ResetDialog(); }

// The flags are the dialog's only state; every handler sets them first and then calls this.
void TFormKeyGenerate::RefreshControls()
{
    PanelMain->setVisible(keygenerated);
    btnSaveCrypt->setEnabled(keyvalid);
    btnCopyToClipboard->setEnabled(keyvalid);
    LabelSaved->setText(keysaved ? QStringLiteral("done") : QString());
    LabelCopied->setText(keycopied ? QStringLiteral("done") : QString());
}

void TFormKeyGenerate::ResetDialog()
{
    {
        // Clearing raises no EditMasterKeyChange; the flags are all set in one place just below
        // instead.
        const QSignalBlocker block(EditMasterKey);
        EditMasterKey->clear();
    }
    keygenerated = keyvalid = keysaved = keycopied = false;
    RefreshControls();
}

void TFormKeyGenerate::btnNewClick()
{
    QString key = NewMasterKey();
    EditMasterKey->setText(key);  // counts as an edit: valid, not saved, not copied
    // SecureWipe zeroes the local text only when no other copy shares it, such as the field's;
    // otherwise it just drops it.
    SecureWipe(key);
    // Set after setText, because the change handler leaves keygenerated untouched.
    keygenerated = true;
    RefreshControls();
    // A generated key of 32 digits makes keyvalid true, so the focus lands on Save, the step that
    // must come before closing.
    if (btnSaveCrypt->isEnabled() && btnSaveCrypt->isVisibleTo(this))
        btnSaveCrypt->setFocus();
}

void TFormKeyGenerate::EditMasterKeyChange()
{
    // The validator allows 0 to 32 digits; only exactly 32 count, so with 31 digits Save and Copy
    // are disabled.
    keyvalid = EditMasterKey->text().size() == 32;
    // Any edit, even one back to the saved text, clears the saved and copied marks, so closing
    // asks again.
    keysaved = false;
    keycopied = false;
    RefreshControls();
}

void TFormKeyGenerate::btnSaveCryptClick()
{
    // Also guards a direct call while the field holds a partial key.
    if (EditMasterKey->text().size() != 32)
        return;
    QList<TKeyInfo> entries = GeneratorEntries(EditMasterKey->text());
    QString name;
    if (Prompts().SaveFileDialog(QStringLiteral("Save key update file"), QString::fromLatin1(kFilter),
                                 QString::fromLatin1(KeyFileExtension), name)) {
        // The wrap key is fetched only once a name is chosen, and it is wiped below whether the
        // save worked or not.
        TAesKey wrapKey = GeneratorWrapKey();
        bool saved = false;
        // The page's SaveKeys shows its own error; the direct path shows a non-empty error here.
        // An empty error means no entry qualified and stays silent.
        if (FKeyUpdate) {
            saved = FKeyUpdate->SaveKeys(name, wrapKey, entries);
        } else {
            QString error;
            saved = SaveKeys(name, wrapKey, entries, error);
            if (!saved && !error.isEmpty())
                Prompts().MessageDlg(error, TMsgType::Error, mbOK);
        }
        SecureZero(wrapKey);
        if (saved) {
            keysaved = true;
            RefreshControls();
            // Puts the new file into the page's file field, ready to be sent.
            if (FKeyUpdate)
                FKeyUpdate->EditFile->setText(QDir::toNativeSeparators(name));
        }
    }
    // Runs on every path, including a cancelled file dialog, so the key texts of the entries are
    // always wiped.
    for (TKeyInfo &e : entries)
        SecureWipe(e.key_str);
}

void TFormKeyGenerate::btnCopyToClipboardClick()
{
    EditMasterKey->selectAll();
    QApplication::clipboard()->setText(EditMasterKey->text());
    keycopied = true;
    RefreshControls();
}

void TFormKeyGenerate::btnOKClick() { accept(); }

// The reset comes first so that nothing is kept; FCancelling lets done() skip the close query, and
// it is cleared again after reject() returns so that later closes ask once more.
void TFormKeyGenerate::btnCancelClick()
{
    ResetDialog();
    FCancelling = true;
    reject();
    FCancelling = false;
}

// No key: close at once. Unsaved key: refuse with an error. Saved key: warn, and close only when
// the user picks Close.
bool TFormKeyGenerate::FormCloseQuery()
{
    if (!keygenerated)
        return true;
    if (!keysaved) {
        // Copying to the clipboard is no saving: the key would be lost with the dialog.
        Prompts().MessageDlg(QString::fromLatin1(MsgNotSaved), TMsgType::Error, mbOK);
        return false;
    }
    // Choosing OK in the warning returns false and keeps the dialog open.
    return Prompts().MessageDlg(QString::fromLatin1(MsgShownOnce), TMsgType::Warning, mbOK | mbClose) == mrClose;
}

void TFormKeyGenerate::done(int result)
{
    // Every close ends here (OK, Cancel, Escape, the window frame): Cancel always closes, the
    // others ask first. A closed dialog never keeps the key.
    if (!FCancelling && !FormCloseQuery())
        return;
    // Reset before QDialog::done, because the dialog object lives on after exec() returns
    // (btnGenerateClick keeps it on the stack).
    ResetDialog();
    QDialog::done(result);
}

void TFormKeyGenerate::keyPressEvent(QKeyEvent *event)
{
    // Escape is Cancel only while no key has been generated; afterwards it does nothing, so a
    // stray key press cannot throw a new key away.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (!keygenerated)
            btnCancelClick();
        // Accepting and returning keeps QDialog's own Escape handling, which would call reject(),
        // from running.
        event->accept();
        return;
    }
    // Every other key, including Escape with a modifier, gets the normal dialog handling.
    QDialog::keyPressEvent(event);
}
