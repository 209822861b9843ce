// "zentactl cmd" given a command string that is empty: a script must hear why, and nothing may
// reach the reader (the link itself refuses an empty command without a word).
#include "TestRegistry.h"

#include "LinkTestKit.h"

#include <QFileInfo>


class TestZentactlCmd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (ToolProgram(QStringLiteral("zentactl")).isEmpty() || TReaderSimProcess::program().isEmpty())
            QFAIL("zentactl and readersim must be built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
    }

    void emptyCommand_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("empty") << QStringList{""};
        QTest::newRow("blanks only") << QStringList{"   "};
        QTest::newRow("after a good one") << QStringList{"0102", ""};
    }
    void emptyCommand()
    {
        QFETCH(QStringList, commands);
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start(QStringList{}, &error), qPrintable(error));
        QProcess p;
        p.start(ToolProgram(QStringLiteral("zentactl")), QStringList{"cmd", "--port", sim.device()} + commands);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 2);
        QVERIFY2(QString::fromUtf8(p.readAllStandardError()).startsWith(QLatin1String("Error: empty command\n")), "message");
        // Refused before the port was opened: the reader was not asked anything.
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
    }
};

ZTEST_REGISTER(TestZentactlCmd)
#include "tst_zentactl_cmd.moc"
