#pragma once
// The reader's bootloader as the simulator plays it. The application enters it on its entry
// word; from then on every byte from the tool goes here. It talks binary frames (A0 + command,
// status and length code, payload, CRC-16/CCITT-FALSE high byte first), starts at 9600 baud,
// switches rate on command 7, and answers each request when the request and the reply would
// have crossed a real line at the current rate. What it was given (the records and a digest
// of them) is reported when it hands over to the application again.
//
// Written from the reader's side and sharing nothing with the tool's update code, so that a
// mistake in one cannot hide in the other.
#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;

struct TBootOptions {
    // Requests counted from 1 since the bootloader was entered.
    QSet<int> Refuse;          // answered "refused" (status 1)
    QSet<int> Silent;          // not answered at all
    QSet<int> BadCrc;          // answered with a CRC that does not check
    QSet<int> RefuseCommands;  // every request with this command number is refused
    bool NoFast = false;       // command 7 is answered but the rate stays at 9600
    int Version = -1;          // firmware version after a complete update; -1 = unchanged
    bool Pacing = true;        // answer at the speed of the line (request and reply bytes)
    int IdleMs = 500;          // quiet time after which the bootloader starts the application

    // Faults of an unsure line and a slow start.
    QSet<int> LostReply;       // carried out, but the reply never comes
    int StartMs = 0;           // the new firmware hears nothing for this long after it started

    // The reader is powered up in its bootloader with no application to start: power was lost
    // after an erase. Only a complete new image gets it out.
    bool Stuck = false;
    // A real bootloader knows from the image itself when it is whole; the test images carry no
    // such mark, so the number of records that make a whole image can be given (0 = any).
    int ImageRecords = 0;
};

class TReaderBoot : public QObject {
    Q_OBJECT
public:
    TReaderBoot(const TBootOptions &options, uint8_t readerType, QObject *parent = nullptr);
    ~TReaderBoot() override;

    // The word that makes the application start the bootloader, by reader type.
    static QString EntryWord(uint8_t readerType);
    // CRC-16/CCITT-FALSE: polynomial 0x1021, start 0xFFFF, no reflection, no final XOR.
    static uint16_t Crc(const QByteArray &bytes);
    static int LengthOfCode(uint8_t code);
    static uint8_t CodeOfLength(int length);

    // The rate the tool's end of the line is set to (0 = unknown: taken as matching).
    std::function<int()> TerminalBaud;

    void Enter();
    // Powered up with the application gone (TBootOptions::Stuck).
    void EnterStuck();
    bool Active() const { return FActive; }
    void receive(const QByteArray &bytes);

    int Rate() const { return FRate; }
    int Requests() const { return FRequests; }
    int Records() const { return int(FRecords.size()); }
    // SHA-256 over the records in order, each as one length byte followed by its bytes.
    QByteArray Digest() const;
    static QByteArray DigestOf(const QList<QByteArray> &records);
    bool Complete() const
    {
        return FErased && !FRecords.isEmpty() && (FOptions.ImageRecords == 0 || FRecords.size() == FOptions.ImageRecords);
    }
    bool Erased() const { return FErased; }
    // "N records, digest HEX".
    QString Report() const;

signals:
    void transmit(QByteArray bytes);
    void logLine(QString line);
    // The bootloader hands over to the application; `input` is what the tool sent that the
    // bootloader did not take (the application's first input). `complete`: a new image is in.
    void finished(bool complete, QByteArray input);

private:
    void handleFrame(const QByteArray &frame, qint64 firstByteNs);
    bool lostReply(int request);
    void reply(uint8_t command, bool accepted, int requestBytes, qint64 firstByteNs);
    void leave(const QByteArray &input);
    void schedule(qint64 dueNs, const QByteArray &bytes);
    void flush();
    void armTimer();
    bool mismatch() const;

    TBootOptions FOptions;
    uint8_t FType;
    bool FActive = false;
    int FRate = 9600;
    QByteArray FBuf;
    qint64 FFirstByteNs = -1;
    int FRequests = 0;
    bool FUnlocked = false;
    bool FErased = false;
    bool FNoApplication = false;  // nothing to start until a complete image is in
    QList<QByteArray> FRecords;
    QElapsedTimer FClock;
    QTimer FIdle;

    struct TDue {
        qint64 Ns;
        QByteArray Bytes;
        int NewRate;  // rate to switch to once these bytes are out, 0 = none
    };
    QList<TDue> FQueue;
    int FPendingRate = 0;
    // A Linux timer file for due times finer than a millisecond, else a precise QTimer.
    int FTimerFd = -1;
    std::unique_ptr<QSocketNotifier> FTimerNotifier;
    QTimer FFallback;
};

namespace readersim {
// Options of the bootloader for the simulator's command line: those that take a value and the
// switches, each writing into `o`.
QMap<QString, std::function<bool(const QString &)>> BootValueOptions(TBootOptions &o);
QMap<QString, bool *> BootSwitches(TBootOptions &o);
QString BootHelpText();
} // namespace readersim
