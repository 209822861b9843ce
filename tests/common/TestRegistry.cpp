#include "TestRegistry.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <memory>
#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace ztest {

std::vector<std::pair<const char *, Factory>> &registry()
{
    static std::vector<std::pair<const char *, Factory>> r;
    return r;
}

namespace {

int runInProcess(const Factory &make, const QStringList &args)
{
    std::unique_ptr<QObject> obj(make());
    return QTest::qExec(obj.get(), args);
}

// Runs one class in a child process of this same executable, so that a crash ends only that
// class (reported as its failure) instead of leaving Qt's crash handler of one class to fight
// with the next. The child writes straight to our stdout and stderr.
int runInChild(const char *name, const QStringList &options)
{
    std::fflush(stdout);
    std::fflush(stderr);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
#ifdef Q_OS_LINUX
    // A child left behind by a killed run (ctest's time-out) would go on holding ports and files.
    child.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    child.start(QCoreApplication::applicationFilePath(), QStringList{QString::fromLatin1(name)} + options);
    if (!child.waitForStarted(-1)) {
        std::printf("FAIL!  : %s could not be started: %s\n", name, qPrintable(child.errorString()));
        return 1;
    }
    child.waitForFinished(-1);
    if (child.exitStatus() == QProcess::CrashExit) {
        // On Unix the exit code of a crashed child is the signal that ended it.
        std::printf("FAIL!  : %s crashed (signal %d); its remaining tests did not run\n", name, child.exitCode());
        std::fflush(stdout);
        return 1;
    }
    return child.exitCode();
}

} // namespace

// Usage: test_room [ClassName[::function]] [qtest options...]
// Without a class name every class runs in a child process of its own; a named class runs here.
int runAll(int argc, char **argv)
{
    QString onlyClass;
    QStringList rest{QString::fromLocal8Bit(argv[0])};
    QStringList functions;
    for (int i = 1; i < argc; ++i) {
        QString a = QString::fromLocal8Bit(argv[i]);
        if (onlyClass.isEmpty() && i == 1 && !a.startsWith('-')) {
            int sep = a.indexOf("::");
            onlyClass = sep < 0 ? a : a.left(sep);
            if (sep >= 0)
                functions << a.mid(sep + 2);
            continue;
        }
        rest << a;
    }
    std::vector<std::pair<const char *, Factory>> chosen;
    for (auto &entry : registry())
        if (onlyClass.isEmpty() || onlyClass == QLatin1String(entry.first))
            chosen.push_back(entry);
    if (chosen.empty()) {
        qWarning("no test class matched");
        return 1;
    }
    int failures = 0;
    if (chosen.size() == 1) {
        failures = runInProcess(chosen.front().second, rest + functions);
    } else {
        for (auto &[name, make] : chosen)
            failures += runInChild(name, rest.mid(1));
    }
    return failures > 255 ? 255 : failures;
}

} // namespace ztest
