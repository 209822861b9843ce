/*
 * Base window of the module updates: Build lays out the image list (the carried images for
 * FPrefix, then the browse item, always last), the file field, the hidden progress bar and
 * warning, and the buttons, and hooks the engine's Progress and StateChanged callbacks. Subclasses
 * supply Engine, CurrentVersionText, Run and UpdateUnderway; the constructor does not call Build,
 * which calls Engine(), so a subclass calls it once its engine exists. DoUpdateUI reruns on every
 * selection and engine state change and enables the controls only while Engine().Running() is
 * false. btnDownloadClick loads the chosen image and hands it to Run, and reject keeps the window
 * open while an update runs.
 */
#include "firmware/ui/UModuleForm.h"

#include "util/UPrompts.h"

#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

const QString TFormModuleUpdate::BrowseItem = QStringLiteral("Browse for other firmware file");

TFormModuleUpdate::TFormModuleUpdate(const QString &caption, const QString &prefix, const QString &filter,
                                     const QString &warning, QWidget *parent)
    : QDialog(parent), FPrefix(prefix), FFilter(filter), FWarning(warning)
{
    setWindowTitle(caption);
    setModal(true);
}

void TFormModuleUpdate::Build()
{
    auto *layout = new QVBoxLayout(this);
    LabelCurrentVersion = new QLabel(this);
    LabelFile = new QLabel(QStringLiteral("Select firmware version:"), this);
    EditSelectFile = new QComboBox(this);
    // FCarried keeps the combo's order, so a combo index below FCarried.size() indexes it directly
    // and the next index is the browse item.
    FCarried = CarriedModuleImages(FPrefix);
    for (const TModuleImageEntry &e : FCarried)
        EditSelectFile->addItem(e.Label);
    EditSelectFile->addItem(BrowseItem);
    EditSelectFile->setCurrentIndex(0);
    auto *browseRow = new QHBoxLayout;
    EditBrowseFile = new QLineEdit(this);
    EditBrowseFile->setPlaceholderText(QStringLiteral("Choose a module firmware file (.bin)"));
    btnBrowse = new QToolButton(this);
    btnBrowse->setText(QStringLiteral("..."));
    browseRow->addWidget(EditBrowseFile, 1);
    browseRow->addWidget(btnBrowse);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    LabelWarning = new QLabel(FWarning, this);
    LabelWarning->setAlignment(Qt::AlignCenter);
    LabelWarning->setStyleSheet(QStringLiteral("QLabel { color: white; background: #C00000; font-weight: bold; padding: 6px; }"));
    LabelWarning->hide();
    auto *buttons = new QHBoxLayout;
    btnDownload = new QPushButton(QStringLiteral("Update"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    buttons->addStretch(1);
    buttons->addWidget(btnDownload);
    buttons->addWidget(btnClose);
    layout->addWidget(LabelCurrentVersion);
    layout->addWidget(LabelFile);
    layout->addWidget(EditSelectFile);
    layout->addLayout(browseRow);
    layout->addWidget(ProgressBar1);
    layout->addWidget(LabelWarning);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(EditSelectFile, &QComboBox::currentIndexChanged, this, [this] { DoUpdateUI(); });
    connect(btnBrowse, &QToolButton::clicked, this, [this] {
        QString name = EditBrowseFile->text();
        if (Prompts().OpenFileDialog(QStringLiteral("Open firmware file"), FFilter, QStringLiteral("bin"), name))
            EditBrowseFile->setText(name);
    });
    connect(btnDownload, &QPushButton::clicked, this, [this] { btnDownloadClick(); });
    connect(btnClose, &QPushButton::clicked, this, &TFormModuleUpdate::reject);

    // A maximum above INT_MAX is clamped, e.g. 3000000000 becomes 2147483647, and the position is
    // held within 0 and the bar's maximum.
    Engine().Progress = [this](qint64 position, qint64 maximum) {
        // The bar counts in its own int range; the images stay far below it.
        ProgressBar1->setMaximum(int(qMin<qint64>(maximum, INT_MAX)));
        ProgressBar1->setValue(int(qBound<qint64>(0, position, qint64(ProgressBar1->maximum()))));
    };
    Engine().StateChanged = [this] { DoUpdateUI(); };
    DoUpdateUI();
}

void TFormModuleUpdate::SelectImage(const QString &file)
{
    if (file.isEmpty()) {
        // The first item, which is the browse item when no image is carried.
        EditSelectFile->setCurrentIndex(0);
    } else {
        EditSelectFile->setCurrentIndex(EditSelectFile->count() - 1);
        EditBrowseFile->setText(file);
    }
    DoUpdateUI();
}

void TFormModuleUpdate::DoUpdateUI()
{
    LabelCurrentVersion->setText(QStringLiteral("Current version: ") + CurrentVersionText());
    // The browse item is always the last entry, after the carried images.
    const bool browse = EditSelectFile->currentIndex() == EditSelectFile->count() - 1;
    const bool idle = !Engine().Running();
    EditBrowseFile->setVisible(browse);
    btnBrowse->setVisible(browse);
    btnDownload->setEnabled(idle);
    btnClose->setEnabled(idle);
    EditSelectFile->setEnabled(idle);
    EditBrowseFile->setEnabled(idle);
    btnBrowse->setEnabled(idle);
    // The warning belongs to the update itself: not to the checks, the questions and the
    // messages before and after it.
    const bool underway = !idle && UpdateUnderway();
    // Acts only when the warning must change: underway while hidden, or done while shown; repeated
    // refreshes during an update leave FHeightBefore as first stored.
    if (underway == LabelWarning->isHidden()) {
        if (underway)
            FHeightBefore = height();
        ProgressBar1->setVisible(underway);
        LabelWarning->setVisible(underway);
        if (!underway && FHeightBefore > 0 && isVisible()) {
            // The layout grew the window for the warning; it does not shrink it by itself.
            layout()->activate();
            // Back to the stored height, but never below what the layout needs; a hidden window
            // keeps FHeightBefore for the next time it shows.
            resize(width(), std::max(FHeightBefore, minimumSizeHint().height()));
            FHeightBefore = -1;
        }
    }
}

int TFormModuleUpdate::btnDownloadClick()
{
    if (Engine().Running())
        return mcFailed;
    const int index = EditSelectFile->currentIndex();
    TModuleImage image;
    // An index within FCarried loads the carried resource; the browse item loads the named file,
    // with 1024*1024 passed to the loader.
    if (index >= 0 && index < FCarried.size())
        image = LoadModuleImageResource(FCarried.at(index).ResourceName);
    else
        image = LoadModuleImageFile(EditBrowseFile->text(), 1024 * 1024);
    // Copied on every run, so an UnlockConfig attached after Build still reaches the engine.
    Engine().UnlockConfig = UnlockConfig;
    btnClose->setFocus();
    ProgressBar1->setValue(0);
    const int code = Run(image);
    // Run has returned, so this enables the controls again and hides the warning and the bar.
    DoUpdateUI();
    return code;
}

void TFormModuleUpdate::reject()
{
    // The window stays while an update runs: the module would be left half written.
    if (Engine().Running())
        return;
    QDialog::reject();
}
