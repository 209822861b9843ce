// Comparing configurations: equal ones, one field changed on every page, a section a document
// lacks, and the values as a person reads them.
#include "TestRegistry.h"

#include "FlowTestKit.h"

#include "app/UCompare.h"
#include "app/UConfigFlows.h"
#include "app/UDocuments.h"
#include "app/UHeadlessPages.h"
#include "link/USerialSettings.h"
#include "pages/UConfigModel.h"
#include "pages/UConfigWiegMags.h"
#include "pages/UCustCodes.h"
#include "pages/UIDSources.h"
#include "pages/UHeadlessPage.h"
#include "pages/UPageRegistry.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct TPagesUnderTest {
    THeadlessPages pages;
    TConfigSession session;
    TPagesUnderTest()
    {
        session.SetPages(pages.Pages(), pages.SettingsPage());
        session.InitAllPages(true);
    }
    TConfigModel &Model(const QString &section) { return static_cast<THeadlessPage *>(pages.Page(section))->Model(); }
    TConfigSide Side(const QString &name) { return ConfigSideFromPages(name, pages.Pages()); }
};

// A value of `f` other than the one `m` holds that its control could show; nothing when the
// field has no such value.
bool ChangeField(const TFieldSpec &f, TConfigModel &m)
{
    switch (f.Kind) {
    case TFieldSpec::Integer: {
        if (!f.Get || !f.Set)
            return false;
        const int low = std::max(f.Min, f.Low), high = std::min(f.Max, f.High);
        const int v = f.Get(m);
        const int other = v + 1 <= high ? v + 1 : v - 1;
        if (other < low || other > high)
            return false;
        f.Set(m, other);
        return true;
    }
    case TFieldSpec::Hex:
        if (!f.GetBytes || !f.SetBytes)
            return false;
        f.SetBytes(m, QByteArray(f.Max, char(0x5A)));
        return true;
    case TFieldSpec::Text:
        if (!f.GetText || !f.SetText || f.Max < 1)
            return false;
        f.SetText(m, QStringLiteral("A"));
        return f.GetText(m) == QLatin1String("A");
    }
    return false;
}

} // namespace

class TestCompare : public QObject {
    Q_OBJECT

    TScriptedPrompts prompts;
    TPromptsScope scope{&prompts};

private slots:
    void init()
    {
        ResetGlobals();
        ReaderType = ReaderModel = 9;
    }
    void cleanup() { ResetGlobals(); }

    void equalConfigurations()
    {
        TPagesUnderTest a, b;
        QVERIFY(CompareConfigs(a.Side("a"), b.Side("b")).isEmpty());
        QVERIFY(DifferencesText(a.Side("a"), b.Side("b"), {}).isEmpty());
    }

    // On every page, one changed field is one difference with the page's and the field's
    // captions and both values.
    void oneFieldOnEachPage_data()
    {
        QTest::addColumn<int>("category");
        for (const TPageInfo &info : PageRegistry())
            QTest::newRow(qPrintable(info.Caption)) << info.Category;
    }

    void oneFieldOnEachPage()
    {
        QFETCH(int, category);
        const TPageInfo *info = nullptr;
        for (const TPageInfo &i : PageRegistry())
            if (i.Category == category)
                info = &i;
        QVERIFY(info);
        TPagesUnderTest base;
        const TConfigSide before = base.Side("before");
        bool changed = false;
        for (const TFieldSpec &f : base.Model(info->Section).Fields()) {
            TPagesUnderTest edited;
            if (!ChangeField(f, edited.Model(info->Section)))
                continue;
            const TConfigSide after = edited.Side("after");
            const QList<TFieldDifference> diffs = CompareConfigs(before, after);
            // A value the page's own normalisation takes back is no change; try the next field.
            if (diffs.isEmpty())
                continue;
            QCOMPARE(diffs.size(), 1);
            const TFieldDifference &d = diffs.first();
            QCOMPARE(d.Category, category);
            QCOMPARE(d.Page, info->Caption);
            QCOMPARE(d.Section, info->Section);
            QCOMPARE(d.Key, f.Key);
            QCOMPARE(d.Field, f.Caption);
            QCOMPARE(d.Left, ShownValue(info->Section, f.Key, before.Ini.ReadString(info->Section, f.Key, {}), true));
            QCOMPARE(d.Right, ShownValue(info->Section, f.Key, after.Ini.ReadString(info->Section, f.Key, {}), true));
            QVERIFY(d.Left != d.Right);
            const QString text = DifferencesText(before, after, diffs);
            QVERIFY2(text.contains(info->Caption + '\n' + QStringLiteral("  ") + f.Caption + ": " + d.Left + " | " +
                                   d.Right + '\n'),
                     qPrintable(text));
            changed = true;
            break;
        }
        QVERIFY2(changed, "no declared field of the page could be changed");
    }

