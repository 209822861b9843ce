// zentactl decrypt: print the INI text of a configuration document.
#include "ZentaCtl.h"

#include "app/UDocuments.h"

#include <QDir>
#include <QFileInfo>

using namespace zentactl;

namespace {

// Parses the arguments, demands exactly one document, resolves it with InputDocument and prints
// every line ReadDocumentLines yields. Any failure returns ExitFailed after its message is
// printed; a usage mistake returns ExitUsage.
int RunDecrypt(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Prints the INI text of a configuration document on stdout: a protected document is decrypted, "
        "a plain one is printed as it is. The text is UTF-8 with LF line ends (the document itself holds "
        "Windows-1252 with CR LF); \"zentactl encrypt\" reads it back unchanged. FILE - reads the "
        "document from standard input."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The configuration document."),
                                 QStringLiteral("FILE.rcf"));
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("decrypt"), args, code))
        return code;
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1)
        return UsageError(parser, QStringLiteral("decrypt"), QStringLiteral("name exactly one document"));
    QString file = files.first();
    // InputDocument rewrites `file` in place: "-" becomes the private file holding standard input,
    // so ReadDocumentLines always reads a real file.
    if (!InputDocument(file))
        return ExitFailed;
    QStringList lines;
    QString error;
    if (!ReadDocumentLines(file, lines, error)) {
        PrintError(error);
        return ExitFailed;
    }
    for (const QString &line : lines)
        Out() << line << '\n';
    Out().flush();
    return ExitOk;
}

} // namespace

ZENTACTL_VERB(decrypt, "decrypt", "Print the INI text of a configuration document (UTF-8).", RunDecrypt);
