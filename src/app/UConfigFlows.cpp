#include "app/UConfigFlows.h"

#include "link/UComm.h"
#include "pages/UConfigModel.h"
#include "pages/UHeadlessPage.h"
#include "pages/UMyFrame.h"
#include "pages/UPageRegistry.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"

#include <algorithm>
#include <memory>
#include <vector>

uint32_t UnlockChallenge = 0;

const QString TConfigSession::UnlockTitle = QStringLiteral("Unlock configuration");
const QString TConfigSession::RemovePasswordQuestion =
    QStringLiteral("This configuration has no password: sending it removes the reader's configuration password. Continue?");

namespace {

const QString kCommFailure = QStringLiteral("Error: communication failure");
const QString kUnlockFailed = QStringLiteral("Error: failed to unlock configuration");
const QString kNoPassword = QStringLiteral("No configuration password set");

// Marks a flow as running for as long as it runs; the flag comes back down on every way out.
class TBusyScope {
public:
    explicit TBusyScope(bool &flag) : FFlag(flag) { FFlag = true; }
    ~TBusyScope() { FFlag = false; }
    TBusyScope(const TBusyScope &) = delete;
    TBusyScope &operator=(const TBusyScope &) = delete;

private:
    bool &FFlag;
};

// The hourglass, also on the early ways out of a flow.
class THourglass {
public:
    THourglass() { Prompts().SetBusy(true); }
    ~THourglass() { Prompts().SetBusy(false); }
    THourglass(const THourglass &) = delete;
    THourglass &operator=(const THourglass &) = delete;
};

void ShowInfo(const QString &text) { Prompts().MessageDlg(text, TMsgType::Information, mbOK); }
void ShowError(const QString &text) { Prompts().MessageDlg(text, TMsgType::Error, mbOK); }

} // namespace

TConfigSession::TConfigSession(TCommLink *link) : FLink(link) {}

TCommLink *TConfigSession::Link() const { return FLink ? FLink : CommLink(); }

void TConfigSession::SetPages(const QList<IMyFrame *> &pages, IMyFrame *settingsPage)
{
    FPages = pages;
    FSettingsPage = settingsPage;
}

// ---- Page operations ----------------------------------------------------------------------------

void TConfigSession::InitAllPages(bool force)
{
    for (IMyFrame *f : FPages)
        f->InitConfig(force);
    AllConfig2Controls();
    // Filling the controls fires their change events; what the pages hold now is not a change.
    ConfigModified = false;
}

void TConfigSession::AllConfig2Controls()
{
    for (IMyFrame *f : FPages)
        f->Config2Controls();
}

void TConfigSession::AllControls2Config()
{
    for (IMyFrame *f : FPages)
        f->Controls2Config();
}

QList<TInvalidField> TConfigSession::InvalidFields() const
{
    QList<TInvalidField> invalid;
    for (IMyFrame *f : FPages)
        invalid += f->InvalidFields();
    return invalid;
}

void TConfigSession::SaveAllPages(TMemIniFile &F)
{
    for (IMyFrame *f : FPages)
        f->SaveConfig(F);
}

void TConfigSession::LoadAllPages(TMemIniFile &F)
{
    for (IMyFrame *f : FPages)
        f->LoadConfig(F);
}

void TConfigSession::Refresh()
{
    if (UpdateUI)
        UpdateUI();
}

// ---- Replies ------------------------------------------------------------------------------------

bool TConfigSession::DecodeLockReply(int cmd, const QString &, const uint8_t *buf, int buflen)
{
    if (cmd < 0)
        return false;
    const int code = cmd & 0xFFF;
    if (code != 0x1FE && code != 0x1FF)
        return false;
    // A reader without a lock refuses the query; it has nothing to unlock.
    if (cmd > 0x5000)
        ConfigLockState = 1;
    if (buflen >= 1 && buf)
        ConfigLockState = buf[0];
    UnlockChallenge = 0;
    if (code == 0x1FF && buflen >= 5 && buf)
        UnlockChallenge = uint32_t(buf[1]) << 24 | uint32_t(buf[2]) << 16 | uint32_t(buf[3]) << 8 | uint32_t(buf[4]);
    return true;
}

void TConfigSession::OnReceive(int cmd, const QString &args, const uint8_t *buf, int buflen)
{
    DecodeLockReply(cmd, args, buf, buflen);
    for (IMyFrame *f : FReadTarget ? *FReadTarget : FPages)
        f->OnReceive(cmd, args, buf, buflen);
}

// ---- Flows --------------------------------------------------------------------------------------

bool TConfigSession::Transmit(const QString &cmd, bool verbose)
{
    TCommLink *link = Link();
    if (!link) {
        ShowError(QStringLiteral("Error: no connection"));
        return false;
    }
    return link->TransmitCommand(cmd, CommandTimeout, verbose);
}

void TConfigSession::NotifyPassword(const QString &password)
{
    // The controls are refilled from the fields below. Edits not yet taken into the fields
    // (an unlock before "Setup baudrate", a firmware or key update, a password reset) would be
    // lost, so the pages take them in first.
    AllControls2Config();
    if (FSettingsPage) {
        const uint8_t none[1] = {0};
        FSettingsPage->OnReceive(PasswordNotice, password, none, 0);
    }
    AllConfig2Controls();
}

