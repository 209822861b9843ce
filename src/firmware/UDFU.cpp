#include "firmware/UDFU.h"

#include "link/UComm.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"
#include "util/UTools.h"
#include "util/UWin1252.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

// ---------------------------------------------------------------- frames

uint8_t DfuLengthCode(int length)
{
    if (length < 0)
        length = 0;
    if (length & 0x08)
        length = (length & 0x30) + 16;
    return uint8_t(((length & 0x30) >> 1) | (length & 0x07));
}

int DfuCodeLength(uint8_t code) { return ((code & 0x18) << 1) | (code & 0x07); }

bool DfuLengthExact(int length) { return length >= 0 && length <= 55 && (length & 0x08) == 0; }

QByteArray BuildBootFrame(uint8_t command, const QByteArray &payload)
{
    if (payload.size() > DFU_MAX_PAYLOAD)
        return QByteArray();
    uint8_t buf[DFU_MAX_FRAME];
    int len = 0;
    buf[len++] = uint8_t(0xA0 + (command & 0x1F));
    buf[len++] = DfuLengthCode(int(payload.size()));
    for (char c : payload)
        buf[len++] = uint8_t(c);
    AppendCRC16(DFU_CRC_START, DFU_CRC_POLY, buf, len);
    return QByteArray(reinterpret_cast<const char *>(buf), len);
}

TDfuReceiver::TResult TDfuReceiver::Feed(uint8_t b)
{
    if (RxPtr < DFU_RX_SIZE)
        RxBuf[RxPtr] = b;
    if (RxPtr > 0 || (b & 0xE0) == 0xA0)
        ++RxPtr;
    if (RxPtr < 4 || RxPtr < DfuCodeLength(RxBuf[1]) + 4)
        return rxPending;
    const int len = std::min(RxPtr, DFU_RX_SIZE);
    FFrame = QByteArray(reinterpret_cast<const char *>(RxBuf), len);
    const int status = RxBuf[1] >> 5;
    const bool intact = CheckCRC16(DFU_CRC_START, DFU_CRC_POLY, RxBuf, len);
    RxPtr = 0;
    if (!intact)
        return rxGarbled;
    return status == 2 || status == 3 ? rxAccepted : rxRefused;
}

// ---------------------------------------------------------------- image file

std::array<uint8_t, 3> FamilyBytes(uint8_t readerType)
{
    switch (readerType) {
    case 1: case 2: case 9: case 10: return {0, 0, 2};
    case 3: case 4: return {0, 0, 3};
    default: return {0, 0, 0};
    }
}

int EmbeddedEntryOf(uint8_t readerType)
{
    switch (readerType) {
    case 9: return 0;
    case 10: return 1;
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 5;
    default: return -1;
    }
}

namespace {

// The record's bytes; false when a digit is not hexadecimal or one is left over.
bool RecordBytes(QStringView text, QByteArray &out)
{
    QString digits = text.toString();
    digits.remove(QStringLiteral("0x"), Qt::CaseInsensitive);
    digits.remove(QLatin1Char(' '));
    digits.remove(QLatin1Char('\t'));
    if (digits.size() % 2 != 0)
        return false;
    for (QChar c : digits)
        if (HexDigit(c) < 0)
            return false;
    out = HexToBytes(digits);
    return true;
}

} // namespace

