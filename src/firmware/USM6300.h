#pragma once
// Firmware update of the reader's LEGIC module (SM6300), without a window. The reader's
// 13.56 MHz technologies are switched off, the reader is put into a transparent mode in which
// the link's bytes go straight to the module, the module's boot protocol loads the image in
// blocks of 128 bytes (frames E1, E2 and 00 with CRC-16/MCRF4XX), the module is reset and the
// technologies are switched back on as they were.
#include "firmware/UModuleUpdate.h"

enum class TSM6300DownloadState : int {
    DS_IDLE = 0,
    DS_GETHFSTATE = 1,
    DS_STOP = 2,
    DS_SETTRANSPARENT = 3,
    DS_STARTBOOT = 4,
    DS_UPDATE = 5,
    DS_RESET = 6,
    DS_SETHFSTATE = 7,
    DS_FINISH = 8,
};

constexpr qint64 SM6300_MIN_SIZE = 32768;   // exclusive
constexpr qint64 SM6300_MAX_SIZE = 524288;  // exclusive
constexpr int SM6300_BLOCK = 128;
constexpr uint8_t SM6300_TAG_VERSION = 0x12;
constexpr uint8_t SM6300_TAG_DATA = 0x15;
constexpr uint8_t SM6300_STATUS_OK = 0x00;
constexpr uint8_t SM6300_STATUS_NEXT = 0x80;

// CRC-16/MCRF4XX: reflected polynomial 8408h, start FFFFh, no final XOR.
uint16_t SM6300Crc(const uint8_t *buf, int len);
// A request frame: length, command, data, CRC high byte first. Empty for data above 250 bytes.
QByteArray SM6300Frame(uint8_t command, const QByteArray &data = QByteArray());

// The record walk of an image: valid when the size is in range and a data record (tag 15h)
// starts before the end; `version` from the first version record (tag 12h) before it.
struct TSM6300ImageInfo {
    bool Valid = false;
    uint32_t Version = 0;
    qint64 DataStart = 0;  // first byte of the firmware data
};
TSM6300ImageInfo SM6300Inspect(const QByteArray &image);
// "v2.4.0.0" for 02040000h.
QString SM6300VersionText(uint32_t version);

// Assembles a module reply from the bytes of the transparent mode.
class TSM6300Receiver {
public:
    // True when a frame is complete; it is then in Frame() and the receiver empty again.
    bool Feed(uint8_t b);
    QByteArray Frame() const { return FFrame; }
    void Reset() { rx_ptr = 0; }

    uint8_t rx_buf[256] = {};
    int rx_ptr = 0;

private:
    QByteArray FFrame;
};

class TSM6300Engine : public TModuleUpdateBase {
    Q_OBJECT
public:
    static const char *const kUpToDate;      // code 21
    static const char *const kNotSupported;  // code 26
    static const char *const kStillTransparent;  // the reader may still pass its line to the module
    static const char *const kHfOff;             // 13.56 MHz not confirmed back on ("%1")

    explicit TSM6300Engine(TCommLink *link = nullptr, QObject *parent = nullptr);
    ~TSM6300Engine() override;

    // The whole update of `image`; returns the end code, or -1 when the person declined a
    // downgrade.
    int Download(const TModuleImage &image);

    TSM6300DownloadState State() const { return FDownloadState; }
    uint8_t OpMode() const { return FOpMode; }
    qint64 DownloadIndex() const { return FDownloadIndex; }
    uint32_t MyVersion = 0;

    // Bytes of the transparent mode (public for tests).
    void OnReceiveByte(uint8_t b);

private:
    QString EndText(int code) const override;
    void Updated() override;
    void SetIdle() override;
    QString Refusal() const override;
    // After a failure: the reader out of its transparent mode (the module's reset ends it) and
    // its 13.56 MHz technologies as they were, where the reader still answers; otherwise the
    // person is told what state it is in.
    void Restore();
    bool RestoreStep(const std::function<void()> &send);

    void OnLine(const QString &line);
    void OnTimeout();
    void Enter(TSM6300DownloadState state);
    void SendFrame(const QByteArray &frame);
    void SendText(const QString &cmd);
    bool SendBlock();
    void OnFrame(const QByteArray &frame);

    TSM6300DownloadState FDownloadState = TSM6300DownloadState::DS_IDLE;
    QByteArray FImage;
    qint64 FDownloadIndex = 0;
    uint8_t FOpMode = 0x30;
    TSM6300Receiver FRx;
    bool FFinished = false;
    // What the update changed and has not put back yet.
    bool FHfChanged = false;     // "042000" went out
    bool FTransparent = false;   // "01C0E00501" went out, no module reset answered since
    bool FRestoring = false;
    bool FRestored = false;
    bool FRestoreTimedOut = false;
};
