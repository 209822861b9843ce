#pragma once
// The application settings page ("SETTINGS"): tag hold time, customer-code policy and list,
// identifiers without a customer code, heater, configuration password, the ID-source table and,
// for the maker's staff, the antenna cycles and the 13.56 MHz options. The fields and commands
// live in TApplSettingsConfig, the customer codes and ID sources with them.
#include "pages/UConfigAppl.h"
#include "pages/ui/UConfigFrame.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QWidget;

class TFrameApplSettings : public TConfigFrame {
    Q_OBJECT
public:
    explicit TFrameApplSettings(QWidget *parent = nullptr);

    TApplSettingsConfig &Config() { return static_cast<TApplSettingsConfig &>(Model()); }
    const TApplSettingsConfig &Config() const { return static_cast<const TApplSettingsConfig &>(Model()); }

    // The customer-code editor draws with the main window's list view and menus, so the
    // window provides it: it runs the editor modally over the program's list and returns
    // whether it closed with OK. Without one the link does nothing.
    using TEditorOpener = std::function<bool(QWidget *parent)>;
    static void SetCustCodeEditor(TEditorOpener opener);

    // What the two link labels do: open an editor and, after OK (for the customer codes only
    // when the list changed), refresh the page so the window counts the configuration as
    // modified. True when the page took a change.
    bool EditCustCodes();
    bool EditIDSources();

    QWidget *PanelSimple;
    QWidget *PanelAdvanced;
    QWidget *PanelIDSource;
    QWidget *PanelOrvan;

    QDoubleSpinBox *EditHoldTime;
    QCheckBox *CheckRepeat;
    QLabel *LabelUnlockPasswordUitleg;
    QLineEdit *EditUnlocKPassword;
    QRadioButton *CheckCustcodesAny;
    QRadioButton *CheckCustcodesValid;
    QLabel *LabelCustcodeValue;
    QLabel *LabelCustcodes;       // the list as text, under its link
    QCheckBox *CheckAllowNoCustcode;
    QComboBox *EditHeaterMode;
    QLabel *LabelHeaterThreshold;
    QSpinBox *EditHeaterThreshold;
    QLabel *LabelIDSourceValues;
    QSpinBox *EditAntModLoops;
    QCheckBox *CheckSuppress13MHz;
    QCheckBox *CheckAlwaysOn13MHz;
    QCheckBox *CheckVarFlags20;
    QCheckBox *CheckVarFlags40;
    QCheckBox *CheckVarFlags80;

protected:
    void FieldsToControls() override;
    void ControlsToFields(TConfigModel &target) const override;
    void UpdateControls() override;

private:
    // The check boxes that clear a bit of VarFlags when checked.
    struct TClearBox {
        QCheckBox *box;
        uint8_t bit;
    };
    QList<TClearBox> ClearBoxes() const;
};
