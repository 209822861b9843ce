#pragma once
// The LED and buzzer page ("LED/BUZZER"): who drives the LED and the buzzer, the colour of each
// situation in lists drawn with their colour, the beeps and the brightness. The fields live in
// TLedCtrlConfig.
#include "pages/UConfigLedCtrl.h"
#include "pages/ui/UConfigFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QWidget;

class TFrameLedCtrl : public TConfigFrame {
    Q_OBJECT
public:
    explicit TFrameLedCtrl(QWidget *parent = nullptr);

    TLedCtrlConfig &Config() { return static_cast<TLedCtrlConfig &>(Model()); }
    const TLedCtrlConfig &Config() const { return static_cast<const TLedCtrlConfig &>(Model()); }

    // Items of EditLedMode.
    enum { MODE_REMOTE, MODE_AUTOMATIC, MODE_DIRECT };
    static constexpr int ColorItemHeight = 30;

    // The swatch colour of a colour index (light grey for a disabled list).
    static QColor SwatchColor(int index, bool enabled = true);

    QLabel *LabelWarning;
    QWidget *PanelLedMode;
    QLabel *LabelLedCtrl;
    QComboBox *EditLedMode;
    QCheckBox *CheckBeepAuto;
    QCheckBox *CheckBeepAuto2;
    QWidget *PanelColors;
    QWidget *PanelColorUL;
    QLabel *LabelColorUL;
    QComboBox *EditColorUL;
    QWidget *PanelColorNA;
    QLabel *LabelColorNA;
    QComboBox *EditColorNA;
    QWidget *PanelColorBoth;
    QLabel *LabelColorBoth;
    QComboBox *EditColorBoth;
    QWidget *PanelColorIdle;
    QLabel *LabelColorIdle;
    QComboBox *EditColorIdle;
    QWidget *PanelBrightness;
    QLabel *LabelBrightness;
    QSlider *EditBrightness;
    QWidget *PanelBrightnessInfo;

protected:
    void FieldsToControls() override;
    void ControlsToFields(TConfigModel &target) const override;
    void UpdateControls() override;

private:
    QComboBox *MakeColorList(const QString &name, QWidget *parent);
    // What the controls say, read in the meaning they were filled with (`osdp`: the idle list
    // holds the OSDP idle colour, the mode list is fixed), into `c` without normalising.
    void TakeControls(TLedCtrlConfig &c, bool osdp) const;

    // Whether the controls were filled for an OSDP model. The model can change under a page
    // that is shown (a reader of the other kind connects): its lists still mean what they
    // meant when they were filled.
    bool FShownOsdp = false;
};
