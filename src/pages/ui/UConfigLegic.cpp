/*
 * Builds the LEGIC settings page inside a scroll area and moves values between its controls and a
 * TLegicConfig. Variant check boxes sit above two tab groups, one tab per search pattern and one
 * per data window, built by BuildSearchTab and BuildWindowTab and kept in the Search and Window
 * arrays. FieldsToControls and ControlsToFields translate list positions through the SearchModes
 * and SegmentTypes tables and the TYPE_ constants; a list left without selection keeps its field.
 * UpdateControls works in dependency order: search controls first, then the allocation boxes that
 * follow running searches, then tab visibility and UID options that follow both.
 */
#include "pages/ui/UConfigLegic.h"

#include "util/UGlobals.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Returns the position of value in a three-entry table, or -1 when it is absent; -1 as a list
// index leaves the list with no selection.
int IndexOf(const std::array<uint8_t, 3> &values, uint8_t value)
{
    const auto it = std::find(values.begin(), values.end(), value);
    return it == values.end() ? -1 : int(it - values.begin());
}

} // namespace

TFrameLegic::TFrameLegic(QWidget *parent) : TConfigFrame(std::make_unique<TLegicConfig>(), parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollLegic"));
    // Resizable, so the content widget follows the size of the viewport.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("PanelLegic"));
    scroll->setWidget(content);

    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(24, 16, 24, 16);
    page->setSpacing(8);

    LabelWarning = AddWarning(QStringLiteral("LabelWarning"),
                              QStringLiteral("Warning: LEGIC not supported by connected reader"), 0x20, 0x00);
    page->addWidget(LabelWarning);
    CheckEnabled1 = MakeCheck(QStringLiteral("CheckEnabled1"), QStringLiteral("  Enable LEGIC Advant - ISO15693"), content);
    CheckEnabled2 = MakeCheck(QStringLiteral("CheckEnabled2"), QStringLiteral("  Enable LEGIC Advant - ISO14443A"), content);
    CheckEnabled3 = MakeCheck(QStringLiteral("CheckEnabled3"), QStringLiteral("  Enable LEGIC Prime"), content);
    for (QCheckBox *box : EnableBoxes()) {
        page->addWidget(box);
        WatchInput(box);
    }

    MainScrollBox = new QWidget(content);
    MainScrollBox->setObjectName(QStringLiteral("MainScrollBox"));
    auto *tabs = new QVBoxLayout(MainScrollBox);
    tabs->setContentsMargins(0, 12, 0, 0);
    tabs->setSpacing(16);
    PageControlSP = new QTabWidget(MainScrollBox);
    PageControlSP->setObjectName(QStringLiteral("PageControlSP"));
    PageControlDW = new QTabWidget(MainScrollBox);
    PageControlDW->setObjectName(QStringLiteral("PageControlDW"));
    // Tab titles are 1-based for searches and lettered for windows: i = 1 gives "SEARCH 2" and
    // "DATA B".
    for (int i = 0; i < LEGIC_SEARCHES; ++i) {
        Search[size_t(i)] = BuildSearchTab(i);
        PageControlSP->addTab(Search[size_t(i)].tab, QStringLiteral("SEARCH %1").arg(i + 1));
    }
    for (int i = 0; i < LEGIC_WINDOWS; ++i) {
        Window[size_t(i)] = BuildWindowTab(i);
        PageControlDW->addTab(Window[size_t(i)].tab, QStringLiteral("DATA %1").arg(QChar('A' + i)));
    }
    // The window styles its own page tabs wide; these tab groups sit inside a page and
    // must show three tabs side by side.
    const QString tabStyle = QStringLiteral(
        "QTabBar::tab { min-width: 80px; height: 28px; padding: 0 16px; margin-right: 2px; background: #E9ECEF;"
        " color: #2B3038; font-weight: bold; border: 1px solid #D3D7DC; border-bottom: none;"
        " border-top-left-radius: 4px; border-top-right-radius: 4px; }"
        "QTabBar::tab:selected { background: palette(window); border-top: 3px solid #FF8700; }");
    for (QTabWidget *t : {PageControlSP, PageControlDW}) {
        t->setStyleSheet(tabStyle);
        // With scroll buttons off, every visible tab is shown in the bar instead of being reached
        // through arrows.
        t->setUsesScrollButtons(false);
        tabs->addWidget(t);
    }
    page->addWidget(MainScrollBox);
    page->addStretch(1);

    // Runs after both tab groups exist, since filling touches every tab's controls.
    Config2Controls();
}

