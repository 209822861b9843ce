/*
 * Builds the page for the technologies that have no page of their own and moves its values between
 * the controls and TLowFreqConfig. The constructor lays out the 125 kHz boxes and a 13.56 MHz
 * grid. It binds the controls whose value a field holds as it stands, watches the rest, then fills
 * everything once through Config2Controls. FieldsToControls and ControlsToFields convert the
 * watched controls by hand. UpdateControls shows or hides options by the check boxes, the read
 * mode, the search tag and the connected reader, and folds the optional rows through Rows13MHz,
 * which shares the grid.
 */
#include "pages/ui/UConfigLowFreq.h"

#include "util/UGlobals.h"
#include "util/UTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>


// The frame owns a fresh TLowFreqConfig as its model, and Config() casts the model back to that
// type.
TFrameLowFreq::TFrameLowFreq(QWidget *parent) : TConfigFrame(std::make_unique<TLowFreqConfig>(), parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The whole page scrolls; widgetResizable lets the content take the viewport's width, so the
    // stretch columns of the grids have room to work with.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollLowFreq"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("PanelLowFreq"));
    scroll->setWidget(content);

    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(24, 16, 24, 16);
    page->setSpacing(6);

    // 125 kHz technologies. Each warning sits right above what it concerns.
    LabelWarningProx = AddWarning(QStringLiteral("LabelWarningProx"),
                                  QStringLiteral("Warning: reading PROX-LF cards not supported by VOSK Smart reader"),
                                  0x04, 0x00);
    page->addWidget(LabelWarningProx);
    LabelProx = MakeHeading(QStringLiteral("LabelProx"), QStringLiteral("Enable reading PROX-LF cards (120/125 kHz)"),
                            content);
    page->addWidget(LabelProx);

    // The 125 kHz boxes sit three to a row. Row 1 carries LabelWarningHIDProx across all four
    // columns, right above the two boxes in row 2 it concerns, and the empty column 3 takes the
    // spare width.
    auto *lf = new QGridLayout;
    lf->setContentsMargins(16, 4, 0, 8);
    lf->setHorizontalSpacing(32);
    lf->setVerticalSpacing(8);
    CheckOrvanQB = MakeCheck(QStringLiteral("CheckOrvanQB"), QStringLiteral("Enable Orvan QB"), content);
    CheckOrvanTK40 = MakeCheck(QStringLiteral("CheckOrvanTK40"), QStringLiteral("Enable Orvan TK40"), content);
    CheckEM4200 = MakeCheck(QStringLiteral("CheckEM4200"), QStringLiteral("Enable EM4200"), content);
    CheckHIDPROX = MakeCheck(QStringLiteral("CheckHIDPROX"), QStringLiteral("Enable HID-PROX"), content);
    CheckAWID = MakeCheck(QStringLiteral("CheckAWID"), QStringLiteral("Enable AWID Proximity"), content);
    LabelWarningHIDProx = AddWarning(QStringLiteral("LabelWarningHIDProx"),
                                     QStringLiteral("Warning: reading HID-PROX/AWID cards not supported by connected reader"),
                                     0x14, 0x04);
    lf->addWidget(CheckOrvanQB, 0, 0);
    lf->addWidget(CheckOrvanTK40, 0, 1);
    lf->addWidget(CheckEM4200, 0, 2);
    lf->addWidget(LabelWarningHIDProx, 1, 0, 1, 4);
    lf->addWidget(CheckHIDPROX, 2, 0);
    lf->addWidget(CheckAWID, 2, 1);
    lf->setColumnStretch(3, 1);
    page->addLayout(lf);

    auto *line = new QFrame(content);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    page->addWidget(line);

    // 13.56 MHz technologies: a grid of fixed rows that fold away with their controls.
    LabelWarning13MHz = AddWarning(QStringLiteral("LabelWarning13MHz"),
                                   QStringLiteral("Warning: reading 13 MHz cards not supported by connected reader"),
                                   0x02, 0x00);
    page->addWidget(LabelWarning13MHz);
    Label13MHz = MakeHeading(QStringLiteral("Label13MHz"), QStringLiteral("Enable reading 13 MHz cards"), content);
    page->addWidget(Label13MHz);

    // Panel13MHz holds the grid as one widget, so UpdateControls can stop and resume its repaints
    // around all the visibility changes.
    Panel13MHz = new QWidget(content);
    Panel13MHz->setObjectName(QStringLiteral("Panel13MHz"));
    auto *grid = new QGridLayout(Panel13MHz);
    grid->setContentsMargins(16, 0, 0, 0);
    grid->setVerticalSpacing(0);
    grid->setHorizontalSpacing(12);
    // Column 0 keeps LabelColumnWidth so the captions line up; column 2 stays empty and takes all
    // spare width, keeping the edits at their natural size next to the captions.
    grid->setColumnMinimumWidth(0, LabelColumnWidth);
    grid->setColumnStretch(2, 1);

    CheckVOSKCARD = MakeCheck(QStringLiteral("CheckVOSKCARD"), QStringLiteral("Enable VOSK Card"), Panel13MHz);
    CheckICLASS = MakeCheck(QStringLiteral("CheckICLASS"), QStringLiteral("Enable HID iCLASS"), Panel13MHz);
    EditConfigICLASS = MakeCombo(QStringLiteral("EditConfigICLASS"),
                                 {QStringLiteral("Read access control ID"), QStringLiteral("Read UID")}, Panel13MHz);
    CheckISO15693 = MakeCheck(QStringLiteral("CheckISO15693"), QStringLiteral("Enable ISO15693"), Panel13MHz);
    EditReadMode = MakeCombo(QStringLiteral("EditReadMode"),
                             {QStringLiteral("Read UID"), QStringLiteral("Read multiple blocks"),
                              QStringLiteral("Read UID + Read multiple blocks")},
                             Panel13MHz);
    LabelNrOfBlocks = MakeLabel(QStringLiteral("LabelNrOfBlocks"), QStringLiteral("Number of blocks"), Panel13MHz);
    EditNrOfBlocks = MakeSpin(QStringLiteral("EditNrOfBlocks"), 1, 16, 1, Panel13MHz);
    LabelFirstBlock = MakeLabel(QStringLiteral("LabelFirstBlock"), QStringLiteral("First block"), Panel13MHz);
    EditFirstBlock = MakeSpin(QStringLiteral("EditFirstBlock"), 0, 255, 0, Panel13MHz);
    CheckFelica = MakeCheck(QStringLiteral("CheckFelica"), QStringLiteral("Enable Sony Felica"), Panel13MHz);
    CheckEMVCo = MakeCheck(QStringLiteral("CheckEMVCo"), QStringLiteral("Enable EMVCo"), Panel13MHz);
    EditSelectAID = MakeCombo(QStringLiteral("EditSelectAID"),
                              {QStringLiteral("Auto select (PPSE)"), QStringLiteral("Custom select")}, Panel13MHz);
    LabelAID = MakeLabel(QStringLiteral("LabelAID"), QStringLiteral("AID"), Panel13MHz);
    EditAID = MakeHexEdit(QStringLiteral("EditAID"), 2 * EMV_AID_SIZE, QStringLiteral("hex, up to 12 bytes"), Panel13MHz);
    LabelFileNo = MakeLabel(QStringLiteral("LabelFileNo"), QStringLiteral("File number"), Panel13MHz);
    EditFileNo = MakeSpin(QStringLiteral("EditFileNo"), 0, EMV_MAX_FILE_NO, 0, Panel13MHz);
    LabelSearchTag = MakeLabel(QStringLiteral("LabelSearchTag"), QStringLiteral("Search tag"), Panel13MHz);
    EditSearchTag = MakeHexEdit(QStringLiteral("EditSearchTag"), 4, QStringLiteral("hex, 0 = none"), Panel13MHz);
    LabelRecNo = MakeLabel(QStringLiteral("LabelRecNo"), QStringLiteral("Record number"), Panel13MHz);
    EditRecNo = MakeSpin(QStringLiteral("EditRecNo"), 0, 255, 0, Panel13MHz);
    LabelMaxRecNo = MakeLabel(QStringLiteral("LabelMaxRecNo"), QStringLiteral("Max record number"), Panel13MHz);
    EditMaxRecNo = MakeSpin(QStringLiteral("EditMaxRecNo"), 0, 255, 0, Panel13MHz);
    LabelReadData = MakeLabel(QStringLiteral("LabelReadData"), QStringLiteral("Read data"), Panel13MHz);
    EditReadData = MakeCombo(QStringLiteral("EditReadData"),
                             {QStringLiteral("Only search tag value"), QStringLiteral("Complete record")}, Panel13MHz);

    const auto right = Qt::AlignLeft | Qt::AlignVCenter;
    // Boxes without an option span both columns; every other control goes into column 1 of the row
    // its enum names, so the ROW_ constants decide the order on screen.
    grid->addWidget(CheckVOSKCARD, ROW_VOSKCARD, 0, 1, 2);
    grid->addWidget(CheckICLASS, ROW_ICLASS, 0);
    grid->addWidget(EditConfigICLASS, ROW_ICLASS, 1, right);
    grid->addWidget(CheckISO15693, ROW_ISO15693, 0);
    grid->addWidget(EditReadMode, ROW_ISO15693, 1, right);
    grid->addWidget(LabelNrOfBlocks, ROW_NROFBLOCKS, 0);
    grid->addWidget(EditNrOfBlocks, ROW_NROFBLOCKS, 1, right);
    grid->addWidget(LabelFirstBlock, ROW_FIRSTBLOCK, 0);
    grid->addWidget(EditFirstBlock, ROW_FIRSTBLOCK, 1, right);
    grid->addWidget(CheckFelica, ROW_FELICA, 0, 1, 2);
    grid->addWidget(CheckEMVCo, ROW_EMVCO, 0);
    grid->addWidget(EditSelectAID, ROW_EMVCO, 1, right);
    grid->addWidget(LabelAID, ROW_AID, 0);
    grid->addWidget(EditAID, ROW_AID, 1, right);
    grid->addWidget(LabelFileNo, ROW_FILENO, 0);
    grid->addWidget(EditFileNo, ROW_FILENO, 1, right);
    grid->addWidget(LabelSearchTag, ROW_SEARCHTAG, 0);
    grid->addWidget(EditSearchTag, ROW_SEARCHTAG, 1, right);
    grid->addWidget(LabelRecNo, ROW_RECNO, 0);
    grid->addWidget(EditRecNo, ROW_RECNO, 1, right);
    grid->addWidget(LabelMaxRecNo, ROW_MAXRECNO, 0);
    grid->addWidget(EditMaxRecNo, ROW_MAXRECNO, 1, right);
    grid->addWidget(LabelReadData, ROW_READDATA, 0);
    grid->addWidget(EditReadData, ROW_READDATA, 1, right);
    // Attach comes only after every row has its RowHeight, as Rows13MHz keeps the designed row
    // heights.
    for (int row = 0; row < ROW_COUNT; ++row)
        grid->setRowMinimumHeight(row, RowHeight);
    Rows13MHz.Attach(grid);
    page->addWidget(Panel13MHz);
    page->addStretch(1);

    // The controls that show a field as it stands; the rest is code below.
    for (const TEnableBox &b : EnableBoxes())
        BindBit(b.box, b.hf ? QStringLiteral("EnableFlagsHF") : QStringLiteral("EnableFlagsLF"), b.bit);
    // EditReadMode's item index is the ReadMode value itself, and these four spin boxes show their
    // fields unchanged. EditNrOfBlocks is not bound, since it shows the stored count plus one.
    BindIndex(EditReadMode, QStringLiteral("ReadMode"));
    BindSpin(EditFirstBlock, QStringLiteral("FirstBlock"));
    BindSpin(EditFileNo, QStringLiteral("EMV_FileNo"));
    BindSpin(EditRecNo, QStringLiteral("EMV_RecNo"));
    BindSpin(EditMaxRecNo, QStringLiteral("EMV_MaxRecNo"));
    // These controls have no field that holds their value as it stands: CheckEMVCo, EditSelectAID
    // and EditReadData go into EMV_Flags, EditConfigICLASS maps to ICLASS_READ_UID, and the hex
    // edits are parsed in ControlsToFields.
    WatchInput(CheckEMVCo);
    for (QComboBox *c : {EditConfigICLASS, EditSelectAID, EditReadData})
        WatchInput(c);
    WatchInput(EditNrOfBlocks);
    WatchInput(EditAID);
    WatchInput(EditSearchTag);
    // The AID edit shows the field as the document stores it: whole bytes, at most twelve.
    CheckInput(EditAID, *Config().FindField(QStringLiteral("EMV_AID")));

    // Config2Controls runs last, once every binding exists, so the first display already reflects
    // the model.
    Config2Controls();
}

