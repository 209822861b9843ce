// zentactl decrypt: print the INI text of a configuration document.
#include "ZentaCtl.h"

#include "app/UDocuments.h"

#include <QDir>
#include <QFileInfo>

using namespace zentactl;

namespace {

int RunDecrypt(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints the INI text of a configuration document: a protected document is decrypted, a plain "
        "one is printed as it is."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The configuration document."),
                                 QStringLiteral("FILE.rcf"));
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("decrypt"), args, code))
        return code;
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1) {
        Err() << "Error: name exactly one document" << Qt::endl << Qt::endl << VerbHelp(parser, QStringLiteral("decrypt"));
        return ExitUsage;
    }
    if (!QFileInfo(files.first()).isFile()) {
        Err() << "Error: file \"" << QDir::toNativeSeparators(files.first()) << "\" not found" << Qt::endl;
        return ExitFailed;
    }
    QStringList lines;
    QString error;
    if (!ReadDocumentLines(files.first(), lines, error)) {
        Err() << error.replace(QLatin1Char('\r'), QLatin1Char('\n')) << Qt::endl;
        return ExitFailed;
    }
    for (const QString &line : lines)
        Out() << line << '\n';
    Out().flush();
    return ExitOk;
}

} // namespace

ZENTACTL_VERB(decrypt, "decrypt", "Print the INI text of a configuration document.", RunDecrypt);
