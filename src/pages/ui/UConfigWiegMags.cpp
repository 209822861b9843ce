/*
 * Builds the Wiegand / Magstripe page: a protocol radio group above a stacked widget whose two
 * sheets hold a TFrameWiegand and a TFrameMagstripe. The inner frames own no model. Each has its
 * own FieldsToControls, ControlsToFields and UpdateControls working on the sub-config it is
 * handed, and emits changed on every edit. TFrameWiegMags forwards those signals and the radio
 * toggles to OnInputChanged. Its own overrides pass c.Wiegand() and c.Magstripe() to both frames
 * whatever protocol is chosen, then apply the protocol. Only one sheet shows at a time, and the
 * whole stack is hidden for the unconfigured protocol.
 */
#include "pages/ui/UConfigWiegMags.h"

#include "util/UGlobals.h"
#include "util/UTools.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Every grid on the page starts from this label width, so rows on different panels line up.
constexpr int LabelColumnWidth = 200;

// indent moves the rows right and shrinks the label column by the same amount, so the control
// column still starts in the same place. For example, with indent 24 the column is 176 wide, and
// 24 + 176 = 200.
QGridLayout *PanelGrid(QWidget *panel, int indent = 0)
{
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(indent, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnMinimumWidth(0, LabelColumnWidth - indent);
    grid->setColumnStretch(2, 1);
    return grid;
}

// The item order is read back as indices and compared with OUTPUT_ALIGN_COMPLETE,
// OUTPUT_ALIGN_LEFT and OUTPUT_ALIGN_RIGHT by AlignIndex, Selected and ControlsToFields.
QStringList AlignItems()
{
    return {QStringLiteral("Complete"), QStringLiteral("Left aligned"), QStringLiteral("Right aligned")};
}

// A value edit and its length edit side by side, on one panel that shows while its check box
// is checked.
QWidget *ValuePanel(const QString &name, QLabel *&label, QSpinBox *&value, QLabel *&lenLabel, QSpinBox *&len,
                    const QString &caption, const QString &base, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    auto *grid = PanelGrid(panel, 24);
    grid->setHorizontalSpacing(8);
    // Together with the spacing of 8, the value edit starts where the edits of plain rows do: 24 +
    // 180 + 8 = 212, the same as 200 + 12.
    grid->setColumnMinimumWidth(0, LabelColumnWidth - 24 + 4); // values in line with the other edits
    // The stretch moves from column 2, where the length label sits, to the empty column 4, so the
    // value, the length label and the length stay packed at the left.
    grid->setColumnStretch(2, 0);
    grid->setColumnStretch(4, 1);
    label = MakeLabel(QStringLiteral("Label") + base, caption, panel);
    // The value spin goes up to WIEG_VALUE_MAX and is cast to uint16_t on save; the length spin
    // goes up to WIEG_FIELD_BITS_MAX and is cast to uint8_t.
    value = MakeSpin(QStringLiteral("Edit") + base, 0, WIEG_VALUE_MAX, 0, panel);
    value->setMinimumWidth(90);
    lenLabel = MakeLabel(QStringLiteral("Label") + base + QStringLiteral("Len"), QStringLiteral("Length in bits (max 16 bits)"),
                         panel);
    len = MakeSpin(QStringLiteral("Edit") + base + QStringLiteral("Len"), 0, WIEG_FIELD_BITS_MAX, 0, panel);
    len->setMinimumWidth(60);
    grid->addWidget(label, 0, 0);
    grid->addWidget(value, 0, 1);
    grid->addWidget(lenLabel, 0, 2);
    grid->addWidget(len, 0, 3);
    return panel;
}

QFont FixedPitch()
{
    // The TypeWriter hint lets font matching fall back to a fixed-pitch face if no family called
    // "monospace" is found.
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    return mono;
}

// A length of 0 gives Complete regardless of left. For example, (12, true) gives Left, (12, false)
// gives Right and (0, true) gives Complete.
int AlignIndex(int length, bool left)
{
    return length == 0 ? OUTPUT_ALIGN_COMPLETE : left ? OUTPUT_ALIGN_LEFT : OUTPUT_ALIGN_RIGHT;
}

// False for Complete and for an empty combo (-1), so the length and offset are then treated as
// unused.
bool Selected(const QComboBox *align)
{
    return align->currentIndex() == OUTPUT_ALIGN_LEFT || align->currentIndex() == OUTPUT_ALIGN_RIGHT;
}

// W must declare a changed signal. Each control's own change signal is connected straight to it,
// so any edit makes owner emit changed. A widget of none of the four types is skipped without
// notice.
template <class W>
void EmitOnChange(W *owner, const QList<QWidget *> &controls)
{
    for (QWidget *w : controls) {
        if (auto *c = qobject_cast<QCheckBox *>(w))
            QObject::connect(c, &QCheckBox::toggled, owner, &W::changed);
        else if (auto *c = qobject_cast<QComboBox *>(w))
            QObject::connect(c, &QComboBox::currentIndexChanged, owner, &W::changed);
        else if (auto *c = qobject_cast<QSpinBox *>(w))
            QObject::connect(c, &QSpinBox::valueChanged, owner, &W::changed);
        else if (auto *c = qobject_cast<QLineEdit *>(w))
            QObject::connect(c, &QLineEdit::textChanged, owner, &W::changed);
    }
}

} // namespace

