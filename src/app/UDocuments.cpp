#include "app/UDocuments.h"

#include "app/UConfigFlows.h"
#include "keys/UCryptFile.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UPrompts.h"
#include "util/UTools.h"
#include "util/UVersionInfo.h"
#include "util/UWin1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

const char *const DocumentPassphrase = "cXp4";
const char *const DocumentFilter = "VOSK / ZENTA config file (*.rcf);;All files (*.*)";
const char *const DocumentExtension = "rcf";

namespace {

constexpr qint64 MaxConfigFileSize = 4 * 1024 * 1024;

void ShowError(const QString &text) { Prompts().MessageDlg(text, TMsgType::Error, mbOK); }

void Refresh(TConfigSession &session)
{
    if (session.UpdateUI)
        session.UpdateUI();
}

// The container has no checksum: a damaged body mostly shows in its last block, which the
// container checks. A block damaged further up decrypts to random bytes, which nearly always
// hold characters that no document written by the tool contains (control characters, and the
// byte values Windows-1252 leaves undefined).
bool LooksLikeDocumentText(const QStringList &lines)
{
    for (const QString &line : lines)
        for (const QChar ch : line) {
            const char16_t c = ch.unicode();
            if ((c < 0x20 && c != u'\t') || (c >= 0x7F && c <= 0x9F))
                return false;
        }
    return true;
}

bool ReadFileBytes(const QString &path, QByteArray &bytes, QString &error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Error: cannot read file \"%1\"\r%2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    // A file whose size is known is refused before a byte of it is read; a pipe or a device
    // tells no size and is cut off one byte past the limit.
    if (!f.isSequential() && f.size() > MaxConfigFileSize) {
        error = QStringLiteral("Error: file \"%1\" is too large for a configuration file (more than 4 MiB)").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // Documents and settings are a few kilobytes, and the container holds at most about a
    // megabyte; a file picked by mistake (through "All files") is refused before it is read
    // whole into memory.
    bytes = f.read(MaxConfigFileSize + 1);
    if (f.error() != QFileDevice::NoError) {
        error = QStringLiteral("Error: cannot read file \"%1\"\r%2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    if (bytes.size() > MaxConfigFileSize) {
        bytes.clear();
        error = QStringLiteral("Error: file \"%1\" is too large for a configuration file (more than 4 MiB)").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

} // namespace

// ---- Paths --------------------------------------------------------------------------------------

QString ProductName()
{
    const QString name = TVersionInfo().ProductName();
    return name.isEmpty() ? QStringLiteral("ZENTA configuration tool") : name;
}

QString ApplicationFolder() { return GetAppDataFolder(QStringLiteral("ORVAN"), ProductName(), true); }

QString SettingsFileName() { return ApplicationFolder() + ProductName() + QStringLiteral(".ini"); }

QString DefaultDocumentName() { return ApplicationFolder() + ProductName() + QStringLiteral(".rcf"); }

// ---- Files --------------------------------------------------------------------------------------

bool ReadFileLimited(const QString &path, QByteArray &bytes, QString &error) { return ReadFileBytes(path, bytes, error); }

bool CheckOutputFile(const QString &path, QString &error)
{
    // The save goes to a temporary file that is renamed over the target: over a device node,
    // a FIFO or a socket that rename would put a regular file in its place.
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return true;
    const QString what = info.isDir() ? QStringLiteral("Is a directory")
                                      : QStringLiteral("Not a regular file (a device, a pipe or a socket)");
    error = QStringLiteral("Error: cannot write file \"%1\"\r%2").arg(QDir::toNativeSeparators(path), what);
    return false;
}

bool WriteFileAtomic(const QString &path, const QByteArray &bytes, QString &error)
{
    if (!CheckOutputFile(path, error))
        return false;
    QSaveFile f(path);
    // Each step is checked on its own, with its reason taken at once. A disk that fills up
    // takes part of a write without an error, and only the next write is refused with the
    // reason; and commit() forgets a failure of the final flush and says "Unknown error".
    bool ok = f.open(QIODevice::WriteOnly);
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const qint64 n = f.write(bytes.constData() + done, bytes.size() - done);
        ok = n > 0;
        done += ok ? n : 0;
    }
    ok = ok && f.flush();
    QString reason = f.errorString();
    if (ok) {
        ok = f.commit();
        reason = f.errorString();
    } else {
        f.cancelWriting();
    }
    if (ok)
        return true;
    error = QStringLiteral("Error: cannot write file \"%1\"\r%2").arg(QDir::toNativeSeparators(path), reason);
    return false;
}

bool ReadDocumentLines(const QString &path, QStringList &lines, QString &error, bool *exists)
{
    lines.clear();
    const bool present = QFileInfo(path).isFile();
    if (exists)
        *exists = present;
    if (!present)
        return true;
    QByteArray bytes;
    if (!ReadFileBytes(path, bytes, error))
        return false;
    QStringList read = SplitLinesWin1252(bytes);
    bytes.fill('\0');
    if (!read.isEmpty() && IsEncryptedHeader(read.first())) {
        TAesKey key = DeriveKey(DocumentPassphrase);
        const TCryptResult r = DecryptLines(read, key);
        // Meaningless lines would reach the pages as "no known keys" and a file that looks
        // fine; a clear refusal keeps the pages as they are and tells the user why.
        if (!r) {
            error = r.error + QStringLiteral("\r\r") + QDir::toNativeSeparators(path);
            return false;
        }
        if (!LooksLikeDocumentText(read)) {
            error = QStringLiteral("Error: the encrypted file is damaged or was not saved by this program\r\r") +
                    QDir::toNativeSeparators(path);
            return false;
        }
    }
    lines = read;
    return true;
}

bool WriteDocumentLines(const QString &path, QStringList lines, QString &error)
{
    TAesKey key = DeriveKey(DocumentPassphrase);
    const TCryptResult r = EncryptLines(lines, key);
    if (!r) {
        error = r.error;
        return false;
    }
    return WriteFileAtomic(path, JoinLinesWin1252(lines), error);
}

// ---- Documents ----------------------------------------------------------------------------------

bool SaveDocument(TConfigSession &session, const QString &path)
{
    // What the file holds already stays, apart from the sections the pages write: a section of
    // a page this build does not have survives. A protected file is read through the
    // container too, or saving over it would drop such sections.
    TMemIniFile ini;
    {
        QStringList existing;
        QString ignored;
        if (ReadDocumentLines(path, existing, ignored))
            ini.SetStrings(existing);
    }
    session.SaveAllPages(ini);
    QString error;
    if (!WriteDocumentLines(path, ini.GetStrings(), error)) {
        ShowError(error);
        return false;
    }
    ConfigModified = false;
    Refresh(session);
    return true;
}

bool LoadDocument(TConfigSession &session, const QString &path)
{
    QStringList lines;
    QString error;
    if (!ReadDocumentLines(path, lines, error)) {
        ShowError(error);
        Refresh(session);
        return false;
    }
    if (!lines.isEmpty()) {
        TMemIniFile ini;
        ini.SetStrings(lines);
        session.LoadAllPages(ini);
        session.AllConfig2Controls();
    }
    ConfigModified = false;
    Refresh(session);
    return true;
}

// ---- FILE menu ----------------------------------------------------------------------------------

void FileNew(TConfigSession &session)
{
    // The file name stays: a later Save writes the defaults over the last file.
    session.InitAllPages(true);
    Refresh(session);
}

bool FileOpen(TConfigSession &session)
{
    QString name = DocumentFileName;
    if (!Prompts().OpenFileDialog(QStringLiteral("Open configuration"), QString::fromLatin1(DocumentFilter),
                                  QString::fromLatin1(DocumentExtension), name)) {
        Refresh(session);
        return false;
    }
    if (!QFileInfo(name).isFile()) {
        ShowError(QStringLiteral("Error: file \"%1\" not found").arg(QDir::toNativeSeparators(name)));
        Refresh(session);
        return false;
    }
    // The caption names the file only when its content is what the pages show.
    if (!LoadDocument(session, name))
        return false;
    DocumentFileName = name;
    Refresh(session);
    return true;
}

bool FileSave(TConfigSession &session)
{
    if (DocumentFileName.isEmpty())
        return FileSaveAs(session);
    const bool ok = SaveDocument(session, DocumentFileName);
    Refresh(session);
    return ok;
}

bool FileSaveAs(TConfigSession &session)
{
    QString name;
    if (!Prompts().SaveFileDialog(QStringLiteral("Save configuration as"), QString::fromLatin1(DocumentFilter),
                                  QString::fromLatin1(DocumentExtension), name)) {
        Refresh(session);
        return false;
    }
    if (!SaveDocument(session, name))
        return false;
    DocumentFileName = name;
    Refresh(session);
    return true;
}

// ---- Application settings -----------------------------------------------------------------------

namespace {

// The settings file as it is on disk; empty when it is missing or unreadable.
TMemIniFile ReadSettingsFile(const QString &path)
{
    TMemIniFile ini;
    QByteArray bytes;
    QString ignored;
    if (QFileInfo(path).isFile() && ReadFileBytes(path, bytes, ignored))
        ini.SetStrings(SplitLinesWin1252(bytes));
    return ini;
}

} // namespace

void TAppSettings::LoadSettings(const QString &path)
{
    const TMemIniFile ini = ReadSettingsFile(path);
    AutoUpdateCheck = ini.ReadBool(QStringLiteral("options"), QStringLiteral("autoupdatecheck"), AutoUpdateCheck);
    for (const TSettingsClient &c : Clients)
        if (c.GetSettings)
            c.GetSettings(ini);
}

bool TAppSettings::SaveSettings(const QString &path)
{
    // Key by key into what the file holds, so keys of other versions of the tool stay.
    TMemIniFile ini = ReadSettingsFile(path);
    ini.WriteBool(QStringLiteral("options"), QStringLiteral("autoupdatecheck"), AutoUpdateCheck);
    for (const TSettingsClient &c : Clients)
        if (c.PutSettings)
            c.PutSettings(ini);
    QString error;
    if (!WriteFileAtomic(path, JoinLinesWin1252(ini.GetStrings()), error)) {
        ShowError(error);
        return false;
    }
    return true;
}

TAppSettings &AppSettings()
{
    static TAppSettings settings;
    return settings;
}
