/*
 * Turns the simulator's command line into a TReaderSimOptions and supplies its --help text.
 * ParseArguments looks each "--name" up in two tables: switches that point at bool fields, and
 * options that take a value, each mapped to a setter closure that parses, range-checks and writes
 * one field of a working copy. The boot, module and link fault groups add their own entries to
 * both tables. The copy replaces the caller's options only after every argument has passed, so a
 * bad command line changes nothing. The parsers in the anonymous namespace return false on bad
 * input and then leave their output as it was.
 */
#include "sim/UReaderSimOptions.h"

#include <functional>

namespace readersim {

namespace {

// Unsigned number in decimal, or hexadecimal with "0x"/"$".
bool ParseNumber(const QString &text, qint64 min, qint64 max, qint64 &value)
{
    // Surrounding spaces are ignored. "0x" (any case) or "$" selects base 16, so "0x174", "$174"
    // and "372" all give 372.
    QString t = text.trimmed();
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // Both bounds are inclusive. A minus sign parses, but every caller passes a minimum of zero or
    // more, so a negative number is refused. `value` is written only on success.
    if (!ok || v < min || v > max)
        return false;
    value = v;
    return true;
}

bool ParseBool(const QString &text, bool &value)
{
    // Case-insensitive after trimming, so " Yes " and "ON" both count as true.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("1") || t == QLatin1String("yes") || t == QLatin1String("true") || t == QLatin1String("on")) {
        value = true;
        return true;
    }
    if (t == QLatin1String("0") || t == QLatin1String("no") || t == QLatin1String("false") || t == QLatin1String("off")) {
        value = false;
        return true;
    }
    // Any other word, the empty string included, is refused and leaves `value` as it was.
    return false;
}

bool ParseHexBytes(const QString &text, QByteArray &bytes)
{
    QString t = text.trimmed();
    // An optional "0x" prefix is dropped and spaces anywhere are removed, so "04 A1 B2 C3" gives
    // four bytes.
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    t.remove(QLatin1Char(' '));
    // An odd count of digits cannot form whole bytes. An empty text passes every check and yields
    // no bytes, so callers that need a size check it themselves.
    if (t.size() % 2 != 0)
        return false;
    // Every character is checked before decoding because QByteArray::fromHex skips characters it
    // cannot read instead of failing.
    for (QChar c : t) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    // Decoding cannot fail here, since every character is a hex digit and the count is even.
    bytes = QByteArray::fromHex(t.toLatin1());
    return true;
}

} // namespace

// Returns the version as a number 0..0xFFF, or -1 when the text is not one.
int ParseFirmware(const QString &text)
{
    const QString t = text.trimmed();
    const int dot = t.indexOf(QLatin1Char('.'));
    if (dot > 0) {
        // "1.74" is how the tool shows 0x174: the digits are the hex digits of the number.
        const QString major = t.left(dot);
        const QString minor = t.mid(dot + 1);
        // Only one major digit and exactly two minor digits are taken: "1.7" and "10.74" are
        // refused, and "F.FF" gives 0xFFF, the same top as the plain form.
        if (major.size() != 1 || minor.size() != 2)
            return -1;
        bool ok = false;
        // Worked: "1.74" joins to "174", which read as hex is 372.
        const int v = (major + minor).toInt(&ok, 16);
        return ok ? v : -1;
    }
    // A text without a dot goes through ParseNumber. So does one that starts with a dot, such as
    // ".74", which ParseNumber then refuses.
    qint64 v = 0;
    if (!ParseNumber(t, 0, 0xFFF, v))
        return -1;
    return int(v);
}

