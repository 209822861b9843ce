// The technologies page as a person sees it: the round trip through the controls, warnings,
// rows that fold away, the state icon following the controls, and the switch.
#include "PageFixtures.h"
#include "TestRegistry.h"

#include "pages/UHeadlessPage.h"
#include "pages/ui/UConfigLowFreq.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

namespace {

// Height of every row of Panel13MHz that takes any room, by row.
QMap<int, int> rowHeights(TFrameLowFreq &frame)
{
    // Rows are measured through the grid's own cell geometry, not through the widgets in them, so
    // a row counts as shown only when the layout actually gives it height.
    auto *grid = qobject_cast<QGridLayout *>(frame.Panel13MHz->layout());
    // Let the changed rows reach the page's outer layouts, which give the grid its size.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QMap<int, int> heights;
    // Only column 0 is read, and a row of height 0 is left out of the map rather than stored as 0.
    // The callers can then compare against a map built from the expected rows alone.
    for (int row = 0; row < TFrameLowFreq::ROW_COUNT; ++row)
        if (int h = grid->cellRect(row, 0).height())
            heights[row] = h;
    return heights;
}

// Vertical offset of w's top-left corner in root's coordinates, so widgets sitting in different
// nested panels can be compared on one axis.
int topIn(QWidget *w, QWidget *root)
{
    return w->mapTo(root, QPoint(0, 0)).y();
}

} // namespace

