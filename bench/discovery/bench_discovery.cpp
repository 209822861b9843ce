// How long the reader search takes to find a reader that nobody remembers the settings of: a
// reader at OSDP address 37 listening at 38400 baud, alone on one port.
//
//   bench_discovery [--readersim PATH]
//
// Goal: found within 60 s. The search tries the likely settings first, so this reader (an
// unusual address at an unusual rate) is among the slow cases.
#include "BenchSim.h"
#include "link/UDiscovery.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/readersim");
    const QStringList args = app.arguments();
    const int at = int(args.indexOf(QStringLiteral("--readersim")));
    if (at > 0 && at + 1 < args.size())
        program = args[at + 1];
    if (!QFileInfo(program).isExecutable()) {
        out << "readersim not found at " << program << Qt::endl;
        return 1;
    }
    TSim sim;
    if (!sim.start(program, {"--protocol", "osdp", "--address", "37", "--line-baud", "38400"})) {
        out << "readersim did not start" << Qt::endl;
        return 1;
    }
    TReaderDiscovery discovery;
    int probes = 0;
    discovery.Progress = [&probes](int, int, const TLinkSettings &) { return ++probes > 0; };
    QElapsedTimer clock;
    clock.start();
    const QList<TFoundReader> found = discovery.Run({sim.device}, false);
    const double seconds = clock.elapsed() / 1000.0;
    if (found.isEmpty() || found[0].Link.Address != 37 || found[0].Link.Baud != 38400) {
        out << "FAILED: the reader was not found" << Qt::endl;
        return 1;
    }
    out << QStringLiteral("found at %1 after %2 probes in %3 s (goal: within 60 s): %4")
               .arg(found[0].Link.Text())
               .arg(probes)
               .arg(seconds, 0, 'f', 1)
               .arg(seconds <= 60 ? QStringLiteral("goal met") : QStringLiteral("GOAL MISSED"))
        << Qt::endl;
    return seconds <= 60 ? 0 : 1;
}
