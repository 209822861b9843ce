// The page contract without a window: the shared 13.56 MHz byte across several pages, pages
// without a switch, group-limited commands, which replies reach the fields, the INI helpers,
// the headless page and the placeholder page.
#include "PageFixtures.h"
#include "TestRegistry.h"

#include "pages/UCompositeModel.h"
#include "pages/UEmptyPage.h"
#include "pages/UHeadlessPage.h"

#include <QtTest>
#include <memory>
#include <vector>

namespace {

// Three pages in page order that own bits of the shared byte, as the main window holds them:
// an NFC-like page (0x10), a MIFARE-like page (0x01), then the technologies page.
struct TPageSet {
    // The pages are in page order. The tests rely on nfc, mifare and lowFreq pointing at the
    // models these pages use: they set fields through the pointers and read the result through the
    // pages.
    std::vector<std::unique_ptr<THeadlessPage>> pages;
    TFakeHFModel *nfc;
    TFakeHFModel *mifare;
    TLowFreqConfig *lowFreq;

    TPageSet()
    {
        auto a = std::make_unique<TFakeHFModel>("FrameNFC", 0x10, "0480", "0481");
        auto b = std::make_unique<TFakeHFModel>("FrameMifare", 0x01, "0410", "0411");
        auto c = std::make_unique<TLowFreqConfig>();
        nfc = a.get();
        mifare = b.get();
        lowFreq = c.get();
        pages.push_back(std::make_unique<THeadlessPage>(std::move(a)));
        pages.push_back(std::make_unique<THeadlessPage>(std::move(b)));
        pages.push_back(std::make_unique<THeadlessPage>(std::move(c)));
    }
    QStringList readList()
    {
        // Two unrelated codes come first, so the index of 0420 includes them.
        QStringList list{"0102", "0103"};
        for (auto &p : pages)
            p->PrepareReceive(list);
        return list;
    }
    QStringList sendList()
    {
        QStringList list;
        // Every page runs Controls2Config before any transmit, so each model holds what its
        // controls would before the merged list is built.
        for (auto &p : pages)
            p->Controls2Config();
        for (auto &p : pages)
            p->PrepareTransmit(list);
        return list;
    }
};

// Keeps the matches in their order in the list.
QStringList commandsStartingWith(const QStringList &list, const QString &prefix)
{
    QStringList out;
    for (const QString &c : list)
        if (c.startsWith(prefix))
            out << c;
    return out;
}

} // namespace

// A page declared only by tables: a byte and a word, one command carrying both.
class TDeclaredModel : public TConfigModel {
public:
    // InitConfig(true) runs in the constructor, so the fields start at their table defaults (Value
    // 7, Word 0x1234) instead of 0.
    TDeclaredModel(const QString &section, int code) : FSection(section), FCode(code) { InitConfig(true); }
    uint8_t Value = 0;
    uint16_t Word = 0;
    QString ComponentName() const override { return FSection; }
    std::unique_ptr<TConfigModel> Clone() const override { return std::make_unique<TDeclaredModel>(*this); }
    QList<TFieldSpec> Fields() const override
    {
        return {TFieldSpec::Number(&TDeclaredModel::Value, "Value", "Value", 7, 0, 100),
                TFieldSpec::Number(&TDeclaredModel::Word, "Word", "Word", 0x1234)};
    }
    // One command whose field list, Value then Word, builds the write, as in 0520071234, and also
    // reads replies in the same order.
    QList<TCommandSpec> Commands() const override { return {{FCode, {}, {{"Value"}, {"Word"}}}}; }

private:
    QString FSection;
    int FCode;
};

// The output protocol page's shape: a page that only holds others.
class TOuterModel : public TCompositeModel {
public:
    // The outer page only names itself and clones; its fields, commands and sections come from
    // TCompositeModel and its inner pages.
    QString ComponentName() const override { return QStringLiteral("FrameWiegMags"); }
    std::unique_ptr<TConfigModel> Clone() const override { return std::make_unique<TOuterModel>(*this); }
};

