// zentactl against a reader that an update left in its bootloader, or that an update is
// interrupted on: firmware --recover brings the reader back, Ctrl-C stops an update with exit
// code 130 and a word on the reader's state, and --dry-run writes nothing. Against readersim on
// a pseudo-terminal.
#include "TestRegistry.h"

#include "FirmwareTestKit.h"
#include "LinkTestKit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// The lock files a port may be given (the serial-port convention, as Qt writes them).
QStringList PortLockFiles(const QString &device)
{
    QString name = device;
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    QStringList files;
    for (const QString &folder : {QStringLiteral("/var/lock"), QStringLiteral("/run/lock"), QDir::tempPath()})
        files << folder + QStringLiteral("/LCK..") + name;
    return files;
}

// What readersim said about its bootloader ("bootloader: N records, digest HEX").
QString BootReport(QProcess &sim)
{
    QTest::qWait(200);
    const QString err = QString::fromLocal8Bit(sim.readAllStandardError());
    for (const QString &line : err.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("bootloader: ")))
            return line.mid(line.indexOf(QLatin1String("bootloader: ")));
    return QString();
}

} // namespace

class TestZentactlRecover : public QObject {
    Q_OBJECT
private:
    QTemporaryDir FDir;

    QString image(const QString &name, int records, const QByteArray &family = "000002")
    {
        const QString path = FDir.filePath(name);
        if (!TTestImage::Make(records, 48, family).Save(path))
            return QString();
        return path;
    }

private slots:
    void initTestCase()
    {
        if (ToolProgram(QStringLiteral("zentactl")).isEmpty() || TReaderSimProcess::program().isEmpty())
            QFAIL("zentactl and readersim must be built (looked in $ZENTA_BUILD_DIR/bin and next to this test)");
    }

