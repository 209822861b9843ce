#pragma once
// The reader link without a window: one port, the framing of the active protocol, and the
// command transactions with their time-outs, dialogs, OSDP polling and boot-mode exchanges.
// The console window owns one TCommLink and shows its log; zentactl and the tests use the same
// object. Waiting is a nested event loop: replies, timers and clicks run inside every wait.
#include "link/UFraming.h"
#include "link/ULinkPort.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QTimer;
class TMemIniFile;

// The rates a reader can be set to; the index is the rate code of command "02BA".
constexpr std::array<int, 7> BaudRates = {1200, 2400, 9600, 19200, 38400, 57600, 115200};

// Log colours, in QRgb layout (0xAARRGGBB): QColor::fromRgb(colour) shows them.
using TLogColor = quint32;
constexpr TLogColor clLogOlive = 0xFF808000;   // commands sent
constexpr TLogColor clLogGreen = 0xFF008000;   // reply lines received
constexpr TLogColor clLogFuchsia = 0xFFFF00FF; // raw bytes sent in a boot mode
constexpr TLogColor clLogPurple = 0xFF800080;  // raw bytes or frames received in a boot mode
constexpr TLogColor clLogRed = 0xFFFF0000;     // bootloader errors

// Where the link hands things up to the rooms above it. Every hook may stay empty.
struct TLinkHooks {
    // The tag list: offered every candidate reply line first; true = identification data, consumed.
    std::function<bool(const QString &line)> OnReceiveID;
    // The main window: the reply of the command waiting for it and every line without a reply
    // code (-1), with the text after the code, that text decoded two hex digits per byte (at
    // most 2048) and the count. Other replies are only logged (see TransmitCommand).
    std::function<void(int cmd, const QString &args, const uint8_t *buf, int buflen)> OnReceive;
    // The main window, after a successful identification (before polling starts). Without it
    // the link sets Connected itself.
    std::function<void()> OnConnect;
    // The main window, after CloseComm. Without it the link clears Connected itself.
    std::function<void()> OnDisconnect;
    // The port dialog of a verbose OpenComm: shows the four values, returns them changed and
    // true on OK, false when the person cancelled. Without it OpenComm keeps the current values.
    std::function<bool(QString &port, int &baud, int &protindex, int &deviceaddr)> SelectCommPort;
    // Firmware update (bmDFU): every received byte.
    std::function<void(uint8_t b)> OnDfuReceive;
    // Bluetooth module update (bmRN4020): reply lines and time-outs.
    std::function<void(const QString &line)> OnRN4020Receive;
    std::function<void()> OnRN4020Timeout;
    // LEGIC module update: bytes in bmSM6300_TRANSPARENT, lines in bmSM6300, time-outs in both.
    std::function<void(uint8_t b)> OnSM6300ReceiveByte;
    std::function<void(const QString &line)> OnSM6300Receive;
    std::function<void()> OnSM6300Timeout;
    // Traces: every block of bytes as the port wrote (`sent`) or delivered it.
    std::function<void(bool sent, const QByteArray &bytes)> OnWire;
};

class TCommLink : public QObject {
    Q_OBJECT
public:
    // Without a port of its own choosing the link uses the real serial port.
    explicit TCommLink(QObject *parent = nullptr);
    // Uses `port` (not owned; it must outlive the link), e.g. one end of a TMemoryPortPair.
    explicit TCommLink(ILinkPort *port, QObject *parent = nullptr);
    ~TCommLink() override;

    TLinkHooks Hooks;

    // ---- Port and link parameters
    ILinkPort *Port() const { return FPort; }
    // "COM" and a number 1..255 (any letter case; a blank and a description may follow, as in the
    // port dialog's entries), or a device path ("/dev/ttyUSB0", a pseudo-terminal) or a bare
    // device name ("ttyUSB0"). Anything else leaves the port unchanged. An open port is reopened.
    void SetComPort(const QString &value);
    QString GetComPort() const { return FPortName; }
    // The port name SetComPort would take from `value`; empty when it names no port.
    static QString PortNameOf(const QString &value);
    void SetBaudRate(int baud);
    int BaudRate() const;
    TProtocol Protocol() const { return FProtocol; }
    void SetProtocol(TProtocol protocol);
    int DeviceAddr() const { return FDeviceAddr; }
    void SetDeviceAddr(int addr) { FDeviceAddr = addr; }

