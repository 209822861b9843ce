/*
 * Builds the Bluetooth settings page inside a scroll area and keeps a TBluetoothConfig in step
 * with its controls. The constructor creates every widget, registers the user-editable ones with
 * WatchInput, connects the slider to OnInputChanged by hand, and ends with Config2Controls.
 * FieldsToControls turns stored fields into control values. ControlsToFields turns them back into
 * a target model, and Controls2Config first pads the short ID edits. UpdateControls decides
 * visibility and warnings from the reader model, module state and current choices. One file-wide
 * handler, set through SetModuleUpdateHandler, runs when either red label is double-clicked.
 */
#include "pages/ui/UConfigBluetooth.h"

#include "util/UGlobals.h"
#include "util/UTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A function-local static, so every TFrameBluetooth shares one handler. It stays empty until
// SetModuleUpdateHandler assigns it.
std::function<void()> &moduleUpdateHandler()
{
    static std::function<void()> handler;
    return handler;
}

QWidget *MakePanel(const QString &name, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    return w;
}

// The value of a hex edit; an empty edit counts as 0.
int HexValue(const QLineEdit *edit)
{
    // toUInt with base 16 also fails on text that is not hex, so "G1" gives 0 just like an empty
    // edit, while "FF" gives 255.
    bool ok = false;
    const uint v = edit->text().toUInt(&ok, 16);
    return ok ? int(v) : 0;
}

// An ID edit's text with "0" in front until it holds at least `digits` characters.
QString Padded(const QString &text, int digits)
{
    // Padded("1A2", 8) gives "000001A2". Text already at or above `digits` comes back unchanged
    // and is never cut.
    return text.size() >= digits ? text : QString(digits - text.size(), QLatin1Char('0')) + text;
}

const QStringList &FunctionItems()
{
    // The first character of each item is the function letter read by FieldsToControls and
    // FunctionLetter. The index of "Other ..." is compared with FunctionOther, so the order of
    // this list must stay in step with that constant.
    static const QStringList items{
        QStringLiteral("M - VOSK general purpose"), QStringLiteral("N - ZENTA general purpose"),
        QStringLiteral("D - Door"),                 QStringLiteral("I - Vehicle entrance"),
        QStringLiteral("U - Vehicle exit"),         QStringLiteral("X - Vehicle entrance/exit"),
        QStringLiteral("P - Pin or finger verification"), QStringLiteral("Other ..."),
    };
    return items;
}

} // namespace

void TFrameBluetooth::SetModuleUpdateHandler(std::function<void()> handler)
{
    // Replaces any earlier handler for all frames at once.
    moduleUpdateHandler() = std::move(handler);
}

void TFrameBluetooth::OpenModuleUpdate()
{
    // An empty std::function tests false, so a double-click does nothing until a handler is set.
    if (auto &handler = moduleUpdateHandler())
        handler();
}

