#pragma once
// The LEGIC page: the three LEGIC variants, three segment searches and three data windows on
// tabs that appear as they are needed. The fields and commands live in TLegicConfig.
#include "pages/UConfigLegic.h"
#include "pages/ui/UConfigFrame.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;

class TFrameLegic : public TConfigFrame {
    Q_OBJECT
public:
    explicit TFrameLegic(QWidget *parent = nullptr);

    TLegicConfig &Config() { return static_cast<TLegicConfig &>(Model()); }
    const TLegicConfig &Config() const { return static_cast<const TLegicConfig &>(Model()); }

    // Defaults, and the first tab of both tab groups.
    void InitConfig(bool force) override;

    // The items of the lists and the values they stand for.
    static constexpr std::array<uint8_t, 3> SearchModes{LEGIC_SEARCH_DISABLED, LEGIC_SEARCH_UID_ONLY,
                                                        LEGIC_SEARCH_SEGMENT};
    static constexpr std::array<uint8_t, 3> SegmentTypes{LEGIC_SEGMENT_ANY, LEGIC_SEGMENT_DATA, LEGIC_SEGMENT_ACCESS};
    enum { TYPE_UID, TYPE_STAMP, TYPE_DATA };

    QLabel *LabelWarning;
    QCheckBox *CheckEnabled1;
    QCheckBox *CheckEnabled2;
    QCheckBox *CheckEnabled3;
    QWidget *MainScrollBox;
    QTabWidget *PageControlSP;
    QTabWidget *PageControlDW;

    struct TSearchTab {
        QWidget *tab;
        QComboBox *S_ENABLE;
        QLabel *LabelNum;
        QSpinBox *S_NUM;
        QLabel *LabelType;
        QComboBox *S_TYPE;
        QLabel *LabelStr;
        QLineEdit *S_STR;
        QLabel *LabelStrLen;
        QSpinBox *S_STR_LEN;
    };
    struct TWindowTab {
        QWidget *tab;
        std::array<QCheckBox *, LEGIC_SEARCHES> D_ALLOC;
        QLabel *LabelType;
        QComboBox *D_TYPE;
        QLabel *LabelAdr;
        QSpinBox *D_ADR;
        QLabel *LabelLen;
        QSpinBox *D_LEN;
        QGroupBox *UID_GRP;
        QRadioButton *UID_LEFT;
        QRadioButton *UID_RIGHT;
        QCheckBox *UID_SIZE;
        QCheckBox *SWAPUID_A; // ISO14443A reverse byte order
        QCheckBox *SWAPUID_B; // LEGIC Prime format
    };
    std::array<TSearchTab, LEGIC_SEARCHES> Search{};
    std::array<TWindowTab, LEGIC_WINDOWS> Window{};

    // The allocation of a window as its boxes show it: checked and enabled.
    int EffectiveAllocation(int window) const;

protected:
    void FieldsToControls() override;
    void ControlsToFields(TConfigModel &target) const override;
    void UpdateControls() override;

private:
    TSearchTab BuildSearchTab(int index);
    TWindowTab BuildWindowTab(int index);
    QList<QCheckBox *> EnableBoxes() const { return {CheckEnabled1, CheckEnabled2, CheckEnabled3}; }
};