TFrameLegic::TSearchTab TFrameLegic::BuildSearchTab(int index)
{
    const QString n = QString::number(index + 1);
    TSearchTab t{};
    // Created without a parent; addTab in the constructor reparents it to the tab widget.
    t.tab = new QWidget;
    t.tab->setObjectName(QStringLiteral("tsSP") + n);
    auto *grid = new QGridLayout(t.tab);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    grid->setColumnMinimumWidth(0, 220);
    grid->setColumnStretch(2, 1);
    t.S_ENABLE = MakeCombo(QStringLiteral("S_ENABLE") + n,
                           {QStringLiteral("Disabled"), QStringLiteral("No authentication (UID only)"),
                            QStringLiteral("With segment search")},
                           t.tab);
    t.LabelNum = MakeLabel(QStringLiteral("LabelS_NUM") + n, QStringLiteral("Segment number"), t.tab);
    t.S_NUM = MakeSpin(QStringLiteral("S_NUM") + n, 0, LEGIC_MAX_SEGMENT, 0, t.tab);
    t.LabelType = MakeLabel(QStringLiteral("LabelS_TYPE") + n, QStringLiteral("Segment type"), t.tab);
    t.S_TYPE = MakeCombo(QStringLiteral("S_TYPE") + n,
                         {QStringLiteral("Any segment type"), QStringLiteral("Data segment"),
                          QStringLiteral("Access segment")},
                         t.tab);
    t.LabelStr = MakeLabel(QStringLiteral("LabelS_STR") + n, QStringLiteral("Segment stamp search"), t.tab);
    // The text limit is two hex digits per stamp byte.
    t.S_STR = MakeHexEdit(QStringLiteral("S_STR") + n, 2 * LEGIC_STAMP_SIZE, QStringLiteral("hex, up to 12 bytes"), t.tab);
    t.LabelStrLen = MakeLabel(QStringLiteral("LabelS_STR_LEN") + n, QStringLiteral("Stamp length (LEGIC prime only)"), t.tab);
    // Ranges from 0 to LEGIC_STAMP_SIZE, the byte count the hex text can hold.
    t.S_STR_LEN = MakeSpin(QStringLiteral("S_STR_LEN") + n, 0, LEGIC_STAMP_SIZE, 0, t.tab);
    grid->addWidget(MakeLabel(QStringLiteral("LabelS_ENABLE") + n, QStringLiteral("Search enable"), t.tab), 0, 0);
    grid->addWidget(t.S_ENABLE, 0, 1);
    grid->addWidget(t.LabelNum, 1, 0);
    grid->addWidget(t.S_NUM, 1, 1);
    grid->addWidget(t.LabelType, 2, 0);
    grid->addWidget(t.S_TYPE, 2, 1);
    grid->addWidget(t.LabelStr, 3, 0);
    grid->addWidget(t.S_STR, 3, 1);
    grid->addWidget(t.LabelStrLen, 4, 0);
    grid->addWidget(t.S_STR_LEN, 4, 1);
    // An empty stretching row keeps the five rows at the top of the tab.
    grid->setRowStretch(5, 1);
    WatchInput(t.S_ENABLE);
    WatchInput(t.S_NUM);
    WatchInput(t.S_TYPE);
    WatchInput(t.S_STR);
    WatchInput(t.S_STR_LEN);
    return t;
}

