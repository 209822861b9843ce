#include "UFraming.h"

#include "util/UTools.h"

#include <cstring>

QString ProtocolName(TProtocol protocol)
{
    return protocol == PROT_OSDP ? QStringLiteral("OSDP") : QStringLiteral("STANDARD");
}

namespace {

// The value of `text` as hexadecimal digits, -1 when it is empty or holds anything else.
int StrictHex(QStringView text)
{
    if (text.isEmpty())
        return -1;
    int v = 0;
    for (QChar c : text) {
        int d = HexDigit(c);
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

void AppendSpacedHex(QString &out, const uint8_t *data, int count)
{
    out += BytesToHex(data, count, true);
}

} // namespace

int CommandCode(const QString &cmd)
{
    int v = StrictHex(QStringView(cmd).left(4));
    return v < 0 ? 0 : v;
}

int ReplyCode(const QString &line)
{
    if (line.size() < 4)
        return -1;
    return StrictHex(QStringView(line).left(4));
}

bool IsTextPayloadCommand(int cmd)
{
    switch (cmd) {
    case 0x120:
    case 0x121:
    case 0x1FA:
    case 0x1FC:
    case 0x1FF:
    case 0x200:
    case 0x401:
    case 0x404:
    case 0x40C:
        return true;
    default:
        return false;
    }
}

bool IsTextReplyCode(int code)
{
    switch (code) {
    case 0x102:
    case 0x120:
    case 0x121:
    case 0x401:
    case 0x404:
    case 0x40C:
        return true;
    default:
        return false;
    }
}

bool CommandNeedsReplyLine(const QString &cmd)
{
    const int code = CommandCode(cmd);
    if (code == 0)
        return false; // not a command at all
    switch (code) {
    case 0x10C: // customer codes of a kind
    case 0x1FF: // unlock: lock state, challenge
    case 0x481: // one entry of a table
    case 0x482:
        return true;
    case 0x1F0: // restart
    case 0x200: // the configuration password: bare, it removes the password
    case 0x2F1: // store
    case 0x2FC: // factory defaults
        return false;
    default:
        // A bare code reads; a payload writes.
        return cmd.size() <= 4;
    }
}

bool IsHexReplyData(QStringView data) { return CheckHexReplyData(data) == hrdWhole; }

THexReplyData CheckHexReplyData(QStringView data)
{
    qsizetype digits = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const QChar c = data[i];
        if (c == QLatin1Char(' '))
            continue;
        // "0x" is taken out before the pairs are read, like the blanks.
        if (c == QLatin1Char('0') && i + 1 < data.size() && data[i + 1] == QLatin1Char('x')) {
            ++i;
            continue;
        }
        if (HexDigit(c) < 0)
            return hrdNotHex;
        ++digits;
    }
    return digits % 2 == 0 ? hrdWhole : hrdHalfByte;
}

bool BuildOsdpPacket(const QString &cmd, int txCmd, int addr, uint8_t *txBuf, int &txLen)
{
    txLen = 0;
    uint8_t buf[TX_BUF_SIZE];
    int n = 0;
    buf[n++] = OSDP_SOM;
    buf[n++] = uint8_t(addr);
    buf[n++] = 0; // length, filled in below
    buf[n++] = 0;
    buf[n++] = OSDP_CTRL;
    buf[n++] = OSDP_MFG;
    buf[n++] = 0x00; // manufacturer code 00 0D 0A
    buf[n++] = 0x0D;
    buf[n++] = 0x0A;
    buf[n++] = uint8_t(txCmd >> 8);
    buf[n++] = uint8_t(txCmd);

    QStringView payload = QStringView(cmd).mid(qMin<qsizetype>(4, cmd.size()));
    // A word that does not begin with a command code (the bootloader's entry word) has no
    // hexadecimal payload either: it travels whole, one byte per character, under code 0000.
    const bool word = !cmd.isEmpty() && StrictHex(QStringView(cmd).left(4)) < 0;
    if (word)
        payload = QStringView(cmd);
    if (word || IsTextPayloadCommand(txCmd)) {
        if (payload.size() > OSDP_MAX_PAYLOAD)
            return false;
        for (QChar c : payload)
            buf[n++] = uint8_t(c.unicode());
    } else {
        if ((payload.size() + 1) / 2 > OSDP_MAX_PAYLOAD)
            return false;
        for (qsizetype i = 0; i < payload.size(); i += 2) {
            int v = StrictHex(payload.mid(i, 2));
            if (v < 0)
                return false;
            buf[n++] = uint8_t(v);
        }
    }

    const int total = n + 2;
    buf[2] = uint8_t(total);
    buf[3] = uint8_t(total >> 8);
    const uint16_t crc = CalcCRC16(OSDP_CRC_START, OSDP_CRC_POLY, buf, n);
    buf[n++] = uint8_t(crc);
    buf[n++] = uint8_t(crc >> 8);
    std::memcpy(txBuf, buf, size_t(n));
    txLen = n;
    return true;
}

QByteArray BuildOsdpPoll(int addr)
{
    uint8_t p[8] = {OSDP_SOM, uint8_t(addr), 0x08, 0x00, OSDP_CTRL, OSDP_POLL, 0, 0};
    const uint16_t crc = CalcCRC16(OSDP_CRC_START, OSDP_CRC_POLY, p, 6);
    p[6] = uint8_t(crc);
    p[7] = uint8_t(crc >> 8);
    return QByteArray(reinterpret_cast<const char *>(p), 8);
}

TOsdpCheck CheckOsdpReply(const uint8_t *packet, int length, int addr)
{
    // The shortest reply: start, address, two length bytes, control, reply code and the CRC.
    if (!packet || length < 8 || (packet[4] & 0x04) == 0)
        return osdpBadCrc;
    const uint16_t crc = CalcCRC16(OSDP_CRC_START, OSDP_CRC_POLY, packet, length - 2);
    if (packet[length - 2] != uint8_t(crc) || packet[length - 1] != uint8_t(crc >> 8))
        return osdpBadCrc;
    // Without the top bit it is a command, such as our own on a line that echoes it.
    if ((packet[1] & 0x80) == 0 || (packet[1] & 0x7F) != addr)
        return osdpOtherAddress;
    return osdpOk;
}

QString ParseOsdpPacket(const uint8_t *packet, int length, const QString &prefix, const QString &suffix,
                        bool *nakFailed)
{
    if (nakFailed)
        *nakFailed = false;
    if (!packet || length < 6)
        return QString();
    const int n = length - 2; // without the CRC
    const uint8_t reply = packet[5];
    QString line;

    switch (reply) {
    case OSDP_REPLY_TEXT:
        for (int i = 6; i < n; ++i)
            line += QChar(packet[i]);
        break;
    case OSDP_ACK:
        break;
    case OSDP_NAK: {
        // A NAK too short to carry its error code is damaged: it says nothing about the
        // command, neither that it was refused nor that it was taken.
        if (n <= 6) {
            line = QStringLiteral("# NAK (no error code)");
            break;
        }
        const uint8_t code = packet[6];
        line = QString::asprintf("# NAK(%02X)", code);
        if (code != 0 && nakFailed)
            *nakFailed = true;
        break;
    }
    case OSDP_RAW:
        // Reader number, format code and bit count come first; the card data follows.
        line = prefix + (n > 10 ? BytesToHex(packet + 10, n - 10) : QString()) + suffix;
        break;
    case OSDP_MFGREP:
        if (n >= 11) {
            const int c = packet[9] * 256 + packet[10];
            line = QString::asprintf("%04X", c);
            const bool text = IsTextReplyCode(c);
            for (int i = 11; i < n; ++i) {
                if (text)
                    line += QChar(packet[i]);
                else
                    line += QString::asprintf("%02X", packet[i]);
            }
        }
        break;
    default:
        if (n > 6) {
            line = QStringLiteral("# ");
            AppendSpacedHex(line, packet, n);
        }
        break;
    }
    return line;
}

TRxAssembler::TEvent TRxAssembler::Feed(uint8_t b, TProtocol protocol)
{
    if (protocol == PROT_STANDARD) {
        if (b >= 0x20 && b <= 0x7F) {
            // Characters of an overlong line beyond the buffer are dropped.
            if (RxPtr < RX_BUF_SIZE)
                RxBuf[RxPtr++] = b;
            return evNone;
        }
        if (b == 0x0A && RxPtr > 0) {
            line = QString::fromLatin1(reinterpret_cast<const char *>(RxBuf), RxPtr);
            RxPtr = 0;
            return evLine;
        }
        return evNone; // CR, other control bytes, bytes above 0x7F
    }

    if (RxPtr == 0) {
        if (b != OSDP_SOM)
            return evNone;
        RxBuf[0] = b;
        RxPtr = 1;
        return evNone;
    }
    RxBuf[RxPtr++] = b;
    if (RxPtr < 6)
        return evNone;
    const int len = RxBuf[2] | (RxBuf[3] << 8);
    if (len > RX_BUF_SIZE) {
        // Cannot be held: drop it and wait for the next start of message.
        RxPtr = 0;
        return evNone;
    }
    if (len > 80 && RxPtr == 80) {
        stretchMs = len + 100;
        return evStretch;
    }
    if (RxPtr >= len) {
        packet = QByteArray(reinterpret_cast<const char *>(RxBuf), RxPtr);
        RxPtr = 0;
        return evPacket;
    }
    return evNone;
}