    // A reader powered up in its bootloader with no application (power lost after the erase):
    // it identifies as nothing, --recover writes the image and the reader answers again.
    void recoverReaderStuckInBootloader_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("family");
        QTest::addColumn<QString>("model");
        QTest::newRow("ZENTA") << 9 << QByteArray("000002") << "ZENTA";
        QTest::newRow("VOSK Smart") << 3 << QByteArray("000003") << "VOSK Smart";
    }
    void recoverReaderStuckInBootloader()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, family);
        QFETCH(QString, model);
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start({"--type", QString::number(type), "--boot-stuck", "--boot-version", "0x175"}, &error), qPrintable(error));
        const QStringList port{"--port", sim.device()};

        const TToolRun before = RunTool(QStringLiteral("zentactl"), QStringList{"identify"} + port);
        QVERIFY2(before.exitCode != 0, qPrintable(before.out));

        const QString img = image(QStringLiteral("stuck%1.qfw").arg(type), 20, family);
        const TTestImage made = TTestImage::Make(20, 48, family);
        const TToolRun run = RunTool(QStringLiteral("zentactl"),
                                     QStringList{"firmware", img, "--recover", "--model", QString::number(type)} + port, 60000);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QVERIFY2(run.out.contains(model), qPrintable(run.out));
        QVERIFY2(run.out.contains(QLatin1String("v1.75")), qPrintable(run.out));
        QCOMPARE(BootReport(sim.process()),
                 QStringLiteral("bootloader: 20 records, digest %1, new firmware started").arg(QString::fromLatin1(made.Digest())));

        const TToolRun after = RunTool(QStringLiteral("zentactl"), QStringList{"identify"} + port);
        QVERIFY2(after.exitCode == 0, qPrintable(after.err));
        QVERIFY2(after.out.contains(QLatin1String("v1.75")), qPrintable(after.out));
    }

    // The model named decides which images fit; a wrong one is refused before the port opens,
    // and a model the tool knows no image family for is a usage error.
    void recoverRefusesImageOfAnotherModel()
    {
        const QString img = image(QStringLiteral("dx.qfw"), 4, "000002");
        TToolRun run = RunTool(QStringLiteral("zentactl"),
                               {"firmware", img, "--recover", "--model", "3", "--port", "/dev/zenta-no-such-port"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QLatin1String("VOSK Smart")) && run.err.contains(QLatin1String("family")), qPrintable(run.err));
        run = RunTool(QStringLiteral("zentactl"), {"firmware", img, "--recover", "--model", "6", "--port", "/dev/zenta-no-such-port"});
        QCOMPARE(run.exitCode, 2);
        run = RunTool(QStringLiteral("zentactl"), {"firmware", img, "--recover", "--port", "/dev/zenta-no-such-port"});
        QCOMPARE(run.exitCode, 2);
    }

    // Ctrl-C in the middle of the records: the update stops between two requests, says the
    // reader waits in its bootloader, ends with 130 and leaves no lock; --recover then brings
    // the reader back.
    void interruptedUpdateIsRecoverable()
    {
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start({"--type", "9", "--boot-version", "0x176", "--boot-image-records", "1500"}, &error), qPrintable(error));
        const QStringList port{"--port", sim.device()};
        const QString img = image(QStringLiteral("long.qfw"), 1500);

        QProcess tool;
        tool.start(ToolProgram(QStringLiteral("zentactl")), QStringList{"firmware", img} + port);
        QVERIFY(tool.waitForStarted());
        QString out;
        QVERIFY2(waitFor([&] {
                     out += QString::fromUtf8(tool.readAllStandardError());
                     return out.contains(QLatin1String("Progress: 10%")) || tool.state() != QProcess::Running;
                 }, 60000),
                 qPrintable(out));
        QCOMPARE(tool.state(), QProcess::Running);
        ::kill(pid_t(tool.processId()), SIGINT);
        QVERIFY(tool.waitForFinished(30000));
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QVERIFY2(tool.exitCode() == 130, qPrintable(err));
        QVERIFY2(err.contains(QLatin1String("the reader waits in its bootloader: recover it with --recover")), qPrintable(err));
        for (const QString &lock : PortLockFiles(sim.device()))
            QVERIFY2(!QFile::exists(lock), qPrintable(lock));

        // Left in the bootloader at the fast rate, with no application.
        const TToolRun stuck = RunTool(QStringLiteral("zentactl"), QStringList{"identify"} + port);
        QVERIFY(stuck.exitCode != 0);

        const TToolRun run = RunTool(QStringLiteral("zentactl"), QStringList{"firmware", img, "--recover", "--model", "9"} + port, 120000);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        const TToolRun after = RunTool(QStringLiteral("zentactl"), QStringList{"identify"} + port);
        QVERIFY2(after.exitCode == 0, qPrintable(after.err));
        QVERIFY2(after.out.contains(QLatin1String("v1.76")), qPrintable(after.out));
    }

    // Ctrl-C during a Bluetooth module update: the update ends the way a failure does (the
    // module's mode put back), exit code 130, no lock, and the reader answers afterwards.
    void interruptedModuleUpdate()
    {
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start({"--type", "9"}, &error), qPrintable(error));
        const QStringList port{"--port", sim.device()};
        const QString ble = FDir.filePath(QStringLiteral("RN4020_199.bin"));
        {
            QFile f(ble);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray data(200000, '\0');
            QRandomGenerator rng(5);
            for (char &c : data)
                c = char(rng.bounded(256));
            f.write(data);
        }
        QProcess tool;
        tool.start(ToolProgram(QStringLiteral("zentactl")), QStringList{"module", "ble", ble} + port);
        QVERIFY(tool.waitForStarted());
        QString out;
        QVERIFY2(waitFor([&] {
                     out += QString::fromUtf8(tool.readAllStandardError());
                     return out.contains(QLatin1String("Progress: 10%")) || tool.state() != QProcess::Running;
                 }, 60000),
                 qPrintable(out));
        QVERIFY2(tool.state() == QProcess::Running, qPrintable(out + QString::fromUtf8(tool.readAllStandardError())));
        ::kill(pid_t(tool.processId()), SIGINT);
        QVERIFY(tool.waitForFinished(30000));
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QVERIFY2(tool.exitCode() == 130, qPrintable(err));
        QVERIFY2(err.contains(QLatin1String("interrupted")), qPrintable(err));
        for (const QString &lock : PortLockFiles(sim.device()))
            QVERIFY2(!QFile::exists(lock), qPrintable(lock));
        const TToolRun after = RunTool(QStringLiteral("zentactl"), QStringList{"identify"} + port);
        QVERIFY2(after.exitCode == 0, qPrintable(after.err));
    }

    // --dry-run connects and identifies, checks the file against this reader and prints what
    // would be written; the reader hears nothing but the identification.
    void dryRunWritesNothing_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("firmware") << QStringList{"firmware", "FIRMWARE"} << 0 << "Records: 6 (288 bytes)";
        QTest::newRow("firmware of another reader") << QStringList{"firmware", "SMART"} << 1 << QString();
        QTest::newRow("module ble") << QStringList{"module", "ble", "BLE"} << 0 << "Version: v1.33";
    }
    void dryRunWritesNothing()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, expected);
        TReaderSimProcess sim;
        QString error;
        QVERIFY2(sim.start({"--type", "9", "--dump"}, &error), qPrintable(error));
        const QString fw = image(QStringLiteral("dry.qfw"), 6);
        const QString smart = image(QStringLiteral("drysmart.qfw"), 6, "000003");
        const QString ble = FDir.filePath(QStringLiteral("RN4020_133.bin"));
        {
            QFile f(ble);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray data(4096, '\0');
            QRandomGenerator rng(3);
            for (char &c : data)
                c = char(rng.bounded(256));
            f.write(data);
        }
        args.replaceInStrings(QStringLiteral("FIRMWARE"), fw);
        args.replaceInStrings(QStringLiteral("SMART"), smart);
        args.replaceInStrings(QStringLiteral("BLE"), ble);
        const TToolRun run = RunTool(QStringLiteral("zentactl"), args + QStringList{"--dry-run", "--port", sim.device()}, 60000);
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.out + run.err));
        if (!expected.isEmpty()) {
            QVERIFY2(run.out.contains(expected), qPrintable(run.out));
            QVERIFY2(run.out.contains(QLatin1String("nothing was written")), qPrintable(run.out));
        }
        // Nothing but the identification and the clock: no unlock, no bootloader word, no
        // module command.
        const QStringList commands = Logged(sim.process());
        QVERIFY(!commands.isEmpty());
        for (const QString &c : commands)
            QVERIFY2(c.startsWith(QLatin1String("01")), qPrintable(commands.join(QLatin1Char('|'))));
    }
};

ZTEST_REGISTER(TestZentactlRecover)
#include "tst_zentactl_recover.moc"
