/*
 * Builds the Apple Wallet credential page: a warning above a scroll area that holds the enable box
 * and, only while it is checked, the express option and a grid of TCI, file, length, offset and
 * two keys. The enable bit and the spin boxes are bound to model fields; FieldsToControls and
 * ControlsToFields copy the express box, the TCI and the keys. Input checks mark a TCI of other
 * than six digits, and any key that does not make an acceptable pair with the other. InvalidFields
 * adds a TCI error for ZENTA readers when the frame has not already listed one.
 */
#include "pages/ui/UConfigApple.h"

#include "util/UGlobals.h"
#include "util/UTools.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

TFrameApple::TFrameApple(QWidget *parent) : TConfigFrame(std::make_unique<TAppleConfig>(), parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 16, 24, 0);
    outer->setSpacing(6);
    LabelWarning = AddWarning(QStringLiteral("LabelWarning"),
                              QStringLiteral("Warning: Digital Wallet credentials not supported by connected reader"),
                              0x20, 0x00);
    outer->addWidget(LabelWarning);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollApple"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("ScrollContentApple"));
    scroll->setWidget(content);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, 16);
    page->setSpacing(8);

    CheckAppleOrvan = MakeCheck(QStringLiteral("CheckAppleOrvan"),
                                QStringLiteral("  ORVAN Mobile Access Apple Wallet credential"), content);
    page->addWidget(CheckAppleOrvan);
    PanelAppleOrvan = new QWidget(content);
    PanelAppleOrvan->setObjectName(QStringLiteral("PanelAppleOrvan"));
    auto *panel = new QVBoxLayout(PanelAppleOrvan);
    panel->setContentsMargins(24, 0, 0, 0);
    CheckExpress = MakeCheck(QStringLiteral("CheckExpress"), QStringLiteral("  Express mode (no user authentication required)"),
                             PanelAppleOrvan);
    panel->addWidget(CheckExpress);
    GridAppleOrvan = new QWidget(PanelAppleOrvan);
    GridAppleOrvan->setObjectName(QStringLiteral("GridAppleOrvan"));
    auto *grid = new QGridLayout(GridAppleOrvan);
    grid->setContentsMargins(0, 8, 0, 0);
    grid->setVerticalSpacing(8);
    grid->setHorizontalSpacing(12);
    grid->setColumnMinimumWidth(0, 240);
    grid->setColumnStretch(2, 1);
    QWidget *g = GridAppleOrvan;
    // Two hex digits per byte: 2 * 3 = 6 digits for the TCI, and 2 * APPLE_KEY_SIZE for each key.
    EditTCI = MakeHexEdit(QStringLiteral("EditTCI"), 2 * 3, QStringLiteral("hex, 6 digits"), g);
    EditFileNo = MakeSpin(QStringLiteral("EditFileNo"), 0, 255, 2, g);
    EditDataLen = MakeSpin(QStringLiteral("EditDataLen"), 0, 128, 10, g);
    EditOffset = MakeSpin(QStringLiteral("EditOffset"), 0, 255, 0, g);
    EditKey = MakeKeyEdit(QStringLiteral("EditKey"), 2 * APPLE_KEY_SIZE, QStringLiteral("hex, 32 digits"), g);
    EditKeyRND = MakeKeyEdit(QStringLiteral("EditKeyRND"), 2 * APPLE_KEY_SIZE, QStringLiteral("hex, 32 digits"), g);
    const struct {
        const char *name;
        const char *text;
        QWidget *control;
    } rows[] = {
        {"LabelTCI", "Terminal capabilities identifier", EditTCI},
        {"LabelFileNo", "File number", EditFileNo},
        {"LabelDataLen", "Data length (in bytes)", EditDataLen},
        {"LabelOffset", "Data offset (in bytes)", EditOffset},
        {"LabelKey", "Diversification key", EditKey},
        {"LabelKeyRND", "Random data key", EditKeyRND},
    };
    int row = 0;
    // Each row puts its label in column 0, at least 240 px wide, and its control, left-aligned at
    // its own width, in column 1; column 2 takes the spare width.
    for (const auto &r : rows) {
        grid->addWidget(MakeLabel(QString::fromLatin1(r.name), QString::fromLatin1(r.text), g), row, 0);
        grid->addWidget(r.control, row, 1, Qt::AlignLeft);
        ++row;
    }
    panel->addWidget(GridAppleOrvan);
    page->addWidget(PanelAppleOrvan);
    page->addStretch(1);

    // The enable box is tied to the APPLE_ENABLED bit of Flags, and UpdateControls uses its state
    // to show or hide the panel.
    BindBit(CheckAppleOrvan, QStringLiteral("Flags"), APPLE_ENABLED);
    BindSpin(EditFileNo, QStringLiteral("FileNo"));
    BindSpin(EditDataLen, QStringLiteral("DataLen"));
    BindSpin(EditOffset, QStringLiteral("Offset"));
    WatchInput(CheckExpress);
    for (QLineEdit *e : {EditTCI, EditKey, EditKeyRND})
        WatchInput(e);
    CheckInput(EditTCI, *Config().FindField(QStringLiteral("TCI")),
               [](const QString &text) { return text.size() != APPLE_TCI_DIGITS; });
    // Keys go out only as a complete pair: one alone, or one cut short, is marked.
    CheckInput(EditKey, *Config().FindField(QStringLiteral("Key")),
               [this](const QString &text) { return !TAppleConfig::KeyTextAcceptable(text, EditKeyRND->text()); });
    CheckInput(EditKeyRND, *Config().FindField(QStringLiteral("KeyRND")),
               [this](const QString &text) { return !TAppleConfig::KeyTextAcceptable(text, EditKey->text()); });

    Config2Controls();
}

