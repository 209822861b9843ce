/*
 * Keeps the program's version texts in a hash filled from build-time macros, not read from the
 * executable. OpenFile empties it, records the executable path when a QCoreApplication exists, and
 * stores the eight keys under case-folded names. GetKey and GetIndexedKey read from that hash;
 * after Close every key reads empty until OpenFile runs again.
 */
#include "util/UVersionInfo.h"
#include "UBuildInfo.h"

#include <QCoreApplication>
#include <array>

namespace {
// Slot 0 is a blank placeholder so that indexes 1..8 match the header's accessors; the loop and
// GetIndexedKey both skip it.
const std::array<const char *, 9> KeyNames = {
    "", "CompanyName", "FileDescription", "FileVersion", "InternalName",
    "LegalCopyRight", "OriginalFileName", "ProductName", "ProductVersion",
};
} // namespace

TVersionInfo::TVersionInfo()
{
    FLanguageID = 0x040904E4;
    OpenFile();
}

void TVersionInfo::OpenFile()
{
    Close();
    if (QCoreApplication::instance())
        FFileName = QCoreApplication::applicationFilePath();
    // Same order as KeyNames; ZENTA_VERSION fills both FileVersion and ProductVersion.
    const std::array<QString, 9> values = {
        QString(),
        QStringLiteral(ZENTA_COMPANY_NAME),
        QStringLiteral(ZENTA_FILE_DESCRIPTION),
        QStringLiteral(ZENTA_VERSION),
        QStringLiteral(ZENTA_INTERNAL_NAME),
        QStringLiteral(ZENTA_LEGAL_COPYRIGHT),
        QStringLiteral(ZENTA_ORIGINAL_FILENAME),
        QStringLiteral(ZENTA_PRODUCT_NAME),
        QStringLiteral(ZENTA_VERSION),
    };
    for (size_t i = 1; i < KeyNames.size(); ++i) {
        // Keys are folded here and in GetKey, so "productversion" finds "ProductVersion".
        FInfo.insert(QString::fromLatin1(KeyNames[i]).toCaseFolded(), values[i]);
        FInfoSize += int(values[i].size());
    }
    // FInfoSize sums the text lengths; forcing it to 1 keeps GetKey answering when every macro is
    // empty.
    if (FInfoSize <= 0)
        FInfoSize = 1;  // the data is there even if every text is empty
}

void TVersionInfo::Close()
{
    FInfo.clear();
    FInfoSize = 0;
    FFileName.clear();
}

QString TVersionInfo::GetKey(const QString &KName) const
{
    if (FInfoSize <= 0)
        return QString();
    return FInfo.value(KName.toCaseFolded());
}

QString TVersionInfo::GetIndexedKey(int index) const
{
    if (index < 1 || index >= int(KeyNames.size()))
        return QString();
    return GetKey(QString::fromLatin1(KeyNames[index]));
}
