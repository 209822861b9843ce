#pragma once
// Everything that asks the user goes through IPrompts: the GUI shows Qt dialogs, tests answer
// from a script and record every text, zentactl answers from its options. Message texts are
// kept with "\r" as line break; the GUI turns it into a real line break when it shows them.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>

enum class TMsgType { Warning, Error, Information, Confirmation };

// Buttons of a message box (flags) and the modal results, numbered as the original platform did.
enum TMsgButton : int {
    mbOK = 0x01,
    mbCancel = 0x02,
    mbAbort = 0x04,
    mbRetry = 0x08,
    mbIgnore = 0x10,
    mbYes = 0x20,
    mbNo = 0x40,
    mbClose = 0x80,
};
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7, mrClose = 8 };

class IPrompts {
public:
    virtual ~IPrompts() = default;
    // A modal message box; returns the TModalResult of the pressed button (mrCancel/mrNone when closed).
    virtual int MessageDlg(const QString &text, TMsgType type, int buttons, const QString &caption = QString()) = 0;
    // An input box; false when cancelled. `value` holds the start text on entry.
    virtual bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool masked = false) = 0;
    // The list chooser (TFormSelect.Select).
    virtual bool Select(const QString &prompt, const QString &tip, const QStringList &items, int &index) = 0;
    // The challenge/response dialog (TFormKeyCode.GetKeyCode).
    virtual bool GetKeyCode(const QString &title, uint32_t challenge, uint32_t &response) = 0;
    // File dialogs; `fileName` holds the proposed name on entry and the chosen one on exit.
    virtual bool OpenFileDialog(const QString &caption, const QString &filter, const QString &defaultExt, QString &fileName) = 0;
    virtual bool SaveFileDialog(const QString &caption, const QString &filter, const QString &defaultExt, QString &fileName) = 0;
    // The hourglass for long flows; nothing to do without a screen.
    virtual void SetBusy(bool busy) { (void)busy; }
};

// The prompts in force for the whole program. Never null: without a screen or a script every
// question is answered with its "no" (Cancel, Abort, No, false), so a flow ends instead of hanging.
IPrompts &Prompts();
void SetPrompts(IPrompts *prompts); // nullptr restores the default

// Picks the answer a person who wants to stop would give: Cancel, Abort, No, else OK.
int DefaultAnswer(int buttons);

// Prompts for tests (and scripted runs): answers come from queues, every question is recorded.
class TScriptedPrompts : public IPrompts {
public:
    struct Shown {
        QString kind;    // "message", "input", "select", "keycode", "open", "save"
        QString text;    // message text, prompt, or title
        QString caption;
        TMsgType type = TMsgType::Information;
        int buttons = 0;
    };

    QList<Shown> shown;

    // Queue answers; an empty queue answers with DefaultAnswer / false.
    void answerMessage(int result) { messages.push_back(result); }
    void answerInput(const QString &value) { inputs.push_back({true, value}); }
    void cancelInput() { inputs.push_back({false, QString()}); }
    void answerSelect(int index, bool ok = true) { selects.push_back({ok, index}); }
    void answerKeyCode(uint32_t response, bool ok = true) { keycodes.push_back({ok, response}); }
    void answerFile(const QString &name) { files.push_back({true, name}); }
    void cancelFile() { files.push_back({false, QString()}); }

    QStringList messageTexts() const;
    void clear();

    int MessageDlg(const QString &text, TMsgType type, int buttons, const QString &caption = QString()) override;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool masked = false) override;
    bool Select(const QString &prompt, const QString &tip, const QStringList &items, int &index) override;
    bool GetKeyCode(const QString &title, uint32_t challenge, uint32_t &response) override;
    bool OpenFileDialog(const QString &caption, const QString &filter, const QString &defaultExt, QString &fileName) override;
    bool SaveFileDialog(const QString &caption, const QString &filter, const QString &defaultExt, QString &fileName) override;

private:
    std::deque<int> messages;
    std::deque<std::pair<bool, QString>> inputs;
    std::deque<std::pair<bool, int>> selects;
    std::deque<std::pair<bool, uint32_t>> keycodes;
    std::deque<std::pair<bool, QString>> files;
};

// Installs prompts for the lifetime of a scope (tests).
class TPromptsScope {
public:
    explicit TPromptsScope(IPrompts *p) { SetPrompts(p); }
    ~TPromptsScope() { SetPrompts(nullptr); }
};
