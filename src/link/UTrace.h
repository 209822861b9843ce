#pragma once
// Traces for support: every byte the tool sent to the reader and received from it, with time
// stamps and the side that sent it, as a pcap file (OSDP packets one per record,
// standard-protocol lines one per record) or as a text log. A trace never holds a password or a key in clear: those payloads are masked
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

// The link a piece of traffic travelled on: the reader's two protocols, its bootloader during a
// firmware update, and a module (Bluetooth, LEGIC) the reader passes bytes through to during a
// module update. The values are those of a pcap record's header byte (TTraceFile).
enum TTraceLink : uint8_t { tlStandard = 0, tlOsdp = 1, tlBootloader = 2, tlModule = 3 };
// The link of a reader link in protocol `protocol` and boot mode `mode`.
TTraceLink TraceLinkOf(TProtocol protocol, TBootMode mode);
// "STANDARD", "OSDP", "BOOT", "MODULE".
QString TraceLinkName(TTraceLink link);

// One piece of what went over the wire: a whole OSDP packet or standard-protocol (or module)
// line where the bytes allow, else what arrived (bytes outside any packet, a bootloader's frames
// as the port delivered them).
struct TWireRecord {
    qint64 Time = 0;  // milliseconds since the epoch
    bool Sent = false;
    TTraceLink Link = tlStandard;
    QByteArray Bytes; // already masked
};

// Cuts the byte stream of each direction into records and masks them.
class TWireSplitter {
public:
    // The records completed by `bytes`; a part of a packet or line waits for the rest.
    QList<TWireRecord> Add(qint64 time, bool sent, TTraceLink link, const QByteArray &bytes);
    // What is still waiting, as records of its own (at the end of a trace).
    QList<TWireRecord> Flush();

private:
    struct TDirection {
        QByteArray Pending;
        qint64 Time = 0;
        TTraceLink Link = tlStandard;
    };
    TDirection FDir[2];
    static TWireRecord Finish(bool sent, const TDirection &d, const QByteArray &bytes);
};

// A trace file being written, created readable by its owner only. The format follows the file
// name: ".pcap" gives a pcap file, anything else a text log with one record a line
// ("time > LINK bytes", ">" sent by the tool, "<" received from the reader).
//
// pcap: link type USER0 (147); every record begins with one header byte, then the record's
// bytes (one OSDP packet, one line, or a bootloader's bytes as they came):
//   bit 7     1 = sent by the tool to the reader, 0 = received from the reader
//   bits 0-6  the link (TTraceLink): 0 standard, 1 OSDP, 2 bootloader, 3 module pass-through
class TTraceFile {
public:
    ~TTraceFile();
    // Creates `path` (an existing regular file is replaced and keeps its mode); false with the
    // reason when it cannot.
    bool Open(const QString &path, QString *error = nullptr);
    bool IsOpen() const { return FFile && FFile->isOpen(); }
    // Bytes as the port wrote or delivered them.
    void Add(qint64 time, bool sent, TTraceLink link, const QByteArray &bytes);
    // Records as TWireSplitter made them.
    void Write(const TWireRecord &record);
    // Writes what is pending and closes; false when the file could not be written completely.
    bool Close(QString *error = nullptr);
    static constexpr quint32 PcapLinkType = 147; // LINKTYPE_USER0
    static constexpr uint8_t PcapSentFlag = 0x80; // in the header byte of a record
    // The header byte of a pcap record.
    static uint8_t PcapHeader(bool sent, TTraceLink link) { return uint8_t((sent ? PcapSentFlag : 0) | link); }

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
    void Add(qint64 time, bool sent, TTraceLink link, const QByteArray &bytes);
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
