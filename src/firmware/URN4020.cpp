/*
 * Runs the Bluetooth module update as one blocking call that turns the event loop while it waits.
 * Download checks the start and the version rule, hooks OnLine and OnTimeout into the link, and
 * runs Sequence. Sequence sends each preparation command through Step, which waits until OnLine
 * sees the expected reply line or OnTimeout fires. Upload then writes the image as 040D data
 * lines, one per DONE reply. OnLine, OnTimeout and the waits share the flags FExpect, FGot,
 * FTimedOut and FIgnored. After a failure, Restore sends the saved operating mode back to the
 * module.
 */
#include "firmware/URN4020.h"

#include "link/UComm.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"

#include <QFileInfo>

using enum TRN4020DownloadState;

const char *const TRN4020Engine::kUpToDate = "Bluetooth module firmware already up to date";
const char *const TRN4020Engine::kNotSupported = "Bluetooth module firmware cannot be updated. Please update reader firmware";
const char *const TRN4020Engine::kModuleOff =
    "Warning: the reader did not confirm that its Bluetooth module is switched on again (0400%1); it may stay "
    "off.\rSwitch the reader off and on, connect again and run the update again.";

// Reads hex digits from the start of `text` and stops at the first other character: "133.bin"
// gives 0x133 (307), and text without a leading hex digit gives 0.
static int LeadingHex(const QString &text)
{
    int value = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int d;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        else
            break;
        // A run of digits longer than any version is no version.
        if (value > 0x07FFFFFF)
            return 0;
        // The check above keeps this within int: 0x07FFFFFF * 16 + 15 is 0x7FFFFFFF.
        value = value * 16 + d;
    }
    return value;
}

int RN4020ResourceVersion(const QString &resourceName)
{
    static const QString prefix = QStringLiteral("FIRMWARE_RN4020_V");
    const qsizetype at = resourceName.indexOf(prefix);
    if (at < 0)
        return 0;
    // Takes at most three characters after the prefix, so "FIRMWARE_RN4020_V133..." gives 0x133; a
    // name without the prefix gives 0.
    return LeadingHex(resourceName.mid(at + prefix.size(), 3));
}

int RN4020FileVersion(const QString &path)
{
    // The name alone: an underscore in a folder name must not make the version.
    const QString name = QFileInfo(path).fileName();
    const qsizetype us = name.indexOf(QLatin1Char('_'));
    if (us < 0)
        return 0;
    const QString rest = name.mid(us + 1);
    // Skips every non-digit, hex letters included: "RN4020_v133.bin" becomes "133.bin", read as
    // 0x133, while an a-f right after the underscore is skipped rather than read.
    qsizetype i = 0;
    while (i < rest.size() && !(rest.at(i) >= QLatin1Char('0') && rest.at(i) <= QLatin1Char('9')))
        ++i;
    return LeadingHex(rest.mid(i));
}

// Both bounds are exclusive: an image of exactly 32768 or 262144 bytes is refused.
bool RN4020SizeValid(qint64 size) { return size > RN4020_MIN_SIZE && size < RN4020_MAX_SIZE; }