    // Opens the port as set up above; false (with PortErrorString) when it cannot be opened.
    bool OpenPort();
    QString PortErrorString() const;
    bool IsOpen() const;
    // Stops polling, closes the port, ends any wait and calls Hooks.OnDisconnect.
    void CloseComm();

    // ---- Connection and identification
    // Closes the link, asks for the link parameters (verbose: the port dialog), opens the port and
    // asks the reader who it is. True when the reader answered "0102" and "0103": then
    // Hooks.OnConnect has run and OSDP polling is on. When the reader does not answer, the port
    // stays open (a reader stuck in its bootloader can still get new firmware) and the result is
    // false. Failures are shown only with `verbose`.
    bool OpenComm(bool verbose);
    // The identification sequence on the open port (steps "0102" to "0121"), then OnConnect and
    // StartPoll on success. OpenComm ends with it.
    bool Identify(bool verbose);
    // The port dialog through Hooks.SelectCommPort; true (values unchanged) when there is none.
    bool SelectCommPort(QString &port, int &baud, int &protindex, int &deviceaddr);
    // Section "communication" of the application settings file. Values outside their ranges
    // keep the current ones.
    void GetSettings(const TMemIniFile &F);
    void PutSettings(TMemIniFile &F) const;
    // Change the reader's own baud rate or OSDP address (the configuration must be unlocked
    // first): 1 changed, -1 failed, 0 nothing done. Each ends with its message.
    int SetupBaudrate();
    int SetupDeviceAddr();
    // The index of `baud` in BaudRates, 2 (9600) for a rate that is not there.
    static uint8_t Baud2Index(int baud);
    // Character framing kept in the settings (8N1 unless the settings file says otherwise).
    int DataBits() const { return FDataBits; }
    int Parity() const { return FParity; }
    int StopBits() const { return FStopBits; }
    void SetFraming(int dataBits, int parity, int stopBits);

    // ---- Transactions
    // Sends `cmd` and waits for its own reply: a reply line (OSDP: manufacturer reply) whose low
    // 12 bits are the command's code, then "DONE" in the standard protocol. Anything received
    // before the command went out, replies with other codes and a "DONE" or ACK that no reply of
    // this command preceded cannot end or decide the wait (only the commands that
    // CommandNeedsReplyLine says need no line take a bare "DONE" or ACK; a NAK without its error
    // code acknowledges nothing). Status 0 and 4 are answers; 5 and 6 are refusals; any other
    // digit fails with the reply code in the message (8 included: it is the main window's own
    // notice, never the reader's). A reply line whose data is not whole hexadecimal bytes (a
    // character that is no digit, an odd number of digits, a line cut in two by a line feed)
    // fails like a refused one.
    // Replies reach Hooks.OnReceive only while a command of their code is outstanding, and
    // never with status 8; lines without a reply code (start-up, notices) always do, after the
    // tag list was offered them. Everything else is only logged.
    bool TransmitCommand(const QString &cmd, int timo, bool verbose);
    bool TransmitAll(const QStringList &commands);
    // Waits for whatever is outstanding. A wait begun with StartTimeout is judged here, with its
    // dialogs; a poll or another caller's command is only waited for (their outcome is theirs),
    // so the result is then true.
    bool WaitUntilDone();
    void Retransmit();
    void StartTimeout(int timo, bool verbose);
    void UpdateTimeout(int timo);
    void StopTimeout();
    // A transaction is outstanding exactly while the command timer runs.
    bool IsOutstanding() const;
    // The outcome flag of the last transaction that ended: 0 = ended normally, 1 = timed out.
    int CommTimeoutTag() const { return FCommTag; }
    // Whether the reader took the last command that returned: it neither timed out nor was
    // refused. Ignore in the link's dialogs makes TransmitCommand return true so that a list
    // goes on; a step whose success must be the reader's own (a key update) asks here too.
    bool LastCommandAccepted() const { return FCommTag == 0 && !FLastDamaged && !(RxCmd >= 0 && !IsAnswerStatus(RxCmd)); }
    // Whether a reply code's status digit says the reader answered: 0 (a normal reply) or 4
    // (a positive answer of its own kind, such as "440D" to "040D").
    static bool IsAnswerStatus(int replyCode) { return ((replyCode >> 12) & 0xF) == 0 || ((replyCode >> 12) & 0xF) == 4; }
    // Whether the outstanding transaction (else the last one) may show dialogs.
    bool Verbose() const;
    // How long a poll waits for the reader: long enough for a reader that answers slowly but
    // surely; a command never fails because a poll did not get its answer.
    static constexpr int PollTimeout = 1000;