    // The Wiegand and the magstripe page both have a "Prefix", a "Suffix" and a "Left aligned"
    // on the one output page: when both differ, both are listed, each from its own section,
    // while the output page's Wiegand switch and the Wiegand page's own still make one line.
    void sameCaptionTwiceOnOnePage()
    {
        TPagesUnderTest base, edited;
        auto &outputs = static_cast<TWiegMagsConfig &>(edited.Model(QStringLiteral("FrameWiegMags")));
        outputs.ApplyProtocol(TWiegMagsConfig::PROTOCOL_WIEGAND);
        TWiegandConfig &w = outputs.Wiegand();
        w.DataBitLength = 32;
        w.DataAlignLeft = true;
        w.PrefixBitLength = 8;
        w.Prefix = 5;
        w.SuffixBitLength = 8;
        w.Suffix = 6;
        TMagstripeConfig &m = outputs.Magstripe();
        m.DataBitLength = 32;
        m.DataAlignLeft = true;
        m.Prefix = QStringLiteral("12");
        m.Suffix = QStringLiteral("34");
        const TConfigSide before = base.Side("before"), after = edited.Side("after");
        const QList<TFieldDifference> diffs = CompareConfigs(before, after);

        QStringList listed;
        for (const TFieldDifference &d : diffs) {
            QCOMPARE(d.Page, QStringLiteral("WIEGAND/MAGSTRIPE"));
            listed << d.Section + '/' + d.Key + ' ' + d.Field;
        }
        for (const QString &section : {QStringLiteral("FrameWiegand"), QStringLiteral("FrameMagstripe")}) {
            for (const QString &key : {QStringLiteral("DataAlignLeft"), QStringLiteral("Prefix"), QStringLiteral("Suffix")}) {
                const QString caption = key == QLatin1String("DataAlignLeft") ? QStringLiteral("Left aligned") : key;
                QVERIFY2(listed.contains(section + '/' + key + ' ' + caption), qPrintable(listed.join(" | ")));
            }
        }
        QCOMPARE(listed.filter(QStringLiteral(" Wiegand")).size(), 1);

        const QString text = DifferencesText(before, after, diffs);
        QCOMPARE(text.count(QStringLiteral("\n  Left aligned: off | on\n")), 2);
        QCOMPARE(text.count(QStringLiteral("\n  Wiegand: off | on\n")), 1);
    }

    // A document without a page's section counts as that page's defaults, and the heading says so.
    void missingSection()
    {
        QTemporaryDir dir;
        TPagesUnderTest pages;
        auto &lf = pages.Model(QStringLiteral("FrameLowFreq"));
        lf.FindField(QStringLiteral("ReadMode"))->Set(lf, 2);
        TMemIniFile ini = pages.Side("x").Ini;
        const QString full = dir.filePath("full.rcf"), partial = dir.filePath("partial.rcf");
        QString error;
        QVERIFY(WriteDocumentLines(full, ini.GetStrings(), error));
        ini.EraseSection(QStringLiteral("FrameLowFreq"));
        QVERIFY(WriteDocumentLines(partial, ini.GetStrings(), error));

        TConfigSide a, b;
        QVERIFY(ConfigSideFromDocument(full, a));
        QVERIFY(ConfigSideFromDocument(partial, b));
        QVERIFY(a.Missing.isEmpty());
        QCOMPARE(b.Missing, QStringList{"FrameLowFreq"});
        const QList<TFieldDifference> diffs = CompareConfigs(a, b);
        QCOMPARE(diffs.size(), 1);
        QCOMPARE(diffs.first().Field, QStringLiteral("ISO15693 read mode"));
        QCOMPARE(diffs.first().Left, QStringLiteral("2"));
        QCOMPARE(diffs.first().Right, QStringLiteral("0"));
        const QString text = DifferencesText(a, b, diffs);
        QVERIFY2(text.contains(QStringLiteral("section FrameLowFreq missing in %1, counted as the defaults").arg(b.Name)),
                 qPrintable(text));
        // The summary of the partial document names it too and shows the defaults.
        const QString summary = ConfigSummaryText(b);
        QVERIFY(summary.contains(QStringLiteral("counted as the defaults")));
        QVERIFY(summary.contains(QStringLiteral("  ISO15693 read mode: 0\n")));
        QVERIFY(!ConfigModified);
    }

