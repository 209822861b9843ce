#pragma once
// Ctrl-C (SIGINT) or SIGTERM while a verb changes a reader: the first signal asks the job to
// stop at its next safe point, so that it can put back what it changed and say where the
// reader stands; a second one ends the program at once.
#include <QCommandLineParser>
#include <QTimer>

#include <csignal>
#include <functional>

namespace zentactl {

// The exit code of a verb stopped by a signal (128 + SIGINT, as shells report it).
constexpr int ExitInterrupted = 130;

// The exit codes of a verb that can be interrupted, for its help.
void SetInterruptibleExitCodes(QCommandLineParser &parser);

class TStopOnSignal {
public:
    // `stop` runs once, from the event loop (never from the signal handler), after the first
    // signal.
    explicit TStopOnSignal(std::function<void()> stop);
    ~TStopOnSignal();
    TStopOnSignal(const TStopOnSignal &) = delete;
    TStopOnSignal &operator=(const TStopOnSignal &) = delete;

    bool Stopped() const { return FStopped; }

private:
    struct sigaction FOldInt = {};
    struct sigaction FOldTerm = {};
    QTimer FCheck;
    bool FStopped = false;
};

} // namespace zentactl
