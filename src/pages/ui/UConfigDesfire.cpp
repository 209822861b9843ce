/*
 * Builds the DESFire page: a check box that turns the function on, and a scrolling grid of eleven
 * labelled rows, one for each setting of what is read from the card. Simple settings are bound to
 * model fields through the base class's Bind calls. Byte order, data conversion, AID and read key
 * are moved by hand in FieldsToControls and ControlsToFields, because they share the flags byte or
 * need a conversion. UpdateControls hides the rows that do not apply: file rows show only when
 * file data is read, and key rows only when authentication is chosen as well.
 */
#include "pages/ui/UConfigDesfire.h"

#include "pages/UKeyBytes.h"
#include "pages/ui/UConfigMifare.h"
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

TFrameDesfire::TFrameDesfire(QWidget *parent) : TConfigFrame(std::make_unique<TDesfireConfig>(), parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 16, 24, 0);
    outer->setSpacing(6);
    // AddWarning shows this label on each refresh while (ReaderCapabilities & 0x02) == 0x00, so it
    // is visible only while that capability bit is clear.
    LabelWarning = AddWarning(QStringLiteral("LabelWarning"),
                              QStringLiteral("Warning: DESFIRE not supported by connected device"), 0x02, 0x00);
    outer->addWidget(LabelWarning);
    CheckEnabled = MakeCheck(QStringLiteral("CheckEnabled"), QStringLiteral("Enable Desfire"), this);
    outer->addWidget(CheckEnabled);

    // The rows sit in a scroll area so the page can be lower than the grid. setWidgetResizable
    // lets the content widget follow the width of the viewport.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollDesfire"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("ScrollContentDesfire"));
    scroll->setWidget(content);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(0, 4, 0, 16);

    PanelDesfire = new QWidget(content);
    PanelDesfire->setObjectName(QStringLiteral("PanelDesfire"));
    auto *grid = new QGridLayout(PanelDesfire);
    grid->setContentsMargins(16, 0, 0, 0);
    grid->setVerticalSpacing(0);
    grid->setHorizontalSpacing(12);
    // Column 0 holds captions and column 1 the controls. Stretching the empty column 2 takes up
    // spare width, so the controls keep their width and stay left aligned.
    grid->setColumnMinimumWidth(0, LabelColumnWidth);
    grid->setColumnStretch(2, 1);

    QWidget *p = PanelDesfire;
    EditReadMode = MakeCombo(QStringLiteral("EditReadMode"), {QStringLiteral("CSN"), QStringLiteral("File data")}, p);
    EditByteOrder = MakeCombo(QStringLiteral("EditByteOrder"), {QStringLiteral("Normal"), QStringLiteral("Reversed")}, p);
    EditAID = MakeHexEdit(QStringLiteral("EditAID"), 6, QStringLiteral("hex, 6 digits"), p);
    EditFileNo = MakeSpin(QStringLiteral("EditFileNo"), 0, 255, 0, p);
    EditFileMode = MakeCombo(QStringLiteral("EditFileMode"),
                             {QStringLiteral("Plain"), QStringLiteral("MACed"), QStringLiteral("Enciphered")}, p);
    EditDataLen = MakeSpin(QStringLiteral("EditDataLen"), 0, 128, 0, p);
    EditOffset = MakeSpin(QStringLiteral("EditOffset"), 0, 255, 0, p);
    EditKeyMode = MakeCombo(QStringLiteral("EditKeyMode"),
                            {QStringLiteral("None (skip authentication)"), QStringLiteral("Native DES/3DES"),
                             QStringLiteral("ISO DES/3DES"), QStringLiteral("3Key 3DES"), QStringLiteral("AES")},
                            p);
    // DES_MAX_KEY_NO is only the first upper bound. BindSpin below replaces the range with the
    // field's own limits.
    EditKeyNo = MakeSpin(QStringLiteral("EditKeyNo"), 0, DES_MAX_KEY_NO, 0, p);
    // The key edit starts with room for 2 * DES_KEY_SIZE hex digits, two per byte. UpdateControls
    // lowers the typing limit to fit the method the authentication box shows.
    EditReadKey = MakeKeyEdit(QStringLiteral("EditReadKey"), 2 * DES_KEY_SIZE, QStringLiteral("hex"), p);
    EditDataConvert = MakeCombo(QStringLiteral("EditDataConvert"), DataConversionItems(), p);

    // The index in this array is the grid row, in the order of the ROW_ enum. UpdateControls
    // relies on that to match shown[] to the rows, so a new row must go into both.
    const struct {
        const char *name;
        const char *text;
        QWidget *control;
    } rows[ROW_COUNT] = {
        {"LabelReadMode", "Data to read", EditReadMode},
        {"LabelByteOrder", "Byte order", EditByteOrder},
        {"LabelAID", "Application ID (AID)", EditAID},
        {"LabelFileNo", "File number", EditFileNo},
        {"LabelFileMode", "Communication mode", EditFileMode},
        {"LabelDataLen", "Data length in nibbles (0=complete file)", EditDataLen},
        {"LabelOffset", "Data offset in nibbles", EditOffset},
        {"LabelKeyMode", "Authentication", EditKeyMode},
        {"LabelKeyNo", "Key number", EditKeyNo},
        {"LabelReadKey", "Read key", EditReadKey},
        {"LabelDataConvert", "Data conversion", EditDataConvert},
    };
    // One width for the whole edit column: that of its widest control (the conversion list),
    // so the column lines up and no item is cut.
    int controlWidth = ControlColumnWidth;
    for (const auto &r : rows)
        controlWidth = std::max(controlWidth, r.control->sizeHint().width());
    for (int row = 0; row < ROW_COUNT; ++row) {
        QLabel *label = MakeLabel(QString::fromLatin1(rows[row].name), QString::fromLatin1(rows[row].text), p);
        // A long caption takes two lines of its row rather than room from the edits.
        label->setWordWrap(true);
        label->setMaximumWidth(LabelColumnWidth);
        // Every control gets the common width, so the second column lines up.
        rows[row].control->setMinimumWidth(controlWidth);
        // RowLabels is indexed by row, so UpdateControls can hide each caption together with its
        // control.
        RowLabels.append(label);
        grid->addWidget(label, row, 0);
        grid->addWidget(rows[row].control, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        // Each row's designed height must be set before Attach, which records the current minimum
        // height as the height a shown row gets back.
        grid->setRowMinimumHeight(row, RowHeight);
    }
    RowsDesfire.Attach(grid);
    page->addWidget(PanelDesfire);
    page->addStretch(1);

    // The check box is the HF_DESFIRE bit of EnableFlagsHF. ControlsToBound clears that field and
    // ORs in only the bits of the boxes bound to it, so any other bit of it is cleared when this
    // page writes.
    BindBit(CheckEnabled, QStringLiteral("EnableFlagsHF"), HF_DESFIRE);
    BindIndex(EditReadMode, QStringLiteral("ReadMode"));
    BindIndex(EditFileMode, QStringLiteral("FileMode"));
    BindSpin(EditFileNo, QStringLiteral("FileNo"));
    BindSpin(EditDataLen, QStringLiteral("DataLen"));
    BindSpin(EditOffset, QStringLiteral("Offset"));
    BindSpin(EditKeyNo, QStringLiteral("KeyNo"));
    // These controls are not bound to a field, but watching them still refreshes the page on each
    // change. Their values move in FieldsToControls and ControlsToFields.
    for (QComboBox *c : {EditByteOrder, EditKeyMode, EditDataConvert})
        WatchInput(c);
    for (QLineEdit *e : {EditAID, EditReadKey})
        WatchInput(e);
    CheckInput(EditAID, *Config().FindField(QStringLiteral("AID")));
    // The read key is red when its field rejects the text. It is also red while its length is not
    // twice the key length of the chosen method, though an empty key is not marked. Example: if
    // KeyLength() returns 16, 32 digits pass and 20 are marked.
    CheckInput(EditReadKey, *Config().FindField(QStringLiteral("ReadKey")), [this](const QString &text) {
        return !text.isEmpty() && text.size() != 2 * KeyLength();
    });

    // Fills the controls with refreshes held back, then runs one refresh, which also collapses the
    // rows that do not apply.
    Config2Controls();
}