bool TFirmwareImage::Parse(const QString &text, uint8_t readerType)
{
    *this = TFirmwareImage();
    const QStringList lines = text.split(QLatin1Char('\n'));
    const auto family = FamilyBytes(readerType);
    int lineNo = 0;
    int used = 0;
    auto fail = [&](const QString &why) {
        InvalidLine = lineNo;
        Fault = why;
        return false;
    };
    for (QString line : lines) {
        ++lineNo;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        ++used;
        const QChar mark = line.at(0);
        QByteArray bytes;
        if (mark == QLatin1Char('?')) {
            if (!RecordBytes(QStringView(line).mid(1), bytes))
                return fail(QStringLiteral("header record is not hexadecimal"));
            if (bytes.size() != 5)
                return fail(QStringLiteral("header record of %1 bytes").arg(bytes.size()));
            for (int i = 0; i < 3; ++i)
                if (uint8_t(bytes.at(i)) != family[size_t(i)])
                    return fail(QStringLiteral("family bytes of another reader"));
            HasHeader = true;
            for (int i = 0; i < 4; ++i)
                UnlockBytes[size_t(i)] = uint8_t(bytes.at(i));
            ModeByte = bytes.at(4) == 0 ? 1 : 0;
        } else if (mark == QLatin1Char('!')) {
            if (!RecordBytes(QStringView(line).mid(1), bytes))
                return fail(QStringLiteral("data record is not hexadecimal"));
            if (bytes.isEmpty() || bytes.size() > DFU_MAX_PAYLOAD)
                return fail(QStringLiteral("data record of %1 bytes").arg(bytes.size()));
            if (!DfuLengthExact(int(bytes.size())))
                return fail(QStringLiteral("data record of %1 bytes has no length code").arg(bytes.size()));
            Records.append(bytes);
            MyData.append(BytesToHex(bytes));
        } else {
            return fail(QStringLiteral("unknown record mark"));
        }
    }
    if (used == 0) {
        lineNo = 0;
        return fail(QStringLiteral("no records"));
    }
    return true;
}

bool ReadFirmwareText(const QString &path, QString &text)
{
    QFile f(path);
    // A firmware file is a few hundred kilobytes; a huge file is no firmware file.
    constexpr qint64 kMaxSize = 64LL * 1024 * 1024;
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly) || f.size() > kMaxSize)
        return false;
    text = FromWin1252(f.readAll());
    return true;
}

// ---------------------------------------------------------------- the update

const char *const TDfuEngine::kNoConnection = "Error: no connection";
const char *const TDfuEngine::kInvalidFile = "Invalid %1 firmware file";
const char *const TDfuEngine::kCommFailed = "Error: bootloader communication failed";
const char *const TDfuEngine::kCommFailed2 = "Error: bootloader communication failed (code 2)";
const char *const TDfuEngine::kUnlockFailed = "Error: failed to unlock bootloader";
const char *const TDfuEngine::kEraseFailed = "Error: failed to erase flash";
const char *const TDfuEngine::kCommFailed3 = "Error: bootloader communication failed (code 3)";
const char *const TDfuEngine::kRecordFailed = "Bootloader communication error (code 4-%1)";
const char *const TDfuEngine::kAborted = "Firmware update aborted";
const char *const TDfuEngine::kCompleted = "Download successfully completed";
const char *const TDfuEngine::kFlashIncomplete =
    "The reader's firmware is incomplete: the reader stays in its bootloader until an update completes. "
    "Run the update again.";
const char *const TDfuEngine::kInterrupted = "Firmware update interrupted";

TDfuEngine::TDfuEngine(TCommLink *link, QObject *parent) : QObject(parent), FLink(link) {}

TDfuEngine::~TDfuEngine() = default;

TCommLink *TDfuEngine::Link() const { return FLink ? FLink : CommLink(); }

void TDfuEngine::Pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void TDfuEngine::OnByte(uint8_t b)
{
    TCommLink *link = Link();
    const TDfuReceiver::TResult r = FRx.Feed(b);
    if (r == TDfuReceiver::rxPending || !link)
        return;
    link->AppendString(BytesToHex(FRx.Frame()), clLogPurple);
    link->SetBootMode(bmIDLE, 0, r);
}

bool TDfuEngine::SendBootCommand(uint8_t command, const QByteArray &payload)
{
    TCommLink *link = Link();
    if (!link)
        return false;
    const QByteArray frame = BuildBootFrame(command, payload);
    if (frame.isEmpty())
        return false;
    // A reply cut short by a time-out must not be completed by the bytes of the next one.
    FRx.Reset();
    if (link->TransmitBootCommand(frame, DFU_REPLY_TIMEOUT))
        return true;
    const int result = link->BootModeResult();
    FLastFailure = result == TDfuReceiver::rxRefused ? TDfuReceiver::rxRefused
                 : result == TDfuReceiver::rxGarbled ? TDfuReceiver::rxGarbled : TDfuReceiver::rxSilent;
    return false;
}

TDfuEngine::TOutcome TDfuEngine::Download(const std::function<bool(TFirmwareImage &)> &load)
{
    return Run(load, false);
}

