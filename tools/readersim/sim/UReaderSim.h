#pragma once
// TReaderSim: a whole ORVAN reader in one object, as the tool sees it through a serial line.
// Bytes from the tool go into receive(); bytes of the reader come out of transmit(). Everything
// that takes time (latency, pacing, periodic identification messages) runs on Qt timers, so the
// same object serves a pseudo-terminal (tools/readersim/main.cpp) and in-process tests.
//
// The framing here is written from the peripheral's side on purpose and shares nothing with
// the tool's link: a shared framing would let the same mistake pass on both ends.
#include "sim/UKeyUpdateSim.h"
#include "sim/UReaderBoot.h"
#include "sim/UReaderSimOptions.h"
#include "sim/UReaderStore.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>

class TReaderSim : public QObject
{
    Q_OBJECT
public:
    explicit TReaderSim(const TReaderSimOptions &options = TReaderSimOptions(), QObject *parent = nullptr);
    ~TReaderSim() override;

    // The response code the reader expects for a challenge of the password reset:
    // (challenge * 2654435761 + 12345) mod 2^32.
    static uint32_t ResponseFor(uint32_t challenge);
    // CRC-16 of OSDP: polynomial 0x1021, start 0x1D0F, MSB first (appended low byte first).
    static uint16_t OsdpCrc(const QByteArray &bytes);
    // A complete OSDP packet: 0x53, address, length, control, code, data, CRC (control bit 0x04
    // set) or checksum (clear).
    static QByteArray OsdpPacket(uint8_t address, uint8_t control, uint8_t code, const QByteArray &data);

    const TReaderSimOptions &options() const { return FOptions; }
    readersim::TReaderStore &store() { return FStore; }
    const readersim::TReaderStore &store() const { return FStore; }
    // The key update lines and the master keys of the last accepted key update file.
    const readersim::TKeyUpdateSim &keyUpdate() const { return FKeyUpdate; }

    // 0 locked, 1 unlocked without password, 2 unlocked with password (as "01FE" reports it).
    int lockState() const;
    // The challenge handed out last and not used up yet, 0 = none.
    uint32_t challenge() const { return FChallenge; }
    // The text of the "0102" reply.
    QString versionLine() const;
    // The identification message (standard protocol, without its line end) for the given
    // identification, in the stored serial output format.
    QString identificationLine(uint8_t source, uint8_t type, const QByteArray &data) const;
    // The raw card data (after reader number, format and bit count) sent in OSDP.
    QByteArray identificationRaw(uint8_t source, uint8_t type, const QByteArray &data) const;

    // Every command received, in the tool's notation ("0421000000000000"); polls not included.
    QStringList commands() const { return FCommands; }
    int commandCount() const { return FCommandCount; }
    // The rate the reader listens at (--line-baud, then what "02BA" set); 0 = any.
    int lineBaud() const { return FLineBaud; }
    // What a byte turns into on a line whose two ends run at different rates: never a line
    // end, never an OSDP start, never a printable character.
    static char Garbled(char c) { return char(0x80 | ((uint8_t(c) * 7 + 0x2C) & 0x7F)); }
    // The rate the tool's end of the line is set to (the pseudo-terminal's); 0 or unset = the
    // same as the reader's. With --line-baud a different rate garbles both directions.
    std::function<int()> TerminalBaud;
    bool isHungUp() const { return FHungUp; }
    // The bootloader: active after the entry word, with what it has been given so far.
    const TReaderBoot &boot() const { return *FBoot; }
    // The Bluetooth and LEGIC modules, with what their updates delivered.
    const TModuleSim &modules() const { return *FModules; }
    // The firmware version the "0102" line reports now (changed by a complete update).
    int firmware() const { return FOptions.Firmware; }
    // Lines of the state file that could not be taken (empty when all was fine).
    QStringList stateErrors() const { return FStateErrors; }

public slots:
    // Bytes from the tool.
    void receive(const QByteArray &bytes);
    // One identification message now (standard) or at the next POLL (OSDP), with the
    // identification of the options, or a given one.
    void emitIdentification();
    void emitIdentification(uint8_t source, uint8_t type, const QByteArray &data);
    // Sends `line` unasked as it is (standard protocol: with CR LF; OSDP: as text answering the
    // next POLL), e.g. an identification whose number is not whole hex bytes.
    void emitLine(const QString &line);
    // As a reader that has just restarted: locked again (with a password) and a "START " line.
    void restart();
    // Writes the store to the state file of the options (if any). False with a message on error.
    bool saveState(QString *error = nullptr);

signals:
    // Bytes to the tool.
    void transmit(QByteArray bytes);
    // Every command as it arrives (tool notation), for logs and tests.
    void commandReceived(QString command);
    // "< command", "> reply" and warnings, for --dump.
    void logLine(QString line);
    // --hangup-after reached and the last reply is out: the line should go away now.
    void hungUp();

private:
    struct TReply {
        bool None = false;        // the command gets no reply at all
        uint16_t Code = 0;        // full reply code, status in the top nibble
        QByteArray Data;
    };
    struct TPending {
        qint64 Due;
        QByteArray Bytes;
    };