void TFrameApple::FieldsToControls()
{
    const TAppleConfig &c = Config();
    // Express means the absence of APPLE_USER_AUTH: a Flags value without that bit shows the box
    // checked.
    CheckExpress->setChecked(!(c.Flags & APPLE_USER_AUTH));
    EditTCI->setText(BytesToHex(c.TCI.data(), int(c.TCI.size())));
    EditKey->setText(c.KeyText());
    EditKeyRND->setText(c.KeyRNDText());
}

void TFrameApple::ControlsToFields(TConfigModel &target) const
{
    auto &c = static_cast<TAppleConfig &>(target);
    if (!CheckExpress->isChecked())
        c.Flags |= APPLE_USER_AUTH;
    // Zeroed first, so a TCI shorter than six digits leaves its unfilled bytes 0. TCIDigits keeps
    // the typed length, so the short entry can still be recognised.
    c.TCI.fill(0);
    HexToBytes(EditTCI->text(), c.TCI.data(), int(c.TCI.size()));
    c.TCIDigits = int(EditTCI->text().size());
    c.SetKeyText(EditKey->text());
    c.SetKeyRNDText(EditKeyRND->text());
}

void TFrameApple::UpdateControls()
{
    // The express option and the grid appear only while the credential is enabled.
    PanelAppleOrvan->setVisible(CheckAppleOrvan->isChecked());
}

QList<TInvalidField> TFrameApple::InvalidFields()
{
    // Starts from the frame's own list, which can already hold a TCI failure from CheckInput;
    // listed prevents a second entry for the same key.
    QList<TInvalidField> invalid = TConfigFrame::InvalidFields();
    const QString tci = EditTCI->text();
    const bool listed = std::any_of(invalid.cbegin(), invalid.cend(),
                                    [](const TInvalidField &f) { return f.Key == QLatin1String("TCI"); });
    // Example: on a ZENTA reader, a 4-digit TCI adds "not 6 hex digits" unless TCI is already
    // listed. On other readers the frame's list is returned unchanged.
    if (IsZentaModel(ReaderType) && tci.size() != APPLE_TCI_DIGITS && !listed)
        invalid.append(Model().Invalid(QStringLiteral("TCI"), tci, QStringLiteral("not 6 hex digits")));
    return invalid;
}
