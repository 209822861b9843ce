/*
 * Builds the LED and buzzer settings page and moves values between its controls and a
 * TLedCtrlConfig. The constructor lays out a mode list, two beep check boxes, four situation
 * colour lists drawn with swatches and a brightness slider, then calls Config2Controls to fill
 * them. FieldsToControls fills the controls and records in FShownOsdp whether they were filled for
 * an OSDP model. TakeControls reads them back in that same meaning, and ControlsToFields then
 * normalises. UpdateControls refills the controls when the model kind has changed since filling,
 * then shows or hides rows by OSDP and by the selected mode.
 */
#include "pages/ui/UConfigLedCtrl.h"

#include "util/UGlobals.h"
#include "util/UTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Minimum width of the label column in every Row panel and in the brightness grid, so the controls
// of all rows start at the same horizontal position.
constexpr int LabelColumnWidth = 200;
constexpr int SwatchWidth = 32;
constexpr int SwatchInset = 4;

// Every item of a colour list is as high as its swatch needs.
class TColorItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Raises the default item height to at least ColorItemHeight (30) so a 22-pixel swatch and its
    // inset fit; a taller default height is kept as it is.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), TFrameLedCtrl::ColorItemHeight));
        return size;
    }
};

// Draws a colour sample 32 by 22 pixels (30 minus twice the inset of 4) with a grey one-pixel
// outline; drawing to width minus one and height minus one keeps the right and bottom edges of the
// outline inside the pixmap.
QPixmap Swatch(const QColor &color)
{
    const int height = TFrameLedCtrl::ColorItemHeight - 2 * SwatchInset;
    QPixmap pixmap(SwatchWidth, height);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(0, 0, SwatchWidth - 1, height - 1);
    return pixmap;
}

// Puts a label and a control into a new grid panel: the label in column 0, at least 200 pixels
// wide, and the control in column 1. The empty column 2 takes all spare width, so the control is
// not stretched. Both widgets are reparented to the panel.
QWidget *Row(const QString &name, QLabel *label, QWidget *control, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setColumnMinimumWidth(0, LabelColumnWidth);
    grid->setColumnStretch(2, 1);
    label->setParent(panel);
    control->setParent(panel);
    grid->addWidget(label, 0, 0);
    grid->addWidget(control, 0, 1);
    return panel;
}

} // namespace

// A disabled list and any index outside 0..LED_COLOR_COUNT-1 get the same light grey, so the
// bounds check keeps reads inside the table.
QColor TFrameLedCtrl::SwatchColor(int index, bool enabled)
{
    if (!enabled)
        return QColor(224, 224, 224);
    static const QColor colors[LED_COLOR_COUNT] = {
        QColor(0, 0, 0),     QColor(0, 192, 0), QColor(255, 0, 0),   QColor(255, 255, 0),
        QColor(0, 64, 255),  QColor(0, 255, 255), QColor(255, 0, 255), QColor(255, 255, 255),
    };
    return index >= 0 && index < LED_COLOR_COUNT ? colors[index] : QColor(224, 224, 224);
}

// Adds one item per colour name, item i showing the swatch of colour index i, so a list position
// and a colour index are the same number. Each item also gets a grey pixmap for the disabled
// state, which replaces the disabled look QIcon would otherwise derive from the normal pixmap.
QComboBox *TFrameLedCtrl::MakeColorList(const QString &name, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setMinimumWidth(ControlColumnWidth);
    combo->setIconSize(QSize(SwatchWidth, ColorItemHeight - 2 * SwatchInset));
    combo->setItemDelegate(new TColorItemDelegate(combo));
    // The font of every other list; the swatch makes the row taller, not the text.
    const QStringList names = TLedCtrlConfig::ColorNames();
    for (int i = 0; i < names.size(); ++i) {
        QIcon icon;
        icon.addPixmap(Swatch(SwatchColor(i)), QIcon::Normal);
        icon.addPixmap(Swatch(SwatchColor(i, false)), QIcon::Disabled);
        combo->addItem(icon, names[i]);
    }
    WatchInput(combo);
    return combo;
}

