// zentactl: talk to a reader from the command line, with the same link and the same messages
// as the configuration tool, so a technician can script a reader.
#include "ZentaCtl.h"

#include "UBuildInfo.h"

#include <QCoreApplication>
#include <algorithm>

using namespace zentactl;

namespace {

void PrintUsage(QTextStream &s)
{
    s << "Usage: zentactl VERB [options] [arguments]" << Qt::endl << Qt::endl << "Verbs:" << Qt::endl;
    QList<TVerb> verbs = Verbs();
    std::sort(verbs.begin(), verbs.end(), [](const TVerb &a, const TVerb &b) { return qstrcmp(a.name, b.name) < 0; });
    for (const TVerb &v : verbs) {
        // One column for every name, the longest ("reset-password") with room to spare.
        const QString name = QString::fromLatin1(v.name);
        s << "  " << name.leftJustified(16) << v.summary << Qt::endl;
    }
    s << Qt::endl << "\"zentactl VERB --help\" describes a verb's options." << Qt::endl
      << "Exit codes: 0 success, 1 failure, 2 wrong usage, 3 the port cannot be opened." << Qt::endl
      << "\"diff\" and \"update check\" have codes of their own (see their --help)." << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zentactl"));

    TConsolePrompts prompts;
    SetPrompts(&prompts);

    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return UsageError(QString(), QStringLiteral("no verb given"));
    const QString verb = args.takeFirst();
    if (verb == QLatin1String("help") || verb == QLatin1String("--help") || verb == QLatin1String("-h")) {
        PrintUsage(Out());
        return ExitOk;
    }
    if (verb == QLatin1String("--version")) {
        Out() << "zentactl " << ZENTA_VERSION << Qt::endl;
        return ExitOk;
    }
    for (const TVerb &v : Verbs()) {
        if (verb == QLatin1String(v.name)) {
            int code = v.run(args);
            if (!FinishTrace() && code == ExitOk)
                code = ExitFailed;
            Out().flush();
            Err().flush();
            SetPrompts(nullptr);
            return code;
        }
    }
    return UsageError(QString(), QStringLiteral("unknown verb \"%1\"").arg(verb));
}
