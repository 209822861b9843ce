#include "app/UDocuments.h"

#include "app/UConfigFlows.h"
#include "keys/UCryptFile.h"
#include "pages/UConfigModel.h"
#include "pages/UMyFrame.h"
#include "pages/UPageRegistry.h"
#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UPrompts.h"
#include "util/UTools.h"
#include "util/UVersionInfo.h"
#include "util/UWin1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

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

// ---- Document text ------------------------------------------------------------------------------

int FindDamagedLine(const QStringList &lines)
{
    auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    // A name as TMemIniFile writes it: printable ASCII. Random bytes almost never are.
    auto goodName = [&](QStringView name) {
        return std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
    };
    auto trimmed = [&](QStringView s) {
        qsizetype b = 0, e = s.size();
        while (b < e && isBlank(s[b]))
            ++b;
        while (e > b && isBlank(s[e - 1]))
            --e;
        return s.sliced(b, e - b);
    };
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &raw = lines[i];
        // The zero byte fills the container's last block; no text line holds one.
        if (raw.contains(QChar(0)))
            return i;
        const QStringView line = trimmed(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')) && line.size() >= 2) {
            if (!goodName(trimmed(line.sliced(1, line.size() - 2))))
                return i;
            inSection = true;
            continue;
        }
        // Values may hold any character; only the key tells a damaged line from a good one.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0 || !inSection || trimmed(line.first(eq)).isEmpty() || !goodName(trimmed(line.first(eq))))
            return i;
    }
    return -1;
}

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

bool WriteFileAtomic(const QString &path, const QByteArray &bytes, QString &error, const TCompleteFileCheck &isComplete)
{
    if (!CheckOutputFile(path, error))
        return false;
    QString reason;
    if (SaveFileAtomic(path, bytes, reason, isComplete))
        return true;
    error = QStringLiteral("Error: cannot write file \"%1\"\r%2").arg(QDir::toNativeSeparators(path), reason);
    return false;
}

bool IsCompleteDocument(const QByteArray &bytes)
{
    QStringList lines = SplitLinesWin1252(bytes);
    if (lines.isEmpty() || !IsEncryptedHeader(lines.first()))
        return false;
    TAesKey key = DeriveKey(DocumentPassphrase);
    const bool ok = DecryptLines(lines, key) && FindDamagedLine(lines) < 0;
    for (QString &line : lines)
        line.fill(QLatin1Char(' '));
    return ok;
}

