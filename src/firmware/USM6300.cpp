/*
 * Runs the LEGIC module update as a chain of replies. Download checks the start, the image and the
 * version rule, hooks the link's line, byte and time-out callbacks, enters DS_GETHFSTATE, and then
 * only waits for FEnded or FFinished. Each Enter sends one command and starts a time-out. OnLine
 * advances on the reader's DONE, and OnFrame, fed byte by byte through TSM6300Receiver, advances
 * on the module's binary frames. Text steps set the reader's 13.56 MHz mode and its transparent
 * pass-through; frame steps drive the module's boot protocol block by block. After a failure,
 * Restore resets the module and puts the 13.56 MHz mode back.
 */
#include "firmware/USM6300.h"

#include "link/UComm.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"
#include "util/UTools.h"

using enum TSM6300DownloadState;

const char *const TSM6300Engine::kUpToDate = "LEGIC firmware already up to date";
const char *const TSM6300Engine::kNotSupported = "LEGIC firmware cannot be updated. Please update reader firmware";
const char *const TSM6300Engine::kStillTransparent =
    "Warning: the reader does not answer. It may still pass everything to its LEGIC module, with its 13.56 MHz "
    "technologies switched off.\rSwitch the reader off and on, connect again and check its 13.56 MHz settings "
    "(0420%1).";
const char *const TSM6300Engine::kHfOff =
    "Warning: the reader did not confirm that its 13.56 MHz technologies are switched on again (0420%1); it may "
    "read no 13.56 MHz cards.\rConnect again and send the configuration to the reader.";

// Processes each byte least significant bit first, starting from 0xFFFF, with no final inversion.
// SM6300Frame runs it over the length, command and data bytes.
uint16_t SM6300Crc(const uint8_t *buf, int len)
{
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < len; ++i) {
        crc ^= buf[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0x8408) : uint16_t(crc >> 1);
    }
    return crc;
}

QByteArray SM6300Frame(uint8_t command, const QByteArray &data)
{
    // Larger data is refused with an empty frame; 250 keeps the length byte at most 253 and the
    // whole frame at most 254 bytes.
    if (data.size() > 250)
        return QByteArray();
    QByteArray f;
    // The length byte counts what follows it: the command, the data and the two CRC bytes. Command
    // 0xE1 without data gives 03 E1 and the CRC, four bytes in all.
    f.append(char(data.size() + 3));
    f.append(char(command));
    f.append(data);
    const uint16_t crc = SM6300Crc(reinterpret_cast<const uint8_t *>(f.constData()), int(f.size()));
    // The CRC goes high byte first.
    f.append(char(crc >> 8));
    f.append(char(crc & 0xFF));
    return f;
}

TSM6300ImageInfo SM6300Inspect(const QByteArray &image)
{
    TSM6300ImageInfo info;
    const qint64 size = image.size();
    // A size at or beyond either limit leaves the result invalid.
    if (size <= SM6300_MIN_SIZE || size >= SM6300_MAX_SIZE)
        return info;
    const auto *p = reinterpret_cast<const uint8_t *>(image.constData());
    qint64 pos = 0;
    // Walks records made of a tag byte, a three-byte big-endian length and that many bytes; a
    // record of length 00 00 04 at 0 puts the next tag at 8.
    while (pos + 4 <= size) {
        const uint8_t tag = p[pos];
        const qint64 len = (qint64(p[pos + 1]) << 16) | (qint64(p[pos + 2]) << 8) | p[pos + 3];
        const qint64 data = pos + 4;
        // The data record ends the walk: its start becomes DataStart, where the upload begins, and
        // its length is not used. It needs at least one byte after its header to be valid.
        if (tag == SM6300_TAG_DATA) {
            if (data >= size)
                return info;
            info.Valid = true;
            info.DataStart = data;
            return info;
        }
        // A version record too short for its four bytes says nothing.
        if (tag == SM6300_TAG_VERSION && len >= 4 && data + 4 <= size)
            info.Version = (uint32_t(p[data]) << 24) | (uint32_t(p[data + 1]) << 16) | (uint32_t(p[data + 2]) << 8) | p[data + 3];
        // A length reaching past the image ends the loop through its condition, leaving the image
        // invalid.
        pos = data + len;
    }
    return info;
}

QString SM6300VersionText(uint32_t version)
{
    // Each byte is shown in hex without padding: 0x01020A03 gives "v1.2.A.3". toUpper also turns
    // the leading v into V, which replace() undoes.
    return QStringLiteral("v%1.%2.%3.%4")
        .arg((version >> 24) & 0xFF, 0, 16)
        .arg((version >> 16) & 0xFF, 0, 16)
        .arg((version >> 8) & 0xFF, 0, 16)
        .arg(version & 0xFF, 0, 16)
        .toUpper()
        .replace(QLatin1Char('V'), QLatin1Char('v'));
}

