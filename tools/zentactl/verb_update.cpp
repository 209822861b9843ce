// zentactl update: ask the maker's server for a newer version of the tool and fetch its
// installer, over HTTPS with the server's certificate checked (ZENTA_UPDATE_URL and
// ZENTA_UPDATE_CA point it at a private mirror).
#include "ZentaCtl.h"

#include "update/UVersionUpdate.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

using namespace zentactl;

namespace {

// "update check --exit-code": a newer version is published. Apart from 1, so a script can tell
// "there is one" from "the check failed".
constexpr int ExitUpdateAvailable = 10;

// The help text for update; the two indented lines describe the two actions.
const char *const kDescription =
    "Talks to the update server over HTTPS; the server's certificate must be trusted by the system or "
    "by the PEM file named in ZENTA_UPDATE_CA, and ZENTA_UPDATE_URL replaces the server's address.\n\n"
    "  check            prints the own and the published version and whether\n"
    "                   an update is available\n"
    "  download -o DIR  stores the installer of this platform in the folder DIR";

// The reason after the message, in the command line's words.
QString WithReason(const QString &message)
{
    // For example, the message "Error: x" with the recorded reason "timeout" becomes "Error: x:
    // timeout". When no reason is recorded, the message stays as it is.
    const QString why = LastUpdateError();
    return why.isEmpty() ? message : message + QStringLiteral(": ") + why;
}

int RunUpdate(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    parser.addPositionalArgument(QStringLiteral("ACTION"), QStringLiteral("check or download."), QStringLiteral("check|download"));
    parser.addOption({{QStringLiteral("o"), QStringLiteral("output")},
                      QStringLiteral("download: the folder that receives the installer."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("exit-code"),
                      QStringLiteral("check: end with exit code 10 when an update is available.")});
    AddJsonOption(parser, QStringLiteral(
        "check: ownVersion (text), publishedVersion (text), updateAvailable (true or false); download: "
        "file (the installer's path)."));
    // These are the exit codes listed in the help. 10 is kept apart from ExitFailed, so a script
    // can tell an available update from a failed check.
    SetExitCodes(parser, {{ExitOk, QStringLiteral("success; check: no update available, or one is and --exit-code is not "
                                                  "given")},
                          {ExitFailed, QStringLiteral("failure: the server cannot be reached or trusted, its answer "
                                                      "cannot be read, the installer cannot be stored")},
                          {ExitUsage, QStringLiteral("wrong usage")},
                          {ExitUpdateAvailable, QStringLiteral("check with --exit-code: an update is available")}});
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("update"), args, code))
        return code;
    const QStringList actions = parser.positionalArguments();
    if (actions.size() != 1)
        return UsageError(parser, QStringLiteral("update"), QStringLiteral("name one action: check or download"));
    const QString action = actions.first();

    if (action == QLatin1String("check")) {
        // -o is only for download; giving it with check is a usage error rather than being
        // ignored.
        if (parser.isSet(QStringLiteral("output")))
            return UsageError(parser, QStringLiteral("update"), QStringLiteral("-o belongs to download"));
        const bool exitCode = parser.isSet(QStringLiteral("exit-code"));
        const QString published = GetPublishedVersion();
        // 2 stands for a failed check. An empty published version counts as 2 without any
        // comparison. Of the other results only 0 means an update is available, and any other
        // value means none.
        const int result = published.isEmpty() ? 2 : CompareVersions(OwnVersion(), published);
        if (result == 2) {
            // When the server returned text but no error is recorded, the text itself could not be
            // compared, so it is quoted through ServerTextForDisplay. Otherwise the recorded
            // reason is appended.
            if (!published.isEmpty() && LastUpdateError().isEmpty())
                PrintError(QStringLiteral("Error: software update check failed: the published version \"%1\" cannot be read")
                               .arg(ServerTextForDisplay(published)));
            else
                PrintError(WithReason(QStringLiteral("Error: software update check failed")));
            return ExitFailed;
        }
        if (JsonWanted(parser)) {
            if (!PrintJson(QJsonObject{{QStringLiteral("ownVersion"), OwnVersion()},
                                       {QStringLiteral("publishedVersion"), ServerTextForDisplay(published)},
                                       {QStringLiteral("updateAvailable"), result == 0}}))
                return ExitFailed;
            // 10 only when an update exists and --exit-code was given. A failed JSON print has
            // already turned the run into ExitFailed.
            return result == 0 && exitCode ? ExitUpdateAvailable : ExitOk;
        }
        // The server's text reaches a terminal: no escape sequence of its own gets through.
        Out() << "Own version:       " << OwnVersion() << Qt::endl
              << "Published version: " << ServerTextForDisplay(published) << Qt::endl
              << "Update available:  " << (result == 0 ? "yes" : "no") << Qt::endl;
        return result == 0 && exitCode ? ExitUpdateAvailable : ExitOk;
    }

    if (action == QLatin1String("download")) {
        // An empty value, whether the option was left out or given empty, is a usage error.
        const QString dir = parser.value(QStringLiteral("output"));
        if (dir.isEmpty())
            return UsageError(parser, QStringLiteral("update"), QStringLiteral("download needs -o DIR"));
        if (parser.isSet(QStringLiteral("exit-code")))
            return UsageError(QStringLiteral("update"), QStringLiteral("--exit-code belongs to check"));
        // The folder must already exist; it is not created.
        if (!QFileInfo(dir).isDir()) {
            PrintError(QStringLiteral("Error: folder \"%1\" not found").arg(QDir::toNativeSeparators(dir)));
            return ExitFailed;
        }
        // The installer is stored as InstallerName() inside DIR.
        const QString target = QDir(dir).filePath(InstallerName());
        if (!DownloadSoftwareUpdate(target)) {
            PrintError(WithReason(QStringLiteral("Error: failed to download software update")));
            return ExitFailed;
        }
        if (JsonWanted(parser))
            return PrintJson(QJsonObject{{QStringLiteral("file"), QDir::toNativeSeparators(target)}}) ? ExitOk : ExitFailed;
        // The plain output is just the stored path, one line that a script can read.
        Out() << QDir::toNativeSeparators(target) << Qt::endl;
        return ExitOk;
    }

    // Any action other than check or download ends here as a usage error that names it.
    return UsageError(parser, QStringLiteral("update"), QStringLiteral("unknown action \"%1\" (check or download)").arg(action));
}

} // namespace

ZENTACTL_VERB(update, "update", "Check for a newer tool version or download its installer.", RunUpdate);
