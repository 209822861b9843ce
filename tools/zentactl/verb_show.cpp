// zentactl show: a configuration document as a person reads it.
#include "ZentaCtl.h"

#include "app/UCompare.h"

#include <QDir>
#include <QFileInfo>

using namespace zentactl;

namespace {

int RunShow(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints a summary of the configuration document FILE, loaded over the defaults as Open does: per "
        "page its caption, then every field with its caption and its value. A page whose section the "
        "document lacks shows the defaults and says so. The password is never printed. FILE - reads the "
        "document from standard input."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The configuration document."),
                                 QStringLiteral("FILE.rcf"));
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("show"), args, code))
        return code;
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return UsageError(parser, QStringLiteral("show"), QStringLiteral("name exactly one document"));
    QString file = files.first();
    if (IsStdio(file)) {
        file = StdinFile();
        if (file.isEmpty())
            return ExitFailed;
    } else if (!QFileInfo(file).isFile()) {
        Err() << "Error: file \"" << QDir::toNativeSeparators(file) << "\" not found" << Qt::endl;
        return ExitFailed;
    }
    TConsolePrompts prompts;
    TPromptsScope scope(&prompts);
    TConfigSide side;
    if (!ConfigSideFromDocument(file, side))
        return ExitFailed;
    if (IsStdio(files.first()))
        side.Name = ShownPath(file);
    Out() << ConfigSummaryText(side);
    Out().flush();
    return ExitOk;
}

} // namespace

ZENTACTL_VERB(show, "show", "Print a readable summary of a document (.rcf).", RunShow);
