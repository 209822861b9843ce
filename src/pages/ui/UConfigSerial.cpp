/*
 * Builds the serial output page as a column of rows: the prefix, two check boxes, an alignment
 * choice with bit length and offset, a decimal box, the suffix, and at the bottom a monospace
 * preview of the message. Prefix, suffix and the check boxes are bound to model fields by name.
 * The alignment, length and offset are mapped by hand onto DataBitLength, DataAlignLeft and
 * DataBitOffset of TSerialSettings. UpdateControls hides rows by alignment and reader model, marks
 * affixes that are too long, and rebuilds the preview from what the controls hold, not from the
 * model.
 */
#include "pages/ui/UConfigSerial.h"

#include "util/UAscii.h"
#include "util/UGlobals.h"
#include "util/UTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Every PanelGrid on the page uses this minimum, so controls on separate panels start at the same
// x.
constexpr int LabelColumnWidth = 200;

// A panel of label and control rows whose labels line up with the other panels of the page.
QGridLayout *PanelGrid(QWidget *panel)
{
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setColumnMinimumWidth(0, LabelColumnWidth);
    // The empty column 2 takes the spare width, keeping controls at their own size in column 1.
    grid->setColumnStretch(2, 1);
    return grid;
}
} // namespace

TFrameSerial::TFrameSerial(QWidget *parent) : TConfigFrame(std::make_unique<TSerialConfig>(), parent)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(24, 16, 24, 16);
    page->setSpacing(10);

    // The edits take the bracketed names of control characters, so ten characters may need
    // up to five times as many letters.
    auto affixEdit = [this](const QString &name, QWidget *panel) {
        auto *e = new QLineEdit(panel);
        e->setObjectName(name);
        e->setMaxLength(5 * SERIAL_AFFIX_MAX);
        // Both affix edits share the same minimum width as the other control columns.
        e->setMinimumWidth(ControlColumnWidth);
        e->setToolTip(QStringLiteral("At most 10 characters; control characters as <CR>, <LF>, <STX> ..."));
        return e;
    };

    PanelPrefix = new QWidget(this);
    PanelPrefix->setObjectName(QStringLiteral("PanelPrefix"));
    auto *prefix = PanelGrid(PanelPrefix);
    LabelPrefix = MakeLabel(QStringLiteral("LabelPrefix"), QStringLiteral("Prefix (default 4005)"), PanelPrefix);
    EditPrefix = affixEdit(QStringLiteral("EditPrefix"), PanelPrefix);
    prefix->addWidget(LabelPrefix, 0, 0);
    prefix->addWidget(EditPrefix, 0, 1);
    page->addWidget(PanelPrefix);

    CheckAddSource = MakeCheck(QStringLiteral("CheckAddSource"), QStringLiteral("Add ID source (B)"), this);
    CheckAddType = MakeCheck(QStringLiteral("CheckAddType"), QStringLiteral("Add ID type (C)"), this);
    page->addWidget(CheckAddSource);
    page->addWidget(CheckAddType);

    auto *align = new QWidget(this);
    auto *alignGrid = PanelGrid(align);
    LabelDataAlign = MakeLabel(QStringLiteral("LabelDataAlign"), QStringLiteral("ID number (N)"), align);
    EditDataAlign = MakeCombo(QStringLiteral("EditDataAlign"),
                              {QStringLiteral("Complete"), QStringLiteral("Left aligned"), QStringLiteral("Right aligned")},
                              align);
    alignGrid->addWidget(LabelDataAlign, 0, 0);
    alignGrid->addWidget(EditDataAlign, 0, 1);
    page->addWidget(align);

    PanelDataSelect = new QWidget(this);
    PanelDataSelect->setObjectName(QStringLiteral("PanelDataSelect"));
    auto *select = PanelGrid(PanelDataSelect);
    // Only this panel has two rows, so it alone needs vertical spacing.
    select->setVerticalSpacing(10);
    LabelDataLen = MakeLabel(QStringLiteral("LabelDataLen"), QStringLiteral("Length in bits"), PanelDataSelect);
    // The range 0 to 255 keeps the value inside the uint8_t it is cast to in ControlsToFields; the
    // offset below has the same range.
    EditDataLen = MakeSpin(QStringLiteral("EditDataLen"), 0, 255, 0, PanelDataSelect);
    LabelOffset = MakeLabel(QStringLiteral("LabelOffset"), QStringLiteral("Offset in bits"), PanelDataSelect);
    EditOffset = MakeSpin(QStringLiteral("EditOffset"), 0, 255, 0, PanelDataSelect);
    select->addWidget(LabelDataLen, 0, 0);
    select->addWidget(EditDataLen, 0, 1);
    select->addWidget(LabelOffset, 1, 0);
    select->addWidget(EditOffset, 1, 1);
    page->addWidget(PanelDataSelect);

    CheckConvertToDecimal = MakeCheck(QStringLiteral("CheckConvertToDecimal"), QStringLiteral("Convert to decimal"), this);
    page->addWidget(CheckConvertToDecimal);

    PanelSuffix = new QWidget(this);
    PanelSuffix->setObjectName(QStringLiteral("PanelSuffix"));
    auto *suffix = PanelGrid(PanelSuffix);
    LabelSuffix = MakeLabel(QStringLiteral("LabelSuffix"), QStringLiteral("Suffix"), PanelSuffix);
    EditSuffix = affixEdit(QStringLiteral("EditSuffix"), PanelSuffix);
    suffix->addWidget(LabelSuffix, 0, 0);
    suffix->addWidget(EditSuffix, 0, 1);
    page->addWidget(PanelSuffix);

    // The stretch sits before PanelUitleg, so spare height opens between the settings and the
    // preview, which stays at the bottom.
    page->addStretch(1);

    PanelUitleg = new QWidget(this);
    PanelUitleg->setObjectName(QStringLiteral("PanelUitleg"));
    auto *uitleg = new QVBoxLayout(PanelUitleg);
    uitleg->setContentsMargins(0, 0, 0, 0);
    LabelSerialOutput = MakeHeading(QStringLiteral("LabelSerialOutput"), QStringLiteral("Output message format:"),
                                    PanelUitleg);
    // Starts empty; UpdateControls fills it with the preview on every change.
    LabelSerialOutputUitleg = MakeLabel(QStringLiteral("LabelSerialOutputUitleg"), QString(), PanelUitleg);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    LabelSerialOutputUitleg->setFont(mono);
    LabelSerialOutputUitleg->setStyleSheet(QStringLiteral("color: #606060;"));
    // Selectable, so the preview text can be copied.
    LabelSerialOutputUitleg->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LabelSerialOutputUitleg->setWordWrap(true);
    uitleg->addWidget(LabelSerialOutput);
    uitleg->addWidget(LabelSerialOutputUitleg);
    page->addWidget(PanelUitleg);

    BindText(EditPrefix, QStringLiteral("Prefix"));
    BindCheck(CheckAddSource, QStringLiteral("AddSource"));
    BindCheck(CheckAddType, QStringLiteral("AddType"));
    BindCheck(CheckConvertToDecimal, QStringLiteral("ConvertToDecimal"));
    BindText(EditSuffix, QStringLiteral("Suffix"));
    // These three controls are only watched: one combo choice and two spins map onto three
    // settings fields in FieldsToControls and ControlsToFields.
    WatchInput(EditDataAlign);
    WatchInput(EditDataLen);
    WatchInput(EditOffset);

    Config2Controls();
}

