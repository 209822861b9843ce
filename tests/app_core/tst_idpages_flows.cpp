// The identification pages end to end: zentactl reads every reader type's MIFARE, DESFire, NFC
// and wallet settings from the reader simulator into a document and sends the document to a
// fresh reader, which then holds the same settings; the shared 13.56 MHz byte goes out once with
// the bits of every page that owns some. Keys go to the reader and never come back.
#include "TestRegistry.h"

#include "FlowTestKit.h"
#include "app/UDocuments.h"
#include "app/UHeadlessPages.h"
#include "pages/UConfigMifare.h"
#include "util/UGlobals.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

TToolRun Run(const QStringList &args) { return RunTool(QStringLiteral("zentactl"), args); }

// The configuration flow's commands (from the lock query on) a --dump simulator has logged.
QStringList Received(QProcess &sim)
{
    QStringList commands;
    for (const QString &c : Logged(sim))
        commands << c.trimmed();
    const qsizetype first = commands.indexOf(QStringLiteral("01FE"));
    return first < 0 ? QStringList() : commands.mid(first);
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList StoredLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

QStringList Starting(const QStringList &list, const QString &code)
{
    return list.filter(QRegularExpression('^' + code));
}

// Settings that differ from every default, as the reader stores them.
const QString Mifare = "042101832095110A";            // Classic, key B, by MAD, AID 9511, reversed
const QString Desfire = "042201D0F5432107021020030D"; // file data, AES, key 13
const QString Nfc = "04230005F001020304" + QString(14, '0') + "032001";
const QString TraxId = "0415A000000501020304";
const QString Wallet = "042803123456A1A2A3B1B2B3C1C2C3050607";
// MIFARE, DESFire, NFC, and iCLASS and VOSK Card of the technologies page.
const QString Shared = "04203B";

} // namespace