QString RN4020VersionText(int version)
{
    // Pads to three upper-case hex digits and puts the point after the first. 0x133 gives "v1.33"
    // and 0x5 gives "v0.05". With more than three digits, all the rest go after the point, so
    // 0x1234 gives "v1.234".
    QString digits = QStringLiteral("%1").arg(version, 3, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("v") + digits.left(1) + QLatin1Char('.') + digits.mid(1);
}

QString RN4020DataLine(const QByteArray &image, qint64 index)
{
    // A full line is 4 + 64 = 68 characters. At the image's end mid() returns fewer bytes, so
    // Upload derives the bytes sent from the line's length.
    return QStringLiteral("040D") + QString::fromLatin1(image.mid(index, RN4020_LINE_BYTES).toHex().toUpper());
}

TRN4020Engine::TRN4020Engine(TCommLink *link, QObject *parent) : TModuleUpdateBase(link, parent) {}

// The hooks capture this engine; clearing them while an update runs keeps the link from calling
// into a destroyed engine.
TRN4020Engine::~TRN4020Engine()
{
    TCommLink *link = Link();
    if (FRunning && link) {
        link->Hooks.OnRN4020Receive = nullptr;
        link->Hooks.OnRN4020Timeout = nullptr;
    }
}

QString TRN4020Engine::EndText(int code) const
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

void TRN4020Engine::Updated()
{
    BleModuleOk = true;
    BleVersion = MyVersion;
}

void TRN4020Engine::SetIdle() { FDownloadState = DS_IDLE; }

QString TRN4020Engine::Refusal() const { return ModuleUpdateRefusal(1, Link()); }

void TRN4020Engine::Enter(TRN4020DownloadState state)
{
    FDownloadState = state;
    Changed();
}

void TRN4020Engine::OnLine(const QString &line)
{
    // Called by the link for each reply line in boot mode bmRN4020. The state-specific part
    // records side results. The common part at the end ends the current wait when the line equals
    // FExpect, and only the first matching line per wait counts.
    TCommLink *link = Link();
    switch (FDownloadState) {
    case DS_CHECKVOSK:
        if (line == QLatin1String("440D"))
            FVOSKOK = true;
        break;
    case DS_CHECKBLE:
        // The reply carries the current operating mode as two hex digits, "040001" giving 1.
        // Sequence presets 1, so that mode is used when no such line comes.
        if (line.startsWith(QLatin1String("0400")) && line.size() >= 6) {
            bool ok = false;
            const int mode = line.mid(4, 2).toInt(&ok, 16);
            if (ok)
                FOpMode = uint8_t(mode);
        }
        break;
    case DS_UPDATE:
        // The prompt counts as the end of the upload only after the last line went out; before
        // that it says the module restarted and no longer takes the data.
        if (line == QLatin1String("CMD")) {
            if (FLastLineSent) {
                FCmdSeen = true;
            } else {
                FModuleRestarted = true;
                link->StopTimeout();
                return;
            }
        }
        if (line == QLatin1String("Upgrade Err")) {
            FUpgradeErr = true;
            link->StopTimeout();
            return;
        }
        break;
    default:
        break;
    }
    if (!FExpect.isEmpty() && line == FExpect && !FGot) {
        FGot = true;
        link->StopTimeout();
    }
}

void TRN4020Engine::OnTimeout()
{
    FTimedOut = true;
    // During Restore a time-out only ends its wait; the update has already ended.
    if (FRestoring)
        return;
    const int s = int(FDownloadState);
    // No question is asked in the automatic mode, outside an update, or from DS_UPDATE on
    // (DS_UPDATE, DS_STARTBLE, DS_FINISH): the update ends with code 1.
    if (Automatic || FDownloadState == DS_IDLE || s >= int(DS_UPDATE)) {
        End(mcTimeout);
        return;
    }
    Prompts().SetBusy(false);
    const int answer = Prompts().MessageDlg(QString::fromLatin1(kTimeout), TMsgType::Error, mbCancel | mbIgnore);
    Prompts().SetBusy(true);
    // Ignore ends the current wait through FIgnored. Sequence then skips every remaining
    // preparation step and goes straight to the upload.
    if (answer == mrIgnore)
        FIgnored = true;
    else
        End(mcTimeout);
}

bool TRN4020Engine::Step(TRN4020DownloadState state, const QString &cmd, int timo, const QString &expect)
{
    TCommLink *link = Link();
    Enter(state);
    FExpect = expect;
    FGot = false;
    FTimedOut = false;
    link->SetBootMode(bmRN4020, 0, 0);
    // A failed transmit ends the update only when the link closed too; on an open link the step
    // waits for its time-out instead.
    if (!link->TransmitCommand(cmd, 0, false) && !link->IsOpen()) {
        End(mcFailed);
        return false;
    }
    link->StartTimeout(timo, false);
    // WaitFor returns false only when the link closed, which ends the update as failed; a match, a
    // time-out or Ignore end the wait with the link still open.
    if (!WaitFor([this] { return FGot || FTimedOut || FEnded || FIgnored; }))
        End(mcFailed);
    FExpect.clear();
    return !FEnded;
}

int TRN4020Engine::Upload()
{
    TCommLink *link = Link();
    Enter(DS_UPDATE);
    link->SetBootMode(bmRN4020, 0, 0);
    // Counts uploads restarted after "Upgrade Err". With MaxRestarts 5, the sixth error ends the
    // update, after six uploads in all.
    int restarts = 0;
    FCmdSeen = false;
    FModuleRestarted = false;
    FLastLineSent = false;
    auto restarted = [this] {
        Link()->AppendString(QStringLiteral("Bluetooth module restarted before it had the whole image"), clLogRed);
        End(mcFailed);
        return FLastCode;
    };
    for (;;) {
        // The module gets SettleMs before the first line, and again after each restart from index
        // 0.
        if (FDownloadIndex == 0)
            Pause(SettleMs);
        if (FEnded)
            return FLastCode;
        if (FModuleRestarted)
            return restarted();
        FUpgradeErr = false;
        while (FDownloadIndex < FImage.size()) {
            // The reader takes the lines as fast as the module does; the port must not overrun.
            if (!WaitFor([link] { return link->OutputFree() >= RN4020_LINE_ROOM; })) {
                End(mcFailed);
                return FLastCode;
            }
            const QString line = RN4020DataLine(FImage, FDownloadIndex);
            // (68 - 4) / 2 = 32 for a full line. A last line with 10 bytes gives 10, so
            // FDownloadIndex ends exactly at the image size.
            const qint64 n = (line.size() - 4) / 2;
            FExpect = QStringLiteral("DONE");
            FGot = false;
            FTimedOut = false;
            // Set before writing, since OnLine reads it when the reply arrives: a CMD after this
            // line is the upgrade's end, and before it a restart.
            FLastLineSent = FDownloadIndex + n >= FImage.size();
            if (!link->WriteRaw(line.toLatin1() + '\n')) {
                End(mcFailed);
                return FLastCode;
            }
            link->AppendString(line, clLogOlive);
            FDownloadIndex += n;
            // A time-out here happens in DS_UPDATE, so OnTimeout ends the update with code 1
            // without a question.
            link->StartTimeout(1000, false);
            if (!WaitFor([this] { return FGot || FTimedOut || FEnded || FUpgradeErr || FModuleRestarted; }))
                End(mcFailed);
            FExpect.clear();
            if (FEnded)
                return FLastCode;
            if (FModuleRestarted)
                return restarted();
            // On "Upgrade Err" the inner loop stops, and the outer loop starts the image again
            // from index 0.
            if (FUpgradeErr)
                break;
            SetProgress(FDownloadIndex);
        }
        if (!FUpgradeErr)
            break;
        link->AppendString(QStringLiteral("Upgrade Err: upload restarted"), clLogRed);
        if (++restarts > MaxRestarts) {
            End(mcFailed);
            return FLastCode;
        }
        FDownloadIndex = 0;
        FCmdSeen = false;
        FLastLineSent = false;
        SetProgress(0);
    }
    // After the last line the module restarts and greets with its prompt.
    if (!FCmdSeen) {
        FExpect = QStringLiteral("CMD");
        FGot = false;
        FTimedOut = false;
        link->StartTimeout(5000, false);
        if (!WaitFor([this] { return FGot || FCmdSeen || FTimedOut || FEnded || FModuleRestarted; }))
            End(mcFailed);
        FExpect.clear();
        if (FEnded)
            return FLastCode;
        if (FModuleRestarted)
            return restarted();
        if (!FGot && !FCmdSeen) {
            End(mcFailed);
            return FLastCode;
        }
        link->StopTimeout();
    }
    // -1 tells Sequence that the upload completed; every other return is FLastCode after End.
    return -1;
}

int TRN4020Engine::Download(const TModuleImage &image, int version)
{
    // WaitFor keeps the event loop turning, so a second call may arrive during a running update;
    // it gets code 2 and leaves the running one untouched.
    if (FRunning)
        return mcFailed;
    FEnded = false;
    FLastMessage.clear();
    FLastCode = -1;
    AutoRC = 0;
    if (!CheckStart(image.Loaded && RN4020SizeValid(image.Data.size())))
        return mcFailed;
    TCommLink *link = Link();
    FRunning = true;
    // Whatever the return path, the guard clears FRunning and the link hooks, which capture this
    // engine.
    struct TRunGuard {
        TRN4020Engine *e;
        ~TRunGuard()
        {
            e->FRunning = false;
            if (TCommLink *l = e->Link()) {
                l->Hooks.OnRN4020Receive = nullptr;
                l->Hooks.OnRN4020Timeout = nullptr;
            }
        }
    } guard{this};

    FImage = image.Data;
    MyVersion = version;
    FDownloadIndex = 0;
    FProgressMax = FImage.size();
    SetProgress(0);
    // A false result means either the update ended (up to date) or the person declined a
    // downgrade, which returns -1.
    if (!VersionRule(BleModuleOk, uint32_t(BleVersion), uint32_t(version)))
        return FEnded ? FLastCode : -1;

    link->Hooks.OnRN4020Receive = [this](const QString &line) { OnLine(line); };
    link->Hooks.OnRN4020Timeout = [this] { OnTimeout(); };
    link->StopPoll();
    Prompts().SetBusy(true);

    // Cleared before Sequence, so Restore only puts back a mode this run switched off.
    FOpModeChanged = false;
    const int code = Sequence();
    // Only a failed end puts the module's mode back; a success has already sent STARTBLE.
    if (FEnded && code != mcSuccess)
        Restore();
    return code;
}

int TRN4020Engine::Sequence()
{
    FVOSKOK = false;
    FIgnored = false;
    // Once the update has ended or the person chose Ignore, each further step is skipped.
    auto step = [this](TRN4020DownloadState s, const QString &cmd, int timo, const QString &expect) {
        if (FEnded || FIgnored)
            return;
        Step(s, cmd, timo, expect);
    };
    step(DS_CHECKVOSK, QStringLiteral("040D"), 500, QStringLiteral("DONE"));
    // Without the reader's 440D line the update ends with code 26. After Ignore this check is
    // skipped.
    if (!FEnded && !FIgnored && !FVOSKOK) {
        End(mcNotSupported);
        return FLastCode;
    }
    FOpMode = 1;
    step(DS_CHECKBLE, QStringLiteral("0400"), 500, QStringLiteral("DONE"));
    // From here on the module's mode is ours to put back, whatever happens.
    FOpModeChanged = !FEnded && !FIgnored;
    step(DS_STOPBLE, QStringLiteral("040000"), 500, QStringLiteral("DONE"));
    // The first progress step after the mode went off is FProgressMax / 100 + 1, at least 1; a
    // 40000-byte image gives 401.
    if (!FEnded && !FIgnored)
        SetProgress(FProgressMax / 100 + 1);
    // The 040C commands carry the module's own text. Each waits for its reply: AOK, the CMD prompt
    // after the reboot, or DFU once the module is in its boot mode.
    step(DS_RESET, QStringLiteral("040CSF,2"), 2000, QStringLiteral("AOK"));
    step(DS_SETFLOW, QStringLiteral("040CSR,02000000"), 500, QStringLiteral("AOK"));
    step(DS_REBOOT, QStringLiteral("040CR,1"), 3000, QStringLiteral("CMD"));
    step(DS_STARTBOOT, QStringLiteral("040C~,1"), 1000, QStringLiteral("DFU"));
    if (FEnded)
        return FLastCode;
    // Cleared before the upload so an earlier Ignore does not carry on; step() would otherwise
    // skip STARTBLE.
    FIgnored = false;
    if (Upload() >= 0 || FEnded)
        return FLastCode;

    Enter(DS_STARTBLE);
    Pause(RestartMs);
    // Sends the mode read at CHECKBLE back, FOpMode 1 giving "040001".
    step(DS_STARTBLE, QStringLiteral("0400%1").arg(FOpMode, 2, 16, QLatin1Char('0')).toUpper(), 500, QStringLiteral("DONE"));
    if (FEnded)
        return FLastCode;
    // The mode is back, so Restore has nothing to do after this.
    FOpModeChanged = false;
    Enter(DS_FINISH);
    SetProgress(FProgressMax);
    End(mcSuccess);
    return FLastCode;
}

void TRN4020Engine::Restore()
{
    // There is nothing to restore when the update ended before STOPBLE was reached, or after
    // STARTBLE succeeded.
    if (!FOpModeChanged)
        return;
    TCommLink *link = Link();
    const QString mode = QStringLiteral("%1").arg(FOpMode, 2, 16, QLatin1Char('0')).toUpper();
    bool ok = false;
    if (link && link->IsOpen()) {
        // A module that was just told to restart needs the same pause as after a good upload.
        Pause(RestartMs);
        FRestoring = true;
        // At most two tries, each waiting up to 1000 ms for DONE; FRestoring keeps OnTimeout from
        // calling End again.
        for (int attempt = 0; attempt < 2 && !ok && link->IsOpen(); ++attempt) {
            FExpect = QStringLiteral("DONE");
            FGot = false;
            FTimedOut = false;
            link->SetBootMode(bmRN4020, 0, 0);
            // As in Step, a failed transmit on an open link still waits; only a closed link skips
            // the wait.
            if (link->TransmitCommand(QStringLiteral("0400") + mode, 0, false) || link->IsOpen()) {
                link->StartTimeout(1000, false);
                WaitFor([this] { return FGot || FTimedOut; });
            }
            ok = FGot;
        }
        FExpect.clear();
        FRestoring = false;
        if (link->IsOpen()) {
            link->StopTimeout();
            // Back to idle boot mode once the restore attempts are over, passing the update's end
            // code.
            link->SetBootMode(bmIDLE, 0, FLastCode);
        }
    }
    if (ok) {
        FOpModeChanged = false;
        link->AppendString(QStringLiteral("Bluetooth module operating mode %1 restored").arg(mode), clLogOlive);
        return;
    }
    // kModuleOff names the command to send by hand, for example "040001" for mode 1. The text goes
    // to LastMessage() and, when interactive, to the person.
    ReportState(QString::fromLatin1(kModuleOff).arg(mode));
}
