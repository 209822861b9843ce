/*
 * Builds the firmware update page and ties its controls to the TDfuList choice and to the
 * TDfuEngine that writes the reader. The constructor lays out the widgets, wires their signals,
 * hooks the engine's progress, unlock and reconnect callbacks, and calls UpdateFile(true) to fill
 * the list for the current reader type. UpdateFile refreshes the list, refills the combo box only
 * when the list or its selection changed, and reruns the file name guess only when its inputs
 * changed; DoUpdateUI then shows or hides the file field and the module links. Both update paths
 * first copy the combo's index into FList, disable the controls while the engine runs, and load
 * the image through loadImage, which takes either a carried catalog entry or the text of the
 * browsed file.
 */
#include "firmware/ui/UDFU.h"

#include "link/UComm.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UPrompts.h"
#include "util/UTools.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A label holding one rich-text link; the "#" target is never followed, as the page reacts only to
// linkActivated, and the text is HTML-escaped so a caption with "<" or "&" shows as written.
QLabel *MakeLink(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text.toHtmlEscaped()), parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return label;
}

} // namespace

const QString TFormDFU::BrowseFilter = QStringLiteral("Firmware files|VOSK*.qfw; ZENTA*.qfw|All files|*.*");

TFormDFU::TFormDFU(TCommLink *link, const TFirmwareCatalog *catalog, QWidget *parent)
    : QWidget(parent), FList(catalog), FEngine(link)
{
    setObjectName(QStringLiteral("FormDFU"));
    setWindowTitle(QStringLiteral("Firmware update"));
    ProgramDir = QCoreApplication::applicationDirPath();

    auto *title = new QLabel(QStringLiteral("Firmware update"), this);
    QFont bold;
    bold.setBold(true);
    title->setFont(bold);

    auto *labelFile = new QLabel(QStringLiteral("Firmware:"), this);
    EditSelectFile = new QComboBox(this);
    EditSelectFile->setObjectName(QStringLiteral("EditSelectFile"));
    EditSelectFile->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    EditSelectFile->setMinimumContentsLength(36);
    // Shown while nothing is chosen (a reader of no known type: every image, none preselected).
    EditSelectFile->setPlaceholderText(QStringLiteral("Choose a firmware image"));

    EditBrowseFile = new QLineEdit(this);
    EditBrowseFile->setObjectName(QStringLiteral("EditBrowseFile"));
    EditBrowseFile->setPlaceholderText(QStringLiteral("Choose a firmware file (.qfw) with the button on the right"));
    btnBrowse = new QToolButton(this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setText(QStringLiteral("..."));
    btnBrowse->setToolTip(QStringLiteral("Browse for a firmware file"));

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setFormat(QStringLiteral("%p%"));
    LabelProgress = new QLabel(this);
    LabelProgress->setObjectName(QStringLiteral("LabelProgress"));

    btnDownload = new QPushButton(QStringLiteral("Update"), this);
    btnDownload->setObjectName(QStringLiteral("btnDownload"));
    btnDownload->setMinimumWidth(140);

    LabelUpdateRN4020 = MakeLink(QStringLiteral("LabelUpdateRN4020"), QStringLiteral("Click here to update Bluetooth module"), this);
    LabelUpdateSM6300 = MakeLink(QStringLiteral("LabelUpdateSM6300"), QStringLiteral("Click here to update LEGIC SM6300"), this);

    auto *grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    grid->addWidget(labelFile, 0, 0);
    grid->addWidget(EditSelectFile, 0, 1);
    auto *browseRow = new QHBoxLayout;
    browseRow->addWidget(EditBrowseFile, 1);
    browseRow->addWidget(btnBrowse);
    grid->addLayout(browseRow, 1, 1);
    grid->addWidget(ProgressBar1, 2, 1);
    grid->addWidget(LabelProgress, 3, 1);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(btnDownload);
    btnRecover = new QPushButton(QString::fromLatin1(kRecoverCaption), this);
    btnRecover->setObjectName(QStringLiteral("btnRecover"));
    btnRecover->setToolTip(QStringLiteral("For a reader that lost power, or was stopped, during a firmware update "
                                          "and now answers nothing but its bootloader"));
    buttonRow->addWidget(btnRecover);
    buttonRow->addStretch(1);
    grid->addLayout(buttonRow, 4, 1);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(20, 20, 20, 20);
    root->setSpacing(12);
    root->addWidget(title);
    root->addLayout(grid);
    root->addSpacing(12);
    root->addWidget(LabelUpdateRN4020);
    root->addWidget(LabelUpdateSM6300);
    root->addStretch(1);

    // fillCombo's clear, addItem and setCurrentIndex all emit this signal; FFilling keeps those
    // passing indexes, such as -1 right after clear, out of FList.ItemIndex.
    connect(EditSelectFile, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (FFilling)
            return;
        FList.ItemIndex = index;
        DoUpdateUI();
    });
    connect(btnBrowse, &QToolButton::clicked, this, &TFormDFU::browse);
    connect(btnDownload, &QPushButton::clicked, this, [this] { btnDownloadClick(); });
    connect(btnRecover, &QPushButton::clicked, this, [this] { btnRecoverClick(); });
    connect(LabelUpdateRN4020, &QLabel::linkActivated, this, [this] { btnRN4020Click(); });
    connect(LabelUpdateSM6300, &QLabel::linkActivated, this, [this] { btnSM6300Click(); });

    FEngine.Progress = [this](int position, int maximum) { showProgress(position, maximum); };
    // With no UnlockConfig attached the unlock counts as granted, so the engine goes on.
    FEngine.UnlockConfig = [this](bool update, bool accept_noreply) { return UnlockConfig ? UnlockConfig(update, accept_noreply) : true; };
    FEngine.Reconnected = [this] {
        if (Reconnected)
            Reconnected();
        // After a reconnect the reader type may differ, so the list and the file guess are
        // refreshed, without autoselect so the person's choice is kept.
        UpdateFile(false);
    };

    // The one call in this file with autoselect set; every later refresh here passes false.
    UpdateFile(true);
}