class TestIdPagesFlows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (ToolProgram(QStringLiteral("zentactl")).isEmpty())
            QFAIL("zentactl is not built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
    }
    void init() { ResetGlobals(); }

    void readAndSendBack_data()
    {
        QTest::addColumn<int>("type");
        for (int type = 1; type <= 10; ++type)
            QTest::newRow(qPrintable(ModelName(uint8_t(type)))) << type;
    }
    void readAndSendBack()
    {
        QFETCH(int, type);
        const bool zenta = type == 9 || type == 10;
        const bool traxId = type >= 5 && type <= 8;
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("reader.txt"));
        const QStringList settings{Mifare, Desfire, Nfc, TraxId, Wallet, Shared};
        WriteAll(state, settings.join('\n').toLatin1() + '\n');
        const QString doc = dir.filePath(QStringLiteral("reader.rcf"));
        const QStringList typeArgs{"--type", QString::number(type), "--dump"};
        {
            TReaderSimProcess sim;
            QVERIFY(sim.start(typeArgs + QStringList{"--state", state}));
            const TToolRun r = Run({"read", "--port", sim.device(), "-o", doc});
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            const QStringList reads = Received(sim.process());
            QCOMPARE(Starting(reads, "0421"), QStringList{"0421"});
            QCOMPARE(Starting(reads, "0422"), QStringList{"0422"});
            QCOMPARE(Starting(reads, "0423"), traxId ? QStringList() : QStringList{"0423"});
            QCOMPARE(Starting(reads, "0415"), traxId ? QStringList{"0415"} : QStringList());
            QCOMPARE(Starting(reads, "0428"), zenta ? QStringList{"0428"} : QStringList());
            QCOMPARE(Starting(reads, "0420"), QStringList{"0420"});
        }

        // A fresh reader: every setting at its default.
        const QString fresh = dir.filePath(QStringLiteral("fresh.txt"));
        WriteAll(fresh, "");
        TReaderSimProcess sim;
        QVERIFY(sim.start(typeArgs + QStringList{"--state", fresh}));
        const TToolRun r = Run({"send", doc, "--port", sim.device()});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QStringList writes = Received(sim.process());
        QCOMPARE(Starting(writes, "0421"), QStringList{Mifare});
        QCOMPARE(Starting(writes, "0422"), QStringList{Desfire});
        QCOMPARE(Starting(writes, "0423"), traxId ? QStringList() : QStringList{Nfc});
        QCOMPARE(Starting(writes, "0415"), traxId ? QStringList{TraxId} : QStringList());
        QCOMPARE(Starting(writes, "0428"), zenta ? QStringList{Wallet} : QStringList());
        QCOMPARE(Starting(writes, "0420"), QStringList{Shared});
        // The merged byte goes out after the last page that owns bits of it.
        QVERIFY(writes.indexOf(Shared) > writes.indexOf(Mifare));
        QCOMPARE(writes.last(), QStringLiteral("02F1"));

        const QStringList stored = StoredLines(fresh);
        for (const QString &s : {Mifare, Desfire, Shared})
            QVERIFY2(stored.contains(s), qPrintable(s));
        QVERIFY(stored.contains(traxId ? TraxId : Nfc));
        if (zenta)
            QVERIFY(stored.contains(Wallet));
    }

    // Keys in a document reach the reader in the write commands only; the reader never returns
    // them, so a read leaves a document without keys, and nothing zentactl prints holds one.
    void keysGoOutAndNeverComeBack()
    {
        QTemporaryDir dir;
        const QString key16 = "00112233445566778899AABBCCDDEEFF";
        const QString key24 = key16 + "0102030405060708";
        const QString doc = dir.filePath(QStringLiteral("keys.rcf"));
        {
            TScriptedPrompts prompts;
            TPromptsScope scope(&prompts);
            THeadlessPages pages;
            TConfigSession session;
            session.SetPages(pages.Pages(), pages.SettingsPage());
            session.InitAllPages(true);
            TMemIniFile ini;
            ini.SetStrings({"[FrameMifare]", "EnableFlagsHF=1", "ReadMode=1", "UserKeyLen=6",
                            "UserKey=A0A1A2A3A4A5" + QString(20, '0'), "[FrameDesfire]", "ReadMode=1", "KeyMode=2",
                            "ReadKeyLen=24", "ReadKey=" + key24, "[FrameApple]", "Flags=1", "Key=" + key16,
                            "KeyRND=" + key16});
            session.LoadAllPages(ini);
            QVERIFY(SaveDocument(session, doc));
        }
        const QString state = dir.filePath(QStringLiteral("reader.txt"));
        WriteAll(state, "");
        {
            TReaderSimProcess sim;
            QVERIFY(sim.start({"--type", "9", "--dump", "--state", state}));
            const TToolRun r = Run({"send", doc, "--port", sim.device()});
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            QVERIFY(!r.out.contains(key16) && !r.err.contains(key16));
            QVERIFY(!r.out.contains("A0A1A2A3A4A5") && !r.err.contains("A0A1A2A3A4A5"));
            const QStringList writes = Received(sim.process());
            QCOMPARE(Starting(writes, "0421"), QStringList{"0421010000000000A0A1A2A3A4A5" + QString(20, '0')});
            QCOMPARE(Starting(writes, "0422"), QStringList{"0422010000000000000000020" "0" + key24});
            QCOMPARE(Starting(writes, "0428").value(0).right(64), key16 + key16);
        }
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--type", "9", "--state", state}));
        const QString back = dir.filePath(QStringLiteral("back.rcf"));
        const TToolRun r = Run({"read", "--port", sim.device(), "-o", back});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(!r.out.contains(key16));

        TScriptedPrompts prompts;
        TPromptsScope scope(&prompts);
        THeadlessPages pages;
        TConfigSession session;
        session.SetPages(pages.Pages(), pages.SettingsPage());
        session.InitAllPages(true);
        QVERIFY(LoadDocument(session, back));
        const auto &mifare = static_cast<const TMifareConfig &>(
            static_cast<THeadlessPage *>(pages.Page(QStringLiteral("FrameMifare")))->Model());
        QCOMPARE(mifare.ReadMode, uint8_t(1));
        QCOMPARE(mifare.UserKeyLen, uint8_t(0));
        QCOMPARE(mifare._EnableFlagsHF & HF_MIFARE, HF_MIFARE);
        TMemIniFile saved;
        session.SaveAllPages(saved);
        for (const QString &section : {QStringLiteral("FrameMifare"), QStringLiteral("FrameDesfire"), QStringLiteral("FrameApple")})
            for (const QString &key : saved.ReadSection(section))
                QVERIFY2(!saved.ReadString(section, key, QString()).contains(QLatin1String("112233445566")),
                         qPrintable(section + '/' + key));
    }
};

ZTEST_REGISTER(TestIdPagesFlows)
#include "tst_idpages_flows.moc"
