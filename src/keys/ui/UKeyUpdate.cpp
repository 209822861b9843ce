/*
 * The key update page: a file field and Send, which copies the transfer hooks with progress
 * callbacks bound to this page's bar and calls SendKeyUpdateFile. In the maker's mode, with a wrap
 * key, there is also a panel that encrypts the four master-key fields into a file and decrypts a
 * file back into them. The wrap key is read once in the constructor, kept in MyWrapKey for the
 * page's life and zeroed on failure and in the destructor. UpdateUI maps Connected, UserMode and
 * FHaveWrapKey onto what is visible. The file name is kept under [KEY] filename through
 * GetSettings and PutSettings.
 */
#include "keys/ui/UKeyUpdate.h"

#include "keys/USecureZero.h"
#include "keys/ui/UKeyGenerate.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UPrompts.h"
#include "util/UTools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Description|pattern pairs, the form handed to the Prompts() file dialogs.
const char *const kFilter = "Key update files (*.zkey)|*.zkey|All files|*.*";

// Not auto-default, so Enter does not press a focused button.
QPushButton *makeButton(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setMinimumWidth(160);
    return b;
}

} // namespace

// The master-key field shared by this page and the generator dialog.
QLineEdit *MakeMasterKeyEdit(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(32);
    // Accepts 0 to 32 hex digits in either case; upper case is enforced by the handler below.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,32}")), e));
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    // pointSize() is -1 for a font sized in pixels, so 11 points is used then.
    mono.setPointSize(e->font().pointSize() > 0 ? e->font().pointSize() : 11);
    e->setFont(mono);
    // textEdited fires only on user edits, and setText does not raise it again, so this does not
    // recurse. The cursor position is saved and restored because setText moves it to the end.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &text) {
        if (text != text.toUpper()) {
            const int pos = e->cursorPosition();
            e->setText(text.toUpper());
            e->setCursorPosition(pos);
        }
    });
    const QFontMetrics fm(mono);
    // Wide enough for 33 digits plus 16 pixels, so all 32 digits show with room to spare.
    e->setMinimumWidth(fm.horizontalAdvance(QString(33, QLatin1Char('0'))) + 16);
    return e;
}