// A plain widget without a model of its own: TFrameWiegMags loads and saves it through
// FieldsToControls and ControlsToFields with a TWiegandConfig.
TFrameWiegand::TFrameWiegand(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameWiegand1"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 8, 0, 0);
    page->setSpacing(8);

    auto *align = new QWidget(this);
    auto *alignGrid = PanelGrid(align);
    LabelDataAlign = MakeLabel(QStringLiteral("LabelDataAlign"), QStringLiteral("ID number (N)"), align);
    EditDataAlign = MakeCombo(QStringLiteral("EditDataAlign"), AlignItems(), align);
    alignGrid->addWidget(LabelDataAlign, 0, 0);
    alignGrid->addWidget(EditDataAlign, 0, 1);
    page->addWidget(align);

    PanelDataSelect = new QWidget(this);
    PanelDataSelect->setObjectName(QStringLiteral("PanelDataSelect"));
    auto *select = PanelGrid(PanelDataSelect, 24);
    LabelDataLen = MakeLabel(QStringLiteral("LabelDataLen"), QStringLiteral("Length in bits"), PanelDataSelect);
    // The field is one byte.
    EditDataLen = MakeSpin(QStringLiteral("EditDataLen"), 0, 255, 0, PanelDataSelect);
    LabelOffset = MakeLabel(QStringLiteral("LabelOffset"), QStringLiteral("Offset in bits"), PanelDataSelect);
    // The offset is also cast to uint8_t on save, so its range is capped at 255.
    EditOffset = MakeSpin(QStringLiteral("EditOffset"), 0, 255, 0, PanelDataSelect);
    select->addWidget(LabelDataLen, 0, 0);
    select->addWidget(EditDataLen, 0, 1);
    select->addWidget(LabelOffset, 1, 0);
    select->addWidget(EditOffset, 1, 1);
    page->addWidget(PanelDataSelect);

    CheckConvertBcdToBin = MakeCheck(QStringLiteral("CheckConvertBcdToBin"), QStringLiteral("Convert BCD to binary"), this);
    CheckAddParity = MakeCheck(QStringLiteral("CheckAddParity"), QStringLiteral("Add leading and trailing parity bits (P)"),
                               this);
    CheckAddPrefix = MakeCheck(QStringLiteral("CheckAddPrefix"), QStringLiteral("Add prefix (A)"), this);
    // The reference parameters set LabelPrefix, EditPrefix, LabelPrefixLen and EditPrefixLen, so
    // those members are valid once ValuePanel returns; the two calls below work the same way.
    PanelPrefix = ValuePanel(QStringLiteral("PanelPrefix"), LabelPrefix, EditPrefix, LabelPrefixLen, EditPrefixLen,
                             QStringLiteral("Prefix"), QStringLiteral("Prefix"), this);
    CheckAddSource = MakeCheck(QStringLiteral("CheckAddSource"), QStringLiteral("Add ID source 8 bits (B)"), this);
    CheckAddFacilityCode = MakeCheck(QStringLiteral("CheckAddFacilityCode"), QStringLiteral("Add facility-code (F)"), this);
    PanelFacilityCode = ValuePanel(QStringLiteral("PanelFacilityCode"), LabelFacilityCode, EditFacilityCode,
                                   LabelFacilityCodeLen, EditFacilityCodeLen, QStringLiteral("Facility-code"),
                                   QStringLiteral("FacilityCode"), this);
    CheckAddSuffix = MakeCheck(QStringLiteral("CheckAddSuffix"), QStringLiteral("Add suffix (Z)"), this);
    PanelSuffix = ValuePanel(QStringLiteral("PanelSuffix"), LabelSuffix, EditSuffix, LabelSuffixLen, EditSuffixLen,
                             QStringLiteral("Suffix"), QStringLiteral("Suffix"), this);
    // Each value panel follows its own check box, so it opens right beneath the box that shows it.
    for (QWidget *w : {static_cast<QWidget *>(CheckConvertBcdToBin), static_cast<QWidget *>(CheckAddParity),
                       static_cast<QWidget *>(CheckAddPrefix), PanelPrefix, static_cast<QWidget *>(CheckAddSource),
                       static_cast<QWidget *>(CheckAddFacilityCode), PanelFacilityCode,
                       static_cast<QWidget *>(CheckAddSuffix), PanelSuffix})
        page->addWidget(w);
    // The stretch pushes Label1 and Label2 to the bottom of the frame.
    page->addStretch(1);

    // Both labels start empty; UpdateControls puts the total in Label1 and the layout preview in
    // Label2.
    Label1 = MakeLabel(QStringLiteral("Label1"), QString(), this);
    Label1->setAlignment(Qt::AlignHCenter);
    Label2 = MakeLabel(QStringLiteral("Label2"), QString(), this);
    Label2->setAlignment(Qt::AlignHCenter);
    Label2->setFont(FixedPitch());
    Label2->setStyleSheet(QStringLiteral("color: #606060;"));
    Label2->setWordWrap(true);
    Label2->setTextInteractionFlags(Qt::TextSelectableByMouse);
    page->addWidget(Label1);
    page->addWidget(Label2);

    // All fifteen controls of the frame are listed, so any edit reaches the outer page through
    // changed.
    EmitOnChange(this, {EditDataAlign, EditDataLen, EditOffset, CheckConvertBcdToBin, CheckAddParity, CheckAddPrefix,
                        EditPrefix, EditPrefixLen, CheckAddSource, CheckAddFacilityCode, EditFacilityCode,
                        EditFacilityCodeLen, CheckAddSuffix, EditSuffix, EditSuffixLen});
}