TFrameLegic::TWindowTab TFrameLegic::BuildWindowTab(int index)
{
    const QString n = QString::number(index + 1);
    const QChar letter('A' + index);
    TWindowTab t{};
    t.tab = new QWidget;
    t.tab->setObjectName(QStringLiteral("tsDW") + n);
    auto *grid = new QGridLayout(t.tab);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    grid->setColumnMinimumWidth(0, 220);
    grid->setColumnStretch(2, 1);

    auto *alloc = new QGroupBox(QStringLiteral("Allocation of data to search"), t.tab);
    alloc->setObjectName(QStringLiteral("ALLOC_GRP") + n);
    auto *allocRow = new QHBoxLayout(alloc);
    for (int k = 0; k < LEGIC_SEARCHES; ++k) {
        // Object names pair the search number with the window letter: k = 0 in window index 1
        // gives "D_ALLOC1B".
        t.D_ALLOC[size_t(k)] = MakeCheck(QStringLiteral("D_ALLOC%1%2").arg(k + 1).arg(letter),
                                         QStringLiteral("  %1").arg(k + 1), alloc);
        allocRow->addWidget(t.D_ALLOC[size_t(k)]);
        WatchInput(t.D_ALLOC[size_t(k)]);
    }
    allocRow->addStretch(1);
    t.LabelType = MakeLabel(QStringLiteral("LabelD_TYPE") + n, QStringLiteral("Data type"), t.tab);
    t.D_TYPE = MakeCombo(QStringLiteral("D_TYPE") + n,
                         {QStringLiteral("Unique ID"), QStringLiteral("Segment stamp"), QStringLiteral("Segment data")},
                         t.tab);
    t.LabelAdr = MakeLabel(QStringLiteral("LabelD_ADR") + n, QStringLiteral("Data address"), t.tab);
    t.D_ADR = MakeSpin(QStringLiteral("D_ADR") + n, 0, 0xFFFF, 0, t.tab);
    t.LabelLen = MakeLabel(QStringLiteral("LabelD_LEN") + n, QStringLiteral("Data length (in bytes)"), t.tab);
    t.D_LEN = MakeSpin(QStringLiteral("D_LEN") + n, 0, LEGIC_MAX_DATA_LEN, 0, t.tab);

    t.UID_GRP = new QGroupBox(QStringLiteral("UID options"), t.tab);
    t.UID_GRP->setObjectName(QStringLiteral("UID_GRP") + n);
    auto *uid = new QGridLayout(t.UID_GRP);
    uid->setHorizontalSpacing(16);
    t.UID_LEFT = new QRadioButton(QStringLiteral(" Left"), t.UID_GRP);
    t.UID_LEFT->setObjectName(QStringLiteral("D_TYPE%1_UID_LEFT").arg(n));
    t.UID_RIGHT = new QRadioButton(QStringLiteral(" Right"), t.UID_GRP);
    t.UID_RIGHT->setObjectName(QStringLiteral("D_TYPE%1_UID_RIGHT").arg(n));
    // Right is the default; the button group makes Left and Right exclusive.
    t.UID_RIGHT->setChecked(true);
    auto *align = new QButtonGroup(t.UID_GRP);
    align->addButton(t.UID_LEFT);
    align->addButton(t.UID_RIGHT);
    t.UID_SIZE = MakeCheck(QStringLiteral("D_TYPE%1_UID_SIZE").arg(n), QStringLiteral("  Include size"), t.UID_GRP);
    t.SWAPUID_A = MakeCheck(QStringLiteral("D_SWAPUID%1A").arg(n),
                            QStringLiteral("  ISO14443A reverse byte order (0x11223344 -> 0x44332211)"), t.UID_GRP);
    t.SWAPUID_B = MakeCheck(QStringLiteral("D_SWAPUID%1B").arg(n),
                            QStringLiteral("  LEGIC Prime format (0x11223344 -> 0x11443322)"), t.UID_GRP);
    uid->addWidget(MakeLabel(QStringLiteral("LabelAlign") + n, QStringLiteral("Alignment"), t.UID_GRP), 0, 0);
    uid->addWidget(t.UID_LEFT, 0, 1);
    uid->addWidget(t.UID_RIGHT, 0, 2);
    uid->addWidget(t.UID_SIZE, 1, 0, 1, 4);
    uid->addWidget(t.SWAPUID_A, 2, 0, 1, 4);
    uid->addWidget(t.SWAPUID_B, 3, 0, 1, 4);
    uid->setColumnStretch(3, 1);

    grid->addWidget(alloc, 0, 0, 1, 3);
    grid->addWidget(t.LabelType, 1, 0);
    grid->addWidget(t.D_TYPE, 1, 1);
    grid->addWidget(t.LabelAdr, 2, 0);
    grid->addWidget(t.D_ADR, 2, 1);
    grid->addWidget(t.LabelLen, 3, 0);
    grid->addWidget(t.D_LEN, 3, 1);
    grid->addWidget(t.UID_GRP, 4, 0, 1, 3);
    grid->setRowStretch(5, 1);
    WatchInput(t.D_TYPE);
    WatchInput(t.D_ADR);
    WatchInput(t.D_LEN);
    for (QCheckBox *box : {t.UID_SIZE, t.SWAPUID_A, t.SWAPUID_B})
        WatchInput(box);
    // Only Left is connected: in the exclusive group, switching to either button toggles Left, so
    // one connection sees every change.
    connect(t.UID_LEFT, &QRadioButton::toggled, this, [this] { OnInputChanged(); });
    return t;
}

