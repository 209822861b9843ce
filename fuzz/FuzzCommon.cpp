#include "FuzzCommon.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir *TempDir()
{
    // Removed at exit; libFuzzer ends a run through exit(), which runs the static destructor.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zenta-fuzz-XXXXXX"));
    return &dir;
}

} // namespace

void FuzzInitApp()
{
    if (QCoreApplication::instance())
        return;
    // The per-user folder goes into the private folder, never into the real one.
    const QString home = TempDir()->path();
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toLocal8Bit());
    qputenv("ZENTA_APPDATA_DIR", (home + QStringLiteral("/appdata")).toLocal8Bit());
    qputenv("QT_LOGGING_RULES", "*=false");
    static int argc = 1;
    static char name[] = "zenta-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    (void)app;
}

QString FuzzTempFolder() { return TempDir()->path() + QLatin1Char('/'); }

void FuzzFail(const char *what, const QString &detail)
{
    // Control characters shown as \xNN, so a zero byte does not end the report.
    QString shown;
    for (QChar c : detail)
        shown += (c.unicode() < 0x20 && c != QLatin1Char('\n')) || c.unicode() == 0x7F
                     ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                     : QString(c);
    std::fprintf(stderr, "FUZZ CHECK FAILED: %s\n%s\n", what, shown.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}
