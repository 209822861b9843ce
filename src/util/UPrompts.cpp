/*
 * Holds the program-wide prompt sink and the scripted prompts used by tests. A global pointer
 * starts at a built-in object that answers without a person; Prompts() dereferences that pointer,
 * and SetPrompts swaps it. Each TScriptedPrompts method first records the question in `shown`,
 * then takes the front of its own answer queue. If that queue is empty, it falls back to
 * DefaultAnswer or false. Open and save dialogs share one queue, so a queued file answer serves
 * whichever of the two is asked next.
 */
#include "UPrompts.h"

namespace {

// MessageDlg answers with DefaultAnswer. Every other question reports a cancel and leaves its
// in/out value untouched, except GetKeyCode, which sets the response to 0. SetBusy keeps the base
// class's empty body.
class TNoPersonPrompts : public IPrompts {
public:
    int MessageDlg(const QString &, TMsgType, int buttons, const QString &) override { return DefaultAnswer(buttons); }
    bool InputQuery(const QString &, const QString &, QString &, bool) override { return false; }
    bool Select(const QString &, const QString &, const QStringList &, int &) override { return false; }
    bool GetKeyCode(const QString &, uint32_t, uint32_t &response) override
    {
        response = 0;
        return false;
    }
    bool OpenFileDialog(const QString &, const QString &, const QString &, QString &) override { return false; }
    bool SaveFileDialog(const QString &, const QString &, const QString &, QString &) override { return false; }
};

// A static object, so g_prompts always points at something that lives. SetPrompts only stores the
// pointer it is given and never deletes it, so the caller must keep that object alive until it is
// replaced.
TNoPersonPrompts g_noPerson;
IPrompts *g_prompts = &g_noPerson;

} // namespace

IPrompts &Prompts() { return *g_prompts; }

void SetPrompts(IPrompts *prompts) { g_prompts = prompts ? prompts : &g_noPerson; }

// The checks run in a fixed order, so the most stopping answer wins. For example,
// mbYes|mbNo|mbCancel gives mrCancel, mbOK|mbNo gives mrNo, and mbYes alone matches no check and
// also gives mrCancel.
int DefaultAnswer(int buttons)
{
    if (buttons & mbCancel)
        return mrCancel;
    if (buttons & mbAbort)
        return mrAbort;
    if (buttons & mbNo)
        return mrNo;
    if (buttons & mbOK)
        return mrOk;
    return mrCancel;
}

QStringList TScriptedPrompts::messageTexts() const
{
    QStringList r;
    for (const auto &s : shown)
        if (s.kind == QLatin1String("message"))
            r << s.text;
    return r;
}

void TScriptedPrompts::clear()
{
    // Drops the record and also any queued answers that were never used, so leftovers from one
    // test cannot answer the next.
    shown.clear();
    messages.clear();
    inputs.clear();
    selects.clear();
    keycodes.clear();
    files.clear();
}

int TScriptedPrompts::MessageDlg(const QString &text, TMsgType type, int buttons, const QString &caption)
{
    shown.append({QStringLiteral("message"), text, caption, type, buttons});
    if (messages.empty())
        return DefaultAnswer(buttons);
    // A queued result is returned as it stands, even if it names a button that `buttons` does not
    // offer.
    int r = messages.front();
    messages.pop_front();
    return r;
}

bool TScriptedPrompts::InputQuery(const QString &caption, const QString &prompt, QString &value, bool masked)
{
    // The masked flag is recorded in the `buttons` field as 1 or 0.
    shown.append({QStringLiteral("input"), prompt, caption, TMsgType::Information, masked ? 1 : 0});
    if (inputs.empty())
        return false;
    auto [ok, v] = inputs.front();
    inputs.pop_front();
    // On a cancel, `value` keeps the start text the caller passed in.
    if (ok)
        value = v;
    return ok;
}

bool TScriptedPrompts::Select(const QString &prompt, const QString &tip, const QStringList &, int &index)
{
    // The items are not recorded, and the tip is stored as the caption.
    shown.append({QStringLiteral("select"), prompt, tip, TMsgType::Information, 0});
    if (selects.empty())
        return false;
    auto [ok, i] = selects.front();
    selects.pop_front();
    // The index is written even when `ok` is false, as answerSelect(i, false) queues it.
    index = i;
    return ok;
}

bool TScriptedPrompts::GetKeyCode(const QString &title, uint32_t challenge, uint32_t &response)
{
    // The challenge is recorded as decimal text in the caption. The response is zeroed first, so
    // both an empty queue and a cancel leave 0.
    shown.append({QStringLiteral("keycode"), title, QString::number(challenge), TMsgType::Information, 0});
    response = 0;
    if (keycodes.empty())
        return false;
    auto [ok, r] = keycodes.front();
    keycodes.pop_front();
    if (ok)
        response = r;
    return ok;
}

bool TScriptedPrompts::OpenFileDialog(const QString &caption, const QString &filter, const QString &, QString &fileName)
{
    // The filter is recorded as the text, and the default extension is ignored.
    shown.append({QStringLiteral("open"), filter, caption, TMsgType::Information, 0});
    if (files.empty())
        return false;
    auto [ok, f] = files.front();
    files.pop_front();
    if (ok)
        fileName = f;
    return ok;
}

bool TScriptedPrompts::SaveFileDialog(const QString &caption, const QString &filter, const QString &, QString &fileName)
{
    shown.append({QStringLiteral("save"), filter, caption, TMsgType::Information, 0});
    if (files.empty())
        return false;
    auto [ok, f] = files.front();
    files.pop_front();
    if (ok)
        fileName = f;
    return ok;
}