// Every control is built before Config2Controls at the end, because filling reads and writes all
// of them.
TFrameLedCtrl::TFrameLedCtrl(QWidget *parent) : TConfigFrame(std::make_unique<TLedCtrlConfig>(), parent)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(24, 16, 24, 16);
    page->setSpacing(10);

    LabelWarning = MakeHeading(QStringLiteral("LabelWarning"), QStringLiteral("LED/BUZZER controlled through OSDP"), this);
    LabelWarning->setStyleSheet(QStringLiteral("color: #2E7D32;"));
    page->addWidget(LabelWarning);

    LabelLedCtrl = MakeLabel(QStringLiteral("LabelLedCtrl"), QStringLiteral("LED/BUZZER control"), this);
    EditLedMode = MakeCombo(QStringLiteral("EditLedMode"),
                            {QStringLiteral("Remote (inputs)"), QStringLiteral("Automatic"),
                             QStringLiteral("Direct (serial cmd)")},
                            this);
    PanelLedMode = Row(QStringLiteral("PanelLedMode"), LabelLedCtrl, EditLedMode, this);
    page->addWidget(PanelLedMode);

    CheckBeepAuto = MakeCheck(QStringLiteral("CheckBeepAuto"), QStringLiteral("Beep upon identification"), this);
    CheckBeepAuto2 = MakeCheck(QStringLiteral("CheckBeepAuto2"), QStringLiteral("Automatic beep upon identification"), this);
    page->addWidget(CheckBeepAuto);
    page->addWidget(CheckBeepAuto2);

    // The four colour rows share one panel so UpdateControls can hide them together in direct
    // mode.
    PanelColors = new QWidget(this);
    PanelColors->setObjectName(QStringLiteral("PanelColors"));
    auto *colors = new QVBoxLayout(PanelColors);
    colors->setContentsMargins(0, 0, 0, 0);
    colors->setSpacing(10);
    LabelColorUL = MakeLabel(QStringLiteral("LabelColorUL"), QStringLiteral("Color upon identification"), PanelColors);
    EditColorUL = MakeColorList(QStringLiteral("EditColorUL"), PanelColors);
    PanelColorUL = Row(QStringLiteral("PanelColorUL"), LabelColorUL, EditColorUL, PanelColors);
    LabelColorNA = MakeLabel(QStringLiteral("LabelColorNA"), QStringLiteral("Color idle"), PanelColors);
    EditColorNA = MakeColorList(QStringLiteral("EditColorNA"), PanelColors);
    PanelColorNA = Row(QStringLiteral("PanelColorNA"), LabelColorNA, EditColorNA, PanelColors);
    LabelColorBoth = MakeLabel(QStringLiteral("LabelColorBoth"), QStringLiteral("Color UL+NA"), PanelColors);
    EditColorBoth = MakeColorList(QStringLiteral("EditColorBoth"), PanelColors);
    PanelColorBoth = Row(QStringLiteral("PanelColorBoth"), LabelColorBoth, EditColorBoth, PanelColors);
    LabelColorIdle = MakeLabel(QStringLiteral("LabelColorIdle"), QStringLiteral("Color idle"), PanelColors);
    EditColorIdle = MakeColorList(QStringLiteral("EditColorIdle"), PanelColors);
    PanelColorIdle = Row(QStringLiteral("PanelColorIdle"), LabelColorIdle, EditColorIdle, PanelColors);
    for (QWidget *w : {PanelColorUL, PanelColorNA, PanelColorBoth, PanelColorIdle})
        colors->addWidget(w);
    page->addWidget(PanelColors);

    PanelBrightness = new QWidget(this);
    PanelBrightness->setObjectName(QStringLiteral("PanelBrightness"));
    auto *brightness = new QGridLayout(PanelBrightness);
    brightness->setContentsMargins(0, 0, 0, 0);
    brightness->setHorizontalSpacing(12);
    brightness->setColumnMinimumWidth(0, LabelColumnWidth);
    brightness->setColumnStretch(2, 1);
    LabelBrightness = MakeLabel(QStringLiteral("LabelBrightness"), QString(), PanelBrightness);
    EditBrightness = new QSlider(Qt::Horizontal, PanelBrightness);
    EditBrightness->setObjectName(QStringLiteral("EditBrightness"));
    // The slider moves in whole percent; page step 1 makes a click on the groove move one percent.
    EditBrightness->setRange(0, 100);
    EditBrightness->setTickInterval(10);
    EditBrightness->setTickPosition(QSlider::TicksBelow);
    EditBrightness->setPageStep(1);
    EditBrightness->setMinimumWidth(ControlColumnWidth);
    // The min, default and max captions sit in row 1 under the slider, each taking an equal third
    // of its width.
    PanelBrightnessInfo = new QWidget(PanelBrightness);
    PanelBrightnessInfo->setObjectName(QStringLiteral("PanelBrightnessInfo"));
    auto *info = new QHBoxLayout(PanelBrightnessInfo);
    info->setContentsMargins(0, 0, 0, 0);
    auto *min = MakeLabel(QStringLiteral("LabelBrightnessMin"), QStringLiteral("min"), PanelBrightnessInfo);
    auto *def = MakeLabel(QStringLiteral("LabelBrightnessDefault"), QStringLiteral("default"), PanelBrightnessInfo);
    auto *max = MakeLabel(QStringLiteral("LabelBrightnessMax"), QStringLiteral("max"), PanelBrightnessInfo);
    def->setAlignment(Qt::AlignHCenter);
    max->setAlignment(Qt::AlignRight);
    info->addWidget(min, 1);
    info->addWidget(def, 1);
    info->addWidget(max, 1);
    brightness->addWidget(LabelBrightness, 0, 0);
    brightness->addWidget(EditBrightness, 0, 1);
    brightness->addWidget(PanelBrightnessInfo, 1, 1);
    page->addWidget(PanelBrightness);
    page->addStretch(1);

    BindBit(CheckBeepAuto, QStringLiteral("LedFuncBuz"), LED_BEEP_AUTO);
    BindBit(CheckBeepAuto2, QStringLiteral("LedFuncBuz"), LED_BEEP_REMOTE);
    WatchInput(EditLedMode);
    connect(EditBrightness, &QSlider::valueChanged, this, [this] { OnInputChanged(); });

    // Fills the controls from the model only now that every control exists.
    Config2Controls();
}