void TFrameWiegand::FieldsToControls(const TWiegandConfig &c)
{
    // Each field's check box is derived from its bit length, so a length of 0 shows the box clear.
    // For example, FacilityCodeBitLength 8 with FacilityCode 42 checks the box and fills both
    // spins. Every setter that changes a value also fires changed.
    EditDataAlign->setCurrentIndex(AlignIndex(c.DataBitLength, c.DataAlignLeft));
    EditDataLen->setValue(c.DataBitLength);
    EditOffset->setValue(c.DataBitOffset);
    CheckConvertBcdToBin->setChecked(c.ConvertBcdToBin);
    CheckAddParity->setChecked(c.AddParity);
    CheckAddSource->setChecked(c.AddSource);
    CheckAddPrefix->setChecked(c.PrefixBitLength != 0);
    EditPrefix->setValue(c.Prefix);
    EditPrefixLen->setValue(c.PrefixBitLength);
    CheckAddFacilityCode->setChecked(c.FacilityCodeBitLength != 0);
    EditFacilityCode->setValue(c.FacilityCode);
    EditFacilityCodeLen->setValue(c.FacilityCodeBitLength);
    CheckAddSuffix->setChecked(c.SuffixBitLength != 0);
    EditSuffix->setValue(c.Suffix);
    EditSuffixLen->setValue(c.SuffixBitLength);
    // Brings panel visibility and the preview in line with the values just loaded.
    UpdateControls();
}

