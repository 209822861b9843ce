// zentactl encrypt: turn a plain INI configuration into a protected document.
#include "ZentaCtl.h"

#include "app/UDocuments.h"
#include "keys/UCryptFile.h"
#include "util/UWin1252.h"

#include <QDir>
#include <algorithm>
#include <QStringDecoder>

using namespace zentactl;

namespace {

// The lines of UTF-8 text, split at CR LF, CR or LF (a break at the very end starts no
// further line), as "decrypt" prints them. False with the message when the bytes are not
// UTF-8 or hold a character that a document cannot store.
bool Utf8DocumentLines(const QString &file, const QByteArray &bytes, QStringList &lines)
{
    lines.clear();
    const QString where = QDir::toNativeSeparators(file);
    // Line by line, so that the message can name the line (no UTF-8 sequence holds a CR or LF
    // byte); a byte-order mark at the start is taken away by the decoder.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    qsizetype start = 0;
    int number = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        ++number;
        QString line = decoder.decode(QByteArrayView(bytes).sliced(start, end - start));
        if (decoder.hasError()) {
            PrintError(QStringLiteral("Error: \"%1\" line %2 is not UTF-8 text\r(a Windows-1252 file can be converted "
                                      "with: iconv -f WINDOWS-1252 -t UTF-8)").arg(where).arg(number));
            return false;
        }
        for (qsizetype i = 0; i < line.size(); ++i) {
            char32_t c = line.at(i).unicode();
            if (line.at(i).isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate())
                c = QChar::surrogateToUcs4(line.at(i), line.at(i + 1));
            // The zero byte is the container's block fill; other characters have no byte in a
            // document at all. Either would come back as "?".
            if (c == 0 || !IsWin1252Char(c)) {
                PrintError(QStringLiteral("Error: \"%1\" line %2 holds the character U+%3, which a configuration "
                                          "document cannot store (Windows-1252)")
                               .arg(where)
                               .arg(number)
                               .arg(QString::asprintf("%04X", unsigned(c))));
                return false;
            }
        }
        lines << line;
        if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return true;
}

int RunEncrypt(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes the INI text of FILE as a protected configuration document, the form in which the "
        "configuration tool saves documents. FILE is UTF-8 text with any line ends (what \"zentactl "
        "decrypt\" prints), at most 4 MiB; the document stores it as Windows-1252 with CR LF, so a "
        "character outside Windows-1252 is refused. Only a regular file or a new path is written. FILE - "
        "reads the text from standard input, -o - writes the document to standard output."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The INI text, UTF-8."), QStringLiteral("FILE.ini"));
    AddRequiredOption(parser,
                      {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("The document to write."),
                       QStringLiteral("FILE.rcf")},
                      QStringLiteral("-o FILE.rcf"));
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("encrypt"), args, code))
        return code;
    const QStringList files = parser.positionalArguments();
    const QString output = parser.value(QStringLiteral("output"));
    if (output.isEmpty())
        return UsageError(parser, QStringLiteral("encrypt"), QStringLiteral("-o FILE.rcf is required"));
    if (files.size() != 1)
        return UsageError(parser, QStringLiteral("encrypt"), QStringLiteral("name exactly one input file"));
    const bool toStdout = IsStdio(output);
    if (!toStdout && !CheckOutputPath(output))
        return ExitFailed;
    QString input = files.first();
    if (IsStdio(input)) {
        input = StdinFile();
        if (input.isEmpty())
            return ExitFailed;
    }
    QByteArray bytes;
    QString error;
    if (!ReadFileLimited(input, bytes, error)) {
        PrintError(error);
        return ExitFailed;
    }
    QStringList lines;
    if (!Utf8DocumentLines(ShownPath(input), bytes, lines))
        return ExitFailed;
    // A second container around a protected document would open as its encrypted text.
    if (!lines.isEmpty() && IsEncryptedHeader(lines.first())) {
        PrintError(QStringLiteral("Error: \"%1\" is already encrypted").arg(QDir::toNativeSeparators(ShownPath(input))));
        return ExitFailed;
    }
    // Text that is no INI document would be written all the same and refused only when the
    // document is opened, as damaged: it is said now, with the line.
    const int bad = FindDamagedLine(lines);
    if (bad >= 0) {
        PrintError(QStringLiteral("Error: \"%1\" line %2 is not a section, a key or a comment: the text is no "
                                  "configuration document")
                       .arg(QDir::toNativeSeparators(ShownPath(input)))
                       .arg(bad + 1));
        return ExitFailed;
    }
    if (std::none_of(lines.cbegin(), lines.cend(), [](const QString &l) { return l.trimmed().startsWith(QLatin1Char('[')); })) {
        PrintError(QStringLiteral("Error: \"%1\" holds no section: the text is no configuration document")
                       .arg(QDir::toNativeSeparators(ShownPath(input))));
        return ExitFailed;
    }
    const QString target = toStdout ? StdoutFile() : output;
    if (!WriteDocumentLines(target, lines, error)) {
        PrintError(error);
        return ExitFailed;
    }
    if (toStdout && !CopyToStdout(target))
        return ExitFailed;
    return ExitOk;
}

} // namespace

ZENTACTL_VERB(encrypt, "encrypt", "Write INI text (UTF-8) as a protected document (.rcf).", RunEncrypt);
