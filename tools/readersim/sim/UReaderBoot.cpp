/*
 * Plays the reader's bootloader. Enter or EnterStuck resets its state. receive collects bytes into
 * frames that begin with A0..BF, and handleFrame checks each frame, applies it (unlock, erase,
 * records, rate) and has reply build a four-byte answer with a due time. schedule, armTimer and
 * flush hold the answers in FQueue and send each one when it is due, through a Linux timer file or
 * a precise QTimer; a new rate takes hold only after the answer that announced it is out. The idle
 * timer, or the first non-frame input after a complete image, calls leave, which reports the
 * records and emits finished.
 */
#include "sim/UReaderBoot.h"

#include <QSocketNotifier>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>
#endif

namespace {

// Status values for the top three bits of a reply's second byte: 0x20 means refused and 0x40 means
// accepted, both with length code 0.
constexpr int kStatusRefused = 1;
constexpr int kStatusAccepted = 2;
// The largest payload that command 3 accepts as one record; longer ones are refused.
constexpr int kMaxRecord = 54;
// Indexed by the one payload byte of command 7, which must be 0..6; for example, index 4 asks for
// 38400.
const int kRates[] = {1200, 2400, 9600, 19200, 38400, 57600, 115200};

// The family bytes a reader type's images carry.
QByteArray FamilyOf(uint8_t type)
{
    // Unlock (command 4) passes only when its first three payload bytes equal these; for example,
    // type 3 needs 00 00 03 followed by any fourth byte.
    switch (type) {
    case 1: case 2: case 9: case 10: return QByteArray::fromHex("000002");
    case 3: case 4: return QByteArray::fromHex("000003");
    default: return QByteArray::fromHex("000000");
    }
}

} // namespace

TReaderBoot::TReaderBoot(const TBootOptions &options, uint8_t readerType, QObject *parent)
    : QObject(parent), FOptions(options), FType(readerType)
{
    FClock.start();
    FIdle.setSingleShot(true);
    // Fires IdleMs after the last input or entry, and does nothing while replies are still queued.
    connect(&FIdle, &QTimer::timeout, this, [this] {
        // An intact application is started again when the tool goes quiet; after an erase only
        // a complete new image is.
        if (FActive && ((!FErased && !FNoApplication) || Complete()) && FQueue.isEmpty())
            leave(QByteArray());
    });
    FFallback.setSingleShot(true);
    // The precise type keeps the fallback to millisecond accuracy instead of a coarse timer's
    // tolerance.
    FFallback.setTimerType(Qt::PreciseTimer);
    connect(&FFallback, &QTimer::timeout, this, &TReaderBoot::flush);
#ifdef Q_OS_LINUX
    FTimerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (FTimerFd >= 0) {
        FTimerNotifier = std::make_unique<QSocketNotifier>(FTimerFd, QSocketNotifier::Read);
        // The timer file stays readable until its expiration count is read, so the read drains it;
        // without that read, the notifier would fire again at once. flush then sends what is due
        // and rearms the timer.
        connect(FTimerNotifier.get(), &QSocketNotifier::activated, this, [this] {
            uint64_t expirations = 0;
            (void)!::read(FTimerFd, &expirations, sizeof expirations);
            flush();
        });
    }
#endif
}

TReaderBoot::~TReaderBoot()
{
    // The notifier goes first, so it never watches a descriptor that has already been closed.
    FTimerNotifier.reset();
#ifdef Q_OS_LINUX
    if (FTimerFd >= 0)
        ::close(FTimerFd);
#endif
}

QString TReaderBoot::EntryWord(uint8_t readerType)
{
    return readerType == 9 || readerType == 10 ? QStringLiteral("97RWUTEWD") : QStringLiteral("78RPBRPL");
}

