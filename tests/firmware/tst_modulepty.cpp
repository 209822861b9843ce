// The module updates end to end: zentactl's module verb against the reader simulator on a
// pseudo-terminal, with the images the simulated modules report having received.
#include "TestRegistry.h"

#include "LinkTestKit.h"
#include "ModuleTestKit.h"

#include "firmware/UModuleUpdate.h"
#include "util/UVersionInfo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString Digest(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toUpper());
}

bool WriteFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// The simulator's "module: ..." line about `which` ("BLE", "LEGIC"), once it is there.
QString ModuleReport(TReaderSimProcess &sim, QString &err, const QString &which)
{
    const QString key = QStringLiteral("module: ") + which + QStringLiteral(" image ");
    waitFor([&] {
        err += QString::fromLocal8Bit(sim.process().readAllStandardError());
        return err.contains(key);
    }, 5000);
    const int at = int(err.indexOf(key));
    return at < 0 ? QString() : err.mid(at + key.size()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

} // namespace

class TestModulePty : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (TReaderSimProcess::program().isEmpty() || ToolProgram("zentactl").isEmpty())
            QFAIL("readersim or zentactl is not built");
    }

    void bleUpdate_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::newRow("plain") << QStringList{};
        QTest::newRow("Upgrade Err restarts the upload") << QStringList{"--ble-upgrade-err", "100"};
    }
    void bleUpdate()
    {
        QFETCH(QStringList, simArgs);
        QTemporaryDir dir;
        const QByteArray image = RandomBytes(40000, 11);
        const QString file = dir.filePath("RN4020_133.bin");
        QVERIFY(WriteFile(file, image));
        TReaderSimProcess sim;
        QVERIFY(sim.start(QStringList{"--type", "9"} + simArgs));
        const TToolRun run = RunTool("zentactl", {"module", "ble", file, "--port", sim.device()}, 60000);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains("Update successfully completed"), qPrintable(run.out));
        QString err;
        QCOMPARE(ModuleReport(sim, err, "BLE"), QStringLiteral("40000 bytes, digest %1").arg(Digest(image)));
        if (!simArgs.isEmpty())
            QVERIFY(err.contains("BLE upgrade error at data line 100"));
    }

    void legicUpdate()
    {
        QTemporaryDir dir;
        const QByteArray image = LegicImage(300, QByteArray::fromHex("02040000"), 5);
        const QByteArray data = image.mid(SM6300Start());
        const QString file = dir.filePath("SM6300.bin");
        QVERIFY(WriteFile(file, image));
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--type", "9", "--legic-image-size", QString::number(data.size())}));
        const TToolRun run = RunTool("zentactl", {"module", "legic", file, "--port", sim.device()}, 60000);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains("Update successfully completed"), qPrintable(run.out));
        QString err;
        QCOMPARE(ModuleReport(sim, err, "LEGIC"), QStringLiteral("%1 bytes, digest %2").arg(data.size()).arg(Digest(data)));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("message");
        QTest::newRow("reader cannot pass data to the BLE module")
            << "ble" << QStringList{"--ble-no-passthrough"}
            << "Error: bluetooth module firmware cannot be updated. Please update reader firmware";
        QTest::newRow("LEGIC module refuses the boot start")
            << "legic" << QStringList{"--legic-refuse-boot"} << "Error: the module update did not complete";
        // The module restarts after its "Upgrade Err" and takes none of the lines that follow:
        // its prompt confirms no image.
        QTest::newRow("BLE module restarts after Upgrade Err")
            << "ble" << QStringList{"--ble-upgrade-err", "100", "--ble-err-leaves-boot"}
            << "Error: the module update did not complete";
    }
    void refusals()
    {
        QFETCH(QString, module);
        QFETCH(QStringList, simArgs);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString file = dir.filePath(module == "ble" ? "RN4020_133.bin" : "SM6300.bin");
        QVERIFY(WriteFile(file, module == "ble" ? RandomBytes(40000) : LegicImage(300)));
        TReaderSimProcess sim;
        QVERIFY(sim.start(QStringList{"--type", "9"} + simArgs));
        const TToolRun run = RunTool("zentactl", {"module", module, file, "--port", sim.device()}, 60000);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(!run.out.contains("Update successfully completed"));
    }

    // A LEGIC update that runs out before the module reports completion: the reader leaves its
    // transparent mode, its 13.56 MHz technologies are back on, and it answers as before.
    void legicRunsOut()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("SM6300.bin");
        QVERIFY(WriteFile(file, LegicImage(300)));
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--type", "9", "--dump"}));
        const TToolRun run = RunTool("zentactl", {"module", "legic", file, "--port", sim.device()}, 60000);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("Error: the module update did not complete"), qPrintable(run.err));
        const QStringList logged = Logged(sim.process());
        const int transparent = int(logged.indexOf("01C0E00501"));
        QVERIFY2(transparent > 0, qPrintable(logged.join(' ')));
        QVERIFY2(logged.mid(transparent).contains("042030"), qPrintable(logged.join(' ')));
        const TToolRun after = RunTool("zentactl", {"cmd", "0420", "--port", sim.device()}, 20000);
        QCOMPARE(after.exitCode, 0);
        QVERIFY2(after.out.contains("042030"), qPrintable(after.out + after.err));
    }

    // The LEGIC update on a reader without a LEGIC module to update: refused before anything is
    // written (a VOSK would switch off all its 13.56 MHz technologies).
    void legicOnVosk()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("SM6300.bin");
        QVERIFY(WriteFile(file, LegicImage(300)));
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--type", "1", "--dump"}));
        const TToolRun run = RunTool("zentactl", {"module", "legic", file, "--port", sim.device()}, 60000);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QString::fromLatin1(TModuleUpdateBase::kNeedsZenta)), qPrintable(run.err));
        const QStringList logged = Logged(sim.process());
        QVERIFY2(!logged.contains("042000") && !logged.contains("01C0E00501") && !logged.contains("0420"),
                 qPrintable(logged.join(' ')));
    }

    // Ctrl-C (here SIGTERM) in the middle of the upload ends the update like a failure: the
    // module's operating mode is put back before zentactl exits.
    void interruptedUpload()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("RN4020_133.bin");
        QVERIFY(WriteFile(file, RandomBytes(60000, 13)));
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--type", "9", "--dump"}));
        QProcess p;
        p.start(ToolProgram("zentactl"), {"module", "ble", file, "--port", sim.device()});
        QString out;
        QVERIFY(waitFor([&] {
            out += QString::fromLocal8Bit(p.readAllStandardError());
            return out.contains("Progress: 20%");
        }, 60000));
        p.terminate();
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // 128 + SIGINT, as for every interrupted verb, so a script can tell a stop from a failure.
        QCOMPARE(p.exitCode(), 130);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(err.contains("Error: the module update was interrupted"), qPrintable(err));
        const QStringList logged = Logged(sim.process());
        const int boot = int(logged.indexOf("040C~,1"));
        QVERIFY(boot > 0);
        // The mode the reader reported before the update ("0400" answered 01) is set again.
        QVERIFY2(logged.mid(boot).contains("040001"), qPrintable(logged.mid(boot).filter(QRegularExpression("^040[^D]")).join(' ')));
    }

    void osdpLinkRefused()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("RN4020_133.bin");
        QVERIFY(WriteFile(file, RandomBytes(40000)));
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--type", "10", "--protocol", "osdp"}));
        const TToolRun run = RunTool("zentactl", {"module", "ble", file, "--port", sim.device(), "--protocol", "osdp"}, 60000);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("Error: module updates need the standard protocol"), qPrintable(run.err));
    }

    // The module update mode of the configuration tool: no window waits for anybody, and the
    // exit code is 1 after a successful update, 0 otherwise.
    void configToolMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("Bluetooth updated") << "rn4020dfu" << QStringList{} << 1;
        QTest::newRow("Bluetooth: reader cannot pass data") << "rn4020dfu" << QStringList{"--ble-no-passthrough"} << 0;
        QTest::newRow("LEGIC updated") << "sm6300dfu" << QStringList{"--legic-image-size", "38400"} << 1;
        QTest::newRow("LEGIC: module refuses the start") << "sm6300dfu" << QStringList{"--legic-refuse-boot"} << 0;
        QTest::newRow("Bluetooth: module restarts after Upgrade Err")
            << "rn4020dfu" << QStringList{"--ble-upgrade-err", "100", "--ble-err-leaves-boot"} << 0;
        QTest::newRow("LEGIC on a VOSK reader") << "sm6300dfu" << QStringList{"--type", "1"} << 0;
    }
    void configToolMode()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, simArgs);
        QFETCH(int, exitCode);
        const QString program = ToolProgram(QStringLiteral("zenta-config"));
        if (program.isEmpty())
            QFAIL("zenta-config is not built");
        QTemporaryDir dir;
        const bool ble = mode == QLatin1String("rn4020dfu");
        const QByteArray image = ble ? RandomBytes(40000, 21) : LegicImage(300, QByteArray::fromHex("02040000"), 22);
        const QString file = dir.filePath(ble ? "RN4020_133.bin" : "SM6300.bin");
        QVERIFY(WriteFile(file, image));
        TReaderSimProcess sim;
        QVERIFY(sim.start(QStringList{"--type", "9"} + simArgs));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZENTA_APPDATA_DIR"), dir.filePath("appdata"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(program, {QStringLiteral("port=") + sim.device(), QStringLiteral("mode=") + mode, QStringLiteral("file=") + file});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        if (exitCode == 1) {
            QString err;
            const QByteArray data = ble ? image : image.mid(SM6300Start());
            QCOMPARE(ModuleReport(sim, err, ble ? "BLE" : "LEGIC"),
                     QStringLiteral("%1 bytes, digest %2").arg(data.size()).arg(Digest(data)));
        }
    }

    // Over an OSDP link the module update of the command line is refused at once (exit code 0
    // is its failure) and says why; it must not wait for ever for a reply that never comes.
    void configToolModeOverOsdp()
    {
        const QString program = ToolProgram(QStringLiteral("zenta-config"));
        if (program.isEmpty())
            QFAIL("zenta-config is not built");
        QTemporaryDir dir;
        const QString file = dir.filePath("RN4020_133.bin");
        QVERIFY(WriteFile(file, RandomBytes(40000, 21)));
        TReaderSimProcess sim;
        QVERIFY(sim.start({"--type", "10", "--protocol", "osdp", "--dump"}));
        // The link settings of the program: the simulator's port, OSDP, address 0.
        const QString product = TVersionInfo().ProductName().isEmpty() ? QStringLiteral("ZENTA configuration tool")
                                                                        : TVersionInfo().ProductName();
        const QString folder = dir.filePath(QStringLiteral("appdata/ORVAN/") + product);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(WriteFile(folder + QLatin1Char('/') + product + QStringLiteral(".ini"),
                          QStringLiteral("[communication]\ncomport=%1\nbaudrate=115200\nprotindex=1\naddress=0\n")
                              .arg(sim.device()).toUtf8()));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZENTA_APPDATA_DIR"), dir.filePath("appdata"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(program, {QStringLiteral("mode=rn4020dfu"), QStringLiteral("file=") + file});
        const bool finished = p.waitForFinished(30000);
        if (!finished)
            p.kill();
        QVERIFY2(finished, "the module update over OSDP did not end");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(err.contains(QString::fromLatin1(TModuleUpdateBase::kNeedsStandard)), qPrintable(err));
        // The reader was identified over OSDP, and no module command reached it.
        const QStringList logged = Logged(sim.process());
        QVERIFY2(logged.contains("0102"), qPrintable(logged.join(' ')));
        QVERIFY2(!logged.contains("040D") && !logged.contains("0400"), qPrintable(logged.join(' ')));
    }

private:
    // Where the firmware data of LegicImage() begins: after the version record (8 bytes) and
    // the skipped record (7 bytes) and the data record's own header.
    static qint64 SM6300Start() { return 8 + 7 + 4; }
};

ZTEST_REGISTER(TestModulePty)
#include "tst_modulepty.moc"