void TFrameLedCtrl::FieldsToControls()
{
    // The beep check boxes are bound to their bits.
    const TLedCtrlConfig &c = Config();
    // ModeIndex turns the stored mode into a list position; the colour lists take colour indices
    // directly, since list and colour indices match.
    EditLedMode->setCurrentIndex(TLedCtrlConfig::ModeIndex(c.LedMode));
    EditColorUL->setCurrentIndex(c.ColorOf(LED_SIT_UL));
    EditColorNA->setCurrentIndex(c.ColorOf(LED_SIT_NA));
    EditColorBoth->setCurrentIndex(c.ColorOf(LED_SIT_BOTH));
    // An OSDP idle colour outside the table shows as no selection and stays as it is until
    // the user picks a colour.
    FShownOsdp = IsOsdpModel(ReaderModel);
    EditColorIdle->setCurrentIndex(c.IdleColorIndex(FShownOsdp));
    EditBrightness->setValue(c.LedDimming);
}

void TFrameLedCtrl::TakeControls(TLedCtrlConfig &c, bool osdp) const
{
    if (osdp) {
        // Only the idle colour and the brightness are offered; the mode list shows the fixed
        // direct mode, and the situation colours are not shown.
        const int idle = EditColorIdle->currentIndex();
        // A negative index is no selection, so OSDPIdleColor keeps its value; otherwise OsdpCodeOf
        // turns the list position back into an OSDP code.
        if (idle >= 0)
            c.OSDPIdleColor = uint8_t(TLedCtrlConfig::OsdpCodeOf(idle));
    } else {
        // LedMode and all four situation colours, the idle one included, are written from list
        // positions that equal colour indices.
        c.LedMode = TLedCtrlConfig::ModeOfIndex(EditLedMode->currentIndex());
        c.SetColor(LED_SIT_UL, EditColorUL->currentIndex());
        c.SetColor(LED_SIT_NA, EditColorNA->currentIndex());
        c.SetColor(LED_SIT_BOTH, EditColorBoth->currentIndex());
        c.SetColor(LED_SIT_IDLE, EditColorIdle->currentIndex());
    }
    // The slider range 0..100 always fits the 8-bit field.
    c.LedDimming = uint8_t(EditBrightness->value());
}