// Each test builds its own TFrameLowFreq and drives it through its public controls. The reader
// globals (Connected, ReaderType, ReaderCapabilities, UserMode) are set directly by the cases that
// need them.
class TestFrameLowFreq : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function and before every data row, so globals set by
    // one row never carry into the next.
    void init() { ResetGlobals(); }

    // Every case from LowFreqCases runs twice: once with no reader and once with a connected
    // reader of type 1. A connected reader changes which controls the page shows (see
    // rowsFoldAway), so the round trip is checked in both layouts.
    void roundTripThroughControlsEqualsNormalize_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<bool>("connectedDx");
        for (const TLowFreqCase &c : LowFreqCases()) {
            QTest::newRow(c.name) << QString(c.ini) << false;
            QTest::newRow(QByteArray(c.name) + ", VOSK DX connected") << QString(c.ini) << true;
        }
    }
    // The expected fields are the loaded config passed through Normalize. Pushing the config into
    // the controls and reading it back must give exactly those fields, so any value the controls
    // cannot hold must be one that Normalize already changes.
    void roundTripThroughControlsEqualsNormalize()
    {
        QFETCH(QString, ini);
        QFETCH(bool, connectedDx);
        // The globals are set before the frame is built, so the frame exists only in the connected
        // situation of this row.
        if (connectedDx) {
            Connected = true;
            ReaderType = 1;
        }
        TFrameLowFreq frame;
        ApplyLowFreqIni(frame.Config(), ini);
        // The copy is taken before the controls are touched, so the comparison is against the
        // normalized raw loaded values, not against anything the controls produced.
        TLowFreqConfig expected = frame.Config();
        expected.Normalize();
        frame.Config2Controls();
        frame.Controls2Config();
        QCOMPARE(LowFreqFields(frame.Config()), LowFreqFields(expected));
    }

    // The same document sent by the GUI and by the command-line tool.
    void sameCommandsAsHeadlessPage_data()
    {
        QTest::addColumn<QString>("ini");
        for (const TLowFreqCase &c : LowFreqCases())
            QTest::newRow(c.name) << QString(c.ini);
    }
    // Reader type 10 is set before either page exists. Both pages then load the same saved text
    // and go through the same Config2Controls/Controls2Config pass, so any difference comes only
    // from how each page turns fields into commands, reports and state.
    void sameCommandsAsHeadlessPage()
    {
        QFETCH(QString, ini);
        ReaderType = 10;
        TFrameLowFreq frame;
        // The page without widgets owns its own TLowFreqConfig through the unique_ptr, separate
        // from the frame's config.
        THeadlessPage headless(std::make_unique<TLowFreqConfig>());
        TLowFreqConfig document;
        ApplyLowFreqIni(document, ini);
        // The document is saved once into an in-memory ini, and each page loads from that same
        // object, so both start from identical text.
        TMemIniFile F;
        document.SaveConfig(F);
        QList<QStringList> lists;
        // Each pass appends two lists: the transmit list, then the usage report with the state.
        // The frame's results land at indexes 0 and 1, and the headless page's at 2 and 3.
        for (IMyFrame *page : {static_cast<IMyFrame *>(&frame), static_cast<IMyFrame *>(&headless)}) {
            page->LoadConfig(F);
            page->Config2Controls();
            page->Controls2Config();
            // The list already holds one entry before PrepareTransmit, so both pages are also
            // compared on how they append to a list that is not empty.
            QStringList list{"042011"};
            page->PrepareTransmit(list);
            lists << list << QStringList{page->GetReportUse(), QString::number(page->GetState())};
        }
        // Index 0 against 2 compares the commands; the next line, 1 against 3, compares report and
        // state.
        QCOMPARE(lists[0], lists[2]);
        QCOMPARE(lists[1], lists[3]);
    }

    void warnings_data()
    {
        QTest::addColumn<int>("caps");
        QTest::addColumn<bool>("prox");
        QTest::addColumn<bool>("hidProx");
        QTest::addColumn<bool>("hf");
        // Each row gives a capability byte and which of the three warnings must show for it. With
        // 255 none of them shows.
        QTest::newRow("no reader yet") << 255 << false << false << false;
        QTest::newRow("0x06") << 0x06 << false << true << false;
        QTest::newRow("0x00") << 0x00 << true << false << true;
        QTest::newRow("0x16") << 0x16 << false << false << false;
        QTest::newRow("0x14") << 0x14 << false << false << true;
        QTest::newRow("0x12") << 0x12 << true << false << false;
    }
    void warnings()
    {
        QFETCH(int, caps);
        QFETCH(bool, prox);
        QFETCH(bool, hidProx);
        QFETCH(bool, hf);
        TFrameLowFreq frame;
        // The frame is sized and shown because isVisible is true only for widgets in a visible
        // window, and the placement check below needs real geometry.
        frame.resize(1000, 700);
        frame.show();
        ReaderCapabilities = uint8_t(caps);
        // The capability byte is written just above. SetState(0) is the call through which the
        // page is made to take it into account.
        frame.SetState(0);
        QCOMPARE(frame.LabelWarningProx->isVisible(), prox);
        QCOMPARE(frame.LabelWarningHIDProx->isVisible(), hidProx);
        QCOMPARE(frame.LabelWarning13MHz->isVisible(), hf);
        // The texts are checked even for hidden labels, so each label carries its fixed wording
        // whether or not it is shown.
        QCOMPARE(frame.LabelWarningProx->text(),
                 QString("Warning: reading PROX-LF cards not supported by VOSK Smart reader"));
        QCOMPARE(frame.LabelWarningHIDProx->text(),
                 QString("Warning: reading HID-PROX/AWID cards not supported by connected reader"));
        QCOMPARE(frame.LabelWarning13MHz->text(),
                 QString("Warning: reading 13 MHz cards not supported by connected reader"));

        // Each shown warning sits right above what it concerns.
        QCoreApplication::processEvents();
        // Each warning is paired with the control it must sit over. Hidden warnings are skipped
        // below since they take no place in the layout.
        const QList<QPair<QLabel *, QWidget *>> pairs{{frame.LabelWarningProx, frame.LabelProx},
                                                     {frame.LabelWarningHIDProx, frame.CheckHIDPROX},
                                                     {frame.LabelWarning13MHz, frame.Label13MHz}};
        for (const auto &[warning, control] : pairs) {
            if (!warning->isVisible())
                continue;
            // gap is the distance from the top of the warning down to the top of its control. It
            // must be at least the warning's own height, so the two do not overlap, and at most 40
            // pixels, so the control is still next to it. The failure message gives the label's
            // name and the gap.
            const int gap = topIn(control, &frame) - topIn(warning, &frame);
            QVERIFY2(gap >= warning->height() && gap <= 40, qPrintable(QString("%1: %2").arg(warning->objectName()).arg(gap)));
        }
    }

    // readerType -1 leaves the reset globals as they are, that is, no reader connected. rows lists
    // every row of Panel13MHz that must take room, and no other row may.
    void rowsFoldAway_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<int>("readerType"); // -1: not connected
        QTest::addColumn<QList<int>>("rows");
        using R = TFrameLowFreq;
        // These three rows are expected in every case. The other rows depend on the ini and on the
        // reader.
        const QList<int> base{R::ROW_VOSKCARD, R::ROW_ICLASS, R::ROW_ISO15693};
        QTest::newRow("defaults") << "" << -1 << base + QList<int>{R::ROW_FELICA, R::ROW_EMVCO};
        QTest::newRow("ISO15693 UID") << "EnableFlagsHF=4" << -1 << base + QList<int>{R::ROW_FELICA, R::ROW_EMVCO};
        // ISO15693 enabled with ReadMode 1 unfolds the block-count and first-block rows. With
        // ISO15693 off, as in the next row, ReadMode 2 leaves them folded.
        QTest::newRow("ISO15693 blocks")
            << "EnableFlagsHF=4;ReadMode=1" << -1
            << base + QList<int>{R::ROW_NROFBLOCKS, R::ROW_FIRSTBLOCK, R::ROW_FELICA, R::ROW_EMVCO};
        QTest::newRow("blocks without ISO15693") << "EnableFlagsHF=0;ReadMode=2" << -1
                                                 << base + QList<int>{R::ROW_FELICA, R::ROW_EMVCO};
        // The two no-reader EMVCo rows differ as follows: the AID row appears only in the
        // custom-select case, and the max-record and read-data rows appear only in the auto-select
        // case with a tag.
        QTest::newRow("EMVCo auto select with tag")
            << "EMV_Flags=163" << -1
            << base + QList<int>{R::ROW_FELICA, R::ROW_EMVCO, R::ROW_FILENO, R::ROW_SEARCHTAG, R::ROW_RECNO,
                                 R::ROW_MAXRECNO, R::ROW_READDATA};
        QTest::newRow("EMVCo custom select without tag")
            << "EMV_Flags=161;EMV_SearchTag=0" << -1
            << base + QList<int>{R::ROW_FELICA, R::ROW_EMVCO, R::ROW_AID, R::ROW_FILENO, R::ROW_SEARCHTAG,
                                 R::ROW_RECNO};
        QTest::newRow("EMVCo with a ZENTA connected")
            << "EMV_Flags=163" << 9
            << base + QList<int>{R::ROW_FELICA, R::ROW_EMVCO, R::ROW_FILENO, R::ROW_SEARCHTAG, R::ROW_RECNO,
                                 R::ROW_MAXRECNO, R::ROW_READDATA};
        // With a type-1 reader connected only the base rows remain, even though the EMVCo and HF
        // flags are set.
        QTest::newRow("EMVCo with a VOSK DX connected") << "EMV_Flags=163;EnableFlagsHF=132" << 1 << base;
    }
    void rowsFoldAway()
    {
        QFETCH(QString, ini);
        QFETCH(int, readerType);
        QFETCH(QList<int>, rows);
        if (readerType >= 0) {
            Connected = true;
            ReaderType = uint8_t(readerType);
        }
        TFrameLowFreq frame;
        frame.resize(1000, 700);
        frame.show();
        // The ini goes straight into the frame's config. It is Config2Controls that updates the
        // controls, and with them which rows are folded.
        ApplyLowFreqIni(frame.Config(), ini);
        frame.Config2Controls();
        // Every listed row must be exactly RowHeight tall, so the expected map holds RowHeight for
        // each listed row and nothing for the rest.
        QMap<int, int> expected;
        for (int row : rows)
            expected[row] = TFrameLowFreq::RowHeight;
        QCOMPARE(rowHeights(frame), expected);
        // The panel asks for the sum of its unfolded rows. For example, the defaults case with
        // five rows asks for 5 * RowHeight.
        QCOMPARE(frame.Panel13MHz->sizeHint().height(), int(rows.size()) * TFrameLowFreq::RowHeight);
        // FRowHeights still holds RowHeight for all ROW_COUNT rows, so folding a row does not
        // overwrite its stored height.
        QCOMPARE(frame.Rows13MHz.FRowHeights, QList<int>(TFrameLowFreq::ROW_COUNT, TFrameLowFreq::RowHeight));
        // Hidden on a connected VOSK reader: Felica, EMVCo and the iCLASS option.
        const bool zenta = readerType < 0 || readerType == 9;
        QCOMPARE(frame.CheckFelica->isVisible(), zenta);
        QCOMPARE(frame.CheckEMVCo->isVisible(), zenta);
    }

    // The iCLASS option edit follows the checkbox when no reader is connected. When connected,
    // type 10 keeps it and type 3 hides it even when checked.
    void iclassOption_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("readerType");
        QTest::addColumn<bool>("visible");
        QTest::newRow("unchecked") << false << -1 << false;
        QTest::newRow("not connected") << true << -1 << true;
        QTest::newRow("ZENTA OSDP") << true << 10 << true;
        QTest::newRow("VOSK Smart") << true << 3 << false;
    }
    void iclassOption()
    {
        QFETCH(bool, checked);
        QFETCH(int, readerType);
        QFETCH(bool, visible);
        TFrameLowFreq frame;
        // The frame is shown before the globals change, so the SetState call below is what applies
        // the new reader.
        frame.show();
        if (readerType >= 0) {
            Connected = true;
            ReaderType = uint8_t(readerType);
        }
        frame.CheckICLASS->setChecked(checked);
        frame.SetState(0); // connect and disconnect reach the page this way
        QCOMPARE(frame.EditConfigICLASS->isVisible(), visible);
    }

    // With ISO15693 on and ReadMode 1, the block count may go up to 16.
    void blocksLimitFollowsReadMode()
    {
        TFrameLowFreq frame;
        frame.CheckISO15693->setChecked(true);
        frame.EditReadMode->setCurrentIndex(1);
        frame.EditNrOfBlocks->setValue(16);
        QCOMPARE(frame.EditNrOfBlocks->maximum(), 16);
        // Read mode 2 lowers the maximum to 14, and QSpinBox clamps the value 16 down to 14.
        frame.EditReadMode->setCurrentIndex(2);
        QCOMPARE(frame.EditNrOfBlocks->maximum(), 14);
        QCOMPARE(frame.EditNrOfBlocks->value(), 14);
        // The config stores one less than the control shows: 14 in the spin box becomes NrOfBlocks
        // 13. The minimum of 1 then maps to 0.
        frame.Controls2Config();
        QCOMPARE(int(frame.Config().NrOfBlocks), 13);
        QCOMPARE(frame.EditNrOfBlocks->minimum(), 1);
    }

    // With every checkbox cleared GetState gives 0; enabling one technology gives 1. GetState
    // reads the controls, not the fields.
    void stateAndUsageFollowTheControls()
    {
        TFrameLowFreq frame;
        for (QCheckBox *c : frame.findChildren<QCheckBox *>())
            c->setChecked(false);
        QCOMPARE(frame.GetState(), 0);
        frame.CheckEMVCo->setChecked(true);
        QCOMPARE(frame.GetState(), 1);
        // GetReportUse also reads the controls: right after the clicks it reports ICLASS,
        // ICLASSUID and EMVCO as 1. No Controls2Config has run, so Config() keeps EnableFlagsLF
        // 0x01 although every checkbox was cleared.
        frame.CheckICLASS->setChecked(true);
        frame.EditConfigICLASS->setCurrentIndex(1);
        QCOMPARE(frame.GetReportUse(),
                 QString("QB:0;TK40:0;EM4200:0;HIDPROX:0;AWID:0;VOSK:0;ICLASS:1;ICLASSUID:1;ISO15693:0;FELICA:0;EMVCO:1"));
        // The fields are still those of the last Controls2Config.
        QCOMPARE(int(frame.Config().EnableFlagsLF), 0x01);
    }

    // A real tag with the value-only choice gives 0xA7. Every other row gives 0xA3: a tag of "0"
    // counts like an empty one, and a complete-record read gives 0xA3 even with a tag.
    void searchTagZeroClearsTagOnly_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("readData");
        QTest::addColumn<int>("flags");
        QTest::newRow("tag, value only") << "5A" << 0 << 0xA7;
        QTest::newRow("tag, complete record") << "5A" << 1 << 0xA3;
        QTest::newRow("zero, value only") << "0" << 0 << 0xA3;
        QTest::newRow("empty, value only") << "" << 0 << 0xA3;
    }
    void searchTagZeroClearsTagOnly()
    {
        QFETCH(QString, tag);
        QFETCH(int, readData);
        QFETCH(int, flags);
        TFrameLowFreq frame;
        frame.CheckEMVCo->setChecked(true);
        frame.EditSearchTag->setText(tag);
        frame.EditReadData->setCurrentIndex(readData);
        frame.Controls2Config();
        QCOMPARE(int(frame.Config().EMV_Flags), flags);
    }

    // An AID with half a byte while EMVCo is off (its edit hidden): named with how to get to
    // it; shown, it is named plainly.
    void hiddenInvalidAIDSaysWhereItIs()
    {
        UserMode = 1;
        TFrameLowFreq frame;
        frame.CheckEMVCo->setChecked(true);
        frame.EditSelectAID->setCurrentIndex(1);
        frame.EditAID->setText("ABC");
        // While the AID edit is visible, the reason given is the plain one about hex digits.
        QList<TInvalidField> invalid = frame.InvalidFields();
        QCOMPARE(invalid.size(), 1);
        QCOMPARE(invalid.first().Reason, QString("an odd number of hex digits (whole bytes only)"));
        // Unchecking EMVCo hides the edit, but the same field is still reported, under key
        // EMV_AID. Its reason now ends with how to make the edit visible again.
        frame.CheckEMVCo->setChecked(false);
        invalid = frame.InvalidFields();
        QCOMPARE(invalid.size(), 1);
        QCOMPARE(invalid.first().Key, QString("EMV_AID"));
        QVERIFY2(invalid.first().Reason.endsWith(
                     "the page does not show it now: check \"Enable EMVCo\" and choose \"Custom select\" to see it"),
                 qPrintable(invalid.first().Reason));
    }

    // An AID typed with half a byte goes into a document as typed, not as the half byte filled
    // up with a zero; loaded again, the page holds it marked (red, named) until it is edited.
    void halfByteAIDKeptAsTyped()
    {
        UserMode = 1;
        TFrameLowFreq frame;
        frame.CheckEMVCo->setChecked(true);
        frame.EditSelectAID->setCurrentIndex(1);
        frame.EditAID->setText("ABC");
        // SaveConfig writes the edit's text as typed, so the ini holds ABC and not a padded form
        // of it.
        TMemIniFile F;
        frame.SaveConfig(F);
        QCOMPARE(F.ReadString("FrameLowFreq", "EMV_AID", {}), QString("ABC"));

        // A second frame loaded from that ini keeps ABC through the full round trip. It marks the
        // edit with a background colour and reports exactly one invalid field, whose value is ABC.
        TFrameLowFreq again;
        again.LoadConfig(F);
        again.Config2Controls();
        again.Controls2Config();
        QVERIFY(again.EditAID->styleSheet().contains("background-color"));
        QCOMPARE(again.InvalidFields().size(), 1);
        QCOMPARE(again.InvalidFields().first().Value, QString("ABC"));
        // Saving again from the second frame still writes ABC, so the half byte survives any
        // number of load/save cycles.
        TMemIniFile G;
        again.SaveConfig(G);
        QCOMPARE(G.ReadString("FrameLowFreq", "EMV_AID", {}), QString("ABC"));
        // Typing a whole number of bytes clears both the mark and the invalid list at once,
        // without a Controls2Config.
        again.EditAID->setText("ABCD");
        QVERIFY(again.InvalidFields().isEmpty());
        QVERIFY(again.EditAID->styleSheet().isEmpty());
    }

    // SetState(128) switches the page off: state 0 and every checkbox cleared. SetState(129)
    // switches it on again and brings back the checked set that was loaded before the switch, not
    // the cleared one.
    void switchOffAndOnKeepsEdits()
    {
        TFrameLowFreq frame;
        ApplyLowFreqIni(frame.Config(), "EnableFlagsLF=9;EnableFlagsHF=160;EMV_Flags=163");
        frame.Config2Controls();
        frame.SetState(128);
        QCOMPARE(frame.GetState(), 0);
        for (QCheckBox *c : frame.findChildren<QCheckBox *>())
            QVERIFY2(!c->isChecked(), qPrintable(c->objectName()));
        frame.EditFirstBlock->setValue(77); // an edit while off, not yet taken into the fields
        // The value typed while the page was off survives the switch back on and reaches the
        // fields: FirstBlock is 77 both in the edit and in the config.
        frame.SetState(129);
        QVERIFY(frame.CheckOrvanQB->isChecked() && frame.CheckHIDPROX->isChecked());
        QVERIFY(frame.CheckVOSKCARD->isChecked() && frame.CheckFelica->isChecked());
        QVERIFY(frame.CheckEMVCo->isChecked());
        QVERIFY(!frame.CheckEM4200->isChecked() && !frame.CheckICLASS->isChecked());
        QCOMPARE(frame.EditFirstBlock->value(), 77);
        QCOMPARE(int(frame.Config().FirstBlock), 77);
    }

    // Controls are looked up by object name, so a renamed widget fails with its name in the
    // message instead of crashing on a null pointer.
    void controlsCarryTheirCaptions()
    {
        TFrameLowFreq frame;
        const QList<QPair<const char *, const char *>> checks{
            {"CheckOrvanQB", "Enable Orvan QB"},     {"CheckOrvanTK40", "Enable Orvan TK40"},
            {"CheckEM4200", "Enable EM4200"},        {"CheckHIDPROX", "Enable HID-PROX"},
            {"CheckAWID", "Enable AWID Proximity"},  {"CheckVOSKCARD", "Enable VOSK Card"},
            {"CheckICLASS", "Enable HID iCLASS"},    {"CheckISO15693", "Enable ISO15693"},
            {"CheckFelica", "Enable Sony Felica"},   {"CheckEMVCo", "Enable EMVCo"}};
        for (const auto &[name, text] : checks) {
            auto *c = frame.findChild<QCheckBox *>(name);
            QVERIFY2(c, name);
            QCOMPARE(c->text(), QString(text));
        }
        // Returns the item texts of the named combo box, or an empty list when no combo has that
        // name, so a missing combo shows up as a failed comparison.
        auto items = [&](const char *name) {
            QStringList l;
            auto *c = frame.findChild<QComboBox *>(name);
            for (int i = 0; c && i < c->count(); ++i)
                l << c->itemText(i);
            return l;
        };
        QCOMPARE(items("EditConfigICLASS"), (QStringList{"Read access control ID", "Read UID"}));
        QCOMPARE(items("EditReadMode"),
                 (QStringList{"Read UID", "Read multiple blocks", "Read UID + Read multiple blocks"}));
        QCOMPARE(items("EditSelectAID"), (QStringList{"Auto select (PPSE)", "Custom select"}));
        QCOMPARE(items("EditReadData"), (QStringList{"Only search tag value", "Complete record"}));
        // 24 hex digits make twelve bytes, the longest AID the edit accepts.
        QCOMPARE(frame.EditAID->maxLength(), 24);
        QCOMPARE(frame.EditSearchTag->maxLength(), 4);
        QCOMPARE(frame.EditFileNo->maximum(), 31);
        QCOMPARE(frame.ComponentName(), QString("FrameLowFreq"));
        QCOMPARE(frame.LabelProx->text(), QString("Enable reading PROX-LF cards (120/125 kHz)"));
        QCOMPARE(frame.Label13MHz->text(), QString("Enable reading 13 MHz cards"));
    }

    // The callback must fire once per user change, with this frame as the sender. A refresh
    // through SetState(0) must not fire it.
    void changeNotification()
    {
        TFrameLowFreq frame;
        int calls = 0;
        frame.SetOnUpdateUI([&](IMyFrame *sender) {
            QCOMPARE(sender, static_cast<IMyFrame *>(&frame));
            ++calls;
        });
        frame.CheckAWID->click();
        QCOMPARE(calls, 1);
        frame.EditAID->setText("A0");
        QCOMPARE(calls, 2);
        frame.SetState(0);
        QCOMPARE(calls, 2);
    }

    // Three hex digits give the edit a style sheet; four clear it again.
    void oddAIDMarked()
    {
        TFrameLowFreq frame;
        frame.EditAID->setText("A00");
        QVERIFY(!frame.EditAID->styleSheet().isEmpty());
        frame.EditAID->setText("A000");
        QVERIFY(frame.EditAID->styleSheet().isEmpty());
    }

    // An AID of half a byte is drawn red and named, so that a send refuses it instead of
    // sending "ABC" as the two bytes AB 0C; a whole AID is neither.
    void invalidAIDNamed_data()
    {
        // An empty AID and one of 24 F's count as valid. Any odd digit count is invalid, down to a
        // single digit.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("invalid");
        QTest::newRow("odd") << "ABC" << true;
        QTest::newRow("one digit") << "A" << true;
        QTest::newRow("two bytes") << "ABCD" << false;
        QTest::newRow("twelve bytes") << QString(24, 'F') << false;
        QTest::newRow("empty") << "" << false;
    }

    // Controls2Config runs before the check, so the invalid field found must name the page "OTHER
    // ID TYPES", the field "AID" and the text exactly as typed.
    void invalidAIDNamed()
    {
        QFETCH(QString, text);
        QFETCH(bool, invalid);
        TFrameLowFreq frame;
        frame.EditAID->setText(text);
        frame.Controls2Config();
        const QList<TInvalidField> found = frame.InvalidFields();
        QCOMPARE(!frame.EditAID->styleSheet().isEmpty(), invalid);
        QCOMPARE(found.size(), invalid ? 1 : 0);
        if (invalid) {
            QCOMPARE(found.first().Page, QString("OTHER ID TYPES"));
            QCOMPARE(found.first().Field, QString("AID"));
            QCOMPARE(found.first().Value, text);
        }
    }

    // What a document offered that the fields could not take is shown as the kept value once
    // the controls are taken in: the controls are what goes out, and they are valid.
    void controlsReplaceUnusableLoadedValues()
    {
        // ReadMode "x" cannot be used, so LoadConfig alone lists it as invalid. After the controls
        // are filled and read back, the list is empty because the value now comes from a valid
        // control.
        TFrameLowFreq frame;
        TMemIniFile F;
        F.SetStrings({"[FrameLowFreq]", "ReadMode=x"});
        frame.LoadConfig(F);
        QCOMPARE(frame.InvalidFields().size(), 1);
        frame.Config2Controls();
        frame.Controls2Config();
        QVERIFY(frame.InvalidFields().isEmpty());
    }

    // ZENTA_SCREENSHOT_DIR=<dir> keeps a picture of the page for a look by eye.
    void screenshot()
    {
        // Without the variable the test is skipped, so ordinary runs write no file.
        const QString dir = qEnvironmentVariable("ZENTA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("ZENTA_SCREENSHOT_DIR not set");
        TFrameLowFreq frame;
        ApplyLowFreqIni(frame.Config(), "EnableFlagsHF=172;ReadMode=2;EMV_Flags=161;EMV_AIDLen=7;"
                                        "EMV_AID=A0000000041010");
        frame.Config2Controls();
        // The capabilities are set after the controls and before SetState, so the picture shows
        // the same warnings as the "0x06" warnings row: only the HID-PROX one.
        ReaderCapabilities = 0x06;
        frame.SetState(0);
        frame.resize(1000, 700);
        frame.show();
        QCoreApplication::processEvents();
        QVERIFY(frame.grab().save(QDir(dir).filePath("framelowfreq.png")));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this .cpp file.
ZTEST_REGISTER(TestFrameLowFreq)
#include "tst_framelowfreq.moc"