void TFrameWiegand::ControlsToFields(TWiegandConfig &c) const
{
    // Only Left aligned stores true; Complete and Right both store false.
    c.DataAlignLeft = EditDataAlign->currentIndex() == OUTPUT_ALIGN_LEFT;
    const bool selected = Selected(EditDataAlign);
    c.DataBitLength = uint8_t(selected ? EditDataLen->value() : 0);
    c.DataBitOffset = uint8_t(selected ? EditOffset->value() : 0);
    c.AddParity = CheckAddParity->isChecked();
    c.AddSource = CheckAddSource->isChecked();
    c.ConvertBcdToBin = CheckConvertBcdToBin->isChecked();
    // A field whose check box is clear is sent as value and length 0, whatever its edits hold.
    c.Prefix = uint16_t(CheckAddPrefix->isChecked() ? EditPrefix->value() : 0);
    // A clear box stores length 0. A checked box with length 0 also stores 0, and both read back
    // as a clear box in FieldsToControls.
    c.PrefixBitLength = uint8_t(CheckAddPrefix->isChecked() ? EditPrefixLen->value() : 0);
    c.FacilityCode = uint16_t(CheckAddFacilityCode->isChecked() ? EditFacilityCode->value() : 0);
    c.FacilityCodeBitLength = uint8_t(CheckAddFacilityCode->isChecked() ? EditFacilityCodeLen->value() : 0);
    c.Suffix = uint16_t(CheckAddSuffix->isChecked() ? EditSuffix->value() : 0);
    c.SuffixBitLength = uint8_t(CheckAddSuffix->isChecked() ? EditSuffixLen->value() : 0);
}

void TFrameWiegand::UpdateControls()
{
    // Visibility follows the controls alone: the length rows for Left or Right, each value panel
    // for its check box.
    PanelDataSelect->setVisible(Selected(EditDataAlign));
    PanelPrefix->setVisible(CheckAddPrefix->isChecked());
    PanelFacilityCode->setVisible(CheckAddFacilityCode->isChecked());
    PanelSuffix->setVisible(CheckAddSuffix->isChecked());

    // The preview is built from the controls, not the model. Complete is the negation of Selected,
    // so an empty combo counts as Complete. Only field lengths enter the layout, not the prefix,
    // facility-code or suffix values.
    TWiegandConfig::TLayout l;
    l.Complete = !Selected(EditDataAlign);
    l.Length = EditDataLen->value();
    l.Bcd = CheckConvertBcdToBin->isChecked();
    l.Parity = CheckAddParity->isChecked();
    l.Prefix = CheckAddPrefix->isChecked();
    l.PrefixLength = EditPrefixLen->value();
    l.Source = CheckAddSource->isChecked();
    l.FacilityCode = CheckAddFacilityCode->isChecked();
    l.FacilityCodeLength = EditFacilityCodeLen->value();
    l.Suffix = CheckAddSuffix->isChecked();
    l.SuffixLength = EditSuffixLen->value();
    QString total;
    // Preview returns the layout text and fills total through the pointer, and total is shown
    // above it in Label1.
    Label2->setText(TWiegandConfig::Preview(l, &total));
    Label1->setText(total);
}

