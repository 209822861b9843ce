/*
 * Builds the QR-code scanner page: enable, aiming and illuminator flags, a grid of start and end
 * filters with their prefix, suffix, offset and length edits, the string format, and a collapsible
 * test. Within the start group (both prefixes and the offset) and the end group (both suffixes and
 * the length), checking one box unchecks the others. FieldsToControls works on a copy whose
 * options are resolved first. ControlsToFields rebuilds the flag byte from the boxes and the
 * combo. UpdateControls moves each affix edit beside the checked box of its pair and reruns the
 * test on the sample.
 */
#include "pages/ui/UConfigBarcode.h"

#include "util/UGlobals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

void TClickPanel::mousePressEvent(QMouseEvent *event)
{
    // Taken here: a click on the button is not also a click on the title bar around it.
    event->accept();
    emit clicked();
}

namespace {

// Prefix and suffix: characters that travel as one byte each, at most eight.
QLineEdit *MakeAffixEdit(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    // The validator admits only characters U+0001 to U+00FF, so NUL and anything wider than one
    // byte cannot be typed. Both the validator and the max length cap the count at QR_AFFIX_MAX.
    e->setMaxLength(QR_AFFIX_MAX);
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x{01}-\\x{FF}]{0,%1}").arg(QR_AFFIX_MAX)), e));
    e->setMinimumWidth(ControlColumnWidth);
    return e;
}

} // namespace

