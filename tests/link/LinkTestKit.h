#pragma once
// Test helpers of the link: a tiny scripted reader on the in-memory cable, a port wrapper that
// records what the link writes, and the reader simulator program on a pseudo-terminal.
#include "link/ULinkPort.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

// Plays a reader at the far end of a TMemoryPort, written independently of the link's framing.
// Standard protocol: command lines in, reply lines and "DONE" out. OSDP: manufacturer commands
// answered with manufacturer replies, POLL answered with ACK.
class TScriptedReader : public QObject {
    Q_OBJECT
public:
    TScriptedReader(TMemoryPort *port, bool osdp);

    // Reply lines for a command code (the lines carry their own reply code, e.g. "5102").
    // A code without a script is answered with its bare code.
    QHash<int, QStringList> replies;
    // Commands (counted from 1, polls not counted) that get no answer at all.
    QSet<int> silent;
    // Answer a POLL with these bytes instead of an ACK (once, then ACK again).
    QByteArray pollAnswer;
    // Leave every POLL unanswered.
    bool ignorePolls = false;
    // Milliseconds before every answer (polls included), as a slow reader takes them.
    int latencyMs = 0;

    QStringList commands; // command strings received, in order
    int polls = 0;

    // A reply packet of the reader at `address` (top bit set as a peripheral's reply), with its
    // CRC, computed here independently of the link.
    static QByteArray osdpReply(uint8_t code, const QByteArray &data, uint8_t address = 0);
    // A manufacturer reply carrying the reply line `line` (four code digits, then hex data).
    static QByteArray osdpLine(const QString &line, uint8_t address = 0);

private:
    void onReadyRead();
    void handleCommand(const QString &cmd);
    void handlePacket(const QByteArray &p);
    void answer(const QByteArray &bytes);

    TMemoryPort *FPort;
    bool FOsdp;
    QByteArray FBuf;
};

// Forwards to another port and records every block written.
class TSpyPort : public ILinkPort {
    Q_OBJECT
public:
    explicit TSpyPort(ILinkPort *inner, QObject *parent = nullptr);
    void setPortName(const QString &name) override { FInner->setPortName(name); }
    QString portName() const override { return FInner->portName(); }
    bool setBaudRate(int baud) override { return FInner->setBaudRate(baud); }
    int baudRate() const override { return FInner->baudRate(); }
    bool open() override { return FInner->open(); }
    void close() override { FInner->close(); }
    bool isOpen() const override { return FInner->isOpen(); }
    bool write(const QByteArray &data) override;
    QByteArray readAll() override { return FInner->readAll(); }
    QString errorString() const override { return FInner->errorString(); }

    QList<QByteArray> writes;

private:
    ILinkPort *FInner;
};

// `readersim` on a pseudo-terminal.
class TReaderSimProcess {
public:
    ~TReaderSimProcess();
    // Starts the program and reads the device path from its first output line.
    bool start(const QStringList &args, QString *error = nullptr);
    QString device() const { return FDevice; }
    QProcess &process() { return FProc; }
    // Where the simulator program lives (empty when it cannot be found).
    static QString program();

private:
    QProcess FProc;
    QString FDevice;
};

// One of our programs (zentactl, readersim) in the build's bin folder or next to the test
// executable; empty when it has not been built.
QString ToolProgram(const QString &name);

// What a run of one of our programs printed and how it ended; exit code -1 when it crashed or
// hung (a hung program is killed after `timeoutMs`).
struct TToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};
TToolRun RunTool(const QString &name, const QStringList &args, int timeoutMs = 30000);
// The commands a simulator started with --dump has logged so far ("readersim: ... < COMMAND"),
// untrimmed; waits 100 ms first for the last of them.
QStringList Logged(QProcess &sim);

// Spins the event loop until `done` or `ms` milliseconds have passed.
bool waitFor(const std::function<bool()> &done, int ms = 3000);
