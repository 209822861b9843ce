// The output pages as a person sees them: what shows and hides by mode and reader model, the
// captions, the previews, and what the controls store.
#include "TestRegistry.h"

#include "pages/UConfigLedCtrl.h"
#include "pages/UHeadlessPage.h"
#include "pages/ui/UConfigLedCtrl.h"
#include "pages/ui/UConfigSerial.h"
#include "pages/ui/UConfigWiegMags.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest>

namespace {

// Runs PrepareTransmit on an empty list and returns only what the page appended, that is, the
// commands it would send.
QStringList writes(IMyFrame &page)
{
    QStringList list;
    page.PrepareTransmit(list);
    return list;
}

// Loads the given ini lines into the page and pushes them into its controls, the same two steps as
// opening a document.
void loadIni(IMyFrame &page, const QStringList &lines)
{
    TMemIniFile F;
    F.SetStrings(lines);
    page.LoadConfig(F);
    page.Config2Controls();
}

// isVisibleTo answers whether w would show once root is shown, so these tests can check visibility
// without ever showing the frame.
bool shown(QWidget *w, QWidget *root) { return w->isVisibleTo(root); }

} // namespace

// Each test builds a fresh output page. The reader model and type globals are set before the page
// is built or before a SetState refresh.
class TestFrameOutput : public QObject {
    Q_OBJECT
private slots:
    // The program-wide serial settings are reset too, because TFrameSerial reads and writes them
    // directly (see serialFrameBuiltLateKeepsSettings).
    void init()
    {
        ResetGlobals();
        SerialSettings().Init();
    }

    // ---- serial output ----------------------------------------------------------------

    void serialDefaultsAndPreview()
    {
        // For model 9 the preview joins the default prefix 4005 with placeholders. The Complete
        // alignment hides the data-select panel while the prefix and suffix panels show.
        ReaderModel = 9;
        TFrameSerial frame;
        frame.Config2Controls();
        QCOMPARE(frame.EditPrefix->text(), QString("4005"));
        QVERIFY(frame.CheckAddSource->isChecked());
        QVERIFY(frame.CheckAddType->isChecked());
        QCOMPARE(frame.EditDataAlign->currentText(), QString("Complete"));
        QVERIFY(!shown(frame.PanelDataSelect, &frame));
        QVERIFY(shown(frame.PanelPrefix, &frame));
        QVERIFY(shown(frame.PanelSuffix, &frame));
        QCOMPARE(frame.LabelSerialOutputUitleg->text(), QString("4005 BB CC NNNNNN....NNNNNN CR/LF"));
    }

