// zentactl diff, new and show: the program itself against the reader simulator on a
// pseudo-terminal and real files.
#include "TestRegistry.h"

#include "FlowTestKit.h"
#include "app/UConfigFlows.h"
#include "app/UDocuments.h"
#include "app/UHeadlessPages.h"
#include "pages/UConfigWiegMags.h"
#include "pages/UHeadlessPage.h"
#include "util/UGlobals.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

TToolRun Run(const QStringList &args) { return RunTool(QStringLiteral("zentactl"), args); }

// The commands the simulator received (its --dump log) from the lock query on.
QStringList ReceivedFromLockQuery(QProcess &sim)
{
    QStringList commands;
    for (const QString &l : Logged(sim))
        commands << l.trimmed();
    const qsizetype first = commands.indexOf(QStringLiteral("01FE"));
    return first < 0 ? QStringList() : commands.mid(first);
}

// Sets ReadMode of the technologies page in document `path` to `value`.
void SetReadMode(const QString &path, int value)
{
    TScriptedPrompts prompts;
    TPromptsScope scope(&prompts);
    THeadlessPages pages;
    TConfigSession session;
    session.SetPages(pages.Pages(), pages.SettingsPage());
    session.InitAllPages(true);
    QVERIFY(LoadDocument(session, path, TDocumentSource::Chosen));
    auto &lf = static_cast<THeadlessPage *>(pages.Page(QStringLiteral("FrameLowFreq")))->Model();
    lf.FindField(QStringLiteral("ReadMode"))->Set(lf, value);
    QVERIFY(SaveDocument(session, path, TUnreadableFile::Replace));
}

// Sets, in document `path`, the Wiegand and the magstripe "Left aligned", prefix and suffix.
void SetBothOutputs(const QString &path)
{
    TScriptedPrompts prompts;
    TPromptsScope scope(&prompts);
    THeadlessPages pages;
    TConfigSession session;
    session.SetPages(pages.Pages(), pages.SettingsPage());
    session.InitAllPages(true);
    QVERIFY(LoadDocument(session, path, TDocumentSource::Chosen));
    auto &outputs = static_cast<TWiegMagsConfig &>(
        static_cast<THeadlessPage *>(pages.Page(QStringLiteral("FrameWiegMags")))->Model());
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
    QVERIFY(SaveDocument(session, path, TUnreadableFile::Replace));
}

} // namespace