// Builds the same alignment rows as the Wiegand frame, but counts length and offset in digits,
// adds three option boxes, and puts the hex prefix and suffix edits together on PanelPrefix.
TFrameMagstripe::TFrameMagstripe(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameMagstripe1"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 8, 0, 0);
    page->setSpacing(8);

    auto *align = new QWidget(this);
    auto *alignGrid = PanelGrid(align);
    LabelDataAlign = MakeLabel(QStringLiteral("LabelDataAlign"), QStringLiteral("ID number"), align);
    EditDataAlign = MakeCombo(QStringLiteral("EditDataAlign"), AlignItems(), align);
    alignGrid->addWidget(LabelDataAlign, 0, 0);
    alignGrid->addWidget(EditDataAlign, 0, 1);
    page->addWidget(align);

    PanelDataSelect = new QWidget(this);
    PanelDataSelect->setObjectName(QStringLiteral("PanelDataSelect"));
    auto *select = PanelGrid(PanelDataSelect, 24);
    LabelDataLen = MakeLabel(QStringLiteral("LabelDataLen"), QStringLiteral("Length in digits"), PanelDataSelect);
    // Both spins show digits; ControlsToFields stores them as bits, four per digit.
    EditDataLen = MakeSpin(QStringLiteral("EditDataLen"), 0, MAGS_LENGTH_DIGITS_MAX, 0, PanelDataSelect);
    LabelOffset = MakeLabel(QStringLiteral("LabelOffset"), QStringLiteral("Offset in digits"), PanelDataSelect);
    EditOffset = MakeSpin(QStringLiteral("EditOffset"), 0, MAGS_OFFSET_DIGITS_MAX, 0, PanelDataSelect);
    select->addWidget(LabelDataLen, 0, 0);
    select->addWidget(EditDataLen, 0, 1);
    select->addWidget(LabelOffset, 1, 0);
    select->addWidget(EditOffset, 1, 1);
    page->addWidget(PanelDataSelect);

    CheckConvertToDecimal = MakeCheck(QStringLiteral("CheckConvertToDecimal"), QStringLiteral("Convert to decimal"), this);
    CheckAddSSL = MakeCheck(QStringLiteral("CheckAddSSL"), QStringLiteral("Add start, stop-sentinel and LRC"), this);
    CheckAddClocks = MakeCheck(QStringLiteral("CheckAddClocks"), QStringLiteral("Add preamble and postamble clocks"), this);
    page->addWidget(CheckConvertToDecimal);
    page->addWidget(CheckAddSSL);
    page->addWidget(CheckAddClocks);

    PanelPrefix = new QWidget(this);
    PanelPrefix->setObjectName(QStringLiteral("PanelPrefix"));
    auto *affix = PanelGrid(PanelPrefix);
    LabelPrefix = MakeLabel(QStringLiteral("LabelPrefix"), QStringLiteral("Prefix (max 16 digits)"), PanelPrefix);
    // Prefix and suffix both sit on PanelPrefix, which is never hidden, so both rows always show.
    EditPrefix = MakeHexEdit(QStringLiteral("EditPrefix"), MAGS_PREFIX_DIGITS, QStringLiteral("hex digits"), PanelPrefix);
    LabelSuffix = MakeLabel(QStringLiteral("LabelSuffix"), QStringLiteral("Suffix (max 4 digits)"), PanelPrefix);
    EditSuffix = MakeHexEdit(QStringLiteral("EditSuffix"), MAGS_SUFFIX_DIGITS, QStringLiteral("hex digits"), PanelPrefix);
    affix->addWidget(LabelPrefix, 0, 0);
    affix->addWidget(EditPrefix, 0, 1);
    affix->addWidget(LabelSuffix, 1, 0);
    affix->addWidget(EditSuffix, 1, 1);
    page->addWidget(PanelPrefix);
    page->addStretch(1);

    // All eight controls of the frame are listed, so any edit emits changed.
    EmitOnChange(this, {EditDataAlign, EditDataLen, EditOffset, CheckConvertToDecimal, CheckAddSSL, CheckAddClocks,
                        EditPrefix, EditSuffix});
}

void TFrameMagstripe::FieldsToControls(const TMagstripeConfig &c)
{
    // The model holds bits and the spins show digits, so a value is divided by 4 and truncated.
    // For example, 40 bits shows 10 digits and 42 bits also shows 10.
    EditDataAlign->setCurrentIndex(AlignIndex(c.DataBitLength, c.DataAlignLeft));
    EditDataLen->setValue(c.DataBitLength / 4);
    EditOffset->setValue(c.DataBitOffset / 4);
    CheckAddSSL->setChecked(c.AddSentinel);
    // Any non-zero AmbleClocks checks the box, but saving writes MAGS_AMBLE_CLOCKS, so another
    // non-zero count is replaced by that value.
    CheckAddClocks->setChecked(c.AmbleClocks != 0);
    CheckConvertToDecimal->setChecked(c.ConvertBCD);
    EditPrefix->setText(c.Prefix);
    EditSuffix->setText(c.Suffix);
    UpdateControls();
}

