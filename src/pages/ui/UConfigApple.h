#pragma once
// The digital wallet page: the ORVAN mobile access credential in Apple Wallet. The fields and
// the command live in TAppleConfig.
#include "pages/UConfigApple.h"
#include "pages/ui/UConfigFrame.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

class TFrameApple : public TConfigFrame {
    Q_OBJECT
public:
    explicit TFrameApple(QWidget *parent = nullptr);

    TAppleConfig &Config() { return static_cast<TAppleConfig &>(Model()); }
    const TAppleConfig &Config() const { return static_cast<const TAppleConfig &>(Model()); }

    // A TCI of other than six digits stops a send to a ZENTA reader: the reader would keep
    // its old wallet settings while the send reported success.
    QList<TInvalidField> InvalidFields() override;

    QLabel *LabelWarning;
    QCheckBox *CheckAppleOrvan;
    QWidget *PanelAppleOrvan;
    QCheckBox *CheckExpress;
    QWidget *GridAppleOrvan;
    QLineEdit *EditTCI;
    QSpinBox *EditFileNo;
    QSpinBox *EditDataLen;
    QSpinBox *EditOffset;
    QLineEdit *EditKey;
    QLineEdit *EditKeyRND;

protected:
    void FieldsToControls() override;
    void ControlsToFields(TConfigModel &target) const override;
    void UpdateControls() override;
};
