// zentactl read, send, decrypt and encrypt: the program itself against the reader simulator on a
// pseudo-terminal and real files.
#include "TestRegistry.h"

#include "FlowTestKit.h"
#include "app/UDocuments.h"
#include "app/UHeadlessPages.h"
#include "util/UGlobals.h"
#include "util/UWin1252.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

TToolRun Run(const QStringList &args) { return RunTool(QStringLiteral("zentactl"), args); }

// The commands the simulator received (its --dump log): with `fromLockQuery` from the first
// "01FE" on (the configuration flow after the identification), otherwise all of them.
QStringList Received(QProcess &sim, bool fromLockQuery = true)
{
    QTest::qWait(100);
    QStringList commands;
    const QStringList lines = QString::fromLocal8Bit(sim.readAllStandardError()).split('\n');
    for (const QString &l : lines) {
        const qsizetype at = l.indexOf(QLatin1String("< "));
        if (at >= 0 && l.startsWith(QLatin1String("readersim:")))
            commands << l.mid(at + 2).trimmed();
    }
    const qsizetype first = commands.indexOf(QStringLiteral("01FE"));
    return fromLockQuery ? (first < 0 ? QStringList() : commands.mid(first)) : commands;
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A document with settings that differ from the defaults, written by the tool's own save.
void WriteSampleDocument(const QString &path)
{
    TScriptedPrompts prompts;
    TPromptsScope scope(&prompts);
    THeadlessPages pages;
    TConfigSession session;
    session.SetPages(pages.Pages(), pages.SettingsPage());
    session.InitAllPages(true);
    TMemIniFile ini;
    ini.SetStrings({"[FrameLowFreq]", "EnableFlagsLF=27", "EnableFlagsHF=255", "ReadMode=2", "NrOfBlocks=20",
                    "EMV_Flags=161", "EMV_AIDLen=7", "EMV_AID=A0000000031010", "[FrameFuture]", "Kept=1"});
    session.LoadAllPages(ini);
    QVERIFY(SaveDocument(session, path));
}

} // namespace