uint16_t TReaderBoot::Crc(const QByteArray &bytes)
{
    uint16_t crc = 0xFFFF;
    for (char ch : bytes) {
        crc ^= uint16_t(uint8_t(ch)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

// Length code bits 3..4 become length bits 4..5, and bits 0..2 stay. Code 0x09 gives 16 | 1 = 17
// payload bytes and a 21-byte frame, and CodeOfLength(17) gives 0x09 back. The largest code, 0x1F,
// gives 55.
int TReaderBoot::LengthOfCode(uint8_t code) { return ((code & 0x18) << 1) | (code & 0x07); }

uint8_t TReaderBoot::CodeOfLength(int length) { return uint8_t(((length & 0x30) >> 1) | (length & 0x07)); }

void TReaderBoot::Enter()
{
    // Every entry starts over at 9600 baud with no unlock, no erase and no records, whatever the
    // previous session reached.
    FActive = true;
    FRate = 9600;
    FBuf.clear();
    FFirstByteNs = -1;
    FRequests = 0;
    FUnlocked = false;
    FErased = false;
    FNoApplication = false;
    FRecords.clear();
    FQueue.clear();
    emit logLine(QStringLiteral("(bootloader started, 9600 baud)"));
    FIdle.start(FOptions.IdleMs);
}

void TReaderBoot::EnterStuck()
{
    Enter();
    FNoApplication = true;
    emit logLine(QStringLiteral("(no application: the bootloader waits for a new image)"));
}

bool TReaderBoot::mismatch() const
{
    // A missing TerminalBaud callback, or one that returns 0, counts as matching.
    if (!TerminalBaud)
        return false;
    const int terminal = TerminalBaud();
    return terminal > 0 && terminal != FRate;
}

void TReaderBoot::receive(const QByteArray &bytes)
{
    if (!FActive || bytes.isEmpty())
        return;
    // Any input, even garbage, restarts the quiet time.
    FIdle.start(FOptions.IdleMs);
    const bool garbled = mismatch();
    // After a complete update whatever is not a frame is the tool talking to the application.
    if (Complete() && FBuf.isEmpty() && (garbled || (uint8_t(bytes.at(0)) & 0xE0) != 0xA0)) {
        leave(bytes);
        return;
    }
    // A rate mismatch drops the whole chunk, so none of its bytes can become part of a frame.
    if (garbled) {
        emit logLine(QStringLiteral("(bootloader at %1 baud hears garbage from a line at %2 baud)").arg(FRate).arg(TerminalBaud()));
        return;
    }
    const qint64 now = FClock.nsecsElapsed();
    for (char c : bytes) {
        // Bytes before a frame start (top three bits 101, that is 0xA0..0xBF) are skipped. A
        // frame's time comes from the chunk that brought its first byte.
        if (FBuf.isEmpty()) {
            if ((uint8_t(c) & 0xE0) != 0xA0)
                continue;
            FFirstByteNs = now;
        }
        FBuf.append(c);
        // A frame is complete once it holds the header, payload and CRC, which is the length
        // code's length plus four; for example, 21 bytes for code 0x09.
        if (FBuf.size() >= 2 && FBuf.size() == LengthOfCode(uint8_t(FBuf.at(1)) & 0x1F) + 4) {
            const QByteArray frame = FBuf;
            FBuf.clear();
            handleFrame(frame, FFirstByteNs);
        }
    }
}

void TReaderBoot::handleFrame(const QByteArray &frame, qint64 firstByteNs)
{
    // Every frame counts, even one with a bad CRC, so the request numbers in the options match the
    // frames the tool sent.
    const int n = ++FRequests;
    const uint8_t command = uint8_t(frame.at(0)) & 0x1F;
    const QByteArray payload = frame.mid(2, frame.size() - 4);
    const uint16_t crc = Crc(frame.left(frame.size() - 2));
    const bool crcOk = uint8_t(frame.at(frame.size() - 2)) == (crc >> 8) && uint8_t(frame.at(frame.size() - 1)) == (crc & 0xFF);
    emit logLine(QStringLiteral("< boot %1: command %2, %3 bytes%4")
                     .arg(n).arg(command).arg(payload.size()).arg(crcOk ? QString() : QStringLiteral(", bad CRC")));
    // A silent request changes nothing and gets no reply. A lost reply, by contrast, is decided
    // only after the request has taken effect.
    if (FOptions.Silent.contains(n)) {
        emit logLine(QStringLiteral("(bootloader request %1 left unanswered)").arg(n));
        return;
    }
    // The CRC must check and the request's status bits (the top three of the second byte) must be
    // zero before any command is looked at.
    bool ok = crcOk && (uint8_t(frame.at(1)) >> 5) == 0 && !FOptions.Refuse.contains(n) && !FOptions.RefuseCommands.contains(command);
    int newRate = 0;
    if (ok) {
        switch (command) {
        case 0:
            ok = payload.isEmpty();
            break;
        case 2:
            ok = payload == QByteArray(1, char(1));
            break;
        case 7:
            ok = payload.size() == 1 && uint8_t(payload.at(0)) < 7;
            if (ok && !FOptions.NoFast)
                newRate = kRates[uint8_t(payload.at(0))];
            break;
        case 4:
            ok = payload.size() == 4 && payload.left(3) == FamilyOf(FType);
            // Assigned either way, so a failed unlock also withdraws an earlier one; erase depends
            // on it.
            FUnlocked = ok;
            break;
        case 5:
            ok = FUnlocked && payload == QByteArray(1, char(0));
            if (ok) {
                // An erase drops any earlier records, so a repeated erase starts the image over.
                FErased = true;
                FRecords.clear();
            }
            break;
        case 6:
            ok = FErased && payload.size() == 1 && uint8_t(payload.at(0)) <= 1;
            break;
        case 3:
            ok = FErased && !payload.isEmpty() && payload.size() <= kMaxRecord;
            if (ok)
                FRecords.append(payload);
            break;
        default:
            ok = false;
            break;
        }
    }
    // When the reply is lost, no entry is queued, so a rate asked for by command 7 never takes
    // effect.
    if (lostReply(n))
        return;
    reply(command, ok, int(frame.size()), firstByteNs);
    // The new rate holds once the reply has left at the old one.
    if (newRate > 0 && !FQueue.isEmpty())
        FQueue.last().NewRate = newRate;
}

bool TReaderBoot::lostReply(int request)
{
    // The request took effect (a record is in the flash), but its answer is lost on the line:
    // the tool cannot tell this from a request that never arrived.
    if (!FOptions.LostReply.contains(request))
        return false;
    emit logLine(QStringLiteral("(reply to bootloader request %1 lost after it was carried out)").arg(request));
    return true;
}

void TReaderBoot::reply(uint8_t command, bool accepted, int requestBytes, qint64 firstByteNs)
{
    QByteArray r;
    r.append(char(0xA0 | command));
    r.append(char(((accepted ? kStatusAccepted : kStatusRefused) << 5) | CodeOfLength(0)));
    const uint16_t crc = Crc(r);
    r.append(char(crc >> 8));
    r.append(char(crc & 0xFF));
    // Keyed on FRequests, the number of the request being answered; only the low CRC byte is
    // flipped, with 0x5A.
    if (FOptions.BadCrc.contains(FRequests)) {
        emit logLine(QStringLiteral("(CRC of bootloader reply %1 spoilt)").arg(FRequests));
        r[r.size() - 1] = char(r.at(r.size() - 1) ^ 0x5A);
    }
    emit logLine(QStringLiteral("> boot %1 %2").arg(FRequests).arg(accepted ? QStringLiteral("accepted") : QStringLiteral("refused")));
    qint64 due = FClock.nsecsElapsed();
    // The reply is due once the request and the reply would both have crossed the line, counted
    // from the request's first byte. For example, 21 request bytes plus 4 reply bytes at 9600 baud
    // make 250 bits, about 26 ms.
    if (FOptions.Pacing) {
        // The request crossed the line first, then the reply: 10 bits a byte at the current rate.
        const qint64 wire = qint64(requestBytes + r.size()) * 10 * 1000000000LL / FRate;
        due = std::max(due, firstByteNs + wire);
    }
    schedule(due, r);
}

void TReaderBoot::schedule(qint64 dueNs, const QByteArray &bytes)
{
    FQueue.append(TDue{dueNs, bytes, 0});
    armTimer();
}

void TReaderBoot::armTimer()
{
    if (FQueue.isEmpty())
        return;
    // Only the head of the queue is timed; flush sends every due entry and then rearms for the
    // rest.
    const qint64 wait = std::max<qint64>(0, FQueue.first().Ns - FClock.nsecsElapsed());
#ifdef Q_OS_LINUX
    if (FTimerFd >= 0) {
        // Never from inside the tool's own write: at least one pass of the event loop.
        const qint64 ns = std::max<qint64>(wait, 1000);
        // A zero it_interval makes the timer fire once, and the relative value replaces any
        // earlier setting.
        itimerspec timer{};
        timer.it_value.tv_sec = time_t(ns / 1000000000LL);
        timer.it_value.tv_nsec = long(ns % 1000000000LL);
        ::timerfd_settime(FTimerFd, 0, &timer, nullptr);
        return;
    }
#endif
    // Rounded up to whole milliseconds, so a wait of 1.5 ms becomes 2.
    FFallback.start(int((wait + 999999) / 1000000));
}

void TReaderBoot::flush()
{
    const qint64 now = FClock.nsecsElapsed();
    // Sends every entry that is due now, in queue order, switching the rate after an entry's bytes
    // have gone out.
    while (!FQueue.isEmpty() && FQueue.first().Ns <= now) {
        const TDue d = FQueue.takeFirst();
        emit transmit(d.Bytes);
        if (d.NewRate > 0) {
            FRate = d.NewRate;
            emit logLine(QStringLiteral("(bootloader now at %1 baud)").arg(FRate));
        }
    }
    armTimer();
}

void TReaderBoot::leave(const QByteArray &input)
{
    // Marked inactive first, so receive ignores any further input until Enter is called again.
    FActive = false;
    FIdle.stop();
    const bool complete = Complete();
    emit logLine(QStringLiteral("bootloader: %1, %2").arg(Report(), complete ? QStringLiteral("new firmware started")
                                                                             : QStringLiteral("application started unchanged")));
    emit finished(complete, input);
}

QByteArray TReaderBoot::DigestOf(const QList<QByteArray> &records)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QByteArray &r : records) {
        // The length byte in front of each record keeps different splits of the same bytes apart:
        // records "AB","C" and "A","BC" give different digests.
        h.addData(QByteArray(1, char(r.size())));
        h.addData(r);
    }
    return h.result();
}

QByteArray TReaderBoot::Digest() const { return DigestOf(FRecords); }

QString TReaderBoot::Report() const
{
    return QStringLiteral("%1 records, digest %2").arg(FRecords.size()).arg(QString::fromLatin1(Digest().toHex().toUpper()));
}

// ---------------------------------------------------------------- command line

namespace readersim {

namespace {

bool NumberList(const QString &v, QSet<int> &field, int min, int max)
{
    // Values join the set already there, so a repeated option adds numbers. An entry that fails
    // returns false, but entries earlier in the same list have already been inserted.
    const QStringList parts = v.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    for (const QString &p : parts) {
        bool ok = false;
        const int n = p.trimmed().toInt(&ok, 0);
        if (!ok || n < min || n > max)
            return false;
        field.insert(n);
    }
    return true;
}

} // namespace

QMap<QString, std::function<bool(const QString &)>> BootValueOptions(TBootOptions &o)
{
    return {
        {"boot-refuse", [&o](const QString &v) { return NumberList(v, o.Refuse, 1, 1000000000); }},
        {"boot-silent", [&o](const QString &v) { return NumberList(v, o.Silent, 1, 1000000000); }},
        {"boot-bad-crc", [&o](const QString &v) { return NumberList(v, o.BadCrc, 1, 1000000000); }},
        {"boot-refuse-command", [&o](const QString &v) { return NumberList(v, o.RefuseCommands, 0, 31); }},
        {"boot-version", [&o](const QString &v) {
             bool ok = false;
             const int n = v.trimmed().toInt(&ok, 0);
             if (!ok || n < 0 || n > 0xFFF)
                 return false;
             o.Version = n;
             return true;
         }},
        {"boot-lost-reply", [&o](const QString &v) { return NumberList(v, o.LostReply, 1, 1000000000); }},
        {"boot-start-ms", [&o](const QString &v) {
             bool ok = false;
             // Base 10 here, so leading zeros stay decimal.
             const int n = v.trimmed().toInt(&ok, 10);
             if (!ok || n < 0 || n > 600000)
                 return false;
             o.StartMs = n;
             return true;
         }},
        {"boot-image-records", [&o](const QString &v) {
             bool ok = false;
             const int n = v.trimmed().toInt(&ok, 10);
             if (!ok || n < 1 || n > 10000000)
                 return false;
             o.ImageRecords = n;
             return true;
         }},
        {"boot-idle", [&o](const QString &v) {
             bool ok = false;
             const int n = v.trimmed().toInt(&ok, 10);
             if (!ok || n < 10 || n > 600000)
                 return false;
             o.IdleMs = n;
             return true;
         }},
    };
}

QMap<QString, bool *> BootSwitches(TBootOptions &o)
{
    return {{"boot-no-fast", &o.NoFast}, {"boot-pacing", &o.Pacing}, {"boot-stuck", &o.Stuck}};
}

QString BootHelpText()
{
    return QStringLiteral(
R"(Bootloader
  The unlocked reader starts its bootloader on the line "97RWUTEWD" (types 9 and 10) or
  "78RPBRPL" (the others); in OSDP the word comes whole as text in a manufacturer command
  with code 0000. The bootloader starts at 9600 baud and takes frames: A0 + command, status
  (0) and length code, payload, CRC-16/CCITT-FALSE (high byte first); it answers A0 + command,
  status 2 (accepted) or 1 (refused) with length 0. Commands: 0 sync, 2 start (01), 7 rate
  (index 0..6 of 1200..115200; the reply leaves at the old rate), 4 unlock (the family bytes of
  the type and one more), 5 erase (00), 6 mode (00 or 01), 3 one data record (1..54 bytes).
  Each reply leaves when request and reply would have crossed the line at the current rate.
  After a complete update (erase and records) the first bytes that are no frame, or a quiet
  line, start the new firmware; an application that was never erased starts again when the
  line goes quiet. On leaving, the record count and a SHA-256 digest (each record as a length
  byte and its bytes) go to stderr ("bootloader: N records, digest HEX").
  --boot-refuse N[,N...]   refuse bootloader request N (counted from 1 since it started)
  --boot-silent N[,N...]   leave request N unanswered
  --boot-bad-crc N[,N...]  answer request N with a CRC that does not check
  --boot-lost-reply N[,N...]  carry out request N but lose its reply (a record is written)
  --boot-refuse-command C  refuse every request with command C (0..31); repeatable
  --boot-no-fast           answer command 7 but stay at 9600 baud
  --boot-version V         firmware version after a complete update (default: unchanged)
  --boot-pacing=0|1        answer at the speed of the line (default 1)
  --boot-idle MS           quiet time before the application starts (default 500)
  --boot-start-ms MS       the new firmware hears nothing for MS after it started (default 0)
  --boot-image-records N   an image is whole with N records only; fewer leave the reader in
                           its bootloader (default: any number)
  --boot-stuck             start in the bootloader at 9600 baud with no application, as after
                           a power loss during an update: only a complete image ends it
)");
}

} // namespace readersim
