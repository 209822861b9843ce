#pragma once
// Firmware update of the reader's Bluetooth module (RN4020), without a window. The reader
// passes module commands ("040C" and the module's text) and firmware data ("040D" and 32 bytes
// as hexadecimal) through to the module; the sequence is advanced by the reader's reply lines
// in the link's boot mode bmRN4020.
#include "firmware/UModuleUpdate.h"

#include <QStringList>

enum class TRN4020DownloadState : int {
    DS_IDLE = 0,
    DS_CHECKVOSK = 1,
    DS_CHECKBLE = 2,
    DS_STOPBLE = 3,
    DS_RESET = 4,
    DS_SETFLOW = 5,
    DS_REBOOT = 6,
    DS_STARTBOOT = 7,
    DS_UPDATE = 8,
    DS_STARTBLE = 9,
    DS_FINISH = 10,
};

constexpr int RN4020_LINE_BYTES = 32;
constexpr qint64 RN4020_MIN_SIZE = 32768;   // exclusive
constexpr qint64 RN4020_MAX_SIZE = 262144;  // exclusive
// Output buffer room a data line needs before it is written.
constexpr qint64 RN4020_LINE_ROOM = 80;

// The version of an embedded image: the three characters after "FIRMWARE_RN4020_V" as hex.
int RN4020ResourceVersion(const QString &resourceName);
// The version of a file: the text after the first "_" of the file name, without leading
// non-digits, read as hexadecimal up to the first other character (0 if none).
int RN4020FileVersion(const QString &path);
bool RN4020SizeValid(qint64 size);
// "v1.33" for 0x133.
QString RN4020VersionText(int version);
// The data line for the bytes at `index`: "040D" and at most 32 bytes as upper-case hex.
QString RN4020DataLine(const QByteArray &image, qint64 index);

class TRN4020Engine : public TModuleUpdateBase {
    Q_OBJECT
public:
    static const char *const kUpToDate;      // code 21
    static const char *const kNotSupported;  // code 26
    static const char *const kModuleOff;     // the operating mode could not be restored ("%1")

    explicit TRN4020Engine(TCommLink *link = nullptr, QObject *parent = nullptr);
    ~TRN4020Engine() override;

    // The whole update of `image` with version `version` (0 = unknown); returns the end code,
    // or -1 when the person declined a downgrade. A time-out before the upload asks
    // Cancel/Ignore (interactive only); Ignore goes on with the upload.
    int Download(const TModuleImage &image, int version);

    TRN4020DownloadState State() const { return FDownloadState; }
    uint8_t OpMode() const { return FOpMode; }
    qint64 DownloadIndex() const { return FDownloadIndex; }
    int MyVersion = 0;

    // How often "Upgrade Err" may restart the upload before the update gives up: a module
    // that refuses every upload must not keep the reader busy for ever.
    int MaxRestarts = 5;
    // The pause before STARTBLE (tests shorten it).
    int RestartMs = 1100;

private:
    QString EndText(int code) const override;
    void Updated() override;
    void SetIdle() override;
    QString Refusal() const override;

    int Sequence();
    // After a failure: the module's operating mode as it was before the update, where the
    // reader still answers; otherwise the person is told.
    void Restore();
    void OnLine(const QString &line);
    void OnTimeout();
    // Sends `cmd`, waits for the line `expect`; false when the update ended meanwhile.
    bool Step(TRN4020DownloadState state, const QString &cmd, int timo, const QString &expect);
    int Upload();
    void Enter(TRN4020DownloadState state);

    TRN4020DownloadState FDownloadState = TRN4020DownloadState::DS_IDLE;
    QByteArray FImage;
    qint64 FDownloadIndex = 0;
    uint8_t FOpMode = 1;
    bool FVOSKOK = false;
    QString FExpect;
    bool FGot = false;
    bool FTimedOut = false;
    bool FIgnored = false;
    bool FUpgradeErr = false;
    bool FCmdSeen = false;
    // The module greeted with its prompt before it had the whole image: it left its boot mode
    // and takes none of the lines that follow.
    bool FModuleRestarted = false;
    bool FLastLineSent = false;
    // "040000" went out and the mode of FOpMode is not back yet.
    bool FOpModeChanged = false;
    bool FRestoring = false;
};
