// The desktop program as a process: what it prints without a display, and how it ends when it
// is stopped from outside (Ctrl+C in its terminal, a stop signal from the session).
#include "TestRegistry.h"

#include "LinkTestKit.h"
#include "app/UDocuments.h"
#include "util/UVersionInfo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace {

// An environment without any display: no X, no Wayland, no platform plug-in chosen.
QProcessEnvironment NoDisplay(const QString &appData)
{
    // Starting from the full system environment keeps paths and library settings, so only the
    // display choice and the data folder differ from a normal start.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With these gone Qt has no display to connect to, so the informational switches must answer
    // without one.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // Points the program's data folder at the test's temporary directory; the tests then check
    // what was or was not written there.
    env.insert(QStringLiteral("ZENTA_APPDATA_DIR"), appData);
    return env;
}

#ifdef Q_OS_UNIX
// True once process `pid` catches `sig` (Linux reports the caught signals in /proc).
bool CatchesSignal(qint64 pid, int sig)
{
    // Reading fails for a process that has already gone, which counts as not catching the signal.
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            // Skips the seven characters of "SigCgt:" and reads the rest as a hexadecimal bit
            // mask.
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            // Signal n is bit n-1: for SIGINT (2 on Linux) a mask of 0x2 gives (2 >> 1) & 1 = 1,
            // so it is caught.
            return ok && (mask >> (sig - 1)) & 1;
        }
    }
    return false;
}
#endif

} // namespace

class TestProgram : public QObject {
    Q_OBJECT
private slots:
    void infoWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("--help") << QStringList{"--help"} << "Usage: zenta-config";
        // The help switch is honoured even when it comes after a port argument.
        QTest::newRow("-h after a port") << QStringList{"port=/dev/ttyUSB0", "-h"} << "Usage: zenta-config";
        // The expected line is built from the same version data the program reports, so it tracks
        // the built version.
        QTest::newRow("--version") << QStringList{"--version"} << QStringLiteral("zenta-config ") + TVersionInfo().ProductVersion();
    }
    void infoWithoutDisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        const QString program = ToolProgram(QStringLiteral("zenta-config"));
        // A missing tool fails the test instead of skipping it.
        if (program.isEmpty())
            QFAIL("zenta-config is not built");
        QTemporaryDir dir;
        QProcess p;
        p.setProcessEnvironment(NoDisplay(dir.path()));
        p.start(program, args);
        // Twenty seconds bounds a program that would hang waiting for a display.
        QVERIFY(p.waitForFinished(20000));
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // Standard error is printed on failure, so a refusal to start shows its reason.
        QVERIFY2(p.exitCode() == 0, qPrintable(err));
        QVERIFY2(out.startsWith(expected), qPrintable(out));
        // Output lines must fit 80 columns; only lines starting with two blanks and a slash, such
        // as folder paths, may run longer.
        for (const QString &line : out.split(QLatin1Char('\n')))
            QVERIFY2(line.size() <= 80 || line.startsWith(QLatin1String("  /")), qPrintable(line));
        // Nothing was opened: no settings or working document written.
        QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    void helpNamesTheSwitchesAndTheDataFolder()
    {
        const QString program = ToolProgram(QStringLiteral("zenta-config"));
        if (program.isEmpty())
            QFAIL("zenta-config is not built");
        QTemporaryDir dir;
        QProcess p;
        p.setProcessEnvironment(NoDisplay(dir.path()));
        p.start(program, {QStringLiteral("--help")});
        QVERIFY(p.waitForFinished(20000));
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        for (const char *word : {"port=", "mode=rn4020dfu", "mode=sm6300dfu", "file=", "--connect", "--screenshot=",
                                 "--version"})
            QVERIFY2(out.contains(QLatin1String(word)), word);
        // The help names the data folder as the temporary directory plus "ORVAN/", which shows the
        // environment variable was honoured.
        QVERIFY2(out.contains(QDir::toNativeSeparators(dir.path() + QStringLiteral("/ORVAN/"))), qPrintable(out));
    }

    // Connecting without any port given: the message names no port of another system.
    void connectWithoutPort()
    {
        const QString program = ToolProgram(QStringLiteral("zenta-config"));
        if (program.isEmpty())
            QFAIL("zenta-config is not built");
        QTemporaryDir dir;
        QProcess p;
        QProcessEnvironment env = NoDisplay(dir.path());
        // The offscreen platform lets the full window start without a display, unlike the
        // informational runs.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(program, {"--connect", "--screenshot=" + dir.filePath(QStringLiteral("shot.png")), "--screenshot-delay=300"});
        QVERIFY(p.waitForFinished(30000));
        // A failed connection still ends with exit code 0; the failure is reported only on
        // standard error.
        QCOMPARE(p.exitCode(), 0);
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(err.contains(QLatin1String("Error: ")), qPrintable(err));
#ifndef Q_OS_WIN
        QVERIFY2(!err.contains(QLatin1String("COM1")), qPrintable(err));
#endif
    }

#ifdef Q_OS_UNIX
    void stopSignalSavesLikeClosing_data()
    {
        QTest::addColumn<int>("sig");
        QTest::newRow("Ctrl+C") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void stopSignalSavesLikeClosing()
    {
        QFETCH(int, sig);
        const QString program = ToolProgram(QStringLiteral("zenta-config"));
        if (program.isEmpty())
            QFAIL("zenta-config is not built");
        QTemporaryDir dir;
        QProcess p;
        QProcessEnvironment env = NoDisplay(dir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(program, {});
        // Only the start is awaited here; readiness for the signal is polled below for up to 400 ×
        // 50 ms.
        QVERIFY(p.waitForStarted(20000));
        // Stopped only once it is ready to take the signal (a signal before that would end it
        // the hard way whatever the program does).
        for (int i = 0; i < 400 && !CatchesSignal(p.processId(), sig) && p.state() == QProcess::Running; ++i)
            QThread::msleep(50);
        ::kill(pid_t(p.processId()), sig);
        QVERIFY(p.waitForFinished(20000));
        // A normal exit shows the program handled the signal itself; left to the default action,
        // SIGINT or SIGTERM would end it as a crash.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);

        // Set only around the two name lookups so they use the data folder the child was given,
        // then removed so later tests see an unchanged environment.
        qputenv("ZENTA_APPDATA_DIR", dir.path().toLocal8Bit());
        const QString settings = SettingsFileName();
        const QString document = DefaultDocumentName();
        qunsetenv("ZENTA_APPDATA_DIR");
        QVERIFY2(QFile::exists(settings), qPrintable(settings));
        QVERIFY2(QFile::exists(document), qPrintable(document));
    }
#endif
};

ZTEST_REGISTER(TestProgram)
#include "tst_program.moc"
