#pragma once
// Traces for support: every byte the tool sent to the reader and received from it, with time
// stamps, as a pcap file (OSDP packets one per record, standard-protocol lines one per record)
// or as a text log. A trace never holds a password or a key in clear: those payloads are masked
// before anything is written.
#include "link/UFraming.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <memory>

// Where the secret part of a command string begins (a character index), -1 when it has none:
// the password of "01FF" and "0200", the data of a key update line "02A0" (its line number
// stays), the key of "041A", and the keys that "0421", "0422" and "0428" append to their
// settings.
int SecretStart(const QString &cmd);
// `cmd` with every character of its secret part replaced by "*".
QString MaskSecrets(const QString &cmd);
// A complete OSDP command packet with the secret part of its payload replaced by "*" bytes and
// its CRC computed again, so a dissector still reads it; other packets come back unchanged.
QByteArray MaskSecretsInOsdpPacket(const QByteArray &packet);

// One piece of what went over the wire: a whole OSDP packet or standard-protocol line where
// the bytes allow, else what arrived (bytes outside any packet, a boot mode's frames).
struct TWireRecord {
    qint64 Time = 0;  // milliseconds since the epoch
    bool Sent = false;
    TProtocol Protocol = PROT_STANDARD;
    QByteArray Bytes; // already masked
};

// Cuts the byte stream of each direction into records and masks them.
class TWireSplitter {
public:
    // The records completed by `bytes`; a part of a packet or line waits for the rest.
    QList<TWireRecord> Add(qint64 time, bool sent, TProtocol protocol, const QByteArray &bytes);
    // What is still waiting, as records of its own (at the end of a trace).
    QList<TWireRecord> Flush();

private:
    struct TDirection {
        QByteArray Pending;
        qint64 Time = 0;
        TProtocol Protocol = PROT_STANDARD;
    };
    TDirection FDir[2];
    static TWireRecord Finish(bool sent, const TDirection &d, const QByteArray &bytes);
};

// A trace file being written. The format follows the file name: ".pcap" gives a pcap file
// (link type USER0, 147: one OSDP packet or one standard-protocol line per record), anything
// else a text log with one record a line.
class TTraceFile {
public:
    ~TTraceFile();
    // Creates `path` (an existing regular file is replaced); false with the reason when it cannot.
    bool Open(const QString &path, QString *error = nullptr);
    bool IsOpen() const { return FFile && FFile->isOpen(); }
    // Bytes as the port wrote or delivered them.
    void Add(qint64 time, bool sent, TProtocol protocol, const QByteArray &bytes);
    // Records as TWireSplitter made them.
    void Write(const TWireRecord &record);
    // Writes what is pending and closes; false when the file could not be written completely.
    bool Close(QString *error = nullptr);
    static constexpr quint32 PcapLinkType = 147; // LINKTYPE_USER0

private:
    std::unique_ptr<QFile> FFile;
    bool FPcap = false;
    bool FFailed = false;
    TWireSplitter FSplitter;
};

// The latest traffic of a link kept in memory (at most `capacity` bytes of records; the oldest
// go first), for "Save trace..." after the fact.
class TWireLog {
public:
    explicit TWireLog(qsizetype capacity = 4 * 1024 * 1024) : FCapacity(capacity) {}
    void Add(qint64 time, bool sent, TProtocol protocol, const QByteArray &bytes);
    // Every record kept, the part-packets still waiting included.
    QList<TWireRecord> Records() const;
    void Clear();
    bool IsEmpty() const { return FRecords.isEmpty() && FSplitterEmpty; }
    // Writes the records to `path` in the format its name gives.
    bool Save(const QString &path, QString *error = nullptr) const;

private:
    qsizetype FCapacity;
    qsizetype FSize = 0;
    QList<TWireRecord> FRecords;
    TWireSplitter FSplitter;
    bool FSplitterEmpty = true;
};