class TestConfigModel : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetGlobals(); }

    void readListHoldsSharedByteOnce_data()
    {
        QTest::addColumn<int>("readerType");
        QTest::newRow("no reader") << 0;
        QTest::newRow("VOSK DX") << 1;
        QTest::newRow("ZENTA") << 9;
    }
    void readListHoldsSharedByteOnce()
    {
        QFETCH(int, readerType);
        ReaderType = uint8_t(readerType);
        TPageSet set;
        const QStringList list = set.readList();
        // Three pages own the shared byte, but its read appears only once.
        QCOMPARE(list.count("0420"), 1);
        // Where the first owning page put it: right after that page's own read commands.
        QCOMPARE(list.indexOf("0420"), readerType == 9 ? 4 : 3);
    }

    void sendListMergesSharedByte_data()
    {
        QTest::addColumn<int>("nfcBits");
        QTest::addColumn<int>("mifareBits");
        QTest::addColumn<QString>("lowFreqIni");
        QTest::addColumn<QString>("expected");
        // The byte is the OR of each page's own bits. The rows show the technologies page keeps
        // the mask 0xAC: 0xFF from all three pages gives 0x10 | 0x01 | 0xAC = 0xBD. With 0xEE,
        // 0xFE and 83 (0x53), no page's own bit is set, so the result is 00.
        QTest::newRow("all three on") << 0x10 << 0x01 << "" << "042031";
        QTest::newRow("all off") << 0 << 0 << "EnableFlagsHF=0" << "042000";
        QTest::newRow("only technologies") << 0 << 0 << "EnableFlagsHF=172" << "0420AC";
        // Each page keeps only its own bits, whatever the last reply put into its copy.
        QTest::newRow("foreign bits dropped") << 0xFF << 0xFF << "EnableFlagsHF=255" << "0420BD";
        QTest::newRow("foreign bits, pages off") << 0xEE << 0xFE << "EnableFlagsHF=83" << "042000";
    }
    void sendListMergesSharedByte()
    {
        QFETCH(int, nfcBits);
        QFETCH(int, mifareBits);
        QFETCH(QString, lowFreqIni);
        QFETCH(QString, expected);
        TPageSet set;
        set.nfc->_EnableFlagsHF = uint8_t(nfcBits);
        set.mifare->_EnableFlagsHF = uint8_t(mifareBits);
        ApplyLowFreqIni(*set.lowFreq, lowFreqIni);
        const QStringList list = set.sendList();
        QCOMPARE(commandsStartingWith(list, "0420"), QStringList{expected});
        // Placed after the commands of the last owning page in page order ("0440" is the
        // technologies page's first command, "0425" its next).
        QCOMPARE(list.indexOf(expected), list.indexOf(QRegularExpression("^0440..$")) + 1);
    }

    void sharedWriteTakesEarlierByte_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QStringList>("after");
        // The first earlier 0420 is removed, its byte is ORed with the flags, and the result is
        // appended at the end: 0x11 | 0x80 = 0x91. Lower-case digits are read as hex, and a
        // missing or invalid byte counts as 0. Only the first is taken: of 01 and 02, 01 is moved
        // and 02 stays.
        QTest::newRow("no earlier") << QStringList{"0410AA"} << 0x20 << QStringList{"0410AA", "042020"};
        QTest::newRow("earlier merged, moved to the end")
            << QStringList{"042011", "0410AA"} << 0x80 << QStringList{"0410AA", "042091"};
        QTest::newRow("lower-case digits") << QStringList{"04200f"} << 0x20 << QStringList{"04202F"};
        QTest::newRow("not hex counts as 0") << QStringList{"0420ZZ"} << 0x04 << QStringList{"042004"};
        QTest::newRow("bare code counts as 0") << QStringList{"0420"} << 0x08 << QStringList{"042008"};
        QTest::newRow("only the first is taken")
            << QStringList{"042001", "042002"} << 0x00 << QStringList{"042002", "042001"};
    }
    void sharedWriteTakesEarlierByte()
    {
        QFETCH(QStringList, before);
        QFETCH(int, flags);
        QFETCH(QStringList, after);
        QStringList list = before;
        TSharedHFModel::AppendSharedHFWrite(list, uint8_t(flags));
        QCOMPARE(list, after);
    }

    void sharedReplyStoredWholeByEveryOwner()
    {
        TPageSet set;
        const uint8_t reply[] = {0xB5};
        // Every owner stores the whole byte, foreign bits included.
        for (auto &p : set.pages)
            p->OnReceive(0x420, "B5", reply, 1);
        QCOMPARE(int(set.nfc->_EnableFlagsHF), 0xB5);
        QCOMPARE(int(set.mifare->_EnableFlagsHF), 0xB5);
        QCOMPARE(int(set.lowFreq->_EnableFlagsHF), 0xB5);
        // And the send list rebuilt from the pages' own bits gives the byte back.
        QCOMPARE(commandsStartingWith(set.sendList(), "0420"), QStringList{"0420B5"});
    }

    void pageWithoutSwitch()
    {
        THeadlessPage page(std::make_unique<TNoSwitchModel>());
        auto &model = static_cast<TNoSwitchModel &>(page.Model());
        model.Value = 0x42;
        // No state: 128, 129 and 0 all leave Value at 0x42, and the write is the code followed by
        // that value.
        QCOMPARE(page.GetState(), -1);
        for (int state : {128, 129, 0}) {
            page.SetState(state);
            QCOMPARE(int(model.Value), 0x42);
            QCOMPARE(page.GetState(), -1);
        }
        QStringList list;
        page.PrepareTransmit(list);
        QCOMPARE(list, QStringList{"050042"});
    }

    void groupLimitedCommands_data()
    {
        QTest::addColumn<int>("readerType");
        QTest::addColumn<bool>("zenta");
        // The four codes 0481, 0411, 0426 and 0427 appear exactly once in both lists for types 9
        // and 10. None appears for types 0, 1 and 8, or for an unknown type 11.
        QTest::newRow("none identified") << 0 << false;
        QTest::newRow("VOSK DX") << 1 << false;
        QTest::newRow("VOSK Smart TRAXID OSDP") << 8 << false;
        QTest::newRow("ZENTA") << 9 << true;
        QTest::newRow("ZENTA OSDP") << 10 << true;
        QTest::newRow("unknown type") << 11 << false;
    }
    void groupLimitedCommands()
    {
        QFETCH(int, readerType);
        QFETCH(bool, zenta);
        ReaderType = uint8_t(readerType);
        TPageSet set;
        const QStringList read = set.readList();
        const QStringList send = set.sendList();
        for (const QString &code : {"0481", "0411", "0426", "0427"}) {
            QCOMPARE(commandsStartingWith(read, code).size(), zenta ? 1 : 0);
            QCOMPARE(commandsStartingWith(send, code).size(), zenta ? 1 : 0);
        }
    }

    void whichRepliesReachTheFields_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<bool>("taken");
        // With the low part 0500 matched, high bits of 0x1000 or 0x8000 still reach the field,
        // while 0x5000 and 0x6000 do not. A code of -1 or a different low part leaves the default
        // of 7.
        QTest::newRow("plain") << 0x0500 << true;
        QTest::newRow("status 1") << 0x1500 << true;
        QTest::newRow("local notice") << 0x8500 << true;
        QTest::newRow("refused") << 0x5500 << false;
        QTest::newRow("failed") << 0x6500 << false;
        QTest::newRow("no code") << -1 << false;
        QTest::newRow("other code") << 0x0501 << false;
    }
    void whichRepliesReachTheFields()
    {
        QFETCH(int, cmd);
        QFETCH(bool, taken);
        TNoSwitchModel model;
        const uint8_t buf[] = {0x99};
        model.OnReceive(cmd, "99", buf, 1);
        QCOMPARE(int(model.Value), taken ? 0x99 : 7);
    }

    void badReplyBuffersAreHarmless()
    {
        TLowFreqConfig model;
        const QStringList before = LowFreqFields(model);
        // A null buffer with a positive length, a negative length and a length of 0 must all leave
        // the fields as they were.
        model.OnReceive(0x427, QString(), nullptr, 19);
        model.OnReceive(0x425, QString(), nullptr, -5);
        const uint8_t one[] = {0x03};
        model.OnReceive(0x427, "03", one, 0);
        QCOMPARE(LowFreqFields(model), before);
        // A length above the link's buffer is held to it, the reply is taken as far as it reaches.
        std::vector<uint8_t> big(ReplyBufferSize, 0x11);
        // The buffer is exactly ReplyBufferSize bytes long, so holding the length to that size
        // keeps the read inside it.
        model.OnReceive(0x440, QString(), big.data(), 100000);
        QCOMPARE(int(model.EnableFlagsLF), 0x11);
    }

    void iniValuesOutOfRangeKeepCurrent_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");
        // Decimal and $ hex are taken. Values of 300 and -1, non-numbers and empty text keep the
        // current value of 7.
        QTest::newRow("decimal") << "200" << 200;
        QTest::newRow("hex form") << "$1F" << 0x1F;
        QTest::newRow("above a byte") << "300" << 7;
        QTest::newRow("negative") << "-1" << 7;
        QTest::newRow("not a number") << "abc" << 7;
        QTest::newRow("empty") << "" << 7;
    }
    void iniValuesOutOfRangeKeepCurrent()
    {
        QFETCH(QString, value);
        QFETCH(int, expected);
        TMemIniFile F;
        F.SetStrings({"[FrameNoSwitch]", "Value=" + value});
        TNoSwitchModel model;
        model.LoadConfig(F);
        QCOMPARE(int(model.Value), expected);
    }

    // The one check of a field's text, for documents, loaded values and edits alike.
    void fieldAcceptsText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason"); // empty: accepted
        // A byte accepts 0 to 255 in decimal, $ or 0x form, with blanks around the number. A flag
        // takes any integer. Hex needs whole bytes, at most 4 here; it accepts empty text and
        // rejects blanks inside.
        QTest::newRow("byte 0") << "byte" << "0" << "";
        QTest::newRow("byte 255") << "byte" << "255" << "";
        QTest::newRow("byte hex form") << "byte" << "$FF" << "";
        QTest::newRow("byte 0x form, blanks") << "byte" << " 0x1F\t" << "";
        QTest::newRow("byte 256") << "byte" << "256" << "not a number from 0 to 255";
        QTest::newRow("byte -1") << "byte" << "-1" << "not a number from 0 to 255";
        QTest::newRow("byte empty") << "byte" << "" << "not a number";
        QTest::newRow("byte junk") << "byte" << "12a" << "not a number";
        QTest::newRow("byte control char") << "byte" << QStringLiteral("12\x01") << "not a number";
        QTest::newRow("word 65535") << "word" << "65535" << "";
        QTest::newRow("word 65536") << "word" << "65536" << "not a number from 0 to 65535";
        QTest::newRow("flag any number") << "flag" << "-7" << "";
        QTest::newRow("flag junk") << "flag" << "yes" << "not a number";
        QTest::newRow("hex empty") << "hex" << "" << "";
        QTest::newRow("hex 4 bytes") << "hex" << "a0B1c2D3" << "";
        QTest::newRow("hex odd") << "hex" << "ABC" << "an odd number of hex digits (whole bytes only)";
        QTest::newRow("hex junk") << "hex" << "AG" << "not hexadecimal";
        QTest::newRow("hex blank") << "hex" << "AB CD" << "not hexadecimal";
        QTest::newRow("hex 5 bytes") << "hex" << "0102030405" << "more than 4 bytes";
    }

    void fieldAcceptsText()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        const TFieldSpec f = kind == "byte"   ? TFieldSpec::Byte("K", "Field")
                             : kind == "word" ? TFieldSpec::Word("K", "Field")
                             : kind == "flag" ? TFieldSpec::Flag("K", "Field")
                                              : TFieldSpec::HexBytes("K", "Field", 4);
        // why starts as "unchanged", so the empty reason expected on success proves Accepts clears
        // it rather than leaving it.
        QString why = "unchanged";
        QCOMPARE(f.Accepts(text, &why), reason.isEmpty());
        QCOMPARE(why, reason);
    }

    // A headless page knows which values its document offered that it could not take (the
    // fields keep what they held), until something replaces them: defaults, or usable values.
    void headlessPageKnowsUnusableValues()
    {
        THeadlessPage page(std::make_unique<TLowFreqConfig>());
        TMemIniFile F;
        F.SetStrings({"[FrameLowFreq]", "EMV_AID=ABC", "ReadMode=9999", "EnableFlagsLF=3"});
        // EnableFlagsLF=3 is usable, so only two of the three values are reported.
        QCOMPARE(page.CheckConfig(F).size(), 2);
        page.LoadConfig(F);
        page.Controls2Config();
        const QList<TInvalidField> invalid = page.InvalidFields();
        QCOMPARE(invalid.size(), 2);
        // ReadMode comes first in the list, although the file gives EMV_AID first.
        QCOMPARE(invalid[0].Page, QString("OTHER ID TYPES"));
        QCOMPARE(invalid[0].Section, QString("FrameLowFreq"));
        QCOMPARE(invalid[0].Key, QString("ReadMode"));
        QCOMPARE(invalid[0].Field, QString("ISO15693 read mode"));
        QCOMPARE(invalid[0].Value, QString("9999"));
        QCOMPARE(invalid[1].Key, QString("EMV_AID"));
        QCOMPARE(invalid[1].Field, QString("AID"));
        QCOMPARE(InvalidFieldText(invalid[1]),
                 QString("page OTHER ID TYPES, field \"AID\" (EMV_AID=ABC): an odd number of hex digits (whole bytes only)"));

        // A later document with a usable AID replaces it; the read mode stays unusable.
        F.SetStrings({"[frameLOWFREQ]", "emv_aid=ABCD"});
        page.LoadConfig(F);
        QCOMPARE(page.InvalidFields().size(), 1);
        QCOMPARE(page.InvalidFields().first().Key, QString("ReadMode"));
        // Defaults replace everything.
        page.InitConfig(false);
        QVERIFY(page.InvalidFields().isEmpty());
    }

    // What a message shows of a value from a file: short, control characters by name.
    void invalidFieldTextIsSafe()
    {
        // The value holds ESC, DEL and 0x85, followed by 60 'x'.
        TInvalidField f{"P", "S", "K", "F", QStringLiteral("1\x1B[2J\x7F\x85") + QString(60, 'x'), "bad"};
        const QString text = InvalidFieldText(f);
        QVERIFY(!text.contains(QChar(0x1B)));
        QVERIFY(!text.contains(QChar(0x7F)));
        QVERIFY(!text.contains(QChar(0x85)));
        // ESC is shown as <ESC>, 0x7F and 0x85 as '?', and the long value is cut and ends with
        // "...".
        QVERIFY(text.contains("K=1<ESC>[2J??xxx"));
        QVERIFY(text.endsWith("x...): bad"));
    }

    // A page made of pages: its own fields and commands first, then every inner page in its
    // order, each in its own section; replies reach the inner pages; a clone is deep.
    void compositePage()
    {
        TOuterModel outer;
        outer.AddInner(std::make_unique<TDeclaredModel>("FrameWiegand", 0x520));
        outer.AddInner(std::make_unique<TDeclaredModel>("FrameMagstripe", 0x530));
        auto &wiegand = static_cast<TDeclaredModel &>(outer.Inner(0));
        auto &magstripe = static_cast<TDeclaredModel &>(outer.Inner(1));
        wiegand.Value = 1;
        // InitConfig on the outer page resets every inner page, so Value returns from 1 to 7.
        outer.InitConfig(true);
        QCOMPARE(int(wiegand.Value), 7);
        QCOMPARE(int(magstripe.Word), 0x1234);

        QStringList reads, writes;
        outer.PrepareReceive(reads);
        outer.PrepareTransmit(writes);
        QCOMPARE(reads, (QStringList{"0520", "0530"}));
        QCOMPARE(writes, (QStringList{"0520071234", "0530071234"}));

        const uint8_t reply[] = {0x11, 0xAB, 0xCD};
        outer.OnReceive(0x520, "11ABCD", reply, 3);
        // Two bytes are enough for Value but not for Word, which keeps 0x1234. The refused 0x5530
        // changes nothing.
        outer.OnReceive(0x530, "11AB", reply, 2); // too short for the word
        QCOMPARE(int(wiegand.Value), 0x11);
        QCOMPARE(int(wiegand.Word), 0xABCD);
        QCOMPARE(int(magstripe.Value), 0x11);
        QCOMPARE(int(magstripe.Word), 0x1234);
        outer.OnReceive(0x5530, "22", reply, 1); // refused: no data
        QCOMPARE(int(magstripe.Value), 0x11);

        magstripe.Value = 200;
        outer.Normalize();
        // Normalize holds Value to the 0 to 100 range from the field table: 200 gives 100.
        QCOMPARE(int(magstripe.Value), 100); // the control's range

        TMemIniFile F;
        outer.SaveConfig(F);
        // One section for each inner page and none for the outer page.
        QCOMPARE(F.ReadSections(), (QStringList{"FrameWiegand", "FrameMagstripe"}));
        auto copy = outer.Clone();
        auto &copied = static_cast<TOuterModel &>(*copy);
        // Changing the clone leaves the original's 0x11, so the inner pages were cloned too.
        static_cast<TDeclaredModel &>(copied.Inner(0)).Value = 99;
        QCOMPARE(int(wiegand.Value), 0x11);
        copied.InitConfig(true);
        // Loading the saved file brings back what the original held, including the normalized 100.
        copied.LoadConfig(F);
        QCOMPARE(int(static_cast<TDeclaredModel &>(copied.Inner(0)).Word), 0xABCD);
        QCOMPARE(int(static_cast<TDeclaredModel &>(copied.Inner(1)).Value), 100);

        TMemIniFile bad;
        bad.SetStrings({"[FrameMagstripe]", "Value=300"});
        const QList<TInvalidField> invalid = outer.CheckConfig(bad);
        QCOMPARE(invalid.size(), 1);
        QCOMPARE(invalid.first().Section, QString("FrameMagstripe"));
        // CheckConfig only reports the value. NoteLoadedValues records it on the page, and
        // ForgetInvalidValues clears the record.
        outer.NoteLoadedValues(bad);
        QCOMPARE(outer.InvalidFields().size(), 1);
        outer.ForgetInvalidValues();
        QVERIFY(outer.InvalidFields().isEmpty());
    }

    void headlessSaveWritesWhatTheControlsWouldHold()
    {
        auto model = std::make_unique<TFakeHFModel>("FrameMifare", 0x01, "0410", "0411");
        model->_EnableFlagsHF = 0xFF;
        THeadlessPage page(std::move(model));
        TMemIniFile F;
        page.SaveConfig(F);
        // The model holds 0xFF, but a save goes through what the controls would hold, so only the
        // page's own bit 0x01 is written.
        QCOMPARE(F.ReadInteger("FrameMifare", "EnableFlagsHF", -1), 0x01);
        QCOMPARE(page.ComponentName(), QString("FrameMifare"));
    }

    void headlessNotifyIsKeptButNotCalled()
    {
        THeadlessPage page(std::make_unique<TLowFreqConfig>());
        int calls = 0;
        // The handler is stored, but neither Config2Controls nor SetState calls it. The widget
        // frame, by contrast, notifies once per Config2Controls.
        page.SetOnUpdateUI([&](IMyFrame *) { ++calls; });
        QVERIFY(page.GetOnUpdateUI());
        page.Config2Controls();
        page.SetState(128);
        QCOMPARE(calls, 0);
    }

    void emptyPageTakesPartInNothing()
    {
        // ReaderType 9 turns on group-limited codes on other pages, yet this page still adds
        // nothing.
        ReaderType = 9;
        TEmptyPage page("FrameBarcode");
        QStringList read, send;
        page.PrepareReceive(read);
        page.PrepareTransmit(send);
        QVERIFY(read.isEmpty());
        QVERIFY(send.isEmpty());
        QCOMPARE(page.GetState(), -1);
        page.SetState(129);
        QCOMPARE(page.GetState(), -1);
        QCOMPARE(page.GetReportUse(), QString());
        TMemIniFile F;
        page.SaveConfig(F);
        QVERIFY(F.ReadSections().isEmpty());
        const uint8_t buf[] = {1};
        // A reply to the shared 0420, which other pages store, still leaves nothing to send or
        // save.
        page.OnReceive(0x420, "01", buf, 1);
        // Not even the shared byte, which other pages store: still nothing to send or save.
        page.PrepareTransmit(send);
        QVERIFY(send.isEmpty());
        page.SaveConfig(F);
        QVERIFY(F.ReadSections().isEmpty());
        QCOMPARE(page.ComponentName(), QString("FrameBarcode"));
    }
};

ZTEST_REGISTER(TestConfigModel)
#include "tst_configmodel.moc"