bool TConfigSession::UnlockConfig(bool update, bool accept_noreply)
{
    if (FBusy)
        return false;
    TBusyScope busy(FBusy);
    return DoUnlockConfig(update, accept_noreply);
}

bool TConfigSession::DoUnlockConfig(bool update, bool accept_noreply)
{
    FWasLocked = false;
    if (!Transmit(QStringLiteral("01FE"), false)) {
        if (accept_noreply)
            return true;
        ShowError(kCommFailure);
        return false;
    }
    bool unlocked = ConfigLockState > 0;
    FWasLocked = !unlocked;
    if (ConfigLockState == 1 && update)
        NotifyPassword(QString());

    while (!unlocked) {
        QString password;
        if (!Prompts().InputQuery(QStringLiteral("Configuration locked"), QStringLiteral("Enter configuration password: "),
                                  password, true))
            return false;
        // The password travels as text: a line break in it would end the command early and
        // hand the rest to the reader as a command of its own. Such a password is never the
        // right one, so it is not sent and counts as wrong.
        const bool sendable = std::none_of(password.cbegin(), password.cend(),
                                           [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
        if (sendable)
            Transmit(QStringLiteral("01FF") + password, true);
        unlocked = sendable && ConfigLockState > 0;
        if (sendable && !unlocked && UnlockChallenge != 0) {
            // A reader that answers a wrong password with a challenge can still be opened with
            // the maker's response code; the typed password was wrong, so it is not passed on.
            uint32_t response = 0;
            if (Prompts().GetKeyCode(UnlockTitle, UnlockChallenge, response)) {
                Transmit(QString::asprintf("01FF%08X", response), true);
                unlocked = ConfigLockState > 0;
                update = false;
            }
        }
        if (unlocked && update)
            NotifyPassword(password);
        if (!unlocked && Prompts().MessageDlg(kUnlockFailed, TMsgType::Error, mbRetry | mbCancel) != mrRetry)
            return false;
    }
    return unlocked;
}

QStringList TConfigSession::BuildReadList() const { return BuildReadList(FPages); }

QStringList TConfigSession::BuildReadList(const QList<IMyFrame *> &pages)
{
    QStringList commands{QStringLiteral("0102"), QStringLiteral("0103")};
    for (IMyFrame *f : pages)
        f->PrepareReceive(commands);
    return commands;
}

QStringList TConfigSession::BuildSendList(QStringList *usage) const
{
    QStringList commands;
    for (IMyFrame *f : FPages) {
        f->PrepareTransmit(commands);
        const QString use = f->GetReportUse();
        if (usage && !use.isEmpty())
            usage->append(use);
    }
    // Last, so the reader stores the configuration after all settings have arrived.
    commands.append(QStringLiteral("02F1"));
    return commands;
}

namespace {

// What the category list calls a page.
QString PageCaption(IMyFrame *page)
{
    const TPageInfo *info = FindPageInfo(page->ComponentName());
    return info ? info->Caption : page->ComponentName();
}

// Points a session's replies at other pages for as long as it lives.
class TReplyTarget {
public:
    TReplyTarget(const QList<IMyFrame *> *&target, const QList<IMyFrame *> &pages) : FTarget(target)
    {
        FTarget = &pages;
    }
    ~TReplyTarget() { FTarget = nullptr; }
    TReplyTarget(const TReplyTarget &) = delete;
    TReplyTarget &operator=(const TReplyTarget &) = delete;

private:
    const QList<IMyFrame *> *&FTarget;
};

} // namespace

bool TConfigSession::ReadConfiguration()
{
    if (FBusy)
        return false;
    TBusyScope busy(FBusy);
    if (!DoUnlockConfig(true, false))
        return false;
    TCommLink *link = Link();
    if (!link)
        return false;
    // The read goes into copies of the pages' configurations; a page without one of its own
    // (none of the tool's) is read into directly.
    std::vector<std::unique_ptr<IMyFrame>> copies;
    QList<IMyFrame *> target;
    for (IMyFrame *f : FPages) {
        IMyFrame *t = f;
        if (const TConfigModel *config = f->PageConfig()) {
            copies.push_back(std::make_unique<THeadlessPage>(config->Clone()));
            t = copies.back().get();
        }
        t->InitConfig(false);
        target << t;
    }
    const QStringList commands = BuildReadList(target);
    QStringList unanswered;
    bool ok = true;
    {
        THourglass hourglass;
        TReplyTarget replies(FReadTarget, target);
        // One command at a time, as TransmitAll does, noting those skipped with Ignore.
        const bool wasPolling = link->Polling();
        if (wasPolling)
            link->StopPoll();
        for (const QString &cmd : commands) {
            ok = link->TransmitCommand(cmd, CommandTimeout, true);
            if (!ok)
                break;
            if (!link->LastCommandAccepted())
                unanswered << cmd;
        }
        // A list that ended with a lost connection leaves polling off: it starts again only
        // after the next successful identification.
        if (wasPolling && link->IsOpen())
            link->StartPoll();
    }
    if (!ok) {
        link->AppendString(QStringLiteral("Configuration read stopped: the pages keep their previous values"), clLogRed);
        return false;
    }
    // A page takes the read over only when every one of its read commands was answered; one
    // that shares a command (the 13.56 MHz byte) with others keeps its values with them.
    QStringList kept;
    for (int i = 0; i < FPages.size(); ++i) {
        QStringList own;
        target[i]->PrepareReceive(own);
        const bool complete = std::none_of(own.cbegin(), own.cend(), [&](const QString &c) { return unanswered.contains(c); });
        if (!complete) {
            kept << PageCaption(FPages[i]);
            continue;
        }
        if (target[i] != FPages[i])
            FPages[i]->TakeConfig(*target[i]->PageConfig());
    }
    AllConfig2Controls();
    if (!unanswered.isEmpty()) {
        // What the pages show is neither what they held nor what the reader holds.
        ConfigModified = true;
        Refresh();
        QString text = QStringLiteral("Warning: the configuration was read only in part: %1 of %2 commands were not "
                                      "answered (%3).")
                           .arg(unanswered.size())
                           .arg(commands.size())
                           .arg(unanswered.join(QStringLiteral(", ")));
        text += kept.isEmpty() ? QStringLiteral("\rEvery page took what the reader sent.")
                               : QStringLiteral("\rThese pages kept their previous values: %1").arg(kept.join(QStringLiteral(", ")));
        link->AppendString(QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')), clLogRed);
        Prompts().MessageDlg(text, TMsgType::Warning, mbOK);
        return false;
    }
    ConfigModified = false;
    Refresh();
    ShowInfo(QStringLiteral("Done.\r\rConfiguration read successfully from reader"));
    return true;
}

bool TConfigSession::SendConfiguration()
{
    if (FBusy)
        return false;
    TBusyScope busy(FBusy);
    AllControls2Config();
    // A value a page cannot take would go out altered (half a byte, a number cut to its
    // width); nothing is sent until it is corrected. Only what goes on the wire for this
    // reader counts: a field of another reader type's command is not sent, and its page may
    // not even show it.
    QList<TInvalidField> invalid;
    for (IMyFrame *f : FPages) {
        const TConfigModel *config = f->PageConfig();
        for (const TInvalidField &i : f->InvalidFields())
            if (!config || config->SendsField(i.Key))
                invalid << i;
    }
    if (!invalid.isEmpty()) {
        QString text = QStringLiteral("Error: the configuration holds invalid settings, nothing was sent");
        for (const TInvalidField &f : invalid)
            text += QStringLiteral("\r") + InvalidFieldText(f);
        ShowError(text);
        return false;
    }
    if (!DoUnlockConfig(false, false))
        return false;
    TCommLink *link = Link();
    if (!link)
        return false;
    QStringList usage;
    const QStringList commands = BuildSendList(&usage);
    // The password command without a password removes the reader's password. For a reader
    // that had none that is nothing; a reader that was just opened with its password would
    // stand open afterwards, which the person sending must want.
    if (FWasLocked && commands.contains(QStringLiteral("0200")) &&
        Prompts().MessageDlg(RemovePasswordQuestion, TMsgType::Confirmation, mbYes | mbNo) != mrYes)
        return false;
    bool ok = false;
    {
        THourglass hourglass;
        ok = link->TransmitAll(commands);
        if (ok && ReportUsage)
            ReportUsage(usage);
    }
    if (!ok)
        return false;
    ConfigModified = false;
    Refresh();
    ShowInfo(QStringLiteral("Done.\r\rConfiguration sent successfully to reader"));
    return true;
}

bool TConfigSession::ResetToFactory()
{
    if (FBusy)
        return false;
    TBusyScope busy(FBusy);
    if (!DoUnlockConfig(false, false))
        return false;
    if (!Transmit(QStringLiteral("02FC"), true))
        return false;
    InitAllPages(true);
    Refresh();
    return true;
}

bool TConfigSession::ResetConfigPassword()
{
    if (FBusy)
        return false;
    TBusyScope busy(FBusy);
    if (!Transmit(QStringLiteral("01FE"), false)) {
        ShowError(kCommFailure);
        return false;
    }
    if (ConfigLockState == 1) {
        ShowInfo(kNoPassword);
        return false;
    }
    if (!Transmit(QStringLiteral("01FFservcode"), false)) {
        ShowError(QStringLiteral("Error: reset command failed (not supported)"));
        return false;
    }
    if (UnlockChallenge == 0) {
        ShowInfo(kNoPassword);
        return false;
    }
    uint32_t response = 0;
    if (!Prompts().GetKeyCode(UnlockTitle, UnlockChallenge, response))
        return false;
    Transmit(QString::asprintf("01FF%08X", response), true);
    if (ConfigLockState != 1) {
        ShowError(QStringLiteral("Error: reset command failed (invalid code)"));
        return false;
    }
    NotifyPassword(QString());
    ShowInfo(QStringLiteral("Configuration password reset successfully"));
    Refresh();
    return true;
}
