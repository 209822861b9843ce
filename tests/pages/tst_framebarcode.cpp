// The barcode page as a person sees it: one start and one end option at a time, the edits
// beside the options that use them, the test panel, the switch and the warning.
#include "TestRegistry.h"

#include "pages/UHeadlessPage.h"
#include "pages/ui/UConfigBarcode.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QValidator>
#include <QtTest>

namespace {

QStringList sendList(IMyFrame &page)
{
    QStringList list;
    page.PrepareTransmit(list);
    return list;
}

int rowOf(QGridLayout *grid, QWidget *w)
{
    int row = -1, col = -1, rs = 0, cs = 0;
    grid->getItemPosition(grid->indexOf(w), &row, &col, &rs, &cs);
    return row;
}

} // namespace

class TestFrameBarcode : public QObject {
    Q_OBJECT
private slots:
    // Every barcode test starts from the reset globals with ReaderType 9, so each frame built
    // inside a test sees the same reader type.
    void init()
    {
        ResetGlobals();
        ReaderType = 9;
    }

    // Checking "Fixed offset" while the required prefix is checked unchecks both prefix
    // options; the optional prefix afterwards unchecks the offset.
    void optionExclusion()
    {
        // The start options (prefix, optional prefix, offset) exclude each other, and so do the
        // end options (suffix, optional suffix, data length); the test checks each clash in both
        // directions.
        TFrameBarcode frame;
        frame.CheckPrefix->setChecked(true);
        frame.CheckOffset->setChecked(true);
        QVERIFY(!frame.CheckPrefix->isChecked() && !frame.CheckPrefix2->isChecked() && frame.CheckOffset->isChecked());
        frame.CheckPrefix2->setChecked(true);
        QVERIFY(!frame.CheckOffset->isChecked() && frame.CheckPrefix2->isChecked());
        frame.CheckSuffix->setChecked(true);
        frame.CheckDataLen->setChecked(true);
        QVERIFY(!frame.CheckSuffix->isChecked() && frame.CheckDataLen->isChecked());
        frame.CheckSuffix2->setChecked(true);
        QVERIFY(!frame.CheckDataLen->isChecked() && frame.CheckSuffix2->isChecked());
        QVERIFY(frame.CheckPrefix2->isChecked()); // the groups are apart
    }

    // Each edit is shown beside the option that uses it.
    void editsFollowTheirOptions()
    {
        TFrameBarcode frame;
        // Until an option is checked, the edits stay hidden. isVisibleTo is used because the frame
        // is never shown, so plain isVisible would be false for every widget.
        QVERIFY(!frame.EditPrefix->isVisibleTo(&frame));
        QVERIFY(!frame.EditOffset->isVisibleTo(&frame));
        frame.CheckPrefix->setChecked(true);
        QVERIFY(frame.EditPrefix->isVisibleTo(&frame));
        QCOMPARE(rowOf(frame.FilterGrid, frame.EditPrefix), int(TFrameBarcode::ROW_PREFIX));
        // Checking the optional prefix does not add a second edit; the same EditPrefix moves to
        // that option's row, and the suffix edit moves the same way.
        frame.CheckPrefix2->setChecked(true);
        QCOMPARE(rowOf(frame.FilterGrid, frame.EditPrefix), int(TFrameBarcode::ROW_PREFIX2));
        frame.CheckSuffix2->setChecked(true);
        QCOMPARE(rowOf(frame.FilterGrid, frame.EditSuffix), int(TFrameBarcode::ROW_SUFFIX2));
        frame.CheckSuffix->setChecked(true);
        QCOMPARE(rowOf(frame.FilterGrid, frame.EditSuffix), int(TFrameBarcode::ROW_SUFFIX));
        // Data length takes the place of the suffix options, so the suffix edit hides and
        // EditDataLen shows.
        frame.CheckDataLen->setChecked(true);
        QVERIFY(!frame.EditSuffix->isVisibleTo(&frame));
        QVERIFY(frame.EditDataLen->isVisibleTo(&frame));
    }

    // The prefix edit takes at most eight characters of codes 1 to 255.
    void affixEditLimits()
    {
        TFrameBarcode frame;
        frame.CheckPrefix->setChecked(true);
        frame.EditPrefix->setFocus();
        // Eleven letters are typed and only the first eight are kept.
        QTest::keyClicks(frame.EditPrefix, "ABCDEFGHIJK");
        QCOMPARE(frame.EditPrefix->text(), QString("ABCDEFGH"));
        // U+20AC lies above 255 and U+0000 below 1, so either one makes the text invalid even
        // after a valid "A".
        for (const QString &bad : {QString("A") + QChar(0x20AC), QString("A") + QChar(0)}) {
            QString text = bad;
            int pos = 0;
            QCOMPARE(frame.EditSuffix->validator()->validate(text, pos), QValidator::Invalid);
        }
        // Latin-1 letters and signs up to U+00FF are accepted, so the limit is on the character
        // code, not on ASCII.
        QString latin1 = QString("\u00e4;#") + QChar(0xFF);
        int pos = 0;
        QCOMPARE(frame.EditSuffix->validator()->validate(latin1, pos), QValidator::Acceptable);
    }

