#pragma once
// Reader firmware update through the reader's bootloader, without a window: the bootloader
// frame with its length code and CRC, the reply assembly, the .qfw image file and the whole
// update sequence. The firmware page and zentactl drive the same TDfuEngine; every message and
// question goes through Prompts(), progress through a callback.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

class TCommLink;

// ---- Bootloader frames

constexpr uint16_t DFU_CRC_START = 0xFFFF;  // CRC-16/CCITT-FALSE
constexpr uint16_t DFU_CRC_POLY = 0x1021;
constexpr int DFU_MAX_PAYLOAD = 54;         // one data record at most
constexpr int DFU_MAX_FRAME = DFU_MAX_PAYLOAD + 4;
constexpr int DFU_RX_SIZE = 256;
// Every bootloader request waits this long for its reply, and no longer.
constexpr int DFU_REPLY_TIMEOUT = 250;
// How often the update starts again at the erase after a request whose effect is unknown.
constexpr int DFU_MAX_RESTARTS = 3;
// How long the reader may take to start its new firmware before it answers.
constexpr int DFU_RESTART_TIME = 6000;

// Bootloader commands, in the order the update uses them.
enum TBootCommand : uint8_t {
    bcSync = 0,
    bcStart = 2,
    bcData = 3,
    bcUnlock = 4,
    bcErase = 5,
    bcMode = 6,
    bcBaudRate = 7,
};

// The index of 115200 in the link's rate table: the rate the bootloader is asked to switch to.
constexpr uint8_t DFU_FAST_RATE_INDEX = 6;
constexpr int DFU_SLOW_BAUD = 9600;
constexpr int DFU_FAST_BAUD = 115200;

// Payload length bits 5-4 go to code bits 4-3, bits 2-0 stay; lengths with bit 3 set have no
// code of their own and are sent with the code of (length AND 30h) + 16.
uint8_t DfuLengthCode(int length);
int DfuCodeLength(uint8_t code);
// Whether the length code says `length` exactly (0-7, 16-23, 32-39, 48-55).
bool DfuLengthExact(int length);
// A request: A0 + command, status 0 with the length code, payload, CRC high byte first.
// An empty array for a payload above DFU_MAX_PAYLOAD.
QByteArray BuildBootFrame(uint8_t command, const QByteArray &payload = QByteArray());

// Assembles one reply frame from received bytes: bytes before a frame start (top three bits
// 101) are dropped; once the decoded length is complete the frame is judged.
class TDfuReceiver {
public:
    // rxRefused: an intact reply that says no. rxGarbled: a reply whose CRC does not check,
    // which may have been a yes. (1 is the link's code for no reply at all.)
    enum TResult { rxPending = -1, rxAccepted = 0, rxSilent = 1, rxRefused = 2, rxGarbled = 3 };
    // Takes one byte; the result once a frame is complete (then the receiver is empty again).
    TResult Feed(uint8_t b);
    void Reset() { RxPtr = 0; }
    // The last complete frame.
    QByteArray Frame() const { return FFrame; }

    uint8_t RxBuf[DFU_RX_SIZE] = {};
    int RxPtr = 0;

private:
    QByteArray FFrame;
};

// ---- Firmware image file (.qfw)

// The family bytes of a reader type, as the header record of its images carries them.
std::array<uint8_t, 3> FamilyBytes(uint8_t readerType);
// The embedded image entry a reader type uses, -1 for none.
int EmbeddedEntryOf(uint8_t readerType);

struct TFirmwareImage {
    bool HasHeader = false;
    std::array<uint8_t, 4> UnlockBytes = {0, 0, 0, 0};  // payload of the bootloader unlock
    uint8_t ModeByte = 1;                                // sent with command 6
    QStringList MyData;                                  // the data records as hexadecimal text
    QList<QByteArray> Records;                           // the same as bytes
    int InvalidLine = 0;                                 // 1-based line of the first fault, 0 = none
    QString Fault;                                       // what is wrong there, for logs and tests

    // Reads the text of a .qfw file for `readerType`. Valid when it has at least one line and
    // every non-empty line is a header record of exactly 5 bytes whose family bytes match the
    // reader type, or a data record of 1 to 54 bytes whose length the length code can say.
    // Records must be pairs of hexadecimal digits ("0x" and blanks allowed): a damaged digit
    // must not turn into a zero byte in the reader's flash. Reading stops at the first fault.
    bool Parse(const QString &text, uint8_t readerType);
};