TFormDFU::~TFormDFU() = default;

int TFormDFU::RecommendedFirmware(uint8_t readerType) const
{
    // A type at or past DFU_TYPE_COUNT gives 0 instead of reading past the table.
    return readerType < DFU_TYPE_COUNT ? FList.Catalog().RecommendedFirmware[readerType] : 0;
}

void TFormDFU::fillCombo()
{
    FFilling = true;
    EditSelectFile->clear();
    // An item holds "NNN=label version"; a person sees only what follows the "=".
    for (const QString &item : FList.Items)
        EditSelectFile->addItem(TDfuList::DisplayText(item), item);
    EditSelectFile->setCurrentIndex(FList.ItemIndex);
    FFilling = false;
}

void TFormDFU::UpdateFile(bool autoselect)
{
    // The person's latest choice goes into FList before Refresh; `before` then shows whether
    // Refresh moved the selection, which forces a refill just as a changed list does.
    FList.ItemIndex = EditSelectFile->currentIndex();
    const int before = FList.ItemIndex;
    bool refill = FList.Refresh(ReaderType, autoselect) || FList.ItemIndex != before;
    // With no image carried for this reader the list holds the browse item alone: chosen, so
    // that the file field shows instead of an empty list.
    if (FList.ItemIndex < 0 && FList.Items.size() == 1) {
        FList.ItemIndex = 0;
        refill = true;
    }
    if (refill)
        fillCombo();
    // The main window refreshes after every reply: the folders are searched again only when
    // the name, the reader or the connection has changed since the last search.
    const QString key = EditBrowseFile->text() + QLatin1Char('\n') + QString::number(ReaderType) + QLatin1Char(Connected ? '1' : '0');
    if (key != FLastGuess) {
        const QString guessed = GuessFirmwareFile(EditBrowseFile->text(), ReaderType, Connected, ProgramDir);
        if (guessed != EditBrowseFile->text())
            EditBrowseFile->setText(guessed);
        // Built from the text after the guess, so the next call, finding the guessed name in the
        // field, matches the key and skips the search.
        FLastGuess = EditBrowseFile->text() + QLatin1Char('\n') + QString::number(ReaderType) + QLatin1Char(Connected ? '1' : '0');
    }
    DoUpdateUI();
}

