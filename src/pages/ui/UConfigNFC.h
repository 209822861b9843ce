#pragma once
// The NFC page ("Mobile ID"): the application the reader selects on a phone, or for TRAXID
// readers the TRAXID credential's application ID, with a link to the Bluetooth page where the
// zone ID and master key of TRAXID credentials are set. The fields and commands live in
// TNFCConfig.
#include "pages/UConfigNFC.h"
#include "pages/ui/UConfigFrame.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

class TFrameNFC : public TConfigFrame {
    Q_OBJECT
public:
    explicit TFrameNFC(QWidget *parent = nullptr);

    TNFCConfig &Config() { return static_cast<TNFCConfig &>(Model()); }
    const TNFCConfig &Config() const { return static_cast<const TNFCConfig &>(Model()); }

    // The category the zone settings link shows: the Bluetooth page.
    static constexpr int ZoneSettingsCategory = 1;

    QLabel *LabelTitle;
    QLabel *LabelWarning;
    QCheckBox *CheckEnabled;
    QWidget *PanelNFC;
    QWidget *PanelOrvan;
    QLabel *LabelAID;
    QLineEdit *EditAID;
    QLabel *LabelFileNo;
    QSpinBox *EditFileNo;
    QLabel *LabelDataLen;
    QSpinBox *EditDataLen;
    QLabel *LabelOffset;
    QSpinBox *EditOffset;
    QCheckBox *CheckAuth;
    QWidget *PanelTraxID;
    QLabel *LabelTraxID_AID;
    QLineEdit *EditTraxID_AID;
    QLabel *LabelZoneSettings;

protected:
    void FieldsToControls() override;
    void ControlsToFields(TConfigModel &target) const override;
    void UpdateControls() override;
};