class TestZentaCtlOffline : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (ToolProgram(QStringLiteral("zentactl")).isEmpty())
            QFAIL("zentactl is not built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
    }

    // new, then send: for every model the reader gets exactly what the pages send right after
    // connecting to a reader of that model.
    void newThenSendEveryModel_data()
    {
        QTest::addColumn<int>("model");
        for (int m = 1; m <= 10; ++m)
            QTest::newRow(qPrintable(QStringLiteral("type %1").arg(m))) << m;
    }

    void newThenSendEveryModel()
    {
        QFETCH(int, model);
        QTemporaryDir dir;
        const QString doc = dir.filePath(QStringLiteral("new.rcf"));
        TToolRun r = Run({"new", "--model", QString::number(model), "-o", doc});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));

        TReaderSimProcess sim;
        QVERIFY(sim.start({"--type", QString::number(model), "--dump"}));
        r = Run({"send", doc, "--port", sim.device()});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));

        TScriptedPrompts prompts;
        TPromptsScope scope(&prompts);
        ReaderType = ReaderModel = uint8_t(model);
        THeadlessPages pages;
        TConfigSession session;
        session.SetPages(pages.Pages(), pages.SettingsPage());
        session.InitAllPages(true);
        session.AllControls2Config();
        const QStringList expected = QStringList{"01FE"} + session.BuildSendList();
        ResetGlobals();
        QCOMPARE(ReceivedFromLockQuery(sim.process()), expected);
    }

    void newRefusesBadUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no model") << QStringList{"new", "-o", "x.rcf"};
        QTest::newRow("model 0") << QStringList{"new", "--model", "0", "-o", "x.rcf"};
        QTest::newRow("model 11") << QStringList{"new", "--model", "11", "-o", "x.rcf"};
        QTest::newRow("not a number") << QStringList{"new", "--model", "zenta", "-o", "x.rcf"};
        QTest::newRow("no output") << QStringList{"new", "--model", "9"};
        QTest::newRow("diff one file") << QStringList{"diff", "a.rcf"};
        QTest::newRow("diff three files") << QStringList{"diff", "a.rcf", "b.rcf", "c.rcf"};
        QTest::newRow("diff two files and a port") << QStringList{"diff", "a.rcf", "b.rcf", "--port", "/dev/null"};
        QTest::newRow("show nothing") << QStringList{"show"};
    }

    void newRefusesBadUsage()
    {
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        const TToolRun r = RunTool(QStringLiteral("zentactl"), args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.startsWith(QLatin1String("Error: ")), qPrintable(r.err));
    }

    // new does not put the defaults in place of an existing document without --force: the
    // file stays byte for byte; with --force it holds the defaults (a protected document).
    void newRefusesExistingDocument()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath(QStringLiteral("mine.rcf"));
        const QByteArray mine("[CustCodes]\r\nCustCode000=524331\r\n");
        {
            QFile f(doc);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(mine);
        }
        TToolRun r = Run({"new", "--model", "9", "-o", doc});
        QVERIFY2(r.exitCode != 0, qPrintable(r.out));
        QVERIFY2(r.err.contains(QLatin1String("--force")), qPrintable(r.err));
        {
            QFile f(doc);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), mine);
        }
        r = Run({"new", "--model", "9", "-o", doc, "--force"});
        QCOMPARE(r.exitCode, 0);
        QStringList lines;
        QString error;
        QVERIFY(ReadDocumentLines(doc, lines, error));
        QVERIFY(lines.contains(QStringLiteral("[FrameApplSettings]")));
    }

    // diff of two documents: 0 and nothing but the verdict when equal, 1 and the field with the
    // captions and both values when one differs.
    void diffDocuments()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.rcf"), b = dir.filePath("b.rcf");
        QCOMPARE(Run({"new", "--model", "9", "-o", a}).exitCode, 0);
        QCOMPARE(Run({"new", "--model", "9", "-o", b}).exitCode, 0);
        TToolRun r = Run({"diff", a, b});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.isEmpty());
        SetReadMode(b, 2);
        r = Run({"diff", a, b});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.out.contains("OTHER ID TYPES\n  ISO15693 read mode: 0 | 2\n"), qPrintable(r.out));
        QVERIFY(r.err.isEmpty());

    }

    // diff's exit codes mean one thing each: 1 only "they differ"; a document that is missing,
    // no file or damaged is trouble (2), as with diff(1), on either side.
    void diffTrouble_data()
    {
        QTest::addColumn<QString>("other");  // the second document, in the temporary folder
        QTest::addColumn<bool>("first");     // named first instead of second
        QTest::addColumn<QString>("errStart");
        QTest::newRow("missing") << "missing.rcf" << false << "Error: file \"";
        QTest::newRow("missing, first") << "missing.rcf" << true << "Error: file \"";
        QTest::newRow("a folder") << "folder.rcf" << false << "Error: file \"";
        QTest::newRow("damaged") << "damaged.rcf" << false << "Error: the encrypted file is damaged";
    }
    void diffTrouble()
    {
        QFETCH(QString, other);
        QFETCH(bool, first);
        QFETCH(QString, errStart);
        QTemporaryDir dir;
        const QString a = dir.filePath("a.rcf");
        QCOMPARE(Run({"new", "--model", "9", "-o", a}).exitCode, 0);
        QVERIFY(QDir(dir.path()).mkdir("folder.rcf"));
        {
            QFile f(dir.filePath("damaged.rcf"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("ENCRYPT\r\nnot the container\r\n");
        }
        const QString b = dir.filePath(other);
        const TToolRun r = Run(first ? QStringList{"diff", b, a} : QStringList{"diff", a, b});
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.startsWith(errStart), qPrintable(r.err));
    }

    // Fields of one page that share a caption are each listed: the Wiegand and the magstripe
    // "Left aligned" both, and a prefix and a suffix of each.
    void diffSameCaptionTwice()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.rcf"), b = dir.filePath("b.rcf");
        QCOMPARE(Run({"new", "--model", "9", "-o", a}).exitCode, 0);
        QCOMPARE(Run({"new", "--model", "9", "-o", b}).exitCode, 0);
        SetBothOutputs(b);
        const TToolRun r = Run({"diff", a, b});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QVERIFY2(r.out.contains("\nWIEGAND/MAGSTRIPE\n"), qPrintable(r.out));
        QVERIFY2(r.out.count("\n  Left aligned: off | on\n") == 2, qPrintable(r.out));
        QVERIFY2(r.out.contains("\n  Prefix: 0 | 5\n") && r.out.contains("\n  Suffix: 0 | 6\n"), qPrintable(r.out));
        QVERIFY2(r.out.contains("\n  Prefix: \"\" | \"12\"\n") && r.out.contains("\n  Suffix: \"\" | \"34\"\n"),
                 qPrintable(r.out));
    }

    // diff against the reader: the reader is read, never written; equal after a read into the
    // same document, the changed field after an edit.
    void diffAgainstReader()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath("reader.rcf");
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--password", "secret", "--dump"}));
        TToolRun r = Run({"read", "--port", sim.device(), "--password", "secret", "-o", doc});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));

        // The read left the reader unlocked: it does not ask for (and so never tells) its password.
        r = Run({"diff", doc, "--port", sim.device(), "--password", "secret"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QCOMPARE(r.out, QStringLiteral("The configurations are equal\n"));
        QVERIFY2(r.err.contains("Warning: the reader was unlocked already"), qPrintable(r.err));

        SetReadMode(doc, 2);
        r = Run({"diff", doc, "--port", sim.device(), "--password", "secret"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.out.contains(QStringLiteral("Differences (%1 | reader):\nOTHER ID TYPES\n  ISO15693 read mode: 2 | ")
                                    .arg(QDir::toNativeSeparators(doc))),
                 qPrintable(r.out));
        QVERIFY(!ReceivedFromLockQuery(sim.process()).contains(QStringLiteral("02F1")));

        // A locked reader learns the password from --password: the same one is no difference.
        TReaderSimProcess locked;
        QVERIFY(locked.start({"--password", "secret"}));
        r = Run({"diff", doc, "--port", locked.device(), "--password", "secret"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QVERIFY2(!r.out.contains("UnlockPassword") && r.out.count('\n') == 3, qPrintable(r.out));

        TReaderSimProcess another;
        QVERIFY(another.start({"--password", "secret"}));
        r = Run({"diff", doc, "--port", another.device()});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("Error: the reader's configuration is locked"), qPrintable(r.err));

        r = Run({"diff", doc, "--port", dir.filePath("no-such-port")});
        QCOMPARE(r.exitCode, 3);
    }

    // show: captions and values per page, no INI keys of declared fields, no password.
    void showSummary()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath("a.rcf");
        QCOMPARE(Run({"new", "--model", "9", "-o", doc}).exitCode, 0);
        const TToolRun r = Run({"show", doc});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains("OTHER ID TYPES\n"));
        QVERIFY(r.out.contains("  ISO15693 read mode: 0\n"));
        QVERIFY(!r.out.contains("ReadMode"));
        QVERIFY(r.out.contains("SETTINGS\n"));

        QCOMPARE(Run({"show", dir.filePath("none.rcf")}).exitCode, 1);
    }
};

ZTEST_REGISTER(TestZentaCtlOffline)
#include "tst_zentactl_offline.moc"