void TFrameLedCtrl::ControlsToFields(TConfigModel &target) const
{
    // The controls in their own meaning, then what the model makes of the fields for the
    // model being edited now: exactly what the page without controls sends for the same fields.
    auto &c = static_cast<TLedCtrlConfig &>(target);
    TakeControls(c, FShownOsdp);
    c.Normalize();
}

void TFrameLedCtrl::UpdateControls()
{
    const bool osdp = IsOsdpModel(ReaderModel);
    if (osdp != FShownOsdp) {
        // The lists were filled for the other kind of model: an edit made in them goes into
        // the fields as it was meant, then the lists show the fields in the new meaning.
        TakeControls(Config(), FShownOsdp);
        FieldsToControls();
    }
    LabelWarning->setVisible(osdp);
    if (osdp) {
        // The OSDP host drives LED and buzzer; only its idle colour is set here.
        EditLedMode->setEnabled(false);
        // The disabled mode list shows Direct; TakeControls does not read it for OSDP, so LedMode
        // itself is left unchanged.
        EditLedMode->setCurrentIndex(MODE_DIRECT);
        CheckBeepAuto->setVisible(false);
        CheckBeepAuto2->setVisible(false);
        PanelColors->setVisible(true);
        PanelColorUL->setVisible(false);
        PanelColorNA->setVisible(false);
        PanelColorBoth->setVisible(false);
        PanelColorIdle->setVisible(true);
    } else {
        EditLedMode->setEnabled(true);
        // Direct mode (index 2) hides both beep boxes and the colour panel. Remote shows the
        // second beep box and all four colour rows; automatic shows the first beep box and only
        // the first two rows, relabelled below.
        const int mode = EditLedMode->currentIndex();
        const bool remote = mode == MODE_REMOTE;
        const bool automatic = mode == MODE_AUTOMATIC;
        CheckBeepAuto->setVisible(automatic);
        CheckBeepAuto2->setVisible(remote);
        PanelColors->setVisible(remote || automatic);
        PanelColorUL->setVisible(true);
        PanelColorNA->setVisible(true);
        PanelColorBoth->setVisible(remote);
        PanelColorIdle->setVisible(remote);
        // Labels change only for remote and automatic; in direct mode the colour panel is hidden,
        // so its labels are not seen.
        if (remote) {
            LabelColorUL->setText(QStringLiteral("Color UL"));
            LabelColorNA->setText(QStringLiteral("Color NA"));
        } else if (automatic) {
            LabelColorUL->setText(QStringLiteral("Color upon identification"));
            LabelColorNA->setText(QStringLiteral("Color idle"));
        }
    }
    // Rebuilt from the slider on each update, e.g. value 40 gives "LED brightness (40 %)"; the
    // label is created with empty text.
    LabelBrightness->setText(QStringLiteral("LED brightness (%1 %)").arg(EditBrightness->value()));
}
