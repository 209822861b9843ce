#include "TestRegistry.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstring>
#include <memory>

namespace ztest {

std::vector<std::pair<const char *, Factory>> &registry()
{
    static std::vector<std::pair<const char *, Factory>> r;
    return r;
}

// Usage: test_room [ClassName[::function]] [qtest options...]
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
    int failures = 0;
    int ran = 0;
    for (auto &[name, make] : registry()) {
        if (!onlyClass.isEmpty() && onlyClass != QLatin1String(name))
            continue;
        std::unique_ptr<QObject> obj(make());
        QStringList args = rest;
        args << functions;
        failures += QTest::qExec(obj.get(), args);
        ++ran;
    }
    if (ran == 0) {
        qWarning("no test class matched");
        return 1;
    }
    return failures > 255 ? 255 : failures;
}

} // namespace ztest