TFrameBarcode::TFrameBarcode(QWidget *parent) : TConfigFrame(std::make_unique<TBarcodeConfig>(), parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBarcode"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("PanelMain"));
    scroll->setWidget(content);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(24, 16, 24, 16);
    page->setSpacing(8);

    LabelWarning = AddWarning(QStringLiteral("LabelWarning"),
                              QStringLiteral("Warning: QR-code scanning not supported by connected reader"), 0x08, 0x00);
    page->addWidget(LabelWarning);
    CheckEnabled = MakeCheck(QStringLiteral("CheckEnabled"), QStringLiteral("Enable QR-code scanner"), content);
    page->addWidget(CheckEnabled);

    PanelBarcode = new QWidget(content);
    PanelBarcode->setObjectName(QStringLiteral("PanelBarcode"));
    auto *barcode = new QVBoxLayout(PanelBarcode);
    barcode->setContentsMargins(0, 4, 0, 0);
    barcode->setSpacing(6);
    CheckAIM = MakeCheck(QStringLiteral("CheckAIM"), QStringLiteral("Enable aiming beam"), PanelBarcode);
    CheckIllum = MakeCheck(QStringLiteral("CheckIllum"), QStringLiteral("Enable illuminator"), PanelBarcode);
    barcode->addWidget(CheckAIM);
    barcode->addWidget(CheckIllum);

    PanelFilter = new QWidget(PanelBarcode);
    PanelFilter->setObjectName(QStringLiteral("PanelFilter"));
    FilterGrid = new QGridLayout(PanelFilter);
    FilterGrid->setContentsMargins(0, 8, 0, 0);
    FilterGrid->setVerticalSpacing(0);
    FilterGrid->setHorizontalSpacing(12);
    FilterGrid->setColumnMinimumWidth(0, 200);
    FilterGrid->setColumnStretch(2, 1);
    // Gives one minimum height to each filter row, indexed like the ROW_ constants, so rows keep
    // their place when an edit moves or hides.
    const int heights[ROW_COUNT] = {40, 40, 60, 40, 40, 40};
    for (int row = 0; row < ROW_COUNT; ++row)
        FilterGrid->setRowMinimumHeight(row, heights[row]);
    CheckPrefix = MakeCheck(QStringLiteral("CheckPrefix"), QStringLiteral("Required prefix string"), PanelFilter);
    CheckPrefix2 = MakeCheck(QStringLiteral("CheckPrefix2"), QStringLiteral("Optional prefix string"), PanelFilter);
    EditPrefix = MakeAffixEdit(QStringLiteral("EditPrefix"), PanelFilter);
    CheckOffset = MakeCheck(QStringLiteral("CheckOffset"), QStringLiteral("Fixed offset"), PanelFilter);
    // Offset and data length share the range 0 to QR_OFFSET_MAX.
    EditOffset = MakeSpin(QStringLiteral("EditOffset"), 0, QR_OFFSET_MAX, 0, PanelFilter);
    CheckSuffix = MakeCheck(QStringLiteral("CheckSuffix"), QStringLiteral("Required suffix string"), PanelFilter);
    CheckSuffix2 = MakeCheck(QStringLiteral("CheckSuffix2"), QStringLiteral("Optional suffix string"), PanelFilter);
    EditSuffix = MakeAffixEdit(QStringLiteral("EditSuffix"), PanelFilter);
    CheckDataLen = MakeCheck(QStringLiteral("CheckDataLen"), QStringLiteral("Fixed data length"), PanelFilter);
    EditDataLen = MakeSpin(QStringLiteral("EditDataLen"), 0, QR_OFFSET_MAX, 0, PanelFilter);
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    // The required and optional boxes of a pair share one edit. It starts on the required row, and
    // UpdateControls moves it.
    FilterGrid->addWidget(CheckPrefix, ROW_PREFIX, 0);
    FilterGrid->addWidget(CheckPrefix2, ROW_PREFIX2, 0);
    FilterGrid->addWidget(EditPrefix, ROW_PREFIX, 1, left);
    FilterGrid->addWidget(CheckOffset, ROW_OFFSET, 0);
    FilterGrid->addWidget(EditOffset, ROW_OFFSET, 1, left);
    FilterGrid->addWidget(CheckSuffix, ROW_SUFFIX, 0);
    FilterGrid->addWidget(CheckSuffix2, ROW_SUFFIX2, 0);
    FilterGrid->addWidget(EditSuffix, ROW_SUFFIX, 1, left);
    FilterGrid->addWidget(CheckDataLen, ROW_DATALEN, 0);
    FilterGrid->addWidget(EditDataLen, ROW_DATALEN, 1, left);
    barcode->addWidget(PanelFilter);

    auto *convert = new QHBoxLayout;
    convert->setContentsMargins(0, 8, 0, 0);
    convert->setSpacing(12);
    LabelDataConvert = MakeLabel(QStringLiteral("LabelDataConvert"), QStringLiteral("String format"), PanelBarcode);
    LabelDataConvert->setMinimumWidth(200);
    // ControlsToFields compares the index with QR_FORMAT_DECIMAL and QR_FORMAT_TEXT, and
    // FieldsToControls sets it through FormatIndex, so the entries must keep this order.
    EditDataConvert = MakeCombo(QStringLiteral("EditDataConvert"),
                                {QStringLiteral("Hex string (default)"), QStringLiteral("Decimal string (convert to hex)"),
                                 QStringLiteral("Text string (can only be sent on serial output)")},
                                PanelBarcode);
    convert->addWidget(LabelDataConvert);
    convert->addWidget(EditDataConvert);
    convert->addStretch(1);
    barcode->addLayout(convert);
    page->addWidget(PanelBarcode);

    // The test panel: a title bar with a button that opens the sample and its result.
    PanelTest = new QWidget(content);
    PanelTest->setObjectName(QStringLiteral("PanelTest"));
    auto *test = new QVBoxLayout(PanelTest);
    test->setContentsMargins(0, 16, 0, 0);
    test->setSpacing(0);
    PanelTestTitle = new TClickPanel(PanelTest);
    PanelTestTitle->setObjectName(QStringLiteral("PanelTestTitle"));
    PanelTestTitle->setFrameShape(QFrame::StyledPanel);
    // The selector names the title panel alone, so the button and heading inside it keep their own
    // styling.
    PanelTestTitle->setStyleSheet(QStringLiteral("#PanelTestTitle { background-color: #E3E8EE; }"));
    auto *title = new QHBoxLayout(PanelTestTitle);
    title->setContentsMargins(0, 0, 0, 0);
    PanelTestButton = new TClickPanel(PanelTestTitle);
    PanelTestButton->setObjectName(QStringLiteral("PanelTestButton"));
    PanelTestButton->setCursor(Qt::PointingHandCursor);
    PanelTestButton->setToolTip(QStringLiteral("Show or hide the test"));
    auto *button = new QHBoxLayout(PanelTestButton);
    button->setContentsMargins(4, 6, 12, 6);
    button->addWidget(MakeHeading(QStringLiteral("LabelTest"), QStringLiteral("   TEST"), PanelTestButton));
    title->addWidget(PanelTestButton);
    title->addStretch(1);
    test->addWidget(PanelTestTitle);
    PanelTest2 = new QWidget(PanelTest);
    PanelTest2->setObjectName(QStringLiteral("PanelTest2"));
    auto *test2 = new QGridLayout(PanelTest2);
    test2->setContentsMargins(0, 8, 0, 0);
    test2->setHorizontalSpacing(12);
    test2->setVerticalSpacing(8);
    test2->setColumnMinimumWidth(0, 200);
    EditTestQR = new QLineEdit(PanelTest2);
    EditTestQR->setObjectName(QStringLiteral("EditTestQR"));
    EditTestQR->setMaxLength(QR_SAMPLE_MAX);
    EditQRResult = new QLineEdit(PanelTest2);
    EditQRResult->setObjectName(QStringLiteral("EditQRResult"));
    // Read-only: only RunTest writes the result.
    EditQRResult->setReadOnly(true);
    test2->addWidget(MakeLabel(QStringLiteral("LabelTestQR"), QStringLiteral("QR-code to test using settings above"),
                               PanelTest2), 0, 0);
    test2->addWidget(EditTestQR, 0, 1);
    test2->addWidget(MakeLabel(QStringLiteral("LabelQRResult"), QStringLiteral("Result"), PanelTest2), 1, 0);
    test2->addWidget(EditQRResult, 1, 1);
    test->addWidget(PanelTest2);
    page->addWidget(PanelTest);
    page->addStretch(1);

    WatchInput(CheckEnabled);
    WatchInput(CheckAIM);
    WatchInput(CheckIllum);
    const QList<QCheckBox *> starts{CheckPrefix, CheckPrefix2, CheckOffset};
    const QList<QCheckBox *> ends{CheckSuffix, CheckSuffix2, CheckDataLen};
    // Each handler captures its box and a copy of its group. A check by the user unchecks the rest
    // of the group, but while IsUpdating is true, checks loaded from the model are left as they
    // are.
    for (const QList<QCheckBox *> &group : {starts, ends})
        for (QCheckBox *box : group)
            connect(box, &QCheckBox::toggled, this, [this, box, group](bool on) {
                if (on && !IsUpdating())
                    Exclude(box, group);
                OnInputChanged();
            });
    WatchInput(EditPrefix);
    WatchInput(EditSuffix);
    WatchInput(EditOffset);
    WatchInput(EditDataLen);
    WatchInput(EditDataConvert);
    // The sample is no setting: it only runs the test.
    connect(EditTestQR, &QLineEdit::textChanged, this, [this] { RunTest(); });
    // The button toggles the test body. A click on the title bar around it switches to advanced
    // mode instead; TClickPanel accepts the press, so a button click never reaches the title.
    connect(PanelTestButton, &TClickPanel::clicked, this, [this] { PanelTest2->setVisible(PanelTest2->isHidden()); });
    connect(PanelTestTitle, &TClickPanel::clicked, this, [this] { SwitchToAdvanced(); });

    Config2Controls();
}

