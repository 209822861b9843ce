// Identification lines at a reader's busiest: 1,000 a second for 10 seconds from readersim
// through a pseudo-terminal, the real serial port and the link into the ID list window, with the
// console window logging every line as in the tool.
//
//   bench_idlist [--rate N] [--seconds S] [--readersim PATH]
//
// readersim sends its schedule of identification messages (--id-interval, --id-count), cycling
// through 10 different cards so that no entry is ever dropped from the list: the counts in the
// list must then add up to every message sent. A 5 ms timer on the window's thread measures how
// long the event loop was kept from running. The windows are shown and painted (offscreen
// unless QT_QPA_PLATFORM says otherwise).
// Goals: none lost; the event loop never blocked longer than 50 ms.
#include "ident/ui/UTagList.h"
#include "link/UComm.h"
#include "link/UIdentity.h"
#include "link/ui/UComm.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"

#include "BenchSim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace {

constexpr double kGoalBlockMs = 50.0;
constexpr int kCycle = 10;
constexpr int kTimerMs = 5;

QTextStream out(stdout);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
    QEventLoop loop;
    QElapsedTimer stream;
    qint64 firstAt = -1, lastAt = -1;
    QObject::connect(&list, &TFormTagList::tagListed, [&] {
        if (firstAt < 0) {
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
    heartbeat.start(kTimerMs);
    beat.start();
    watchdog.start(delayMs + 1500);
    QTimer::singleShot((delayMs + seconds * 1000) * 3, &loop, &QEventLoop::quit); // hard stop
    loop.exec();
    measuring = false;
    heartbeat.stop();
    QApplication::processEvents();

    qint64 counted = 0;
    for (int i = 0; i < list.List().Count(); ++i)
        counted += list.List().At(i).identcount;
    const qint64 received = list.List().Received();
    const qint64 lost = total - counted;

    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    const double maxGap = sorted.empty() ? 0.0 : sorted.back();
    const double p99 = sorted.empty() ? 0.0 : sorted[size_t(double(sorted.size() - 1) * 0.99)];
    const double maxBlock = std::max(0.0, maxGap - kTimerMs);
    const double secs = lastAt > 0 ? double(lastAt) / 1000.0 : 0.0;

    out << "bench_idlist: " << total << " identification lines at " << (1000 / interval) << " a second for " << seconds
        << " s from readersim through " << s.device << " into the ID list (console logging too)" << Qt::endl;
    out << QString::asprintf("received  %lld lines in %.2f s (%.0f a second); the list's counts add up to %lld",
                             static_cast<long long>(received), secs, secs > 0 ? double(received) / secs : 0.0,
                             static_cast<long long>(counted))
        << Qt::endl;
    out << QString::asprintf("lost      %lld (goal 0): %s", static_cast<long long>(lost), lost == 0 ? "met" : "MISSED") << Qt::endl;
    out << QString::asprintf("event loop blocked at most %.1f ms (goal at most %.0f ms): %s; %zu ticks of %d ms, 99%% came within %.1f ms",
                             maxBlock, kGoalBlockMs, maxBlock <= kGoalBlockMs ? "met" : "MISSED", gaps.size(), kTimerMs, p99)
        << Qt::endl;
    out << QString::asprintf("ID list   %d entries, console %d lines", list.List().Count(), comm.LogLineCount()) << Qt::endl;
    const bool met = lost == 0 && maxBlock <= kGoalBlockMs;
    out << (met ? "goals met" : "GOALS MISSED") << Qt::endl;
    link->CloseComm();
    link->Hooks = TLinkHooks();
    SetCommLink(nullptr);
    SetPrompts(nullptr);
    return met ? 0 : 2;
}
