#pragma once
// The barcode page ("QR-CODE"): the scanner switch, beam, illuminator and string format, the
// filter that cuts the number out of the scanned text, and a test panel that runs the filter
// on a sample. The fields, the commands and the filter live in TBarcodeConfig.
#include "pages/UConfigBarcode.h"
#include "pages/ui/UConfigFrame.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

// A panel that reports clicks (the test panel's title bar and its button).
class TClickPanel : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

class TFrameBarcode : public TConfigFrame {
    Q_OBJECT
public:
    explicit TFrameBarcode(QWidget *parent = nullptr);

    TBarcodeConfig &Config() { return static_cast<TBarcodeConfig &>(Model()); }
    const TBarcodeConfig &Config() const { return static_cast<const TBarcodeConfig &>(Model()); }

    // Rows of PanelFilter.
    enum { ROW_PREFIX, ROW_PREFIX2, ROW_OFFSET, ROW_SUFFIX, ROW_SUFFIX2, ROW_DATALEN, ROW_COUNT };

    QLabel *LabelWarning;
    QCheckBox *CheckEnabled;
    QWidget *PanelBarcode;
    QCheckBox *CheckAIM;
    QCheckBox *CheckIllum;
    QWidget *PanelFilter;
    QGridLayout *FilterGrid;
    QCheckBox *CheckPrefix;
    QCheckBox *CheckPrefix2;
    QLineEdit *EditPrefix;
    QCheckBox *CheckOffset;
    QSpinBox *EditOffset;
    QCheckBox *CheckSuffix;
    QCheckBox *CheckSuffix2;
    QLineEdit *EditSuffix;
    QCheckBox *CheckDataLen;
    QSpinBox *EditDataLen;
    QLabel *LabelDataConvert;
    QComboBox *EditDataConvert;
    QWidget *PanelTest;
    TClickPanel *PanelTestTitle;
    TClickPanel *PanelTestButton;
    QWidget *PanelTest2;
    QLineEdit *EditTestQR;
    QLineEdit *EditQRResult;

protected:
    void FieldsToControls() override;
    void ControlsToFields(TConfigModel &target) const override;
    void UpdateControls() override;

private:
    // Of a group of options, only the one just checked stays checked.
    void Exclude(QCheckBox *clicked, const QList<QCheckBox *> &group);
    void RunTest();
};
