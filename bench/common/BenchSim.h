#pragma once
// The reader simulator program on a pseudo-terminal, for the benchmarks: started, its device
// path read from its first output line, and ended with the benchmark.
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

struct TSim {
    QProcess proc;
    QString device;
    ~TSim()
    {
        proc.terminate();
        if (!proc.waitForFinished(3000))
            proc.kill();
    }
    bool start(const QString &program, const QStringList &args)
    {
        proc.start(program, args);
        QDeadlineTimer deadline(10000);
        while (!proc.canReadLine() && !deadline.hasExpired() && proc.state() != QProcess::NotRunning)
            proc.waitForReadyRead(100);
        device = QString::fromLocal8Bit(proc.readLine()).trimmed();
        return device.startsWith(QLatin1Char('/'));
    }
};