TFormKeyUpdate::TFormKeyUpdate(QWidget *parent, const QString &wrapKeyFile) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormKeyUpdate"));
    setWindowTitle(QStringLiteral("Key update"));

    LabelFile = new QLabel(QStringLiteral("Key update file:"), this);
    LabelFile->setObjectName(QStringLiteral("LabelFile"));
    EditFile = new QLineEdit(this);
    EditFile->setObjectName(QStringLiteral("EditFile"));
    LabelFile->setBuddy(EditFile);
    btnBrowse = new QToolButton(this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setText(QStringLiteral("..."));
    btnBrowse->setToolTip(QStringLiteral("Choose a key update file"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    // Range 0 to 1 at value 0 shows an empty bar until ProgressMaximum sets the real range.
    ProgressBar1->setRange(0, 1);
    // A thin bar, not to be taken for an entry field.
    ProgressBar1->setFixedHeight(12);
    btnSend = makeButton("btnSend", QStringLiteral("Send"), this);
    btnGenerate = makeButton("btnGenerate", QStringLiteral("Generate"), this);

    auto *fileRow = new QHBoxLayout;
    fileRow->setSpacing(6);
    fileRow->addWidget(EditFile, 1);
    fileRow->addWidget(btnBrowse);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSend);
    buttons->addWidget(btnGenerate);
    buttons->addStretch(1);

    // The maker's panel: four master keys in, a key update file out, and back.
    PanelWrap = new QFrame(this);
    PanelWrap->setObjectName(QStringLiteral("PanelWrap"));
    PanelWrap->setAttribute(Qt::WA_StyledBackground, true);
    PanelWrap->setStyleSheet(QStringLiteral("#PanelWrap { background: #FFB866; border-radius: 6px; }"));
    // Room around the captions at any font size the window gives the page.
    setStyleSheet(QStringLiteral("QPushButton { padding: 5px 18px; }"));
    auto *grid = new QGridLayout(PanelWrap);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    EditMasterKeyBLE = MakeMasterKeyEdit("EditMasterKeyBLE", PanelWrap);
    EditMasterKeyNFC = MakeMasterKeyEdit("EditMasterKeyNFC", PanelWrap);
    EditMasterKeyQR = MakeMasterKeyEdit("EditMasterKeyQR", PanelWrap);
    EditMasterKeyTRAXID = MakeMasterKeyEdit("EditMasterKeyTRAXID", PanelWrap);
    // The row order must match KeyChannelTags and KeyFields(): index i pairs a field with its tag
    // when saving and with keys[i] when opening.
    const std::pair<const char *, QLineEdit *> rows[] = {{"Masterkey BLE", EditMasterKeyBLE},
                                                         {"Masterkey NFC", EditMasterKeyNFC},
                                                         {"Masterkey QR", EditMasterKeyQR},
                                                         {"TRAXID Masterkey", EditMasterKeyTRAXID}};
    int r = 0;
    for (const auto &[caption, edit] : rows) {
        auto *label = new QLabel(QString::fromLatin1(caption), PanelWrap);
        label->setBuddy(edit);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
        ++r;
    }
    btnSave = makeButton("btnSave", QStringLiteral("Encrypt and save"), PanelWrap);
    btnOpen = makeButton("btnOpen", QStringLiteral("Open and decrypt"), PanelWrap);
    auto *wrapButtons = new QHBoxLayout;
    wrapButtons->setSpacing(10);
    wrapButtons->addWidget(btnSave);
    wrapButtons->addWidget(btnOpen);
    wrapButtons->addStretch(1);
    // r is 4 here, so the buttons take the row under the four key rows.
    grid->addLayout(wrapButtons, r, 0, 1, 2);
    grid->setColumnStretch(2, 1);

    LabelWrapKey = new QLabel(this);
    LabelWrapKey->setObjectName(QStringLiteral("LabelWrapKey"));
    LabelWrapKey->setWordWrap(true);
    LabelWrapKey->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    layout->addWidget(LabelFile);
    layout->addLayout(fileRow);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
    layout->addSpacing(12);
    layout->addWidget(PanelWrap);
    layout->addWidget(LabelWrapKey);
    layout->addStretch(1);

    connect(btnSend, &QPushButton::clicked, this, &TFormKeyUpdate::btnSendClick);
    connect(btnGenerate, &QPushButton::clicked, this, &TFormKeyUpdate::btnGenerateClick);
    connect(btnSave, &QPushButton::clicked, this, &TFormKeyUpdate::btnSaveClick);
    connect(btnOpen, &QPushButton::clicked, this, &TFormKeyUpdate::btnOpenClick);
    connect(btnBrowse, &QToolButton::clicked, this, &TFormKeyUpdate::btnBrowseClick);

    // Creation: nothing chosen, no progress, no keys, the wrap key read once.
    EditFile->clear();
    ProgressBar1->setValue(0);
    for (QLineEdit *e : KeyFields())
        e->clear();
    // Beside the program in the build folder; installed, in the package's data or configuration folder.
    FWrapKeyFile = wrapKeyFile.isEmpty()
                       ? FindProgramFile(QFileInfo(WrapKeyFileName(QCoreApplication::applicationFilePath())).fileName(),
                                         QCoreApplication::applicationDirPath())
                       : wrapKeyFile;
    // Read once per page; a later change to the file needs a new page.
    FHaveWrapKey = ReadWrapKeyFile(FWrapKeyFile, MyWrapKey, FWrapKeyError);
    // A failed read leaves no partial key behind in MyWrapKey.
    if (!FHaveWrapKey)
        SecureZero(MyWrapKey);
    // Only the maker's mode shows it: it says why the key entry is missing and what it needs.
    QString why = FWrapKeyError;
    // A "\r" between parts of the reason becomes ": ", so "A\rB" reads "A: B" in the one-line
    // label.
    why.replace(QLatin1Char('\r'), QStringLiteral(": "));
    LabelWrapKey->setText(why + QStringLiteral(". Entering and encrypting master keys needs a wrap key file: a JSON "
                                               "object whose member \"WrapKey\" holds the 16-byte key as 32 "
                                               "hexadecimal digits. It is read when the program starts."));
    // Applies the current Connected and UserMode; a later change to them takes effect on the next
    // UpdateUI.
    UpdateUI();
}

TFormKeyUpdate::~TFormKeyUpdate()
{
    SecureZero(MyWrapKey);
    for (QLineEdit *e : KeyFields())
        e->clear();
}

// The order of KeyChannelTags, so an index means the same channel everywhere.
std::array<QLineEdit *, 4> TFormKeyUpdate::KeyFields() const
{
    return {EditMasterKeyBLE, EditMasterKeyNFC, EditMasterKeyQR, EditMasterKeyTRAXID};
}

// In UserMode 2 exactly one of the panel and the explanation shows; in UserMode 1 only Generate is
// added; in UserMode 0 neither.
void TFormKeyUpdate::UpdateUI()
{
    btnSend->setVisible(Connected);
    btnGenerate->setVisible(UserMode > 0);
    PanelWrap->setVisible(FHaveWrapKey && UserMode == 2);
    LabelWrapKey->setVisible(!FHaveWrapKey && UserMode == 2);
}

void TFormKeyUpdate::GetSettings(const TMemIniFile &F)
{
    // The current text is the default, so a missing entry leaves the field as it was.
    EditFile->setText(F.ReadString(QStringLiteral("KEY"), QStringLiteral("filename"), EditFile->text()));
}

void TFormKeyUpdate::PutSettings(TMemIniFile &F) const
{
    F.WriteString(QStringLiteral("KEY"), QStringLiteral("filename"), EditFile->text());
}

// Shows a non-empty error; an empty one, meaning no entry qualified, stays silent. The generator
// dialog saves through this too.
bool TFormKeyUpdate::SaveKeys(const QString &fileName, const TAesKey &wrapKey, const QList<TKeyInfo> &entries)
{
    QString error;
    const bool ok = ::SaveKeys(fileName, wrapKey, entries, error);
    if (!ok && !error.isEmpty())
        Prompts().MessageDlg(error, TMsgType::Error, mbOK);
    return ok;
}

void TFormKeyUpdate::btnSendClick()
{
    // A copy, so the shared Hooks keep their own progress callbacks; the result is not used, since
    // SendKeyUpdateFile shows the outcome itself.
    TKeySendHooks hooks = Hooks;
    hooks.ProgressMaximum = [this](int maximum) { ProgressBar1->setRange(0, maximum); };
    hooks.Progress = [this](int position) { ProgressBar1->setValue(position); };
    SendKeyUpdateFile(EditFile->text(), hooks);
}

void TFormKeyUpdate::btnGenerateClick()
{
    // Passing this lets the dialog save through this page and fill EditFile; exec() blocks until
    // the dialog closes.
    TFormKeyGenerate dialog(this, window());
    dialog.exec();
}

void TFormKeyUpdate::btnBrowseClick()
{
    // The current file is the dialog's starting name.
    QString name = EditFile->text();
    if (Prompts().OpenFileDialog(QStringLiteral("Key update file"), QString::fromLatin1(kFilter),
                                 QString::fromLatin1(KeyFileExtension), name))
        EditFile->setText(QDir::toNativeSeparators(name));
}

void TFormKeyUpdate::btnSaveClick()
{
    QList<TKeyInfo> entries;
    const auto fields = KeyFields();
    // Only full 32-digit fields become entries, tagged by position; partial fields are left out,
    // and when none is full nothing happens at all.
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i]->text().size() == 32)
            entries.append(TKeyInfo{KeyChannelTags[i], fields[i]->text()});
    if (entries.isEmpty())
        return;
    QString name;
    const bool chosen = Prompts().SaveFileDialog(QStringLiteral("Encrypt and save"), QString::fromLatin1(kFilter),
                                                 QString::fromLatin1(KeyFileExtension), name);
    if (chosen) {
        // Remembered even if the save then fails, as the starting name for Open and decrypt.
        FLastSaveName = name;
        if (SaveKeys(name, MyWrapKey, entries)) {
            EditFile->setText(QDir::toNativeSeparators(name));
            Prompts().MessageDlg(QStringLiteral("Keys encrypted and saved into file (%1)").arg(QDir::toNativeSeparators(name)),
                                 TMsgType::Information, mbOK);
        }
    }
    // Runs whether or not a file was chosen or saved.
    for (TKeyInfo &e : entries)
        SecureWipe(e.key_str);
}