void TFormDFU::DoUpdateUI()
{
    const bool browsing = FList.BrowseSelected();
    EditBrowseFile->setVisible(browsing);
    btnBrowse->setVisible(browsing);
    // The module windows come with their own updates; until one is attached its link waits.
    LabelUpdateRN4020->setVisible(Connected && !IsOsdpModel(ReaderType) && OpenRN4020 != nullptr);
    LabelUpdateSM6300->setVisible(Connected && ReaderType == 9 && OpenSM6300 != nullptr);
}

void TFormDFU::btnRN4020Click()
{
    if (OpenRN4020)
        OpenRN4020();
}

void TFormDFU::btnSM6300Click()
{
    if (OpenSM6300)
        OpenSM6300();
}

void TFormDFU::browse()
{
    QString name = EditBrowseFile->text();
    if (Prompts().OpenFileDialog(QStringLiteral("Open firmware file"), BrowseFilter, QStringLiteral("qfw"), name))
        EditBrowseFile->setText(name);
}

void TFormDFU::showProgress(int position, int maximum)
{
    // The range stays at least 0..1: with maximum 0 the bar shows 0 of 1, and the label is
    // emptied.
    ProgressBar1->setRange(0, std::max(1, maximum));
    ProgressBar1->setValue(position);
    LabelProgress->setText(maximum > 0 ? QStringLiteral("Record %1 of %2").arg(position).arg(maximum) : QString());
}

bool TFormDFU::loadImage(TFirmwareImage &image, int fallbackEntry)
{
    QString text;
    // With no item chosen the caller's fallback entry is used (recovery passes the carried image
    // of the chosen model, Download passes -1); a negative entry reads the file named in the
    // browse field.
    const int entry = FList.ItemIndex < 0 ? fallbackEntry : FList.SelectedEntry();
    if (entry >= 0) {
        if (!FList.Catalog().ImageText(entry, text))
            return false;
    } else if (!ReadFirmwareText(EditBrowseFile->text(), text)) {
        return false;
    }
    // The text is parsed against the page's ReaderType; a failed read returns false before any
    // parse.
    return image.Parse(text, ReaderType);
}

const char *const TFormDFU::kChooseFile = "Please choose a firmware file";

bool TFormDFU::FileChosen() const
{
    // No item chosen counts as no choice; a carried image counts as chosen without further checks.
    if (FList.ItemIndex < 0)
        return false;
    if (!FList.BrowseSelected())
        return true;
    // The file name guess leaves the folder alone in the field when it found no file there.
    const QString name = EditBrowseFile->text().trimmed();
    return !name.isEmpty() && !QFileInfo(name).isDir();
}

TDfuEngine::TOutcome TFormDFU::btnDownloadClick()
{
    FList.ItemIndex = EditSelectFile->currentIndex();
    // Without a connection the engine says so first; with one, a missing choice is not an
    // invalid file.
    TCommLink *link = FEngine.Link();
    // The check runs only on an open link with the engine idle; otherwise Download reports the
    // missing connection or the running update itself.
    if (link && link->IsOpen() && !FEngine.Running() && !FileChosen()) {
        Prompts().MessageDlg(QString::fromLatin1(kChooseFile), TMsgType::Warning, mbOK);
        if (FList.BrowseSelected())
            EditBrowseFile->setFocus();
        return TDfuEngine::dfuFailed;
    }
    // The choice cannot change while an update runs (a second press would only be refused);
    // the file name stays readable.
    setBusyControls(true);
    // Download returns only with the outcome, so the controls stay disabled for the whole update
    // and are enabled again right after.
    const TDfuEngine::TOutcome outcome = FEngine.Download([this](TFirmwareImage &image) { return loadImage(image); });
    setBusyControls(false);
    // On any outcome but success the record count text is cleared; the bar keeps its last value.
    if (outcome != TDfuEngine::dfuSuccess)
        LabelProgress->clear();
    return outcome;
}

