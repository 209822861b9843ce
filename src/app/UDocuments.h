#pragma once
// Configuration documents and the application settings file.
//
// A document is one INI text with a section per page, always written protected (the encrypted
// container with the built-in document key); plain INI documents are still read. The working
// document and the settings file live in the per-user folder. Every file is written through
// SaveFileAtomic, so a crash or a kill in the middle of a save leaves the old file or the new
// one, never a mixture. Text is 8-bit Windows-1252 with CR LF line ends on every platform.
#include "util/USaveFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TConfigSession;
class TMemIniFile;

// Base64 text of the built-in document passphrase.
extern const char *const DocumentPassphrase;  // "cXp4"
// The FILE menu's file dialogs.
extern const char *const DocumentFilter;      // "VOSK / ZENTA config file (*.rcf);;All files (*.*)"
extern const char *const DocumentExtension;   // "rcf"

// ---- Paths
// ProductName of the version information ("ZENTA configuration tool").
QString ProductName();
// The per-user application folder "<root>/ORVAN/<product>/", created when missing.
QString ApplicationFolder();
QString SettingsFileName();     // application folder + product + ".ini"
QString DefaultDocumentName();  // application folder + product + ".rcf"

// ---- Files
// Writes `bytes` to `path` atomically (SaveFileAtomic: a new file is readable by its owner
// only). False with a message in `error` that gives the system's reason (a full disk says
// so); the old file stays as it was. Only a regular file or a new path is written
// (CheckOutputFile). With `isComplete`, the finished temporaries that a killed save of `path`
// left beside it are removed first (SaveLeftovers).
bool WriteFileAtomic(const QString &path, const QByteArray &bytes, QString &error, const TCompleteFileCheck &isComplete = {});
// Whether `bytes` are a whole protected document (it decrypts with the document key into
// document lines), or a whole plain settings file.
bool IsCompleteDocument(const QByteArray &bytes);
bool IsCompleteSettingsFile(const QByteArray &bytes);
// True when `path` is a regular file or does not exist yet; otherwise false with a message
// (a folder, a device node, a FIFO), so a caller can refuse before it does any work.
bool CheckOutputFile(const QString &path, QString &error);
// A whole configuration or text file, at most 4 MiB: a larger file is refused before it is
// read (a pipe or a device after the limit). False with a message in `error`.
bool ReadFileLimited(const QString &path, QByteArray &bytes, QString &error);
// The lines of a document file, decrypted when it is protected. A missing file gives true with
// no lines and `exists` false. False, with a message for the user in `error`, when the file
// cannot be read or is protected and cannot be decrypted (damaged, truncated, another key).
bool ReadDocumentLines(const QString &path, QStringList &lines, QString &error, bool *exists = nullptr);
// Encrypts the INI lines of a document and writes them to `path` atomically.
bool WriteDocumentLines(const QString &path, QStringList lines, QString &error);

// ---- Document text
// -1 when every line is empty, a comment (";" or "#"), a section header or a key=value pair
// inside a section, with section and key names in printable ASCII (as TMemIniFile writes
// them) and no line holding a zero byte; otherwise the index of the first line that is none
// of these. Every document the tool writes passes; a block of a
// protected file that decrypts to random bytes almost never does.
int FindDamagedLine(const QStringList &lines);

// ---- Documents (every failure is shown through Prompts())
// What a save does with a file at its path that exists but cannot be read.
enum class TUnreadableFile {
    Ask,       // ask whether to replace it (a save the user started)
    Replace,   // replace it (the user said so beforehand, e.g. zentactl --force)
    KeepAside, // rename it to "<path>.damaged" first (the working document at exit)
};
// Every page into `path`. Sections of the file already at `path` that no page writes are kept.
bool SaveDocument(TConfigSession &session, const QString &path,
                  TUnreadableFile unreadable = TUnreadableFile::Ask);
// Where a document to load comes from.
enum class TDocumentSource {
    Working, // the working document, or one named on the command line: missing or empty is no error
    Chosen,  // a file the user picked to open or to send: it must be there and hold a configuration
    // The working document as the program left it at its last exit. A value a page cannot take
    // is what the user had typed then (the exit keeps it as it stood rather than altered): it
    // is loaded marked invalid, as it was, instead of the whole document being refused.
    Resumed,
};
// Every page from `path`, merged over what the pages hold (keys missing from the file keep the
// page's value). A missing or empty working document changes nothing and is no error. A file
// that cannot be read or decrypted, that is damaged (a line that is no section, key or comment,
// a value that a page's field cannot take) or that holds no section of a configuration page
// leaves every page as it was and returns false after showing why.
bool LoadDocument(TConfigSession &session, const QString &path,
                  TDocumentSource source = TDocumentSource::Working);

// Takes the controls in; false after showing which settings the pages hold that they cannot
// take (an odd number of hex digits in a key, ...): a document must not keep an altered value
// that would later be sent without a word.
bool CheckSavable(TConfigSession &session);

// ---- FILE menu (New, Open, Save, Save as). Each ends with the session's UpdateUI. Save and
// Save as refuse while CheckSavable fails; the working document at exit does not refuse: it
// keeps such a value as it stands, and it comes back marked (TDocumentSource::Resumed).
void FileNew(TConfigSession &session);
bool FileOpen(TConfigSession &session);
bool FileSave(TConfigSession &session);
bool FileSaveAs(TConfigSession &session);

// ---- Application settings
// One owner of keys in the settings file ("options", "communication", "DFU", "KEY"): reads its
// keys at start and writes them at exit. Either function may stay empty.
struct TSettingsClient {
    std::function<void(const TMemIniFile &F)> GetSettings;
    std::function<void(TMemIniFile &F)> PutSettings;
};

class TAppSettings {
public:
    // "options"/"autoupdatecheck": run the software update check at start. Read and written
    // back unchanged; the tool offers no control for it.
    bool AutoUpdateCheck = true;
    // The other owners, called in the order they were added.
    QList<TSettingsClient> Clients;

    // A missing or unreadable file leaves every value as it is.
    void LoadSettings(const QString &path);
    // Writes the keys into the file at `path`, keeping every other key of it. Shows the error
    // and returns false when the file cannot be written.
    bool SaveSettings(const QString &path);
};

// The program's settings: the GUI reads them at start and writes them at exit. The owners of
// settings keys (the link's "communication", the firmware and key update pages) add their
// client here before the main window starts.
TAppSettings &AppSettings();