// Nine boxes. The five 125 kHz ones set bits of EnableFlagsLF and the four 13.56 MHz ones bits of
// EnableFlagsHF; the constructor binds each box from this list. CheckEMVCo is not among them, as
// its state is kept in EMV_Flags.
QList<TFrameLowFreq::TEnableBox> TFrameLowFreq::EnableBoxes() const
{
    return {{CheckOrvanQB, false, LF_ORVAN_QB},   {CheckOrvanTK40, false, LF_ORVAN_TK40}, {CheckEM4200, false, LF_EM4200},
            {CheckHIDPROX, false, LF_HIDPROX},    {CheckAWID, false, LF_AWID},          {CheckVOSKCARD, true, HF_VOSKCARD},
            {CheckICLASS, true, HF_ICLASS},       {CheckISO15693, true, HF_ISO15693},   {CheckFelica, true, HF_FELICA}};
}

// Parses the edit as hex. Text that is empty, not hex or above 0xFFFF gives 0, which counts as no
// search tag. Example: "9f02" gives 0x9F02, while "12345" gives 0.
uint16_t TFrameLowFreq::SearchTagValue() const
{
    bool ok = false;
    uint value = EditSearchTag->text().toUInt(&ok, 16);
    return ok && value <= 0xFFFF ? uint16_t(value) : 0;
}

