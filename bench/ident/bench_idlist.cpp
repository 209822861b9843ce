// Identification lines at a reader's busiest: 1,000 a second for 10 seconds from readersim
// through a pseudo-terminal, the real serial port and the link into the ID list window, with the
// console window logging every line as in the tool.
//
//   bench_idlist [--rate N] [--seconds S] [--readersim PATH]
//
// readersim sends its schedule of identification messages (--id-interval, --id-count), cycling
// through 10 different cards so that no entry is ever dropped from the list: the counts in the
// list must then add up to every message sent. A 5 ms timer on the window's thread measures how
// long the event loop was kept from running; each turn of the loop is timed on the clock and in
// the thread's own CPU time, which tells this program's work apart from time the operating
// system gave to other programs. Before the stream the same timer runs with nothing arriving.
// The windows are shown and painted (offscreen unless QT_QPA_PLATFORM says otherwise); Qt's own
// event dispatcher is used (QT_NO_GLIB=1) so that the turns of the loop can be timed.
// Goals: none lost; the event loop never blocked longer than 50 ms.
#include "ident/ui/UTagList.h"
#include "link/UComm.h"
#include "link/UIdentity.h"
#include "link/ui/UComm.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"

#include "BenchSim.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <sys/resource.h>
#include <ctime>
#include <vector>

namespace {

constexpr double kGoalBlockMs = 50.0;
constexpr int kCycle = 10;
constexpr int kTimerMs = 5;

QTextStream out(stdout);

// CPU time of this process so far (user and system), in seconds.
double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

QString LoadAverage()
{
    double l[3] = {};
    return getloadavg(l, 3) == 3 ? QString::asprintf("%.2f %.2f %.2f", l[0], l[1], l[2]) : QStringLiteral("unknown");
}

struct TGapFigures {
    double maxBlock = 0;
    double p99 = 0;
    size_t ticks = 0;
};

TGapFigures Figures(std::vector<double> gaps)
{
    TGapFigures f;
    std::sort(gaps.begin(), gaps.end());
    f.ticks = gaps.size();
    if (!gaps.empty()) {
        f.maxBlock = std::max(0.0, gaps.back() - kTimerMs);
        f.p99 = gaps[size_t(double(gaps.size() - 1) * 0.99)];
    }
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own event dispatcher reports every turn of the loop (waking and going to sleep);
    // the GLib one does not in a way that can be timed.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QApplication app(argc, argv);
    int rate = 1000;
    int seconds = 10;
    QString sim = QCoreApplication::applicationDirPath() + QStringLiteral("/readersim");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rate"))
            rate = std::clamp(args[i + 1].toInt(), 1, 1000);
        if (args[i] == QLatin1String("--seconds"))
            seconds = std::clamp(args[i + 1].toInt(), 1, 600);
        if (args[i] == QLatin1String("--readersim"))
            sim = args[i + 1];
    }
    if (!QFileInfo(sim).isExecutable()) {
        out << "readersim not found at " << sim << " (use --readersim PATH)" << Qt::endl;
        return 1;
    }
    const int interval = std::max(1, 1000 / rate);
    const int total = seconds * (1000 / interval);
    const int delayMs = 2000;

    TScriptedPrompts prompts;
    SetPrompts(&prompts);
    TSim s;
    if (!s.start(sim, {"--type", "9", "--id-interval", QString::number(interval), "--id-count", QString::number(total),
                       "--id-cycle", QString::number(kCycle), "--id-delay", QString::number(delayMs)})) {
        out << "cannot start readersim" << Qt::endl;
        return 1;
    }
    QElapsedTimer started;
    started.start();

    // As in the tool: the console window owns the link and logs every line, the ID list gets
    // every line first.
    TFormComm comm;
    TCommLink *link = comm.Link();
    SetCommLink(link);
    TFormTagList list;
    link->Hooks.OnReceiveID = [&list](const QString &line) { return list.OnReceiveID(line); };
    link->Hooks.OnReceive = [](int cmd, const QString &a, const uint8_t *buf, int n) { DecodeIdentityReply(cmd, a, buf, n); };
    link->SetComPort(s.device);
    link->SetBaudRate(115200);
    comm.resize(900, 600);
    list.resize(1200, 760);
    comm.show();
    list.show();
    if (!link->OpenPort() || !link->Identify(false)) {
        out << "cannot connect to readersim on " << s.device << Qt::endl;
        return 1;
    }
    if (started.elapsed() > delayMs - 200) {
        out << "connecting took " << started.elapsed() << " ms, longer than the simulator waits; results would be wrong" << Qt::endl;
        return 1;
    }

