/*
 * Builds the NFC settings page: a title, a warning, an enable check box, and a scroll area holding
 * PanelNFC and PanelTraxID. PanelNFC carries PanelOrvan, with the AID, file number, data length, a
 * hidden offset and an authentication box. PanelTraxID carries a second AID and a link that
 * switches category. Check boxes and spin boxes are bound by name to fields of TNFCConfig, while
 * the two hex AIDs travel as text through FieldsToControls and ControlsToFields. UpdateControls
 * picks the panels on show from the enable box, the reader model and the user mode.
 */
#include "pages/ui/UConfigNFC.h"

#include "util/UGlobals.h"
#include "util/UTools.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

TFrameNFC::TFrameNFC(QWidget *parent) : TConfigFrame(std::make_unique<TNFCConfig>(), parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 16, 24, 0);
    outer->setSpacing(6);
    LabelTitle = MakeHeading(QStringLiteral("LabelTitle"), QStringLiteral("Mobile ID"), this);
    outer->addWidget(LabelTitle);
    LabelWarning = AddWarning(QStringLiteral("LabelWarning"),
                              QStringLiteral("Warning: NFC not supported by connected device"), 0x02, 0x00);
    outer->addWidget(LabelWarning);
    CheckEnabled = MakeCheck(QStringLiteral("CheckEnabled"), QStringLiteral("Enable NFC"), this);
    outer->addWidget(CheckEnabled);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollNFC"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("ScrollContentNFC"));
    scroll->setWidget(content);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(0, 4, 0, 16);
    page->setSpacing(12);

    // Each grid keeps a label column at least labelWidth wide and gives all spare width to the
    // empty column 2, so controls in column 1 keep their own width; PanelOrvan uses 260 and
    // PanelTraxID 180.
    const auto grid = [](QWidget *panel, int labelWidth) {
        auto *g = new QGridLayout(panel);
        g->setContentsMargins(16, 0, 0, 0);
        g->setVerticalSpacing(8);
        g->setHorizontalSpacing(12);
        g->setColumnMinimumWidth(0, labelWidth);
        g->setColumnStretch(2, 1);
        return g;
    };

    PanelNFC = new QWidget(content);
    PanelNFC->setObjectName(QStringLiteral("PanelNFC"));
    auto *nfc = new QVBoxLayout(PanelNFC);
    nfc->setContentsMargins(0, 0, 0, 0);
    PanelOrvan = new QWidget(PanelNFC);
    PanelOrvan->setObjectName(QStringLiteral("PanelOrvan"));
    auto *orvan = grid(PanelOrvan, 260);
    LabelAID = MakeLabel(QStringLiteral("LabelAID"), QStringLiteral("Application ID (AID)"), PanelOrvan);
    // The length passed is two hex digits for each of the NFC_AID_SIZE bytes.
    EditAID = MakeHexEdit(QStringLiteral("EditAID"), 2 * NFC_AID_SIZE, QStringLiteral("hex, up to 12 bytes"), PanelOrvan);
    LabelFileNo = MakeLabel(QStringLiteral("LabelFileNo"), QStringLiteral("File number (1=default)"), PanelOrvan);
    // The range 0 to 255 fits one byte, and the start value 1 matches the "1=default" of its
    // label.
    EditFileNo = MakeSpin(QStringLiteral("EditFileNo"), 0, 255, 1, PanelOrvan);
    LabelDataLen = MakeLabel(QStringLiteral("LabelDataLen"), QStringLiteral("Data length in bytes (0=complete file)"),
                             PanelOrvan);
    EditDataLen = MakeSpin(QStringLiteral("EditDataLen"), 0, 255, 0, PanelOrvan);
    // The offset is kept and sent, but not offered.
    LabelOffset = MakeLabel(QStringLiteral("LabelOffset"), QStringLiteral("Data offset in bytes (0=default)"), PanelOrvan);
    EditOffset = MakeSpin(QStringLiteral("EditOffset"), 0, 255, 0, PanelOrvan);
    LabelOffset->setVisible(false);
    EditOffset->setVisible(false);
    CheckAuth = MakeCheck(QStringLiteral("CheckAuth"), QStringLiteral("Enable secure authentication"), PanelOrvan);
    orvan->addWidget(LabelAID, 0, 0);
    orvan->addWidget(EditAID, 0, 1, Qt::AlignLeft);
    orvan->addWidget(LabelFileNo, 1, 0);
    orvan->addWidget(EditFileNo, 1, 1, Qt::AlignLeft);
    orvan->addWidget(LabelDataLen, 2, 0);
    orvan->addWidget(EditDataLen, 2, 1, Qt::AlignLeft);
    orvan->addWidget(LabelOffset, 3, 0);
    orvan->addWidget(EditOffset, 3, 1, Qt::AlignLeft);
    // The authentication box spans both columns, so its text is not held to the label column's
    // width.
    orvan->addWidget(CheckAuth, 4, 0, 1, 2);
    nfc->addWidget(PanelOrvan);
    page->addWidget(PanelNFC);

    PanelTraxID = new QWidget(content);
    PanelTraxID->setObjectName(QStringLiteral("PanelTraxID"));
    auto *trax = grid(PanelTraxID, 180);
    LabelTraxID_AID = MakeLabel(QStringLiteral("LabelTraxID_AID"), QStringLiteral("Application ID (AID)"), PanelTraxID);
    EditTraxID_AID = MakeHexEdit(QStringLiteral("EditTraxID_AID"), 2 * NFC_TRAXID_AID_SIZE,
                                 QStringLiteral("hex, up to 16 bytes"), PanelTraxID);
    // Room for all 32 digits of the longest AID.
    EditTraxID_AID->setMinimumWidth(EditTraxID_AID->fontMetrics().horizontalAdvance(QString(34, QLatin1Char('0'))));
    LabelZoneSettings = new QLabel(PanelTraxID);
    LabelZoneSettings->setObjectName(QStringLiteral("LabelZoneSettings"));
    // The href "zone" is not read: the lambda below ignores the link string, so any activation of
    // this link does the same thing.
    LabelZoneSettings->setText(
        QStringLiteral("<a href=\"zone\">NFC uses Zone ID and Masterkey settings. Click here to setup . . .</a>"));
    LabelZoneSettings->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    LabelZoneSettings->setCursor(Qt::PointingHandCursor);
    // Clicking only asks SelectCategory for ZoneSettingsCategory; nothing on this page changes.
    connect(LabelZoneSettings, &QLabel::linkActivated, this, [] { SelectCategory(ZoneSettingsCategory); });
    trax->addWidget(LabelTraxID_AID, 0, 0);
    trax->addWidget(EditTraxID_AID, 0, 1, Qt::AlignLeft);
    // The link spans three columns so its long text can run into the stretching column 2.
    trax->addWidget(LabelZoneSettings, 1, 0, 1, 3);
    page->addWidget(PanelTraxID);
    page->addStretch(1);

    // Both boxes are tied to a single bit of a flags field: HF_NFC in EnableFlagsHF and
    // NFC_SECURE_AUTH in Flags.
    BindBit(CheckEnabled, QStringLiteral("EnableFlagsHF"), HF_NFC);
    BindBit(CheckAuth, QStringLiteral("Flags"), NFC_SECURE_AUTH);
    BindSpin(EditFileNo, QStringLiteral("FileNo"));
    BindSpin(EditDataLen, QStringLiteral("DataLen"));
    BindSpin(EditOffset, QStringLiteral("Offset"));
    // The two AID edits have no binding of their own; after WatchInput and CheckInput, their text
    // is carried by FieldsToControls and ControlsToFields.
    WatchInput(EditAID);
    WatchInput(EditTraxID_AID);
    // FindField's result is dereferenced without a check, so the names "AID" and "TraxID_AID" must
    // exist as fields of TNFCConfig.
    CheckInput(EditAID, *Config().FindField(QStringLiteral("AID")));
    CheckInput(EditTraxID_AID, *Config().FindField(QStringLiteral("TraxID_AID")));

    // Runs last, once every control exists and is bound or watched.
    Config2Controls();
}

void TFrameNFC::FieldsToControls()
{
    // Only the two AID edits are set here; every other control on the page follows a bound field.
    EditAID->setText(Config().AIDText());
    EditTraxID_AID->setText(Config().TraxIDAIDText());
}

void TFrameNFC::ControlsToFields(TConfigModel &target) const
{
    // target need not be this page's own model, so the text is written into it and not into
    // Config().
    auto &c = static_cast<TNFCConfig &>(target);
    c.SetAIDText(EditAID->text());
    c.SetTraxIDAIDText(EditTraxID_AID->text());
}

void TFrameNFC::UpdateControls()
{
    // PanelOrvan lies inside PanelNFC, so clearing the enable box hides it whatever the next line
    // decides. PanelTraxID sits outside PanelNFC and depends only on ShowTraxId.
    PanelNFC->setVisible(CheckEnabled->isChecked());
    // The ORVAN application is the maker's business; TRAXID settings are for a TRAXID model
    // from Advanced mode on.
    PanelOrvan->setVisible(!IsTraxIdModel(ReaderModel) && UserMode == 2);
    PanelTraxID->setVisible(ShowTraxId());
}
