#pragma once
// The output protocol page ("WIEGAND/MAGSTRIPE"): the choice between no protocol, Wiegand and
// magstripe, with the Wiegand page or the magstripe page below it. The two inner pages are
// views over the inner models of TWiegMagsConfig: the outer page takes their controls in and
// shows their fields, and every change on them is a change of the outer page.
#include "pages/UConfigWiegMags.h"
#include "pages/ui/UConfigFrame.h"

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

// Items of the "ID number" lists of both inner pages.
enum { OUTPUT_ALIGN_COMPLETE, OUTPUT_ALIGN_LEFT, OUTPUT_ALIGN_RIGHT };

class TFrameWiegand : public QWidget {
    Q_OBJECT
public:
    explicit TFrameWiegand(QWidget *parent = nullptr);

    void FieldsToControls(const TWiegandConfig &c);
    // Everything but Enabled, which the outer page switches.
    void ControlsToFields(TWiegandConfig &c) const;
    // Panels by their check boxes, and the preview.
    void UpdateControls();

    QLabel *LabelDataAlign;
    QComboBox *EditDataAlign;
    QWidget *PanelDataSelect;
    QLabel *LabelDataLen;
    QSpinBox *EditDataLen;
    QLabel *LabelOffset;
    QSpinBox *EditOffset;
    QCheckBox *CheckConvertBcdToBin;
    QCheckBox *CheckAddParity;
    QCheckBox *CheckAddPrefix;
    QWidget *PanelPrefix;
    QLabel *LabelPrefix;
    QSpinBox *EditPrefix;
    QLabel *LabelPrefixLen;
    QSpinBox *EditPrefixLen;
    QCheckBox *CheckAddSource;
    QCheckBox *CheckAddFacilityCode;
    QWidget *PanelFacilityCode;
    QLabel *LabelFacilityCode;
    QSpinBox *EditFacilityCode;
    QLabel *LabelFacilityCodeLen;
    QSpinBox *EditFacilityCodeLen;
    QCheckBox *CheckAddSuffix;
    QWidget *PanelSuffix;
    QLabel *LabelSuffix;
    QSpinBox *EditSuffix;
    QLabel *LabelSuffixLen;
    QSpinBox *EditSuffixLen;
    QLabel *Label1; // total length
    QLabel *Label2; // bit layout

signals:
    void changed();
};

class TFrameMagstripe : public QWidget {
    Q_OBJECT
public:
    explicit TFrameMagstripe(QWidget *parent = nullptr);

    void FieldsToControls(const TMagstripeConfig &c);
    // Everything but Enabled, which the outer page switches.
    void ControlsToFields(TMagstripeConfig &c) const;
    void UpdateControls();

    QLabel *LabelDataAlign;
    QComboBox *EditDataAlign;
    QWidget *PanelDataSelect;
    QLabel *LabelDataLen;
    QSpinBox *EditDataLen;
    QLabel *LabelOffset;
    QSpinBox *EditOffset;
    QCheckBox *CheckConvertToDecimal;
    QCheckBox *CheckAddSSL;
    QCheckBox *CheckAddClocks;
    QWidget *PanelPrefix;
    QLabel *LabelPrefix;
    QLineEdit *EditPrefix;
    QLabel *LabelSuffix;
    QLineEdit *EditSuffix;

signals:
    void changed();
};

class TFrameWiegMags : public TConfigFrame {
    Q_OBJECT
public:
    explicit TFrameWiegMags(QWidget *parent = nullptr);

    TWiegMagsConfig &Config() { return static_cast<TWiegMagsConfig &>(Model()); }
    const TWiegMagsConfig &Config() const { return static_cast<const TWiegMagsConfig &>(Model()); }

    // The item chosen in EditProtocol (TWiegMagsConfig::TProtocol).
    int Protocol() const;
    void SetProtocol(int protocol);

    QLabel *LabelWarning;
    QWidget *PanelTop;
    QGroupBox *EditProtocol;
    QRadioButton *RadioNone;
    QRadioButton *RadioWiegand;
    QRadioButton *RadioMagstripe;
    QStackedWidget *PageControl1;
    QWidget *tsWiegand;
    QWidget *tsMagstripe;
    TFrameWiegand *FrameWiegand1;
    TFrameMagstripe *FrameMagstripe1;

protected:
    void FieldsToControls() override;
    void ControlsToFields(TConfigModel &target) const override;
    void UpdateControls() override;

private:
    QButtonGroup *FProtocolGroup;
};