    // The event loop's heartbeat: how late each tick of a 5 ms timer comes.
    std::vector<double> gaps;
    gaps.reserve(size_t(seconds) * 400);
    QElapsedTimer beat;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    bool measuring = false;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        if (measuring)
            gaps.push_back(double(beat.nsecsElapsed()) / 1e6);
        beat.restart();
    });
    // The same heartbeat with nothing arriving, until shortly before the stream begins: what
    // the machine itself (other programs, the scheduler) costs the event loop.
    std::vector<double> idleGaps;
    {
        QElapsedTimer idleBeat;
        QTimer idle;
        idle.setTimerType(Qt::PreciseTimer);
        QObject::connect(&idle, &QTimer::timeout, [&] {
            idleGaps.push_back(double(idleBeat.nsecsElapsed()) / 1e6);
            idleBeat.restart();
        });
        QEventLoop wait;
        QTimer::singleShot(std::max<qint64>(100, delayMs - 300 - started.elapsed()), &wait, &QEventLoop::quit);
        idle.start(kTimerMs);
        idleBeat.start();
        wait.exec();
    }
    const TGapFigures idleFig = Figures(idleGaps);

    QEventLoop loop;
    QElapsedTimer stream;
    double cpuAtFirst = 0;
    qint64 firstAt = -1, lastAt = -1;
    QObject::connect(&list, &TFormTagList::tagListed, [&] {
        if (firstAt < 0) {
            cpuAtFirst = CpuSeconds();
            stream.start();
            firstAt = 0;
            measuring = true;
        }
        lastAt = stream.elapsed();
        if (list.List().Received() >= total)
            loop.quit();
    });
    // Stop when everything has come, or when nothing more comes.
    qint64 lastCount = -1;
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        const qint64 n = list.List().Received();
        if (n == lastCount && firstAt >= 0)
            loop.quit();
        lastCount = n;
    });
    // Each turn of the event loop from waking to waiting again: how long the longest took on
    // the clock, and how much of that was this thread's own work (the rest is time the
    // operating system gave to other programs).
    double longestTurnMs = 0, longestTurnCpuMs = 0, mostCpuTurnMs = 0;
    QElapsedTimer turn;
    double turnCpu = 0;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] {
        turn.start();
        turnCpu = ThreadCpuMs();
    });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
        if (!measuring || !turn.isValid())
            return;
        const double ms = double(turn.nsecsElapsed()) / 1e6;
        const double cpu = ThreadCpuMs() - turnCpu;
        if (ms > longestTurnMs) {
            longestTurnMs = ms;
            longestTurnCpuMs = cpu;
        }
        mostCpuTurnMs = std::max(mostCpuTurnMs, cpu);
    });
    heartbeat.start(kTimerMs);
    beat.start();
    watchdog.start(delayMs + 1500);
    QTimer::singleShot((delayMs + seconds * 1000) * 3, &loop, &QEventLoop::quit); // hard stop
    loop.exec();
    measuring = false;
    const double cpu = CpuSeconds() - cpuAtFirst;
    heartbeat.stop();
    QApplication::processEvents();

    qint64 counted = 0;
    for (int i = 0; i < list.List().Count(); ++i)
        counted += list.List().At(i).identcount;
    const qint64 received = list.List().Received();
    const qint64 lost = total - counted;

    const TGapFigures fig = Figures(gaps);
    const double maxBlock = fig.maxBlock;
    const double secs = lastAt > 0 ? double(lastAt) / 1000.0 : 0.0;

    out << "bench_idlist: " << total << " identification lines at " << (1000 / interval) << " a second for " << seconds
        << " s from readersim through " << s.device << " into the ID list (console logging too)" << Qt::endl;
    out << QString::asprintf("received  %lld lines in %.2f s (%.0f a second); the list's counts add up to %lld",
                             static_cast<long long>(received), secs, secs > 0 ? double(received) / secs : 0.0,
                             static_cast<long long>(counted))
        << Qt::endl;
    out << QString::asprintf("lost      %lld (goal 0): %s", static_cast<long long>(lost), lost == 0 ? "met" : "MISSED") << Qt::endl;
    out << QString::asprintf("event loop blocked at most %.1f ms (goal at most %.0f ms): %s; %zu ticks of %d ms, 99%% came within %.1f ms",
                             maxBlock, kGoalBlockMs, maxBlock <= kGoalBlockMs ? "met" : "MISSED", fig.ticks, kTimerMs, fig.p99)
        << Qt::endl;
    out << QString::asprintf("          longest turn of the event loop %.1f ms, of which %.1f ms this program's own work;"
                             " the most work in one turn %.1f ms",
                             longestTurnMs, longestTurnCpuMs, mostCpuTurnMs)
        << Qt::endl;
    out << QString::asprintf("          with no lines arriving (before the stream) at most %.1f ms, 99%% of ticks within %.1f ms",
                             idleFig.maxBlock, idleFig.p99)
        << Qt::endl;
    out << QString::asprintf("CPU       %.2f s of this process for the stream, %.0f us a line", cpu,
                             received > 0 ? cpu * 1e6 / double(received) : 0.0)
        << Qt::endl;
    out << QString::asprintf("machine   load average %s", qPrintable(LoadAverage())) << Qt::endl;
    out << QString::asprintf("ID list   %d entries, console %d lines", list.List().Count(), comm.LogLineCount()) << Qt::endl;
    const bool met = lost == 0 && maxBlock <= kGoalBlockMs;
    out << (met ? "goals met" : "GOALS MISSED") << Qt::endl;
    if (maxBlock > kGoalBlockMs && mostCpuTurnMs <= kGoalBlockMs)
        out << QString::asprintf("note: no turn of the event loop did more than %.1f ms of this program's own work; the rest "
                                 "of the longest wait was the machine running other programs",
                                 mostCpuTurnMs)
            << Qt::endl;
    link->CloseComm();
    link->Hooks = TLinkHooks();
    SetCommLink(nullptr);
    SetPrompts(nullptr);
    return met ? 0 : 2;
}