bool TSM6300Receiver::Feed(uint8_t b)
{
    if (rx_ptr < 256)
        rx_buf[rx_ptr] = b;
    // A length below 3 cannot start a frame: such a byte is dropped.
    if (rx_ptr > 0 || b >= 3)
        ++rx_ptr;
    // A frame is complete when the count passes its length byte, so length 3 completes at the
    // fourth byte. A dropped byte leaves rx_ptr at 0, so the check fails.
    if (rx_ptr == 0 || rx_ptr <= rx_buf[0])
        return false;
    // Copies the frame out and starts counting the next one.
    FFrame = QByteArray(reinterpret_cast<const char *>(rx_buf), rx_ptr);
    rx_ptr = 0;
    return true;
}

TSM6300Engine::TSM6300Engine(TCommLink *link, QObject *parent) : TModuleUpdateBase(link, parent) {}

TSM6300Engine::~TSM6300Engine()
{
    // The hooks capture this engine; clearing them while an update runs stops the link from
    // calling into it after destruction.
    TCommLink *link = Link();
    if (FRunning && link) {
        link->Hooks.OnSM6300Receive = nullptr;
        link->Hooks.OnSM6300ReceiveByte = nullptr;
        link->Hooks.OnSM6300Timeout = nullptr;
    }
}

QString TSM6300Engine::EndText(int code) const
{
    switch (code) {
    case mcSuccess:
        return QString::fromLatin1(kCompleted);
    case mcUpToDate:
        return QString::fromLatin1(kUpToDate);
    case mcNotSupported:
        return QString::fromLatin1(kNotSupported);
    default:
        return QString();
    }
}

void TSM6300Engine::Updated()
{
    LegicModuleOk = true;
    LegicVersion = MyVersion;
}

void TSM6300Engine::SetIdle() { FDownloadState = DS_IDLE; }

QString TSM6300Engine::Refusal() const { return ModuleUpdateRefusal(2, Link()); }

void TSM6300Engine::SendText(const QString &cmd)
{
    TCommLink *link = Link();
    // Text commands go out in boot mode bmSM6300, where replies arrive as lines through OnLine;
    // each waits up to 500 ms.
    link->SetBootMode(bmSM6300, 0, 0);
    // A failed transmit ends the update only when the link closed too; otherwise the time-out
    // decides.
    if (!link->TransmitCommand(cmd, 0, false) && !link->IsOpen()) {
        End(mcFailed);
        return;
    }
    link->StartTimeout(500, false);
}

void TSM6300Engine::SendFrame(const QByteArray &frame)
{
    TCommLink *link = Link();
    link->SetBootMode(bmSM6300_TRANSPARENT, 0, 0);
    // Starts the receiver afresh, so leftover bytes are not counted into the reply to this frame.
    FRx.Reset();
    link->AppendString(BytesToHex(frame), clLogFuchsia);
    if (!link->WriteRaw(frame)) {
        End(mcFailed);
        return;
    }
    link->StartTimeout(1000, false);
}

bool TSM6300Engine::SendBlock()
{
    const QByteArray block = FImage.mid(FDownloadIndex, SM6300_BLOCK);
    // The module's OK status, not the image's end, ends the upload; running out of full blocks
    // before that fails with code 2.
    if (block.size() != SM6300_BLOCK) {
        End(mcFailed);
        return false;
    }
    // Moves the index before sending, so the progress Enter reports already counts this block.
    FDownloadIndex += SM6300_BLOCK;
    SendFrame(SM6300Frame(0xE2, block));
    return !FEnded;
}

void TSM6300Engine::Enter(TSM6300DownloadState state)
{
    // A reply that arrives after the end sends nothing.
    if (FEnded)
        return;
    FDownloadState = state;
    switch (state) {
    case DS_GETHFSTATE:
        // The fallback mode when the reader's reply carries none; it is restored as "042030".
        FOpMode = 0x30;
        SendText(QStringLiteral("0420"));
        break;
    case DS_STOP:
        // Set before the command goes out, so any failure from here on has Restore send the mode
        // back.
        FHfChanged = true;
        SendText(QStringLiteral("042000"));
        break;
    case DS_SETTRANSPARENT:
        // Set before the command, so Restore resets the module even when this step fails.
        FTransparent = true;
        SendText(QStringLiteral("01C0E00501"));
        break;
    case DS_STARTBOOT:
        SendFrame(SM6300Frame(0xE1));
        break;
    case DS_UPDATE:
        SendBlock();
        break;
    case DS_RESET:
        SendFrame(SM6300Frame(0x00, QByteArray(1, char(1))));
        break;
    case DS_SETHFSTATE:
        Link()->SetBootMode(bmSM6300, 0, 0);
        // The module starts its new firmware before the reader may talk to it again.
        Pause(SettleMs);
        if (FEnded)
            return;
        // Sends the mode read at DS_GETHFSTATE back, 0x30 giving "042030".
        SendText(QStringLiteral("0420%1").arg(FOpMode, 2, 16, QLatin1Char('0')).toUpper());
        break;
    case DS_FINISH:
        // FFinished ends Download's wait, after which Download reports success.
        FFinished = true;
        break;
    default:
        break;
    }
    if (FEnded)
        return;
    // Progress is the state's number plus the index, against Download's maximum of the image size
    // plus 8.
    SetProgress(int(state) + FDownloadIndex);
    Changed();
}

