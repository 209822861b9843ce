// The table of command names (from which the Wireshark dissector of the traces is written)
// names every command the tool sends: the read and send lists of every reader type, and the
// commands of the flows, the updates and the key transfer.
#include "TestRegistry.h"

#include "FlowTestKit.h"
#include "app/UConfigFlows.h"
#include "app/UHeadlessPages.h"
#include "link/UCommandNames.h"
#include "util/UGlobals.h"

class TestCommandNames : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { ResetGlobals(); }

    void everyPageCommandIsNamed_data()
    {
        QTest::addColumn<int>("type");
        for (int t = 1; t <= 10; ++t)
            QTest::newRow(qPrintable(QStringLiteral("type %1").arg(t))) << t;
    }

    void everyPageCommandIsNamed()
    {
        QFETCH(int, type);
        TScriptedPrompts prompts;
        TPromptsScope scope(&prompts);
        ReaderType = ReaderModel = uint8_t(type);
        THeadlessPages pages;
        TConfigSession session;
        session.SetPages(pages.Pages(), pages.SettingsPage());
        session.InitAllPages(true);
        session.AllControls2Config();
        const QStringList commands = session.BuildReadList() + session.BuildSendList();
        QVERIFY(!commands.isEmpty());
        for (const QString &c : commands) {
            bool ok = false;
            const int code = c.left(4).toInt(&ok, 16);
            QVERIFY2(ok, qPrintable(c));
            QVERIFY2(!CommandName(code).isEmpty(), qPrintable(QStringLiteral("%1 has no name").arg(c.left(4))));
        }
    }

    void flowAndUpdateCommandsAreNamed()
    {
        // Identification, lock, store, reset, link settings, date and time, signals, module
        // pass-through and checks, key transfer, restart.
        for (int code : {0x102, 0x103, 0x104, 0x120, 0x121, 0x190, 0x1C0, 0x1F0, 0x1FE, 0x1FF, 0x200, 0x2A0, 0x2BA,
                         0x2BB, 0x2F1, 0x2FC, 0x40C, 0x40D, 0x41A})
            QVERIFY2(!CommandName(code).isEmpty(), qPrintable(QString::number(code, 16)));
        // A reply's status digit does not hide its command; an unknown code has no name.
        QCOMPARE(CommandName(0x52F1), CommandName(0x2F1));
        QVERIFY(CommandName(0x7FF).isEmpty());
    }
};

ZTEST_REGISTER(TestCommandNames)
#include "tst_commandnames.moc"