    // ---- OSDP polling
    void StartPoll();
    void StopPoll();
    bool Polling() const { return FPolling; }
    bool SendPoll(int addr);
    // An OSDP reader that misses this many polls in a row is reported as not answering
    // (readerAnswering(false)); its next packet reports it back.
    static constexpr int PollsMissedSilent = 3;
    bool ReaderSilent() const { return FReaderSilent; }

    // ---- Framing
    // Fills TxBuf/TxLen for `s` (code TxCmd) to FDeviceAddr; false when it cannot be built.
    bool BuildOsdpPacket(const QString &s);
    // The reply line of one complete packet; a NAK with an error code marks TxCmd as failed.
    QString ParseOsdpPacket(const uint8_t *packet, int length);
    void ProcessLine(const QString &line);
    // Feeds bytes to the receive path as if the port had delivered them.
    void ReceiveBytes(const QByteArray &bytes);
    int RxPtr() const { return FRx.RxPtr; }

    // ---- Boot modes
    void SetBootMode(TBootMode mode, int timo, int code);
    TBootMode BootMode() const { return FBootMode; }
    // The result code of the last boot mode (BootModeTimer's tag): 0 = ended normally, 1 = timed out.
    int BootModeResult() const { return FBootTag; }
    bool BootModeWaiting() const;
    bool TransmitBootCommand(int cmdlen, const uint8_t *cmdbuf, int timo);
    bool TransmitBootCommand(const QByteArray &cmd, int timo);
    // The module updates write their data straight to the port, not logged here. False (the
    // link is then lost) when the port refused the bytes.
    bool WriteRaw(const QByteArray &bytes);
    // Room left in the port's output buffer of OutputBufferSize bytes.
    static constexpr qint64 OutputBufferSize = 4096;
    qint64 OutputFree() const;

    // ---- Log
    void AppendString(const QString &text, TLogColor colour);
    // What the log shows of a command sent: the command itself, except the data of a key
    // update line ("02A0" and its line number stay, every digit after them becomes "*"), which
    // never goes into a log.
    static QString LogTextOf(const QString &cmd);

    // Transaction state, as the other parts read it. TxCmd and RxCmd are set when a command goes
    // out (after any earlier transaction has ended) and again when its caller's wait returns.
    uint8_t TxBuf[TX_BUF_SIZE] = {};
    int TxLen = 0;
    int TxCmd = 0;   // code of the command being sent
    int RxCmd = -1;  // reply code that answered TxCmd, -1 while none

signals:
    void logLine(const QString &text, TLogColor colour);
    // Every non-empty reply line received (also in boot modes that take lines).
    void lineReceived(const QString &line);
    void openChanged(bool open);
    // The polled reader stopped answering (false) or answers again (true). Closing the link
    // while it was silent also reports true: there is no reader to miss any more.
    void readerAnswering(bool answering);

