#include "StopSignal.h"

#include "ZentaCtl.h"

#include <atomic>
#include <unistd.h>

namespace zentactl {

namespace {

std::atomic<int> gStopSignals{0};

void StopHandler(int)
{
    // The second signal: whoever presses Ctrl-C twice does not want to wait for a safe point.
    if (gStopSignals.fetch_add(1) >= 1)
        ::_exit(ExitInterrupted);
}

} // namespace

void SetInterruptibleExitCodes(QCommandLineParser &parser)
{
    SetExitCodes(parser, {{ExitOk, QStringLiteral("success")},
                          {ExitFailed, QStringLiteral("failure")},
                          {ExitUsage, QStringLiteral("wrong usage")},
                          {ExitNoPort, QStringLiteral("the port cannot be opened")},
                          {ExitInterrupted, QStringLiteral("interrupted by Ctrl-C or SIGTERM; the reader's state is said")}});
}

TStopOnSignal::TStopOnSignal(std::function<void()> stop)
{
    gStopSignals = 0;
    struct sigaction sa = {};
    sa.sa_handler = StopHandler;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &FOldInt);
    sigaction(SIGTERM, &sa, &FOldTerm);
    // The jobs wait for replies in event loops of their own; a timer reaches them there.
    QObject::connect(&FCheck, &QTimer::timeout, [this, stop = std::move(stop)] {
        if (!gStopSignals || FStopped)
            return;
        FStopped = true;
        Err() << "Interrupted: stopping at the next safe point (press Ctrl-C again to quit at once)" << Qt::endl;
        if (stop)
            stop();
    });
    FCheck.start(50);
}

TStopOnSignal::~TStopOnSignal()
{
    FCheck.stop();
    sigaction(SIGINT, &FOldInt, nullptr);
    sigaction(SIGTERM, &FOldTerm, nullptr);
}

} // namespace zentactl
