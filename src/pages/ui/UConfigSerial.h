#pragma once
// The serial output page ("RS485 OUTPUT"): the identification message on the reader's data
// output, with a preview of its layout. The fields live in TSerialConfig.
#include "pages/UConfigSerial.h"
#include "pages/ui/UConfigFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

class TFrameSerial : public TConfigFrame {
    Q_OBJECT
public:
    explicit TFrameSerial(QWidget *parent = nullptr);

    TSerialConfig &Config() { return static_cast<TSerialConfig &>(Model()); }
    const TSerialConfig &Config() const { return static_cast<const TSerialConfig &>(Model()); }

    // Items of EditDataAlign.
    enum { ALIGN_COMPLETE, ALIGN_LEFT, ALIGN_RIGHT };

    QWidget *PanelPrefix;
    QLabel *LabelPrefix;
    QLineEdit *EditPrefix;
    QCheckBox *CheckAddSource;
    QCheckBox *CheckAddType;
    QLabel *LabelDataAlign;
    QComboBox *EditDataAlign;
    QWidget *PanelDataSelect;
    QLabel *LabelDataLen;
    QSpinBox *EditDataLen;
    QLabel *LabelOffset;
    QSpinBox *EditOffset;
    QCheckBox *CheckConvertToDecimal;
    QWidget *PanelSuffix;
    QLabel *LabelSuffix;
    QLineEdit *EditSuffix;
    QWidget *PanelUitleg;
    QLabel *LabelSerialOutput;
    QLabel *LabelSerialOutputUitleg;

protected:
    void FieldsToControls() override;
    void ControlsToFields(TConfigModel &target) const override;
    void UpdateControls() override;
};
