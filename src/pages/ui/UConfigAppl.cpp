/*
 * Builds the application settings page as three panels in one scroll area: the always-shown hold
 * time and password, the advanced customer-code, heater and ID-source settings, and the maker's
 * antenna and 13.56 MHz options. Most options share the VarFlags byte, and each check box in
 * ClearBoxes clears its bit when checked. FieldsToControls and ControlsToFields translate that
 * byte both ways, while the antenna cycles and heater travel through field bindings.
 * UpdateControls shows the panels by mode and reader, enables the heater threshold only in AUTO
 * and marks a bad password. The two link labels open editors that copy a list out of the model,
 * put it back after OK and publish it.
 */
#include "pages/ui/UConfigAppl.h"

#include "pages/UCustCodes.h"
#include "pages/UIDSources.h"
#include "pages/ui/UEditIDSources.h"
#include "util/UGlobals.h"
#include "util/UTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A function-local static, so one opener serves every settings page and SetCustCodeEditor can
// install it whether or not a page exists yet; it stays empty until then.
TFrameApplSettings::TEditorOpener &custCodeEditor()
{
    static TFrameApplSettings::TEditorOpener opener;
    return opener;
}

QLabel *MakeLink(const QString &name, const QString &text, QWidget *parent)
{
    // The link target is never read, because linkActivated fires whatever it is. The caption is
    // escaped so characters such as & show literally in the rich text.
    auto *l = new QLabel(QStringLiteral("<a href=\"edit\">%1</a>").arg(text.toHtmlEscaped()), parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::RichText);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

QLabel *MakeNote(const QString &name, const QString &text, QWidget *parent)
{
    // On a line of its own under its control, wrapped in the page's width: beside the control
    // it widened the page past a 1024x768 screen (and a note squeezed into the room left over
    // beside it reads as a column of fragments).
    auto *l = MakeLabel(name, text, parent);
    // Grey through the palette: a style sheet would also keep the label from taking the
    // page's font.
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    l->setPalette(p);
    l->setWordWrap(true);
    return l;
}

// A panel of settings: one column, a heading above each group of controls.
QVBoxLayout *PanelLayout(QWidget *panel)
{
    auto *v = new QVBoxLayout(panel);
    // No margins, so the panel's headings line up with the page layout; the 6 px spacing separates
    // a heading from its group.
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    return v;
}

// A control (or a row of them) under its heading, indented.
void AddIndented(QVBoxLayout *panel, const QList<QWidget *> &widgets, int bottom = 8)
{
    auto *row = new QHBoxLayout;
    // Indents the row 16 px under its heading and leaves a bottom gap before the next heading.
    // Callers pass 0 when a note follows straight under the control.
    row->setContentsMargins(16, 0, 0, bottom);
    row->setSpacing(24);
    // What wraps (a note, a long check box caption) takes the width left; the rest keeps its
    // own width at the left.
    bool wraps = false;
    for (QWidget *w : widgets) {
        // A widget counts as wrapping if its size policy trades height for width, or if it is a
        // word-wrapping label; it then gets stretch 1.
        const bool wrapping = w->sizePolicy().hasHeightForWidth() || (qobject_cast<QLabel *>(w) && static_cast<QLabel *>(w)->wordWrap());
        row->addWidget(w, wrapping ? 1 : 0);
        wraps = wraps || wrapping;
    }
    // When nothing takes the spare width, a trailing stretch keeps the controls packed at the left
    // instead of spread across the row.
    if (!wraps)
        row->addStretch(1);
    panel->addLayout(row);
}

} // namespace

void TFrameApplSettings::SetCustCodeEditor(TEditorOpener opener)
{
    custCodeEditor() = std::move(opener);
}