// After the base class reinitialises, both tab groups go back to their first tab.
void TFrameLegic::InitConfig(bool force)
{
    TConfigFrame::InitConfig(force);
    PageControlSP->setCurrentIndex(0);
    PageControlDW->setCurrentIndex(0);
}

// Builds a mask with bit k set for each search box that is both checked and enabled; e.g. boxes 1
// and 3 checked while box 3 is disabled gives 0b001 = 1. It relies on UpdateControls having set
// the enabled states first.
int TFrameLegic::EffectiveAllocation(int window) const
{
    int map = 0;
    for (int k = 0; k < LEGIC_SEARCHES; ++k) {
        const QCheckBox *box = Window[size_t(window)].D_ALLOC[size_t(k)];
        if (box->isChecked() && box->isEnabled())
            map |= 1 << k;
    }
    return map;
}

void TFrameLegic::FieldsToControls()
{
    const TLegicConfig &c = Config();
    CheckEnabled1->setChecked(c.VariantEnabled(LEGIC_ADVANT_15693));
    CheckEnabled2->setChecked(c.VariantEnabled(LEGIC_ADVANT_14443A));
    CheckEnabled3->setChecked(c.VariantEnabled(LEGIC_PRIME));
    for (int i = 0; i < LEGIC_SEARCHES; ++i) {
        const TLegicSearch &s = c.SearchPattern[size_t(i)];
        TSearchTab &t = Search[size_t(i)];
        // A stored value not in the table gives -1 and so no selection, which ControlsToFields
        // then leaves untouched.
        t.S_ENABLE->setCurrentIndex(IndexOf(SearchModes, s.Mode));
        t.S_NUM->setValue(s.SNum);
        t.S_TYPE->setCurrentIndex(IndexOf(SegmentTypes, s.STyp));
        t.S_STR->setText(c.StampText(i));
        t.S_STR_LEN->setValue(s.PSL);
    }
    for (int i = 0; i < LEGIC_WINDOWS; ++i) {
        const TLegicWindow &w = c.DataWindow[size_t(i)];
        TWindowTab &t = Window[size_t(i)];
        // Bit k of AMap checks the box for search k.
        for (int k = 0; k < LEGIC_SEARCHES; ++k)
            t.D_ALLOC[size_t(k)]->setChecked(w.AMap & (1 << k));
        // All UID data types share one list entry; alignment and size are shown by the radio
        // buttons and the size box below. A type matching none stays -1.
        int type = -1;
        if (TLegicConfig::IsUidDataType(w.DTyp))
            type = TYPE_UID;
        else if (w.DTyp == LEGIC_DATA_STAMP)
            type = TYPE_STAMP;
        else if (w.DTyp == LEGIC_DATA_SEGMENT)
            type = TYPE_DATA;
        t.D_TYPE->setCurrentIndex(type);
        t.D_ADR->setValue(w.DAdr);
        t.D_LEN->setValue(w.DLen);
        // Right is checked for every type except the two left UID types, non-UID types included.
        const bool left = w.DTyp == LEGIC_DATA_UID_SIZE_LEFT || w.DTyp == LEGIC_DATA_UID_LEFT;
        (left ? t.UID_LEFT : t.UID_RIGHT)->setChecked(true);
        t.UID_SIZE->setChecked(w.DTyp == LEGIC_DATA_UID_SIZE_LEFT || w.DTyp == LEGIC_DATA_UID_SIZE_RIGHT);
        t.SWAPUID_A->setChecked(w.UFlg & LEGIC_UID_REVERSE);
        t.SWAPUID_B->setChecked(w.UFlg & LEGIC_UID_PRIME_FORMAT);
    }
}