void TFrameMagstripe::ControlsToFields(TMagstripeConfig &c) const
{
    c.DataAlignLeft = EditDataAlign->currentIndex() == OUTPUT_ALIGN_LEFT;
    const bool selected = Selected(EditDataAlign);
    // Digits are multiplied back into bits, so 10 digits store 40. For Complete, both length and
    // offset store 0.
    c.DataBitLength = uint16_t(selected ? EditDataLen->value() * 4 : 0);
    c.DataBitOffset = uint8_t(selected ? EditOffset->value() * 4 : 0);
    c.AddSentinel = CheckAddSSL->isChecked();
    c.ConvertBCD = CheckConvertToDecimal->isChecked();
    c.AmbleClocks = CheckAddClocks->isChecked() ? MAGS_AMBLE_CLOCKS : 0;
    // Prefix and suffix are set through their field objects on c. FindField is dereferenced
    // without a check, so both names must exist in TMagstripeConfig.
    c.FindField(QStringLiteral("Prefix"))->SetText(c, EditPrefix->text());
    c.FindField(QStringLiteral("Suffix"))->SetText(c, EditSuffix->text());
}

void TFrameMagstripe::UpdateControls()
{
    // This frame has no preview; only the length and offset rows change visibility.
    PanelDataSelect->setVisible(Selected(EditDataAlign));
}

TFrameWiegMags::TFrameWiegMags(QWidget *parent) : TConfigFrame(std::make_unique<TWiegMagsConfig>(), parent)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(24, 16, 24, 16);
    page->setSpacing(8);

    LabelWarning = MakeHeading(QStringLiteral("LabelWarning"),
                               QStringLiteral("OSDP firmware doesn't support Wiegand / Magstripe"), this);
    // Shown in red, and only while the reader model is OSDP, as set in UpdateControls.
    LabelWarning->setStyleSheet(QStringLiteral("color: #C62828;"));
    page->addWidget(LabelWarning);

    PanelTop = new QWidget(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    auto *top = new QVBoxLayout(PanelTop);
    top->setContentsMargins(0, 0, 0, 0);
    EditProtocol = new QGroupBox(QStringLiteral("Protocol"), PanelTop);
    EditProtocol->setObjectName(QStringLiteral("EditProtocol"));
    auto *radios = new QHBoxLayout(EditProtocol);
    RadioNone = new QRadioButton(QStringLiteral("Unconfigured (default)"), EditProtocol);
    RadioWiegand = new QRadioButton(QStringLiteral("Wiegand"), EditProtocol);
    RadioMagstripe = new QRadioButton(QStringLiteral("Magstripe"), EditProtocol);
    RadioNone->setObjectName(QStringLiteral("RadioNone"));
    RadioWiegand->setObjectName(QStringLiteral("RadioWiegand"));
    RadioMagstripe->setObjectName(QStringLiteral("RadioMagstripe"));
    // The button ids are the protocol constants, so checkedId() gives the protocol directly.
    FProtocolGroup = new QButtonGroup(this);
    FProtocolGroup->addButton(RadioNone, TWiegMagsConfig::PROTOCOL_NONE);
    FProtocolGroup->addButton(RadioWiegand, TWiegMagsConfig::PROTOCOL_WIEGAND);
    FProtocolGroup->addButton(RadioMagstripe, TWiegMagsConfig::PROTOCOL_MAGSTRIPE);
    radios->addWidget(RadioNone);
    radios->addWidget(RadioWiegand);
    radios->addWidget(RadioMagstripe);
    radios->addStretch(1);
    top->addWidget(EditProtocol);
    page->addWidget(PanelTop);

    // The sheets have no tabs: the protocol choice picks one.
    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tsWiegand = new QWidget(PageControl1);
    tsWiegand->setObjectName(QStringLiteral("tsWiegand"));
    tsMagstripe = new QWidget(PageControl1);
    tsMagstripe->setObjectName(QStringLiteral("tsMagstripe"));
    FrameWiegand1 = new TFrameWiegand(tsWiegand);
    FrameMagstripe1 = new TFrameMagstripe(tsMagstripe);
    // Each sheet gets a zero-margin layout, so its frame fills the sheet.
    for (auto [sheet, frame] : {std::pair<QWidget *, QWidget *>{tsWiegand, FrameWiegand1}, {tsMagstripe, FrameMagstripe1}}) {
        auto *fill = new QVBoxLayout(sheet);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(frame);
    }
    PageControl1->addWidget(tsWiegand);
    PageControl1->addWidget(tsMagstripe);
    page->addWidget(PageControl1, 1);
    page->addStretch(0);

    // idToggled fires for the radio turning off as well as for the one turning on. Only the
    // checked one triggers, so a switch causes one OnInputChanged.
    connect(FProtocolGroup, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            OnInputChanged();
    });
    // A change on an inner page re-applies the choice and notifies once, through this page.
    connect(FrameWiegand1, &TFrameWiegand::changed, this, [this] { OnInputChanged(); });
    connect(FrameMagstripe1, &TFrameMagstripe::changed, this, [this] { OnInputChanged(); });

    Config2Controls();
}