TFrameApplSettings::TFrameApplSettings(QWidget *parent)
    : TConfigFrame(std::make_unique<TApplSettingsConfig>(TApplSettingsConfig::TKeepShared{}), parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollApplSettings"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("PanelApplSettings"));
    scroll->setWidget(content);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(24, 16, 24, 16);
    page->setSpacing(6);

    // ---- Always shown
    PanelSimple = new QWidget(content);
    PanelSimple->setObjectName(QStringLiteral("PanelSimple"));
    auto *simple = PanelLayout(PanelSimple);
    simple->addWidget(MakeHeading(QStringLiteral("LabelHoldTime"), QStringLiteral("Tag hold time (default 1 sec)"), PanelSimple));
    EditHoldTime = new QDoubleSpinBox(PanelSimple);
    EditHoldTime->setObjectName(QStringLiteral("EditHoldTime"));
    EditHoldTime->setDecimals(1);
    EditHoldTime->setSingleStep(0.1);
    // HoldTime counts tenths of a second here: FieldsToControls shows HoldTime 15 as 1.5 sec, and
    // 25.5 sec is HoldTime 255.
    EditHoldTime->setRange(0.1, 25.5);
    EditHoldTime->setSuffix(QStringLiteral(" sec"));
    EditHoldTime->setMinimumWidth(ControlColumnWidth);
    CheckRepeat = MakeWrapCheck(QStringLiteral("CheckRepeat"), QStringLiteral("Repeat using 'hold time' interval"), PanelSimple);
    AddIndented(simple, {EditHoldTime, CheckRepeat});

    simple->addWidget(MakeHeading(QStringLiteral("LabelUnlockPassword"), QStringLiteral("Configuration password"), PanelSimple));
    LabelUnlockPasswordUitleg = MakeLabel(
        QStringLiteral("LabelUnlockPasswordUitleg"),
        QStringLiteral("Enter a configuration password to lock the configuration settings in the reader. Without the "
                       "password you cannot change any configuration settings. Please remember this password very "
                       "carefully. By default the ZENTA reader has no configuration password."),
        PanelSimple);
    LabelUnlockPasswordUitleg->setWordWrap(true);
    // It is added directly rather than through AddIndented, so its own 16 px margin gives it the
    // same indent as the rows.
    LabelUnlockPasswordUitleg->setContentsMargins(16, 0, 0, 0);
    simple->addWidget(LabelUnlockPasswordUitleg);
    EditUnlocKPassword = new QLineEdit(PanelSimple);
    EditUnlocKPassword->setObjectName(QStringLiteral("EditUnlocKPassword"));
    EditUnlocKPassword->setEchoMode(QLineEdit::Password);
    // Typing is held to 20 digits; a longer or other password that came from elsewhere is
    // shown whole (red) rather than cut to something the user never chose.
    EditUnlocKPassword->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(UnlockPasswordMaxLength)), EditUnlocKPassword));
    EditUnlocKPassword->setMinimumWidth(ControlColumnWidth);
    AddIndented(simple, {EditUnlocKPassword});
    page->addWidget(PanelSimple);

    // ---- Advanced
    PanelAdvanced = new QWidget(content);
    PanelAdvanced->setObjectName(QStringLiteral("PanelAdvanced"));
    auto *advanced = PanelLayout(PanelAdvanced);
    advanced->addWidget(MakeHeading(QStringLiteral("LabelCustcodes"), QStringLiteral("Orvan customer-codes"), PanelAdvanced));
    CheckCustcodesAny = new QRadioButton(QStringLiteral("Read any"), PanelAdvanced);
    CheckCustcodesAny->setObjectName(QStringLiteral("CheckCustcodesAny"));
    CheckCustcodesValid = new QRadioButton(QStringLiteral("Read only if customer-code correct"), PanelAdvanced);
    CheckCustcodesValid->setObjectName(QStringLiteral("CheckCustcodesValid"));
    // Both radio buttons have PanelAdvanced as parent, so Qt's auto-exclusivity unchecks one when
    // the other is checked.
    AddIndented(advanced, {CheckCustcodesAny, CheckCustcodesValid});
    LabelCustcodeValue = MakeLink(QStringLiteral("LabelCustcodeValue"), QStringLiteral("Click here to edit customer-codes"),
                                  PanelAdvanced);
    // Starts empty; UpdateControls fills it from the model's customer-code list on every update.
    LabelCustcodes = MakeNote(QStringLiteral("LabelCustcodeList"), QString(), PanelAdvanced);
    // Bottom gap 0, so the list text sits right under its link.
    AddIndented(advanced, {LabelCustcodeValue}, 0);
    AddIndented(advanced, {LabelCustcodes});

    advanced->addWidget(MakeHeading(QStringLiteral("LabelNoCustcode"), QStringLiteral("Identifiers without customer code"),
                                    PanelAdvanced));
    CheckAllowNoCustcode = MakeWrapCheck(QStringLiteral("CheckAllowNoCustcode"),
                                         QStringLiteral("Allow reading ID numbers without customer-code"), PanelAdvanced);
    AddIndented(advanced, {CheckAllowNoCustcode}, 0);
    AddIndented(advanced, {MakeNote(QStringLiteral("LabelNoCustcodeNote"), QStringLiteral("For example DESFIRE cards or QR-codes"),
                                    PanelAdvanced)});

    advanced->addWidget(MakeHeading(QStringLiteral("LabelHeaterMode"), QStringLiteral("Heater mode (default OFF)"), PanelAdvanced));
    EditHeaterMode = MakeCombo(QStringLiteral("EditHeaterMode"), {QStringLiteral("OFF"), QStringLiteral("ON"), QStringLiteral("AUTO")},
                               PanelAdvanced);
    AddIndented(advanced, {EditHeaterMode});
    LabelHeaterThreshold = MakeHeading(QStringLiteral("LabelHeaterThreshold"),
                                       QStringLiteral("Heater on when temperature below threshold"), PanelAdvanced);
    advanced->addWidget(LabelHeaterThreshold);
    EditHeaterThreshold = MakeSpin(QStringLiteral("EditHeaterThreshold"), -128, 127, 0, PanelAdvanced);
    EditHeaterThreshold->setSuffix(QStringLiteral(" °C"));
    AddIndented(advanced, {EditHeaterThreshold});

    // PanelIDSource lives inside PanelAdvanced, so it shows and hides together with the advanced
    // settings.
    PanelIDSource = new QWidget(PanelAdvanced);
    PanelIDSource->setObjectName(QStringLiteral("PanelIDSource"));
    auto *ids = PanelLayout(PanelIDSource);
    ids->addWidget(MakeHeading(QStringLiteral("LabelIDSource"), QStringLiteral("ID-source values"), PanelIDSource));
    LabelIDSourceValues = MakeLink(QStringLiteral("LabelIDSourceValues"), QStringLiteral("Click here to edit ID-source values"),
                                   PanelIDSource);
    AddIndented(ids, {LabelIDSourceValues});
    advanced->addWidget(PanelIDSource);
    page->addWidget(PanelAdvanced);

    // ---- The maker's settings
    PanelOrvan = new QWidget(content);
    PanelOrvan->setObjectName(QStringLiteral("PanelOrvan"));
    auto *orvan = PanelLayout(PanelOrvan);
    orvan->addWidget(MakeHeading(QStringLiteral("LabelAntModLoops"),
                                 QStringLiteral("Number of antenna modulation output cycles (default 30)"), PanelOrvan));
    // Ranges from 1 to 255 cycles and starts at the 30 that the heading names as the default.
    EditAntModLoops = MakeSpin(QStringLiteral("EditAntModLoops"), 1, 255, 30, PanelOrvan);
    EditAntModLoops->setSuffix(QStringLiteral(" cycles"));
    AddIndented(orvan, {EditAntModLoops});
    orvan->addWidget(MakeHeading(QStringLiteral("LabelSuppress13MHz"), QStringLiteral("Suppress 13 MHz"), PanelOrvan));
    CheckSuppress13MHz = MakeWrapCheck(QStringLiteral("CheckSuppress13MHz"),
                                   QStringLiteral("Suppress 13 MHz (NFC) while Bluetooth identification (uses Tag  hold time)"),
                                   PanelOrvan);
    AddIndented(orvan, {CheckSuppress13MHz});
    // Never shown: they carry the bits the page does not offer through a read, an edit and a
    // send unchanged.
    CheckAlwaysOn13MHz = MakeCheck(QStringLiteral("CheckAlwaysOn13MHz"), QStringLiteral("Always on 13 MHz"), PanelOrvan);
    CheckVarFlags20 = MakeCheck(QStringLiteral("CheckVarFlags20"), QStringLiteral("Unused setting +20"), PanelOrvan);
    CheckVarFlags40 = MakeCheck(QStringLiteral("CheckVarFlags40"), QStringLiteral("Unused setting +40"), PanelOrvan);
    CheckVarFlags80 = MakeCheck(QStringLiteral("CheckVarFlags80"), QStringLiteral("Unused setting +80"), PanelOrvan);
    // They stay in ClearBoxes, so they are set from VarFlags and read back into it like the
    // visible boxes.
    for (QCheckBox *hidden : {CheckAlwaysOn13MHz, CheckVarFlags20, CheckVarFlags40, CheckVarFlags80})
        hidden->setVisible(false);
    page->addWidget(PanelOrvan);

    page->addStretch(1);
    page->addWidget(CreateAdvancedHint());

    // These three are bound to model fields by name, which is why FieldsToControls and
    // ControlsToFields leave them out.
    BindSpin(EditAntModLoops, QStringLiteral("AntModLoops"));
    BindIndex(EditHeaterMode, QStringLiteral("HeaterMode"));
    BindSpin(EditHeaterThreshold, QStringLiteral("HeaterThreshold"));
    // The hold time is connected by hand because it is neither bound nor passed to WatchInput.
    connect(EditHoldTime, &QDoubleSpinBox::valueChanged, this, [this] { OnInputChanged(); });
    // Every ClearBoxes box is watched, the hidden ones included.
    for (const TClearBox &b : ClearBoxes())
        WatchInput(b.box);
    WatchInput(CheckAllowNoCustcode);
    // Only CheckCustcodesAny is connected, because a switch in either direction toggles it.
    connect(CheckCustcodesAny, &QRadioButton::toggled, this, [this] { OnInputChanged(); });
    WatchInput(EditUnlocKPassword);
    connect(LabelCustcodeValue, &QLabel::linkActivated, this, [this] { EditCustCodes(); });
    connect(LabelIDSourceValues, &QLabel::linkActivated, this, [this] { EditIDSources(); });

    // Fills the controls from the model once every control and connection exists.
    Config2Controls();
}

