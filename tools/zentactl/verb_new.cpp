// zentactl new: the configuration a reader of a given model gets from the defaults, as a document.
#include "ZentaCtl.h"

#include "app/UConfigFlows.h"
#include "app/UDocuments.h"
#include "app/UHeadlessPages.h"
#include "util/UGlobals.h"
#include "util/UTools.h"

#include <QDir>
#include <QFileInfo>

using namespace zentactl;

namespace {

// Model numbers are indices into ModelPrefixes, starting at 1, so entry 0 never appears; index 3
// gives "3 = " followed by its trimmed prefix.
QString ModelList()
{
    QStringList models;
    for (size_t i = 1; i < ModelPrefixes.size(); ++i)
        models << QStringLiteral("%1 = %2").arg(i).arg(QString::fromLatin1(ModelPrefixes[i]).trimmed());
    return models.join(QStringLiteral(", "));
}

// The options are checked and the output path is tested first. The model globals are then set,
// default pages are built in a session without a reader, and the session is saved as a document.
int RunNew(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the configuration that a reader of model N gets from the defaults (what the configuration "
        "tool sends after connecting to such a reader) into the protected document given with -o, to be "
        "edited and sent later without a reader at hand. An existing document is refused unless --force "
        "replaces it (sections of it that no page writes are kept then). Models: ") + ModelList() +
        QLatin1Char('.'));
    AddRequiredOption(parser,
                      {QStringLiteral("model"), QStringLiteral("The reader model (type number)."), QStringLiteral("N")},
                      QStringLiteral("--model N"));
    AddRequiredOption(parser,
                      {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("The document to write."),
                       QStringLiteral("FILE.rcf")},
                      QStringLiteral("-o FILE.rcf"));
    parser.addOption({QStringLiteral("force"),
                      QStringLiteral("Replace an existing document with the defaults, even one that cannot be read, "
                                     "and lose what it holds.")});
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("new"), args, code))
        return code;
    if (!parser.positionalArguments().isEmpty())
        return UsageError(parser, QStringLiteral("new"),
                          QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
    // A separate test, so that a missing --model gets its own message rather than "unknown model".
    if (!parser.isSet(QStringLiteral("model")))
        return UsageError(parser, QStringLiteral("new"), QStringLiteral("--model N is required"));
    bool ok = false;
    const int model = parser.value(QStringLiteral("model")).toInt(&ok);
    // Accepts exactly the numbers ModelList shows, from 1 to size minus 1; text that is not a
    // number fails through ok.
    if (!ok || model < 1 || model >= int(ModelPrefixes.size()))
        return UsageError(parser, QStringLiteral("new"),
                          QStringLiteral("unknown model %1 (%2)").arg(parser.value(QStringLiteral("model")), ModelList()));
    const QString output = parser.value(QStringLiteral("output"));
    // An empty value, such as -o "", is treated as a missing option.
    if (output.isEmpty())
        return UsageError(parser, QStringLiteral("new"), QStringLiteral("-o FILE.rcf is required"));
    if (!CheckOutputPath(output))
        return ExitFailed;
    // The defaults would take the place of whatever configuration the document holds: that
    // is no thing to do to a file without being told (the window asks, "keys new" refuses).
    if (QFileInfo::exists(output) && !parser.isSet(QStringLiteral("force"))) {
        // Without --force an existing file is never touched, whether or not it can be read.
        PrintError(QStringLiteral("Error: file \"%1\" exists (--force replaces it)").arg(QDir::toNativeSeparators(output)));
        return ExitFailed;
    }

    // Questions raised while the pages are built or the document is saved go to the console.
    TConsolePrompts prompts;
    TPromptsScope scope(&prompts);
    // What identifying such a reader sets; the pages' defaults and lists depend on it.
    ReaderType = ReaderModel = uint8_t(model);
    // The pages are created after the model globals are set, so their defaults and lists follow
    // the chosen model.
    THeadlessPages pages;
    TConfigSession session;
    session.SetPages(pages.Pages(), pages.SettingsPage());
    // true here, where the read verb passes false before it reads the pages from a reader.
    session.InitAllPages(true);
    // Replace only matters when --force was given, since an existing file was refused above
    // without it.
    if (!SaveDocument(session, output, TUnreadableFile::Replace))
        return ExitFailed;
    Out() << "Configuration for " << ModelName(uint8_t(model)) << " written to " << QDir::toNativeSeparators(output)
          << Qt::endl;
    return ExitOk;
}

} // namespace

ZENTACTL_VERB(new, "new", "Write a reader model's default configuration into a document.", RunNew);