    // Models 10 and 4 both give the OSDP_RAW preview without prefix and suffix panels, and model 0
    // gives an empty preview. The number of N's follows the length and the decimal choice, as each
    // row gives it.
    void serialPreviewFollowsControls_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("decimal");
        QTest::addColumn<bool>("affixes");
        QTest::addColumn<QString>("preview");
        QTest::newRow("right 32 hex") << 9 << 2 << 32 << false << true << "4005 BB CC NNNNNNNN CR/LF";
        QTest::newRow("left 30 decimal") << 9 << 1 << 30 << true << true << "4005 BB CC NNNNNNNNN CR/LF";
        QTest::newRow("OSDP 26 hex") << 10 << 2 << 26 << false << false << "OSDP_RAW: BB CC NNNNNNNN";
        QTest::newRow("OSDP complete") << 4 << 0 << 26 << false << false << "OSDP_RAW: BB CC NNNNNN....NNNNNN";
        QTest::newRow("not identified") << 0 << 0 << 0 << false << true << "";
    }
    void serialPreviewFollowsControls()
    {
        QFETCH(int, model);
        QFETCH(int, align);
        QFETCH(int, length);
        QFETCH(bool, decimal);
        QFETCH(bool, affixes);
        QFETCH(QString, preview);
        ReaderModel = uint8_t(model);
        TFrameSerial frame;
        // SetState(0) makes the frame take up the ReaderModel written just above.
        frame.SetState(0);
        frame.EditDataAlign->setCurrentIndex(align);
        frame.EditDataLen->setValue(length);
        frame.CheckConvertToDecimal->setChecked(decimal);
        QCOMPARE(frame.LabelSerialOutputUitleg->text(), preview);
        QCOMPARE(shown(frame.PanelPrefix, &frame), affixes);
        QCOMPARE(shown(frame.PanelSuffix, &frame), affixes);
        // The data-select panel shows for every alignment except Complete, which is index 0.
        QCOMPARE(shown(frame.PanelDataSelect, &frame), align != 0);
    }

    // Typed in the notation, stored as characters, sent as bytes; the OSDP page hides the
    // panels but still sends what they hold.
    void serialTypedNotation()
    {
        ReaderModel = 9;
        TFrameSerial frame;
        frame.EditPrefix->setText("<STX>AB");
        // Names in angle brackets become the control characters they name, regardless of case:
        // <cr> and <CR> both store \r, and Config2Controls shows them back in upper case.
        frame.EditSuffix->setText("<cr><CR>");
        frame.Controls2Config();
        QCOMPARE(SerialSettings().Prefix, QString("\x02" "AB"));
        QCOMPARE(SerialSettings().Suffix, QString("\r\r"));
        frame.Config2Controls();
        QCOMPARE(frame.EditSuffix->text(), QString("<CR><CR>"));
        // After the switch to model 10 the panels are hidden. Controls2Config still stores their
        // text, and the single command carries both affixes.
        ReaderModel = 10;
        frame.SetState(0);
        QVERIFY(!shown(frame.PanelPrefix, &frame));
        frame.Controls2Config();
        QCOMPARE(writes(frame), QStringList{"05010D000003024142" + QString(14, '0') + "02" "0D0D" + QString(16, '0')});
    }

    // A long prefix from a file shows whole (its names are longer than ten letters) and
    // goes out as ten characters.
    void serialLongPrefixFromFile()
    {
        // Twelve <ESC> names load as ten. In the command, at offset 10, a count of 0A, which is
        // ten, is followed by ten 1B bytes.
        TFrameSerial frame;
        loadIni(frame, {"[FrameSerial]", "Prefix=" + QString("<ESC>").repeated(12)});
        QCOMPARE(frame.EditPrefix->text(), QString("<ESC>").repeated(10));
        frame.Controls2Config();
        QCOMPARE(writes(frame).first().mid(10, 22), "0A" + QString("1B").repeated(10));
    }

    // The edits take up to fifty letters for the names of control characters, but the
    // command carries ten characters: past ten the edit is red and says how many are sent.
    void serialAffixRedPastTenCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("red");
        QTest::newRow("ten letters") << "ABCDEFGHIJ" << false;
        QTest::newRow("eleven letters") << "ABCDEFGHIJK" << true;
        QTest::newRow("ten names") << QString("<CR>").repeated(10) << false;
        QTest::newRow("ten names and a letter") << QString("<CR>").repeated(10) + "X" << true;
    }
    void serialAffixRedPastTenCharacters()
    {
        QFETCH(QString, text);
        QFETCH(bool, red);
        ReaderModel = 9;
        TFrameSerial frame;
        // Both affix edits are checked the same way. The limit counts characters after the names
        // are read, so ten <CR> names, 40 letters, stay plain, while one more character turns the
        // edit red and adds the tooltip. Setting "A" clears the style sheet again.
        for (QLineEdit *edit : {frame.EditPrefix, frame.EditSuffix}) {
            edit->setText(text);
            QCOMPARE(edit->styleSheet().contains("background-color"), red);
            QCOMPARE(edit->toolTip().contains("only the first 10 are sent"), red);
            edit->setText("A");
            QVERIFY(edit->styleSheet().isEmpty());
        }
    }

    // The frame is built the first time its category is shown, after a read may have filled
    // the program-wide settings: building it resets nothing there.
    void serialFrameBuiltLateKeepsSettings()
    {
        // Values put into the settings before the frame exists survive its construction.
        SerialSettings().Prefix = "<X>";
        SerialSettings().DataBitLength = 24;
        TFrameSerial frame;
        QCOMPARE(SerialSettings().Prefix, QString("<X>"));
        QCOMPARE(SerialSettings().DataBitLength, uint8_t(24));
        // GetState leaves the program-wide prefix alone, so its check must not write the controls
        // into SerialSettings.
        frame.GetState(); // the state icon looks at a copy
        QCOMPARE(SerialSettings().Prefix, QString("<X>"));
    }

    void serialShownStateDoesNotLeak()
    {
        TFrameSerial frame;
        frame.EditPrefix->setText("ZZ");
        // GetState judges the edited controls and gives -1 for ZZ, while SerialSettings keeps 4005
        // until Controls2Config writes ZZ.
        QCOMPARE(frame.GetState(), -1);
        QCOMPARE(SerialSettings().Prefix, QString("4005")); // not taken in yet
        frame.Controls2Config();
        QCOMPARE(SerialSettings().Prefix, QString("ZZ"));
    }

    // ---- LED and buzzer ----------------------------------------------------------------

    void ledDefaults()
    {
        // Model 9 defaults: automatic mode with the identification and idle captions, only the
        // first beep box shown and checked, no both or idle panels, no warning, and brightness 50.
        ReaderModel = 9;
        TFrameLedCtrl frame;
        frame.Config2Controls();
        QCOMPARE(frame.EditLedMode->currentText(), QString("Automatic"));
        QCOMPARE(frame.LabelColorUL->text(), QString("Color upon identification"));
        QCOMPARE(frame.EditColorUL->currentText(), QString("Green"));
        QCOMPARE(frame.LabelColorNA->text(), QString("Color idle"));
        QCOMPARE(frame.EditColorNA->currentText(), QString("Blue"));
        QVERIFY(shown(frame.CheckBeepAuto, &frame));
        QVERIFY(frame.CheckBeepAuto->isChecked());
        QVERIFY(!shown(frame.CheckBeepAuto2, &frame));
        QVERIFY(!shown(frame.PanelColorBoth, &frame));
        QVERIFY(!shown(frame.PanelColorIdle, &frame));
        QVERIFY(!shown(frame.LabelWarning, &frame));
        QCOMPARE(frame.EditBrightness->value(), 50);
        QCOMPARE(frame.LabelBrightness->text(), QString("LED brightness (50 %)"));
        QCOMPARE(frame.EditColorUL->itemText(6), QString("Pink"));
        // Item 1's icon is a swatch whose centre pixel at 32x22 is (0,192,0). The disabled form of
        // item 4 is drawn grey (224,224,224).
        QVERIFY(!frame.EditColorUL->itemIcon(1).isNull());
        QCOMPARE(frame.EditColorUL->itemIcon(1).pixmap(32, 22).toImage().pixelColor(16, 11), QColor(0, 192, 0));
        QCOMPARE(frame.EditColorUL->itemIcon(4).pixmap(32, 22, QIcon::Disabled).toImage().pixelColor(16, 11),
                 QColor(224, 224, 224));
        // The colour lists read in the font of every other list of the page.
        for (QComboBox *colours : {frame.EditColorUL, frame.EditColorNA, frame.EditColorBoth, frame.EditColorIdle})
            QCOMPARE(colours->font(), frame.EditLedMode->font());
        // The default controls must produce exactly one command, compared here as a whole string.
        frame.Controls2Config();
        QCOMPARE(writes(frame), QStringList{"0201010100800132323204"});
    }

    // Modes 0 and 1 are stored as themselves, and Direct, index 2, is stored as 128. Direct shows
    // no colour panel and keeps the captions of the mode before it.
    void ledModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("colors");
        QTest::addColumn<bool>("beep");
        QTest::addColumn<bool>("beep2");
        QTest::addColumn<bool>("bothAndIdle");
        QTest::addColumn<QString>("captionUL");
        QTest::addColumn<QString>("captionNA");
        QTest::newRow("remote") << 0 << 0 << true << false << true << true << "Color UL" << "Color NA";
        QTest::newRow("automatic") << 1 << 1 << true << true << false << false << "Color upon identification"
                                   << "Color idle";
        // Direct keeps the captions of the mode before it.
        QTest::newRow("direct") << 2 << 128 << false << false << false << false << "Color upon identification"
                                << "Color idle";
    }
    void ledModes()
    {
        QFETCH(int, mode);
        QFETCH(int, stored);
        QFETCH(bool, colors);
        QFETCH(bool, beep);
        QFETCH(bool, beep2);
        QFETCH(bool, bothAndIdle);
        QFETCH(QString, captionUL);
        QFETCH(QString, captionNA);
        ReaderModel = 9;
        TFrameLedCtrl frame;
        int notified = 0;
        frame.SetOnUpdateUI([&](IMyFrame *) { ++notified; });
        frame.EditLedMode->setCurrentIndex(mode);
        // Index 1 is already current by default (Automatic, as in ledDefaults), so selecting it
        // changes nothing and notifies nobody. Each other mode notifies once.
        QCOMPARE(notified, mode == 1 ? 0 : 1);
        QCOMPARE(shown(frame.PanelColors, &frame), colors);
        QCOMPARE(shown(frame.CheckBeepAuto, &frame), beep);
        QCOMPARE(shown(frame.CheckBeepAuto2, &frame), beep2);
        QCOMPARE(shown(frame.PanelColorBoth, &frame), bothAndIdle);
        QCOMPARE(shown(frame.PanelColorIdle, &frame), bothAndIdle);
        QCOMPARE(frame.LabelColorUL->text(), captionUL);
        QCOMPARE(frame.LabelColorNA->text(), captionNA);
        frame.Controls2Config();
        QCOMPARE(int(frame.Config().LedMode), stored);
    }

    void ledPinkUpon()
    {
        TFrameLedCtrl frame;
        // Pink, item 6, sets the LED_SIT_UL bit in the red and blue functions and clears it in the
        // green one.
        frame.EditColorUL->setCurrentIndex(6);
        frame.Controls2Config();
        QCOMPARE(frame.Config().LedFuncGrn & LED_SIT_UL, 0);
        QCOMPARE(frame.Config().LedFuncRed & LED_SIT_UL, int(LED_SIT_UL));
        QCOMPARE(frame.Config().LedFuncBlu & LED_SIT_UL, int(LED_SIT_UL));
    }

    void ledBrightnessCaption()
    {
        TFrameLedCtrl frame;
        // The value 73 reaches both the caption and LedDimming unchanged.
        frame.EditBrightness->setValue(73);
        QCOMPARE(frame.LabelBrightness->text(), QString("LED brightness (73 %)"));
        frame.Controls2Config();
        QCOMPARE(int(frame.Config().LedDimming), 73);
    }

    // A reader's beep value 2 comes back as 2 after a read and a send without an edit.
    void ledBeepBitsSurviveRoundTrip()
    {
        TFrameLedCtrl frame;
        const uint8_t reply[] = {0x00, 0x01, 0x00, 0x80, 0x02, 0x32, 0x32, 0x32, 0x04};
        // A reply for 0x201 fills the config as a read from the reader would. After
        // Config2Controls only the second beep box is checked, and taking the controls in again
        // gives LedFuncBuz 2.
        frame.OnReceive(0x201, QString(), reply, 9);
        frame.Config2Controls();
        QVERIFY(!frame.CheckBeepAuto->isChecked());
        QVERIFY(frame.CheckBeepAuto2->isChecked());
        frame.Controls2Config();
        QCOMPARE(int(frame.Config().LedFuncBuz), 2);
    }

    void ledOsdpModel()
    {
        // Model 10 shows the OSDP warning and fixes the mode on Direct, disabled. It hides both
        // beep boxes and leaves only the idle colour panel inside PanelColors.
        ReaderModel = 10;
        TFrameLedCtrl frame;
        frame.Config2Controls();
        frame.SetState(0);
        QVERIFY(shown(frame.LabelWarning, &frame));
        QCOMPARE(frame.LabelWarning->text(), QString("LED/BUZZER controlled through OSDP"));
        QVERIFY(!frame.EditLedMode->isEnabled());
        QCOMPARE(frame.EditLedMode->currentText(), QString("Direct (serial cmd)"));
        QVERIFY(!shown(frame.CheckBeepAuto, &frame));
        QVERIFY(!shown(frame.CheckBeepAuto2, &frame));
        QVERIFY(shown(frame.PanelColors, &frame));
        QVERIFY(!shown(frame.PanelColorUL, &frame));
        QVERIFY(!shown(frame.PanelColorNA, &frame));
        QVERIFY(!shown(frame.PanelColorBoth, &frame));
        QVERIFY(shown(frame.PanelColorIdle, &frame));
        QCOMPARE(frame.EditColorIdle->currentText(), QString("Blue")); // OSDP code 4
        // Green at index 1 is stored as OSDP colour 2 and also sets LED_SIT_IDLE in the green
        // function, with LedMode 128.
        frame.EditColorIdle->setCurrentIndex(1);                      // green
        frame.Controls2Config();
        QCOMPARE(int(frame.Config().OSDPIdleColor), 2);
        QVERIFY(frame.Config().LedFuncGrn & LED_SIT_IDLE);
        QCOMPARE(int(frame.Config().LedMode), 128);
    }

    // The model edited changes under a frame that is shown (a reader of the other kind
    // connects, the model follows it): the frame sends what the page without controls sends
    // for the same document, whether a refresh came in between or not.
    void ledFrameSendsAsHeadless_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("refresh");
        QTest::newRow("to OSDP") << 9 << 10 << false;
        QTest::newRow("to OSDP, refreshed") << 9 << 10 << true;
        QTest::newRow("from OSDP") << 10 << 9 << false;
        QTest::newRow("from OSDP, refreshed") << 10 << 9 << true;
        QTest::newRow("same kind") << 9 << 1 << true;
    }
    // Both pages load the same document under the model "before". Then model and type change to
    // "after", with or without a SetState refresh of the frame. Either way the frame's commands
    // and report must match the headless page's.
    void ledFrameSendsAsHeadless()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(bool, refresh);
        const QStringList doc{"[FrameLedCtrl]", "LedMode=0", "LedFuncGrn=3", "LedFuncRed=12", "LedFuncBlu=129",
                              "OSDPIdleColor=4", "LedDimming=40"};
        ReaderModel = uint8_t(before);
        TFrameLedCtrl frame;
        THeadlessPage headless(std::make_unique<TLedCtrlConfig>());
        loadIni(frame, doc);
        loadIni(headless, doc);
        // The chained assignment gives ReaderType and ReaderModel the same new value.
        ReaderModel = ReaderType = uint8_t(after);
        if (refresh)
            frame.SetState(0);
        frame.Controls2Config();
        headless.Controls2Config();
        QCOMPARE(writes(frame), writes(headless));
        QCOMPARE(frame.GetReportUse(), headless.GetReportUse());
        // And once more, after the frame showed the fields again.
        frame.Config2Controls();
        frame.Controls2Config();
        headless.Controls2Config();
        QCOMPARE(writes(frame), writes(headless));
    }

    // An OSDP idle colour without a colour of the table shows as no selection and stays.
    void ledOsdpIdleColorOutsideTable()
    {
        // OSDPIdleColor 9 matches no item, so the combo shows -1, and Controls2Config keeps 9
        // instead of reading the empty selection. Picking index 7 then stores 7.
        ReaderModel = 10;
        TFrameLedCtrl frame;
        loadIni(frame, {"[FrameLedCtrl]", "OSDPIdleColor=9"});
        QCOMPARE(frame.EditColorIdle->currentIndex(), -1);
        frame.Controls2Config();
        QCOMPARE(int(frame.Config().OSDPIdleColor), 9);
        frame.EditColorIdle->setCurrentIndex(7);
        frame.Controls2Config();
        QCOMPARE(int(frame.Config().OSDPIdleColor), 7);
    }

    // ---- Wiegand / magstripe -----------------------------------------------------------

    void selectorShowsChosenPage_data()
    {
        // flags joins the third byte of the two commands. Protocol 0 hides the page control but
        // keeps the Wiegand sheet current.
        QTest::addColumn<int>("protocol");
        QTest::addColumn<bool>("pages");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("flags");
        QTest::newRow("unconfigured") << 0 << false << "tsWiegand" << "0006";
        QTest::newRow("Wiegand") << 1 << true << "tsWiegand" << "0106";
        QTest::newRow("magstripe") << 2 << true << "tsMagstripe" << "0007";
    }
    void selectorShowsChosenPage()
    {
        QFETCH(int, protocol);
        QFETCH(bool, pages);
        QFETCH(QString, sheet);
        QFETCH(QString, flags);
        ReaderType = 9;
        ReaderModel = 9;
        TFrameWiegMags frame;
        frame.SetProtocol(2 - protocol); // start from another choice
        frame.SetProtocol(protocol);
        QCOMPARE(frame.Protocol(), protocol);
        QCOMPARE(shown(frame.PageControl1, &frame), pages);
        QCOMPARE(frame.PageControl1->currentWidget()->objectName(), sheet);
        frame.Controls2Config();
        // Exactly two commands go out. Characters 4-5 of each, its third byte, are joined and
        // compared with flags.
        const QStringList list = writes(frame);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].mid(4, 2) + list[1].mid(4, 2), flags);
    }

    void selectorReaderReportsBoth()
    {
        ReaderType = 9;
        TFrameWiegMags frame;
        const uint8_t w[] = {0x01}, m[] = {0x07};
        // Replies for 0x502 and 0x503 each carry one byte. Afterwards the Wiegand radio is
        // checked, and the second command's flag byte goes out as 06, as in the Wiegand row of
        // selectorShowsChosenPage.
        frame.OnReceive(0x502, "01", w, 1);
        frame.OnReceive(0x503, "07", m, 1);
        frame.Config2Controls();
        QVERIFY(frame.RadioWiegand->isChecked());
        frame.Controls2Config();
        QCOMPARE(writes(frame)[1].mid(4, 2), QString("06"));
    }

    // With an OSDP type and model the warning shows, and the page neither sends nor asks for
    // anything. Going back to model 9 and refreshing hides the warning again.
    void selectorOsdpWarning()
    {
        ReaderType = 10;
        ReaderModel = 10;
        TFrameWiegMags frame;
        frame.SetState(0);
        QVERIFY(shown(frame.LabelWarning, &frame));
        QCOMPARE(frame.LabelWarning->text(), QString("OSDP firmware doesn't support Wiegand / Magstripe"));
        QVERIFY(writes(frame).isEmpty());
        QStringList reads;
        frame.PrepareReceive(reads);
        QVERIFY(reads.isEmpty());
        ReaderModel = 9;
        frame.SetState(0);
        QVERIFY(!shown(frame.LabelWarning, &frame));
    }

    // A change on the Wiegand page re-applies the choice and notifies once, as this page.
    void selectorInnerChangeNotifiesOnce()
    {
        TFrameWiegMags frame;
        frame.SetProtocol(1);
        QList<IMyFrame *> senders;
        frame.SetOnUpdateUI([&](IMyFrame *sender) { senders << sender; });
        // The change on the inner Wiegand page is reported once, with the outer frame as sender,
        // and the preview gains the parity P at both ends.
        frame.FrameWiegand1->CheckAddParity->setChecked(true);
        QCOMPARE(senders, QList<IMyFrame *>{&frame});
        QCOMPARE(frame.FrameWiegand1->Label2->text(), QString("P NNNNNNNN...NNNNNNNN P"));
    }

    void wiegandPreviewAndPanels()
    {
        TFrameWiegMags frame;
        frame.SetProtocol(1);
        TFrameWiegand *w = frame.FrameWiegand1;
        QCOMPARE(w->Label2->text(), QString("NNNNNNNN...NNNNNNNN"));
        QCOMPARE(w->Label1->text(), QString("Wiegand X+0-bit (X=length of ID-number)"));
        QVERIFY(!shown(w->PanelDataSelect, &frame));
        QVERIFY(!shown(w->PanelFacilityCode, &frame));
        // Right alignment, 16 data bits, an 8-bit facility code and parity show both panels. The
        // preview has 8 F's and 16 N's between two P's, and the caption gives 16 + 8 + 2 parity =
        // 26 bits.
        w->EditDataAlign->setCurrentIndex(OUTPUT_ALIGN_RIGHT);
        w->EditDataLen->setValue(16);
        w->CheckAddFacilityCode->setChecked(true);
        w->EditFacilityCodeLen->setValue(8);
        w->CheckAddParity->setChecked(true);
        QVERIFY(shown(w->PanelDataSelect, &frame));
        QVERIFY(shown(w->PanelFacilityCode, &frame));
        QVERIFY(!shown(w->PanelPrefix, &frame));
        QCOMPARE(w->Label2->text(), QString("P FFFFFFFF NNNNNNNNNNNNNNNN P"));
        QCOMPARE(w->Label1->text(), QString("Wiegand 26-bit"));
        // Unchecking the prefix stores value and length 0, whatever its edits hold.
        w->CheckAddPrefix->setChecked(true);
        w->EditPrefix->setValue(1234);
        w->EditPrefixLen->setValue(12);
        w->CheckAddPrefix->setChecked(false);
        frame.Controls2Config();
        QCOMPARE(int(frame.Config().Wiegand().Prefix), 0);
        QCOMPARE(int(frame.Config().Wiegand().PrefixBitLength), 0);
        QCOMPARE(int(frame.Config().Wiegand().FacilityCodeBitLength), 8);
        // Left aligned with length 0 shows as complete next time.
        w->EditDataAlign->setCurrentIndex(OUTPUT_ALIGN_LEFT);
        w->EditDataLen->setValue(0);
        frame.Controls2Config();
        frame.Config2Controls();
        // Left alignment with length 0 is stored in a form that Config2Controls shows as Complete.
        // The prefix spin box goes up to 65535 and the length up to 255.
        QCOMPARE(w->EditDataAlign->currentIndex(), int(OUTPUT_ALIGN_COMPLETE));
        QCOMPARE(w->EditPrefix->maximum(), 65535);
        QCOMPARE(w->EditDataLen->maximum(), 255);
    }

    void magstripePanels()
    {
        TFrameWiegMags frame;
        frame.SetProtocol(2);
        TFrameMagstripe *m = frame.FrameMagstripe1;
        // The magstripe page starts with SSL and decimal conversion checked, and the data-select
        // panel hidden until an alignment other than Complete is chosen.
        QVERIFY(!shown(m->PanelDataSelect, &frame));
        QVERIFY(m->CheckAddSSL->isChecked());
        QVERIFY(m->CheckConvertToDecimal->isChecked());
        m->EditDataAlign->setCurrentIndex(OUTPUT_ALIGN_RIGHT);
        QVERIFY(shown(m->PanelDataSelect, &frame));
        m->EditDataLen->setValue(10);
        m->EditOffset->setValue(2);
        m->CheckAddClocks->setChecked(true);
        m->EditPrefix->setText("12ab");
        // Lengths typed in digits are stored in bits, four per digit: length 10 gives 40 and
        // offset 2 gives 8. Checking AddClocks stores 16 amble clocks, and the prefix is stored
        // upper-cased.
        frame.Controls2Config();
        const TMagstripeConfig &c = frame.Config().Magstripe();
        QCOMPARE(int(c.DataBitLength), 40);
        QCOMPARE(int(c.DataBitOffset), 8);
        QCOMPARE(int(c.AmbleClocks), 16);
        QCOMPARE(c.Prefix, QString("12AB"));
        // The second command is compared whole, with the prefix padded to its fixed field. The
        // edits take at most 16 prefix and 4 suffix characters.
        QCOMPARE(writes(frame)[1], QString("0503071000280804" "12AB000000000000" "00" "0000"));
        QCOMPARE(m->EditPrefix->maxLength(), 16);
        QCOMPARE(m->EditSuffix->maxLength(), 4);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this .cpp file.
ZTEST_REGISTER(TestFrameOutput)
#include "tst_frameoutput.moc"