// Pairs each box with the VarFlags bit it clears. FieldsToControls and ControlsToFields both walk
// this list, so a pair added here is read and written with no further code.
QList<TFrameApplSettings::TClearBox> TFrameApplSettings::ClearBoxes() const
{
    return {{CheckRepeat, VF_NO_REPEAT},           {CheckAlwaysOn13MHz, VF_NOT_ALWAYS_ON_13MHZ},
            {CheckSuppress13MHz, VF_NO_SUPPRESS_13MHZ}, {CheckVarFlags20, VF_UNUSED_20},
            {CheckVarFlags40, VF_UNUSED_40},       {CheckVarFlags80, VF_UNUSED_80}};
}

void TFrameApplSettings::FieldsToControls()
{
    // The antenna cycles and the heater are bound to their fields.
    const TApplSettingsConfig &c = Config();
    EditHoldTime->setValue(c.HoldTime / 10.0);
    for (const TClearBox &b : ClearBoxes())
        b.box->setChecked(!(c.VarFlags & b.bit));
    // VF_CUSTCODE_ANY set selects Read any; clear selects the customer-code check. Both buttons
    // are set explicitly, so neither keeps a stale state.
    CheckCustcodesAny->setChecked(c.VarFlags & VF_CUSTCODE_ANY);
    CheckCustcodesValid->setChecked(!(c.VarFlags & VF_CUSTCODE_ANY));
    CheckAllowNoCustcode->setChecked(c.VarFlags & VF_ALLOW_NO_CUSTCODE);
    EditUnlocKPassword->setText(c.UnlockPassword);
}

