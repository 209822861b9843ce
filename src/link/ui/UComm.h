#pragma once
// The communication log window: the console of the tool. It shows a time-stamped, colour-coded
// log of everything sent to and received from the reader, lets a person type a reader command,
// and offers a few test commands. It owns the program's link (or takes over the one it is given)
// and provides the link's port dialog.
#include "link/UComm.h"
#include "link/ui/USelCom.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFormComm : public QWidget {
    Q_OBJECT
public:
    // The log never holds more lines than this; the oldest line goes first.
    static constexpr int MaxLogLines = 65536;

    // With `link` null the window makes its own link. A link given here is used, not owned.
    // Either way the window shows the link's log and answers its port dialog.
    explicit TFormComm(TCommLink *link = nullptr, QWidget *parent = nullptr);
    ~TFormComm() override;

    TCommLink *Link() const { return FLink; }

    // One log entry: NUL characters become blanks, surrounding blanks go, the time of day
    // ("hh:mm:ss.zzz" and a tab) goes in front, and the entry ends up on the last line in
    // `colour`, scrolled into view.
    void AppendString(const QString &txt, TLogColor colour);
    // The log as plain text, one line per entry (tests, copying).
    QString LogText() const;
    int LogLineCount() const;

    // The port selection dialog, pre-filled with the four values; true and the values changed
    // when the person pressed OK.
    bool SelectCommPort(QString &port, int &baud, int &protindex, int &deviceaddr);
    // Where the port dialog gets its list of ports (tests); empty = the system's ports.
    TComPortSource PortSource;

    // Buttons.
    void btnSendClick();
    void btnGetVersionClick();
    void btnBlinkLEDClick();
    void btnBlinkBUZClick();
    void btnRestartClick();

    QPlainTextEdit *Viewer = nullptr;
    QWidget *PanelCommands = nullptr;
    QLabel *LabelCommand = nullptr;
    QLineEdit *EditCommand = nullptr;
    QPushButton *btnSend = nullptr;
    QWidget *PanelComandsEx = nullptr;
    QPushButton *btnRestart = nullptr;
    QPushButton *btnGetVersion = nullptr;
    QPushButton *btnBlinkLED = nullptr;
    QPushButton *btnBlinkBUZ = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Transmit(const QString &cmd);
    void ScrollToEnd();

    TCommLink *FLink = nullptr;
    bool FOwnsLink = false;
    bool FPlaced = false;
    bool FScrollPending = false;
};