void TFrameSerial::FieldsToControls()
{
    // Prefix, suffix and the three check boxes are bound to their fields.
    const TSerialSettings &s = Config().Settings();
    // A length of 0 shows Complete whatever DataAlignLeft holds; otherwise the flag picks the
    // side. For example, length 16 with DataAlignLeft false shows Right aligned.
    EditDataAlign->setCurrentIndex(s.DataBitLength == 0 ? ALIGN_COMPLETE : s.DataAlignLeft ? ALIGN_LEFT : ALIGN_RIGHT);
    // The spins get the raw values even for Complete, where their panel is hidden.
    EditDataLen->setValue(s.DataBitLength);
    EditOffset->setValue(s.DataBitOffset);
}

void TFrameSerial::ControlsToFields(TConfigModel &target) const
{
    TSerialSettings &s = static_cast<TSerialConfig &>(target).Settings();
    const int align = EditDataAlign->currentIndex();
    // Complete and Right aligned both store false; only Left aligned stores true.
    s.DataAlignLeft = align == ALIGN_LEFT;
    const bool selected = align == ALIGN_LEFT || align == ALIGN_RIGHT;
    // For Complete, length and offset go out as 0 whatever the hidden spins hold. Left or Right
    // with a length of 0 also stores 0 and is read back as Complete. For example, Left aligned
    // with 32 and 8 stores 32, 8 and left.
    s.DataBitLength = uint8_t(selected ? EditDataLen->value() : 0);
    s.DataBitOffset = uint8_t(selected ? EditOffset->value() : 0);
    // The page's own model hands what the controls hold to the ID list and the link; a copy
    // (the state icon's) keeps it.
    static_cast<TSerialConfig &>(target).Publish();
}

void TFrameSerial::UpdateControls()
{
    const int align = EditDataAlign->currentIndex();
    // The length and offset rows show only for Left or Right; Complete and an empty combo (index
    // -1) hide them.
    PanelDataSelect->setVisible(align == ALIGN_LEFT || align == ALIGN_RIGHT);
    // An OSDP reader sends raw card data without prefix or suffix.
    const bool osdp = IsOsdpModel(ReaderModel);
    PanelPrefix->setVisible(!osdp);
    PanelSuffix->setVisible(!osdp);
    // The edits take the names of control characters, so they hold more letters than the
    // command has room for characters: past ten characters the rest would be cut off at the
    // send without a word, so the edit says so, like the other limits.
    for (QLineEdit *e : {EditPrefix, EditSuffix}) {
        // Counts the characters NamesToCtrl yields from the text, not the letters typed.
        const int chars = int(NamesToCtrl(e->text()).size());
        const bool tooLong = chars > SERIAL_AFFIX_MAX;
        MarkInvalid(e, tooLong);
        // Once the text fits again, the tooltip is set back to the plain hint, because the
        // too-long text had replaced it.
        e->setToolTip(tooLong ? QStringLiteral("%1 characters: only the first %2 are sent").arg(chars).arg(SERIAL_AFFIX_MAX)
                              : QStringLiteral("At most 10 characters; control characters as <CR>, <LF>, <STX> ..."));
    }

    TSerialConfig::TLayout layout;
    layout.Prefix = EditPrefix->text();
    layout.Suffix = EditSuffix->text();
    layout.AddSource = CheckAddSource->isChecked();
    layout.AddType = CheckAddType->isChecked();
    layout.Decimal = CheckConvertToDecimal->isChecked();
    // An empty combo (-1) is clamped to 0, so Mode is 0 for Complete, 1 for Left and 2 for Right.
    // The length is passed only for a non-zero Mode, and the offset is not part of the layout.
    layout.Mode = std::max(align, 0);
    layout.Length = layout.Mode ? EditDataLen->value() : 0;
    // The preview also takes ReaderModel, so it can differ by model, just as the affix rows do.
    LabelSerialOutputUitleg->setText(TSerialConfig::Preview(ReaderModel, layout));
}