void TFormDFU::setBusyControls(bool busy)
{
    // The file field is made read-only rather than disabled, so its name can still be read and
    // selected.
    for (QWidget *w : std::initializer_list<QWidget *>{btnDownload, btnRecover, EditSelectFile, btnBrowse})
        w->setEnabled(!busy);
    EditBrowseFile->setReadOnly(busy);
}

const char *const TFormDFU::kRecoverCaption = "Recover a reader in its bootloader";
const char *const TFormDFU::kRecoverQuestion = "Which reader waits in its bootloader?";

QList<uint8_t> TFormDFU::RecoverableTypes()
{
    // The readers whose images carry family bytes of their own; no image is made for the others.
    return {9, 10, 1, 2, 3, 4};
}

TDfuEngine::TOutcome TFormDFU::btnRecoverClick()
{
    if (FEngine.Running())
        return TDfuEngine::dfuBusy;
    FList.ItemIndex = EditSelectFile->currentIndex();
    // The answer's index is an index into this list, so the names are added in the same order.
    const QList<uint8_t> types = RecoverableTypes();
    QStringList items;
    for (uint8_t type : types)
        items << ModelName(type);
    // The current reader type is preselected; indexOf gives -1 for a type not offered, leaving
    // nothing preselected, and a cancel or an index out of range ends as dfuCancelled.
    int index = int(types.indexOf(ReaderType));
    if (!Prompts().Select(QString::fromLatin1(kRecoverQuestion),
                          QStringLiteral("A reader in its bootloader cannot say what it is: the image must be made for it"),
                          items, index)
        || index < 0 || index >= types.size())
        return TDfuEngine::dfuCancelled;
    const uint8_t model = types.at(index);
    // Only the browse item needs a named file; a carried image, or no choice at all, passes on to
    // loadImage and its fallback.
    if (FList.BrowseSelected() && !FileChosen()) {
        Prompts().MessageDlg(QString::fromLatin1(kChooseFile), TMsgType::Warning, mbOK);
        EditBrowseFile->setFocus();
        return TDfuEngine::dfuFailed;
    }
    // The reader does not identify itself, so a connection that failed left the port open or
    // closed: the bootloader needs only the port.
    TCommLink *link = FEngine.Link();
    // The port is opened only when it is closed and a port name is set.
    if (link && !link->IsOpen() && !link->GetComPort().isEmpty())
        link->OpenPort();
    setBusyControls(true);
    // The carried image of the chosen model, used by loadImage only when no item is chosen.
    const int fallback = EmbeddedEntryOf(model);
    const TDfuEngine::TOutcome outcome =
        FEngine.Recover(model, [this, fallback](TFirmwareImage &image) { return loadImage(image, fallback); });
    setBusyControls(false);
    if (outcome != TDfuEngine::dfuSuccess)
        LabelProgress->clear();
    // The list and the file guess are refreshed after every recovery, successful or not.
    UpdateFile(false);
    return outcome;
}

void TFormDFU::GetSettings(const TMemIniFile &F)
{
    // A missing key keeps the field's current text; UpdateFile then reruns the guess, since the
    // text is part of its key.
    EditBrowseFile->setText(F.ReadString(QStringLiteral("DFU"), QStringLiteral("filename"), EditBrowseFile->text()));
    UpdateFile(false);
}

void TFormDFU::PutSettings(TMemIniFile &F) const
{
    // Stores the field as it stands, including a name the guess put there.
    F.WriteString(QStringLiteral("DFU"), QStringLiteral("filename"), EditBrowseFile->text());
}
