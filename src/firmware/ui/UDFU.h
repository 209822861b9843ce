#pragma once
// The FIRMWARE UPDATE page: the firmware list (images the tool carries and the browse item),
// the file edit, the progress bar, the Update button, and the links to the module update
// windows. The update itself is the widget-free TDfuEngine; this page chooses the image and
// shows the progress.
#include "firmware/UDFU.h"
#include "firmware/UFirmwareList.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class TCommLink;
class TMemIniFile;

class TFormDFU : public QWidget {
    Q_OBJECT
public:
    // With `catalog` null the page offers the images built into the program.
    explicit TFormDFU(TCommLink *link = nullptr, const TFirmwareCatalog *catalog = nullptr, QWidget *parent = nullptr);
    ~TFormDFU() override;

    // Unlocks the configuration before an update (the main window's flow); empty: no unlock.
    std::function<bool(bool update, bool accept_noreply)> UnlockConfig;
    // After the connection was reopened following an update (the main window refreshes).
    std::function<void()> Reconnected;
    // The module update windows (Bluetooth RN4020, LEGIC SM6300). Until a window is attached
    // its link stays hidden.
    std::function<void()> OpenRN4020;
    std::function<void()> OpenSM6300;

    // Refreshes the list and the file name guess for the current reader type.
    void UpdateFile(bool autoselect);
    // The whole update with the chosen image; also started by the main window's question.
    TDfuEngine::TOutcome btnDownloadClick();
    // "Recover a reader in its bootloader": asks which reader it is (through Prompts(), as
    // nothing else can tell), opens the port without identification if need be, and writes
    // the chosen image (or, with none chosen, the one the tool carries for that reader).
    TDfuEngine::TOutcome btnRecoverClick();
    // The reader types a recovery offers, in the order of the question's list.
    static QList<uint8_t> RecoverableTypes();
    // The version the tool carries for a reader type, 0 for none.
    int RecommendedFirmware(uint8_t readerType) const;
    // Shows or hides the file edit and the module links.
    void DoUpdateUI();
    void btnRN4020Click();
    void btnSM6300Click();

    // Section "DFU", key "filename" of the application settings.
    void GetSettings(const TMemIniFile &F);
    void PutSettings(TMemIniFile &F) const;

    TDfuEngine &Engine() { return FEngine; }
    const TDfuList &List() const { return FList; }
    // The folder searched when the file's own folder has no match (the program's folder).
    QString ProgramDir;

    // Controls, named as the tool names them.
    QComboBox *EditSelectFile = nullptr;
    QLineEdit *EditBrowseFile = nullptr;
    QToolButton *btnBrowse = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *LabelProgress = nullptr;
    QPushButton *btnDownload = nullptr;
    QPushButton *btnRecover = nullptr;
    QLabel *LabelUpdateRN4020 = nullptr;
    QLabel *LabelUpdateSM6300 = nullptr;

    static const QString BrowseFilter;
    // Update pressed with no image chosen and no file named.
    static const char *const kChooseFile;
    static const char *const kRecoverCaption;    // "Recover a reader in its bootloader"
    static const char *const kRecoverQuestion;
    // An image chosen, or a file (not a folder) named in the file field.
    bool FileChosen() const;

private:
    void fillCombo();
    void browse();
    void showProgress(int position, int maximum);
    bool loadImage(TFirmwareImage &image, int fallbackEntry = -1);
    void setBusyControls(bool busy);

    TDfuList FList;
    TDfuEngine FEngine;
    bool FFilling = false;
    QString FLastGuess;
};
