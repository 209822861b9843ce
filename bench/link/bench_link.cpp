// How much time the link itself adds to a command beyond the 10 ms pause of every completed
// wait: command round trips through a pseudo-terminal to readersim with no reply latency.
//
//   bench_link [--count N] [--readersim PATH]
//
// For each protocol it measures
//   link   TCommLink::TransmitCommand("0102", 1000 ms, quiet) end to end;
//   pause  what a 10 ms sleep really takes on this machine (the operating system rounds it up);
//   bare   a plain QSerialPort writes the framed command and waits for the end of the answer,
//          with the same idle gap between commands as the link has: the cost of the
//          pseudo-terminal and of waking the simulator, which is not ours.
// The tool's own overhead per command is link - pause - bare. Goal: under 1 ms.
#include "link/UComm.h"
#include "util/UPrompts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include "BenchSim.h"
#include <QSerialPort>
#include <QThread>
#include <QTextStream>
#include <cstdio>

namespace {

QTextStream out(stdout);


// One framed command and the test that its answer is complete, for the bare measurement.
struct TBareExchange {
    QByteArray request;
    std::function<bool(const QByteArray &)> complete;
};

TBareExchange bareExchange(TProtocol protocol)
{
    if (protocol == PROT_STANDARD)
        return {QByteArray("0102\n"), [](const QByteArray &in) { return in.endsWith("DONE\r\n") || in.endsWith("DONE\n"); }};
    uint8_t buf[TX_BUF_SIZE];
    int len = 0;
    BuildOsdpPacket(QStringLiteral("0102"), 0x102, 0, buf, len);
    return {QByteArray(reinterpret_cast<const char *>(buf), len), [](const QByteArray &in) {
                int at = int(in.indexOf('\x53'));
                if (at < 0 || in.size() < at + 4)
                    return false;
                const int n = uint8_t(in[at + 2]) | uint8_t(in[at + 3]) << 8;
                return in.size() >= at + n;
            }};
}

double measureBare(const QString &device, TProtocol protocol, int count)
{
    QSerialPort port(device);
    port.setBaudRate(115200);
    if (!port.open(QIODevice::ReadWrite))
        return -1;
    const TBareExchange ex = bareExchange(protocol);
    QElapsedTimer t;
    qint64 total = 0;
    for (int i = 0; i < count; ++i) {
        // The link pauses 10 ms after every answer; a simulator that has gone idle meanwhile
        // takes longer to wake, so the bare exchange gets the same gap (not timed).
        QThread::msleep(10);
        QByteArray in;
        t.start();
        port.write(ex.request);
        while (!ex.complete(in)) {
            if (!port.waitForReadyRead(1000))
                return -1;
            in += port.readAll();
        }
        total += t.nsecsElapsed();
    }
    return double(total) / 1e6 / count;
}

double measurePause(int count)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i)
        QThread::msleep(10);
    return double(t.nsecsElapsed()) / 1e6 / count;
}

struct TLinkResult {
    double perCommand = -1; // ms, whole TransmitCommand
    double toReply = 0;     // ms, from the call to the reply line
};

TLinkResult measureLink(const QString &device, TProtocol protocol, int count)
{
    TLinkResult r;
    TCommLink link;
    QElapsedTimer t;
    qint64 replyAt = 0;
    QObject::connect(&link, &TCommLink::lineReceived, [&](const QString &line) {
        if (line.startsWith(QLatin1String("0102")))
            replyAt = t.nsecsElapsed();
    });
    link.SetComPort(device);
    link.SetProtocol(protocol);
    if (!link.OpenPort())
        return r;
    // Warm up once (first open of the terminal, allocations).
    t.start();
    if (!link.TransmitCommand(QStringLiteral("0102"), 1000, false))
        return r;
    qint64 total = 0, toReply = 0;
    for (int i = 0; i < count; ++i) {
        t.start();
        if (!link.TransmitCommand(QStringLiteral("0102"), 1000, false))
            return r;
        total += t.nsecsElapsed();
        toReply += replyAt;
    }
    r.perCommand = double(total) / 1e6 / count;
    r.toReply = double(toReply) / 1e6 / count;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int count = 300;
    QString sim = QCoreApplication::applicationDirPath() + QStringLiteral("/readersim");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--count"))
            count = qMax(1, args[i + 1].toInt());
        if (args[i] == QLatin1String("--readersim"))
            sim = args[i + 1];
    }
    if (!QFileInfo(sim).isExecutable()) {
        out << "readersim not found at " << sim << " (use --readersim PATH)" << Qt::endl;
        return 1;
    }

    out << "bench_link: " << count << " round trips of \"0102\" per protocol, readersim without latency" << Qt::endl;
    bool met = true;
    for (TProtocol protocol : {PROT_STANDARD, PROT_OSDP}) {
        TSim s;
        const QString name = ProtocolName(protocol);
        if (!s.start(sim, {QStringLiteral("--protocol"), name.toLower()})) {
            out << "cannot start readersim" << Qt::endl;
            return 1;
        }
        const double bare = measureBare(s.device, protocol, count);
        const TLinkResult lr = measureLink(s.device, protocol, count);
        const double link = lr.perCommand;
        if (bare < 0 || link < 0) {
            out << name << ": exchange failed" << Qt::endl;
            return 1;
        }
        const double pause = measurePause(qMin(count, 100));
        const double overhead = link - pause - bare;
        met = met && overhead < 1.0;
        out << QString::asprintf("%-8s  link %.3f ms/command (%.1f round trips/s, reply line after %.3f ms)",
                                 qPrintable(name), link, 1000.0 / link, lr.toReply)
            << Qt::endl
            << QString::asprintf("          pause 10 ms takes %.3f ms; terminal and simulator %.3f ms; "
                                 "beyond 10 ms in all %.3f ms",
                                 pause, bare, link - 10.0)
            << Qt::endl
            << QString::asprintf("          tool's own overhead per command %.3f ms", overhead) << Qt::endl;
    }
    out << (met ? "goal met: overhead under 1 ms" : "goal NOT met: overhead 1 ms or more") << Qt::endl;
    return 0;
}