// The frame hands a fresh TBluetoothConfig to the base class as a unique_ptr. Config() later casts
// the base's model back to that type.
TFrameBluetooth::TFrameBluetooth(QWidget *parent) : TConfigFrame(std::make_unique<TBluetoothConfig>(), parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBluetooth"));
    // Resizable, so the content panel stretches to the viewport width and only scrolls vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("PanelMain"));
    scroll->setWidget(content);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(24, 16, 24, 16);
    page->setSpacing(8);

    LabelTitle = MakeHeading(QStringLiteral("LabelTitle"), QStringLiteral("Mobile ID"), content);
    page->addWidget(LabelTitle);
    LabelWarning = AddWarning(QStringLiteral("LabelWarning"),
                              QStringLiteral("Warning: Bluetooth not supported by connected device"), 0x01, 0x00);
    page->addWidget(LabelWarning);
    LabelBLEError = new TClickLabel(QStringLiteral("Error: Bluetooth not working"), content);
    LabelBLEError->setObjectName(QStringLiteral("LabelBLEError"));
    LabelBLEError->setStyleSheet(QStringLiteral("color: #C62828; font-weight: bold;"));
    LabelBLEError->setToolTip(QStringLiteral("Double click to update the Bluetooth module"));
    // Hidden here; UpdateControls shows it whenever BleModuleOk is false.
    LabelBLEError->setVisible(false);
    connect(LabelBLEError, &TClickLabel::doubleClicked, this, [this] { OpenModuleUpdate(); });
    page->addWidget(LabelBLEError);
    CheckEnabled = MakeCheck(QStringLiteral("CheckEnabled"), QStringLiteral("Enable BLE (Bluetooth Low Energy)"), content);
    page->addWidget(CheckEnabled);

    PanelBluetooth = MakePanel(QStringLiteral("PanelBluetooth"), content);
    auto *panels = new QVBoxLayout(PanelBluetooth);
    panels->setContentsMargins(0, 8, 0, 0);
    panels->setSpacing(12);
    page->addWidget(PanelBluetooth);
    // The stretch pushes the advanced hint to the bottom of the page when the panels are short.
    page->addStretch(1);
    LabelSimple = CreateAdvancedHint();
    LabelSimple->setObjectName(QStringLiteral("LabelSimple"));
    page->addWidget(LabelSimple);

    // TRAXID identifiers, at the top for TRAXID readers.
    PanelTraxID = MakePanel(QStringLiteral("PanelTraxID"), PanelBluetooth);
    auto *trax = new QFormLayout(PanelTraxID);
    trax->setContentsMargins(0, 0, 0, 0);
    trax->setHorizontalSpacing(16);
    trax->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    EditTraxID_CompanyID = MakeHexEdit(QStringLiteral("EditTraxID_CompanyID"), 4, QStringLiteral("hex, 4 digits"), PanelTraxID);
    EditTraxID_ContactlessID =
        MakeHexEdit(QStringLiteral("EditTraxID_ContactlessID"), 8, QStringLiteral("hex, 8 digits"), PanelTraxID);
    EditTraxID_ZoneID = MakeHexEdit(QStringLiteral("EditTraxID_ZoneID"), 12, QStringLiteral("hex, 12 digits"), PanelTraxID);
    EditTraxID_Masterkey = MakeHexEdit(QStringLiteral("EditTraxID_Masterkey"), 32, QStringLiteral("hex, 32 digits"), PanelTraxID);
    // Password echo keeps the key digits off the screen while still letting the edit hold and save
    // them.
    EditTraxID_Masterkey->setEchoMode(QLineEdit::Password);
    EditTraxID_ReaderResult = new QLineEdit(PanelTraxID);
    EditTraxID_ReaderResult->setObjectName(QStringLiteral("EditTraxID_ReaderResult"));
    // The edit limits its characters to BLE_RESULT_MAX. CutUtf8 applies the same bound again when
    // loading and saving.
    EditTraxID_ReaderResult->setMaxLength(BLE_RESULT_MAX);
    EditTraxID_ReaderResult->setMinimumWidth(ControlColumnWidth);
    trax->addRow(MakeLabel(QStringLiteral("LabelTraxID_CompanyID"), QStringLiteral("Company ID"), PanelTraxID),
                 EditTraxID_CompanyID);
    trax->addRow(MakeLabel(QStringLiteral("LabelTraxID_ContactlessID"), QStringLiteral("Contactless ID"), PanelTraxID),
                 EditTraxID_ContactlessID);
    trax->addRow(MakeLabel(QStringLiteral("LabelTraxID_ZoneID"), QStringLiteral("Zone ID"), PanelTraxID), EditTraxID_ZoneID);
    trax->addRow(MakeLabel(QStringLiteral("LabelTraxID_Masterkey"), QStringLiteral("Zone Masterkey"), PanelTraxID),
                 EditTraxID_Masterkey);
    trax->addRow(MakeLabel(QStringLiteral("LabelTraxID_ReaderResult"), QStringLiteral("Reader result"), PanelTraxID),
                 EditTraxID_ReaderResult);
    panels->addWidget(PanelTraxID);

    // The device name.
    PanelSimple = MakePanel(QStringLiteral("PanelSimple"), PanelBluetooth);
    auto *simple = new QVBoxLayout(PanelSimple);
    simple->setContentsMargins(0, 0, 0, 0);
    simple->setSpacing(6);
    CheckNameRange = MakeCheck(QStringLiteral("CheckNameRange"), QStringLiteral("Default device name"), PanelSimple);
    LabelDeviceName = MakeLabel(QStringLiteral("LabelDeviceName"), QString(), PanelSimple);
    // A fixed-pitch font for the read-only preview of the generated default name.
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    DeviceNameReadOnly = new QLineEdit(PanelSimple);
    DeviceNameReadOnly->setObjectName(QStringLiteral("DeviceNameReadOnly"));
    DeviceNameReadOnly->setReadOnly(true);
    DeviceNameReadOnly->setMaxLength(BLE_NAME_MAX);
    DeviceNameReadOnly->setFont(mono);
    DeviceNameReadOnly->setMaximumWidth(ControlColumnWidth);
    EditDeviceName = new QLineEdit(PanelSimple);
    EditDeviceName->setObjectName(QStringLiteral("EditDeviceName"));
    EditDeviceName->setMaxLength(BLE_NAME_MAX);
    EditDeviceName->setMaximumWidth(ControlColumnWidth);
    LabelDeviceNameWarning = new TClickLabel(QStringLiteral("Warning: device name will not be advertised"), PanelSimple);
    LabelDeviceNameWarning->setObjectName(QStringLiteral("LabelDeviceNameWarning"));
    LabelDeviceNameWarning->setStyleSheet(QStringLiteral("color: #C62828; font-weight: bold;"));
    connect(LabelDeviceNameWarning, &TClickLabel::doubleClicked, this, [this] { OpenModuleUpdate(); });
    LabelSeqno = MakeLabel(QStringLiteral("LabelSeqno"), QStringLiteral("Reader sequence number"), PanelSimple);
    // Two hex digits hold at most FF, which fits the uint8_t that ControlsToFields stores in
    // SeqNo.
    EditSeqNo = MakeHexEdit(QStringLiteral("EditSeqNo"), 2, QStringLiteral("hex"), PanelSimple);
    EditSeqNo->setMaximumWidth(ControlColumnWidth);
    simple->addWidget(CheckNameRange);
    simple->addWidget(LabelDeviceName);
    simple->addWidget(DeviceNameReadOnly);
    simple->addWidget(EditDeviceName);
    simple->addWidget(LabelDeviceNameWarning);
    simple->addSpacing(12);
    simple->addWidget(LabelSeqno);
    simple->addWidget(EditSeqNo);
    panels->addWidget(PanelSimple);

    // The parts of the default name; the panel stays hidden, its controls feed the preview
    // and carry their values between the configuration, files and the reader.
    PanelVOSK = MakePanel(QStringLiteral("PanelVOSK"), PanelBluetooth);
    auto *vosk = new QVBoxLayout(PanelVOSK);
    vosk->setContentsMargins(0, 0, 0, 0);
    vosk->addWidget(MakeHeading(QStringLiteral("Panel1"), QStringLiteral("   VOSK App"), PanelVOSK));
    auto *vosk2 = MakePanel(QStringLiteral("PanelVOSK2"), PanelVOSK);
    auto *vosk2Layout = new QVBoxLayout(vosk2);
    vosk->addWidget(vosk2);
    PanelRangeFormat = MakePanel(QStringLiteral("PanelRangeFormat"), vosk2);
    auto *format = new QHBoxLayout(PanelRangeFormat);
    EditProfile = MakeCombo(QStringLiteral("EditProfile"),
                            {QStringLiteral("P - Proximity range"), QStringLiteral("S - Short range"),
                             QStringLiteral("M - Medium range"), QStringLiteral("L - Long range")},
                            PanelRangeFormat);
    format->addWidget(MakeLabel(QStringLiteral("LabelProfile"), QStringLiteral("Ranging profile:"), PanelRangeFormat));
    format->addWidget(EditProfile);
    vosk2Layout->addWidget(PanelRangeFormat);
    PanelRangeFineTune = MakePanel(QStringLiteral("PanelRangeFineTune"), vosk2);
    auto *fine = new QVBoxLayout(PanelRangeFineTune);
    LabelRangeFineTune = MakeLabel(QStringLiteral("LabelRangeFineTune"), QString(), PanelRangeFineTune);
    EditRangeFineTune = new QSlider(Qt::Horizontal, PanelRangeFineTune);
    EditRangeFineTune->setObjectName(QStringLiteral("EditRangeFineTune"));
    // The slider runs symmetrically around 0. Its value is the negation of RangeTxCorr: a slider
    // at +2, "longer +2", saves RangeTxCorr as -2.
    EditRangeFineTune->setRange(-BLE_MAX_TX_CORR, BLE_MAX_TX_CORR);
    // Page step 1, so a click in the groove moves one notch like the arrow keys.
    EditRangeFineTune->setPageStep(1);
    EditRangeFineTune->setTickPosition(QSlider::TicksBothSides);
    EditRangeFineTune->setTickInterval(1);
    EditRangeFineTune->setMaximumWidth(400);
    PanelRangeFineTuneInfo = MakePanel(QStringLiteral("PanelRangeFineTuneInfo"), PanelRangeFineTune);
    PanelRangeFineTuneInfo->setMaximumWidth(400);
    auto *info = new QHBoxLayout(PanelRangeFineTuneInfo);
    info->addWidget(MakeLabel(QStringLiteral("LabelRangeFineTuneMin"), QStringLiteral("shorter"), PanelRangeFineTuneInfo));
    info->addStretch(1);
    info->addWidget(MakeLabel(QStringLiteral("LabelRangeFineTuneValue"), QStringLiteral("default"), PanelRangeFineTuneInfo));
    info->addStretch(1);
    info->addWidget(MakeLabel(QStringLiteral("LabelRangeFineTuneMax"), QStringLiteral("longer"), PanelRangeFineTuneInfo));
    fine->addWidget(LabelRangeFineTune);
    fine->addWidget(EditRangeFineTune);
    fine->addWidget(PanelRangeFineTuneInfo);
    vosk2Layout->addWidget(PanelRangeFineTune);
    PanelFunction = MakePanel(QStringLiteral("PanelFunction"), vosk2);
    auto *function = new QHBoxLayout(PanelFunction);
    EditFunction = MakeCombo(QStringLiteral("EditFunction"), FunctionItems(), PanelFunction);
    EditFunctionOther = new QLineEdit(PanelFunction);
    EditFunctionOther->setObjectName(QStringLiteral("EditFunctionOther"));
    // A single character, because FunctionLetter uses only the first one.
    EditFunctionOther->setMaxLength(1);
    EditFunctionOther->setMaximumWidth(40);
    function->addWidget(MakeLabel(QStringLiteral("LabelFunction"), QStringLiteral("Reader function:"), PanelFunction));
    function->addWidget(EditFunction);
    function->addWidget(EditFunctionOther);
    vosk2Layout->addWidget(PanelFunction);
    panels->addWidget(PanelVOSK);

    // The maker's settings.
    PanelOrvan = MakePanel(QStringLiteral("PanelOrvan"), PanelBluetooth);
    auto *orvan = new QVBoxLayout(PanelOrvan);
    orvan->setContentsMargins(0, 0, 0, 0);
    orvan->setSpacing(6);
    // The 0xFFFF top keeps the value inside the uint16_t that ControlsToFields casts AdvInterval
    // to.
    EditAdvInterval = MakeSpin(QStringLiteral("EditAdvInterval"), BLE_MIN_INTERVAL, 0xFFFF, 100, PanelOrvan);
    EditAdvInterval->setMaximumWidth(ControlColumnWidth);
    // -128 to 127 is the range of a signed byte.
    EditTxPower = MakeSpin(QStringLiteral("EditTxPower"), -128, 127, 8, PanelOrvan);
    EditTxPower->setSuffix(QStringLiteral(" dBm"));
    EditTxPower->setMaximumWidth(ControlColumnWidth);
    // As high as the edits above them, in whatever fixed-pitch font those get.
    MatchHeight(EditAdvInterval, EditSeqNo);
    MatchHeight(EditTxPower, EditSeqNo);
    orvan->addWidget(MakeLabel(QStringLiteral("LabelAdvInterval"), QStringLiteral("Advertising interval (default 100 msec)"),
                               PanelOrvan));
    orvan->addWidget(EditAdvInterval);
    orvan->addWidget(MakeLabel(QStringLiteral("LabelTxPower"), QStringLiteral("TX power (default 8 dBm)"), PanelOrvan));
    orvan->addWidget(EditTxPower);
    panels->addWidget(PanelOrvan);

    // DeviceNameReadOnly is not watched because only UpdateControls writes to it.
    WatchInput(CheckEnabled);
    WatchInput(CheckNameRange);
    for (QLineEdit *e : {EditDeviceName, EditSeqNo, EditFunctionOther, EditTraxID_CompanyID, EditTraxID_ContactlessID,
                         EditTraxID_ZoneID, EditTraxID_Masterkey, EditTraxID_ReaderResult})
        WatchInput(e);
    WatchInput(EditProfile);
    WatchInput(EditFunction);
    WatchInput(EditAdvInterval);
    WatchInput(EditTxPower);
    // The slider is not passed to WatchInput; its valueChanged is wired straight to
    // OnInputChanged.
    connect(EditRangeFineTune, &QSlider::valueChanged, this, [this] { OnInputChanged(); });

    // Runs last, after every control it writes into exists.
    Config2Controls();
}