void TFormKeyUpdate::btnOpenClick()
{
    // Starts from the last save name, which is empty until a save has been tried.
    QString name = FLastSaveName;
    if (!Prompts().OpenFileDialog(QStringLiteral("Open and decrypt"), QString::fromLatin1(kFilter),
                                  QString::fromLatin1(KeyFileExtension), name))
        return;
    QByteArray data;
    QString error;
    if (!ReadKeyFileData(name, data, error)) {
        // Fields emptied as for a file that fails the check, and the reason shown: the file
        // could not even be looked at.
        for (QLineEdit *e : KeyFields())
            e->clear();
        Prompts().MessageDlg(error, TMsgType::Error, mbOK);
        return;
    }
    TMasterKeys keys;
    // Fewer than 8 bytes, for example from a file with no "$" lines, leave the fields as they
    // were, with no message.
    if (data.size() >= 8) {
        for (QLineEdit *e : KeyFields())
            e->clear();
        // A wrong wrap key or a damaged file leaves the fields empty, without a message.
        if (UnwrapKeyFile(data, MyWrapKey, keys)) {
            const auto fields = KeyFields();
            // Channels missing from the file stay empty, because all the fields were cleared
            // above.
            for (size_t i = 0; i < fields.size(); ++i)
                if (!keys[i].isEmpty())
                    fields[i]->setText(keys[i]);
        }
    }
    // The keys and the file data are wiped on every path that reaches here.
    WipeMasterKeys(keys);
    SecureWipe(data);
}
