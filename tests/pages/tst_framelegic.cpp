// The LEGIC page as a person sees it: the tab area with the variants, tabs that appear as
// searches and windows come into use, what is enabled, the stamp length an "any" or access
// segment forces, and the round trip through the controls.
#include "TestRegistry.h"

#include "pages/UHeadlessPage.h"
#include "pages/ui/UConfigLegic.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

namespace {

QStringList sendList(IMyFrame &page)
{
    QStringList list;
    page.PrepareTransmit(list);
    return list;
}

bool tabShown(QTabWidget *tabs, int index)
{
    return tabs->isTabVisible(index);
}

} // namespace

class TestFrameLegic : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        ResetGlobals();
        ReaderType = 9;
    }

    // After defaults every variant is off and the tabs are hidden; switching the page on
    // turns all three on, because the saved variants start as all three.
    void defaultsThenSwitchOn()
    {
        TFrameLegic frame;
        frame.InitConfig(true);
        frame.Config2Controls();
        QVERIFY(!frame.CheckEnabled1->isChecked() && !frame.CheckEnabled2->isChecked() && !frame.CheckEnabled3->isChecked());
        QVERIFY(!frame.MainScrollBox->isVisibleTo(&frame));
        QCOMPARE(frame.GetState(), 0);
        frame.SetState(129);
        QVERIFY(frame.CheckEnabled1->isChecked() && frame.CheckEnabled2->isChecked() && frame.CheckEnabled3->isChecked());
        QVERIFY(frame.MainScrollBox->isVisibleTo(&frame));
        QCOMPARE(frame.GetState(), 1);
        QCOMPARE(sendList(frame).first(), QString("048007"));
        QCOMPARE(sendList(frame).last(), QString("042040"));
    }

    void switchOffAndOnKeepsTheVariants()
    {
        TFrameLegic frame;
        frame.CheckEnabled2->setChecked(true);
        frame.CheckEnabled3->setChecked(true);
        frame.SetState(128);
        QVERIFY(!frame.CheckEnabled2->isChecked() && !frame.CheckEnabled3->isChecked());
        frame.SetState(129);
        QVERIFY(!frame.CheckEnabled1->isChecked());
        QVERIFY(frame.CheckEnabled2->isChecked() && frame.CheckEnabled3->isChecked());
    }

    // Which search tabs show, by the search modes (0 disabled, 1 UID only, 2 segment search).
    void searchTabs_data()
    {
        QTest::addColumn<QList<int>>("modes");
        QTest::addColumn<bool>("tab2");
        QTest::addColumn<bool>("tab3");
        QTest::newRow("all disabled") << QList<int>{0, 0, 0} << false << false;
        QTest::newRow("only search 1 with segment search") << QList<int>{2, 0, 0} << true << false;
        QTest::newRow("search 1 UID only") << QList<int>{1, 0, 0} << true << false;
        QTest::newRow("search 2 on") << QList<int>{2, 1, 0} << true << true;
        QTest::newRow("only search 3 on") << QList<int>{0, 0, 2} << true << true;
    }
    void searchTabs()
    {
        QFETCH(QList<int>, modes);
        QFETCH(bool, tab2);
        QFETCH(bool, tab3);
        TFrameLegic frame;
        frame.CheckEnabled1->setChecked(true);
        for (int i = 0; i < 3; ++i)
            frame.Search[size_t(i)].S_ENABLE->setCurrentIndex(modes[i]);
        QVERIFY(tabShown(frame.PageControlSP, 0));
        QCOMPARE(tabShown(frame.PageControlSP, 1), tab2);
        QCOMPARE(tabShown(frame.PageControlSP, 2), tab3);
    }

    // Which data tabs show, by the allocation of windows A to C (and whether it is effective).
    void dataTabs_data()
    {
        QTest::addColumn<QList<int>>("modes");
        QTest::addColumn<QList<int>>("maps");
        QTest::addColumn<bool>("tabB");
        QTest::addColumn<bool>("tabC");
        QTest::newRow("defaults: A on search 1") << QList<int>{2, 0, 0} << QList<int>{1, 0, 0} << true << false;
        QTest::newRow("A on a disabled search") << QList<int>{2, 0, 0} << QList<int>{2, 0, 0} << false << false;
        QTest::newRow("B allocated") << QList<int>{2, 1, 0} << QList<int>{0, 2, 0} << true << true;
        QTest::newRow("C allocated, its search off") << QList<int>{2, 0, 0} << QList<int>{1, 0, 4} << true << false;
        QTest::newRow("C allocated") << QList<int>{2, 0, 1} << QList<int>{0, 0, 4} << true << true;
    }
    void dataTabs()
    {
        QFETCH(QList<int>, modes);
        QFETCH(QList<int>, maps);
        QFETCH(bool, tabB);
        QFETCH(bool, tabC);
        TFrameLegic frame;
        frame.CheckEnabled1->setChecked(true);
        for (int i = 0; i < 3; ++i) {
            frame.Search[size_t(i)].S_ENABLE->setCurrentIndex(modes[i]);
            for (int k = 0; k < 3; ++k)
                frame.Window[size_t(i)].D_ALLOC[size_t(k)]->setChecked(maps[i] & (1 << k));
        }
        QVERIFY(tabShown(frame.PageControlDW, 0));
        QCOMPARE(tabShown(frame.PageControlDW, 1), tabB);
        QCOMPARE(tabShown(frame.PageControlDW, 2), tabC);
    }

    // Window A allocated only to a disabled search: no data type, no UID options, but the
    // allocation is still stored.
    void allocationToDisabledSearch()
    {
        TFrameLegic frame;
        frame.CheckEnabled1->setChecked(true);
        auto &a = frame.Window[0];
        a.D_ALLOC[0]->setChecked(false);
        a.D_ALLOC[1]->setChecked(true);
        a.D_TYPE->setCurrentIndex(TFrameLegic::TYPE_UID);
        QVERIFY(!a.D_ALLOC[1]->isEnabled());
        QCOMPARE(frame.EffectiveAllocation(0), 0);
        QVERIFY(!a.D_TYPE->isEnabled());
        QVERIFY(!a.D_ADR->isEnabled());
        QVERIFY(!a.D_LEN->isEnabled());
        QVERIFY(!a.UID_GRP->isVisibleTo(&frame));
        frame.Controls2Config();
        QCOMPARE(int(frame.Config().DataWindow[0].AMap), 2);
        // With search 2 running the same window reads the unique ID.
        frame.Search[1].S_ENABLE->setCurrentIndex(1);
        QVERIFY(a.D_TYPE->isEnabled());
        QVERIFY(!a.D_ADR->isEnabled()); // no address for a unique ID
        QVERIFY(a.D_LEN->isEnabled());
        QVERIFY(a.UID_GRP->isVisibleTo(&frame));
    }

    // The segment type forces the stamp length: 0 for any segment, 5 for an access segment.
    void stampLength_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("stampEnabled");
        QTest::addColumn<bool>("lengthEnabled");
        QTest::newRow("any segment type") << 0 << 0 << false << false;
        QTest::newRow("data segment") << 1 << 9 << true << true;
        QTest::newRow("access segment") << 2 << 5 << true << false;
    }
    void stampLength()
    {
        QFETCH(int, type);
        QFETCH(int, length);
        QFETCH(bool, stampEnabled);
        QFETCH(bool, lengthEnabled);
        TFrameLegic frame;
        frame.CheckEnabled3->setChecked(true);
        auto &s = frame.Search[0];
        s.S_ENABLE->setCurrentIndex(2);
        s.S_TYPE->setCurrentIndex(1);
        s.S_STR_LEN->setValue(9);
        s.S_TYPE->setCurrentIndex(type);
        QCOMPARE(s.S_STR_LEN->value(), length);
        QCOMPARE(s.S_STR->isEnabled(), stampEnabled);
        QCOMPARE(s.S_STR_LEN->isEnabled(), lengthEnabled);
        frame.Controls2Config();
        QCOMPARE(int(frame.Config().SearchPattern[0].PSL), length);
    }

    // Only a search with segment search has a segment number and type.
    void searchControlsEnabled()
    {
        TFrameLegic frame;
        auto &s = frame.Search[1];
        for (int mode : {0, 1}) {
            s.S_ENABLE->setCurrentIndex(mode);
            QVERIFY(!s.S_NUM->isEnabled() && !s.S_TYPE->isEnabled() && !s.S_STR->isEnabled());
        }
        s.S_ENABLE->setCurrentIndex(2);
        QVERIFY(s.S_NUM->isEnabled() && s.S_TYPE->isEnabled() && s.S_STR->isEnabled());
    }

    // The stamp lengths are for LEGIC Prime only.
    void stampLengthOnlyWithPrime()
    {
        TFrameLegic frame;
        frame.CheckEnabled1->setChecked(true);
        // (Only the current tab's page is shown, so the test asks what the page hides.)
        for (const auto &s : frame.Search) {
            QVERIFY(s.S_STR_LEN->isHidden());
            QVERIFY(s.LabelStrLen->isHidden());
        }
        frame.CheckEnabled3->setChecked(true);
        for (const auto &s : frame.Search) {
            QVERIFY(!s.S_STR_LEN->isHidden());
            QVERIFY(!s.LabelStrLen->isHidden());
        }
        QVERIFY(frame.Search[0].S_STR_LEN->isVisibleTo(&frame));
    }

    // A unique ID with size, left aligned, at address 0102: DTyp 2, address low byte first.
    void windowFromControls()
    {
        TFrameLegic frame;
        frame.CheckEnabled2->setChecked(true);
        auto &a = frame.Window[0];
        a.D_TYPE->setCurrentIndex(TFrameLegic::TYPE_UID);
        a.UID_SIZE->setChecked(true);
        a.UID_LEFT->setChecked(true);
        a.D_ADR->setValue(0x0102);
        a.D_LEN->setValue(7);
        a.SWAPUID_A->setChecked(true);
        frame.Controls2Config();
        QCOMPARE(sendList(frame)[4], QString("048200" "010202010702"));
        QCOMPARE(frame.GetReportUse(), QString("LEGIC15693:0;LEGIC14443:1;PRIME:0"));
    }

    // The stamp edit takes hex; its bytes and their count go into the record.
    void stampFromEdit()
    {
        TFrameLegic frame;
        frame.CheckEnabled1->setChecked(true);
        frame.Search[2].S_STR->setText("a1b2c3");
        frame.Controls2Config();
        QCOMPARE(sendList(frame)[3].mid(12, 8), QString("03A1B2C3"));
    }

    // Fields through the controls and back give what the model's normalisation gives.
    void roundTripEqualsNormalize_data()
    {
        QTest::addColumn<QStringList>("ini");
        QTest::newRow("defaults") << QStringList{};
        QTest::newRow("all on") << QStringList{"EnableFlagsHF=64", "RFIDOptions=7"};
        QTest::newRow("odd values")
            << QStringList{"EnableFlagsHF=255", "RFIDOptions=5", "SearchPattern0_Mode=2", "SearchPattern1_Mode=1",
                           "SearchPattern1_STyp=80", "SearchPattern1_SStr=0102030405", "SearchPattern2_Mode=3",
                           "SearchPattern2_STyp=0", "SearchPattern2_PSL=12", "DataWindow0_DTyp=4", "DataWindow1_DTyp=99",
                           "DataWindow1_AMap=6", "DataWindow2_UFlg=7", "DataWindow2_DAdr=65535", "DataWindow2_DLen=200"};
    }
    void roundTripEqualsNormalize()
    {
        QFETCH(QStringList, ini);
        TMemIniFile F;
        F.SetStrings(QStringList{"[FrameLegic]"} + ini);
        TFrameLegic frame;
        THeadlessPage headless(std::make_unique<TLegicConfig>());
        for (IMyFrame *page : {static_cast<IMyFrame *>(&frame), static_cast<IMyFrame *>(&headless)}) {
            page->LoadConfig(F);
            page->Config2Controls();
            page->Controls2Config();
        }
        QCOMPARE(sendList(frame), sendList(headless));
    }

    void warningFollowsCapabilities()
    {
        TFrameLegic frame;
        frame.SetState(0);
        QVERIFY(!frame.LabelWarning->isVisibleTo(&frame));
        ReaderCapabilities = 0xDF;
        frame.SetState(0);
        QVERIFY(frame.LabelWarning->isVisibleTo(&frame));
    }

    void initSelectsTheFirstTabs()
    {
        TFrameLegic frame;
        frame.SetState(129);
        frame.Search[1].S_ENABLE->setCurrentIndex(1);
        frame.PageControlSP->setCurrentIndex(2);
        frame.PageControlDW->setCurrentIndex(1);
        frame.InitConfig(true);
        QCOMPARE(frame.PageControlSP->currentIndex(), 0);
        QCOMPARE(frame.PageControlDW->currentIndex(), 0);
    }
};

ZTEST_REGISTER(TestFrameLegic)
#include "tst_framelegic.moc"