// Returns false with a message in `error` at the first bad argument. Returns true with
// `helpRequested` set as soon as "-h" or "--help" is seen, without looking at later arguments and
// without changing `o`.
bool ParseArguments(const QStringList &args, TReaderSimOptions &o, QString &error, bool &helpRequested)
{
    helpRequested = false;
    error.clear();
    // Every setter writes into this copy, so a setter that fails half-way leaves no trace in `o`.
    // The password is stored before its length check, and --late inserts its earlier entries
    // before a bad one.
    TReaderSimOptions result = o;

    // Options that take a value, each with its reader. A reader returns false on a bad value.
    using Setter = std::function<bool(const QString &)>;
    // Builds a setter for a numeric field of any integer type: the text is range-checked as qint64
    // first, then narrowed to the field's own type.
    auto number = [](auto &field, qint64 min, qint64 max) {
        return Setter([&field, min, max](const QString &v) {
            qint64 n = 0;
            if (!ParseNumber(v, min, max, n))
                return false;
            field = static_cast<std::remove_reference_t<decltype(field)>>(n);
            return true;
        });
    };
    // Boolean options that need a value accept the same words as a switch given with "=".
    auto flag = [](bool &field) { return Setter([&field](const QString &v) { return ParseBool(v, field); }); };
    // Command numbers N[,N...], added to `field`.
    auto numberSet = [](QSet<int> &field) {
        // Empty parts are skipped, so "3,,7" adds 3 and 7, while a value with no number at all is
        // refused. The set is never cleared, so repeating the option adds to it, and a repeated
        // number counts once.
        return Setter([&field](const QString &v) {
            const QStringList parts = v.split(QLatin1Char(','), Qt::SkipEmptyParts);
            if (parts.isEmpty())
                return false;
            for (const QString &p : parts) {
                qint64 n = 0;
                if (!ParseNumber(p, 1, 1000000000, n))
                    return false;
                field.insert(int(n));
            }
            return true;
        });
    };

    // Keys are option names without the leading "--". A value comes after "=" or as the next
    // argument.
    QMap<QString, Setter> withValue{
        {"type", number(result.Type, 1, 10)},
        {"fw", Setter([&](const QString &v) {
             const int fw = ParseFirmware(v);
             if (fw < 0)
                 return false;
             result.Firmware = fw;
             return true;
         })},
        {"version-line", Setter([&](const QString &v) { result.VersionLine = v; return !v.isEmpty(); })},
        {"caps", number(result.Capabilities, 0, 255)},
        {"ble-ok", flag(result.BleOk)},
        {"ble-version", number(result.BleVersion, 0, 0xFFFF)},
        {"legic-ok", flag(result.LegicOk)},
        {"legic-version", number(result.LegicVersion, 0, 0xFFFFFFFFLL)},
        {"serial", Setter([&](const QString &v) {
             QByteArray b;
             // Exactly 16 bytes, that is 32 hex digits with or without spaces. The empty text that
             // ParseHexBytes accepts fails here.
             if (!ParseHexBytes(v, b) || b.size() != 16)
                 return false;
             result.Serial = b;
             return true;
         })},
        {"wrap-key", Setter([&](const QString &v) {
             QByteArray b;
             if (!ParseHexBytes(v, b) || b.size() != 16)
                 return false;
             result.WrapKey = b;
             return true;
         })},
        {"protocol", Setter([&](const QString &v) {
             const QString p = v.trimmed().toLower();
             // The name or its number, in any case.
             if (p == QLatin1String("standard") || p == QLatin1String("0"))
                 result.LinkProtocol = TReaderSimOptions::PROTOCOL_STANDARD;
             else if (p == QLatin1String("osdp") || p == QLatin1String("1"))
                 result.LinkProtocol = TReaderSimOptions::PROTOCOL_OSDP;
             else
                 return false;
             return true;
         })},
        {"address", number(result.Address, 0, 126)},
        {"password", Setter([&](const QString &v) {
             // The settings page only lets digits through, so the reader only ever holds digits;
             // the sim is more lenient but refuses what could not travel in a command line.
             for (QChar c : v)
                 if (c.unicode() < 0x20 || c.unicode() > 0x7E)
                     return false;
             // An empty password is accepted. Anything over 20 characters is refused after it was
             // stored in the copy, which is then thrown away.
             result.Password = v;
             return v.size() <= 20;
         })},
        {"challenge", number(result.Challenge, 1, 0xFFFFFFFFLL)},
        {"latency", number(result.LatencyMs, 0, 600000)},
        {"drop", numberSet(result.Drop)},
        {"noise-seed", number(result.NoiseSeed, 0, 0xFFFFFFFFLL)},
        {"hangup-after", number(result.HangupAfter, 1, 1000000000)},
        {"baud", number(result.Baud, 50, 4000000)},
        {"status", Setter([&](const QString &v) {
             // CODE=S, both hex: "0420=5" gives command 0x420 with status 5. A missing "=" or an
             // empty code part makes `eq` at most 0.
             const int eq = v.indexOf(QLatin1Char('='));
             if (eq <= 0)
                 return false;
             bool ok1 = false, ok2 = false;
             const int code = v.left(eq).trimmed().toInt(&ok1, 16);
             const int status = v.mid(eq + 1).trimmed().toInt(&ok2, 16);
             // Status 1..F; the code has at most three hex digits.
             if (!ok1 || !ok2 || code < 0 || code > 0xFFF || status < 1 || status > 15)
                 return false;
             result.StatusOverride.insert(code, status);
             return true;
         })},
        {"late", Setter([&](const QString &v) {
             // N or N:MS, and lists of them.
             for (const QString &p : v.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                 const QStringList nm = p.split(QLatin1Char(':'));
                 // MS defaults to 1500 when only N is given: "4:200,9" holds command 4 back for
                 // 200 ms and command 9 for 1500 ms. "4:1:2" is refused.
                 qint64 n = 0, ms = 1500;
                 if (nm.size() > 2 || !ParseNumber(nm.at(0), 1, 1000000000, n)
                     || (nm.size() == 2 && !ParseNumber(nm.at(1), 1, 600000, ms)))
                     return false;
                 result.Late.insert(int(n), int(ms));
             }
             // An empty value inserts nothing and is refused here.
             return !v.trimmed().isEmpty();
         })},
        {"reply-code", Setter([&](const QString &v) {
             const int eq = v.indexOf(QLatin1Char('='));
             qint64 n = 0;
             bool ok = false;
             // The code part is read before `eq` is checked. With no "=" the whole text is read,
             // but the check that follows discards the result.
             const int code = v.mid(eq + 1).trimmed().toInt(&ok, 16);
             // Worked: "3=0104" answers command 3 with 0x0104. CODE is a full 16-bit reply code,
             // status digit included.
             if (eq <= 0 || !ParseNumber(v.left(eq), 1, 1000000000, n) || !ok || code < 0 || code > 0xFFFF)
                 return false;
             result.ReplyCode.insert(int(n), code);
             return true;
         })},
        {"done-only", numberSet(result.DoneOnly)},
        {"bad-data", numberSet(result.BadData)},
        {"bad-crc", numberSet(result.BadCrc)},
        {"reply-address", Setter([&](const QString &v) {
             const int eq = v.indexOf(QLatin1Char('='));
             qint64 n = 0, a = 0;
             // Example "5=7": the reply to command 5 comes from address 7. The address may be 127
             // (0x7F), one above what --address allows.
             if (eq <= 0 || !ParseNumber(v.left(eq), 1, 1000000000, n) || !ParseNumber(v.mid(eq + 1), 0, 127, a))
                 return false;
             result.ReplyAddress.insert(int(n), int(a));
             return true;
         })},
        {"line-baud", Setter([&](const QString &v) {
             // A rate inside the range is still refused unless it is one of these, so 4800 fails.
             static const QList<int> rates{1200, 2400, 9600, 19200, 38400, 57600, 115200};
             qint64 b = 0;
             if (!ParseNumber(v, 1200, 115200, b) || !rates.contains(int(b)))
                 return false;
             result.LineBaud = int(b);
             return true;
         })},
        {"id-interval", number(result.IdIntervalMs, 1, 3600000)},
        {"id-delay", number(result.IdDelayMs, 0, 3600000)},
        {"id-count", number(result.IdCount, 1, 100000000)},
        {"id-cycle", number(result.IdCycle, 1, 65536)},
        {"id-source", number(result.IdSource, 0, 255)},
        {"id-type", number(result.IdType, 0, 255)},
        {"id-data", Setter([&](const QString &v) {
             QByteArray b;
             // One to 64 bytes.
             if (!ParseHexBytes(v, b) || b.isEmpty() || b.size() > 64)
                 return false;
             result.IdData = b;
             return true;
         })},
        {"id-text", Setter([&](const QString &v) {
             // One to 64 printable ASCII characters.
             if (v.isEmpty() || v.size() > 64)
                 return false;
             for (QChar c : v)
                 if (c.unicode() < 0x20 || c.unicode() > 0x7E)
                     return false;
             // Sets type and data together. A later --id-type or --id-data overrides part of it,
             // and a later --id-text overrides both.
             result.IdType = 128;
             result.IdData = v.toLatin1();
             return true;
         })},
        {"state", Setter([&](const QString &v) { result.StateFile = v; return !v.isEmpty(); })},
    };
    // Bool fields set by a bare "--name" or by "--name=WORD". --dump and --verbose set the same
    // field.
    QMap<QString, bool *> switches{
        {"noise", &result.Noise},
        {"restart-line", &result.RestartLine},
        {"dump", &result.Dump},
        {"verbose", &result.Dump},
        {"challenge-on-wrong-password", &result.ChallengeOnWrongPassword},
    };

    // The group tables are built from the matching parts of `result`, the copy the other setters
    // write into.
    withValue.insert(BootValueOptions(result.Boot));
    switches.insert(BootSwitches(result.Boot));
    withValue.insert(ModuleValueOptions(result.Modules));
    switches.insert(ModuleSwitches(result.Modules));
    withValue.insert(LinkFaultValueOptions(result.LinkFaults));
    switches.insert(LinkFaultSwitches(result.LinkFaults));

    // Options are taken in order, so when two set the same field the later one wins.
    for (int i = 0; i < args.size(); ++i) {
        QString a = args.at(i);
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            helpRequested = true;
            return true;
        }
        // Stray values and single-dash options other than -h end parsing with an error.
        if (!a.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("unexpected argument \"%1\" (see --help)").arg(a);
            return false;
        }
        a = a.mid(2);
        QString value;
        bool hasValue = false;
        // Split at the first "=", so the value may itself hold one: "--status=0420=5" gives the
        // name "status" and the value "0420=5".
        const int eq = a.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            value = a.mid(eq + 1);
            a = a.left(eq);
            hasValue = true;
        }
        // Switches are tried first and take a value only after "=". In "--noise 0" the "0" is a
        // separate argument and is refused as unexpected.
        if (switches.contains(a)) {
            if (hasValue) {
                bool b = false;
                if (!ParseBool(value, b)) {
                    error = QStringLiteral("bad value \"%1\" for --%2").arg(value, a);
                    return false;
                }
                *switches.value(a) = b;
            } else {
                *switches.value(a) = true;
            }
            continue;
        }
        auto it = withValue.find(a);
        if (it == withValue.end()) {
            error = QStringLiteral("unknown option --%1 (see --help)").arg(a);
            return false;
        }
        // The next argument is taken whatever it is: "--password --dump" sets the password to
        // "--dump".
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("option --%1 needs a value").arg(a);
                return false;
            }
            value = args.at(++i);
        }
        // Any setter that returns false stops parsing here.
        if (!it.value()(value)) {
            error = QStringLiteral("bad value \"%1\" for --%2 (see --help)").arg(value, a);
            return false;
        }
    }
    // Reached only when every argument passed.
    o = result;
    return true;
}

