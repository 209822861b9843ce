// How much time a whole configuration read spends beyond the 10 ms pause that follows every
// completed command: the read flow of the tool (lock query, identification, every page's read
// commands, replies into the pages, the controls refreshed) over a pseudo-terminal to readersim
// with no reply latency, with the pages built so far.
//
//   bench_flows [--reads N] [--batches B] [--readersim PATH]
//
// For each protocol it runs B batches of N reads and reports, for the median and the best
// batch, the time of one read, the number of commands, the pauses the link makes (10 ms a command)
// and the rest: the overhead, with the processor time the tool itself used. Goal: the overhead
// stays under 5 % of the whole read (judged on the median batch). The overhead includes the
// pseudo-terminal and the simulator, which are not ours, so it is an upper bound of the tool's
// own share; on a busy machine the wall-clock figures also include waiting for a processor,
// which the processor time does not.
#include "app/UConfigFlows.h"
#include "app/UHeadlessPages.h"
#include "link/UComm.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include "BenchSim.h"
#include <QTextStream>
#include <algorithm>
#include <sys/resource.h>

namespace {

QTextStream out(stdout);

constexpr double kPauseMs = 10.0; // after every completed command (the pause the link always makes)


// Prompts that count what the flows show instead of waiting for a person.
class TCountingPrompts : public TScriptedPrompts {
public:
    int MessageDlg(const QString &text, TMsgType type, int buttons, const QString &caption) override
    {
        if (!text.startsWith(QLatin1String("Done.")))
            ++failures;
        return TScriptedPrompts::MessageDlg(text, type, buttons, caption);
    }
    int failures = 0;
};

// Processor time of this process so far, in milliseconds.
double CpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

struct TBatch {
    double perRead = 0;  // ms of wall-clock time
    double cpuPerRead = 0;  // ms of processor time of the tool
};

struct TRun {
    bool ok = false;
    QList<TBatch> batches;
    int commands = 0;    // per read, lock query included
};

TRun measure(const QString &device, TProtocol protocol, int reads, int batches)
{
    TRun r;
    TCountingPrompts prompts;
    TPromptsScope scope(&prompts);
    TCommLink link;
    THeadlessPages pages;
    TConfigSession session(&link);
    session.SetPages(pages.Pages(), pages.SettingsPage());
    link.Hooks.OnReceive = [&](int cmd, const QString &args, const uint8_t *buf, int buflen) {
        session.OnReceive(cmd, args, buf, buflen);
    };
    link.SetComPort(device);
    link.SetProtocol(protocol);
    if (!link.OpenPort())
        return r;
    // A ZENTA reader reads the most commands.
    ReaderType = 9;
    FirmwareVersion = 0x174;
    Connected = true;
    r.commands = 1 + int(session.BuildReadList().size());

    // Warm up once (first use of the terminal, allocations).
    session.InitAllPages(false);
    if (!session.ReadConfiguration())
        return r;
    for (int b = 0; b < batches; ++b) {
        QElapsedTimer t;
        const double cpu0 = CpuMs();
        t.start();
        for (int i = 0; i < reads; ++i) {
            session.InitAllPages(false);
            if (!session.ReadConfiguration())
                return r;
        }
        r.batches.append({double(t.nsecsElapsed()) / 1e6 / reads, (CpuMs() - cpu0) / reads});
    }
    std::sort(r.batches.begin(), r.batches.end(), [](const TBatch &a, const TBatch &b) { return a.perRead < b.perRead; });
    r.ok = prompts.failures == 0;
    link.Hooks = TLinkHooks();
    link.CloseComm();
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int reads = 20;
    int batches = 5;
    QString sim = QCoreApplication::applicationDirPath() + QStringLiteral("/readersim");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--reads"))
            reads = qMax(1, args[i + 1].toInt());
        if (args[i] == QLatin1String("--batches"))
            batches = qMax(1, args[i + 1].toInt());
        if (args[i] == QLatin1String("--readersim"))
            sim = args[i + 1];
    }
    if (!QFileInfo(sim).isExecutable()) {
        out << "readersim not found at " << sim << " (use --readersim PATH)" << Qt::endl;
        return 1;
    }

    out << "bench_flows: " << batches << " batches of " << reads
        << " whole configuration reads per protocol, readersim without latency" << Qt::endl;
    bool met = true;
    for (TProtocol protocol : {PROT_STANDARD, PROT_OSDP}) {
        TSim s;
        const QString name = ProtocolName(protocol);
        if (!s.start(sim, {QStringLiteral("--protocol"), name.toLower()})) {
            out << name << ": readersim did not start" << Qt::endl;
            return 1;
        }
        const TRun r = measure(s.device, protocol, reads, batches);
        if (!r.ok) {
            out << name << ": the read failed" << Qt::endl;
            return 1;
        }
        const double pauses = r.commands * kPauseMs;
        auto report = [&](const char *which, const TBatch &b) {
            const double overhead = b.perRead - pauses;
            const double share = 100.0 * overhead / b.perRead;
            out << QString::asprintf("%-9s %-6s one read %.2f ms: %d commands, pauses %.1f ms, overhead %.2f ms "
                                     "(%.2f %%, %.3f ms a command), tool processor time %.2f ms",
                                     qPrintable(name), which, b.perRead, r.commands, pauses, overhead, share,
                                     overhead / r.commands, b.cpuPerRead)
                << Qt::endl;
            return share;
        };
        const double share = report("median", r.batches[r.batches.size() / 2]);
        report("best", r.batches.first());
        met = met && share < 5.0;
    }
    out << (met ? "goal met: overhead under 5 % of a read" : "goal NOT met: overhead 5 % of a read or more") << Qt::endl;
    return met ? 0 : 2;
}