void TFrameLegic::ControlsToFields(TConfigModel &target) const
{
    auto &c = static_cast<TLegicConfig &>(target);
    // Each checked variant adds its bit; the HF enable flag becomes HF_LEGIC when any variant is
    // on and 0 otherwise.
    uint8_t options = 0;
    if (CheckEnabled1->isChecked())
        options |= LEGIC_ADVANT_15693;
    if (CheckEnabled2->isChecked())
        options |= LEGIC_ADVANT_14443A;
    if (CheckEnabled3->isChecked())
        options |= LEGIC_PRIME;
    c._EnableFlagsHF = options ? HF_LEGIC : 0;
    c.RFIDOptions = options;
    // Every field is taken whether its control is enabled or not; a list without a selection
    // (a value from a reader or file the list does not know) keeps the field.
    for (int i = 0; i < LEGIC_SEARCHES; ++i) {
        TLegicSearch &s = c.SearchPattern[size_t(i)];
        const TSearchTab &t = Search[size_t(i)];
        if (t.S_ENABLE->currentIndex() >= 0)
            s.Mode = SearchModes[size_t(t.S_ENABLE->currentIndex())];
        s.SNum = uint8_t(t.S_NUM->value());
        if (t.S_TYPE->currentIndex() >= 0)
            s.STyp = SegmentTypes[size_t(t.S_TYPE->currentIndex())];
        c.SetStampText(i, t.S_STR->text());
        s.PSL = uint8_t(t.S_STR_LEN->value());
    }
    for (int i = 0; i < LEGIC_WINDOWS; ++i) {
        TLegicWindow &w = c.DataWindow[size_t(i)];
        const TWindowTab &t = Window[size_t(i)];
        // AMap is rebuilt from the checked boxes, whether they are enabled or not, unlike
        // EffectiveAllocation.
        w.AMap = 0;
        for (int k = 0; k < LEGIC_SEARCHES; ++k)
            if (t.D_ALLOC[size_t(k)]->isChecked())
                w.AMap |= uint8_t(1 << k);
        // No selection falls to default and keeps DTyp; a UID selection combines the size box and
        // the alignment into one stored type.
        switch (t.D_TYPE->currentIndex()) {
        case TYPE_UID:
            w.DTyp = TLegicConfig::UidDataType(t.UID_SIZE->isChecked(), t.UID_LEFT->isChecked());
            break;
        case TYPE_STAMP:
            w.DTyp = LEGIC_DATA_STAMP;
            break;
        case TYPE_DATA:
            w.DTyp = LEGIC_DATA_SEGMENT;
            break;
        default:
            break;
        }
        w.DAdr = uint16_t(t.D_ADR->value());
        w.DLen = uint8_t(t.D_LEN->value());
        // UFlg is rebuilt from the two boxes, so any other bit it held is cleared.
        w.UFlg = uint8_t((t.SWAPUID_A->isChecked() ? LEGIC_UID_REVERSE : 0) |
                         (t.SWAPUID_B->isChecked() ? LEGIC_UID_PRIME_FORMAT : 0));
    }
}

