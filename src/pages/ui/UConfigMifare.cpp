/*
 * Builds the page for the Mifare read settings and moves them between its controls and
 * TMifareConfig. A grid of captioned rows is laid out once. UpdateControls picks the rows to show
 * from the read mode, the sector select and the Ultralight authentication, using one row index for
 * caption, control and fold state. Several two-item lists each stand for one bit of Flags, with
 * the conversion list's index in the bits from 4 up, and the sector and block spins combine into
 * BlkAddr. The key length comes from the read mode and sets both the typing limits and the marking
 * of keys of wrong length.
 */
#include "pages/ui/UConfigMifare.h"

#include "pages/UKeyBytes.h"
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
#include <algorithm>

// Each item's position is the value kept in the conversion bits of Flags, so reordering the items
// changes what stored configurations mean.
QStringList DataConversionItems()
{
    // What each conversion makes of the example data 0x3132.
    return {QStringLiteral("No conversion"), QStringLiteral("HEX to BCD   (0x3132 -> 0x012594)"),
            QStringLiteral("BCD to HEX   (0x3132 -> 0x0C3C)"), QStringLiteral("ASCII-HEX to HEX   (0x3132 -> 0x12)"),
            QStringLiteral("ASCII-HEX to BCD   (0x3132 -> 0x18)"), QStringLiteral("ASCII-BCD to HEX   (0x3132 -> 0x0C)")};
}