void TSM6300Engine::OnLine(const QString &line)
{
    TCommLink *link = Link();
    // During Restore only DONE counts, as the sign that the mode command was taken.
    if (FRestoring) {
        if (line == QLatin1String("DONE"))
            FRestored = true;
        return;
    }
    // The reply to "0420" carries the mode as two hex digits, "042030" giving 0x30.
    if (FDownloadState == DS_GETHFSTATE && line.startsWith(QLatin1String("0420")) && line.size() >= 6) {
        bool ok = false;
        const int mode = line.mid(4, 2).toInt(&ok, 16);
        if (ok)
            FOpMode = uint8_t(mode);
    }
    if (line != QLatin1String("DONE"))
        return;
    switch (FDownloadState) {
    case DS_GETHFSTATE:
    case DS_STOP:
    case DS_SETTRANSPARENT:
    case DS_SETHFSTATE:
        link->StopTimeout();
        // The DONE of a text step moves to the state that follows it in TSM6300DownloadState;
        // Enter runs inside this handler and sends the next command at once.
        Enter(TSM6300DownloadState(int(FDownloadState) + 1));
        break;
    default:
        break;
    }
}

void TSM6300Engine::OnReceiveByte(uint8_t b)
{
    if (!FRx.Feed(b))
        return;
    OnFrame(FRx.Frame());
}

void TSM6300Engine::OnFrame(const QByteArray &frame)
{
    TCommLink *link = Link();
    if (link)
        link->AppendString(BytesToHex(frame), clLogPurple);
    if (frame.size() < 3)
        return;
    // After the length byte, a frame carries the command at index 1 and the status at index 2.
    const uint8_t command = uint8_t(frame.at(1));
    const uint8_t status = uint8_t(frame.at(2));
    // During Restore only the reset's answer (command 0x00) counts.
    if (FRestoring) {
        if (command == 0x00)
            FRestored = true;
        return;
    }
    switch (FDownloadState) {
    case DS_STARTBOOT:
        if (command != 0xE1)
            break;
        link->StopTimeout();
        // Any other status ends the update as failed.
        if (status == SM6300_STATUS_OK)
            Enter(DS_UPDATE);
        else
            End(mcFailed);
        break;
    case DS_UPDATE:
        // OK answers the last block and NEXT asks for the next one; any other status leaves the
        // time-out running, which then ends the update with code 1.
        if (status == SM6300_STATUS_OK) {
            link->StopTimeout();
            Enter(DS_RESET);
        } else if (status == SM6300_STATUS_NEXT) {
            link->StopTimeout();
            Enter(DS_UPDATE);
        }
        break;
    case DS_RESET:
        if (command == 0x00) {
            link->StopTimeout();
            // The module restarts and the reader with it leaves its transparent mode.
            FTransparent = false;
            Enter(DS_SETHFSTATE);
        }
        break;
    default:
        break;
    }
}

void TSM6300Engine::OnTimeout()
{
    if (FRestoring) {
        // During Restore a time-out only ends the current restore wait.
        FRestoreTimedOut = true;
        return;
    }
    // Outside an update a late time-out is ignored.
    if (FDownloadState == DS_IDLE)
        return;
    // There is no Ignore: a time-out always ends with code 1, after an OK message when
    // interactive.
    if (!Automatic) {
        Prompts().SetBusy(false);
        Prompts().MessageDlg(QString::fromLatin1(kTimeout), TMsgType::Error, mbOK);
    }
    End(mcTimeout);
}