QChar TFrameBluetooth::FunctionLetter() const
{
    // With "Other ..." chosen and a letter typed, that letter wins. With the edit empty, the code
    // falls through to the item text, so 'O' from "Other ..." is returned. An empty combo gives a
    // null QChar.
    if (EditFunction->currentIndex() == FunctionOther && !EditFunctionOther->text().isEmpty())
        return EditFunctionOther->text().at(0);
    const QString item = EditFunction->currentText();
    return item.isEmpty() ? QChar() : item.at(0);
}

void TFrameBluetooth::FieldsToControls()
{
    const TBluetoothConfig &c = Config();
    // Any non-zero OpMode counts as enabled.
    CheckEnabled->setChecked(c.OpMode != 0);
    CheckNameRange->setChecked(c.DefaultName());
    EditDeviceName->setText(TBluetoothConfig::NormalizedName(c.DeviceName, false));
    // The function whose letter starts the name; "Other ..." with that letter when none has it.
    const QChar first = c.DeviceName.isEmpty() ? QChar() : c.DeviceName.at(0);
    int function = FunctionOther;
    // Only items before "Other ..." are matched. A name starting "D" selects "D - Door", while a
    // name starting "Q" leaves FunctionOther with "Q" in EditFunctionOther.
    for (int i = 0; i < FunctionOther; ++i)
        if (!first.isNull() && FunctionItems()[i].at(0) == first)
            function = i;
    EditFunction->setCurrentIndex(function);
    // left(1) of an empty name is empty, leaving the other-letter edit blank.
    EditFunctionOther->setText(c.DeviceName.left(1));
    // With no item whose first letter equals RangeProfile, the index stays -1 and the combo shows
    // nothing. ControlsToFields then keeps the old RangeProfile, because the current text is
    // empty.
    int profile = -1;
    for (int i = 0; i < EditProfile->count(); ++i)
        if (EditProfile->itemText(i).at(0) == c.RangeProfile)
            profile = i;
    EditProfile->setCurrentIndex(profile);
    // Always two upper-case digits, e.g. 10 becomes "0A".
    EditSeqNo->setText(QString::asprintf("%02X", c.SeqNo));
    EditAdvInterval->setValue(c.AdvInterval);
    EditTxPower->setValue(c.RangeTxPower);
    EditRangeFineTune->setValue(-c.RangeTxCorr);
    EditTraxID_CompanyID->setText(QString::asprintf("%04X", c.TraxID_CompanyID));
    // 4 bytes give 8 hex digits and 6 bytes give 12, matching the lengths the edits were created
    // with.
    EditTraxID_ContactlessID->setText(BytesToHex(c.TraxID_ContactlessID.data(), 4));
    EditTraxID_ZoneID->setText(BytesToHex(c.TraxID_ZoneID.data(), 6));
    EditTraxID_Masterkey->setText(c.MasterKeyText());
    EditTraxID_ReaderResult->setText(TBluetoothConfig::CutUtf8(c.TraxID_ReaderResult, BLE_RESULT_MAX));
}