// The frame owns a fresh TMifareConfig as its model.
TFrameMifare::TFrameMifare(QWidget *parent) : TConfigFrame(std::make_unique<TMifareConfig>(), parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 16, 24, 0);
    outer->setSpacing(6);
    LabelWarning = AddWarning(QStringLiteral("LabelWarning"),
                              QStringLiteral("Warning: Mifare not supported by connected device"), 0x02, 0x00);
    // The warning and the enable box sit above the scroll area, so they stay in view while the
    // options scroll.
    outer->addWidget(LabelWarning);
    CheckEnabled = MakeCheck(QStringLiteral("CheckEnabled"), QStringLiteral("Enable Mifare"), this);
    outer->addWidget(CheckEnabled);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollMifare"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("ScrollContentMifare"));
    scroll->setWidget(content);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(0, 4, 0, 16);

    PanelMifare = new QWidget(content);
    PanelMifare->setObjectName(QStringLiteral("PanelMifare"));
    auto *grid = new QGridLayout(PanelMifare);
    grid->setContentsMargins(16, 0, 0, 0);
    grid->setVerticalSpacing(0);
    grid->setHorizontalSpacing(12);
    grid->setColumnMinimumWidth(0, LabelColumnWidth);
    grid->setColumnStretch(2, 1);

    QWidget *p = PanelMifare;
    EditReadMode = MakeCombo(QStringLiteral("EditReadMode"),
                             {QStringLiteral("CSN"), QStringLiteral("Mifare Classic sector data"),
                              QStringLiteral("Mifare Ultralight data"), QStringLiteral("Mifare Plus SL3")},
                             p);
    EditSectorSelect = MakeCombo(QStringLiteral("EditSectorSelect"),
                                 {QStringLiteral("Fixed"), QStringLiteral("MAD (Mifare Application Directory)")}, p);
    // The sector spin runs from 0 to 39. The block spin's maximum is reset from the sector through
    // MaxBlockIn wherever the sector is set.
    EditSectorNo = MakeSpin(QStringLiteral("EditSectorNo"), 0, 39, 0, p);
    EditBlockNo = MakeSpin(QStringLiteral("EditBlockNo"), 0, 3, 0, p);
    EditPageNo = MakeSpin(QStringLiteral("EditPageNo"), 0, 15, 0, p);
    EditAID = MakeHexEdit(QStringLiteral("EditAID"), 4, QStringLiteral("hex, 4 digits"), p);
    // Both key edits allow 2 * MIF_KEY_SIZE hex digits, the longest key; the minimum for each read
    // mode is set in UpdateControls.
    EditMADKey = MakeKeyEdit(QStringLiteral("EditMADKey"), 2 * MIF_KEY_SIZE, QStringLiteral("hex"), p);
    EditCommMode = MakeCombo(QStringLiteral("EditCommMode"), {QStringLiteral("Encrypted"), QStringLiteral("Plain")}, p);
    EditULCAuth = MakeCombo(QStringLiteral("EditULCAuth"),
                            {QStringLiteral("None (skip authentication)"),
                             QStringLiteral("3DES authentication (Ultralight C)")},
                            p);
    EditKeySelect = MakeCombo(QStringLiteral("EditKeySelect"), {QStringLiteral("Key A"), QStringLiteral("Key B")}, p);
    EditUserKey = MakeKeyEdit(QStringLiteral("EditUserKey"), 2 * MIF_KEY_SIZE, QStringLiteral("hex"), p);
    EditDataLen = MakeSpin(QStringLiteral("EditDataLen"), 0, 128, 0, p);
    EditOffset = MakeSpin(QStringLiteral("EditOffset"), 0, 255, 0, p);
    EditByteOrder = MakeCombo(QStringLiteral("EditByteOrder"), {QStringLiteral("Normal"), QStringLiteral("Reversed")}, p);
    EditDataConvert = MakeCombo(QStringLiteral("EditDataConvert"), DataConversionItems(), p);

    // The entries run in ROW_ order. UpdateControls finds each control at column 1 of its row and
    // its caption at RowLabels[row], so an entry out of place would show or hide the wrong
    // control.
    const struct {
        const char *name;
        const char *text;
        QWidget *control;
    } rows[ROW_COUNT] = {
        {"LabelReadMode", "Data to read", EditReadMode},
        {"LabelSectorSelect", "Sector select", EditSectorSelect},
        {"LabelSectorNo", "Sector number", EditSectorNo},
        {"LabelBlockNo", "Block number", EditBlockNo},
        {"LabelPageNo", "Page number", EditPageNo},
        {"LabelAID", "Application ID (AID)", EditAID},
        {"LabelMADKey", "MAD key", EditMADKey},
        {"LabelCommMode", "Communication mode", EditCommMode},
        {"LabelULCAuth", "Authentication", EditULCAuth},
        {"LabelKeySelect", "Key select", EditKeySelect},
        {"LabelUserKey", "Read key", EditUserKey},
        {"LabelDataLen", "Data length in nibbles", EditDataLen},
        {"LabelOffset", "Data offset in nibbles", EditOffset},
        {"LabelByteOrder", "Byte order", EditByteOrder},
        {"LabelDataConvert", "Data conversion", EditDataConvert},
    };
    // One width for the whole edit column: that of its widest control (the conversion list),
    // so the column lines up and no item is cut.
    int controlWidth = ControlColumnWidth;
    // The widest sizeHint wins, with ControlColumnWidth as the floor.
    for (const auto &r : rows)
        controlWidth = std::max(controlWidth, r.control->sizeHint().width());
    for (int row = 0; row < ROW_COUNT; ++row) {
        QLabel *label = MakeLabel(QString::fromLatin1(rows[row].name), QString::fromLatin1(rows[row].text), p);
        // A long caption takes two lines of its row rather than room from the edits.
        label->setWordWrap(true);
        label->setMaximumWidth(LabelColumnWidth);
        rows[row].control->setMinimumWidth(controlWidth);
        RowLabels.append(label);
        grid->addWidget(label, row, 0);
        grid->addWidget(rows[row].control, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        // Each row gets RowHeight before Attach, so RowsMifare takes these as its designed
        // heights.
        grid->setRowMinimumHeight(row, RowHeight);
    }
    RowsMifare.Attach(grid);
    page->addWidget(PanelMifare);
    page->addStretch(1);

    // Only the enable bit, the read mode index and three plain numbers show their fields
    // unchanged. Sector and block share BlkAddr, the lists share Flags and the hex edits need
    // conversion, so those are watched and converted by hand.
    BindBit(CheckEnabled, QStringLiteral("EnableFlagsHF"), HF_MIFARE);
    BindIndex(EditReadMode, QStringLiteral("ReadMode"));
    BindSpin(EditPageNo, QStringLiteral("PageNo"));
    BindSpin(EditDataLen, QStringLiteral("DataLen"));
    BindSpin(EditOffset, QStringLiteral("Offset"));
    for (QComboBox *c : {EditSectorSelect, EditCommMode, EditULCAuth, EditKeySelect, EditByteOrder, EditDataConvert})
        WatchInput(c);
    for (QSpinBox *s : {EditSectorNo, EditBlockNo})
        WatchInput(s);
    for (QLineEdit *e : {EditAID, EditMADKey, EditUserKey})
        WatchInput(e);
    CheckInput(EditAID, *Config().FindField(QStringLiteral("AID")));
    // A key of another length than the read mode needs is marked, yet taken and sent.
    const auto wrongLength = [this](const QString &text) {
        return !text.isEmpty() && text.size() != 2 * KeyLength();
    };
    CheckInput(EditUserKey, *Config().FindField(QStringLiteral("UserKey")), wrongLength);
    CheckInput(EditMADKey, *Config().FindField(QStringLiteral("MADKey")), wrongLength);

    Config2Controls();
}