class TestZentaCtlFlows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (ToolProgram(QStringLiteral("zentactl")).isEmpty())
            QFAIL("zentactl is not built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
    }

    // read: identify, unlock with --password, read every page, write the protected document.
    void readIntoDocument()
    {
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("store.txt"));
        WriteAll(state, "044013\n0420AC\n04250200000C\n");
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--password", "secret", "--state", state}));
        const QString doc = dir.filePath(QStringLiteral("reader.rcf"));

        const TToolRun r = Run({"read", "--port", sim.device(), "--password", "secret", "-o", doc});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(QLatin1String("Configuration read successfully from reader")));
        QVERIFY(SplitLinesWin1252(ReadAll(doc)).first().contains(QLatin1String("ENCRYPTED FILE")));

        TScriptedPrompts prompts;
        TPromptsScope scope(&prompts);
        THeadlessPages pages;
        TConfigSession session;
        session.SetPages(pages.Pages(), pages.SettingsPage());
        session.InitAllPages(true);
        QVERIFY(LoadDocument(session, doc));
        const auto &lf = static_cast<THeadlessPage *>(pages.Page("FrameLowFreq"))->Model();
        const auto &config = static_cast<const TLowFreqConfig &>(lf);
        QCOMPARE(config.EnableFlagsLF, uint8_t(0x13));
        QCOMPARE(config._EnableFlagsHF, uint8_t(0xAC));
        QCOMPARE(config.ReadMode, uint8_t(2));
        QCOMPARE(config.NrOfBlocks, uint8_t(0x0C));
    }

    // Without the right password, or from a reader that does not identify itself, nothing is
    // read and nothing written; the message says why.
    void readFails_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("message");
        const QStringList locked{"--password", "secret"};
        QTest::newRow("no password") << locked << QStringList{}
                                     << "Error: the reader's configuration is locked: give its password with --password-file or ZENTA_PASSWORD";
        QTest::newRow("wrong password") << locked << QStringList{"--password", "guess"}
                                        << "Error: failed to unlock configuration";
        QTest::newRow("not identified") << QStringList{"--version-line", "HELLO"} << QStringList{}
                                        << "Error: failed to get firmware version";
        QTest::newRow("no answer") << QStringList{"--drop", "1"} << QStringList{}
                                   << "Error: failed to get firmware version";
    }

    void readFails()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, extra);
        QFETCH(QString, message);
        QTemporaryDir dir;
        TReaderSimProcess sim;
        QVERIFY(sim.start(simArgs));
        const QString doc = dir.filePath(QStringLiteral("reader.rcf"));
        const TToolRun r = Run(QStringList{"read", "--port", sim.device(), "-o", doc} + extra);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(doc));
    }

    // The password of a locked reader without the command line: from the first line of
    // --password-file or from ZENTA_PASSWORD; --password goes first, then the file, then the
    // environment. A file that cannot be read, or both options, are usage errors.
    void readPasswordSources_data()
    {
        QTest::addColumn<QStringList>("args");   // "PWFILE" is a file holding `file`
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("env");        // ZENTA_PASSWORD, unset when null
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");    // in stderr
        QTest::newRow("file") << QStringList{"--password-file", "PWFILE"} << QByteArray("secret\n") << QString() << 0 << "";
        QTest::newRow("file, CR LF and more lines") << QStringList{"--password-file", "PWFILE"}
                                                   << QByteArray("secret\r\nsecond line\r\n") << QString() << 0 << "";
        QTest::newRow("file without line end") << QStringList{"--password-file", "PWFILE"} << QByteArray("secret") << QString()
                                               << 0 << "";
        QTest::newRow("file, wrong password") << QStringList{"--password-file", "PWFILE"} << QByteArray("guess\n") << QString()
                                              << 1 << "Error: failed to unlock configuration";
        QTest::newRow("environment") << QStringList{} << QByteArray() << "secret" << 0 << "";
        QTest::newRow("environment, wrong password") << QStringList{} << QByteArray() << "guess" << 1
                                                     << "Error: failed to unlock configuration";
        QTest::newRow("option before environment") << QStringList{"--password", "secret"} << QByteArray() << "guess" << 0 << "";
        QTest::newRow("file before environment") << QStringList{"--password-file", "PWFILE"} << QByteArray("secret\n") << "guess"
                                                 << 0 << "";
        QTest::newRow("file missing") << QStringList{"--password-file", "missing"} << QByteArray() << "secret" << 2
                                      << "Error: cannot read password file";
        QTest::newRow("file and option") << QStringList{"--password-file", "PWFILE", "--password", "secret"}
                                         << QByteArray("secret\n") << QString() << 2
                                         << "Error: give either --password or --password-file\nsee 'zentactl read --help'\n";
    }
    void readPasswordSources()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, file);
        QFETCH(QString, env);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir dir;
        WriteAll(dir.filePath("pw"), file);
        for (QString &a : args) {
            if (a == "PWFILE")
                a = dir.filePath("pw");
            else if (a == "missing")
                a = dir.filePath("missing");
        }
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--password", "secret"}));
        const QString doc = dir.filePath(QStringLiteral("reader.rcf"));
        QProcess p;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("ZENTA_PASSWORD");
        if (!env.isNull())
            environment.insert("ZENTA_PASSWORD", env);
        p.setProcessEnvironment(environment);
        p.start(ToolProgram(QStringLiteral("zentactl")), QStringList{"read", "--port", sim.device(), "-o", doc} + args);
        QVERIFY(p.waitForStarted());
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitCode() == exitCode, qPrintable(err));
        QVERIFY2(err.contains(message), qPrintable(err));
        QCOMPARE(QFileInfo::exists(doc), exitCode == 0);
        if (exitCode == 0)
            QCOMPARE(err, QString());
    }

    // send: the reader gets the lock query and then exactly the list the flows build from the
    // same document over the same pages, "02F1" last.
    void sendDocument()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath(QStringLiteral("site.rcf"));
        WriteSampleDocument(doc);
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--dump"}));

        const TToolRun r = Run({"send", doc, "--port", sim.device()});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(QLatin1String("Configuration sent successfully to reader")));

        TScriptedPrompts prompts;
        TPromptsScope scope(&prompts);
        THeadlessPages pages;
        TConfigSession session;
        session.SetPages(pages.Pages(), pages.SettingsPage());
        session.InitAllPages(true);
        QVERIFY(LoadDocument(session, doc));
        ReaderType = 9;
        session.AllControls2Config();
        const QStringList expected = QStringList{"01FE"} + session.BuildSendList();
        ResetGlobals();
        QCOMPARE(Received(sim.process()), expected);
        QCOMPARE(expected.last(), QStringLiteral("02F1"));
    }

    // The bits of the shared 13.56 MHz byte that belong to pages the tool does not have yet
    // (MIFARE, DESFire, NFC, LEGIC) survive a read into a document and a send back: their
    // placeholders pass them through instead of clearing them on the reader.
    void sharedByteOfPagesNotBuiltSurvives()
    {
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("store.txt"));
        WriteAll(state, "04207F\n");
        const QString doc = dir.filePath(QStringLiteral("reader.rcf"));
        {
            TReaderSimProcess sim;
            QVERIFY(sim.start({"--state", state}));
            const TToolRun r = Run({"read", "--port", sim.device(), "-o", doc});
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        }
        WriteAll(state, "042000\n");
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--state", state, "--dump"}));
        const TToolRun r = Run({"send", doc, "--port", sim.device()});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(Received(sim.process()).filter(QRegularExpression("^0420")), QStringList{"04207F"});
        QVERIFY2(QString::fromLatin1(ReadAll(state)).contains(QLatin1String("04207F")), ReadAll(state).constData());
    }

    // One document to several readers, one after the other: each stores the same settings.
    void sendToManyReaders()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath(QStringLiteral("site.rcf"));
        WriteSampleDocument(doc);
        QStringList stores;
        for (int i = 0; i < 3; ++i) {
            const QString state = dir.filePath(QStringLiteral("store%1.txt").arg(i));
            TReaderSimProcess sim;
            QVERIFY(sim.start({"--state", state, "--password", "pw"}));
            // The document has no password: the readers' own goes with the send.
            const TToolRun r = Run({"send", doc, "--port", sim.device(), "--password", "pw", "--remove-password"});
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            stores << QString::fromLatin1(ReadAll(state));
        }
        QVERIFY(stores[0].contains(QLatin1String("04401B")));
        QCOMPARE(stores[1], stores[0]);
        QCOMPARE(stores[2], stores[0]);
    }

    // A damaged document is refused before the reader is touched.
    void sendDamagedDocument()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath(QStringLiteral("bad.rcf"));
        WriteAll(doc, "# ORVAN ENCRYPTED FILE - 2026 -\r\nAAAA\r\n");
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--dump"}));
        const TToolRun r = Run({"send", doc, "--port", sim.device()});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QLatin1String("Error: the encrypted file is damaged")), qPrintable(r.err));
        QVERIFY(Received(sim.process(), false).isEmpty());
    }

    // A file that is no configuration document, or one with a value its page cannot take, is
    // refused before the reader is touched: no factory defaults written with success.
    void sendRefusesNonDocument_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QByteArray binary;
        for (int i = 0; i < 100; ++i)
            binary.append(char((i * 73 + 5) & 0xFF));
        QTest::newRow("binary") << binary << "Error: the file is damaged or is not a configuration document";
        QTest::newRow("text") << QByteArray("hello\nworld\n") << "Error: the file is damaged or is not a configuration document";
        QTest::newRow("another program's INI") << QByteArray("[Window]\nWidth=800\n")
                                               << "Error: the file is not a configuration document";
        QTest::newRow("empty") << QByteArray() << "Error: the file is empty";
        QTest::newRow("odd AID") << QByteArray("[FrameLowFreq]\r\nEMV_AIDLen=2\r\nEMV_AID=ABC\r\n")
                                 << "page OTHER ID TYPES, field \"AID\" (EMV_AID=ABC)";
    }

    void sendRefusesNonDocument()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString doc = dir.filePath(QStringLiteral("x.rcf"));
        WriteAll(doc, bytes);
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--dump"}));
        const TToolRun r = Run({"send", doc, "--port", sim.device()});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!r.err.contains(QLatin1String("successfully")));
        QVERIFY(Received(sim.process(), false).isEmpty());
    }

    // encrypt then decrypt gives the INI text back; a protected input is not wrapped twice; a
    // damaged document is refused.
    void encryptDecrypt()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("plain.ini"));
        const QString doc = dir.filePath(QStringLiteral("plain.rcf"));
        const QByteArray text = "[FrameLowFreq]\r\nEnableFlagsLF=3\r\n\r\n[FrameFuture]\r\nName=Caf\xC3\xA9\r\n";
        WriteAll(ini, text);

        TToolRun r = Run({"encrypt", ini, "-o", doc});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(SplitLinesWin1252(ReadAll(doc)).first().contains(QLatin1String("ENCRYPTED FILE")));
        r = Run({"decrypt", doc});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("[FrameLowFreq]\nEnableFlagsLF=3\n\n[FrameFuture]\nName=Caf\u00E9\n"));

        r = Run({"encrypt", doc, "-o", dir.filePath(QStringLiteral("twice.rcf"))});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains(QLatin1String("already encrypted")));

        QByteArray damaged = ReadAll(doc);
        damaged.chop(6);
        WriteAll(doc, damaged);
        r = Run({"decrypt", doc});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.startsWith(QLatin1String("Error: ")));
        QVERIFY(r.out.isEmpty());
    }
};

ZTEST_REGISTER(TestZentaCtlFlows)
#include "tst_zentactl_flows.moc"