    // Internal: a wait condition may have changed.
    void waitStateChanged();

private:
    // One exchange with the reader while the command timer runs. A command's lives on the stack
    // of the TransmitCommand call that waits for it, so a call nested inside that wait (a click,
    // a reply handler) has its own and cannot take over the outcome.
    struct TTransaction {
        enum TKind { tkCommand, tkPoll, tkExternal };
        TKind Kind = tkExternal;
        QString Cmd;               // the command string (for a retry)
        int Code = 0;              // its code; 0 = not a command
        int Timeout = 0;
        bool Verbose = false;
        bool NeedsLine = true;     // only its own reply line ends it, never a bare DONE/ACK
        bool Ended = false;
        int Tag = 0;               // 0 = ended normally, 1 = timed out
        int RxCode = -1;           // the reply code that answered it
        bool Matched = false;      // its reply line has arrived (standard: DONE ends it now)
        bool ForeignOpen = false;  // a reply line of another command came last: its DONE is next
        THexReplyData Damage = hrdWhole; // its reply was not whole hexadecimal bytes
    };

    void init();
    void beginTransaction(TTransaction *tx, int timo);
    void endTransaction(int tag);
    bool waitTransaction(TTransaction &tx);
    bool outcome(TTransaction &tx);
    bool CommErrorDialog(const TTransaction &tx);
    void TimeoutDialog(TTransaction *tx);
    void discardPending();
    // `answersCommand`: an OSDP reply that has just ended the outstanding command as its answer.
    void dispatchLine(const QString &line, bool standardReply, bool answersCommand = false);
    void processPacket(const QByteArray &packet);
    void onReadyRead();
    // Every write to the port goes here, so a trace sees each byte sent.
    bool portWrite(const QByteArray &bytes);
    void drainRx();
    void onPortFailed(const QString &reason);
    void handleLinkLost();
    void onCommTimeout();
    void onPollTimer();
    void onBootModeTimeout();
    void processByte(uint8_t b);
    bool writeCommand(const QString &cmd);
    void reportLinkLost();
    bool waitWhile(const std::function<bool()> &condition);

    std::unique_ptr<ILinkPort> FOwnedPort;
    ILinkPort *FPort = nullptr;
    QString FPortName = QStringLiteral("COM1");

    TProtocol FProtocol = PROT_STANDARD;
    int FDeviceAddr = 0;
    int FDataBits = 8;
    int FParity = 0;
    int FStopBits = 1;
    TBootMode FBootMode = bmIDLE;
    TRxAssembler FRx;

    QTimer *CommTimeout = nullptr;
    TTransaction *FCurrent = nullptr;  // the outstanding transaction; null exactly while idle
    TTransaction FExternal;            // a wait begun with StartTimeout (update pages)
    TTransaction FPollTx;
    int FCommTag = 0;
    bool FLastDamaged = false; // the last command's reply was not whole hexadecimal bytes
    bool FVerbose = false;
    QString FTransmitString;
    int FTransmitTimeout = 0;

    QTimer *PollTimer = nullptr;
    bool FPolling = false;
    int FPollsMissed = 0;
    bool FReaderSilent = false;
    void pollMissed();
    void readerHeard();

    QTimer *BootModeTimer = nullptr;
    int FBootTag = 0;

    // Bytes read from the port and not yet fed to the receive path. A handler that waits
    // inside the receive path (a nested event loop) keeps consuming the same queue, in order.
    QByteArray FRxQueue;
    qsizetype FRxPos = 0;

    // Connection loss: set when the port broke or a sending step failed; cleared by OpenPort.
    bool FLinkLost = false;
    bool FLostShown = false;
    int FCloseCount = 0;     // CloseComm calls so far: a wait that sees it change ends
    int FTransmitDepth = 0;  // sending calls in progress, which report a loss themselves
};

// The link of the program (set by whoever owns it: the console window, zentactl); may be null.
TCommLink *CommLink();
void SetCommLink(TCommLink *link);