// Fixed sections joined with the help of the link fault group after Faults, and with the help of
// the boot and module groups before Other.
QString HelpText()
{
    return QStringLiteral(
R"(Usage: readersim [options]

Plays an ORVAN reader on a pseudo-terminal so that the ZENTA configuration tool can
connect to it without hardware. The first line on stdout is the device path of the
terminal (for example /dev/pts/7); open that path as the serial port. The port may be
closed and opened again any number of times; the reader keeps running until it gets
SIGTERM or SIGINT (or --hangup-after ends it).

Identity
  --type T               reader type 1..10 (default 9, "ORVAN ZENTA "); the "0102" reply is
                         the model prefix of the type, "v" and three version digits
  --fw V                 firmware version: 0x174, $174 or 1.74 (hex digits as shown) or a
                         decimal number such as 372; 0..0xFFF (default 0x174)
  --version-line TEXT    answer "0102" with exactly TEXT instead (to try odd replies)
  --caps C               capability byte of the "0103" reply (default 0x3F)
  --ble-ok 0|1           BLE module works (default 1)
  --ble-version V        BLE module version, 16 bits (default 0x0105)
  --legic-ok 0|1         LEGIC module works (default 1)
  --legic-version V      LEGIC module version, 32 bits (default 0x00030100)
  --serial HEX32         the 16 bytes of the "0104" reply as 32 hex digits

Link
  --protocol P           standard or osdp (default standard)
                         standard: one command per line ended by LF (CR ignored); reply
                         lines end with CR LF and every command is closed by "DONE"; a
                         failed command is answered by its code with status 5 or 6 in the
                         top digit ("5420"); a payload that is not hex gets status 5.
                         osdp: the reader is the OSDP peripheral. POLL (60) gets ACK (40),
                         or the raw card data (50) or text (02) that waits for it; the
                         manufacturer command 80 (00 0D 0A, code, payload) gets 90
                         (00 0D 0A, reply code, data); a bad CRC or checksum gets NAK (41)
                         01, a short command NAK 02, an unknown one NAK 03
  --address A            OSDP address 0..126 (default 0); packets for other addresses are
                         ignored, 0x7F (broadcast) is answered; "02BB" changes it (and an
                         address kept in a --state file wins over this option)
  --baud B               pace every byte sent at B baud, 10 bits per byte (default: no pacing);
                         after "02BA" the pace follows the new rate (see --line-baud for a
                         reader that hears only its own rate)

Lock
  --password TEXT        configuration password (default none: the reader is unlocked)
  --challenge N          challenge handed out for the service word (default: random)
  --challenge-on-wrong-password
                         answer a wrong password with a challenge as well

  Lock rule: with a password set the reader starts locked. "01FE" answers 01FE and one
  state byte: 00 locked, 01 unlocked without password, 02 unlocked with password.
  "01FF" followed by the password (text) unlocks (state 02). "01FF" followed by the
  service word "servcode" answers the state and a 4-byte challenge, high byte first
  (state 01 and no challenge when no password is set). "01FF" followed by eight hex digits
  equal to the response of that challenge removes the password and unlocks (state 01);
  anything else locks the reader (state 00; with --challenge-on-wrong-password a new
  challenge follows) and uses the challenge up. "0200" followed by text
  sets a new password (empty: none). While locked every configuration command (the page
  commands, 010C, 0200, 02BA, 02BB, 02F1, 02FC) is refused with status 6.

  Response rule: response = (challenge * 2654435761 + 12345) mod 2^32, shown and typed
  as an unsigned decimal number in the tool and sent as eight hex digits.

Configuration store
  Every page command is kept: a write stores its payload (checked for length, else
  status 5), the bare code (or code plus index for 0481/0482) reads it back, and every
  write is answered with the same reply as a read. Keys are never read back. "010C01"
  answers the first CF, DF and GF codes of the "020C" list (0000 for a missing kind
  before a present one, missing kinds at the end left out).
  "02F1" stores (saves the state file), "02FC" restores the factory defaults (and removes
  the password). "0190" (LED and beep: on-time, off-time, count, colour or tone, four
  bytes) is answered "0190" at any time. Unknown codes are answered with status 5.
  --state FILE           load the store from FILE at start and save it there on 02F1/02FC;
                         the file holds one write command per line (as the tool sends them)

Key update
  --wrap-key HEX32       the 16-byte key the reader unwraps key update files with, as 32
                         hex digits (default: the wrap key of the tool's key generator)

  "02A0" followed by a line number (00, 01, ... in order) and 1 to 16 bytes collects a
  line of a key update file; "02A0FF" unwraps the lines (RFC 3394, initial value "VOSK"
  01 00 00 00) and keeps the master keys, or is refused with status 5 when the file
  fails the integrity check. A line out of order or too long is refused with status 5
  and drops the lines before it. While locked the lines are refused with status 6.

Faults
  --latency MS           wait MS milliseconds before every reply
  --drop N[,N...]        send no reply at all to command number N (counting commands from
                         1, OSDP polls not counted); repeatable
  --noise                put junk between replies: control bytes and CRs in the standard
                         protocol, bytes before the 0x53 start in OSDP
  --noise-seed N         seed of the junk (default 1)
  --hangup-after N       after answering N commands close the terminal and exit
  --status CODE=S        answer command CODE (hex) with status S (hex 1..F), e.g. 0420=5,
                         whatever else the reader would do; repeatable
  The next options take command numbers (counted like --drop) and are repeatable:
  --late N[:MS][,...]    hold the reply to command N back MS milliseconds (default 1500),
                         as a reader that is busy: every later reply comes after it
  --reply-code N=CODE    answer command N with the reply code CODE (hex, status digit
                         included, e.g. 3=0104) and the data it would have had
  --done-only N[,N...]   answer command N with "DONE" alone (OSDP: a bare ACK)
  --bad-data N[,N...]    standard protocol: reply data of command N that is not hex ("G?")
  --bad-crc N[,N...]     OSDP: the reply to command N with a CRC that does not check
  --reply-address N=A    OSDP: the reply to command N comes from address A
  --line-baud B          the rate the reader listens at (1200..115200 of the tool's list;
                         "02BA" changes it): when the terminal is set to another rate,
                         both sides hear only garbage, as on a real line

)") + LinkFaultHelpText() + QStringLiteral(R"(Identification messages
  --id-interval MS       send an identification message every MS milliseconds; the
                         schedule keeps its rate (messages a busy moment held up follow
                         at once)
  --id-delay MS          begin the schedule MS milliseconds after the start (default 0),
                         so that a tool can connect before the first message
  --id-count N           stop the schedule after N messages (default: no end)
  --id-cycle N           the scheduled messages carry N different identifications in
                         turn: message k (from 0) is the identification bytes plus k mod N,
                         added to their last bytes (default 1: always the same)
  --id-source S          identification source (TTagSource, default 5 MIFARE); sent as the
                         "0230" lookup value of that source
  --id-type T            identification type (default 0 RAW)
  --id-data HEX          identification bytes (default 04A1B2C3)
  --id-text TEXT         a text identification (type 128) instead
  --restart-line         announce "START " and the "0102" text when the reader starts
  The message follows the stored serial output format ("0501": prefix, source, type,
  number, suffix, CR LF); in OSDP it is raw card data (0x50) answering the next POLL.
  SIGUSR1 (or "id" on stdin) sends one message now, "id SOURCE TYPE HEX" on stdin one
  with that identification; SIGUSR2 (or "restart" on stdin) restarts the reader: it
  locks again and announces "START " (in OSDP as text answering the next POLL).
  "line TEXT" on stdin sends TEXT as it is, as a line of the reader's own (in OSDP as text
  answering the next POLL): an identification whose number is not whole hex bytes, say.

)") + BootHelpText() + ModuleHelpText() + QStringLiteral(R"(
Other
  --dump, --verbose      log every command received and every reply to stderr
                         ("< command", "> reply")
  -h, --help             this text

  Bytes that nobody reads from the terminal for a few seconds (sent while no tool had the
  port open) are thrown away, as they would be lost on an open line.
  Exit status: 0 after SIGTERM, SIGINT, SIGHUP, "quit" or --hangup-after; 1 when the
  terminal cannot be made; 2 for a bad command line.
)");
}

} // namespace readersim