int TFrameDesfire::KeyLength() const
{
    // The method comes from the box, not from the model, so the length follows the box while the
    // user changes it and before anything is written back.
    return TDesfireConfig::KeyLengthFor(TDesfireConfig::KeyModeOfItem(EditKeyMode->currentIndex()));
}

void TFrameDesfire::FieldsToControls()
{
    const TDesfireConfig &c = Config();
    // Only the DES_REVERSED bit of Flags picks the byte order: item 0 is Normal and item 1 is
    // Reversed.
    EditByteOrder->setCurrentIndex((c.Flags & DES_REVERSED) ? 1 : 0);
    // The conversion is the DES_CONVERSION bits shifted down by four. A value beyond the list
    // shows the first item. Example: if the masked bits come to 0x30, item 3 is chosen when the
    // list has at least four items, and item 0 otherwise.
    const int conversion = (c.Flags & DES_CONVERSION) >> 4;
    EditDataConvert->setCurrentIndex(conversion < EditDataConvert->count() ? conversion : 0);
    EditAID->setText(BytesToHex(c.AID.data(), int(c.AID.size())));
    // A method the box does not list shows no item.
    EditKeyMode->setCurrentIndex(TDesfireConfig::KeyModeItem(c.KeyMode));
    // The limit is opened to full capacity before setText, so the stored key is shown whole.
    // UpdateControls, in the refresh that follows, then sets the limit from the method without
    // cutting text that is already there.
    SetTypingLimit(EditReadKey, 0, 2 * DES_KEY_SIZE);
    EditReadKey->setText(c.ReadKeyText());
}

