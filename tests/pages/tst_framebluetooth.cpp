// The Bluetooth page as a person sees it: the panels by user mode and reader model, the BLE
// error, the default-name preview, the name warning, the ID edits that fill up with zeros,
// the master key edit, and the double clicks that lead to the module update.
#include "TestRegistry.h"

#include "pages/UHeadlessPage.h"
#include "pages/ui/UConfigBluetooth.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

namespace {

// Collects the command strings that PrepareTransmit appends for the page, so a test can compare
// them or pick one out.
QStringList sendList(IMyFrame &page)
{
    QStringList list;
    page.PrepareTransmit(list);
    return list;
}

// Visibility is checked relative to the frame, because the frames in these tests are never shown
// on screen.
bool shown(QWidget *w, QWidget *root)
{
    return w->isVisibleTo(root);
}

} // namespace

class TestFrameBluetooth : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetGlobals(); }
    // The module update handler is set on the class, not on one frame, so it is cleared after each
    // test. The handler from doubleClicksOpenTheModuleUpdate captures a local counter that no
    // longer exists once that test returns.
    void cleanup() { TFrameBluetooth::SetModuleUpdateHandler({}); }

    void panelsByUserModeAndModel_data()
    {
        QTest::addColumn<int>("userMode");
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("simple");
        QTest::addColumn<bool>("traxId");
        QTest::addColumn<bool>("orvan");
        QTest::addColumn<bool>("hint");
        // Across the rows, PanelSimple shows for models 9, 1 and 0 and hides for 5, 7 and 8.
        // PanelTraxID shows only for those three models outside mode 0, PanelOrvan only in mode 2,
        // and the hint only in mode 0.
        QTest::newRow("Simple, ZENTA") << 0 << 9 << true << false << false << true;
        QTest::newRow("Advanced, ZENTA") << 1 << 9 << true << false << false << false;
        QTest::newRow("Orvan, ZENTA") << 2 << 9 << true << false << true << false;
        QTest::newRow("Simple, VOSK DX") << 0 << 1 << true << false << false << true;
        QTest::newRow("Simple, TRAXID") << 0 << 5 << false << false << false << true;
        QTest::newRow("Advanced, TRAXID") << 1 << 7 << false << true << false << false;
        QTest::newRow("Orvan, TRAXID (OSDP)") << 2 << 8 << false << true << true << false;
        QTest::newRow("Orvan, no model") << 2 << 0 << true << false << true << false;
    }
    void panelsByUserModeAndModel()
    {
        QFETCH(int, userMode);
        QFETCH(int, model);
        QFETCH(bool, simple);
        QFETCH(bool, traxId);
        QFETCH(bool, orvan);
        QFETCH(bool, hint);
        TFrameBluetooth frame;
        UserMode = uint8_t(userMode);
        ReaderModel = uint8_t(model);
        // The globals change after the frame is built, and the expectations are checked only after
        // SetState(0) has run.
        frame.SetState(0);
        QVERIFY(shown(frame.PanelBluetooth, &frame));
        QCOMPARE(shown(frame.PanelSimple, &frame), simple);
        QCOMPARE(shown(frame.PanelTraxID, &frame), traxId);
        QCOMPARE(shown(frame.PanelOrvan, &frame), orvan);
        QCOMPARE(shown(frame.LabelSimple, &frame), hint);
        // PanelVOSK stays hidden in every row.
        QVERIFY(!shown(frame.PanelVOSK, &frame));
    }

    // A double click on the hint switches to Advanced mode and shows what it offers.
    void hintSwitchesToAdvanced()
    {
        // Here PanelTraxID starts hidden and shows once the double click has set UserMode to 1;
        // the hint hides at the same time.
        ReaderModel = 6;
        TFrameBluetooth frame;
        QVERIFY(!shown(frame.PanelTraxID, &frame));
        QTest::mouseDClick(frame.LabelSimple, Qt::LeftButton);
        QCOMPARE(int(UserMode), 1);
        QVERIFY(shown(frame.PanelTraxID, &frame));
        QVERIFY(!shown(frame.LabelSimple, &frame));
    }

    void bleError_data()
    {
        QTest::addColumn<bool>("moduleOk");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("caption");
        // A working module shows no label. A broken one is reported, and with version 0x0102 the
        // caption adds that a module update is required, which version 0 does not.
        QTest::newRow("working") << true << 0x100 << QString();
        QTest::newRow("not working") << false << 0 << "Error: Bluetooth not working";
        QTest::newRow("old module") << false << 0x0102 << "Error: Bluetooth not working (module update required)";
    }
    void bleError()
    {
        QFETCH(bool, moduleOk);
        QFETCH(int, version);
        QFETCH(QString, caption);
        TFrameBluetooth frame;
        // Both values are set after construction, so SetState(0) runs before the label is checked.
        BleModuleOk = moduleOk;
        BleVersion = version;
        frame.SetState(0);
        QCOMPARE(shown(frame.LabelBLEError, &frame), !caption.isEmpty());
        if (!caption.isEmpty())
            QCOMPARE(frame.LabelBLEError->text(), caption);
    }

    // Until the module update window is there, the double clicks do nothing; with a handler
    // they open it.
    void doubleClicksOpenTheModuleUpdate()
    {
        BleModuleOk = false;
        TFrameBluetooth frame;
        frame.SetState(0);
        // Without a handler the double click must do nothing harmful; it is not counted.
        QTest::mouseDClick(frame.LabelBLEError, Qt::LeftButton); // no handler: nothing happens
        int opened = 0;
        TFrameBluetooth::SetModuleUpdateHandler([&] { ++opened; });
        QTest::mouseDClick(frame.LabelBLEError, Qt::LeftButton);
        // "Main entrance" has 13 characters, so the name warning shows. Its double click is the
        // second way into the module update, which brings opened to 2.
        frame.CheckNameRange->setChecked(false);
        frame.EditDeviceName->setText("Main entrance");
        QTest::mouseDClick(frame.LabelDeviceNameWarning, Qt::LeftButton);
        QCOMPARE(opened, 2);
    }

    void bleSwitchAndWarning()
    {
        TFrameBluetooth frame;
        QVERIFY(frame.CheckEnabled->isChecked());
        // Unchecking the switch hides the whole Bluetooth panel and leaves the page in state 0.
        frame.CheckEnabled->setChecked(false);
        QVERIFY(!shown(frame.PanelBluetooth, &frame));
        QCOMPARE(frame.GetState(), 0);
        QVERIFY(!shown(frame.LabelWarning, &frame));
        // The warning appears only after SetState(0) has run with this capability value.
        ReaderCapabilities = 0xFE;
        frame.SetState(0);
        QVERIFY(shown(frame.LabelWarning, &frame));
    }

    // A reply that switches BLE on while the module does not work leaves it off.
    void replyWithoutModule()
    {
        BleModuleOk = false;
        TFrameBluetooth frame;
        frame.InitConfig(true);
        // Command 0x400 carries one byte of value 1. With BleModuleOk false, the switch still
        // reads unchecked after Config2Controls.
        const uint8_t on[] = {1};
        frame.OnReceive(0x400, "01", on, 1);
        frame.Config2Controls();
        QVERIFY(!frame.CheckEnabled->isChecked());
    }

    void preview_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<QString>("other");
        QTest::addColumn<int>("power");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("stored");
        // In the first three rows, the two hex digits after the letter are the TX power minus the
        // fine-tune position, as a byte: 8 − 0 = 08, 8 − (−3) = 11 = 0B, and −19 − 8 = −27 = E5.
        // The preview shows the function letter in lower case and the name stores it in upper
        // case, but a typed letter is kept as typed.
        QTest::newRow("door") << 2 << "" << 8 << 0 << "d08S01" << "D";
        QTest::newRow("door, fine tune -3") << 2 << "" << 8 << -3 << "d0BS01" << "D";
        QTest::newRow("+8 at -19 dBm") << 1 << "" << -19 << 8 << "nE5S01" << "N";
        QTest::newRow("other, nothing typed") << 7 << "" << 8 << 0 << "o08S01" << "O";
        QTest::newRow("other, typed") << 7 << "z" << 3 << 0 << "z06S01" << "z";
    }
    void preview()
    {
        QFETCH(int, function);
        QFETCH(QString, other);
        QFETCH(int, power);
        QFETCH(int, position);
        QFETCH(QString, preview);
        QFETCH(QString, stored);
        TFrameBluetooth frame;
        // CheckNameRange starts checked, so the read-only preview is shown and the free name edit
        // is hidden.
        QVERIFY(frame.CheckNameRange->isChecked());
        frame.EditFunction->setCurrentIndex(function);
        frame.EditFunctionOther->setText(other);
        frame.EditTxPower->setValue(power);
        frame.EditRangeFineTune->setValue(position);
        QCOMPARE(frame.DeviceNameReadOnly->text(), preview);
        QVERIFY(shown(frame.DeviceNameReadOnly, &frame));
        QCOMPARE(frame.LabelDeviceName->text(), QString("Device name"));
        QVERIFY(!shown(frame.EditDeviceName, &frame));
        frame.Controls2Config();
        QCOMPARE(frame.Config().DeviceName.left(1), stored);
        // RangeTxCorr stores the negated slider position: position −3 is stored as 3.
        QCOMPARE(int(frame.Config().RangeTxCorr), -position);
    }

    void fineTuneCaption_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("caption");
        // The caption names the direction: a negative position reads "shorter", a positive one
        // "longer" with a plus sign, and zero "default".
        QTest::newRow("0") << 0 << "Ranging fine tune (0=default)";
        QTest::newRow("-3") << -3 << "Ranging fine tune (shorter -3)";
        QTest::newRow("+8") << 8 << "Ranging fine tune (longer +8)";
    }
    void fineTuneCaption()
    {
        QFETCH(int, position);
        QFETCH(QString, caption);
        TFrameBluetooth frame;
        frame.EditRangeFineTune->setValue(position);
        QCOMPARE(frame.LabelRangeFineTune->text(), caption);
    }

    // A free name longer than the eight characters the reader advertises is red and warned.
    void freeNameWarning_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("warned");
        // "Entrance" passes, while "Entrance2" turns the edit red and shows the warning.
        QTest::newRow("8 characters") << "Entrance" << false;
        QTest::newRow("9 characters") << "Entrance2" << true;
    }
    void freeNameWarning()
    {
        QFETCH(QString, name);
        QFETCH(bool, warned);
        TFrameBluetooth frame;
        frame.CheckNameRange->setChecked(false);
        frame.EditDeviceName->setText(name);
        QVERIFY(shown(frame.EditDeviceName, &frame));
        QCOMPARE(frame.LabelDeviceName->text(), QString("Device name text string (max 8 characters)"));
        QCOMPARE(shown(frame.LabelDeviceNameWarning, &frame), warned);
        QCOMPARE(frame.EditDeviceName->styleSheet().contains("color"), warned);
        // With a free name, the preview is emptied and hidden.
        QVERIFY(frame.DeviceNameReadOnly->text().isEmpty());
        QVERIFY(!shown(frame.DeviceNameReadOnly, &frame));
        // Going back to the default name hides the warning again.
        frame.CheckNameRange->setChecked(true);
        QVERIFY(!shown(frame.LabelDeviceNameWarning, &frame));
    }

    // The IDs are padded with zeros in the edit and in the bytes.
    void idEditsArePadded()
    {
        // ReaderType is set before the frame is built. Indexes 9 and 10 below rely on the order of
        // the send list for this reader type.
        ReaderType = 5;
        TFrameBluetooth frame;
        frame.EditTraxID_ContactlessID->setText("1");
        frame.EditTraxID_ZoneID->setText("F");
        frame.Controls2Config();
        // Controls2Config writes the padded values back into the edits: eight hex digits for the
        // contactless ID and twelve for the zone ID.
        QCOMPARE(frame.EditTraxID_ContactlessID->text(), QString("00000001"));
        QCOMPARE(frame.EditTraxID_ZoneID->text(), QString("00000000000F"));
        const QStringList list = sendList(frame);
        // The same padding reaches the payloads after the command codes 0412 and 0413.
        QCOMPARE(list[9], QString("041200000001"));
        QCOMPARE(list[10], QString("041300000000000F"));
    }

    void masterKeyEdit_data()
    {
        QTest::addColumn<int>("digits");
        QTest::addColumn<bool>("red");
        QTest::addColumn<bool>("sent");
        // A 31-digit key turns red but is still sent; only an empty key is left out of the send
        // list, and 32 digits are neither red nor left out.
        QTest::newRow("empty") << 0 << false << false;
        QTest::newRow("31 digits") << 31 << true << true;
        QTest::newRow("32 digits") << 32 << false << true;
    }
    void masterKeyEdit()
    {
        QFETCH(int, digits);
        QFETCH(bool, red);
        QFETCH(bool, sent);
        ReaderType = 8;
        TFrameBluetooth frame;
        frame.EditTraxID_Masterkey->setText(QString(digits, '7'));
        QCOMPARE(!frame.EditTraxID_Masterkey->styleSheet().isEmpty(), red);
        QCOMPARE(frame.EditTraxID_Masterkey->echoMode(), QLineEdit::Password);
        frame.Controls2Config();
        QCOMPARE(sendList(frame).filter(QRegularExpression("^041A")).size(), sent ? 1 : 0);
    }

    // Fields through the controls and back give what the model's normalisation gives.
    void roundTripEqualsNormalize_data()
    {
        QTest::addColumn<QStringList>("ini");
        QTest::newRow("defaults") << QStringList{};
        QTest::newRow("free name") << QStringList{"Flags=0", "DeviceName=Reception desk, east wing 2"};
        QTest::newRow("default name, empty") << QStringList{"Flags=17", "DeviceName="};
        QTest::newRow("default name, own letter") << QStringList{"Flags=255", "DeviceName=q12"};
        // Whatever the controls make of these unusual values must match what the model alone makes
        // of them.
        QTest::newRow("odd numbers") << QStringList{"OpMode=7", "RangeTxCorr=-100", "AdvInterval=3", "RangeProfile=Q",
                                                    "RangeTxPower=-128", "SeqNo=255"};
        // A short contactless ID, a key length of 5 beside a 32-digit key, and a 15-character
        // result made of a non-ASCII letter.
        QTest::newRow("TRAXID") << QStringList{"TraxID_CompanyID=65535", "TraxID_ContactlessID=00AB",
                                               "TraxID_MasterKeyLen=5", "TraxID_MasterKey=" + QString(32, 'D'),
                                               "TraxID_ReaderResult=" + QString(15, QChar(0xE9))};
    }
    // This is the same widget-against-headless comparison as on the barcode page, over a
    // TBluetoothConfig. ReaderType 6 is set before either page is built, so both are built under
    // the same reader type.
    void roundTripEqualsNormalize()
    {
        QFETCH(QStringList, ini);
        ReaderType = 6;
        TMemIniFile F;
        F.SetStrings(QStringList{"[FrameBluetooth]"} + ini);
        TFrameBluetooth frame;
        THeadlessPage headless(std::make_unique<TBluetoothConfig>());
        for (IMyFrame *page : {static_cast<IMyFrame *>(&frame), static_cast<IMyFrame *>(&headless)}) {
            page->LoadConfig(F);
            page->Config2Controls();
            page->Controls2Config();
        }
        QCOMPARE(sendList(frame), sendList(headless));
    }
};

ZTEST_REGISTER(TestFrameBluetooth)
#include "tst_framebluetooth.moc"
