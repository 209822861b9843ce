#include "link/UTrace.h"

#include "util/UTools.h"

#include <QDateTime>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>

namespace {

// Secrets in bytes of payload, from where they begin: the settings before them stay readable.
int SecretPayloadStart(int code)
{
    switch (code) {
    case 0x1FF: // the configuration password, or the answer to the reader's challenge
    case 0x200: // a new configuration password
    case 0x41A: // the Bluetooth key
        return 0;
    case 0x2A0: // a line of wrapped master keys, after its line number
        return 1;
    case 0x421: // MIFARE keys after the six bytes of settings
        return 6;
    case 0x422: // DESFire keys after eleven bytes
        return 11;
    case 0x428: // wallet keys after sixteen bytes
        return 16;
    default:
        return -1;
    }
}

QString Stamp(qint64 time) { return QDateTime::fromMSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

// A standard-protocol line as text: printable characters as they are, the rest as <0D>.
QString Printable(const QByteArray &bytes)
{
    QString s;
    for (char ch : bytes) {
        const uint8_t b = uint8_t(ch);
        if (b >= 0x20 && b < 0x7F)
            s += QLatin1Char(ch);
        else
            s += QStringLiteral("<%1>").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return s;
}

// Lines of text on this link (masked like commands); the others are packets or raw bytes.
bool IsLineLink(TTraceLink link) { return link == tlStandard || link == tlModule; }

} // namespace

TTraceLink TraceLinkOf(TProtocol protocol, TBootMode mode)
{
    switch (mode) {
    case bmDFU:
        return tlBootloader;
    case bmRN4020:
    case bmSM6300:
    case bmSM6300_TRANSPARENT:
        return tlModule;
    case bmIDLE:
        break;
    }
    return protocol == PROT_OSDP ? tlOsdp : tlStandard;
}

QString TraceLinkName(TTraceLink link)
{
    switch (link) {
    case tlOsdp:
        return QStringLiteral("OSDP");
    case tlBootloader:
        return QStringLiteral("BOOT");
    case tlModule:
        return QStringLiteral("MODULE");
    case tlStandard:
        break;
    }
    return QStringLiteral("STANDARD");
}

int SecretStart(const QString &cmd)
{
    const int code = CommandCode(cmd);
    const int start = code ? SecretPayloadStart(code) : -1;
    if (start < 0)
        return -1;
    const int chars = IsTextPayloadCommand(code) ? start : 2 * start;
    return cmd.size() > 4 + chars ? 4 + chars : -1;
}

QString MaskSecrets(const QString &cmd)
{
    const int start = SecretStart(cmd);
    if (start < 0)
        return cmd;
    return cmd.left(start) + QString(cmd.size() - start, QLatin1Char('*'));
}

QByteArray MaskSecretsInOsdpPacket(const QByteArray &packet)
{
    // SOM, address, length (2), control, 0x80, manufacturer (3), command code (2), payload, CRC (2).
    constexpr int kHeader = OSDP_HEADER_SIZE;
    if (packet.size() < kHeader + 2 || uint8_t(packet[0]) != OSDP_SOM || (uint8_t(packet[1]) & 0x80) ||
        uint8_t(packet[5]) != OSDP_MFG)
        return packet;
    const int code = (uint8_t(packet[9]) << 8 | uint8_t(packet[10])) & 0xFFF;
    const int start = SecretPayloadStart(code);
    const int payload = int(packet.size()) - kHeader - 2;
    if (start < 0 || payload <= start)
        return packet;
    QByteArray masked = packet;
    std::memset(masked.data() + kHeader + start, '*', size_t(payload - start));
    const uint16_t crc = CalcCRC16(OSDP_CRC_START, OSDP_CRC_POLY, reinterpret_cast<const uint8_t *>(masked.constData()),
                                   int(masked.size()) - 2);
    masked[masked.size() - 2] = char(crc & 0xFF);
    masked[masked.size() - 1] = char(crc >> 8);
    return masked;
}

// ---------------------------------------------------------------- splitter

TWireRecord TWireSplitter::Finish(bool sent, const TDirection &d, const QByteArray &bytes)
{
    TWireRecord r{d.Time, sent, d.Link, bytes};
    if (!sent)
        return r;
    if (d.Link == tlOsdp) {
        r.Bytes = MaskSecretsInOsdpPacket(bytes);
    } else if (IsLineLink(d.Link)) {
        // A command line: the command without its line end is what may hold a secret.
        qsizetype end = bytes.size();
        while (end > 0 && (bytes[end - 1] == '\r' || bytes[end - 1] == '\n'))
            --end;
        r.Bytes = MaskSecrets(QString::fromLatin1(bytes.left(end))).toLatin1() + bytes.mid(end);
    }
    return r;
}

QList<TWireRecord> TWireSplitter::Add(qint64 time, bool sent, TTraceLink link, const QByteArray &bytes)
{
    QList<TWireRecord> out;
    TDirection &d = FDir[sent ? 1 : 0];
    if (d.Link != link && !d.Pending.isEmpty()) {
        out.append(Finish(sent, d, d.Pending));
        d.Pending.clear();
    }
    d.Link = link;
    if (link == tlBootloader) {
        // Binary frames with no line or packet structure of ours: as the port moved them.
        if (!bytes.isEmpty()) {
            d.Time = time;
            out.append(Finish(sent, d, bytes));
        }
        return out;
    }
    for (char ch : bytes) {
        if (d.Pending.isEmpty())
            d.Time = time;
        d.Pending.append(ch);
        if (link == tlOsdp) {
            // Bytes before a start of message form a record of their own when the packet begins.
            if (uint8_t(d.Pending[0]) != OSDP_SOM) {
                const qsizetype som = d.Pending.indexOf(char(OSDP_SOM));
                if (som > 0) {
                    out.append(Finish(sent, d, d.Pending.left(som)));
                    d.Pending.remove(0, som);
                    d.Time = time;
                }
                continue;
            }
            if (d.Pending.size() >= 4) {
                const int length = uint8_t(d.Pending[2]) | uint8_t(d.Pending[3]) << 8;
                if (length < 8 || length > RX_BUF_SIZE) {
                    // Not a packet after all: the start byte goes on its own.
                    out.append(Finish(sent, d, d.Pending.left(1)));
                    d.Pending.remove(0, 1);
                    continue;
                }
                if (d.Pending.size() >= length) {
                    out.append(Finish(sent, d, d.Pending.left(length)));
                    d.Pending.remove(0, length);
                }
            }
        } else if (ch == '\n' || (ch == '\r' && sent)) {
            // A line ends with LF (replies with CR LF); a CR alone also ends a command.
            out.append(Finish(sent, d, d.Pending));
            d.Pending.clear();
        } else if (d.Pending.size() > RX_BUF_SIZE) {
            out.append(Finish(sent, d, d.Pending));
            d.Pending.clear();
        }
    }
    return out;
}

QList<TWireRecord> TWireSplitter::Flush()
{
    QList<TWireRecord> out;
    for (int i = 0; i < 2; ++i) {
        if (!FDir[i].Pending.isEmpty())
            out.append(Finish(i == 1, FDir[i], FDir[i].Pending));
        FDir[i].Pending.clear();
    }
    return out;
}

// ---------------------------------------------------------------- trace file

TTraceFile::~TTraceFile()
{
    if (IsOpen())
        Close();
}

bool TTraceFile::Open(const QString &path, QString *error)
{
    FFile = std::make_unique<QFile>(path);
    FPcap = QFileInfo(path).suffix().compare(QLatin1String("pcap"), Qt::CaseInsensitive) == 0;
    FFailed = false;
    FSplitter = TWireSplitter();
    // A trace may show a reader's settings and identifications: a new file is the user's alone.
    if (!FFile->open(QIODevice::WriteOnly | QIODevice::Truncate,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser)) {
        if (error)
            *error = QStringLiteral("cannot write trace file \"%1\": %2").arg(path, FFile->errorString());
        FFile.reset();
        return false;
    }
    if (FPcap) {
        // The classic pcap header, in this machine's byte order as the format allows.
        struct {
            quint32 magic = 0xA1B2C3D4;
            quint16 major = 2, minor = 4;
            qint32 zone = 0;
            quint32 sigfigs = 0, snaplen = 65535, network = PcapLinkType;
        } header;
        FFailed |= FFile->write(reinterpret_cast<const char *>(&header), sizeof header) != qint64(sizeof header);
    }
    return true;
}

void TTraceFile::Add(qint64 time, bool sent, TTraceLink link, const QByteArray &bytes)
{
    if (!IsOpen())
        return;
    for (const TWireRecord &r : FSplitter.Add(time, sent, link, bytes))
        Write(r);
}

void TTraceFile::Write(const TWireRecord &r)
{
    if (!IsOpen())
        return;
    if (FPcap) {
        const quint32 length = quint32(r.Bytes.size() + 1);
        struct {
            quint32 sec, usec, incl, orig;
        } rec{quint32(r.Time / 1000), quint32((r.Time % 1000) * 1000), length, length};
        const char header = char(PcapHeader(r.Sent, r.Link));
        FFailed |= FFile->write(reinterpret_cast<const char *>(&rec), sizeof rec) != qint64(sizeof rec);
        FFailed |= FFile->write(&header, 1) != 1;
        FFailed |= FFile->write(r.Bytes) != r.Bytes.size();
        return;
    }
    const QString body = IsLineLink(r.Link) ? Printable(r.Bytes) : QString::fromLatin1(r.Bytes.toHex(' ').toUpper());
    const QString line = QStringLiteral("%1 %2 %3 %4\n")
                             .arg(Stamp(r.Time), QLatin1String(r.Sent ? ">" : "<"), TraceLinkName(r.Link).leftJustified(8), body);
    const QByteArray utf8 = line.toUtf8();
    FFailed |= FFile->write(utf8) != utf8.size();
}

bool TTraceFile::Close(QString *error)
{
    if (!IsOpen())
        return false;
    for (const TWireRecord &r : FSplitter.Flush())
        Write(r);
    FFailed |= !FFile->flush();
    const QString name = FFile->fileName();
    const QString reason = FFile->errorString();
    FFile->close();
    FFile.reset();
    if (FFailed && error)
        *error = QStringLiteral("cannot write trace file \"%1\": %2").arg(name, reason);
    return !FFailed;
}

// ---------------------------------------------------------------- in memory

void TWireLog::Add(qint64 time, bool sent, TTraceLink link, const QByteArray &bytes)
{
    for (TWireRecord &r : FSplitter.Add(time, sent, link, bytes)) {
        FSize += r.Bytes.size();
        FRecords.append(std::move(r));
    }
    FSplitterEmpty = false;
    qsizetype drop = 0;
    while (FSize > FCapacity && drop < FRecords.size())
        FSize -= FRecords[drop++].Bytes.size();
    if (drop > 0)
        FRecords.remove(0, drop);
}

QList<TWireRecord> TWireLog::Records() const
{
    QList<TWireRecord> all = FRecords;
    TWireSplitter pending = FSplitter;
    all += pending.Flush();
    return all;
}

void TWireLog::Clear()
{
    FRecords.clear();
    FSize = 0;
    FSplitter = TWireSplitter();
    FSplitterEmpty = true;
}

bool TWireLog::Save(const QString &path, QString *error) const
{
    TTraceFile file;
    if (!file.Open(path, error))
        return false;
    for (const TWireRecord &r : Records())
        file.Write(r);
    return file.Close(error);
}
