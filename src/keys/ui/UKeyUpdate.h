#pragma once
// The KEY UPDATE page: sends a key update file (.zkey) to the connected reader, opens the
// master key generator, and, in the maker's mode with a wrap key file beside the program,
// encrypts four master keys into a key update file and opens and decrypts one.
#include "keys/UKeyUpdate.h"

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class TMemIniFile;

// A master key entry: hexadecimal digits only, at most 32, shown in upper case.
QLineEdit *MakeMasterKeyEdit(const char *name, QWidget *parent);

class TFormKeyUpdate : public QWidget {
    Q_OBJECT
public:
    // `wrapKeyFile` empty: the wrap key file beside the program (WrapKeyFileName). The file is
    // read once, here; a file added later takes effect at the next start.
    explicit TFormKeyUpdate(QWidget *parent = nullptr, const QString &wrapKeyFile = QString());
    ~TFormKeyUpdate() override;

    // The link and the unlock step (set by the program; progress is the page's own).
    TKeySendHooks Hooks;

    // Builds, wraps and writes a key update file; true when it was written. A file that cannot
    // be written is reported with the system's reason.
    bool SaveKeys(const QString &fileName, const TAesKey &wrapKey, const QList<TKeyInfo> &entries);

    // Visibility refresh: the main window calls it whenever it refreshes its own state.
    void UpdateUI();

    // Section "KEY", key "filename" of the application settings file.
    void GetSettings(const TMemIniFile &F);
    void PutSettings(TMemIniFile &F) const;

    bool HaveWrapKey() const { return FHaveWrapKey; }
    QString WrapKeyFile() const { return FWrapKeyFile; }

    // Buttons.
    void btnSendClick();
    void btnGenerateClick();
    void btnSaveClick();
    void btnOpenClick();
    void btnBrowseClick();

    // Controls.
    QLabel *LabelFile = nullptr;
    QLineEdit *EditFile = nullptr;
    QToolButton *btnBrowse = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *btnSend = nullptr;
    QPushButton *btnGenerate = nullptr;
    QFrame *PanelWrap = nullptr;
    QLineEdit *EditMasterKeyBLE = nullptr;
    QLineEdit *EditMasterKeyNFC = nullptr;
    QLineEdit *EditMasterKeyQR = nullptr;
    QLineEdit *EditMasterKeyTRAXID = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnOpen = nullptr;
    // In the maker's mode without a usable wrap key file: says which file is needed and why
    // the key entry is not offered.
    QLabel *LabelWrapKey = nullptr;

    // The four key fields in channel order (BLE, NFC, QR, TRAXID).
    std::array<QLineEdit *, 4> KeyFields() const;

private:
    QString FWrapKeyFile;
    QString FWrapKeyError;
    bool FHaveWrapKey = false;
    TAesKey MyWrapKey{};
    QString FLastSaveName;
};
