/*
 * Simulates a serial card reader for a host tool, speaking either a text line protocol or OSDP
 * packets. Input bytes pass through hang-up, bootloader, start-up, module and rate-mismatch gates
 * before being parsed into commands. Commands are executed against a TReaderStore, and the replies
 * are built. Replies are then bent by per-command fault options keyed by the running command count
 * FCommandCount: dropping, delay, wrong codes, a spoilt check or an extra reply. Outgoing bytes
 * get optional noise and enter a time-ordered queue that is flushed through the event loop and,
 * with a baud rate set, paced byte by byte. Periodic identification messages and START lines go
 * out directly on the text link or wait for the next poll on OSDP. A state file restores the store
 * at construction and is rewritten on store and reset commands.
 */
#include "sim/UReaderSim.h"

#include <QDate>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <array>

using readersim::TReaderStore;

namespace {

// Model prefixes of the "0102" line by reader type (each ends with a blank).
const std::array<const char *, 11> kModelPrefixes = {
    "",
    "ORVAN Vosk ",
    "ORVAN VoskOSDP ",
    "ORVAN VoskSmart ",
    "ORVAN VoskSmartOSDP ",
    "ORVAN VoskTraxID ",
    "ORVAN VoskTraxIDOSDP ",
    "ORVAN VoskSmartTraxID ",
    "ORVAN VoskSmartTraxIDOSDP ",
    "ORVAN ZENTA ",
    "ORVAN ZENTAOSDP ",
};

// OSDP codes used here.
enum : uint8_t {
    // Every OSDP packet starts with this byte: receiveOsdp skips anything before it, and noise()
    // does not produce it on an OSDP link.
    OSDP_SOM = 0x53,
    OSDP_POLL = 0x60,
    OSDP_MFG = 0x80,
    OSDP_ACK = 0x40,
    OSDP_NAK = 0x41,
    // Code under which identification messages are queued to answer a later poll.
    OSDP_RAW = 0x50,
    // Code under which START and emitLine text wait for a poll.
    OSDP_TEXT = 0x02,
    OSDP_MFGREP = 0x90,
    // Besides its own address, the reader accepts commands sent to this one; processPacket answers
    // them from 0xFF.
    OSDP_BROADCAST = 0x7F,
};
// NAK error codes of the OSDP standard.
enum : uint8_t {
    // Sent when the checksum or CRC of a received packet does not match.
    NAK_CHECK = 0x01,
    NAK_LENGTH = 0x02,
    NAK_UNKNOWN = 0x03,
    NAK_SECURITY = 0x05,
};
// A packet longer than this is taken as garbage and the receiver looks for the next start byte.
constexpr int kMaxPacket = 2048;
// A line longer than this is cut (a real reader has a small buffer too).
constexpr int kMaxLine = 4096;
// OSDP poll replies waiting at most; more identification messages than that are dropped.
constexpr int kMaxPollReplies = 32;
// A pause this long inside an OSDP packet means the rest will not come.
constexpr int kPacketGapMs = 500;

// Every manufacturer command must begin its data with these three bytes, and every manufacturer
// reply repeats them; other bytes get NAK_UNKNOWN.
const uint8_t kManufacturer[3] = {0x00, 0x0D, 0x0A};

// Status values go into bits 12..15 of a reply code; for example, status 5 on code 0x120 gives
// 0x5120.
enum : int { STATUS_REJECTED = 5, STATUS_LOCKED = 6 };

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The length must match exactly, so "1234567" fails a count of 8 even though it is all digits.
bool IsDigits(const QByteArray &b, int count)
{
    if (b.size() != count)
        return false;
    return std::all_of(b.begin(), b.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Two uppercase hex digits per byte; an empty array gives an empty string.
QString Hex(const QByteArray &b) { return QString::fromLatin1(b.toHex().toUpper()); }

// Only the low 16 bits are kept, so both a status and a code fit: 0x5120 gives "5120" and 0x102
// gives "0102".
QString Code4(int code) { return QStringLiteral("%1").arg(code & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper(); }

// Bit `i` (0 = most significant bit of the first byte) of `data`; bits outside are 0.
int BitAt(const QByteArray &data, int i)
{
    // Bits are counted from the first byte's top bit: i = 10 reads byte 1, shifted right by 7 - 2
    // = 5.
    if (i < 0 || i >= data.size() * 8)
        return 0;
    return (uint8_t(data.at(i / 8)) >> (7 - i % 8)) & 1;
}

// The selected bits as a big-endian number of ceil(bits / 8) bytes (right aligned).
QByteArray BitsToBytes(const QByteArray &data, int start, int bits)
{
    // Right alignment puts the padding in the top bits: for bits = 12, bytes = 2 and pad = 4, so
    // the first selected bit lands at position 4 and the high nibble of byte 0 stays zero.
    const int bytes = (bits + 7) / 8;
    QByteArray out(bytes, '\0');
    const int pad = bytes * 8 - bits;
    for (int k = 0; k < bits; ++k) {
        if (BitAt(data, start + k)) {
            const int pos = pad + k;
            out[pos / 8] = char(uint8_t(out.at(pos / 8)) | (0x80 >> (pos % 8)));
        }
    }
    return out;
}

// Decimal digits of a big-endian number, zero-padded on the left to `digits` (never cut).
QString ToDecimal(QByteArray number, int digits)
{
    // Long division by 10 over the big-endian bytes, repeated until the number is zero, yields the
    // lowest digit each pass. For {0x01, 0x00} = 256, the first pass leaves {0x00, 0x19} with
    // remainder 6, then 2 with remainder 5, then 0 with remainder 2, giving "256". The parameter
    // is a by-value copy, so the caller's bytes are untouched.
    QString result;
    auto isZero = [&] { return std::all_of(number.begin(), number.end(), [](char c) { return c == 0; }); };
    while (!isZero()) {
        int rest = 0;
        for (int i = 0; i < number.size(); ++i) {
            const int cur = rest * 256 + uint8_t(number.at(i));
            number[i] = char(cur / 10);
            rest = cur % 10;
        }
        result.prepend(QChar('0' + rest));
    }
    while (result.size() < digits)
        result.prepend(QLatin1Char('0'));
    // A zero number yields no digits in the loop; padding fills them, and only digits == 0 leaves
    // this fallback "0".
    if (result.isEmpty())
        result = QStringLiteral("0");
    return result;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TReaderSim::TReaderSim(const TReaderSimOptions &options, QObject *parent)
    : QObject(parent)
    , FOptions(options)
    , FStore(TReaderStore::Factory{options.Type, options.Capabilities, options.BleOk, options.Address})
    , FNoise(options.NoiseSeed)
{
    // Construction order matters: the option password is set first, then loadState reads the state
    // file into the same store. The address and lock flag are read afterwards, so they reflect the
    // store as loaded. With no password the session starts unlocked.
    if (!FOptions.Password.isEmpty())
        FStore.SetPassword(FOptions.Password);
    loadState();
    FAddress = FStore.Address();
    FBaud = FOptions.Baud;
    FLineBaud = FOptions.LineBaud;
    FUnlocked = FStore.Password().isEmpty();

    // The bootloader asks for the terminal's rate through this callback; with no TerminalBaud set
    // it gets 0.
    FBoot = new TReaderBoot(FOptions.Boot, FOptions.Type, this);
    FBoot->TerminalBaud = [this] { return TerminalBaud ? TerminalBaud() : 0; };
    connect(FBoot, &TReaderBoot::transmit, this, &TReaderSim::transmit);
    connect(FBoot, &TReaderBoot::logLine, this, &TReaderSim::logLine);
    connect(FBoot, &TReaderBoot::finished, this, &TReaderSim::bootFinished);
    // A stuck reader starts inside its bootloader rather than in normal operation.
    if (FOptions.Boot.Stuck)
        FBoot->EnterStuck();
    FModules = new TModuleSim(FOptions.Modules, this);
    // Module replies go through send with plain latency, so they share the ordered queue but get
    // none of the per-command delay from replyDelay.
    connect(FModules, &TModuleSim::transmit, this, [this](const QByteArray &bytes) { send(bytes, FOptions.LatencyMs); });
    connect(FModules, &TModuleSim::logLine, this, &TReaderSim::logLine);

    // FClock is the time base for every due time in the send queue and for FLateUntil.
    FClock.start();
    FQueueTimer.setSingleShot(true);
    connect(&FQueueTimer, &QTimer::timeout, this, &TReaderSim::flushDue);
    // Every 2 ms paceTick releases as many bytes as FBaud allows since pacing began.
    FPaceTimer.setInterval(2);
    connect(&FPaceTimer, &QTimer::timeout, this, &TReaderSim::paceTick);
    FIdTimer.setTimerType(Qt::PreciseTimer);
    connect(&FIdTimer, &QTimer::timeout, this, &TReaderSim::scheduledIdentifications);

    // What a reader does once it is powered: announce itself, start its periodic messages.
    // Deferred, so whoever created the sim can connect to transmit() first.
    QTimer::singleShot(0, this, [this] {
        if (FOptions.RestartLine)
            restart();
        if (FOptions.IdIntervalMs > 0) {
            // FIdClock starts after IdDelayMs, so message k falls due k + 1 intervals after that
            // point, not after construction.
            QTimer::singleShot(FOptions.IdDelayMs, this, [this] {
                FIdClock.start();
                FIdTimer.start(FOptions.IdIntervalMs);
            });
        }
    });
}

TReaderSim::~TReaderSim() = default;

// A 32-bit multiply-and-add of the challenge. unlock accepts eight hex digits equal to this value
// as the answer to the outstanding challenge.
uint32_t TReaderSim::ResponseFor(uint32_t challenge)
{
    return uint32_t(uint64_t(challenge) * 2654435761ULL + 12345ULL);
}

uint16_t TReaderSim::OsdpCrc(const QByteArray &bytes)
{
    // A bitwise CRC-16 with polynomial 0x1021, processed from the top bit, starting from 0x1D0F,
    // with no final inversion; OsdpPacket appends it low byte first.
    uint16_t crc = 0x1D0F;
    for (char ch : bytes) {
        crc ^= uint16_t(uint8_t(ch)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

QByteArray TReaderSim::OsdpPacket(uint8_t address, uint8_t control, uint8_t code, const QByteArray &data)
{
    // Control bit 0x04 chooses a 2-byte CRC over a 1-byte checksum. The length counts the 6 header
    // bytes, the data and the check: an ACK with CRC and no data is 8 bytes.
    const bool useCrc = control & 0x04;
    const int total = 6 + data.size() + (useCrc ? 2 : 1);
    QByteArray p;
    p.reserve(total);
    p.append(char(OSDP_SOM));
    p.append(char(address));
    // The length field is little-endian; receiveOsdp reads it back the same way.
    p.append(char(total & 0xFF));
    p.append(char((total >> 8) & 0xFF));
    p.append(char(control));
    p.append(char(code));
    p.append(data);
    if (useCrc) {
        const uint16_t crc = OsdpCrc(p);
        p.append(char(crc & 0xFF));
        p.append(char(crc >> 8));
    } else {
        // The check byte is the two's complement of the byte sum, so all bytes including it add to
        // 0 mod 256, which is what processPacket verifies.
        uint8_t sum = 0;
        for (char c : p)
            sum = uint8_t(sum + uint8_t(c));
        p.append(char(uint8_t(-sum)));
    }
    return p;
}

// Returns 1 when there is no password, 2 when a password exists and this session is unlocked, and
// 0 when locked. 0x1FE and 0x1FF report this value, and execute refuses guarded commands on 0.
int TReaderSim::lockState() const
{
    if (FStore.Password().isEmpty())
        return 1;
    return FUnlocked ? 2 : 0;
}

QString TReaderSim::versionLine() const
{
    // A VersionLine option replaces the built line until bootFinished clears it after a complete
    // firmware load.
    if (!FOptions.VersionLine.isEmpty())
        return FOptions.VersionLine;
    // An out-of-range type falls back to index 0 and its empty prefix. Firmware 0x1A5 gives the
    // prefix plus "v1A5"; only the low 12 bits appear, as three uppercase hex digits.
    const int type = FOptions.Type < kModelPrefixes.size() ? FOptions.Type : 0;
    return QString::fromLatin1(kModelPrefixes[type]) + QLatin1Char('v')
        + QStringLiteral("%1").arg(FOptions.Firmware & 0xFFF, 3, 16, QLatin1Char('0')).toUpper();
}

// ---------------------------------------------------------------------------------------------
// Receive side

bool TReaderSim::rateMismatch(int lineBaud) const
{
    // No mismatch is assumed while either rate is unknown: the line rate is 0 or less, there is no
    // TerminalBaud callback, or it reports 0.
    if (lineBaud <= 0 || !TerminalBaud)
        return false;
    const int terminal = TerminalBaud();
    return terminal > 0 && terminal != lineBaud;
}

// The gates run in a fixed order: hang-up, bootloader, start-up of new firmware, transparent
// modules, then garbling and parsing. The bootloader and modules therefore see the raw bytes, not
// the garbled ones.
void TReaderSim::receive(const QByteArray &input)
{
    if (FHungUp || FHangupPending)
        return;
    if (FBoot->Active()) {
        FBoot->receive(input);
        return;
    }
    if (starting())
        return;
    if (FModules->transparent()) {
        FModules->receive(input);
        return;
    }
    QByteArray bytes = input;
    if (rateMismatch(FLineBaud)) {
        for (char &c : bytes)
            c = Garbled(c);
    }
    if (FOptions.LinkProtocol == TReaderSimOptions::PROTOCOL_OSDP) {
        receiveOsdp(bytes);
    } else {
        // Once a command has triggered the hang-up, the remaining bytes of this input are
        // discarded rather than parsed.
        for (char c : bytes) {
            receiveStandard(c);
            if (FHangupPending)
                break;
        }
    }
}

// A line feed ends a command and empty lines are ignored. The line is taken out of FLine before
// processLine runs, so anything processLine does to FLine (enterBoot clears it) leaves the command
// in hand alone.
void TReaderSim::receiveStandard(char c)
{
    const uint8_t b = uint8_t(c);
    if (b == 0x0A) {
        const QByteArray line = FLine;
        FLine.clear();
        if (!line.isEmpty())
            processLine(QString::fromLatin1(line));
        return;
    }
    // Carriage returns, other control bytes and bytes beyond ASCII (what a line at another
    // rate makes of a command) are not part of a command.
    if (b < 0x20 || b >= 0x7F)
        return;
    // Past kMaxLine, further characters are dropped until the line feed: the command is cut, not
    // rejected.
    if (FLine.size() < kMaxLine)
        FLine.append(c);
}

void TReaderSim::receiveOsdp(const QByteArray &bytes)
{
    // The gap is measured between calls of receiveOsdp, not between single bytes; a partial packet
    // older than kPacketGapMs is discarded.
    if (!FOsdpBuf.isEmpty() && FLastByte.isValid() && FLastByte.elapsed() > kPacketGapMs)
        FOsdpBuf.clear(); // the rest of that packet is not coming
    FLastByte.start();

    for (char c : bytes) {
        // Bytes are skipped only while the buffer is empty and no start byte has been seen; after
        // that, everything is kept until a packet is taken.
        if (FOsdpBuf.isEmpty() && uint8_t(c) != OSDP_SOM)
            continue;
        FOsdpBuf.append(c);
    }
    // Four bytes are needed to read the length. On a pending hang-up the loop stops and leaves the
    // rest unprocessed.
    while (FOsdpBuf.size() >= 4 && !FHangupPending) {
        const int length = uint8_t(FOsdpBuf.at(2)) | (uint8_t(FOsdpBuf.at(3)) << 8);
        // A packet of fewer than 7 bytes (6 header bytes plus a 1-byte checksum) cannot exist, so
        // the buffer moves on to the next start byte after position 0, or is emptied when there is
        // none.
        if (length < 7 || length > kMaxPacket) {
            // Not a packet start after all: look for the next start byte.
            const int next = FOsdpBuf.indexOf(char(OSDP_SOM), 1);
            FOsdpBuf = next < 0 ? QByteArray() : FOsdpBuf.mid(next);
            continue;
        }
        if (FOsdpBuf.size() < length)
            break;
        const QByteArray packet = FOsdpBuf.left(length);
        FOsdpBuf.remove(0, length);
        processPacket(packet);
    }
}

void TReaderSim::processPacket(const QByteArray &p)
{
    // Bit 0x80 of the address marks replies, so the reader ignores other peripherals' answers on a
    // shared line.
    const uint8_t address = uint8_t(p.at(1)) & 0x7F;
    if (uint8_t(p.at(1)) & 0x80)
        return; // a reply of another peripheral, not a command
    if (address != FAddress && address != OSDP_BROADCAST)
        return;
    const uint8_t control = uint8_t(p.at(4));
    // Stored before any check, so even a NAK echoes the sequence number and check kind of the
    // command that caused it.
    FLastControl = control;
    const uint8_t replyAddress = uint8_t(p.at(1)) | 0x80;
    const bool useCrc = control & 0x04;
    const int checkLen = useCrc ? 2 : 1;

    bool checkOk = false;
    if (useCrc) {
        // The CRC covers everything but its own two bytes, and is compared low byte first as
        // OsdpPacket writes it.
        const uint16_t crc = OsdpCrc(p.left(p.size() - 2));
        checkOk = uint8_t(p.at(p.size() - 2)) == (crc & 0xFF) && uint8_t(p.at(p.size() - 1)) == (crc >> 8);
    } else {
        uint8_t sum = 0;
        for (char c : p)
            sum = uint8_t(sum + uint8_t(c));
        checkOk = sum == 0;
    }
    auto nak = [&](uint8_t error) {
        emit logLine(QStringLiteral("> NAK(%1)").arg(error, 2, 16, QLatin1Char('0')).toUpper());
        send(OsdpPacket(replyAddress, replyControl(), OSDP_NAK, QByteArray(1, char(error))), FOptions.LatencyMs);
    };
    if (!checkOk) {
        nak(NAK_CHECK);
        return;
    }
    // Bit 0x08 announces a security block, which this reader does not handle.
    if (control & 0x08) {
        nak(NAK_SECURITY);
        return;
    }
    const uint8_t command = uint8_t(p.at(5));
    const QByteArray data = p.mid(6, p.size() - 6 - checkLen);

    if (command == OSDP_POLL) {
        // Only polls that reach this point are counted: addressed here, with a correct check and
        // no security block. PollSilenced decides from that count which polls get no reply.
        if (readersim::PollSilenced(FOptions.LinkFaults, ++FPollCount)) {
            emit logLine(QStringLiteral("(poll %1 left unanswered)").arg(FPollCount));
            return;
        }
        // A queued message (its first byte is the reply code, the rest its data) answers the poll
        // in FIFO order; with nothing queued, the poll is acknowledged.
        if (!FPollReplies.isEmpty()) {
            const QByteArray r = FPollReplies.takeFirst();
            send(OsdpPacket(replyAddress, replyControl(), uint8_t(r.at(0)), r.mid(1)), FOptions.LatencyMs);
        } else {
            send(OsdpPacket(replyAddress, replyControl(), OSDP_ACK, QByteArray()), FOptions.LatencyMs);
        }
        return;
    }
    if (command != OSDP_MFG) {
        nak(NAK_UNKNOWN);
        return;
    }
    // Five bytes are the minimum: three manufacturer bytes and a two-byte command code.
    if (data.size() < 5) {
        nak(NAK_LENGTH);
        return;
    }
    if (uint8_t(data.at(0)) != kManufacturer[0] || uint8_t(data.at(1)) != kManufacturer[1]
        || uint8_t(data.at(2)) != kManufacturer[2]) {
        nak(NAK_UNKNOWN);
        return;
    }
    // The code is big-endian. A nonzero top nibble is answered with status 5 without executing
    // anything, for example 0x3120 gives 0x5120.
    const int full = (uint8_t(data.at(3)) << 8) | uint8_t(data.at(4));
    const uint16_t code = uint16_t(full & 0xFFF);
    const QByteArray payload = data.mid(5);
    // From here on, FCommandCount numbers this command, and every fault option below is looked up
    // by it.
    countCommand(Code4(full) + (TReaderStore::IsTextCommand(code) ? QString::fromLatin1(payload) : Hex(payload)));

    // Code 0000 carrying the bootloader word is ACKed when enterBoot accepts it, and NAKed with
    // NAK_UNKNOWN while the configuration is locked.
    if (full == 0 && QString::fromLatin1(payload) == TReaderBoot::EntryWord(FOptions.Type)) {
        const bool entered = enterBoot();
        send(OsdpPacket(replyAddress, replyControl(), entered ? OSDP_ACK : OSDP_NAK,
                        entered ? QByteArray() : QByteArray(1, char(NAK_UNKNOWN))),
             replyDelay());
        finishCommand();
        return;
    }
    if (FOptions.LinkFaults.NakNoCode.contains(FCommandCount)) {
        // A refusal whose error code got lost: the command was not carried out.
        emit logLine(QStringLiteral("> NAK without its error code"));
        send(OsdpPacket(replyAddress, replyControl(), OSDP_NAK, QByteArray()), replyDelay());
        finishCommand();
        return;
    }
    // FLineBaud is captured before execute because 0x2BA can change it.
    const int rate = FLineBaud; // "02BA" is answered at the old rate
    TReply reply = full > 0xFFF ? TReply{false, uint16_t(0x5000 | code), {}} : execute(code, payload);
    const int n = FCommandCount;
    // ReplyCode replaces the whole code, status included, and keeps the data that execute
    // produced.
    if (FOptions.ReplyCode.contains(n))
        reply.Code = uint16_t(FOptions.ReplyCode.value(n));
    // A dropped reply still had its command carried out; only the answer is lost.
    if (!reply.None && !dropThisReply()) {
        // ReplyAddress makes the answer appear to come from another address, with the reply bit
        // set.
        const uint8_t from = FOptions.ReplyAddress.contains(n) ? uint8_t(0x80 | FOptions.ReplyAddress.value(n)) : replyAddress;
        QByteArray packet;
        if (FOptions.DoneOnly.contains(n) || doneOnlyWrite(reply, code, payload)) {
            emit logLine(QStringLiteral("> ACK (instead of %1)").arg(replyText(reply)));
            packet = OsdpPacket(from, replyControl(), OSDP_ACK, QByteArray());
        } else {
            QByteArray body(reinterpret_cast<const char *>(kManufacturer), 3);
            body.append(char(reply.Code >> 8));
            body.append(char(reply.Code & 0xFF));
            body.append(reply.Data);
            emit logLine(QStringLiteral("> ") + replyText(reply));
            packet = OsdpPacket(from, replyControl(), OSDP_MFGREP, body);
        }
        if (FOptions.BadCrc.contains(n)) {
            emit logLine(QStringLiteral("(CRC of that reply spoilt)"));
            // XOR with 0x5A changes the last byte, so the checksum or the CRC fails at the
            // receiver.
            packet[packet.size() - 1] = char(packet.at(packet.size() - 1) ^ 0x5A);
        }
        send(packet, replyDelay(), rate);
        if (FOptions.LinkFaults.ExtraReply.contains(n)) {
            // The extra reply reuses the command code with a plain status and carries the data
            // from the option, sent after the real one.
            const TReply extra{false, uint16_t(reply.Code & 0xFFF), FOptions.LinkFaults.ExtraReply.value(n)};
            QByteArray body(reinterpret_cast<const char *>(kManufacturer), 3);
            body.append(char(extra.Code >> 8));
            body.append(char(extra.Code & 0xFF));
            body.append(extra.Data);
            emit logLine(QStringLiteral("> (unasked) ") + replyText(extra));
            send(OsdpPacket(from, replyControl(), OSDP_MFGREP, body), replyDelay(), rate);
        }
    }
    finishCommand();
}

// A text command is four hex digits of code followed by its argument. Every line is counted, even
// one that is not a command, and every line not dropped ends with DONE.
void TReaderSim::processLine(const QString &line)
{
    countCommand(line);
    // DONE is sent whether or not enterBoot accepted the word; a refusal shows only in the log.
    if (line == TReaderBoot::EntryWord(FOptions.Type)) {
        enterBoot();
        emit logLine(QStringLiteral("> DONE"));
        send("DONE\r\n", replyDelay());
        finishCommand();
        return;
    }
    // A line taken by the module simulation gets no reply from here; finishCommand still counts it
    // towards a hang-up.
    if (FModules->takeLine(line)) {
        finishCommand();
        return;
    }
    const int rate = FLineBaud; // "02BA" is answered at the old rate
    TReply reply;
    bool write = false;
    bool codeOk = false;
    const int full = line.left(4).toInt(&codeOk, 16);
    // toInt alone does not prove exactly four hex digits, so each of the first four characters is
    // checked too.
    const bool hexCode = line.size() >= 4 && codeOk
        && std::all_of(line.begin(), line.begin() + 4, [](QChar c) { return c.unicode() < 0x80 && IsHexDigit(char(c.unicode())); });
    if (!hexCode) {
        reply.None = true; // not a command: the reader only ends the exchange
    } else {
        const uint16_t code = uint16_t(full & 0xFFF);
        const QByteArray rest = line.mid(4).toLatin1();
        if (full > 0xFFF) {
            reply = TReply{false, uint16_t(0x5000 | code), {}};
        } else if (TReaderStore::IsTextCommand(code)) {
            reply = execute(code, rest);
        } else if (rest.size() % 2 != 0 || !std::all_of(rest.begin(), rest.end(), IsHexDigit)) {
            reply = TReply{false, uint16_t(0x5000 | code), {}};
        } else {
            reply = execute(code, QByteArray::fromHex(rest));
        }
        // doneOnlyWrite is given the argument as text, not the decoded bytes.
        write = doneOnlyWrite(reply, code, rest);
    }
    const int n = FCommandCount;
    // The override also turns a non-command into one with a reply line before DONE.
    if (FOptions.ReplyCode.contains(n)) {
        reply.None = false;
        reply.Code = uint16_t(FOptions.ReplyCode.value(n));
    }
    if (!dropThisReply()) {
        QByteArray bytes;
        if (!reply.None && !FOptions.DoneOnly.contains(n) && !write) {
            QString text = replyText(reply);
            // "G?" after the four-digit code makes the data unreadable as hex.
            if (FOptions.BadData.contains(n))
                text = text.left(4) + QStringLiteral("G?") + text.mid(4);
            if (FOptions.LinkFaults.SplitReply.contains(n)) {
                // The cut position is clamped to the text length, so a large value puts the line
                // feed at the end.
                text.insert(qMin<qsizetype>(FOptions.LinkFaults.SplitReply.value(n), text.size()), QLatin1Char('\n'));
                emit logLine(QStringLiteral("(a line feed cuts the next reply in two)"));
            }
            emit logLine(QStringLiteral("> ") + text);
            bytes += text.toLatin1() + "\r\n";
        }
        emit logLine(QStringLiteral("> DONE"));
        bytes += "DONE\r\n";
        if (FOptions.LinkFaults.ExtraReply.contains(n) && !reply.None) {
            const TReply extra{false, uint16_t(reply.Code & 0xFFF), FOptions.LinkFaults.ExtraReply.value(n)};
            emit logLine(QStringLiteral("> (unasked) ") + replyText(extra));
            emit logLine(QStringLiteral("> DONE"));
            bytes += replyText(extra).toLatin1() + "\r\nDONE\r\n";
        }
        send(bytes, replyDelay(), rate);
    }
    finishCommand();
}

// The history keeps the latest 10000 notations, dropping the oldest first. The count itself keeps
// rising and keys every fault option.
void TReaderSim::countCommand(const QString &notation)
{
    ++FCommandCount;
    FCommands << notation;
    if (FCommands.size() > 10000)
        FCommands.removeFirst();
    emit logLine(QStringLiteral("< ") + notation);
    emit commandReceived(notation);
}

int TReaderSim::replyDelay()
{
    // Besides returning the delay, this logs and may extend FLateUntil, which makes send queue
    // later replies behind this one.
    int delay = FOptions.LatencyMs;
    if (FOptions.Late.contains(FCommandCount)) {
        delay += FOptions.Late.value(FCommandCount);
        emit logLine(QStringLiteral("(reply to command %1 held back %2 ms)").arg(FCommandCount).arg(FOptions.Late.value(FCommandCount)));
        // A reader answers in order: what comes after waits for this one.
        FLateUntil = std::max(FLateUntil, FClock.elapsed() + delay);
    }
    return delay;
}

bool TReaderSim::doneOnlyWrite(const TReply &reply, uint16_t code, const QByteArray &payload) const
{
    // Only a write the reader took: a refusal still carries its status.
    return FOptions.LinkFaults.DoneOnlyWrites && !reply.None && (reply.Code >> 12) == 0
        && readersim::IsWriteCommand(code, payload);
}

bool TReaderSim::dropThisReply() const
{
    return FOptions.Drop.contains(FCommandCount);
}

// A hang-up is only marked pending here; checkHangup completes it once the queue and the pace
// buffer are empty, so the last reply still goes out.
void TReaderSim::finishCommand()
{
    if (FOptions.Drop.contains(FCommandCount))
        emit logLine(QStringLiteral("(reply to command %1 dropped)").arg(FCommandCount));
    if (FOptions.HangupAfter > 0 && FCommandCount >= FOptions.HangupAfter) {
        FHangupPending = true;
        checkHangup();
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

TReaderSim::TReply TReaderSim::execute(uint16_t code, const QByteArray &payload)
{
    // The status lambda replaces the code with status << 12 | code and drops any data: status(6)
    // for 0x2F1 gives 0x62F1 with no data.
    TReply r;
    r.Code = code;
    auto status = [&](int s) {
        r.Code = uint16_t((s << 12) | code);
        r.Data.clear();
        return r;
    };
    // An override wins over everything, the lock included.
    if (FOptions.StatusOverride.contains(code))
        return status(FOptions.StatusOverride.value(code));

    // Evaluated once, before any case can change FUnlocked.
    const bool locked = lockState() == 0;
    switch (code) {
    case 0x102:
        r.Data = versionLine().toLatin1();
        return r;
    case 0x190: // LED and beep: works whether locked or not, and has nothing to report
        // An empty payload or exactly 4 bytes is accepted; any other length gets status 5.
        if (!payload.isEmpty() && payload.size() != 4)
            return status(STATUS_REJECTED);
        return r;
    case 0x103:
        // Nine bytes: the capabilities, the BLE flag, BleVersion big-endian in 2 bytes, the second
        // flag, and LegicVersion big-endian in 4 bytes.
        r.Data.append(char(FOptions.Capabilities));
        r.Data.append(char(FOptions.BleOk ? 1 : 0));
        r.Data.append(char(FOptions.BleVersion >> 8));
        r.Data.append(char(FOptions.BleVersion & 0xFF));
        r.Data.append(char(FOptions.LegicOk ? 1 : 0));
        for (int shift = 24; shift >= 0; shift -= 8)
            r.Data.append(char((FOptions.LegicVersion >> shift) & 0xFF));
        return r;
    case 0x104:
        // The serial is cut or padded with zero bytes to exactly 16.
        r.Data = FOptions.Serial.left(16).leftJustified(16, '\0');
        return r;
    case 0x120: // date yyyymmdd
        // Eight digits alone are not enough; QDate must also accept the value as a calendar date,
        // and the reply echoes it.
        if (!IsDigits(payload, 8) || !QDate::fromString(QString::fromLatin1(payload), QStringLiteral("yyyyMMdd")).isValid())
            return status(STATUS_REJECTED);
        r.Data = payload;
        return r;
    case 0x121: { // time hhnnss
        if (!IsDigits(payload, 6))
            return status(STATUS_REJECTED);
        // The digit check above ensures each pair parses; 23:59:59 is the highest time accepted.
        const int h = payload.left(2).toInt(), m = payload.mid(2, 2).toInt(), s = payload.mid(4, 2).toInt();
        if (h > 23 || m > 59 || s > 59)
            return status(STATUS_REJECTED);
        r.Data = payload;
        return r;
    }
    case 0x1FE:
        r.Data.append(char(lockState()));
        return r;
    case 0x1FF:
        return unlock(payload);
    case 0x2F1:
        if (locked)
            return status(STATUS_LOCKED);
        if (!payload.isEmpty())
            return status(STATUS_REJECTED);
        // The reply is plain whether or not saveState succeeds; a failure shows only as a warning
        // log line.
        saveState();
        return r;
    case 0x2A0: // key update lines; "02A0FF" unwraps and stores the keys
        if (locked)
            return status(STATUS_LOCKED);
        if (FKeyUpdate.Command(payload) != readersim::TKeyUpdateSim::STATUS_OK)
            return status(STATUS_REJECTED);
        return r;
    case 0x2FC:
        if (locked)
            return status(STATUS_LOCKED);
        if (!payload.isEmpty())
            return status(STATUS_REJECTED);
        // After a reset the session is open, any challenge is void and the address is re-read. The
        // reply still leaves from the address the command came to.
        FStore.ResetToDefaults();
        FUnlocked = true;
        FChallenge = 0;
        FAddress = FStore.Address();
        saveState();
        return r;
    default:
        break;
    }
    if (FStore.Handles(code)) {
        if (locked)
            return status(STATUS_LOCKED);
        const int s = FStore.Command(code, payload, r.Data);
        if (s != TReaderStore::STATUS_OK)
            return status(s);
        // Changing the password keeps this session unlocked and voids any challenge.
        if (code == 0x200) {
            // A new password takes effect for the next session; this one stays open.
            FUnlocked = true;
            FChallenge = 0;
        } else if (code == 0x2BA && !payload.isEmpty()) {
            // BaudCode indexes this table. Pacing and the line rate change only where they were
            // set (above 0), and the reply still goes out at the rate captured before execute.
            static const int rates[] = {1200, 2400, 9600, 19200, 38400, 57600, 115200};
            if (FBaud > 0)
                FBaud = rates[FStore.BaudCode()];
            // It answers at the old rate and listens at the new one from then on.
            if (FLineBaud > 0)
                FLineBaud = rates[FStore.BaudCode()];
        } else if (code == 0x2BB && !payload.isEmpty()) {
            // The reply still leaves from the old address (it is built already); the next
            // command must come to the new one.
            FAddress = FStore.Address();
        }
        return r;
    }
    // A code none of the cases or the store handles is rejected with status 5.
    return status(STATUS_REJECTED);
}

// "servcode" reports the lock state plus a 4-byte big-endian challenge when a password exists. A
// correct 8-hex-digit answer erases the password for good; the password itself unlocks the
// session. Anything else locks the session and, if configured, issues a new challenge.
TReaderSim::TReply TReaderSim::unlock(const QByteArray &payload)
{
    TReply r;
    r.Code = 0x1FF;
    const QString password = FStore.Password();
    auto withChallenge = [&](uint32_t challenge) {
        for (int shift = 24; shift >= 0; shift -= 8)
            r.Data.append(char((challenge >> shift) & 0xFF));
    };
    auto newChallenge = [&] {
        uint32_t c = FOptions.Challenge;
        // Zero marks "no challenge outstanding", so a zero option is replaced by random values
        // until one is nonzero.
        while (c == 0)
            c = QRandomGenerator::global()->generate();
        return c;
    };

    if (payload == "servcode") {
        r.Data.append(char(lockState()));
        if (!password.isEmpty()) {
            FChallenge = newChallenge();
            withChallenge(FChallenge);
        }
        return r;
    }
    const uint32_t outstanding = FChallenge;
    // Cleared before checking, so any attempt, right or wrong, uses up the challenge.
    FChallenge = 0; // one answer per challenge
    if (outstanding != 0 && payload.size() == 8 && std::all_of(payload.begin(), payload.end(), IsHexDigit)
        && payload.toUInt(nullptr, 16) == ResponseFor(outstanding)) {
        FStore.SetPassword(QString());
        FUnlocked = true;
        saveState(); // the password is gone for good, as after a store
        r.Data.append(char(lockState()));
        return r;
    }
    // Without a password, any payload unlocks.
    if (password.isEmpty() || QString::fromLatin1(payload) == password) {
        FUnlocked = true;
        r.Data.append(char(lockState()));
        return r;
    }
    FUnlocked = false;
    r.Data.append(char(lockState()));
    if (FOptions.ChallengeOnWrongPassword) {
        FChallenge = newChallenge();
        withChallenge(FChallenge);
    }
    return r;
}

QString TReaderSim::replyText(const TReply &reply) const
{
    // Text appears only for plain replies to text-reply codes. A status reply such as 0x5120 is
    // shown as its code plus the hex of its data, which is empty after a status.
    const uint16_t code = reply.Code & 0xFFF;
    const bool plain = (reply.Code >> 12) == 0;
    if (plain && TReaderStore::IsTextReply(code))
        return Code4(reply.Code) + QString::fromLatin1(reply.Data);
    return Code4(reply.Code) + Hex(reply.Data);
}

// ---------------------------------------------------------------------------------------------
// Bootloader

bool TReaderSim::enterBoot()
{
    // Only an unlocked configuration lets the firmware be replaced.
    if (lockState() == 0) {
        emit logLine(QStringLiteral("(bootloader word refused: configuration locked)"));
        return false;
    }
    // Partial input is cleared so nothing typed before the bootloader reaches the command parser
    // afterwards.
    FLine.clear();
    FOsdpBuf.clear();
    FBoot->Enter();
    return true;
}

void TReaderSim::bootFinished(bool complete, const QByteArray &input)
{
    // A negative Boot.Version leaves the firmware as it was. Clearing VersionLine lets versionLine
    // show the new firmware.
    if (complete && FOptions.Boot.Version >= 0) {
        FOptions.Firmware = FOptions.Boot.Version;
        FOptions.VersionLine.clear();
    }
    // Leaving the bootloader relocks a password-protected session, as a restart does.
    FUnlocked = FStore.Password().isEmpty();
    FChallenge = 0;
    if (complete && FOptions.Boot.StartMs > 0)
        FStartClock.start();
    // Bytes that came after the bootloader finished go through the normal receive path, start-up
    // delay included.
    if (!input.isEmpty())
        receive(input);
}

// While the clock runs and StartMs has not passed, input is dropped; after that the clock is
// invalidated so later calls return at once.
bool TReaderSim::starting()
{
    if (!FStartClock.isValid())
        return false;
    if (FStartClock.elapsed() < FOptions.Boot.StartMs) {
        emit logLine(QStringLiteral("(new firmware still starting: input dropped)"));
        return true;
    }
    FStartClock.invalidate();
    return false;
}

// ---------------------------------------------------------------------------------------------
// Identification messages

QByteArray TReaderSim::identificationRaw(uint8_t source, uint8_t type, const QByteArray &data) const
{
    // Store value 0x501 holds the format: byte 0 the flags (0x0D when absent), byte 1 the bit
    // length, byte 2 the bit offset. Value 0x230 maps a source number to the byte sent instead; a
    // source beyond the table is sent as is.
    const QByteArray fmt = FStore.Value(0x501);
    const uint8_t flags = fmt.size() > 0 ? uint8_t(fmt.at(0)) : 0x0D;
    const QByteArray table = FStore.Value(0x230);
    QByteArray raw;
    if (flags & 0x04)
        raw.append(char(source < table.size() ? uint8_t(table.at(source)) : source));
    if (flags & 0x08)
        raw.append(char(type));
    // Type 128 carries its data unchanged, with no bit selection.
    if (type == 128) {
        raw.append(data);
        return raw;
    }
    const int total = data.size() * 8;
    const int bitLen = fmt.size() > 1 ? uint8_t(fmt.at(1)) : 0;
    const int bitOff = fmt.size() > 2 ? uint8_t(fmt.at(2)) : 0;
    const int length = bitLen == 0 ? total : bitLen;
    // With 0x10 the offset counts from the first bit, otherwise from the end. For 32 data bits,
    // bitLen 24 and bitOff 0 without 0x10, the start is 8, so bits 8..31 are taken.
    const int start = bitLen == 0 ? 0 : (flags & 0x10) ? bitOff : total - bitOff - bitLen;
    const QByteArray number = BitsToBytes(data, start, length);
    if (flags & 0x02) {
        // Decimal digits travel as packed BCD, an even number of them.
        QString digits = ToDecimal(number, (length / 4) + (length / 4) / 5 + 1);
        if (digits.size() % 2)
            digits.prepend(QLatin1Char('0'));
        raw.append(QByteArray::fromHex(digits.toLatin1()));
    } else {
        raw.append(number);
    }
    return raw;
}

// Selects the same bits as identificationRaw but writes text: decimal digits or hex, framed by a
// prefix whose length byte is fmt[3] and a suffix whose length byte is fmt[14], each at most 10
// characters.
QString TReaderSim::identificationLine(uint8_t source, uint8_t type, const QByteArray &data) const
{
    const QByteArray fmt = FStore.Value(0x501);
    const uint8_t flags = fmt.size() > 0 ? uint8_t(fmt.at(0)) : 0x0D;
    const QByteArray table = FStore.Value(0x230);
    auto text = [&](int lengthAt) {
        if (fmt.size() <= lengthAt)
            return QString();
        const int n = std::min<int>(uint8_t(fmt.at(lengthAt)), 10);
        return QString::fromLatin1(fmt.mid(lengthAt + 1, n));
    };
    QString line = text(3);
    if (flags & 0x04)
        line += Hex(QByteArray(1, char(source < table.size() ? uint8_t(table.at(source)) : source)));
    if (flags & 0x08)
        line += Hex(QByteArray(1, char(type)));
    if (type == 128) {
        line += QString::fromLatin1(data);
    } else {
        const int total = data.size() * 8;
        const int bitLen = fmt.size() > 1 ? uint8_t(fmt.at(1)) : 0;
        const int bitOff = fmt.size() > 2 ? uint8_t(fmt.at(2)) : 0;
        const int length = bitLen == 0 ? total : bitLen;
        const int start = bitLen == 0 ? 0 : (flags & 0x10) ? bitOff : total - bitOff - bitLen;
        const QByteArray number = BitsToBytes(data, start, length);
        if (flags & 0x02) {
            line += ToDecimal(number, (length / 4) + (length / 4) / 5 + 1);
        } else {
            // (L + 3) / 4 hex digits: the bytes' hex without a surplus leading digit.
            const QString hex = Hex(number);
            // For 12 bits, Hex of 2 bytes gives 4 digits and the right 3 are kept.
            line += hex.right((length + 3) / 4);
        }
    }
    line += text(14);
    return line;
}

void TReaderSim::scheduledIdentifications()
{
    // Message k is due k + 1 intervals after the start: a tick that comes late sends what is
    // due, so the rate holds however busy the machine is (at most a second's worth at once).
    const int interval = std::max(FOptions.IdIntervalMs, 1);
    // With an interval of 100 ms and 350 ms elapsed, due is 3, so messages 0, 1 and 2 are sent.
    // Per tick, at most 1000 / interval messages go out, 10 here.
    qint64 due = FIdClock.elapsed() / interval;
    if (FOptions.IdCount > 0)
        due = std::min<qint64>(due, FOptions.IdCount);
    due = std::min<qint64>(due, FIdSent + std::max(1000 / interval, 1));
    const int cycle = std::max(FOptions.IdCycle, 1);
    for (; FIdSent < due; ++FIdSent) {
        QByteArray data = FOptions.IdData;
        // Plus k mod cycle, carried from the last byte towards the first.
        uint32_t add = uint32_t(FIdSent % cycle);
        // For data {0x12, 0xFF} and k = 1 this gives {0x13, 0x00}. A carry past the first byte is
        // lost.
        for (qsizetype i = data.size() - 1; i >= 0 && add; --i) {
            const uint32_t sum = uint8_t(data.at(i)) + (add & 0xFF);
            data[i] = char(sum & 0xFF);
            add = (add >> 8) + (sum >> 8);
        }
        emitIdentification(FOptions.IdSource, FOptions.IdType, data);
    }
    if (FOptions.IdCount > 0 && FIdSent >= FOptions.IdCount)
        FIdTimer.stop();
}

// Sends one message with the configured data unchanged, outside the schedule.
void TReaderSim::emitIdentification()
{
    emitIdentification(FOptions.IdSource, FOptions.IdType, FOptions.IdData);
}

// On OSDP the message waits for the next poll as a RAW reply: reader 0, format 0, bit count
// little-endian, then the raw bytes. On the text link the line goes out immediately without
// latency.
void TReaderSim::emitIdentification(uint8_t source, uint8_t type, const QByteArray &data)
{
    if (FHungUp || FHangupPending)
        return;
    if (FOptions.LinkProtocol == TReaderSimOptions::PROTOCOL_OSDP) {
        const QByteArray raw = identificationRaw(source, type, data);
        QByteArray body;
        body.append(char(0x00)); // reader number
        body.append(char(0x00)); // format: raw, unspecified
        const int bits = raw.size() * 8;
        body.append(char(bits & 0xFF));
        body.append(char(bits >> 8));
        body.append(raw);
        queuePollReply(OSDP_RAW, body);
        emit logLine(QStringLiteral("> (next poll) RAW ") + Hex(raw));
    } else {
        const QString line = identificationLine(source, type, data);
        emit logLine(QStringLiteral("> ") + line);
        send(line.toLatin1() + "\r\n", 0);
    }
}

// The same split as emitIdentification: queued for a poll on OSDP, sent at once as a line
// otherwise.
void TReaderSim::emitLine(const QString &line)
{
    if (FHungUp || FHangupPending)
        return;
    if (FOptions.LinkProtocol == TReaderSimOptions::PROTOCOL_OSDP) {
        queuePollReply(OSDP_TEXT, line.toLatin1());
        emit logLine(QStringLiteral("> (next poll) ") + line);
    } else {
        emit logLine(QStringLiteral("> ") + line);
        send(line.toLatin1() + "\r\n", 0);
    }
}

// Behaves as a power-up: a password-protected session is relocked, the challenge and partial input
// are dropped, and the reader announces START with its version line.
void TReaderSim::restart()
{
    if (FHungUp || FHangupPending)
        return;
    FUnlocked = FStore.Password().isEmpty();
    FChallenge = 0;
    FLine.clear();
    FOsdpBuf.clear();
    const QString line = QStringLiteral("START ") + versionLine();
    if (FOptions.LinkProtocol == TReaderSimOptions::PROTOCOL_OSDP) {
        queuePollReply(OSDP_TEXT, line.toLatin1());
        emit logLine(QStringLiteral("> (next poll) ") + line);
    } else {
        emit logLine(QStringLiteral("> ") + line);
        send(line.toLatin1() + "\r\n", 0);
    }
}

// The queue holds the reply code as the first byte, then the data, up to kMaxPollReplies entries;
// further messages are dropped and logged.
void TReaderSim::queuePollReply(uint8_t code, const QByteArray &data)
{
    if (FPollReplies.size() >= kMaxPollReplies) {
        emit logLine(QStringLiteral("(poll reply dropped: %1 waiting already)").arg(kMaxPollReplies));
        return;
    }
    FPollReplies.append(QByteArray(1, char(code)) + data);
}

uint8_t TReaderSim::replyControl() const
{
    // Echo the sequence number and the kind of check of the last command; no security block.
    return FLastControl & 0x07;
}

// ---------------------------------------------------------------------------------------------
// Send side: latency, noise, pacing, hang-up

QByteArray TReaderSim::noise()
{
    // Prepends 1 to 6 junk bytes to each send. On OSDP these are anything but the start byte, so
    // the host's hunt for a start skips them. On the text link they are CR, control bytes other
    // than LF, or bytes from 0x80, which receiveStandard ignores.
    QByteArray junk;
    if (!FOptions.Noise)
        return junk;
    const int n = 1 + int(FNoise.bounded(6));
    for (int i = 0; i < n; ++i) {
        uint8_t b = 0;
        if (FOptions.LinkProtocol == TReaderSimOptions::PROTOCOL_OSDP) {
            do
                b = uint8_t(FNoise.bounded(256));
            while (b == OSDP_SOM);
        } else {
            // Bytes a line never holds: control bytes other than LF (CR often), and 0x80..0xFF.
            const int pick = int(FNoise.bounded(3));
            if (pick == 0)
                b = 0x0D;
            else if (pick == 1)
                do
                    b = uint8_t(FNoise.bounded(0x20));
                while (b == 0x0A);
            else
                b = uint8_t(0x80 + FNoise.bounded(0x80));
        }
        junk.append(char(b));
    }
    return junk;
}

// Noise and garbling are applied before queueing. A negative lineBaud means the current FLineBaud;
// processPacket and processLine pass the rate captured before execute.
void TReaderSim::send(const QByteArray &bytes, int delayMs, int lineBaud)
{
    QByteArray all = noise() + bytes;
    if (rateMismatch(lineBaud < 0 ? FLineBaud : lineBaud)) {
        for (char &c : all)
            c = Garbled(c);
    }
    const qint64 now = FClock.elapsed();
    qint64 due = now + std::max(0, delayMs);
    // FLateUntil is at least now while a late reply is pending, so this send goes at least 20 ms
    // after the last one queued.
    if (FLateUntil >= now) {
        // Busy with a late reply: the rest follows it one by one, a little apart, as a reader
        // that works through its commands in order.
        due = std::max(due, FLastDue + 20);
        FLateUntil = std::max(FLateUntil, due);
    }
    FLastDue = std::max(FLastDue, due);
    // Keep the order of sending among equal times; an earlier due time overtakes.
    int pos = int(FQueue.size());
    // With due times 100 and 150 queued, a new 120 is inserted between them, and a new 150 goes
    // after the existing 150.
    while (pos > 0 && FQueue.at(pos - 1).Due > due)
        --pos;
    FQueue.insert(pos, TPending{due, all});
    schedule();
}

// Restarts the single-shot timer for the earliest entry, even a zero wait.
void TReaderSim::schedule()
{
    if (FQueue.isEmpty())
        return;
    const qint64 wait = std::max<qint64>(0, FQueue.first().Due - FClock.elapsed());
    // Always through the event loop, also without latency: the tool must never see a reply
    // from inside its own write.
    FQueueTimer.start(int(wait));
}

void TReaderSim::flushDue()
{
    const qint64 now = FClock.elapsed();
    // Every entry that is due leaves in queue order. The timer is then set for the next entry, and
    // a pending hang-up is completed if everything has gone.
    while (!FQueue.isEmpty() && FQueue.first().Due <= now)
        out(FQueue.takeFirst().Bytes);
    schedule();
    checkHangup();
}

void TReaderSim::out(const QByteArray &bytes)
{
    // After the hang-up nothing leaves. With no baud rate set, bytes go out at once; otherwise
    // they join the pace buffer.
    if (FHungUp || bytes.isEmpty())
        return;
    if (FBaud <= 0) {
        emit transmit(bytes);
        return;
    }
    // The pace clock restarts when the buffer was empty, so idle time earns no burst.
    if (FPaceBuf.isEmpty()) {
        FPaceClock.start();
        FPaceSent = 0;
    }
    FPaceBuf += bytes;
    if (!FPaceTimer.isActive())
        FPaceTimer.start();
}

void TReaderSim::paceTick()
{
    // 10 bits per byte (start, 8 data, stop).
    const qint64 allowed = FPaceClock.nsecsElapsed() * FBaud / 10 / 1000000000LL - FPaceSent;
    if (allowed > 0 && !FPaceBuf.isEmpty()) {
        const int n = int(std::min<qint64>(allowed, FPaceBuf.size()));
        const QByteArray chunk = FPaceBuf.left(n);
        FPaceBuf.remove(0, n);
        FPaceSent += n;
        emit transmit(chunk);
    }
    // An empty buffer stops the timer until out() starts it again, and may complete a pending
    // hang-up.
    if (FPaceBuf.isEmpty()) {
        FPaceTimer.stop();
        checkHangup();
    }
}

void TReaderSim::checkHangup()
{
    // The hang-up waits until both the queue and the pace buffer are empty; then the
    // identification timer stops and hungUp is emitted once.
    if (!FHangupPending || FHungUp || !FQueue.isEmpty() || !FPaceBuf.isEmpty())
        return;
    FHungUp = true;
    FIdTimer.stop();
    emit logLine(QStringLiteral("(hanging up after %1 commands)").arg(FCommandCount));
    emit hungUp();
}

// ---------------------------------------------------------------------------------------------
// State file

void TReaderSim::loadState()
{
    // Without a file name the store keeps its defaults. The file holds write commands as text
    // lines, and problems with reading or parsing are collected in FStateErrors and logged as
    // warnings.
    if (FOptions.StateFile.isEmpty())
        return;
    QFile f(FOptions.StateFile);
    if (!f.exists())
        return; // a new reader: the file appears with the first store
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        FStateErrors << QStringLiteral("cannot read %1: %2").arg(FOptions.StateFile, f.errorString());
    } else {
        QStringList lines;
        QTextStream in(&f);
        in.setEncoding(QStringConverter::Latin1);
        while (!in.atEnd())
            lines << in.readLine();
        FStore.FromCommands(lines, FStateErrors);
    }
    for (const QString &e : FStateErrors)
        emit logLine(QStringLiteral("warning: state file %1: %2").arg(FOptions.StateFile, e));
}

bool TReaderSim::saveState(QString *error)
{
    if (FOptions.StateFile.isEmpty())
        return true;
    // QSaveFile writes to a temporary file, and the state file is replaced only if commit
    // succeeds.
    QSaveFile f(FOptions.StateFile);
    if (f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QByteArray text = "# readersim configuration store: one write command per line\n";
        for (const QString &line : FStore.ToCommands())
            text += line.toLatin1() + '\n';
        f.write(text);
        if (f.commit())
            return true;
    }
    // On failure, the message is logged and, if an error string is passed, stored there; no file
    // name counts as success.
    const QString message = QStringLiteral("cannot write state file %1: %2").arg(FOptions.StateFile, f.errorString());
    emit logLine(QStringLiteral("warning: ") + message);
    if (error)
        *error = message;
    return false;
}
