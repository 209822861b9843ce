// What every page frame shares, on a small page of its own: the advanced mode hint, the
// capability warning, the change notification, the switch, a page without a switch, and the
// placeholder page.
#include "PageFixtures.h"
#include "TestRegistry.h"

#include "pages/ui/UConfigFrame.h"
#include "pages/ui/UEmptyFrame.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A page owning bit 0x01 of the shared byte, with an expert setting and a warning on bit 0x01
// of the capabilities.
class TFakeFrame : public TConfigFrame {
public:
    // The warning is tied to capability bit 0x01. The check box is registered with WatchInput, and
    // changeNotification expects a click on it to reach the OnUpdateUI handler. Config2Controls
    // runs last, so the controls show the model from the start.
    explicit TFakeFrame(std::unique_ptr<TConfigModel> model) : TConfigFrame(std::move(model))
    {
        auto *layout = new QVBoxLayout(this);
        Warning = AddWarning("LabelWarning", "Warning: not supported by connected reader", 0x01, 0x00);
        layout->addWidget(Warning);
        CheckEnabled = new QCheckBox("Enable", this);
        layout->addWidget(CheckEnabled);
        PanelAdvanced = new QWidget(this);
        layout->addWidget(PanelAdvanced);
        layout->addStretch(1);
        layout->addWidget(CreateAdvancedHint());
        WatchInput(CheckEnabled);
        Config2Controls();
    }

    QLabel *Warning;
    QCheckBox *CheckEnabled;
    QWidget *PanelAdvanced;

protected:
    void FieldsToControls() override
    {
        // The box is checked when the shared byte holds any of this page's own bits. A model of
        // another type leaves the box as it is.
        if (auto *m = dynamic_cast<TFakeHFModel *>(&Model()))
            CheckEnabled->setChecked(m->_EnableFlagsHF & m->OwnHFBits());
    }
    void ControlsToFields(TConfigModel &target) const override
    {
        // Only the own bits or 0 are written back, so foreign bits in the model's copy of the byte
        // are dropped.
        if (auto *m = dynamic_cast<TFakeHFModel *>(&target))
            m->_EnableFlagsHF = CheckEnabled->isChecked() ? m->OwnHFBits() : 0;
    }
    void UpdateControls() override { PanelAdvanced->setVisible(UserMode >= 1); }
};

std::unique_ptr<TConfigModel> fakeModel()
{
    // The same arguments as the MIFARE-like page in the model tests, so its writes are 0410, 0411
    // and the shared 0420.
    return std::make_unique<TFakeHFModel>("FrameMifare", 0x01, "0410", "0411");
}

} // namespace