int TFrameWiegMags::Protocol() const
{
    // checkedId() is -1 while no radio is checked, and that case maps to PROTOCOL_NONE.
    const int id = FProtocolGroup->checkedId();
    return id < 0 ? TWiegMagsConfig::PROTOCOL_NONE : id;
}

// An id with no button returns null and is ignored, leaving the previous radio checked. Checking a
// radio clears the others in the group.
void TFrameWiegMags::SetProtocol(int protocol)
{
    if (QAbstractButton *b = FProtocolGroup->button(protocol))
        b->setChecked(true);
}

void TFrameWiegMags::FieldsToControls()
{
    // Both frames are loaded whatever the protocol, so switching protocol later shows the stored
    // values of the other sheet.
    const TWiegMagsConfig &c = Config();
    SetProtocol(c.Protocol());
    FrameWiegand1->FieldsToControls(c.Wiegand());
    FrameMagstripe1->FieldsToControls(c.Magstripe());
}

void TFrameWiegMags::ControlsToFields(TConfigModel &target) const
{
    auto &c = static_cast<TWiegMagsConfig &>(target);
    // Both sub-configs are written from their frames first, and ApplyProtocol runs last, over what
    // they wrote.
    FrameWiegand1->ControlsToFields(c.Wiegand());
    FrameMagstripe1->ControlsToFields(c.Magstripe());
    c.ApplyProtocol(Protocol());
}

void TFrameWiegMags::UpdateControls()
{
    LabelWarning->setVisible(IsOsdpModel(ReaderModel));
    const int protocol = Protocol();
    PageControl1->setVisible(protocol != TWiegMagsConfig::PROTOCOL_NONE);
    // The Wiegand sheet is chosen for both Wiegand and None; for None the stack is hidden anyway.
    QWidget *sheet = protocol == TWiegMagsConfig::PROTOCOL_MAGSTRIPE ? tsMagstripe : tsWiegand;
    // The page control is as high as the sheet on show, not as the highest sheet.
    for (QWidget *w : {tsWiegand, tsMagstripe})
        w->setSizePolicy(QSizePolicy::Preferred, w == sheet ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // Runs after the size policies are set, so the stack sizes itself to the sheet on show.
    PageControl1->setCurrentWidget(sheet);
    // Asks the layout to recompute the stack's size hint after its sheets' size policies change.
    PageControl1->updateGeometry();
    // Both frames are updated, including the hidden one, so each is consistent when it is shown.
    FrameWiegand1->UpdateControls();
    FrameMagstripe1->UpdateControls();
}