// Gives the key length in bytes for the read mode chosen in the list now, not the one stored.
int TFrameMifare::KeyLength() const
{
    return TMifareConfig::KeyLengthFor(EditReadMode->currentIndex());
}

void TFrameMifare::FieldsToControls()
{
    // The enable box, the read mode and the plain numbers are bound to their fields.
    const TMifareConfig &c = Config();
    // A set bit shows the second item of its list, and a clear bit the first.
    const auto item = [&c](uint8_t bit) { return (c.Flags & bit) ? 1 : 0; };
    EditKeySelect->setCurrentIndex(item(MIF_KEY_B));
    EditSectorSelect->setCurrentIndex(item(MIF_SECTOR_BY_MAD));
    EditCommMode->setCurrentIndex(item(MIF_PLUS_PLAIN));
    EditULCAuth->setCurrentIndex(item(MIF_ULC_3DES));
    EditByteOrder->setCurrentIndex(item(MIF_REVERSED));
    const int conversion = (c.Flags & MIF_CONVERSION) >> 4;
    // A conversion value beyond the list, such as 7 with six items, shows as "No conversion".
    EditDataConvert->setCurrentIndex(conversion < EditDataConvert->count() ? conversion : 0);
    const int sector = TMifareConfig::SectorOf(c.BlkAddr);
    EditSectorNo->setValue(sector);
    // The maximum is set from the new sector before the block value, so the block is not clipped
    // to the previous sector's limit.
    EditBlockNo->setMaximum(TMifareConfig::MaxBlockIn(sector));
    EditBlockNo->setValue(TMifareConfig::BlockOf(c.BlkAddr));
    EditAID->setText(BytesToHex(c.AID.data(), int(c.AID.size())));
    // The limits follow the read mode; they never cut what the fields hold.
    SetTypingLimit(EditUserKey, 0, 2 * MIF_KEY_SIZE);
    SetTypingLimit(EditMADKey, 0, 2 * MIF_KEY_SIZE);
    // With the minimum at 0, keys of any stored length load as they are; UpdateControls then
    // raises the minimum to the read mode's length.
    EditUserKey->setText(c.UserKeyText());
    EditMADKey->setText(c.MADKeyText());
}

