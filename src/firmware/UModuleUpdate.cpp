/*
 * Shared steps for updating a reader's RN4020 and SM6300 modules: refusing starts that the link or
 * reader cannot serve, loading an image from a file or from the program's resources, the version
 * rule and ending an update exactly once. CheckStart runs before any transfer; End puts the link
 * back into idle boot mode, sets the outcome and the message, and shows it unless Automatic is
 * set. Pause and WaitFor keep the event loop running so link traffic goes on while the update
 * waits. RunModuleUpdateAutomatic runs a whole update without a window and returns the engine's
 * AutoRC.
 */
#include "firmware/UModuleUpdate.h"

#include "firmware/URN4020.h"
#include "firmware/USM6300.h"
#include "link/UComm.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTimer>

const char *const TModuleUpdateBase::kNoConnection = "Error: no connection";
const char *const TModuleUpdateBase::kInvalidFirmware = "Error: invalid firmware";
const char *const TModuleUpdateBase::kUnlockFailed = "Error: could not unlock";
const char *const TModuleUpdateBase::kTimeout = "Error: communication timeout";
const char *const TModuleUpdateBase::kDowngrade = "Warning: downgrade to older version ?";
const char *const TModuleUpdateBase::kCompleted = "Update successfully completed";
const char *const TModuleUpdateBase::kNeedsStandard = "Error: module updates need the standard protocol";
const char *const TModuleUpdateBase::kNeedsZenta = "Error: the LEGIC module can be updated on ZENTA readers (standard protocol) only";

// An empty result means the update may start. The protocol is tested first, so a link on another
// protocol gets kNeedsStandard even for mode 2.
QString ModuleUpdateRefusal(int mode, const TCommLink *link)
{
    if (!link || link->Protocol() != PROT_STANDARD)
        return QString::fromLatin1(TModuleUpdateBase::kNeedsStandard);
    // Type 9: ZENTA on the standard protocol, the only reader with a LEGIC module to update.
    if (mode == 2 && ReaderType != 9)
        return QString::fromLatin1(TModuleUpdateBase::kNeedsZenta);
    return QString();
}

TModuleImage LoadModuleImageFile(const QString &path, qint64 limit)
{
    TModuleImage image;
    image.Name = path;
    QFile f(path);
    // Name keeps the path even when loading fails, so the image can still be named in messages.
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return image;
    // One byte past the limit is enough to tell that the file is too big.
    image.Data = f.read(limit + 1);
    // Loaded only says the read worked; an empty file, or one that reads back limit + 1 bytes
    // because it is too big, still counts as loaded.
    image.Loaded = f.error() == QFileDevice::NoError;
    return image;
}