    void receiveStandard(char c);
    void receiveOsdp(const QByteArray &bytes);
    void processLine(const QString &line);
    void processPacket(const QByteArray &packet);
    TReply execute(uint16_t code, const QByteArray &payload);
    TReply unlock(const QByteArray &payload);
    void countCommand(const QString &notation);
    bool dropThisReply() const;
    void finishCommand();
    // --done-only-writes: whether the answer to this command is "DONE" (ACK) alone.
    bool doneOnlyWrite(const TReply &reply, uint16_t code, const QByteArray &payload) const;

    // `lineBaud`: the rate the reader talked at when it made these bytes (-1 = now).
    void send(const QByteArray &bytes, int delayMs, int lineBaud = -1);
    bool rateMismatch(int lineBaud) const;
    // The delay of the reply to the command just counted (latency, --late).
    int replyDelay();
    void schedule();
    // The messages of --id-interval that are due by now, with --id-count and --id-cycle.
    void scheduledIdentifications();
    void flushDue();
    void out(const QByteArray &bytes);
    void paceTick();
    void checkHangup();
    QByteArray noise();
    QString replyText(const TReply &reply) const;
    uint8_t replyControl() const;
    void queuePollReply(uint8_t code, const QByteArray &data);
    void loadState();

    bool enterBoot();
    void bootFinished(bool complete, const QByteArray &input);
    // A new firmware that takes its time to start (--boot-start-ms) hears nothing meanwhile.
    bool starting();

    TReaderSimOptions FOptions;
    readersim::TReaderStore FStore;
    readersim::TKeyUpdateSim FKeyUpdate{FOptions.WrapKey};
    TReaderBoot *FBoot = nullptr;
    QElapsedTimer FStartClock;       // runs while the new firmware starts
    TModuleSim *FModules = nullptr;
    int FAddress = 0;
    int FBaud = 0;
    int FLineBaud = 0;
    qint64 FLateUntil = -1; // while a late reply is pending, replies leave in order after it
    qint64 FLastDue = 0;   // when the last queued bytes leave

    // lock
    bool FUnlocked = false;
    uint32_t FChallenge = 0;

    // receive side
    QByteArray FLine;
    QByteArray FOsdpBuf;
    QElapsedTimer FLastByte;
    uint8_t FLastControl = 0x05;

    // commands
    QStringList FCommands;
    int FCommandCount = 0;
    bool FHangupPending = false;
    bool FHungUp = false;
    QStringList FStateErrors;

    // send side
    QElapsedTimer FClock;
    QList<TPending> FQueue;
    QTimer FQueueTimer;
    QByteArray FPaceBuf;
    QElapsedTimer FPaceClock;
    qint64 FPaceSent = 0;
    QTimer FPaceTimer;
    QList<QByteArray> FPollReplies; // OSDP: packets waiting for the next POLL (code + data)
    int FPollCount = 0;              // OSDP polls received (for --poll-silence)
    QTimer FIdTimer;
    QElapsedTimer FIdClock;          // since the schedule started
    qint64 FIdSent = 0;              // scheduled messages sent so far
    QRandomGenerator FNoise;
};