void TFrameApplSettings::ControlsToFields(TConfigModel &target) const
{
    auto &c = static_cast<TApplSettingsConfig &>(target);
    c.HoldTime = TApplSettingsConfig::HoldTimeFromSeconds(EditHoldTime->value());
    // Starts with all bits set, then clears the bit of each checked ClearBoxes box and of the two
    // customer-code choices. Example: all six boxes unchecked with Read any and Allow checked
    // gives 0xFF.
    uint8_t flags = 0xFF;
    for (const TClearBox &b : ClearBoxes())
        if (b.box->isChecked())
            flags &= uint8_t(~b.bit);
    if (CheckCustcodesValid->isChecked())
        flags &= uint8_t(~VF_CUSTCODE_ANY);
    if (!CheckAllowNoCustcode->isChecked())
        flags &= uint8_t(~VF_ALLOW_NO_CUSTCODE);
    c.VarFlags = flags;
    // Stored as typed, valid or not; UpdateControls only marks it.
    c.UnlockPassword = EditUnlocKPassword->text();
}

void TFrameApplSettings::UpdateControls()
{
    // The advanced panel follows the page mode, and the maker's panel also needs a reader model
    // that is not OSDP.
    PanelAdvanced->setVisible(ShowAdvanced());
    PanelOrvan->setVisible(ShowOrvan() && !IsOsdpModel(ReaderModel));
    // The threshold matters only in AUTO, so its label and spin box are greyed out in OFF and ON.
    const bool automatic = EditHeaterMode->currentIndex() == HEATER_AUTO;
    LabelHeaterThreshold->setEnabled(automatic);
    EditHeaterThreshold->setEnabled(automatic);
    // Rebuilt from the model on each update, so it shows a list that EditCustCodes has just
    // stored.
    LabelCustcodes->setText(CustCodeListText(Config().CustCodes));
    QString reason;
    // On failure, reason gets the text that completes the tool tip "The password has ..."; a valid
    // password clears the tip.
    const bool password = TApplSettingsConfig::IsValidPassword(EditUnlocKPassword->text(), &reason);
    MarkInvalid(EditUnlocKPassword, !password);
    EditUnlocKPassword->setToolTip(password ? QString() : QStringLiteral("The password has %1").arg(reason));
}

bool TFrameApplSettings::EditCustCodes()
{
    // With no opener installed, the link does nothing and reports no change.
    const TEditorOpener &opener = custCodeEditor();
    if (!opener)
        return false;
    // The editor works on the program's list: it gets this page's list and hands it back.
    CustCodeList = Config().CustCodes;
    // is_modified on the copy decides the outcome: OK without edits returns false and leaves the
    // model untouched.
    if (!opener(this) || !CustCodeList.is_modified)
        return false;
    Config().CustCodes = CustCodeList;
    Config().Publish();
    // Only the list changed: the controls keep what the user typed since the last
    // Controls2Config (showing the fields again would throw those edits away).
    Refresh();
    return true;
}

bool TFrameApplSettings::EditIDSources()
{
    // The editor works on the program's table: it gets this page's table and hands it back.
    IDSourceTable = Config().IDSources;
    // The editor runs modally on IDSourceTable. Unlike the customer codes, any OK counts as a
    // change, even without edits.
    TFormEditIDSources editor(this);
    if (editor.exec() != QDialog::Accepted)
        return false;
    Config().IDSources = IDSourceTable;
    Config().Publish();
    Refresh();
    return true;
}
