#pragma once
// The tool keeps itself up to date through the maker's web server: it compares its own version
// with the version file published there, downloads the installer of a newer one, and after a
// configuration was sent it reports which features the reader uses.
//
// Every request goes over HTTPS with the certificate checked: the installer is run afterwards,
// so a plain connection (or a redirect to one) would let anyone on the way swap it. A download
// that does not arrive whole is deleted and never started.
//
// The requests keep the synchronous shape of the callers (a result when the call returns) but
// wait in a nested event loop, so the window keeps painting and answering; every request has a
// time-out. Nothing here shows a message: the callers decide what the user sees.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class TMemIniFile;

// The maker's server, when neither the settings nor ZENTA_UPDATE_URL name another.
extern const char *const DefaultUpdateServer;  // "https://www.orvan.example"

// How the update requests reach the server. One program-wide instance (UpdateConfig()).
struct TUpdateConfig {
    // Base address of the server ("https://host[:port][/prefix]"); empty: DefaultUpdateServer.
    // The environment variable ZENTA_UPDATE_URL overrides it.
    QString Server;
    // A PEM file of certificates trusted beside the system's (a private mirror, tests). The
    // environment variable ZENTA_UPDATE_CA overrides it.
    QString CaFile;
    // Longest wait for the version file as a whole, in milliseconds.
    int RequestTimeout = 20000;
    // Longest wait for the usage report: it runs after every send, before "Done." shows, so a
    // server that does not answer may hold the user up only briefly.
    int ReportTimeout = 5000;
    // Longest pause in a transfer (connecting included), in milliseconds.
    int StallTimeout = 20000;
    // The installer download as a whole may take DownloadBaseTimeout milliseconds plus one
    // second for every DownloadMinRate bytes of its announced length (of the bytes received so
    // far, when the server announces none): a server that trickles a byte now and then never
    // stalls, but cannot hold the user up for ever.
    int DownloadBaseTimeout = 60000;
    int DownloadMinRate = 4096;
    // The version compared with the published one; empty: the program's version information.
    QString OwnVersion;
    // Opens a file with the desktop's handler; the GUI sets it. Empty: nothing can be opened.
    std::function<bool(const QString &path)> OpenFile;
};
TUpdateConfig &UpdateConfig();

// The update settings of the application settings file, section "options": "reportusage"
// (Boolean, default true: send the usage report after a configuration was sent) and
// "updateserver" (the server's base address; read only, so a changed default reaches users
// who never set one).
struct TUpdateSettings {
    bool ReportUsage = true;
    void GetSettings(const TMemIniFile &F);
    void PutSettings(TMemIniFile &F) const;
};
TUpdateSettings &UpdateSettings();

// ---- Names and versions
// The program's name on the server, the same for the window and zentactl ("zenta-config").
QString UpdateProgramName();
// "zenta-config_vn.txt".
QString VersionFileName();
// The installer of this platform: "zenta-config-install.msi" on Windows, "-install.deb" elsewhere.
QString InstallerName();
// The server's base address in force (ZENTA_UPDATE_URL, the setting, or the default).
QString UpdateServerUrl();
// The own version text (UpdateConfig().OwnVersion, else "FileVersion" of the version information).
QString OwnVersion();
// A text from the server as it may be shown on a terminal or in a message: characters that are
// not printable (escape sequences, other control and format characters) become "<1B>" and the
// like, and a text longer than 64 characters is cut with "...".
QString ServerTextForDisplay(const QString &text);
// Major × 100 + minor of a version text read with "%d.%d"; -1 when it has fewer than two numbers.
int VersionValue(const QString &text);
// 0 when `published` is newer than `own`, 1 when `own` is at least as new, 2 when either
// cannot be read.
int CompareVersions(const QString &own, const QString &published);

// ---- Requests
// 0 a newer version is published, 1 up to date, 2 the check failed.
int CheckSoftwareVersion();
// The published version text (white space trimmed), empty on any failure.
QString GetPublishedVersion();
// What a caller sees of a download and how it stops one.
struct TDownloadControl {
    // Called now and then with the bytes received and the announced length (-1: none).
    std::function<void(qint64 received, qint64 total)> Progress;
    // Asked now and then (also while nothing arrives); true ends the download at once.
    std::function<bool()> Cancelled;
};
// Downloads the installer named by the file name of `target` into `target`. True only when the
// whole body arrived: as long as its announced Content-Length, or every chunk up to the
// terminating one of a chunked reply. Otherwise nothing new is left at `target`.
bool DownloadSoftwareUpdate(const QString &target, const TDownloadControl &control = {});
// Whether the last download ended because TDownloadControl::Cancelled asked for it.
bool LastDownloadCancelled();
// Opens the file with the desktop's handler; false when it does not exist or cannot be opened.
bool StartInstaller(const QString &path);
// The usage report of the identified reader with the pages' usage texts; true when the server
// answered "OK". Nothing is sent without a valid serial number; every failure gives false.
bool SendUsageReport(const QStringList &usage);
// The form fields of the usage report, in their order, from the reader's identity.
QList<QPair<QString, QString>> UsageReportFields(const QStringList &usage);

// Why the last request failed, in the words of a message ("the server's certificate is not
// trusted: ..."); empty after a success.
QString LastUpdateError();
