// How close the firmware update comes to the speed of the wire: whole updates through a
// pseudo-terminal to readersim, whose bootloader answers each request only when the request and
// its reply would have crossed a real line at 115200 baud (10 bits a byte).
//
//   bench_firmware [--records N] [--sizes 48,32,16] [--readersim PATH]
//
// For each record size it writes a generated image of N records (default 1000) and times the
// record loop, from the first record sent to the last reply taken. The wire-limited time is
// the sum over the records of (request bytes + reply bytes) x 10 / 115200 s; the figure is that
// time divided by the measured one. Goal: at least 95 % for every size. Each line also shows
// the exchange times (request written to reply complete; the wire needs the time in brackets)
// and the gap, the time the tool itself takes from one reply to the next request. A second
// line gives the same record loop run with a bare QSerialPort (no link, no engine): what this
// machine, the pseudo-terminal and the simulator allow at all, against which the tool's own
// share can be judged. The goal is judged on the wire-limited rate alone.
#include "firmware/UDFU.h"
#include "link/UComm.h"
#include "link/UIdentity.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"

#include "BenchSim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextStream>
#include <QSerialPort>
#include <QThread>
#include <QFile>

#include <algorithm>
#include <numeric>

namespace {

constexpr double kGoal = 0.95;
constexpr int kBaud = 115200;
constexpr int kReplyBytes = 4;  // A0 + command, status and length, CRC

QTextStream out(stdout);

// Answers every question as nobody would (Abort, OK): a benchmark never waits for a person.
class TQuietPrompts : public TScriptedPrompts {};

struct TRun {
    bool ok = false;
    double loopSeconds = 0;
    double wireSeconds = 0;
    double wholeSeconds = 0;
    double exchangeMinMs = 0;     // request written to reply complete, fastest record
    double exchangeMedianMs = 0;  // and the median
    double gapMedianMs = 0;       // reply complete to the next request written
    double gapMeanMs = 0;
};

TRun RunUpdate(TCommLink &link, int records, int size, quint32 seed)
{
    TRun r;
    QRandomGenerator rng(seed);
    QString text = QStringLiteral("?0000025A00\n");
    qint64 wireBytes = 0;
    for (int i = 0; i < records; ++i) {
        QByteArray rec(size, '\0');
        for (char &c : rec)
            c = char(rng.bounded(256));
        text += QLatin1Char('!') + QString::fromLatin1(rec.toHex()) + QLatin1Char('\n');
        wireBytes += size + 4 + kReplyBytes;
    }
    r.wireSeconds = double(wireBytes) * 10 / kBaud;

    TDfuEngine engine(&link);
    QElapsedTimer loop, whole;
    qint64 loopStart = -1, loopEnd = -1;
    engine.Progress = [&](int position, int maximum) {
        if (position == 0)
            loopStart = loop.nsecsElapsed();  // the last 0 comes right before the first record
        if (position == maximum)
            loopEnd = loop.nsecsElapsed();
    };
    // Per record: from the request written to its reply complete, against the wire time of the
    // two, to tell the waiting on the line from what the tool adds between records.
    qint64 sentAt = 0, repliedAt = -1;
    QList<double> exchange, gap;
    QObject::connect(&link, &TCommLink::logLine, &engine, [&](const QString &, TLogColor colour) {
        if (colour == clLogFuchsia) {
            sentAt = loop.nsecsElapsed();
            if (repliedAt >= 0 && loopStart >= 0)
                gap << double(sentAt - repliedAt) / 1e6;
        } else if (colour == clLogPurple && loopStart >= 0) {
            repliedAt = loop.nsecsElapsed();
            exchange << double(repliedAt - sentAt) / 1e6;
        }
    });
    loop.start();
    whole.start();
    r.ok = engine.Download([&](TFirmwareImage &image) { return image.Parse(text, ReaderType); }) == TDfuEngine::dfuSuccess;
    r.wholeSeconds = double(whole.nsecsElapsed()) / 1e9;
    r.loopSeconds = double(loopEnd - loopStart) / 1e9;
    std::sort(exchange.begin(), exchange.end());
    if (!exchange.isEmpty())
        r.exchangeMedianMs = exchange.at(exchange.size() / 2), r.exchangeMinMs = exchange.first();
    std::sort(gap.begin(), gap.end());
    if (!gap.isEmpty())
        r.gapMedianMs = gap.at(gap.size() / 2), r.gapMeanMs = std::accumulate(gap.begin(), gap.end(), 0.0) / gap.size();
    return r;
}

// The same record loop with nothing of the tool: a plain QSerialPort, frames built in advance,
// each reply awaited with a blocking wait. What this reaches is what the pseudo-terminal, the
// simulator's wake-ups and the machine allow any program; the tool cannot do better. Seconds
// for the records, or -1.
double BareLoop(const QString &device, int records, int size, quint32 seed)
{
    QSerialPort port(device);
    port.setBaudRate(DFU_SLOW_BAUD);
    if (!port.open(QIODevice::ReadWrite))
        return -1;
    auto exchange = [&](const QByteArray &request, int replyBytes) {
        port.write(request);
        port.flush();
        QByteArray in;
        while (in.size() < replyBytes) {
            if (!port.waitForReadyRead(1000))
                return false;
            in += port.readAll();
        }
        return true;
    };
    // Into the bootloader, at 115200 baud, unlocked and erased, as the update leaves it.
    // The reader may still be starting its new firmware from the run before: one more try.
    if (!exchange("97RWUTEWD\n", 6)) {
        QThread::msleep(300);
        port.readAll();
        if (!exchange("97RWUTEWD\n", 6))
            return -1;
    }
    QThread::msleep(50);
    port.readAll();
    bool ok = exchange(BuildBootFrame(bcSync), 4) && exchange(BuildBootFrame(bcStart, QByteArray(1, char(1))), 4)
              && exchange(BuildBootFrame(bcBaudRate, QByteArray(1, char(DFU_FAST_RATE_INDEX))), 4);
    port.setBaudRate(DFU_FAST_BAUD);
    ok = ok && exchange(BuildBootFrame(bcSync), 4) && exchange(BuildBootFrame(bcUnlock, QByteArray::fromHex("0000025A")), 4)
         && exchange(BuildBootFrame(bcErase, QByteArray(1, char(0))), 4) && exchange(BuildBootFrame(bcMode, QByteArray(1, char(1))), 4);
    if (!ok)
        return -1;
    QRandomGenerator rng(seed);
    QList<QByteArray> frames;
    for (int i = 0; i < records; ++i) {
        QByteArray rec(size, '\0');
        for (char &c : rec)
            c = char(rng.bounded(256));
        frames << BuildBootFrame(bcData, rec);
    }
    QElapsedTimer t;
    t.start();
    for (const QByteArray &f : frames)
        if (!exchange(f, 4))
            return -1;
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    // The new firmware starts on the first bytes that are no frame.
    port.write("0102\n");
    port.flush();
    QThread::msleep(100);
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString sim = QCoreApplication::applicationDirPath() + QStringLiteral("/readersim");
    int records = 1000;
    QList<int> sizes{48, 32, 16};
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--readersim"))
            sim = args[++i];
        else if (args[i] == QLatin1String("--records"))
            records = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString &s : args[++i].split(QLatin1Char(',')))
                if (s.toInt() >= 1 && s.toInt() <= DFU_MAX_PAYLOAD && DfuLengthExact(s.toInt()))
                    sizes << s.toInt();
        }
    }
    if (!QFileInfo(sim).isExecutable()) {
        out << "readersim not found at " << sim << " (use --readersim PATH)" << Qt::endl;
        return 2;
    }
    TQuietPrompts prompts;
    SetPrompts(&prompts);

    TSim reader;
    if (!reader.start(sim, {"--type", "9", "--fw", "0x174", "--boot-version", "0x176", "--boot-idle", "200"})) {
        out << "cannot start readersim" << Qt::endl;
        return 2;
    }
    TCommLink link;
    SetCommLink(&link);
    link.Hooks.OnReceive = [](int cmd, const QString &a, const uint8_t *buf, int n) { DecodeIdentityReply(cmd, a, buf, n); };
    link.SetComPort(reader.device);
    link.SetBaudRate(kBaud);
    if (!link.OpenComm(false)) {
        out << "the simulated reader did not answer" << Qt::endl;
        return 2;
    }

    out << "bench_firmware: " << records << " records per image, bootloader paced at " << kBaud
        << " baud (request and reply bytes, 10 bits a byte)" << Qt::endl;
    out << "record  loop s  wire s  of wire rate  whole update s  exchange min/median ms (wire)" << Qt::endl;
    bool allMet = true;
    for (int size : sizes) {
        const TRun r = RunUpdate(link, records, size, quint32(size));
        if (!r.ok) {
            out << "the update with " << size << "-byte records failed: " << prompts.messageTexts().join(QStringLiteral(" / "))
                << Qt::endl;
            return 1;
        }
        prompts.clear();
        link.CloseComm();
        const double bare = BareLoop(reader.device, records, size, quint32(size));
        if (!link.OpenComm(false)) {
            out << "the simulated reader did not answer after the bare run" << Qt::endl;
            return 1;
        }
        const double fraction = r.wireSeconds / r.loopSeconds;
        allMet = allMet && fraction >= kGoal;
        out << QString::asprintf("%4d B  %6.3f  %6.3f  %10.1f %%  %14.2f  %6.3f / %6.3f (%5.3f)", size, r.loopSeconds,
                                 r.wireSeconds, fraction * 100, r.wholeSeconds, r.exchangeMinMs, r.exchangeMedianMs,
                                 r.wireSeconds * 1000 / records)
            << QString::asprintf("  gap median/mean %.3f/%.3f ms", r.gapMedianMs, r.gapMeanMs)
            << Qt::endl
            << QString::asprintf("        bare port: %6.3f s = %5.1f %% of the wire rate; the tool reaches %5.1f %% of the bare rate",
                                 bare, bare > 0 ? r.wireSeconds / bare * 100 : 0.0, bare > 0 ? bare / r.loopSeconds * 100 : 0.0)
            << Qt::endl;
        // Between updates the reader starts its new firmware; the next update begins from there.
        if (!Connected)
            link.OpenComm(false);
    }
    // The waits are the line's and the two processes' wake-ups; what the tool itself spends
    // between a reply and the next request is the gap. On a busy machine (see the load) the
    // wake-ups, not the tool, decide the figure.
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        out << "load average while measuring: " << QString::fromLatin1(load.readAll()).section(QLatin1Char(' '), 0, 2)
            << " (" << QThread::idealThreadCount() << " cores)" << Qt::endl;
    out << "goal: at least " << int(kGoal * 100) << " % of the wire-limited rate for every record size: "
        << (allMet ? "met" : "MISSED") << Qt::endl;
    link.CloseComm();
    SetCommLink(nullptr);
    SetPrompts(nullptr);
    return allMet ? 0 : 1;
}
