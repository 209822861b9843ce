// "zentactl cmd" given strings that are not commands, text payloads that must go out as they
// are, and a port that another program holds.
#include "TestRegistry.h"

#include "LinkTestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>


class TestZentactlCmd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (ToolProgram(QStringLiteral("zentactl")).isEmpty() || TReaderSimProcess::program().isEmpty())
            QFAIL("zentactl and readersim must be built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
    }

    // Strings that are not commands are usage errors, refused before the port is opened, so
    // the reader is asked nothing, not even by the good commands before them.
    void notACommand_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("errStart");
        const QString notCmd = QStringLiteral("Error: not a reader command: ");
        QTest::newRow("empty") << QStringList{""} << "Error: empty command\n";
        QTest::newRow("empty after a good one") << QStringList{"0102", ""} << "Error: empty command\n";
        QTest::newRow("blanks only") << QStringList{"   "} << notCmd + "\"   \"";
        QTest::newRow("a word") << QStringList{"hello"} << notCmd + "\"hello\"";
        QTest::newRow("after a good one") << QStringList{"0102", "hello"} << notCmd + "\"hello\"";
        QTest::newRow("too short") << QStringList{"010"} << notCmd + "\"010\"";
        QTest::newRow("code above 0FFF") << QStringList{"1102"} << notCmd + "\"1102\"";
        QTest::newRow("code not hex") << QStringList{"01G2"} << notCmd + "\"01G2\"";
        QTest::newRow("trailing blank") << QStringList{"0102 "} << notCmd + "\"0102 \"";
        QTest::newRow("leading blank") << QStringList{" 0102"} << notCmd + "\" 0102\"";
        QTest::newRow("payload not hex") << QStringList{"0420ZZ"} << notCmd + "\"0420ZZ\"";
        QTest::newRow("odd payload") << QStringList{"04200"} << notCmd + "\"04200\"";
        QTest::newRow("line break in a text") << QStringList{"0200ab\ncd"} << notCmd + "\"0200ab\ncd\"";
        QTest::newRow("no Windows-1252 byte") << QStringList{QString::fromUtf8("0200\u03A9")} << notCmd;
    }
    void notACommand()
    {
        QFETCH(QStringList, commands);
        QFETCH(QString, errStart);
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start(QStringList{"--dump"}, &error), qPrintable(error));
        const TToolRun r = RunTool(QStringLiteral("zentactl"), QStringList{"cmd", "--port", sim.device()} + commands);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.startsWith(errStart), qPrintable(r.err));
        QVERIFY2(r.err.endsWith(QLatin1String("\nsee 'zentactl cmd --help'\n")), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QCOMPARE(Logged(sim.process()), QStringList());
    }

    // An OSDP packet has room for 243 payload bytes: a longer command is refused up front
    // instead of breaking the link.
    void osdpPayloadLimit()
    {
        const QString fits = QStringLiteral("0420") + QString(2 * 243, QLatin1Char('A'));
        const TToolRun r = RunTool(QStringLiteral("zentactl"),
                                   {"cmd", "--port", "/dev/zenta-no-such-port", "--protocol", "osdp", fits + "AA"});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(QLatin1String("at most 243 bytes")), qPrintable(r.err));
        // The same command in the standard protocol is a command; only the port is missing.
        QCOMPARE(RunTool(QStringLiteral("zentactl"), {"cmd", "--port", "/dev/zenta-no-such-port", fits + "AA"}).exitCode, 3);
    }

    // Arguments go out exactly as given: the password command keeps its trailing blank, and
    // lower-case hexadecimal digits stay as they are.
    void sentAsGiven()
    {
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start(QStringList{"--dump"}, &error), qPrintable(error));
        const QStringList commands{"0200abc ", "01FFabc ", "0102", "0420aa"};
        const TToolRun r = RunTool(QStringLiteral("zentactl"), QStringList{"cmd", "--port", sim.device()} + commands);
        QVERIFY2(r.exitCode == 0 || r.exitCode == 1, qPrintable(r.err));
        QCOMPARE(Logged(sim.process()).mid(0, 2), commands.mid(0, 2));
    }

    // A port that another program holds: the message says so, and names the program.
    void portInUse()
    {
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start(QStringList{}, &error), qPrintable(error));
        TSerialLinkPort holder;
        holder.setPortName(sim.device());
        QVERIFY2(holder.open(), qPrintable(holder.errorString()));
        const TToolRun r = RunTool(QStringLiteral("zentactl"), {"cmd", "--port", sim.device(), "0102"});
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.err, QStringLiteral("Error: failed to open %1: The port is in use by %2 (process %3)\n")
                            .arg(sim.device(), SelfName())
                            .arg(QCoreApplication::applicationPid()));
        holder.close();
        QCOMPARE(RunTool(QStringLiteral("zentactl"), {"cmd", "--port", sim.device(), "0102"}).exitCode, 0);
    }

    // Another program's lock file in the serial-port convention (process number as text):
    // the port is in use by the program with that number.
    void portLockedByLockFile()
    {
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start(QStringList{}, &error), qPrintable(error));
        const QString lockDir = QFileInfo(QStringLiteral("/var/lock")).isWritable() ? QStringLiteral("/var/lock") : QString();
        if (lockDir.isEmpty())
            QSKIP("no writable lock folder");
        QProcess sleeper;
        sleeper.start(QStringLiteral("sleep"), {"30"});
        QVERIFY(sleeper.waitForStarted());
        QString name = sim.device().mid(5);
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        QFile lock(lockDir + QStringLiteral("/LCK..") + name);
        QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write(QByteArray::number(sleeper.processId()).rightJustified(10, ' ') + '\n');
        lock.close();
        const TToolRun r = RunTool(QStringLiteral("zentactl"), {"cmd", "--port", sim.device(), "0102"});
        lock.remove();
        const qint64 pid = sleeper.processId();
        sleeper.kill();
        sleeper.waitForFinished();
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.err, QStringLiteral("Error: failed to open %1: The port is in use by sleep (process %2)\n")
                            .arg(sim.device())
                            .arg(pid));
    }

private:
    static QString SelfName()
    {
        QFile comm(QStringLiteral("/proc/self/comm"));
        return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
    }
};

ZTEST_REGISTER(TestZentactlCmd)
#include "tst_zentactl_cmd.moc"