class TestConfigFrame : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetGlobals(); }
    // The handler set in advancedHintDoubleClick captures a local counter. Clearing the static
    // handler keeps later slots from calling into a finished slot's stack.
    void cleanup() { TConfigFrame::SetUserModeChangedHandler(nullptr); }

    void advancedHintDoubleClick()
    {
        TFakeFrame frame(fakeModel());
        frame.show();
        int modeChanges = 0;
        TConfigFrame::SetUserModeChangedHandler([&] { ++modeChanges; });
        QLabel *hint = frame.findChild<QLabel *>("LabelAdvanced");
        QVERIFY(hint);
        QCOMPARE(hint->text(), QString("« Select Advanced user mode to view more settings ... »"));
        frame.SetState(0);
        QVERIFY(hint->isVisible());
        QVERIFY(!frame.PanelAdvanced->isVisible());

        // The double-click alone raises UserMode to 1, hides the hint, shows the panel and calls
        // the handler once.
        QTest::mouseDClick(hint, Qt::LeftButton);
        QCOMPARE(int(UserMode), 1);
        QVERIFY(!hint->isVisible());
        QVERIFY(frame.PanelAdvanced->isVisible());
        QCOMPARE(modeChanges, 1);

        // Setting UserMode back does not refresh the page by itself; the SetState(0) call that
        // follows is what brings the hint back.
        UserMode = 0;
        frame.SetState(0);
        QVERIFY(hint->isVisible());
    }

    void panelRules_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<bool>("orvan");
        QTest::addColumn<bool>("traxId");
        // Advanced needs mode 1 or more, and orvan needs mode 2. TRAXID needs both an advanced
        // mode and a TRAXID model: model 5 in simple mode is refused, and models 9 and 0 are
        // refused in any mode.
        QTest::newRow("simple, TRAXID model") << 0 << 5 << false << false << false;
        QTest::newRow("advanced, TRAXID model") << 1 << 8 << true << false << true;
        QTest::newRow("advanced, ZENTA") << 1 << 9 << true << false << false;
        QTest::newRow("orvan, TRAXID model") << 2 << 7 << true << true << true;
        QTest::newRow("orvan, no model") << 2 << 0 << true << true << false;
    }
    void panelRules()
    {
        QFETCH(int, mode);
        QFETCH(int, model);
        UserMode = uint8_t(mode);
        ReaderModel = uint8_t(model);
        QTEST(TConfigFrame::ShowAdvanced(), "advanced");
        QTEST(TConfigFrame::ShowOrvan(), "orvan");
        QTEST(TConfigFrame::ShowTraxId(), "traxId");
    }

    void warningFollowsCapabilities_data()
    {
        QTest::addColumn<int>("caps");
        QTest::addColumn<bool>("shown");
        // The warning is hidden whenever bit 0x01 is set, which includes 255. It shows for 0xFE
        // and 0x00.
        QTest::newRow("no reader yet") << 255 << false;
        QTest::newRow("feature present") << 0x01 << false;
        QTest::newRow("feature missing") << 0xFE << true;
        QTest::newRow("nothing") << 0x00 << true;
    }
    void warningFollowsCapabilities()
    {
        QFETCH(int, caps);
        QFETCH(bool, shown);
        TFakeFrame frame(fakeModel());
        ReaderCapabilities = uint8_t(caps);
        frame.SetState(0);
        // isVisibleTo is used because the frame is never shown here, so isVisible would be false
        // in every row.
        QCOMPARE(frame.Warning->isVisibleTo(&frame), shown);
        // A warning never blocks editing.
        QVERIFY(frame.CheckEnabled->isEnabled());
    }

    void changeNotification()
    {
        TFakeFrame frame(fakeModel());
        QList<IMyFrame *> senders;
        frame.SetOnUpdateUI([&](IMyFrame *sender) { senders << sender; });
        frame.CheckEnabled->click();
        QCOMPARE(senders, QList<IMyFrame *>{&frame});
        senders.clear();
        // One notice for a whole refresh, however many controls change. SetState sends none, so a
        // change handler that calls SetState does not trigger itself again.
        frame.Config2Controls(); // one refresh at the end, however many controls change
        QCOMPARE(senders.size(), 1);
        senders.clear();
        frame.SetState(0); // the main window calls this from its own change handler
        QVERIFY(senders.isEmpty());
    }

    void stateFollowsTheControls()
    {
        ReaderType = 9;
        TFakeFrame frame(fakeModel());
        // ReaderType 9 is needed for 0411 to appear. GetState reads the check box directly, so it
        // gives 1 before any Controls2Config.
        QCOMPARE(frame.GetState(), 0);
        frame.CheckEnabled->setChecked(true);
        QCOMPARE(frame.GetState(), 1); // before any Controls2Config
        frame.SetState(128);
        QVERIFY(!frame.CheckEnabled->isChecked());
        frame.SetState(129);
        QVERIFY(frame.CheckEnabled->isChecked());
        QStringList list;
        frame.PrepareTransmit(list);
        // Both of the page's own writes carry 00, and the shared byte goes last with the page's
        // bit 0x01 set.
        QCOMPARE(list, (QStringList{"041000", "041100", "042001"}));
    }

    void pageWithoutSwitch()
    {
        TFakeFrame frame(std::make_unique<TNoSwitchModel>());
        // A page without a switch reports -1, and SetState leaves both its state and its Value,
        // still 7, untouched. The component name is also used as the widget's objectName.
        QCOMPARE(frame.GetState(), -1);
        frame.SetState(128);
        frame.SetState(129);
        QCOMPARE(frame.GetState(), -1);
        QCOMPARE(int(static_cast<TNoSwitchModel &>(frame.Model()).Value), 7);
        QCOMPARE(frame.ComponentName(), QString("FrameNoSwitch"));
        QCOMPARE(frame.objectName(), QString("FrameNoSwitch"));
    }

    void placeholderPage()
    {
        ReaderType = 9;
        TFrameEmpty frame("FrameBarcode");
        // The placeholder is used only through IMyFrame. Even with ReaderType 9 it adds no
        // commands, reports -1 and saves no section.
        IMyFrame &page = frame;
        QStringList read, send;
        page.PrepareReceive(read);
        page.PrepareTransmit(send);
        QVERIFY(read.isEmpty() && send.isEmpty());
        QCOMPARE(page.GetState(), -1);
        TMemIniFile F;
        page.SaveConfig(F);
        QVERIFY(F.ReadSections().isEmpty());
        QCOMPARE(page.ComponentName(), QString("FrameBarcode"));
    }
};

ZTEST_REGISTER(TestConfigFrame)
#include "tst_configframe.moc"
