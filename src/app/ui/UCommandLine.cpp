#include "app/ui/UCommandLine.h"

#include <QFileInfo>

namespace {

// Applies one switch (without its "-" or "/"); false when it is not one of ours.
bool applySwitch(const QString &sw, TCommandLine &cl)
{
    const int eq = sw.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    const QString name = sw.left(eq).trimmed().toLower();
    // Values keep their letter case: device paths and file names on Linux depend on it.
    const QString value = sw.mid(eq + 1);
    if (name == QLatin1String("port")) {
        cl.port = value;
        return true;
    }
    if (name == QLatin1String("mode")) {
        const QString mode = value.trimmed().toLower();
        if (mode == QLatin1String("rn4020dfu"))
            cl.moduleUpdateMode = 1;
        else if (mode == QLatin1String("sm6300dfu"))
            cl.moduleUpdateMode = 2;
        return true;
    }
    if (name == QLatin1String("file")) {
        cl.moduleUpdateFile = value;
        return true;
    }
    return false;
}

bool isOurSwitch(const QString &param)
{
    const QString lower = param.toLower();
    return lower.startsWith(QLatin1String("port=")) || lower.startsWith(QLatin1String("mode="))
        || lower.startsWith(QLatin1String("file="));
}

} // namespace

TCommandLine ParseCommandLine(const QStringList &params, const std::function<bool(const QString &)> &fileExists)
{
    const auto exists = [&](const QString &path) {
        if (fileExists)
            return fileExists(path);
        const QFileInfo fi(path);
        return fi.exists() && fi.isFile();
    };

    TCommandLine cl;
    for (const QString &param : params) {
        if (param.isEmpty())
            continue;
        const QChar first = param.front();
        if (first == QLatin1Char('-') || (first == QLatin1Char('/') && !exists(param))) {
            applySwitch(param.mid(1), cl);
            continue;
        }
        if (exists(param)) {
            cl.documentPath = param;
            break;
        }
        if (isOurSwitch(param))
            applySwitch(param, cl);
    }
    return cl;
}