void TFrameBarcode::Exclude(QCheckBox *clicked, const QList<QCheckBox *> &group)
{
    for (QCheckBox *other : group) {
        if (other == clicked)
            continue;
        // Blocks signals so that unchecking does not re-enter the toggled handler for each box;
        // the clicked box's own handler reports the change once.
        const QSignalBlocker block(other);
        other->setChecked(false);
    }
}

void TFrameBarcode::FieldsToControls()
{
    // A copy, so ResolveOptions can settle the options for display without altering the stored
    // model.
    TBarcodeConfig c = Config();
    c.ResolveOptions();
    CheckEnabled->setChecked(c.BarcodeFlags & QR_ENABLED);
    CheckAIM->setChecked(c.BarcodeFlags & QR_AIM);
    CheckIllum->setChecked(c.BarcodeFlags & QR_ILLUM);
    CheckPrefix->setChecked(c.EnablePrefix);
    CheckPrefix2->setChecked(c.EnablePrefix2);
    EditPrefix->setText(TBarcodeConfig::CleanAffix(c.Prefix));
    CheckOffset->setChecked(c.EnableOffset);
    EditOffset->setValue(c.Offset);
    CheckSuffix->setChecked(c.EnableSuffix);
    CheckSuffix2->setChecked(c.EnableSuffix2);
    EditSuffix->setText(TBarcodeConfig::CleanAffix(c.Suffix));
    CheckDataLen->setChecked(c.EnableDataLen);
    EditDataLen->setValue(c.DataLen);
    EditDataConvert->setCurrentIndex(TBarcodeConfig::FormatIndex(c.BarcodeFlags));
}

