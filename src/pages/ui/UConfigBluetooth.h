#pragma once
// The Bluetooth page ("Mobile ID"): BLE on or off, the advertised name or the preview of the
// default name, the maker's advertising settings and the TRAXID identifiers. The fields and
// commands live in TBluetoothConfig.
#include "pages/UConfigBluetooth.h"
#include "pages/ui/UConfigFrame.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;
class QWidget;

class TFrameBluetooth : public TConfigFrame {
    Q_OBJECT
public:
    explicit TFrameBluetooth(QWidget *parent = nullptr);

    TBluetoothConfig &Config() { return static_cast<TBluetoothConfig &>(Model()); }
    const TBluetoothConfig &Config() const { return static_cast<const TBluetoothConfig &>(Model()); }

    // Pads the contactless ID and zone ID edits to whole IDs first, then takes the controls in.
    void Controls2Config() override;

    // What a double click on the BLE error or the name warning opens: the BLE module update.
    // Until the window that does it is set here, the double click does nothing.
    static void SetModuleUpdateHandler(std::function<void()> handler);

    // The index of "Other ..." in the function list.
    static constexpr int FunctionOther = 7;

    QLabel *LabelTitle;
    QCheckBox *CheckEnabled;
    QLabel *LabelWarning;
    TClickLabel *LabelBLEError;
    QLabel *LabelSimple;
    QWidget *PanelBluetooth;

    QWidget *PanelSimple;
    QCheckBox *CheckNameRange;
    QLabel *LabelDeviceName;
    QLineEdit *DeviceNameReadOnly;
    QLineEdit *EditDeviceName;
    TClickLabel *LabelDeviceNameWarning;
    QLabel *LabelSeqno;
    QLineEdit *EditSeqNo;

    QWidget *PanelVOSK;
    QWidget *PanelRangeFormat;
    QComboBox *EditProfile;
    QWidget *PanelRangeFineTune;
    QLabel *LabelRangeFineTune;
    QSlider *EditRangeFineTune;
    QWidget *PanelRangeFineTuneInfo;
    QWidget *PanelFunction;
    QComboBox *EditFunction;
    QLineEdit *EditFunctionOther;

    QWidget *PanelOrvan;
    QSpinBox *EditAdvInterval;
    QSpinBox *EditTxPower;

    QWidget *PanelTraxID;
    QLineEdit *EditTraxID_CompanyID;
    QLineEdit *EditTraxID_ContactlessID;
    QLineEdit *EditTraxID_ZoneID;
    QLineEdit *EditTraxID_Masterkey;
    QLineEdit *EditTraxID_ReaderResult;

    // The letter of the chosen reader function ('O' for "Other ..." with nothing typed).
    QChar FunctionLetter() const;

protected:
    void FieldsToControls() override;
    void ControlsToFields(TConfigModel &target) const override;
    void UpdateControls() override;

private:
    void OpenModuleUpdate();
};