void TFrameBluetooth::Controls2Config()
{
    // The IDs are whole numbers: what was typed short gets its leading zeros, in the edit too.
    for (auto [edit, digits] : {std::pair{EditTraxID_ContactlessID, 8}, std::pair{EditTraxID_ZoneID, 12}}) {
        // Keeps the edit's signals quiet while its text is rewritten, so the padding is not taken
        // as a new user edit.
        const QSignalBlocker block(edit);
        edit->setText(Padded(edit->text(), digits));
    }
    // ControlsToFields pads the IDs again on its own, so the target still gets whole IDs when it
    // is called without this step.
    TConfigFrame::Controls2Config();
}

void TFrameBluetooth::ControlsToFields(TConfigModel &target) const
{
    // The target is cast without a check, so it must really be a TBluetoothConfig.
    auto &c = static_cast<TBluetoothConfig &>(target);
    c.OpMode = CheckEnabled->isChecked() ? 1 : 0;
    c.Flags = CheckNameRange->isChecked() ? (BLE_FLAGS_BASE | BLE_FLAGS_DEFAULT_NAME) : BLE_FLAGS_BASE;
    c.DeviceName = EditDeviceName->text();
    // For a default name, an empty name becomes "M" and its first character is then replaced by
    // the function letter. With "D - Door" chosen and no name typed, the name saved is "D". A free
    // name is stored exactly as typed.
    if (CheckNameRange->isChecked()) {
        if (c.DeviceName.isEmpty())
            c.DeviceName = QStringLiteral("M");
        const QChar letter = FunctionLetter();
        if (!letter.isNull())
            c.DeviceName[0] = letter;
    }
    // With no profile selected, the previous RangeProfile is kept.
    if (!EditProfile->currentText().isEmpty())
        c.RangeProfile = EditProfile->currentText().at(0);
    // Bad or empty hex saves 0.
    c.SeqNo = uint8_t(HexValue(EditSeqNo));
    c.AdvInterval = uint16_t(EditAdvInterval->value());
    c.RangeTxPower = EditTxPower->value();
    // Negated back, undoing the negation in FieldsToControls.
    c.RangeTxCorr = -EditRangeFineTune->value();
    c.TraxID_CompanyID = uint16_t(HexValue(EditTraxID_CompanyID));
    // Zeroed before HexToBytes writes, so no byte of the previous ID lingers in positions the
    // conversion does not touch.
    c.TraxID_ContactlessID.fill(0);
    // Padded here as well, so "1A2" is converted as "000001A2".
    HexToBytes(Padded(EditTraxID_ContactlessID->text(), 8), c.TraxID_ContactlessID.data(), 4);
    c.TraxID_ZoneID.fill(0);
    HexToBytes(Padded(EditTraxID_ZoneID->text(), 12), c.TraxID_ZoneID.data(), 6);
    c.SetMasterKeyText(EditTraxID_Masterkey->text());
    c.TraxID_ReaderResult = TBluetoothConfig::CutUtf8(EditTraxID_ReaderResult->text(), BLE_RESULT_MAX);
}

