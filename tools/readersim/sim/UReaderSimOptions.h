#pragma once
// Everything that makes one simulated reader differ from another: who it claims to be, how it
// talks, which faults it plays. The command line of `readersim` fills exactly this struct, and
// in-process tests fill it by hand, so both ways run the same reader.
#include "sim/ULinkFaults.h"
#include "sim/UModuleSim.h"
#include "sim/UReaderBoot.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>

struct TReaderSimOptions {
    enum Protocol { PROTOCOL_STANDARD = 0, PROTOCOL_OSDP = 1 };

    // Identity.
    uint8_t Type = 9;                 // reader type 1..10 (model prefix of the "0102" line)
    int Firmware = 0x174;             // 0x000..0xFFF, three hex digits of the "0102" line
    QString VersionLine;              // when set, the whole "0102" text (overrides Type/Firmware)
    uint8_t Capabilities = 0x3F;      // first byte of the "0103" reply
    bool BleOk = true;
    uint16_t BleVersion = 0x0105;
    bool LegicOk = true;
    uint32_t LegicVersion = 0x00030100;
    QByteArray Serial = QByteArray::fromHex("4F52564E5A454E544100000000001234");  // 16 bytes

    // Link.
    Protocol LinkProtocol = PROTOCOL_STANDARD;
    int Address = 0;                  // OSDP address 0..126

    // Lock.
    QString Password;                 // configuration password; empty = no password
    uint32_t Challenge = 0;           // fixed challenge for "servcode"; 0 = a random one
    bool ChallengeOnWrongPassword = false;

    // Faults.
    int LatencyMs = 0;
    QSet<int> Drop;                   // numbers of the commands whose reply is swallowed (from 1)
    bool Noise = false;
    uint32_t NoiseSeed = 1;
    int HangupAfter = 0;              // 0 = never
    int Baud = 0;                     // 0 = no pacing
    QMap<int, int> StatusOverride;    // command code -> status nibble 1..15
    // Faults of single replies, by command number (from 1, OSDP polls not counted).
    QMap<int, int> Late;              // reply held back this many ms, and every later one behind it
    QMap<int, int> ReplyCode;         // reply carries this code (status included) instead
    QSet<int> DoneOnly;               // "DONE" alone (OSDP: a bare ACK) instead of the reply
    QSet<int> BadData;                // reply data that is not hexadecimal (standard protocol)
    QSet<int> BadCrc;                 // OSDP reply with a CRC that does not check
    QMap<int, int> ReplyAddress;      // OSDP reply from this address instead
    int LineBaud = 0;                 // the rate the reader listens at; 0 = whatever the line has

    // Identification messages.
    int IdIntervalMs = 0;             // 0 = only on request
    int IdDelayMs = 0;                // the schedule begins this long after the reader starts
    int IdCount = 0;                  // scheduled messages to send, then stop; 0 = no end
    int IdCycle = 1;                  // scheduled message k carries IdData + (k mod IdCycle)
    uint8_t IdSource = 5;             // TTagSource value (5 = MIFARE); mapped through 0230
    uint8_t IdType = 0;               // identification type code (0 = RAW, 128 = text)
    QByteArray IdData = QByteArray::fromHex("04A1B2C3");
    bool RestartLine = false;         // announce "START ..." once the reader runs

    // Key update.
    QByteArray WrapKey;               // 16 bytes; empty = the tool's key generator's wrap key

    // The bootloader (firmware updates).
    TBootOptions Boot;
    // The Bluetooth and LEGIC modules (module updates).
    TModuleOptions Modules;
    // Damaged, unasked-for or missing answers.
    TLinkFaultOptions LinkFaults;

    // Bookkeeping.
    QString StateFile;                // configuration store loaded at start, saved on 02F1/02FC
    bool Dump = false;                // log every command and reply to stderr
};

namespace readersim {

// Parses the command line (arguments without the program name). Returns false with a message
// for the user in `error`; `helpRequested` is set for --help/-h (the options are then unchanged).
bool ParseArguments(const QStringList &args, TReaderSimOptions &options, QString &error,
                    bool &helpRequested);

// The text of --help: every option, the lock rule and the challenge response rule.
QString HelpText();

// "0x174" and "$174" are hexadecimal, "1.74" is the version as shown (major.minor digits),
// anything else is decimal. -1 when the text is none of these or out of 0..0xFFF.
int ParseFirmware(const QString &text);

} // namespace readersim
