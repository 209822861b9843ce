// The readersim program on its pseudo-terminal, talked to through a real QSerialPort as the
// tool does it.
#include "TestRegistry.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSerialPort>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace {

QString ReaderSimPath()
{
    const QByteArray dir = qgetenv("ZENTA_BUILD_DIR");
    return dir.isEmpty() ? QString() : QString::fromLocal8Bit(dir) + "/bin/readersim";
}

// Starts readersim and returns the device path it printed first ("" on failure).
QString Start(QProcess &p, const QStringList &args)
{
    p.setProgram(ReaderSimPath());
    p.setArguments(args);
    p.start();
    if (!p.waitForStarted(5000))
        return QString();
    while (!p.canReadLine())
        if (!p.waitForReadyRead(5000))
            return QString();
    return QString::fromLocal8Bit(p.readLine()).trimmed();
}

// Reads from the port until `bytes` ends with `end` (or 5 s pass).
QByteArray ReadUntil(QSerialPort &port, const QByteArray &end)
{
    QByteArray bytes;
    QDeadlineTimer deadline(5000);
    while (!bytes.endsWith(end) && !deadline.hasExpired()) {
        if (port.bytesAvailable() == 0)
            port.waitForReadyRead(100);
        bytes += port.readAll();
    }
    return bytes;
}

void Stop(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(5000))
        p.kill();
}

} // namespace

class TestSimPty : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (ReaderSimPath().isEmpty())
            QSKIP("ZENTA_BUILD_DIR is not set (run through ctest)");
    }

    void commandsThroughASerialPort()
    {
        QProcess sim;
        auto stop = qScopeGuard([&] { Stop(sim); });
        const QString path = Start(sim, {"--type", "10", "--fw", "0x205", "--dump"});
        QVERIFY2(path.startsWith("/dev/"), qPrintable(path + sim.readAllStandardError()));

        QSerialPort port(path);
        port.setBaudRate(115200);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        port.write("0102\n");
        QCOMPARE(ReadUntil(port, "DONE\r\n"), QByteArray("0102ORVAN ZENTAOSDP v205\r\nDONE\r\n"));
        port.close();

        // The tool closes and opens the port again: the reader is still there.
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        port.write("0220\r\n");
        QCOMPARE(ReadUntil(port, "DONE\r\n"), QByteArray("02200A\r\nDONE\r\n"));

        // Identification messages on request: stdin and SIGUSR1.
        sim.write("id\n");
        QVERIFY(sim.waitForBytesWritten(5000));
        QCOMPARE(ReadUntil(port, "\r\n"), QByteArray("4005050004A1B2C3\r\n"));
        ::kill(pid_t(sim.processId()), SIGUSR1);
        QCOMPARE(ReadUntil(port, "\r\n"), QByteArray("4005050004A1B2C3\r\n"));
        port.close();

        Stop(sim);
        QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.exitCode(), 0);
        const QByteArray log = sim.readAllStandardError();
        QVERIFY2(log.contains("< 0102\n"), log.constData());
        QVERIFY2(log.contains("< 0220\n"), log.constData());
    }

    // A tool that reads a steady stream of identifications now and then always leaves a few
    // bytes waiting in the terminal; they are no stale bytes of a closed port and none may go.
    void steadyStreamIsNeverThrownAway()
    {
        QProcess sim;
        auto stop = qScopeGuard([&] { Stop(sim); });
        const QString path = Start(sim, {"--id-interval", "2", "--id-count", "2500", "--id-delay", "300"});
        QVERIFY(path.startsWith("/dev/"));
        QSerialPort port(path);
        port.setBaudRate(115200);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        QByteArray bytes;
        QDeadlineTimer deadline(20000);
        while (bytes.count("\r\n") < 2500 && !deadline.hasExpired()) {
            QThread::msleep(200); // a busy tool: everything of the last 200 ms is waiting
            port.waitForReadyRead(10);
            bytes += port.readAll();
        }
        QCOMPARE(bytes.count("\r\n"), qsizetype(2500));
        QCOMPARE(bytes.count("4005050004A1B2C3\r\n"), qsizetype(2500));
    }

    // Bytes that nobody reads (the tool has not opened the port) are thrown away after a few
    // seconds, so the next connection is not greeted with stale ones.
    void unreadBytesAreThrownAway()
    {
        QProcess sim;
        auto stop = qScopeGuard([&] { Stop(sim); });
        const QString path = Start(sim, {"--restart-line"});
        QVERIFY(path.startsWith("/dev/"));
        QTest::qWait(5500);
        QSerialPort port(path);
        port.setBaudRate(115200);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        port.waitForReadyRead(300);
        QCOMPARE(port.readAll(), QByteArray());
        port.write("0220\n");
        QCOMPARE(ReadUntil(port, "DONE\r\n"), QByteArray("02200A\r\nDONE\r\n"));
    }

    void hangupEndsTheProgram()
    {
        QProcess sim;
        auto stop = qScopeGuard([&] { Stop(sim); });
        const QString path = Start(sim, {"--hangup-after", "1"});
        QVERIFY(path.startsWith("/dev/"));
        QSerialPort port(path);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        port.write("0103\n");
        QCOMPARE(ReadUntil(port, "DONE\r\n"), QByteArray("01033F0101050100030100\r\nDONE\r\n"));
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), 0);
        QVERIFY(sim.readAllStandardError().contains("hanging up after 1 commands"));
        port.close();
    }

    void badOptionsGiveAMessage()
    {
        QProcess sim;
        sim.start(ReaderSimPath(), {"--type", "42"});
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), 2);
        QVERIFY(sim.readAllStandardOutput().isEmpty());
        QCOMPARE(sim.readAllStandardError(), QByteArray("readersim: bad value \"42\" for --type (see --help)\n"));
    }

    void helpGoesToStdout()
    {
        QProcess sim;
        sim.start(ReaderSimPath(), {"--help"});
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), 0);
        QVERIFY(sim.readAllStandardOutput().startsWith("Usage: readersim"));
    }
};

ZTEST_REGISTER(TestSimPty)
#include "tst_simpty.moc"
