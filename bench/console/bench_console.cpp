// How fast the console window takes log entries. A firmware update logs thousands of frames
// and a chatty reader a line every few milliseconds; the log must keep up, also once it holds
// its 65,536 lines (from then on every entry also drops the oldest one).
//
//   QT_QPA_PLATFORM=offscreen bench_console [--entries N]
//
// Two runs of N entries (100,000 by default), each timed until the view has shown them:
//   burst:  all entries in one turn of the event loop (a flow that logs while it waits);
//   turns:  50 entries per turn of the event loop, as replies trickle in from a live link.
// Goal: 100,000 entries in at most 1 s in each run.
#include "link/ui/UComm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextStream>

namespace {

constexpr double kGoalSeconds = 1.0;
constexpr int kGoalEntries = 100000;

// Runs until the window has taken every entry in and painted itself.
void Settle(TFormComm &form)
{
    form.FlushLog();
    QApplication::processEvents();
    QApplication::processEvents();
    form.Viewer->viewport()->repaint();
}

double Run(TFormComm &form, int entries, int perTurn)
{
    const QString text = QStringLiteral("0102ORVAN ZENTA v174 and some more reply data 0123456789ABCDEF ");
    QElapsedTimer t;
    t.start();
    for (int n = 0; n < entries; ++n) {
        form.AppendString(text + QString::number(n), (n & 1) ? clLogGreen : clLogOlive);
        if (perTurn > 0 && (n + 1) % perTurn == 0)
            QApplication::processEvents();
    }
    Settle(form);
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int entries = kGoalEntries;
    const QStringList args = app.arguments();
    const int e = int(args.indexOf(QStringLiteral("--entries")));
    if (e > 0 && e + 1 < args.size())
        entries = std::max(1, args[e + 1].toInt());

    TCommLink link;
    TFormComm form(&link);
    form.resize(1000, 600);
    form.show();
    Settle(form);

    QTextStream out(stdout);
    const double goal = kGoalSeconds * entries / kGoalEntries;
    bool met = true;
    for (const auto &[name, perTurn] : {std::pair<const char *, int>{"burst", 0}, {"turns", 50}}) {
        const double s = Run(form, entries, perTurn);
        const bool ok = s <= goal;
        met = met && ok;
        out << QStringLiteral("%1: %2 entries in %3 s (%4 us per entry), goal at most %5 s: %6, %7 lines in the log")
                   .arg(QLatin1String(name), 5)
                   .arg(entries)
                   .arg(s, 0, 'f', 3)
                   .arg(s * 1e6 / entries, 0, 'f', 1)
                   .arg(goal, 0, 'f', 3)
                   .arg(ok ? QStringLiteral("met") : QStringLiteral("MISSED"))
                   .arg(form.LogLineCount())
            << Qt::endl;
    }
    out << (met ? "goal met" : "GOAL MISSED") << Qt::endl;
    return 0;
}