void TFrameDesfire::ControlsToFields(TConfigModel &target) const
{
    auto &c = static_cast<TDesfireConfig &>(target);
    // Flags is rebuilt whole from the two boxes, so bits outside these two settings are not kept.
    // std::max turns the index -1 of an empty box into item 0.
    c.Flags = uint8_t((EditByteOrder->currentIndex() == 1 ? DES_REVERSED : 0) |
                      (std::max(EditDataConvert->currentIndex(), 0) << 4));
    SetUsedBytes(c.AID, EditAID->text());
    // The item index goes back through KeyModeOfItem, the counterpart of KeyModeItem used in
    // FieldsToControls.
    c.KeyMode = TDesfireConfig::KeyModeOfItem(EditKeyMode->currentIndex());
    c.SetReadKeyText(EditReadKey->text());
}

void TFrameDesfire::UpdateControls()
{
    // Painting is held off while the rows are hidden and collapsed, so the panel is drawn once in
    // its final layout.
    PanelDesfire->setUpdatesEnabled(false);
    PanelDesfire->setVisible(CheckEnabled->isChecked());
    // Example: with KeyLength() 16 the edit takes 32 digits, or more if it already holds more, and
    // never more than 2 * DES_KEY_SIZE.
    SetTypingLimit(EditReadKey, 2 * KeyLength(), 2 * DES_KEY_SIZE);

    // Item 1 of the read mode is File data, and item 0 of the key mode is no authentication.
    const bool file = EditReadMode->currentIndex() == 1;
    const bool key = file && EditKeyMode->currentIndex() != 0;
    bool shown[ROW_COUNT];
    shown[ROW_READMODE] = shown[ROW_BYTEORDER] = true;
    for (int row : {ROW_AID, ROW_FILENO, ROW_FILEMODE, ROW_DATALEN, ROW_OFFSET, ROW_KEYMODE, ROW_DATACONVERT})
        shown[row] = file;
    shown[ROW_KEYNO] = shown[ROW_READKEY] = key;
    for (int row = 0; row < ROW_COUNT; ++row) {
        // SetRowShown restores a row's height but shows none of its widgets, so the control and
        // caption are shown or hidden here first. The control is found in column 1 of the row.
        RowsDesfire.Grid()->itemAtPosition(row, 1)->widget()->setVisible(shown[row]);
        RowLabels[row]->setVisible(shown[row]);
        RowsDesfire.SetRowShown(row, shown[row]);
    }
    PanelDesfire->setUpdatesEnabled(true);
}