void TFrameLegic::UpdateControls()
{
    // 1. The tabs only while a variant is on.
    MainScrollBox->setVisible(CheckEnabled1->isChecked() || CheckEnabled2->isChecked() || CheckEnabled3->isChecked());

    // 2. What a search needs follows its mode and segment type.
    std::array<bool, LEGIC_SEARCHES> searchOn{};
    for (int i = 0; i < LEGIC_SEARCHES; ++i) {
        TSearchTab &t = Search[size_t(i)];
        // Index 2 is "With segment search"; only then do the segment number and type apply.
        const bool segment = t.S_ENABLE->currentIndex() == 2;
        const int type = t.S_TYPE->currentIndex();
        for (QWidget *w : {static_cast<QWidget *>(t.LabelNum), static_cast<QWidget *>(t.S_NUM),
                           static_cast<QWidget *>(t.LabelType), static_cast<QWidget *>(t.S_TYPE)})
            w->setEnabled(segment);
        // The stamp search text applies to every type but "Any segment type", and the stamp length
        // only to "Data segment" (index 1).
        t.LabelStr->setEnabled(segment && type != 0);
        t.S_STR->setEnabled(segment && type != 0);
        t.LabelStrLen->setEnabled(segment && type != 0 && type == 1);
        t.S_STR_LEN->setEnabled(segment && type != 0 && type == 1);
        // A search counts as running unless its list shows "Disabled"; no selection (-1) also
        // counts as running.
        searchOn[size_t(i)] = t.S_ENABLE->currentIndex() != 0;
    }

    // 3. and 4. A window takes data only from searches that run.
    std::array<bool, LEGIC_WINDOWS> allocated{};
    for (int i = 0; i < LEGIC_WINDOWS; ++i) {
        TWindowTab &t = Window[size_t(i)];
        // Must come before EffectiveAllocation, which counts only enabled boxes: a checked box
        // under a search that does not run adds nothing.
        for (int k = 0; k < LEGIC_SEARCHES; ++k)
            t.D_ALLOC[size_t(k)]->setEnabled(searchOn[size_t(k)]);
        allocated[size_t(i)] = EffectiveAllocation(i) != 0;
        const bool typeOn = allocated[size_t(i)];
        const int type = t.D_TYPE->currentIndex();
        t.LabelType->setEnabled(typeOn);
        t.D_TYPE->setEnabled(typeOn);
        // The address applies to stamp and segment data, not to the UID; the length applies to any
        // selected type.
        const bool adr = typeOn && (type == TYPE_STAMP || type == TYPE_DATA);
        t.LabelAdr->setEnabled(adr);
        t.D_ADR->setEnabled(adr);
        t.LabelLen->setEnabled(typeOn && type >= 0);
        t.D_LEN->setEnabled(typeOn && type >= 0);
    }

    // 5. The segment type decides the stamp length of "any" and access segments.
    for (int i = 0; i < LEGIC_SEARCHES; ++i) {
        TSearchTab &t = Search[size_t(i)];
        const int type = t.S_TYPE->currentIndex();
        // A non-negative result from ForcedStampLength overwrites the stamp length whatever the
        // user set, also when the spin box is disabled.
        const int forced = TLegicConfig::ForcedStampLength(type >= 0 ? SegmentTypes[size_t(type)] : 0xFF);
        if (forced >= 0)
            t.S_STR_LEN->setValue(forced);
    }

    // 6. A tab shows once it can matter.
    const bool sp3 = searchOn[1] || searchOn[2];
    // The first tab is never hidden here. E.g. with only search 1 running, sp2 is true and sp3
    // false, so SEARCH 2 shows and SEARCH 3 stays hidden; the data tabs follow the same rule from
    // the allocated windows.
    const bool sp2 = searchOn[0] || sp3;
    PageControlSP->setTabVisible(2, sp3);
    PageControlSP->setTabVisible(1, sp2);
    const bool dw3 = allocated[1] || allocated[2];
    const bool dw2 = allocated[0] || dw3;
    PageControlDW->setTabVisible(2, dw3);
    PageControlDW->setTabVisible(1, dw2);

    // 7. The UID options of a window that reads the unique ID.
    for (int i = 0; i < LEGIC_WINDOWS; ++i)
        Window[size_t(i)].UID_GRP->setVisible(allocated[size_t(i)] && Window[size_t(i)].D_TYPE->currentIndex() == TYPE_UID);

    // 8. The stamp length matters only to LEGIC Prime.
    for (TSearchTab &t : Search) {
        t.LabelStrLen->setVisible(CheckEnabled3->isChecked());
        t.S_STR_LEN->setVisible(CheckEnabled3->isChecked());
    }
}