int TSM6300Engine::Download(const TModuleImage &image)
{
    // WaitFor keeps the event loop turning, so a second call during a running update gets code 2
    // and leaves the running one untouched.
    if (FRunning)
        return mcFailed;
    FEnded = false;
    FFinished = false;
    FLastMessage.clear();
    FLastCode = -1;
    AutoRC = 0;
    // An unloaded image gives a default TSM6300ImageInfo, which fails the start check as an
    // invalid image.
    const TSM6300ImageInfo info = image.Loaded ? SM6300Inspect(image.Data) : TSM6300ImageInfo();
    if (!CheckStart(info.Valid))
        return mcFailed;
    TCommLink *link = Link();
    FRunning = true;
    struct TRunGuard {
        TSM6300Engine *e;
        ~TRunGuard()
        {
            e->FRunning = false;
            if (TCommLink *l = e->Link()) {
                l->Hooks.OnSM6300Receive = nullptr;
                l->Hooks.OnSM6300ReceiveByte = nullptr;
                l->Hooks.OnSM6300Timeout = nullptr;
            }
        }
    } guard{this};

    FImage = image.Data;
    MyVersion = info.Version;
    // The upload starts at the data record, not at the image's start.
    FDownloadIndex = info.DataStart;
    FProgressMax = FImage.size() + 8;
    SetProgress(0);
    // A false result means either the update ended with code 21 or the person declined a
    // downgrade, which returns -1.
    if (!VersionRule(LegicModuleOk, LegicVersion, MyVersion))
        return FEnded ? FLastCode : -1;

    link->Hooks.OnSM6300Receive = [this](const QString &line) { OnLine(line); };
    link->Hooks.OnSM6300ReceiveByte = [this](uint8_t b) { OnReceiveByte(b); };
    link->Hooks.OnSM6300Timeout = [this] { OnTimeout(); };
    link->StopPoll();
    Prompts().SetBusy(true);

    // Each step is entered from the reply handlers; this wait only watches for the end.
    FHfChanged = false;
    // Both flags start false, so Restore undoes only what this run changed.
    FTransparent = false;
    Enter(DS_GETHFSTATE);
    // WaitFor returns false only when the link closed.
    if (!WaitFor([this] { return FEnded || FFinished; }))
        End(mcFailed);
    if (!FEnded) {
        SetProgress(FProgressMax);
        End(mcSuccess);
        return FLastCode;
    }
    // Every failed end, time-outs included, reaches Restore.
    Restore();
    return FLastCode;
}

bool TSM6300Engine::RestoreStep(const std::function<void()> &send)
{
    TCommLink *link = Link();
    if (!link || !link->IsOpen())
        return false;
    // FRestoring turns OnLine, OnFrame and OnTimeout into flag setters, so the restore waits never
    // advance or end the update.
    FRestoring = true;
    FRestored = false;
    FRestoreTimedOut = false;
    send();
    // A closed link also ends this wait, with FRestored false.
    WaitFor([this] { return FRestored || FRestoreTimedOut; });
    FRestoring = false;
    if (link->IsOpen()) {
        link->StopTimeout();
        link->SetBootMode(bmIDLE, 0, FLastCode);
    }
    return FRestored;
}

void TSM6300Engine::Restore()
{
    const QString mode = QStringLiteral("%1").arg(FOpMode, 2, 16, QLatin1Char('0')).toUpper();
    TCommLink *link = Link();
    if (FTransparent) {
        // Nothing but the module's reset ends the transparent mode; a module in the middle of
        // its boot protocol takes it as well.
        const bool reset = RestoreStep([this, link] {
            link->SetBootMode(bmSM6300_TRANSPARENT, 0, 0);
            FRx.Reset();
            const QByteArray frame = SM6300Frame(0x00, QByteArray(1, char(1)));
            link->AppendString(BytesToHex(frame), clLogFuchsia);
            if (link->WriteRaw(frame))
                link->StartTimeout(1000, false);
            else
                FRestoreTimedOut = true;
        });
        // Without the reset's answer the mode is not attempted; the person gets kStillTransparent
        // with the mode, for example "042030".
        if (!reset) {
            ReportState(QString::fromLatin1(kStillTransparent).arg(mode));
            return;
        }
        FTransparent = false;
        // The module restarts after the reset and needs the same pause as after the update.
        Pause(SettleMs);
    }
    // Nothing more to do when the run never reached DS_STOP.
    if (!FHfChanged)
        return;
    bool ok = false;
    // Two tries at most, stopping early once the link has closed.
    for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
        ok = RestoreStep([this, link, &mode] {
            link->SetBootMode(bmSM6300, 0, 0);
            if (link->TransmitCommand(QStringLiteral("0420") + mode, 0, false) || link->IsOpen())
                link->StartTimeout(1000, false);
            else
                FRestoreTimedOut = true;
        });
        if (!link || !link->IsOpen())
            break;
    }
    if (!ok) {
        // kHfOff names the command to send by hand, mode 0x30 giving "042030".
        ReportState(QString::fromLatin1(kHfOff).arg(mode));
        return;
    }
    FHfChanged = false;
    link->AppendString(QStringLiteral("13.56 MHz technologies restored (0420%1)").arg(mode), clLogOlive);
}
