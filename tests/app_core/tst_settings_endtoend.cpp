// The application settings page end to end, over the real serial port against the reader
// simulator, for every reader type: its commands in the read and the send list, a
// configuration that differs from the defaults read and sent back unchanged, and the question
// before a send that would remove the password of a locked reader (the flows, and zentactl).
#include "TestRegistry.h"

#include "FlowTestKit.h"
#include "app/UDocuments.h"
#include "app/UHeadlessPages.h"
#include "pages/UConfigAppl.h"
#include "pages/UCustCodes.h"
#include "pages/UHeadlessPage.h"
#include "pages/UIDSources.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kDoneSent = QStringLiteral("Done.\r\rConfiguration sent successfully to reader");

// The commands the simulator received (its --dump log), from the lock query on.
QStringList Received(QProcess &sim)
{
    QStringList commands;
    for (const QString &c : Logged(sim))
        commands << c.trimmed();
    const qsizetype first = commands.indexOf(QStringLiteral("01FE"));
    return first < 0 ? QStringList() : commands.mid(first);
}

QStringList FileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (!l.trimmed().isEmpty())
            lines << QString::fromLatin1(l.trimmed());
    return lines;
}

bool WriteLines(const QString &path, const QStringList &lines)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
    return true;
}

uint16_t Code(int kind, int number)
{
    uint16_t code = 0;
    CustCodeEncode(kind, number, code);
    return code;
}

// A configuration far from the defaults: hold time 1.5 s, option bits 75 (repeat on, only a
// correct customer code, 13 MHz always on, ...), heater AUTO below -100 °C, 42 antenna cycles,
// CF123, DF4567 and GF200, and the ID-source table turned round.
QStringList Stored()
{
    return {
        QStringLiteral("02200F"),
        QStringLiteral("022175"),
        QStringLiteral("0229029C"),
        QStringLiteral("05042A"),
        QString::asprintf("020C0304%04X06%04X0800C8", Code(CUSTCODE_CF, 123), Code(CUSTCODE_DF, 4567)),
        QStringLiteral("02300F0E0D0C0B0A09080706050403020100"),
    };
}

// The lines of `lines` that carry one of the settings page's codes.
QStringList SettingsLines(const QStringList &lines)
{
    return lines.filter(QRegularExpression(QStringLiteral("^0(200|220|221|229|504|20C|230)")));
}

// A plain document over the tool's own pages, the settings page's password as given.
void WriteDocument(const QString &path, const QString &password)
{
    TScriptedPrompts prompts;
    TPromptsScope scope(&prompts);
    THeadlessPages pages;
    TConfigSession session;
    session.SetPages(pages.Pages(), pages.SettingsPage());
    session.InitAllPages(true);
    TMemIniFile ini;
    ini.SetStrings({"[FrameApplSettings]", "HoldTime=20", "UnlockPassword=" + password});
    session.LoadAllPages(ini);
    QVERIFY(SaveDocument(session, path));
}

} // namespace

class TestSettingsEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetGlobals(); }

    void readAndSendBack_data()
    {
        QTest::addColumn<int>("type");
        for (int type = 1; type <= 10; ++type)
            QTest::newRow(qPrintable(QStringLiteral("type %1 %2").arg(type).arg(ModelName(uint8_t(type))))) << type;
    }
    void readAndSendBack()
    {
        QFETCH(int, type);
        const bool osdp = IsOsdpModel(uint8_t(type));
        const bool heater = IsDxModel(uint8_t(type)) || IsZentaModel(uint8_t(type));
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("store.txt"));
        QVERIFY(WriteLines(state, Stored()));

        TFlowRig rig;
        THeadlessPages pages;
        rig.session.SetPages(pages.Pages(), pages.SettingsPage());
        QStringList args{"--type", QString::number(type), "--state", state, "--dump"};
        if (osdp)
            args << "--protocol" << "osdp";
        QVERIFY(rig.start(args));
        ReaderType = ReaderModel = uint8_t(type);
        rig.session.InitAllPages(true);

        // Read: the page's reads close the list, in their order, as far as the reader has them.
        QVERIFY(rig.session.ReadConfiguration());
        QStringList reads{"010C01", "0220", "0221"};
        if (heater)
            reads << "0229";
        reads << "0230";
        if (!osdp)
            reads << "0504";
        const QStringList readList = Received(rig.sim.process());
        QCOMPARE(readList.mid(readList.size() - reads.size()), reads);

        const auto &m = static_cast<const TApplSettingsConfig &>(
            static_cast<THeadlessPage *>(pages.SettingsPage())->Model());
        QCOMPARE(int(m.HoldTime), 15);
        QCOMPARE(int(m.VarFlags), 0x75);
        QCOMPARE(int(m.HeaterMode), heater ? 2 : 0);
        QCOMPARE(m.HeaterThreshold, heater ? -100 : 0);
        QCOMPARE(int(m.AntModLoops), osdp ? 30 : 42);
        QCOMPARE(CustCodeListText(CustCodeList), QStringLiteral("CF123, DF4567, GF200"));
        QCOMPARE(IDSourceTableFind(0x0F), 0);
        QCOMPARE(IDSourceTableFind(0x00), 15);

        // Send: the page's writes, the password first (none here), the store last; the reader
        // holds afterwards exactly what it held before.
        QVERIFY(rig.session.SendConfiguration());
        QCOMPARE(rig.messages().last(), kDoneSent);
        const QStringList sent = Received(rig.sim.process());
        QStringList writes{"0200", "02200F", "022175"};
        if (heater)
            writes << "0229029C";
        if (!osdp)
            writes << "05042A";
        writes << Stored()[4] << Stored()[5];
        QCOMPARE(SettingsLines(sent), writes);
        QCOMPARE(sent.last(), QStringLiteral("02F1"));
        QStringList after = SettingsLines(FileLines(state));
        after.removeAll(QStringLiteral("0200"));
        const QStringList stored = Stored();
        QCOMPARE(QSet<QString>(after.cbegin(), after.cend()), QSet<QString>(stored.cbegin(), stored.cend()));
    }

    // A fresh reader and the page's defaults agree: every value the page sends is the one the
    // reader holds from the start (the simulator's store has the page's defaults).
    void defaultsMatchTheReader()
    {
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("store.txt"));
        TFlowRig rig;
        THeadlessPages pages;
        rig.session.SetPages(pages.Pages(), pages.SettingsPage());
        QVERIFY(rig.start({"--state", state, "--dump"}));
        rig.session.InitAllPages(true);
        QVERIFY(rig.session.SendConfiguration());
        const QStringList sent = SettingsLines(Received(rig.sim.process()));
        QCOMPARE(sent, (QStringList{"0200", "02200A", "0221FF", "02290000", "05041E", "020C020415A008000A",
                                    "0230000102030405060708090A0B0C0D0E0F"}));
        // The store after the send holds the same lines as a store that was never written.
        QTemporaryDir other;
        const QString fresh = other.filePath(QStringLiteral("fresh.txt"));
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--state", fresh}));
        QVERIFY(RunTool(QStringLiteral("zentactl"), {"cmd", "--port", sim.device(), "02F1"}).exitCode == 0);
        QCOMPARE(SettingsLines(FileLines(state)), SettingsLines(FileLines(fresh)));
    }

    // A send to a reader that had to be unlocked, with a configuration without a password,
    // asks first: No sends nothing, Yes sends "0200" and the reader is open afterwards. With
    // a password in the configuration, or to a reader that was not locked, nothing is asked.
    void removePasswordAsked_data()
    {
        QTest::addColumn<QString>("readerPassword");
        QTest::addColumn<QString>("pagePassword");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("passwordCommand");
        QTest::newRow("locked, no password, No") << "1234" << "" << int(mrNo) << true << false << "";
        QTest::newRow("locked, no password, closed") << "1234" << "" << int(mrCancel) << true << false << "";
        QTest::newRow("locked, no password, Yes") << "1234" << "" << int(mrYes) << true << true << "0200";
        QTest::newRow("locked, same password") << "1234" << "1234" << -1 << false << true << "02001234";
        QTest::newRow("locked, new password") << "1234" << "987" << -1 << false << true << "0200987";
        QTest::newRow("not locked, no password") << "" << "" << -1 << false << true << "0200";
    }
    void removePasswordAsked()
    {
        QFETCH(QString, readerPassword);
        QFETCH(QString, pagePassword);
        QFETCH(int, answer);
        QFETCH(bool, sent);
        TFlowRig rig;
        THeadlessPages pages;
        rig.session.SetPages(pages.Pages(), pages.SettingsPage());
        QStringList args{"--dump"};
        if (!readerPassword.isEmpty())
            args << "--password" << readerPassword;
        QVERIFY(rig.start(args));
        rig.session.InitAllPages(true);
        auto &m = static_cast<TApplSettingsConfig &>(static_cast<THeadlessPage *>(pages.SettingsPage())->Model());
        m.UnlockPassword = pagePassword;
        if (!readerPassword.isEmpty())
            rig.prompts.answerInput(readerPassword);
        if (answer >= 0)
            rig.prompts.answerMessage(answer);

        QCOMPARE(rig.session.SendConfiguration(), sent);
        QStringList questions;
        for (const auto &s : rig.prompts.shown)
            if (s.kind == QLatin1String("message") && s.type == TMsgType::Confirmation) {
                questions << s.text;
                QCOMPARE(s.buttons, int(mbYes | mbNo));
            }
        QFETCH(bool, asked);
        QCOMPARE(questions, asked ? QStringList{QStringLiteral("This configuration has no password: sending it removes "
                                                               "the reader's configuration password. Continue?")}
                                  : QStringList{});
        const QStringList received = Received(rig.sim.process());
        QFETCH(QString, passwordCommand);
        if (sent) {
            QCOMPARE(received.filter(QRegularExpression("^0200")), QStringList{passwordCommand});
            QCOMPARE(received.last(), QStringLiteral("02F1"));
        } else {
            QStringList unlock{"01FE"};
            if (!readerPassword.isEmpty())
                unlock << "01FF" + readerPassword;
            QCOMPARE(received, unlock);
        }
    }

    // zentactl send: the same question has no person to answer it; without --remove-password
    // the send is refused before anything is written, with it the password goes.
    void zentactlRemovePassword_data()
    {
        QTest::addColumn<QString>("docPassword");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("passwordCommand");
        QTest::newRow("refused") << "" << QStringList{} << 1 << "";
        QTest::newRow("--remove-password") << "" << QStringList{"--remove-password"} << 0 << "0200";
        QTest::newRow("document with the password") << "4711" << QStringList{} << 0 << "02004711";
    }
    void zentactlRemovePassword()
    {
        QFETCH(QString, docPassword);
        QFETCH(QStringList, extra);
        QFETCH(int, exitCode);
        QFETCH(QString, passwordCommand);
        QTemporaryDir dir;
        const QString doc = dir.filePath(QStringLiteral("site.rcf"));
        WriteDocument(doc, docPassword);
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--password", "4711", "--dump"}));
        const TToolRun r = RunTool(QStringLiteral("zentactl"),
                                   QStringList{"send", doc, "--port", sim.device(), "--password", "4711"} + extra);
        QCOMPARE(r.exitCode, exitCode);
        const QStringList received = Received(sim.process());
        if (exitCode == 0) {
            QVERIFY(r.err.isEmpty());
            QCOMPARE(received.filter(QRegularExpression("^0200")), QStringList{passwordCommand});
            QCOMPARE(received.last(), QStringLiteral("02F1"));
        } else {
            QCOMPARE(r.err.trimmed(), QStringLiteral("Error: the document has no configuration password: sending it "
                                                     "removes the reader's configuration password (give "
                                                     "--remove-password to send it anyway)"));
            QVERIFY(r.out.isEmpty());
            QCOMPARE(received, (QStringList{"01FE", "01FF4711"}));
        }
    }

    // Nothing changes for a reader that was not locked: no option needed.
    void zentactlUnlockedReaderNoQuestion()
    {
        QTemporaryDir dir;
        const QString doc = dir.filePath(QStringLiteral("site.rcf"));
        WriteDocument(doc, QString());
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--dump"}));
        const TToolRun r = RunTool(QStringLiteral("zentactl"), {"send", doc, "--port", sim.device()});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(Received(sim.process()).filter(QRegularExpression("^0200")), QStringList{"0200"});
    }
};

ZTEST_REGISTER(TestSettingsEndToEnd)
#include "tst_settings_endtoend.moc"
