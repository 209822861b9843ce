#pragma once
// What the two module update windows share: the image list (carried images and the browse
// item), the file edit, the progress bar, the warning and the Update and Close buttons. The
// update itself is the widget-free engine of each module; a window chooses the image and
// shows the progress.
#include "firmware/UModuleUpdate.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class TCommLink;

class TFormModuleUpdate : public QDialog {
    Q_OBJECT
public:
    static const QString BrowseItem;  // "Browse for other firmware file"

    // Unlocks the configuration before an update (the main window's flow); empty: no unlock.
    std::function<bool(bool update, bool accept_noreply)> UnlockConfig;

    // Refresh: the current version, the browse field for the browse item, and the controls
    // enabled only while no update runs.
    void DoUpdateUI();
    // The update with the chosen image; its end code (-1: a downgrade was declined).
    int btnDownloadClick();
    // Selects the browse item with `file`, or the first item when `file` is empty.
    void SelectImage(const QString &file);

    QLabel *LabelCurrentVersion = nullptr;
    QLabel *LabelFile = nullptr;
    QComboBox *EditSelectFile = nullptr;
    QLineEdit *EditBrowseFile = nullptr;
    QToolButton *btnBrowse = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *LabelWarning = nullptr;
    QPushButton *btnDownload = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    TFormModuleUpdate(const QString &caption, const QString &prefix, const QString &filter, const QString &warning,
                      QWidget *parent);
    void Build();
    virtual TModuleUpdateBase &Engine() = 0;
    virtual QString CurrentVersionText() const = 0;
    virtual int Run(const TModuleImage &image) = 0;
    // True from the step on which the module (or the reader's reading) is out of service until
    // the update ends: only then do the progress bar and the warning show.
    virtual bool UpdateUnderway() = 0;
    void reject() override;

    QString FPrefix;
    QString FFilter;
    QString FWarning;
    QList<TModuleImageEntry> FCarried;
    // The window's height before the warning showed, given back when it goes.
    int FHeightBefore = -1;
};