void TFrameLowFreq::FieldsToControls()
{
    // The enable boxes, the read mode and the plain numbers are bound to their fields.
    const TLowFreqConfig &c = Config();
    // Any ConfigICLASS value other than ICLASS_READ_UID shows as the first item.
    EditConfigICLASS->setCurrentIndex(c.ConfigICLASS == ICLASS_READ_UID ? 1 : 0);
    // The maximum is set before the value, because setValue clamps to the maximum; a count allowed
    // by this read mode is then not cut to an earlier limit. NrOfBlocks counts from 0, so a stored
    // 3 shows as 4.
    EditNrOfBlocks->setMaximum(TLowFreqConfig::MaxBlocksFor(EditReadMode->currentIndex()));
    EditNrOfBlocks->setValue(c.NrOfBlocks + 1);
    CheckEMVCo->setChecked(c.EMVCoEnabled());
    EditSelectAID->setCurrentIndex(c.EMVCustomSelect() ? 1 : 0);
    EditAID->setText(c.AIDText());
    // Upper-case hex without padding: 0x9F02 shows as "9F02", and 0 shows as "0".
    EditSearchTag->setText(QString::number(c.EMV_SearchTag, 16).toUpper());
    EditReadData->setCurrentIndex(c.EMVCompleteRecord() ? 1 : 0);
}

