#pragma once
// The bytes on the wire between the tool and a reader: command strings as text lines
// (PROT_STANDARD) or inside OSDP packets (PROT_OSDP), reply lines assembled from received
// bytes, and the decoding of OSDP reply packets. Plain functions and one small class with no
// port and no timer, so every rule here can be tested on its own.
#include <QByteArray>
#include <QString>
#include <cstdint>

enum TProtocol : int { PROT_STANDARD = 0, PROT_OSDP = 1 };

// While a firmware or module update talks to a bootloader, received bytes or lines go to that
// update instead of the ordinary reply path.
enum TBootMode : int { bmIDLE = 0, bmDFU = 1, bmRN4020 = 2, bmSM6300 = 3, bmSM6300_TRANSPARENT = 4 };

// "STANDARD" and "OSDP"; the list index of the port dialog equals the TProtocol value.
QString ProtocolName(TProtocol protocol);

constexpr int RX_BUF_SIZE = 2048;  // one reply line or one received OSDP packet
constexpr int TX_BUF_SIZE = 256;   // one OSDP command packet
constexpr int OSDP_HEADER_SIZE = 11;
constexpr int OSDP_MAX_PAYLOAD = TX_BUF_SIZE - OSDP_HEADER_SIZE - 2; // 243

// The CRC-16 that OSDP prescribes (polynomial 0x1021, start value 0x1D0F), sent low byte first.
constexpr uint16_t OSDP_CRC_START = 0x1D0F;
constexpr uint16_t OSDP_CRC_POLY = 0x1021;

constexpr uint8_t OSDP_SOM = 0x53;      // start of message
constexpr uint8_t OSDP_CTRL = 0x05;     // sequence 1, 16-bit CRC, no security block
constexpr uint8_t OSDP_POLL = 0x60;
constexpr uint8_t OSDP_MFG = 0x80;      // manufacturer-specific command
constexpr uint8_t OSDP_REPLY_TEXT = 0x02;
constexpr uint8_t OSDP_ACK = 0x40;
constexpr uint8_t OSDP_NAK = 0x41;
constexpr uint8_t OSDP_RAW = 0x50;
constexpr uint8_t OSDP_MFGREP = 0x90;

// The code of a command string: its first four characters as a hexadecimal number, 0 when they
// are not hexadecimal (or the string is empty).
int CommandCode(const QString &cmd);

// The code of a reply line: its first four characters as a hexadecimal number, -1 when the line
// is shorter or they are not hexadecimal.
int ReplyCode(const QString &line);

// Commands whose payload is plain text rather than hexadecimal byte pairs.
bool IsTextPayloadCommand(int cmd);

// Replies whose data is plain text rather than hexadecimal byte pairs (the identification line,
// the date and time, the Bluetooth device name and range profile, the module's answers).
bool IsTextReplyCode(int code);

// Whether command string `cmd` needs a reply line of its own code before "DONE" (in OSDP: a
// manufacturer reply rather than a bare ACK) to have succeeded, because its caller needs what
// the reader says:
// - every read (a bare command code, such as "0102" or "0420"): no data, no success;
// - the reads that carry a payload: "010C01" (customer codes), "0481xx" and "0482xx" (one
//   entry of a table), "01FF..." (unlock: the lock state and the challenge).
// Writes (a command with a payload: the page settings, LED and beep, date and time, key
// lines, link parameters) and the bare commands that only make the reader do something
// (restart "01F0", store "02F1", factory defaults "02FC", "0200" that removes the password)
// may be acknowledged by "DONE" (or ACK) alone. A text that is not a command (code 0) can
// only be answered by "DONE".
bool CommandNeedsReplyLine(const QString &cmd);

// The data of a reply line (after its code) as the pages decode it: true when, once blanks and
// "0x" are taken out, it is whole bytes: hexadecimal digits, an even number of them. A last
// digit on its own is half a byte: the rest of the reply was lost or cut off by a line feed.
// Text replies are not checked here.
bool IsHexReplyData(QStringView data);
// The same, telling what is wrong: a character that is no hexadecimal digit, or half a byte.
enum THexReplyData { hrdWhole, hrdNotHex, hrdHalfByte };
THexReplyData CheckHexReplyData(QStringView data);

// Fills `txBuf` (TX_BUF_SIZE bytes) with the OSDP manufacturer command that carries `cmd`
// (code `txCmd`) to `addr`, and sets `txLen`. False, with `txLen` = 0 and nothing sent, when
// a payload pair is not hexadecimal or the payload does not fit into one packet.
bool BuildOsdpPacket(const QString &cmd, int txCmd, int addr, uint8_t *txBuf, int &txLen);

// The eight bytes of an OSDP POLL to `addr` (below 128).
QByteArray BuildOsdpPoll(int addr);

// Whether a complete received OSDP packet is a reply of the reader at `addr`: a peripheral's
// reply (address byte with its top bit set) from that address, with a 16-bit CRC that checks.
enum TOsdpCheck { osdpOk, osdpBadCrc, osdpOtherAddress };
TOsdpCheck CheckOsdpReply(const uint8_t *packet, int length, int addr);

// The reply line for one complete OSDP packet of `length` bytes (CRC included).
// `prefix`/`suffix` wrap raw card data like a line of the reader's serial output. `nakFailed`
// is set when the packet is a negative acknowledge with a non-zero error code, which marks the
// pending command as failed.
QString ParseOsdpPacket(const uint8_t *packet, int length, const QString &prefix, const QString &suffix,
                        bool *nakFailed = nullptr);

// Assembles received bytes into reply lines (PROT_STANDARD) or OSDP packets (PROT_OSDP).
// Boot-mode routing is not done here: the link decides which bytes reach the assembler.
class TRxAssembler {
public:
    enum TEvent {
        evNone,     // byte stored or dropped
        evLine,     // a line is complete: `line`
        evPacket,   // an OSDP packet is complete: `packet`
        evStretch,  // a long OSDP packet is arriving: allow `stretchMs` for the whole of it
    };

    TEvent Feed(uint8_t b, TProtocol protocol);
    void Reset() { RxPtr = 0; }

    // Results of the last Feed.
    QString line;
    QByteArray packet;
    int stretchMs = 0;

    uint8_t RxBuf[RX_BUF_SIZE] = {};
    int RxPtr = 0;
};
