#pragma once
// The master key generator: makes a new Mobile ID master key, shows it once, and lets the user
// store it as a key update file (BLE, NFC and QR, wrapped with the generator's wrap key) and
// copy it to the clipboard. Closing asks first: an unsaved key cannot be closed away with OK
// or the window frame, a saved one needs confirmation; Cancel always closes and discards it.
#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TFormKeyUpdate;

class TFormKeyGenerate : public QDialog {
    Q_OBJECT
public:
    // `keyUpdate` (may be null) saves the file and receives its name in its file field.
    explicit TFormKeyGenerate(TFormKeyUpdate *keyUpdate, QWidget *parent = nullptr);
    ~TFormKeyGenerate() override;

    static const char *const Caption;        // "Generate Mobile ID masterkey"
    static const char *const MsgNotSaved;    // "The masterkey is not yet saved."
    static const char *const MsgShownOnce;   // "The masterkey is shown here only once.\r..."

    bool keygenerated = false;
    bool keyvalid = false;
    bool keysaved = false;
    bool keycopied = false;

    void btnNewClick();
    void btnSaveCryptClick();
    void btnCopyToClipboardClick();
    void btnOKClick();
    void btnCancelClick();
    void EditMasterKeyChange();
    // Every way of closing (OK, the window frame, Escape) asks here; true = may close.
    bool FormCloseQuery();
    // All flags false and the key field emptied.
    void ResetDialog();
    void RefreshControls();

    QPushButton *btnNew = nullptr;
    QFrame *PanelMain = nullptr;
    QLabel *LabelMasterkey = nullptr;
    QLineEdit *EditMasterKey = nullptr;
    QPushButton *btnSaveCrypt = nullptr;
    QLabel *LabelSaved = nullptr;
    QPushButton *btnCopyToClipboard = nullptr;
    QLabel *LabelCopied = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TFormKeyUpdate *FKeyUpdate = nullptr;
    bool FCancelling = false;
};
