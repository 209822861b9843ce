// zentactl encrypt: turn a plain INI configuration into a protected document.
#include "ZentaCtl.h"

#include "app/UDocuments.h"
#include "keys/UCryptFile.h"
#include "util/UWin1252.h"

#include <QDir>
#include <QFile>

using namespace zentactl;

namespace {

int RunEncrypt(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the plain INI text of FILE (Windows-1252) as a protected configuration document, the form "
        "in which the configuration tool saves documents."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The plain INI text."), QStringLiteral("FILE.ini"));
    parser.addOption({{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("The document to write."),
                      QStringLiteral("FILE.rcf")});
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("encrypt"), args, code))
        return code;
    const QStringList files = parser.positionalArguments();
    const QString output = parser.value(QStringLiteral("output"));
    if (files.size() != 1 || output.isEmpty()) {
        Err() << "Error: " << (output.isEmpty() ? "-o FILE.rcf is required" : "name exactly one input file") << Qt::endl
              << Qt::endl << VerbHelp(parser, QStringLiteral("encrypt"));
        return ExitUsage;
    }
    QFile in(files.first());
    if (!in.open(QIODevice::ReadOnly)) {
        Err() << "Error: cannot read file \"" << QDir::toNativeSeparators(files.first()) << "\"" << Qt::endl
              << in.errorString() << Qt::endl;
        return ExitFailed;
    }
    const QStringList lines = SplitLinesWin1252(in.readAll());
    // A second container around a protected document would open as its encrypted text.
    if (!lines.isEmpty() && IsEncryptedHeader(lines.first())) {
        Err() << "Error: \"" << QDir::toNativeSeparators(files.first()) << "\" is already encrypted" << Qt::endl;
        return ExitFailed;
    }
    QString error;
    if (!WriteDocumentLines(output, lines, error)) {
        Err() << error.replace(QLatin1Char('\r'), QLatin1Char('\n')) << Qt::endl;
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace

ZENTACTL_VERB(encrypt, "encrypt", "Write a plain INI configuration as a protected document (.rcf).", RunEncrypt);