bool IsCompleteSettingsFile(const QByteArray &bytes)
{
    const QStringList lines = SplitLinesWin1252(bytes);
    return !lines.isEmpty() && !IsEncryptedHeader(lines.first()) && FindDamagedLine(lines) < 0;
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
        // The container has no checksum: a damaged body mostly shows in its last block, which
        // the container checks. A block damaged further up decrypts to random bytes, which
        // break the line structure that every document has.
        const int bad = FindDamagedLine(read);
        if (bad >= 0) {
            error = QStringLiteral("Error: the encrypted file is damaged or was not saved by this program "
                                   "(line %1 is not a section, a key or a comment)\r\r").arg(bad + 1) +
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
    return WriteFileAtomic(path, JoinLinesWin1252(lines), error, IsCompleteDocument);
}

// ---- Documents ----------------------------------------------------------------------------------

// A file that is there but cannot be read (damaged, another program's, too large) is not
// overwritten behind the user's back: what it holds could not be merged, so it would be lost.
static bool ReplaceUnreadable(const QString &path, const QString &readError, TUnreadableFile unreadable)
{
    switch (unreadable) {
    case TUnreadableFile::Replace:
        return true;
    case TUnreadableFile::KeepAside: {
        // Nobody is asked (the program is closing): the old file moves aside whole.
        const QString aside = path + QStringLiteral(".damaged");
        QFile::remove(aside);
        if (QFile::rename(path, aside))
            return true;
        ShowError(QStringLiteral("Error: cannot keep the unreadable file \"%1\" aside; it is not overwritten")
                      .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    case TUnreadableFile::Ask:
        break;
    }
    QString reason = readError;
    if (reason.startsWith(QLatin1String("Error: ")))
        reason = reason.mid(7);
    const QString text = QStringLiteral("Warning: the file \"%1\" cannot be read, so what it holds cannot be kept:\r%2"
                                        "\r\rReplace it with this configuration?")
                             .arg(QDir::toNativeSeparators(path), reason);
    return Prompts().MessageDlg(text, TMsgType::Warning, mbYes | mbNo) == mrYes;
}

bool SaveDocument(TConfigSession &session, const QString &path, TUnreadableFile unreadable)
{
    // What the file holds already stays, apart from the sections the pages write: a section of
    // a page this build does not have survives. A protected file is read through the
    // container too, or saving over it would drop such sections.
    TMemIniFile ini;
    {
        QStringList existing;
        QString readError;
        if (ReadDocumentLines(path, existing, readError)) {
            ini.SetStrings(existing);
        } else if (!ReplaceUnreadable(path, readError, unreadable)) {
            Refresh(session);
            return false;
        }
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

static bool CheckDocument(const TConfigSession &session, const QStringList &lines, const TMemIniFile &ini, QString &error,
                          bool keepInvalid)
{
    const int bad = FindDamagedLine(lines);
    if (bad >= 0) {
        error = QStringLiteral("Error: the file is damaged or is not a configuration document "
                               "(line %1 is not a section, a key or a comment)").arg(bad + 1);
        return false;
    }
    // Some page must know one of its sections; any other text file (or one of another
    // program) would otherwise open as "nothing changed" and send the defaults.
    QStringList known = DocumentSections();
    for (IMyFrame *page : session.Pages())
        known << page->ComponentName();
    const QStringList sections = ini.ReadSections();
    const bool any = std::any_of(sections.cbegin(), sections.cend(), [&](const QString &s) {
        return known.contains(s, Qt::CaseInsensitive);
    });
    if (!any) {
        error = QStringLiteral("Error: the file is not a configuration document (it holds no section of a "
                               "configuration page)");
        return false;
    }
    QList<TInvalidField> invalid;
    for (IMyFrame *page : session.Pages())
        invalid += page->CheckConfig(ini);
    if (!invalid.isEmpty() && !keepInvalid) {
        error = QStringLiteral("Error: the configuration document is damaged: a setting holds a value that the "
                               "page cannot take");
        constexpr int shown = 5;
        for (int i = 0; i < invalid.size() && i < shown; ++i)
            error += QStringLiteral("\r") + InvalidFieldText(invalid[i]);
        if (invalid.size() > shown)
            error += QStringLiteral("\r... and %1 more").arg(invalid.size() - shown);
        return false;
    }
    return true;
}

bool LoadDocument(TConfigSession &session, const QString &path, TDocumentSource source)
{
    QStringList lines;
    QString error;
    bool exists = false;
    if (!ReadDocumentLines(path, lines, error, &exists)) {
        ShowError(error);
        Refresh(session);
        return false;
    }
    if (lines.isEmpty() && source == TDocumentSource::Chosen) {
        // A document named to be opened or sent must hold one; "nothing" would send defaults.
        ShowError((exists ? QStringLiteral("Error: the file is empty, it holds no configuration\r\r%1")
                          : QStringLiteral("Error: file \"%1\" not found"))
                      .arg(QDir::toNativeSeparators(path)));
        Refresh(session);
        return false;
    }
    if (!lines.isEmpty()) {
        TMemIniFile ini;
        ini.SetStrings(lines);
        // Every check before the first page changes: a refused file leaves all pages as they were.
        if (!CheckDocument(session, lines, ini, error, source == TDocumentSource::Resumed)) {
            ShowError(error + QStringLiteral("\r\r") + QDir::toNativeSeparators(path));
            Refresh(session);
            return false;
        }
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
    if (!LoadDocument(session, name, TDocumentSource::Chosen))
        return false;
    DocumentFileName = name;
    Refresh(session);
    return true;
}

bool CheckSavable(TConfigSession &session)
{
    session.AllControls2Config();
    const QList<TInvalidField> invalid = session.InvalidFields();
    if (invalid.isEmpty())
        return true;
    QString text = QStringLiteral("Error: the configuration holds invalid settings, it was not saved");
    for (const TInvalidField &f : invalid)
        text += QStringLiteral("\r") + InvalidFieldText(f);
    ShowError(text);
    return false;
}

bool FileSave(TConfigSession &session)
{
    if (DocumentFileName.isEmpty())
        return FileSaveAs(session);
    if (!CheckSavable(session)) {
        Refresh(session);
        return false;
    }
    const bool ok = SaveDocument(session, DocumentFileName);
    Refresh(session);
    return ok;
}

bool FileSaveAs(TConfigSession &session)
{
    if (!CheckSavable(session)) {
        Refresh(session);
        return false;
    }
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
    if (!WriteFileAtomic(path, JoinLinesWin1252(ini.GetStrings()), error, IsCompleteSettingsFile)) {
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
