#pragma once
// The communication log window: the console of the tool. It shows a time-stamped, colour-coded
// log of everything sent to and received from the reader, lets a person type a reader command,
// and offers a few test commands. It owns the program's link (or takes over the one it is given)
// and provides the link's port dialog.
#include "link/UComm.h"
#include "link/UTrace.h"
#include "link/ui/USelCom.h"

#include <QColor>
#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class TFormComm : public QWidget {
    Q_OBJECT
public:
    // The log never holds more lines than this; the oldest line goes first.
    static constexpr int MaxLogLines = 65536;
    // While lines stream in, the view takes them in at most this often (ms).
    static constexpr int FlushInterval = 40;

    // With `link` null the window makes its own link. A link given here is used, not owned.
    // Either way the window shows the link's log and answers its port dialog.
    explicit TFormComm(TCommLink *link = nullptr, QWidget *parent = nullptr);
    ~TFormComm() override;

    TCommLink *Link() const { return FLink; }

    // Failure replies (status 5 or 6, an OSDP NAK) stand out from the green of the others.
    static constexpr TLogColor clLogFailure = 0xFFC62828;
    // Direction marks in front of each entry: sent to the reader, received from it, and the
    // tool's own messages (bootloader errors).
    static const QString MarkSent;
    static const QString MarkReceived;
    static const QString MarkNote;

    // One log entry: NUL characters become blanks, surrounding blanks go, the time of day
    // ("hh:mm:ss.zzz" and a tab) and the direction mark go in front, and the entry ends up on
    // the last line in `colour` (failure replies in clLogFailure), scrolled into view. Entries
    // wait for the next turn of the event loop (while lines stream in, up to FlushInterval ms)
    // and go into the view together: a burst of thousands costs one edit of the document, one
    // layout and one repaint.
    void AppendString(const QString &txt, TLogColor colour);
    // Puts the waiting entries into the view now.
    void FlushLog();
    // The log as plain text, one line per entry, waiting entries included (tests, copying).
    QString LogText();
    int LogLineCount();
    // The colour an entry of `colour` with text `txt` is shown in. A reply line with status 5
    // or 6 is a failure when it answers `command` (the command being sent; a card number that
    // happens to begin with 5 or 6 is no failure); an OSDP NAK always is.
    static TLogColor DisplayColour(const QString &txt, TLogColor colour, int command);
    static QString DirectionMark(TLogColor colour);
    // The time of day as "hh:mm:ss.zzz" (local time).
    QString TimeOfDay();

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
    // Asks for a file and writes the traffic kept since the window opened (or since it was
    // last cleared; the latest 4 MiB) to it: pcap or text by the file's name, secrets masked.
    void btnSaveTraceClick();
    const TWireLog &WireLog() const { return FWireLog; }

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
    QPushButton *btnSaveTrace = nullptr;

    // The commands sent from the edit, oldest first (Up and Down in the edit walk through them).
    const QStringList &History() const { return FHistory; }
    static constexpr int MaxHistory = 100;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Transmit(const QString &cmd);
    void ScrollToEnd();
    void RecallHistory(int step);

    struct TEntry {
        QString text;
        TLogColor colour;
    };

    TCommLink *FLink = nullptr;
    bool FOwnsLink = false;
    bool FPlaced = false;
    bool FFlushPending = false;
    QList<TEntry> FPending;
    QTimer *FFlushTimer = nullptr;
    QElapsedTimer FLastFlush;
    QElapsedTimer FOffsetTaken;
    qint64 FOffsetMs = 0;
    TWireLog FWireLog;
    QStringList FHistory;
    // Position in FHistory while walking through it; FHistory.size() = the line being typed.
    qsizetype FHistoryPos = 0;
    // What was typed before the walk began, given back when Down passes the newest command.
    QString FDraft;
};