    // The test panel runs the filter as the controls stand.
    void qrTestInThePanel()
    {
        TFrameBarcode frame;
        frame.CheckPrefix->setChecked(true);
        frame.EditPrefix->setText("ID=");
        // The required prefix is found after the leading "xx", and the result keeps only "1A2B",
        // without the prefix or the trailing ";".
        frame.EditTestQR->setText("xxID=1A2B;");
        QCOMPARE(frame.EditQRResult->text(), QString("1A2B"));
        // Without "ID=" the required prefix fails, and the panel shows the failure text instead of
        // a value.
        frame.EditTestQR->setText("1A2B");
        QCOMPARE(frame.EditQRResult->text(), QString("QR-code not read"));
        frame.CheckPrefix2->setChecked(true); // the prefix becomes optional
        QCOMPARE(frame.EditQRResult->text(), QString("1A2B"));
        // In the text format the value may hold a space and letters outside hex.
        frame.EditDataConvert->setCurrentIndex(QR_FORMAT_TEXT);
        frame.EditTestQR->setText("ID=visitor 17");
        QCOMPARE(frame.EditQRResult->text(), QString("visitor 17"));
    }

    // Typing a sample is no change of the configuration.
    void sampleIsNoEdit()
    {
        TFrameBarcode frame;
        // The counter stands for the window being told that the configuration changed. The sample
        // edit must not raise it, while an option box raises it once.
        int notified = 0;
        frame.SetOnUpdateUI([&](IMyFrame *) { ++notified; });
        frame.EditTestQR->setText("12AB");
        QCOMPARE(notified, 0);
        frame.CheckAIM->setChecked(true);
        QCOMPARE(notified, 1);
    }

    void testButtonAndTitle()
    {
        TFrameBarcode frame;
        QVERIFY(frame.PanelTest2->isVisibleTo(&frame));
        // The button folds and unfolds the test panel without touching UserMode.
        QTest::mouseClick(frame.PanelTestButton, Qt::LeftButton);
        QVERIFY(!frame.PanelTest2->isVisibleTo(&frame));
        QCOMPARE(int(UserMode), 0); // the button is not the title bar
        QTest::mouseClick(frame.PanelTestButton, Qt::LeftButton);
        QVERIFY(frame.PanelTest2->isVisibleTo(&frame));
        // A click two pixels inside the title's top right corner is what moves UserMode from 0 to
        // 1.
        QTest::mouseClick(frame.PanelTestTitle, Qt::LeftButton, {}, QPoint(frame.PanelTestTitle->width() - 2, 2));
        QCOMPARE(int(UserMode), 1);
    }

    void switchAndPanels()
    {
        TFrameBarcode frame;
        QVERIFY(frame.CheckEnabled->isChecked());
        frame.CheckAIM->setChecked(true);
        // With AIM on and the decimal format, the report-use string lists both, as QR:1;FMT:1.
        frame.EditDataConvert->setCurrentIndex(QR_FORMAT_DECIMAL);
        QCOMPARE(frame.GetReportUse(), QString("QR:1;FMT:1"));
        // State 128 turns the switch and AIM off, puts the format back to hex and hides both
        // panels.
        frame.SetState(128);
        QVERIFY(!frame.CheckEnabled->isChecked() && !frame.CheckAIM->isChecked());
        QCOMPARE(frame.EditDataConvert->currentIndex(), int(QR_FORMAT_HEX));
        QVERIFY(!frame.PanelBarcode->isVisibleTo(&frame));
        QVERIFY(!frame.PanelTest->isVisibleTo(&frame));
        // State 129 shows the barcode panel again, and the first command in the send list reflects
        // the switch.
        frame.SetState(129);
        QVERIFY(frame.PanelBarcode->isVisibleTo(&frame));
        QCOMPARE(sendList(frame).first(), QString("046001"));
    }

    void warningFollowsCapabilities()
    {
        TFrameBarcode frame;
        QVERIFY(!frame.LabelWarning->isVisibleTo(&frame));
        // The warning is expected only after SetState(0) has run with the new capability value.
        ReaderCapabilities = 0xF7;
        frame.SetState(0);
        QVERIFY(frame.LabelWarning->isVisibleTo(&frame));
    }

    // A document with both start options shows one of them, the one its start byte sends.
    void roundTripEqualsNormalize_data()
    {
        QTest::addColumn<QStringList>("ini");
        QTest::newRow("defaults") << QStringList{};
        // Both start options and the offset are set at once here, which the exclusive controls
        // can't show together; only one survives the trip.
        QTest::newRow("every option") << QStringList{"Prefix=AB", "EnablePrefix=1", "EnablePrefix2=1", "EnableOffset=1",
                                                     "Offset=200", "Suffix=C", "EnableSuffix=1", "EnableSuffix2=1"};
        // The prefix and suffix are longer than the eight characters the edit takes, and every
        // flag bit is set.
        QTest::newRow("long affixes") << QStringList{"Prefix=0123456789", "EnablePrefix=1", "Suffix=abcdefghij",
                                                     "EnableSuffix2=1", "BarcodeFlags=255"};
    }
    // Each row loads the same ini text into the widget frame and into a headless page that holds
    // only a TBarcodeConfig, then runs both through Config2Controls and Controls2Config. Equal
    // send lists mean the controls lose or change nothing that the model alone would keep.
    void roundTripEqualsNormalize()
    {
        QFETCH(QStringList, ini);
        TMemIniFile F;
        F.SetStrings(QStringList{"[FrameBarcode]"} + ini);
        TFrameBarcode frame;
        THeadlessPage headless(std::make_unique<TBarcodeConfig>());
        for (IMyFrame *page : {static_cast<IMyFrame *>(&frame), static_cast<IMyFrame *>(&headless)}) {
            page->LoadConfig(F);
            page->Config2Controls();
            page->Controls2Config();
        }
        QCOMPARE(sendList(frame), sendList(headless));
    }
};

ZTEST_REGISTER(TestFrameBarcode)
#include "tst_framebarcode.moc"
