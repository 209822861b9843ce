#pragma once
// The technologies page ("OTHER ID TYPES"): the 125 kHz technologies and the 13.56 MHz
// technologies without a page of their own, with the reading options of iCLASS, ISO15693 and
// EMVCo. The fields and commands live in TLowFreqConfig.
#include "pages/UConfigLowFreq.h"
#include "pages/ui/UConfigFrame.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

class TFrameLowFreq : public TConfigFrame {
    Q_OBJECT
public:
    explicit TFrameLowFreq(QWidget *parent = nullptr);

    TLowFreqConfig &Config() { return static_cast<TLowFreqConfig &>(Model()); }
    const TLowFreqConfig &Config() const { return static_cast<const TLowFreqConfig &>(Model()); }

    // Rows of Panel13MHz.
    enum { ROW_VOSKCARD, ROW_ICLASS, ROW_ISO15693, ROW_NROFBLOCKS, ROW_FIRSTBLOCK, ROW_FELICA, ROW_EMVCO,
           ROW_AID, ROW_FILENO, ROW_SEARCHTAG, ROW_RECNO, ROW_MAXRECNO, ROW_READDATA, ROW_COUNT };
    static constexpr int RowHeight = 40;
    static constexpr int LabelColumnWidth = 200;

    QCheckBox *CheckOrvanQB;
    QCheckBox *CheckOrvanTK40;
    QCheckBox *CheckEM4200;
    QCheckBox *CheckHIDPROX;
    QCheckBox *CheckAWID;
    QCheckBox *CheckVOSKCARD;
    QCheckBox *CheckICLASS;
    QComboBox *EditConfigICLASS;
    QCheckBox *CheckISO15693;
    QComboBox *EditReadMode;
    QSpinBox *EditNrOfBlocks;
    QSpinBox *EditFirstBlock;
    QCheckBox *CheckFelica;
    QCheckBox *CheckEMVCo;
    QComboBox *EditSelectAID;
    QLineEdit *EditAID;
    QSpinBox *EditFileNo;
    QLineEdit *EditSearchTag;
    QSpinBox *EditRecNo;
    QSpinBox *EditMaxRecNo;
    QComboBox *EditReadData;

    QLabel *LabelProx;
    QLabel *Label13MHz;
    QLabel *LabelNrOfBlocks;
    QLabel *LabelFirstBlock;
    QLabel *LabelAID;
    QLabel *LabelFileNo;
    QLabel *LabelSearchTag;
    QLabel *LabelRecNo;
    QLabel *LabelMaxRecNo;
    QLabel *LabelReadData;
    QLabel *LabelWarningProx;
    QLabel *LabelWarningHIDProx;
    QLabel *LabelWarning13MHz;

    QWidget *Panel13MHz;
    TCollapsibleGrid Rows13MHz; // keeps FRowHeights, the designed row heights

protected:
    void FieldsToControls() override;
    void ControlsToFields(TConfigModel &target) const override;
    void UpdateControls() override;
    QString HiddenFieldHint(const QString &key) const override;

private:
    // The enable check boxes and their bits: of EnableFlagsLF, or of the shared _EnableFlagsHF.
    struct TEnableBox {
        QCheckBox *box;
        bool hf;
        uint8_t bit;
    };
    QList<TEnableBox> EnableBoxes() const;
    // The value of the search tag edit (empty counts as 0).
    uint16_t SearchTagValue() const;
};