QList<TModuleImageEntry> CarriedModuleImages(const QString &prefix)
{
    QList<TModuleImageEntry> entries;
    QFile f(QStringLiteral(":/firmware/modules.txt"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    while (!f.atEnd()) {
        // Each line is "NAME label"; after trimming, a line with no blank gives blank = -1 and is
        // skipped, like comments and empty lines.
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (blank <= 0)
            continue;
        TModuleImageEntry e;
        e.ResourceName = line.left(blank);
        e.Label = line.mid(blank + 1).trimmed();
        // Only names with the caller's prefix and a matching .bin in the resources are listed, in
        // manifest order, so the automatic mode takes the first.
        if (e.ResourceName.startsWith(prefix) && QFile::exists(QStringLiteral(":/firmware/") + e.ResourceName + QStringLiteral(".bin")))
            entries << e;
    }
    return entries;
}

TModuleImage LoadModuleImageResource(const QString &resourceName)
{
    TModuleImage image;
    image.Name = resourceName;
    // Resource is set before the open, so a failed load still says which version reader applies to
    // its name; Loaded stays false.
    image.Resource = true;
    QFile f(QStringLiteral(":/firmware/") + resourceName + QStringLiteral(".bin"));
    if (!f.open(QIODevice::ReadOnly))
        return image;
    image.Data = f.readAll();
    image.Loaded = true;
    return image;
}

TModuleUpdateBase::TModuleUpdateBase(TCommLink *link, QObject *parent) : QObject(parent), FLink(link) {}

TCommLink *TModuleUpdateBase::Link() const { return FLink ? FLink : CommLink(); }

bool TModuleUpdateBase::CheckStart(bool imageValid)
{
    TCommLink *link = Link();
    QString error;
    // The order of the tests decides which error is shown. The configuration unlock comes last, so
    // it is never asked for on a start refused anyway. A refusal does not go through End, so the
    // link's boot mode is left untouched.
    if (!link || !link->IsOpen())
        error = QString::fromLatin1(kNoConnection);
    else if (const QString refusal = Refusal(); !refusal.isEmpty())
        error = refusal;
    else if (!imageValid)
        error = QString::fromLatin1(kInvalidFirmware);
    else if (UnlockConfig && !UnlockConfig(true, true))
        error = QString::fromLatin1(kUnlockFailed);
    if (error.isEmpty())
        return true;
    FLastMessage = error;
    FLastCode = mcFailed;
    if (!Automatic)
        Prompts().MessageDlg(error, TMsgType::Error, mbOK);
    return false;
}

bool TModuleUpdateBase::VersionRule(bool moduleOk, uint32_t current, uint32_t image)
{
    // True means go on: the image version is unknown (0), the module's version is not usable, or
    // the module is older. Example: current 0x0120 with image 0x0110 asks the user when
    // interactive and ends as up to date when Automatic. No and Cancel both return false without
    // calling End.
    if (image == 0 || !moduleOk || current < image)
        return true;
    if (current == image || Automatic) {
        End(mcUpToDate);
        return false;
    }
    return Prompts().MessageDlg(QString::fromLatin1(kDowngrade), TMsgType::Warning, mbYes | mbNo | mbCancel) == mrYes;
}

void TModuleUpdateBase::End(int code)
{
    // FEnded makes End happen once, so Cancel or a second end after the first does nothing.
    if (FEnded)
        return;
    FEnded = true;
    TCommLink *link = Link();
    if (link) {
        link->StopTimeout();
        link->SetBootMode(bmIDLE, 0, code);
    }
    SetIdle();
    Prompts().SetBusy(false);
    FLastCode = code;
    if (code == mcSuccess)
        Updated();
    if (code == mcSuccess || code == mcUpToDate)
        AutoRC = 1;
    // Only success, up to date and not supported keep a closing text; any other code clears the
    // message, replacing a text that ReportState left.
    FLastMessage = (code == mcSuccess || code == mcUpToDate || code == mcNotSupported) ? EndText(code) : QString();
    Changed();
    if (!FLastMessage.isEmpty() && !Automatic)
        Prompts().MessageDlg(FLastMessage, code == mcNotSupported ? TMsgType::Error : TMsgType::Information, mbOK);
}

void TModuleUpdateBase::Cancel()
{
    // Cancel ends only an update that runs and has not ended yet, and it always ends as failed.
    if (FRunning && !FEnded)
        End(mcFailed);
}

void TModuleUpdateBase::ReportState(const QString &text)
{
    FLastMessage = text;
    if (TCommLink *link = Link())
        link->AppendString(text, clLogRed);
    Changed();
    if (!Automatic) {
        Prompts().SetBusy(false);
        Prompts().MessageDlg(text, TMsgType::Warning, mbOK);
    }
}

void TModuleUpdateBase::Pause(int ms)
{
    // A nested event loop keeps serial data and timers flowing during the wait; zero or less
    // returns at once.
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool TModuleUpdateBase::WaitFor(const std::function<bool()> &done)
{
    // QPointer becomes null if the link object is deleted while events run. WaitFor has no timeout
    // of its own: it returns only when done() holds or the link is gone or closed.
    QPointer<TCommLink> link = Link();
    while (!done()) {
        if (!link || !link->IsOpen())
            return false;
        // WaitForMoreEvents blocks until an event arrives instead of spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void TModuleUpdateBase::SetProgress(qint64 position)
{
    if (Progress)
        Progress(position, FProgressMax);
}

void TModuleUpdateBase::Changed()
{
    if (StateChanged)
        StateChanged();
}

int RunModuleUpdateAutomatic(int mode, const QString &file, TCommLink *link,
                             const std::function<bool(bool update, bool accept_noreply)> &unlock)
{
    // Only mode 1 (RN4020) and mode 2 (SM6300) are known; any other mode returns 0 without
    // touching the link.
    if (mode != 1 && mode != 2)
        return 0;
    const bool ble = mode == 1;
    TModuleImage image;
    if (!file.isEmpty()) {
        image = LoadModuleImageFile(file, ble ? RN4020_MAX_SIZE : SM6300_MAX_SIZE);
    } else {
        const QList<TModuleImageEntry> carried = CarriedModuleImages(ble ? QStringLiteral("FIRMWARE_RN4020") : QStringLiteral("FIRMWARE_SM6300"));
        // With no file and no carried image, the image stays unloaded and Download is still called
        // with it.
        if (!carried.isEmpty())
            image = LoadModuleImageResource(carried.first().ResourceName);
    }
    // Nobody watches a window in this mode: what went wrong (a refused start, a reader left in
    // a state the update could not undo) goes out through the prompts, which log it.
    auto finish = [](const TModuleUpdateBase &engine) {
        // AutoRC 1 stands for success or up to date; any other ending with a message left is
        // passed to the prompts so it is logged.
        if (engine.AutoRC != 1 && !engine.LastMessage().isEmpty())
            Prompts().MessageDlg(engine.LastMessage(), TMsgType::Error, mbOK);
        return engine.AutoRC;
    };
    if (ble) {
        TRN4020Engine engine(link);
        engine.Automatic = true;
        engine.UnlockConfig = unlock;
        engine.Download(image, image.Resource ? RN4020ResourceVersion(image.Name) : RN4020FileVersion(image.Name));
        return finish(engine);
    }
    TSM6300Engine engine(link);
    engine.Automatic = true;
    engine.UnlockConfig = unlock;
    engine.Download(image);
    return finish(engine);
}