void TFrameBarcode::ControlsToFields(TConfigModel &target) const
{
    auto &c = static_cast<TBarcodeConfig &>(target);
    // Starts from 0 and sets only the bits of checked boxes and the chosen format. Hex, the
    // default, sets neither QR_DECIMAL nor QR_TEXT.
    uint8_t flags = 0;
    if (CheckEnabled->isChecked())
        flags |= QR_ENABLED;
    if (EditDataConvert->currentIndex() == QR_FORMAT_DECIMAL)
        flags |= QR_DECIMAL;
    if (EditDataConvert->currentIndex() == QR_FORMAT_TEXT)
        flags |= QR_TEXT;
    if (CheckAIM->isChecked())
        flags |= QR_AIM;
    if (CheckIllum->isChecked())
        flags |= QR_ILLUM;
    c.BarcodeFlags = flags;
    c.EnablePrefix = CheckPrefix->isChecked();
    c.EnablePrefix2 = CheckPrefix2->isChecked();
    c.Prefix = TBarcodeConfig::CleanAffix(EditPrefix->text());
    c.EnableOffset = CheckOffset->isChecked();
    c.Offset = uint8_t(EditOffset->value());
    c.EnableSuffix = CheckSuffix->isChecked();
    c.EnableSuffix2 = CheckSuffix2->isChecked();
    c.Suffix = TBarcodeConfig::CleanAffix(EditSuffix->text());
    c.EnableDataLen = CheckDataLen->isChecked();
    c.DataLen = uint8_t(EditDataLen->value());
}

void TFrameBarcode::UpdateControls()
{
    const bool on = CheckEnabled->isChecked();
    PanelBarcode->setVisible(on);
    // With the scanner off, both the filters and the test are hidden.
    PanelTest->setVisible(on);

    // Each edit stands beside the option that uses it.
    const bool prefix = CheckPrefix->isChecked() || CheckPrefix2->isChecked();
    const bool suffix = CheckSuffix->isChecked() || CheckSuffix2->isChecked();
    EditPrefix->setVisible(prefix);
    EditOffset->setVisible(CheckOffset->isChecked());
    EditSuffix->setVisible(suffix);
    EditDataLen->setVisible(CheckDataLen->isChecked());
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    // Removed and re-added so the edit moves: it stands on ROW_PREFIX2 while the optional prefix
    // is checked, otherwise on ROW_PREFIX.
    FilterGrid->removeWidget(EditPrefix);
    FilterGrid->addWidget(EditPrefix, CheckPrefix2->isChecked() ? ROW_PREFIX2 : ROW_PREFIX, 1, left);
    FilterGrid->removeWidget(EditSuffix);
    FilterGrid->addWidget(EditSuffix, CheckSuffix2->isChecked() ? ROW_SUFFIX2 : ROW_SUFFIX, 1, left);

    // Reruns the test on every update, so the result follows the controls as they change.
    RunTest();
}

void TFrameBarcode::RunTest()
{
    // The sample runs through TestQR of the config that ShownConfig returns, and the result
    // replaces the previous one.
    const auto shown = ShownConfig();
    EditQRResult->setText(static_cast<const TBarcodeConfig &>(*shown).TestQR(EditTestQR->text()));
}
