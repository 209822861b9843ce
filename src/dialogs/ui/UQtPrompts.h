#pragma once
// The prompts of the desktop program: every question of the tool shown as a Qt dialog.
#include "util/UPrompts.h"

class QWidget;

class TQtPrompts : public IPrompts {
public:
    // `parent` is the window the dialogs are centred on (the main window once it exists).
    explicit TQtPrompts(QWidget *parent = nullptr) : FParent(parent) {}
    void SetParent(QWidget *parent) { FParent = parent; }

    int MessageDlg(const QString &text, TMsgType type, int buttons, const QString &caption = QString()) override;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool masked = false) override;
    bool Select(const QString &prompt, const QString &tip, const QStringList &items, int &index) override;
    bool GetKeyCode(const QString &title, uint32_t challenge, uint32_t &response) override;
    bool OpenFileDialog(const QString &caption, const QString &filter, const QString &defaultExt, QString &fileName) override;
    bool SaveFileDialog(const QString &caption, const QString &filter, const QString &defaultExt, QString &fileName) override;
    void SetBusy(bool busy) override;

    // Message texts keep "\r" as their line break; a dialog shows it as a real one.
    static QString DisplayText(const QString &text);
    // "Description|*.rcf|All files (*.*)|*.*" (pairs split by "|") into Qt's "a (*.rcf);;b (*.*)".
    // A filter already in Qt's form is returned unchanged.
    static QString QtFilter(const QString &filter);
    // The caption a message box has when the caller gives none.
    static QString DefaultCaption(TMsgType type);

private:
    QWidget *FParent = nullptr;
    int FBusyDepth = 0;
};
