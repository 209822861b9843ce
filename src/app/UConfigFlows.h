#pragma once
// The configuration flows without a window: the pages in category order, the lock state the
// reader reports, and the flows that read, send, unlock and reset a reader's configuration.
// The main window and zentactl both drive their pages through one TConfigSession, so a read or
// a send does exactly the same things in both. Every question and message goes through
// Prompts(); every command through the link's TransmitCommand / TransmitAll.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class IMyFrame;
class TCommLink;
class TMemIniFile;
struct TInvalidField;

// Challenge of the last "01FF" reply that carried one, 0 = none (program-wide, as the lock
// state in ConfigLockState).
extern uint32_t UnlockChallenge;

class TConfigSession {
public:
    // Time-out of every command of the flows, in milliseconds.
    static constexpr int CommandTimeout = 1000;
    // Code of the local notice that tells the settings page the configuration password.
    static constexpr int PasswordNotice = 0x8200;
    // The key-code dialog has one title wherever the lock is opened with a response code.
    static const QString UnlockTitle;
    // Asked before a send that would remove the password of a reader that was locked.
    static const QString RemovePasswordQuestion;

    // With no link of its own the session uses the program's link (CommLink()).
    explicit TConfigSession(TCommLink *link = nullptr);

    void SetLink(TCommLink *link) { FLink = link; }
    TCommLink *Link() const;

    // The pages in category order (not owned). `settingsPage` is the application settings page,
    // the only one that gets the password notice; it may be null or one of `pages`.
    void SetPages(const QList<IMyFrame *> &pages, IMyFrame *settingsPage = nullptr);
    const QList<IMyFrame *> &Pages() const { return FPages; }
    IMyFrame *SettingsPage() const { return FSettingsPage; }

    // Called after every flow that changed what the window shows (may stay empty).
    std::function<void()> UpdateUI;
    // Receives the non-empty usage texts of the pages after a successful send; the usage
    // report decides itself whether it may send them (it needs a valid reader serial number).
    std::function<void(const QStringList &usage)> ReportUsage;

    // ---- Page operations over all pages, in category order
    // Defaults in every page, then the controls, then not modified.
    void InitAllPages(bool force);
    void AllConfig2Controls();
    void AllControls2Config();
    void SaveAllPages(TMemIniFile &F);
    void LoadAllPages(TMemIniFile &F);
    // What the pages hold that they cannot send (after AllControls2Config), in page order.
    QList<TInvalidField> InvalidFields() const;

    // ---- Replies
    // Takes the lock replies (0x1FE, 0x1FF) into ConfigLockState and UnlockChallenge; true when
    // the reply was one of them. Runs before the pages see the reply.
    static bool DecodeLockReply(int cmd, const QString &args, const uint8_t *buf, int buflen);
    // DecodeLockReply, then the reply to every page in category order.
    void OnReceive(int cmd, const QString &args, const uint8_t *buf, int buflen);

    // ---- Flows. A flow that is running cannot be started again: a second start (a second
    // press, the start-up prompt, a menu entry) while one waits for the reader is ignored and
    // returns false.
    bool Busy() const { return FBusy; }
    // True when the configuration may be read or written. `update`: tell the settings page
    // the password learned; `accept_noreply`: a failed lock query counts as unlocked.
    bool UnlockConfig(bool update, bool accept_noreply);
    // True when every command was answered (and "Done." was shown). The read goes into a copy
    // of every page's configuration, reset as a read resets it (InitConfig(false), which keeps
    // the password the unlock has just told the settings page); replies reach the copies only.
    // The pages take their copy over only when the list came to its end: a cancelled password
    // question, an Abort or a lost link leave every page, every edit and the modified flag as
    // they were. A command skipped with Ignore is no success: the pages whose commands were
    // all answered take the read over, the others keep their previous values, and the end
    // says how many commands went unanswered and which pages kept their values (false). A send takes the controls in
    // and refuses, naming page and field, while a page holds a value it cannot send; to a
    // reader that was locked it sends a configuration without a password (which removes the
    // reader's password) only after RemovePasswordQuestion was answered with Yes.
    bool ReadConfiguration();
    bool SendConfiguration();
    // True when the reader took "02FC" and the pages hold the defaults.
    bool ResetToFactory();
    // True when the password was reset.
    bool ResetConfigPassword();

    // The command lists the flows send (without the lock commands).
    QStringList BuildReadList() const;
    static QStringList BuildReadList(const QList<IMyFrame *> &pages);
    // `usage` (may be null) receives the pages' non-empty usage texts.
    QStringList BuildSendList(QStringList *usage = nullptr) const;

private:
    bool DoUnlockConfig(bool update, bool accept_noreply);
    bool Transmit(const QString &cmd, bool verbose);
    void NotifyPassword(const QString &password);
    void Refresh();

    TCommLink *FLink = nullptr;
    QList<IMyFrame *> FPages;
    IMyFrame *FSettingsPage = nullptr;
    // While a read runs: the pages its replies go to (copies of FPages' configurations).
    const QList<IMyFrame *> *FReadTarget = nullptr;
    bool FBusy = false;
    // The last unlock found the reader locked and asked for its password.
    bool FWasLocked = false;
};
