// zentactl show: a configuration document as a person reads it.
#include "ZentaCtl.h"

#include "app/UCompare.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

using namespace zentactl;

namespace {

// Loads the document once and prints the same summary, either as text or as JSON, as the option
// asks.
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
    AddJsonOption(parser, QStringLiteral(
        "file (the document's name; \"standard input\" for -), pages (array of objects with page, the "
        "page's caption, defaults, true when the document lacks the page's section, and fields, an array of "
        "objects with section and key, where the document keeps the value, field, the field's caption, and "
        "value, as the text shows it). A password shows as \"(set)\" or \"(none)\", never in clear."));
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("show"), args, code))
        return code;
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return UsageError(parser, QStringLiteral("show"), QStringLiteral("name exactly one document"));
    QString file = files.first();
    if (!InputDocument(file))
        return ExitFailed;
    TConsolePrompts prompts;
    TPromptsScope scope(&prompts);
    TConfigSide side;
    if (!ConfigSideFromDocument(file, side))
        return ExitFailed;
    // When the argument was -, the side's name comes from ShownPath, so the text and the JSON both
    // name the document the same way.
    if (IsStdio(files.first()))
        side.Name = ShownPath(file);
    if (JsonWanted(parser)) {
        QJsonArray pages;
        QJsonObject page;
        QJsonArray fields;
        // closePage attaches the fields gathered so far to the current page, appends that page and
        // resets both. With no page started it does nothing.
        const auto closePage = [&] {
            if (page.isEmpty())
                return;
            page.insert(QStringLiteral("fields"), fields);
            pages.append(page);
            page = QJsonObject();
            fields = QJsonArray();
        };
        // Fields become one page object for each run of equal f.Page values. For pages A, A, B the
        // result is two objects, A with two fields and B with one. If the summary gave A, B, A,
        // page A would appear twice.
        for (const TSummaryField &f : ConfigSummary(side)) {
            if (page.value(QStringLiteral("page")).toString() != f.Page) {
                closePage();
                // A page's defaults flag is taken from its first field.
                page = QJsonObject{{QStringLiteral("page"), f.Page}, {QStringLiteral("defaults"), f.Defaults}};
            }
            fields.append(QJsonObject{{QStringLiteral("section"), f.Section},
                                      {QStringLiteral("key"), f.Key},
                                      {QStringLiteral("field"), f.Field},
                                      {QStringLiteral("value"), f.Value}});
        }
        // This last call adds the final page, which no later field change would close.
        closePage();
        const QString name = IsStdio(files.first()) ? side.Name : QDir::toNativeSeparators(files.first());
        return PrintJson(QJsonObject{{QStringLiteral("file"), name}, {QStringLiteral("pages"), pages}}) ? ExitOk : ExitFailed;
    }
    // Flushing makes the whole summary reach the output before the exit code is returned.
    Out() << ConfigSummaryText(side);
    Out().flush();
    return ExitOk;
}

} // namespace

ZENTACTL_VERB(show, "show", "Print a readable summary of a document (.rcf).", RunShow);