void TFrameMifare::ControlsToFields(TConfigModel &target) const
{
    auto &c = static_cast<TMifareConfig &>(target);
    // Index 1 sets the bit; index 0 or -1 leaves it clear.
    const auto bit = [](QComboBox *box, uint8_t value) { return box->currentIndex() == 1 ? value : uint8_t(0); };
    // Every bit of Flags is rebuilt here. Example: Key B, Reversed and conversion item 2 give
    // MIF_KEY_B | MIF_REVERSED | 0x20, and a conversion index of -1 counts as 0.
    c.Flags = uint8_t(bit(EditKeySelect, MIF_KEY_B) | bit(EditSectorSelect, MIF_SECTOR_BY_MAD) |
                      bit(EditCommMode, MIF_PLUS_PLAIN) | bit(EditULCAuth, MIF_ULC_3DES) |
                      bit(EditByteOrder, MIF_REVERSED) | (std::max(EditDataConvert->currentIndex(), 0) << 4));
    c.BlkAddr = TMifareConfig::BlockAddress(EditSectorNo->value(), EditBlockNo->value());
    SetUsedBytes(c.AID, EditAID->text());
    c.SetUserKeyText(EditUserKey->text());
    c.SetMADKeyText(EditMADKey->text());
}

void TFrameMifare::UpdateControls()
{
    PanelMifare->setUpdatesEnabled(false);
    // The read mode as the list shows it now, not the stored one, drives everything below, so the
    // rows follow the list as it changes.
    const int m = EditReadMode->currentIndex();
    const int k = KeyLength();
    // The minimum becomes the read mode's key length in digits, while the maximum stays the
    // longest key.
    SetTypingLimit(EditUserKey, 2 * k, 2 * MIF_KEY_SIZE);
    SetTypingLimit(EditMADKey, 2 * k, 2 * MIF_KEY_SIZE);
    EditBlockNo->setMaximum(TMifareConfig::MaxBlockIn(EditSectorNo->value()));
    // With Mifare disabled the whole grid hides; the rows below are still set, so they are right
    // when it shows again.
    PanelMifare->setVisible(CheckEnabled->isChecked());

    const bool sectorData = m == MIF_CLASSIC || m == MIF_PLUS_SL3;
    const bool byMAD = EditSectorSelect->currentIndex() == 1;
    const bool ultralight = m == MIF_ULTRALIGHT;
    bool shown[ROW_COUNT];
    shown[ROW_READMODE] = true;
    shown[ROW_SECTORSELECT] = sectorData;
    // Fixed sector select shows sector and block, and MAD select shows the AID and MAD key
    // instead; none of them shows outside the sector-data modes.
    shown[ROW_SECTORNO] = shown[ROW_BLOCKNO] = sectorData && !byMAD;
    shown[ROW_PAGENO] = ultralight;
    shown[ROW_AID] = shown[ROW_MADKEY] = sectorData && byMAD;
    shown[ROW_COMMMODE] = m == MIF_PLUS_SL3;
    // Ultralight C authentication exists on ZENTA readers; without a reader every option shows.
    shown[ROW_ULCAUTH] = ultralight && (!Connected || IsZentaModel(ReaderType));
    shown[ROW_KEYSELECT] = sectorData;
    // The read key shows for sector data, and for Ultralight only when 3DES authentication is
    // chosen.
    shown[ROW_USERKEY] = sectorData || (ultralight && EditULCAuth->currentIndex() == 1);
    shown[ROW_DATALEN] = shown[ROW_OFFSET] = shown[ROW_DATACONVERT] = m >= MIF_CLASSIC && m <= MIF_PLUS_SL3;
    shown[ROW_BYTEORDER] = true;
    for (int row = 0; row < ROW_COUNT; ++row) {
        // itemAtPosition needs a control at column 1 of every row, which the constructor places
        // for each entry of its table.
        QLayoutItem *item = RowsMifare.Grid()->itemAtPosition(row, 1);
        item->widget()->setVisible(shown[row]);
        RowLabels[row]->setVisible(shown[row]);
        // The rows between the read mode and the byte order fold away; the last rows have
        // nothing below them.
        if (row >= ROW_SECTORSELECT && row <= ROW_OFFSET)
            RowsMifare.SetRowShown(row, shown[row]);
    }
    PanelMifare->setUpdatesEnabled(true);
}