void TFrameLowFreq::ControlsToFields(TConfigModel &target) const
{
    // The bound controls are in already.
    auto &c = static_cast<TLowFreqConfig &>(target);
    // An index of -1, with no item chosen, leaves ConfigICLASS as it was.
    if (EditConfigICLASS->currentIndex() == 0)
        c.ConfigICLASS = 0;
    else if (EditConfigICLASS->currentIndex() == 1)
        c.ConfigICLASS = ICLASS_READ_UID;
    // A spin value of 1 to 16 becomes 0 to 15; FieldsToControls adds the one back.
    c.NrOfBlocks = uint8_t(EditNrOfBlocks->value() - 1);
    c.SetAIDText(EditAID->text());
    // The tag is stored before the flags are composed, since ComposeEMVFlags is handed the field's
    // value.
    c.EMV_SearchTag = SearchTagValue();
    c.EMV_Flags = TLowFreqConfig::ComposeEMVFlags(CheckEMVCo->isChecked(), EditSelectAID->currentIndex() == 1,
                                                  EditReadData->currentIndex() == 1, c.EMV_SearchTag);
}

void TFrameLowFreq::UpdateControls()
{
    // Repaints stop while many rows change visibility, so the panel redraws once at the end.
    Panel13MHz->setUpdatesEnabled(false);

    // The block limit follows the read mode as the user changes it, not only when the fields load.
    EditNrOfBlocks->setMaximum(TLowFreqConfig::MaxBlocksFor(EditReadMode->currentIndex()));

    // Felica, EMVCo and the iCLASS option exist only on ZENTA readers; while no reader is
    // connected the page offers everything the edited configuration may hold.
    const bool zentaOptions = !Connected || IsZentaModel(ReaderType);
    EditConfigICLASS->setVisible(CheckICLASS->isChecked() && zentaOptions);

    const bool iso = CheckISO15693->isChecked();
    // Read mode item 0 reads the UID only, so the block rows show just for the two items that read
    // blocks.
    const bool blocks = iso && EditReadMode->currentIndex() > 0;
    EditReadMode->setVisible(iso);
    for (QWidget *w : {static_cast<QWidget *>(LabelNrOfBlocks), static_cast<QWidget *>(EditNrOfBlocks),
                       static_cast<QWidget *>(LabelFirstBlock), static_cast<QWidget *>(EditFirstBlock)})
        w->setVisible(blocks);

    CheckFelica->setVisible(zentaOptions);
    CheckEMVCo->setVisible(zentaOptions);
    // The EMVCo options follow their check box, and are not offered without it.
    const bool emv = zentaOptions && CheckEMVCo->isChecked();
    const bool customAID = emv && EditSelectAID->currentIndex() == 1;
    // A search tag that is empty, invalid or 0 hides the record limit and the read data choice.
    const bool withTag = emv && SearchTagValue() > 0;
    for (QWidget *w : {static_cast<QWidget *>(EditSelectAID), static_cast<QWidget *>(LabelFileNo),
                       static_cast<QWidget *>(EditFileNo), static_cast<QWidget *>(LabelSearchTag),
                       static_cast<QWidget *>(EditSearchTag), static_cast<QWidget *>(LabelRecNo),
                       static_cast<QWidget *>(EditRecNo)})
        w->setVisible(emv);
    LabelAID->setVisible(customAID);
    EditAID->setVisible(customAID);
    for (QWidget *w : {static_cast<QWidget *>(LabelMaxRecNo), static_cast<QWidget *>(EditMaxRecNo),
                       static_cast<QWidget *>(LabelReadData), static_cast<QWidget *>(EditReadData)})
        w->setVisible(withTag);

    // Only rows whose whole content can hide are folded. ROW_VOSKCARD, ROW_ICLASS and ROW_ISO15693
    // keep their height, since their check box stays even when the option beside it hides.
    Rows13MHz.SetRowShown(ROW_NROFBLOCKS, blocks);
    Rows13MHz.SetRowShown(ROW_FIRSTBLOCK, blocks);
    Rows13MHz.SetRowShown(ROW_FELICA, zentaOptions);
    Rows13MHz.SetRowShown(ROW_EMVCO, zentaOptions);
    Rows13MHz.SetRowShown(ROW_AID, customAID);
    Rows13MHz.SetRowShown(ROW_FILENO, emv);
    Rows13MHz.SetRowShown(ROW_SEARCHTAG, emv);
    Rows13MHz.SetRowShown(ROW_RECNO, emv);
    Rows13MHz.SetRowShown(ROW_MAXRECNO, withTag);
    Rows13MHz.SetRowShown(ROW_READDATA, withTag);

    Panel13MHz->setUpdatesEnabled(true);
}

QString TFrameLowFreq::HiddenFieldHint(const QString &key) const
{
    // The hint for EMV_AID is given only where the field can show at all: in advanced view, and
    // when the reader, if any, offers the EMVCo options. Every other key falls through to
    // TConfigFrame.
    if (key == QLatin1String("EMV_AID") && ShowAdvanced() && (!Connected || IsZentaModel(ReaderType)))
        return QStringLiteral("check \"Enable EMVCo\" and choose \"Custom select\" to see it");
    return TConfigFrame::HiddenFieldHint(key);
}