void TFrameBluetooth::UpdateControls()
{
    // Who may see what: the reader model, the user mode and the BLE module.
    PanelSimple->setVisible(!IsTraxIdModel(ReaderModel));
    PanelVOSK->setVisible(false);
    PanelTraxID->setVisible(ShowTraxId());
    PanelOrvan->setVisible(ShowOrvan());
    LabelBLEError->setText(QStringLiteral("Error: Bluetooth not working") +
                           (BleVersion != 0 ? QStringLiteral(" (module update required)") : QString()));
    LabelBLEError->setVisible(!BleModuleOk);

    // 1. and 2. The settings follow the switch and the kind of name.
    const bool defaultName = CheckNameRange->isChecked();
    PanelBluetooth->setVisible(CheckEnabled->isChecked());
    LabelDeviceName->setText(defaultName ? QStringLiteral("Device name")
                                         : QStringLiteral("Device name text string (max 8 characters)"));
    EditDeviceName->setVisible(!defaultName);
    // The preview is empty without the default name; an empty box above the name edit
    // would only look like a second name.
    DeviceNameReadOnly->setVisible(defaultName);
    // The preview is built from current control values rather than saved fields, so it follows
    // edits before anything is stored. The slider value is passed as shown, not negated.
    DeviceNameReadOnly->setText(defaultName ? TBluetoothConfig::DefaultNamePreview(
                                                  FunctionLetter(), EditTxPower->value(), EditRangeFineTune->value(),
                                                  EditProfile->currentText().isEmpty() ? QChar()
                                                                                       : EditProfile->currentText().at(0),
                                                  uint8_t(HexValue(EditSeqNo)))
                                            : QString());
    for (QWidget *w : {static_cast<QWidget *>(EditSeqNo), static_cast<QWidget *>(LabelSeqno), PanelRangeFormat,
                       PanelRangeFineTune, PanelFunction})
        w->setVisible(defaultName);
    // The letter edit appears only with a default name and "Other ..." chosen.
    EditFunctionOther->setVisible(defaultName && EditFunction->currentIndex() == FunctionOther);

    // 3. The fine-tune caption.
    const int p = EditRangeFineTune->value();
    // A slider at -3 gives "Ranging fine tune (shorter -3)"; at 0 it gives "0=default".
    const QString tune = p == 0 ? QStringLiteral("0=default")
                         : p < 0 ? QStringLiteral("shorter -%1").arg(-p)
                                 : QStringLiteral("longer +%1").arg(p);
    LabelRangeFineTune->setText(QStringLiteral("Ranging fine tune (%1)").arg(tune));

    // 4. A free name longer than the reader advertises.
    const bool tooLong = EditDeviceName->text().size() > BLE_NAME_ADVERTISED;
    EditDeviceName->setStyleSheet(tooLong ? QStringLiteral("color: #C62828;") : QString());
    LabelDeviceNameWarning->setVisible(tooLong && !defaultName);

    // 5. A master key is empty or whole.
    const int keyDigits = int(EditTraxID_Masterkey->text().size());
    // Only 0 or the full maxLength count as valid. A 31-digit key is marked when maxLength is 32,
    // as MakeHexEdit was given.
    MarkInvalid(EditTraxID_Masterkey, keyDigits != 0 && keyDigits != EditTraxID_Masterkey->maxLength());
}
