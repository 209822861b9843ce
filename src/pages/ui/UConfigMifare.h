#pragma once
// The MIFARE page: what the reader takes from a MIFARE card as the identifier. The fields and
// the command live in TMifareConfig.
#include "pages/UConfigMifare.h"
#include "pages/ui/UConfigFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

class TFrameMifare : public TConfigFrame {
    Q_OBJECT
public:
    explicit TFrameMifare(QWidget *parent = nullptr);

    TMifareConfig &Config() { return static_cast<TMifareConfig &>(Model()); }
    const TMifareConfig &Config() const { return static_cast<const TMifareConfig &>(Model()); }

    // Rows of PanelMifare.
    enum { ROW_READMODE, ROW_SECTORSELECT, ROW_SECTORNO, ROW_BLOCKNO, ROW_PAGENO, ROW_AID, ROW_MADKEY, ROW_COMMMODE,
           ROW_ULCAUTH, ROW_KEYSELECT, ROW_USERKEY, ROW_DATALEN, ROW_OFFSET, ROW_BYTEORDER, ROW_DATACONVERT, ROW_COUNT };
    static constexpr int RowHeight = 40;
    static constexpr int LabelColumnWidth = 200;

    QLabel *LabelWarning;
    QCheckBox *CheckEnabled;
    QWidget *PanelMifare;
    TCollapsibleGrid RowsMifare; // keeps FRowHeights, the designed row heights

    QComboBox *EditReadMode;
    QComboBox *EditSectorSelect;
    QSpinBox *EditSectorNo;
    QSpinBox *EditBlockNo;
    QSpinBox *EditPageNo;
    QLineEdit *EditAID;
    QLineEdit *EditMADKey;
    QComboBox *EditCommMode;
    QComboBox *EditULCAuth;
    QComboBox *EditKeySelect;
    QLineEdit *EditUserKey;
    QSpinBox *EditDataLen;
    QSpinBox *EditOffset;
    QComboBox *EditByteOrder;
    QComboBox *EditDataConvert;
    // The label of every row, by row.
    QList<QLabel *> RowLabels;

    // Key length in bytes for the read mode the box shows.
    int KeyLength() const;

protected:
    void FieldsToControls() override;
    void ControlsToFields(TConfigModel &target) const override;
    void UpdateControls() override;
};

// The six data conversion items (the DESFire page shows the same list).
QStringList DataConversionItems();