    void shownValues_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("shown");
        QTest::newRow("small number") << "FrameLowFreq" << "ReadMode" << "2" << true << "2";
        QTest::newRow("option byte") << "FrameLowFreq" << "EMV_Flags" << "162" << true << "162 (0xA2)";
        QTest::newRow("word") << "FrameLowFreq" << "EMV_SearchTag" << "90" << true << "90 (0x005A)";
        QTest::newRow("spin box range") << "FrameLowFreq" << "EMV_FileNo" << "12" << true << "12";
        QTest::newRow("hex bytes") << "FrameLowFreq" << "EMV_AID" << "a0000000031010" << true << "A0000000031010";
        QTest::newRow("missing") << "FrameLowFreq" << "ReadMode" << "" << false << "(none)";
        QTest::newRow("password set") << "FrameApplSettings" << "UnlockPassword" << "secret" << true << "(set)";
        QTest::newRow("no password") << "FrameApplSettings" << "UnlockPassword" << "" << true << "(none)";
        QTest::newRow("undeclared text") << "FrameBluetooth" << "DeviceName" << "ZENTA" << true << "\"ZENTA\"";
    }

    void shownValues()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(bool, present);
        QFETCH(QString, shown);
        QCOMPARE(ShownValue(section, key, stored, present), shown);
    }

    // Two passwords that differ are listed without showing either.
    void passwordsDifferMasked()
    {
        TConfigSide a, b;
        a.Name = "a";
        b.Name = "b";
        a.Ini.WriteString("FrameApplSettings", "UnlockPassword", "one");
        b.Ini.WriteString("FrameApplSettings", "UnlockPassword", "two");
        const QList<TFieldDifference> diffs = CompareConfigs(a, b);
        QCOMPARE(diffs.size(), 1);
        const QString text = DifferencesText(a, b, diffs);
        QVERIFY(!text.contains("one") && !text.contains("two"));
        QVERIFY(text.contains("(set) | (set), different"));
    }
};

// Reading the reader for a comparison, on the real serial port against the simulator.
class TestCompareReader : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { ResetGlobals(); }

    // The reader's values arrive in pages of the comparison's own: the session's pages, their
    // edits and the modified flag stay; no "Done." is shown; the link's own reply handler is back.
    void readLeavesPagesAlone()
    {
        TFlowRig rig;
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("store.txt"));
        QFile f(state);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("044013\n");
        f.close();
        QVERIFY(rig.start({"--state", state}));
        rig.LowFreq().ReadMode = 3;
        ConfigModified = true;

        TConfigSide reader;
        QVERIFY(ReadReaderSide(&rig.link, reader));
        QCOMPARE(reader.Ini.ReadString("FrameLowFreq", "EnableFlagsLF", {}), QStringLiteral("19"));
        QCOMPARE(rig.LowFreq().ReadMode, uint8_t(3));
        QVERIFY(ConfigModified);
        QVERIFY2(rig.messages().isEmpty(), qPrintable(rig.messages().join('|')));
        QVERIFY(rig.link.Hooks.OnReceive);
        QVERIFY(!rig.written().contains(QStringLiteral("02F1")));
    }

    // Compare, then save: the reader holds other customer codes, another ID-source table and
    // another serial output than the window. The document saved after the comparison holds
    // the window's, and the program-wide list, table and serial settings that the ID list
    // reads are still the window's.
    void compareThenSaveKeepsWindowConfiguration()
    {
        TFlowRig rig;
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("store.txt"));
        QFile f(state);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("020C010800C8\n02300F0E0D0C0B0A09080706050403020100\n");
        f.close();
        QVERIFY(rig.start({"--state", state}));

        THeadlessPages window;
        TConfigSession session;
        session.SetPages(window.Pages(), window.SettingsPage());
        session.InitAllPages(true);
        TMemIniFile ini;
        ini.SetStrings({"[CustCodes]", "CustCode000=524331", "[FrameSerial]", "Prefix=W"});
        session.LoadAllPages(ini);
        QCOMPARE(CustCodeListText(CustCodeList), QStringLiteral("GF043"));

        TConfigSide reader;
        QVERIFY(ReadReaderSide(&rig.link, reader));
        QCOMPARE(reader.Ini.ReadInteger("CustCodes", "CustCode000", 0), 8 * 65536 + 200);
        QCOMPARE(reader.Ini.ReadInteger("IDSourceList", "IDSource000", -1), 15);
        QCOMPARE(CustCodeListText(CustCodeList), QStringLiteral("GF043"));
        QCOMPARE(IDSourceTableFind(0), 0);
        QCOMPARE(SerialSettings().Prefix, QStringLiteral("W"));

        const QString doc = dir.filePath(QStringLiteral("after.rcf"));
        QVERIFY(SaveDocument(session, doc));
        QStringList lines;
        QString error;
        QVERIFY(ReadDocumentLines(doc, lines, error));
        TMemIniFile saved;
        saved.SetStrings(lines);
        QCOMPARE(saved.ReadSection("CustCodes"), QStringList{"CustCode000"});
        QCOMPARE(saved.ReadInteger("CustCodes", "CustCode000", 0), 8 * 65536 + 43);
        QCOMPARE(saved.ReadInteger("IDSourceList", "IDSource000", -1), 0);
        QCOMPARE(saved.ReadString("FrameSerial", "Prefix", QString()), QStringLiteral("W"));
    }

    void readFailsWithoutPassword()
    {
        TFlowRig rig;
        QVERIFY(rig.start({"--password", "secret"}));
        TConfigSide reader;
        QVERIFY(!ReadReaderSide(&rig.link, reader));
    }
};

ZTEST_REGISTER(TestCompare)
ZTEST_REGISTER(TestCompareReader)
#include "tst_compare.moc"