// The text of a firmware file as it is stored (8-bit); false when it cannot be read.
bool ReadFirmwareText(const QString &path, QString &text);

// ---- The update

class TDfuEngine : public QObject {
    Q_OBJECT
public:
    // dfuInterrupted: Cancel() stopped the update at a safe point (no message shown).
    enum TOutcome { dfuSuccess, dfuFailed, dfuCancelled, dfuBusy, dfuInterrupted };

    // Texts of the update, as the user sees them.
    static const char *const kNoConnection;
    static const char *const kInvalidFile;       // "%s": ModelName(ReaderType)
    static const char *const kCommFailed;
    static const char *const kCommFailed2;
    static const char *const kUnlockFailed;
    static const char *const kEraseFailed;
    static const char *const kCommFailed3;
    static const char *const kRecordFailed;      // "%d": 0-based record number
    static const char *const kAborted;
    static const char *const kCompleted;
    static const char *const kFlashIncomplete;   // added to the error once the erase was asked for
    static const char *const kInterrupted;

    explicit TDfuEngine(TCommLink *link = nullptr, QObject *parent = nullptr);
    ~TDfuEngine() override;

    // With no link of its own the engine uses the program's link (CommLink()).
    TCommLink *Link() const;
    void SetLink(TCommLink *link) { FLink = link; }

    // Unlocks the reader's configuration before the update (update and accept-no-reply flags);
    // empty: nothing to unlock.
    std::function<bool(bool update, bool accept_noreply)> UnlockConfig;
    // Progress of the record loop: `position` of `maximum` records written.
    std::function<void(int position, int maximum)> Progress;
    // Called once the connection has been reopened after a successful update (the window
    // refreshes its status lines).
    std::function<void()> Reconnected;

    // The whole update. `load` fills the image (and says whether it is valid); it runs after
    // the link is found open, as the file choice belongs to the page. Messages as the user sees
    // them; the result says how it ended. A second start while one runs returns dfuBusy.
    TOutcome Download(const std::function<bool(TFirmwareImage &image)> &load);
    bool Running() const { return FRunning; }

    // A reader left in its bootloader (power lost or an update interrupted after the erase)
    // has no application that could identify it or take the entry word: the bootloader is
    // spoken to at once, at the fast rate an interrupted update may have left it on and then
    // at the rate it starts with, and the image for `readerType` (which the person names,
    // as nobody else can) is written. The port must be open; no identification is needed.
    TOutcome Recover(uint8_t readerType, const std::function<bool(TFirmwareImage &image)> &load);

    // Asks a running update to stop at its next safe point (between two bootloader requests);
    // the port's rate is put back and the update ends with dfuInterrupted.
    void Cancel() { FCancel = true; }
    // Where the last update left the reader: in its bootloader (the entry word was sent or the
    // bootloader was spoken to), and whether its application may be gone (the erase was asked
    // for and no complete image followed).
    bool InBootloader() const { return FInBootloader; }
    bool FlashTouched() const { return FTouched; }
    // The error text of the last update that failed (empty after success or a cancel).
    QString LastError() const { return FLastError; }

    // One bootloader request and its reply (public for tests and the benchmark).
    bool SendBootCommand(uint8_t command, const QByteArray &payload = QByteArray());
    // How the last request that failed ended: rxSilent, rxRefused or rxGarbled.
    int LastFailure() const { return FLastFailure; }

    // How long the update waits after the bootloader word and after stopping the polls.
    static constexpr int SettleMs = 100;

private:
    TOutcome Run(const std::function<bool(TFirmwareImage &image)> &load, bool recover);
    // Finds the bootloader of a stuck reader: sync at 115200 baud, then at 9600.
    bool FindBootloader();
    void Pause(int ms);
    void OnByte(uint8_t b);
    // After the update: the connection opened again and the reader identified, with time for
    // the new firmware to start.
    void Reconnect();

    TCommLink *FLink = nullptr;
    TDfuReceiver FRx;
    bool FRunning = false;
    bool FCancel = false;
    bool FInBootloader = false;
    bool FTouched = false;
    int FLastFailure = 0;
    QString FLastError;
};
