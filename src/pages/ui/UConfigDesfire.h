#pragma once
// The DESFire page: what the reader takes from a DESFire card as the identifier. The fields and
// the command live in TDesfireConfig.
#include "pages/UConfigDesfire.h"
#include "pages/ui/UConfigFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

class TFrameDesfire : public TConfigFrame {
    Q_OBJECT
public:
    explicit TFrameDesfire(QWidget *parent = nullptr);

    TDesfireConfig &Config() { return static_cast<TDesfireConfig &>(Model()); }
    const TDesfireConfig &Config() const { return static_cast<const TDesfireConfig &>(Model()); }

    // Rows of PanelDesfire.
    enum { ROW_READMODE, ROW_BYTEORDER, ROW_AID, ROW_FILENO, ROW_FILEMODE, ROW_DATALEN, ROW_OFFSET, ROW_KEYMODE,
           ROW_KEYNO, ROW_READKEY, ROW_DATACONVERT, ROW_COUNT };
    static constexpr int RowHeight = 40;
    static constexpr int LabelColumnWidth = 220;

    QLabel *LabelWarning;
    QCheckBox *CheckEnabled;
    QWidget *PanelDesfire;
    TCollapsibleGrid RowsDesfire;

    QComboBox *EditReadMode;
    QComboBox *EditByteOrder;
    QLineEdit *EditAID;
    QSpinBox *EditFileNo;
    QComboBox *EditFileMode;
    QSpinBox *EditDataLen;
    QSpinBox *EditOffset;
    QComboBox *EditKeyMode;
    QSpinBox *EditKeyNo;
    QLineEdit *EditReadKey;
    QComboBox *EditDataConvert;
    QList<QLabel *> RowLabels;

    // Key length in bytes for the method the authentication box shows.
    int KeyLength() const;

protected:
    void FieldsToControls() override;
    void ControlsToFields(TConfigModel &target) const override;
    void UpdateControls() override;
};
