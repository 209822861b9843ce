#pragma once
// What the Bluetooth and the LEGIC module updates share, without a window: the checks before
// the start, the version rule, the end with its code and message, and the waits that keep the
// event loop turning (replies arrive while an update waits). The windows and zentactl drive the
// engines; every message goes through Prompts(), and none at all in the automatic mode.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class TCommLink;

// End codes of a module update.
enum TModuleEndCode : int {
    mcSuccess = 0,
    mcTimeout = 1,      // no expected reply in time (no message of its own)
    mcFailed = 2,       // start checks failed, upload or module refused (no message of its own)
    mcUpToDate = 21,
    mcNotSupported = 26,
};

// An image chosen for a module update: the bytes and where they came from.
struct TModuleImage {
    QString Name;       // resource name or file path
    bool Resource = false;
    QByteArray Data;
    bool Loaded = false;
};

// Why a module update cannot run on this link with the connected reader, before anything is
// written to it; empty when it can. `mode` 1 is the Bluetooth module, 2 the LEGIC module. The
// module traffic is text lines and raw bytes, which an OSDP link cannot carry; the LEGIC module
// sits in ZENTA readers only, and any other reader takes the update's commands for something
// else (every 13.56 MHz technology switched off).
QString ModuleUpdateRefusal(int mode, const TCommLink *link);

// Reads a module image file; Loaded stays false when it cannot be read. Files far above any
// valid size are not read whole.
TModuleImage LoadModuleImageFile(const QString &path, qint64 limit);

// An embedded module image: the manifest line's resource name and label, Data from the
// resources when the build carried the file.
struct TModuleImageEntry {
    QString ResourceName;
    QString Label;
};
// The module images of the build whose names begin with `prefix` ("FIRMWARE_RN4020",
// "FIRMWARE_SM6300"), in manifest order; only those whose file the build carried.
QList<TModuleImageEntry> CarriedModuleImages(const QString &prefix);
TModuleImage LoadModuleImageResource(const QString &resourceName);

class TModuleUpdateBase : public QObject {
    Q_OBJECT
public:
    static const char *const kNoConnection;    // "Error: no connection"
    static const char *const kInvalidFirmware; // "Error: invalid firmware"
    static const char *const kUnlockFailed;    // "Error: could not unlock"
    static const char *const kTimeout;         // "Error: communication timeout"
    static const char *const kDowngrade;       // "Warning: downgrade to older version ?"
    static const char *const kCompleted;       // "Update successfully completed"
    static const char *const kNeedsStandard;   // the link is not on the standard protocol
    static const char *const kNeedsZenta;      // a LEGIC update on a reader other than ZENTA

    explicit TModuleUpdateBase(TCommLink *link = nullptr, QObject *parent = nullptr);

    TCommLink *Link() const;
    void SetLink(TCommLink *link) { FLink = link; }

    // The automatic mode (a module update from the command line): no message, no question.
    bool Automatic = false;
    // 1 = updated or already up to date, 0 otherwise.
    int AutoRC = 0;
    // Unlocks the configuration before the update; empty: nothing to unlock.
    std::function<bool(bool update, bool accept_noreply)> UnlockConfig;
    // Progress of the update in the window's units.
    std::function<void(qint64 position, qint64 maximum)> Progress;
    // Called on every change of state (the window refreshes its controls).
    std::function<void()> StateChanged;

    bool Running() const { return FRunning; }
    // Ends a running update as failed, from the event loop (zentactl on Ctrl-C): the reader is
    // then put back as after any other failure.
    void Cancel();
    int LastCode() const { return FLastCode; }
    // The text the last update ended with (empty for codes 1 and 2).
    QString LastMessage() const { return FLastMessage; }

    // Pauses of the sequence (tests shorten them; the module needs them).
    int SettleMs = 2500;

protected:
    // The start checks: an open port, a link and reader the module update is for
    // (Refusal()), a valid image, the unlock. With an error: code 2 in the
    // automatic mode, else its message; false either way.
    bool CheckStart(bool imageValid);
    // The version rule: true to go on; false after ending (up to date) or a refused downgrade.
    bool VersionRule(bool moduleOk, uint32_t current, uint32_t image);
    // Ends with `code`: boot mode back to idle, the message of the code unless automatic.
    void End(int code);
    // Subclasses: what code 0, 21 and 26 say, and what code 0 changes in the reader identity.
    virtual QString EndText(int code) const = 0;
    virtual void Updated() = 0;
    virtual void SetIdle() = 0;
    // Why this update cannot run on the link and reader (see ModuleUpdateRefusal).
    virtual QString Refusal() const = 0;
    // After a failure: what the reader could not be brought back to. The text goes to
    // LastMessage() and, unless automatic, to the person.
    void ReportState(const QString &text);

    void Pause(int ms);
    // Turns the event loop until `done` holds or the link closes; false when it closed.
    bool WaitFor(const std::function<bool()> &done);
    void SetProgress(qint64 position);
    void Changed();

    TCommLink *FLink = nullptr;
    bool FRunning = false;
    bool FEnded = false;
    int FLastCode = -1;
    QString FLastMessage;
    qint64 FProgressMax = 0;
};

// The module update of the command line (mode 1 Bluetooth, 2 LEGIC) on an open link, without a
// window and without any message: `file`, or the first image the build carries when it is
// empty. Returns 1 when the module was updated or already up to date, 0 otherwise.
int RunModuleUpdateAutomatic(int mode, const QString &file, TCommLink *link,
                             const std::function<bool(bool update, bool accept_noreply)> &unlock);