TDfuEngine::TOutcome TDfuEngine::Recover(uint8_t readerType, const std::function<bool(TFirmwareImage &)> &load)
{
    if (FRunning)
        return dfuBusy;
    // The image is checked against the reader named, and the texts name it.
    ReaderType = readerType;
    return Run(load, true);
}

bool TDfuEngine::FindBootloader()
{
    TCommLink *link = Link();
    // A line at the wrong rate may have left the bootloader in the middle of a garbled frame:
    // a second sync at the same rate finds it waiting for a frame start again.
    for (int baud : {DFU_FAST_BAUD, DFU_SLOW_BAUD}) {
        if (!link->IsOpen())
            return false;
        link->SetBaudRate(baud);
        for (int attempt = 0; attempt < 2 && link->IsOpen() && !FCancel; ++attempt)
            if (SendBootCommand(bcSync))
                return true;
    }
    return false;
}

TDfuEngine::TOutcome TDfuEngine::Run(const std::function<bool(TFirmwareImage &)> &load, bool recover)
{
    if (FRunning)
        return dfuBusy;
    TCommLink *link = Link();
    FLastError.clear();
    FCancel = false;
    FInBootloader = false;
    FTouched = false;
    auto fail = [this](const QString &text) {
        FLastError = text;
        Prompts().MessageDlg(text, TMsgType::Error, mbOK);
        return dfuFailed;
    };
    if (!link || !link->IsOpen())
        return fail(QString::fromLatin1(kNoConnection));

    FRunning = true;
    struct TRunGuard {
        bool &flag;
        ~TRunGuard() { flag = false; }
    } runGuard{FRunning};

    const int oldBaud = link->BaudRate();
    TFirmwareImage image;
    if (!load || !load(image))
        return fail(QString::fromLatin1(kInvalidFile).arg(ModelName(ReaderType)));
    if (!recover && UnlockConfig && !UnlockConfig(true, true))
        return dfuCancelled;
    if (FCancel)
        return dfuInterrupted;

    link->StopPoll();
    Pause(SettleMs);

    const int total = int(image.Records.size());
    if (Progress)
        Progress(0, total);
    Prompts().SetBusy(true);

    if (!recover) {
        // The reader leaves its application for the bootloader on this word; it answers
        // nothing we could judge.
        const bool zenta = ReaderType == 9 || ReaderType == 10;
        link->TransmitCommand(zenta ? QStringLiteral("97RWUTEWD") : QStringLiteral("78RPBRPL"), 250, false);
        Pause(SettleMs);
        if (link->BaudRate() != DFU_SLOW_BAUD)
            link->SetBaudRate(DFU_SLOW_BAUD);
    }
    FInBootloader = true;

    const auto savedHook = link->Hooks.OnDfuReceive;
    link->Hooks.OnDfuReceive = [this](uint8_t b) { OnByte(b); };

    QString error;
    // Every step starts only when the one before succeeded and nobody asked to stop: between
    // two requests the bootloader waits for the next frame, so that is where the update can
    // end without leaving a request half sent.
    auto stop = [&] {
        if (FCancel && error.isEmpty())
            error = QString::fromLatin1(kInterrupted);
        return !error.isEmpty();
    };
    auto step = [&](uint8_t command, const QByteArray &payload, const char *text) {
        if (stop())
            return;
        if (!SendBootCommand(command, payload))
            error = QString::fromLatin1(text);
    };
    if (recover) {
        if (!stop() && !FindBootloader() && !stop())
            error = QString::fromLatin1(kCommFailed);
    } else {
        step(bcSync, {}, kCommFailed);
    }
    step(bcStart, QByteArray(1, char(1)), kCommFailed2);
    if (!stop() && link->IsOpen()) {
        SendBootCommand(bcBaudRate, QByteArray(1, char(DFU_FAST_RATE_INDEX)));
        FRx.Reset();
        link->SetBaudRate(DFU_FAST_BAUD);
        // A bootloader that cannot go faster goes on at 9600 baud.
        if (!SendBootCommand(bcSync) && link->IsOpen())
            link->SetBaudRate(DFU_SLOW_BAUD);
    }
    step(bcUnlock, QByteArray(reinterpret_cast<const char *>(image.UnlockBytes.data()), 4), kUnlockFailed);

    // From the erase on the reader's old firmware is gone, or may be. The bootloader keeps no
    // count of the records: after a request that went unanswered or whose answer came garbled
    // nobody knows whether it took effect, and sending the next record (or the same one again)
    // could leave a record missing or doubled in the flash. So such a request starts the image
    // again from the erase, a few times at most; only a clear refusal is sent again as it is.
    bool touched = false;  // the erase was carried out, or may have been
    int restarts = 0;
    auto unknownOutcome = [&](const QString &text) {
        if (!link->IsOpen() || FLastFailure == TDfuReceiver::rxRefused)
            return false;
        if (++restarts > DFU_MAX_RESTARTS) {
            error = text;
            return false;
        }
        link->AppendString(QStringLiteral("Bootloader state unknown: the update starts again at the erase (%1 of %2)")
                               .arg(restarts).arg(DFU_MAX_RESTARTS),
                           clLogRed);
        return true;
    };
    bool again = true;
    while (again && !stop()) {
        again = false;
        const bool erased = SendBootCommand(bcErase, QByteArray(1, char(0)));
        touched = touched || erased || FLastFailure != TDfuReceiver::rxRefused;
        FTouched = touched;
        if (!erased) {
            again = unknownOutcome(QString::fromLatin1(kEraseFailed));
            if (!again && error.isEmpty())
                error = QString::fromLatin1(kEraseFailed);
            continue;
        }
        if (stop())
            break;
        if (!SendBootCommand(bcMode, QByteArray(1, char(image.ModeByte)))) {
            again = unknownOutcome(QString::fromLatin1(kCommFailed3));
            if (!again && error.isEmpty())
                error = QString::fromLatin1(kCommFailed3);
            continue;
        }
        if (Progress)
            Progress(0, total);
        for (int i = 0; i < total && !stop() && !again; ++i) {
            int failures = 0;
            for (;;) {
                if (SendBootCommand(bcData, image.Records.at(i)))
                    break;
                const QString text = QString::fromLatin1(kRecordFailed).arg(i);
                link->AppendString(text, clLogRed);
                // A closed link cannot take the record however often it is asked.
                if (!link->IsOpen()) {
                    error = text;
                    break;
                }
                if (FLastFailure != TDfuReceiver::rxRefused) {
                    again = unknownOutcome(text);
                    break;
                }
                if (++failures < 3)
                    continue;
                Prompts().SetBusy(false);
                const int answer = Prompts().MessageDlg(text, TMsgType::Error, mbAbort | mbRetry);
                Prompts().SetBusy(true);
                if (answer != mrRetry) {
                    error = QString::fromLatin1(kAborted);
                    break;
                }
            }
            if (error.isEmpty() && !again && Progress)
                Progress(i + 1, total);
        }
    }
    const bool interrupted = error == QLatin1String(kInterrupted);
    if (!error.isEmpty() && touched && !interrupted)
        error += QStringLiteral("\r\r") + QString::fromLatin1(kFlashIncomplete);

    link->Hooks.OnDfuReceive = savedHook;
    if (link->BootMode() == bmDFU)
        link->SetBootMode(bmIDLE, 0, 1);
    Prompts().SetBusy(false);
    link->SetBaudRate(oldBaud);

    if (interrupted) {
        // Whoever stopped the update says what it left; no dialog waits for an answer.
        FLastError = error;
        return dfuInterrupted;
    }
    if (!error.isEmpty())
        return fail(error);

    FTouched = false;
    FInBootloader = false;
    link->CloseComm();
    Prompts().MessageDlg(QString::fromLatin1(kCompleted), TMsgType::Information, mbOK);
    Reconnect();
    if (Reconnected)
        Reconnected();
    return dfuSuccess;
}

void TDfuEngine::Reconnect()
{
    TCommLink *link = Link();
    // The reader starts its new firmware now and may not answer the first identification: it
    // is asked again for a few seconds before anybody is told that it does not answer.
    QElapsedTimer clock;
    clock.start();
    bool ok = link->OpenComm(false);
    while (!ok && link->IsOpen() && clock.elapsed() < DFU_RESTART_TIME) {
        Pause(250);
        ok = link->Identify(false);
    }
    if (ok)
        return;
    // Still no answer, or the port did not open: the way a connection is made by hand, with
    // the port dialog and the message.
    if (link->IsOpen())
        link->Identify(true);
    else
        link->OpenComm(true);
}
