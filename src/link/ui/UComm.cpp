#include "link/ui/UComm.h"

#include "util/UPrompts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QDateTime>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Time-out of the console's commands; they are sent quietly: the reply (or its absence) is
// what the log shows.
constexpr int kTimeout = 1000;

QFont LogFont()
{
    QFont f;
    // Courier New where it exists; otherwise the closest fixed-pitch face of the system.
    f.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono"),
                   QStringLiteral("Monospace")});
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    // The size of the text of every other window of the tool.
    f.setPointSize(12);
    return f;
}

// One line of the log: no NUL (a blank in its place), nothing that would break the line, and
// no blanks or control characters at either end.
QString CleanEntry(const QString &txt)
{
    QString t = txt;
    for (QChar &c : t) {
        const char16_t u = c.unicode();
        if (u == 0 || u == '\r' || u == '\n' || u == 0x2028 || u == 0x2029 || u == 0x0B || u == 0x0C)
            c = QLatin1Char(' ');
    }
    qsizetype b = 0;
    qsizetype e = t.size();
    while (b < e && t.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && t.at(e - 1).unicode() <= 0x20)
        --e;
    return t.mid(b, e - b);
}

QPushButton *makeButton(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFormComm::TFormComm(TCommLink *link, QWidget *parent) : QWidget(parent), FLink(link)
{
    setObjectName(QStringLiteral("FormComm"));
    setWindowTitle(QStringLiteral("Communication log"));
    if (!FLink) {
        FLink = new TCommLink(this);
        FOwnsLink = true;
        if (!CommLink())
            SetCommLink(FLink);
    }

    Viewer = new QPlainTextEdit(this);
    Viewer->setObjectName(QStringLiteral("Viewer"));
    Viewer->setReadOnly(true);
    Viewer->setUndoRedoEnabled(false);
    Viewer->setLineWrapMode(QPlainTextEdit::NoWrap);
    Viewer->setWordWrapMode(QTextOption::NoWrap);
    Viewer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Viewer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Viewer->setFocusPolicy(Qt::ClickFocus);  // not a tab stop, but text can still be selected
    Viewer->setFont(LogFont());
    // FlushLog keeps the log within its cap; the document's own cap is the net below it.
    Viewer->setMaximumBlockCount(MaxLogLines);
    // The time stamp and its tab take one fixed column.
    Viewer->setTabStopDistance(QFontMetricsF(Viewer->font()).horizontalAdvance(QStringLiteral("00:00:00.000  ")));
    QPalette vp = Viewer->palette();
    vp.setColor(QPalette::Base, Qt::white);
    vp.setColor(QPalette::Text, Qt::black);
    Viewer->setPalette(vp);

    PanelCommands = new QWidget(this);
    PanelCommands->setObjectName(QStringLiteral("PanelCommands"));
    LabelCommand = new QLabel(QStringLiteral("Command:"), PanelCommands);
    LabelCommand->setObjectName(QStringLiteral("LabelCommand"));
    EditCommand = new QLineEdit(PanelCommands);
    EditCommand->setObjectName(QStringLiteral("EditCommand"));
    EditCommand->setFont(LogFont());
    LabelCommand->setBuddy(EditCommand);
    btnSend = makeButton("btnSend", QStringLiteral("Send"), PanelCommands);
    btnSend->setDefault(true);
    auto *cmdLayout = new QHBoxLayout(PanelCommands);
    cmdLayout->setContentsMargins(0, 0, 0, 0);
    cmdLayout->addWidget(LabelCommand);
    cmdLayout->addWidget(EditCommand, 1);
    cmdLayout->addWidget(btnSend);

    PanelComandsEx = new QWidget(this);
    PanelComandsEx->setObjectName(QStringLiteral("PanelComandsEx"));
    btnRestart = makeButton("btnRestart", QStringLiteral("Restart"), PanelComandsEx);
    btnRestart->setVisible(false);
    btnGetVersion = makeButton("btnGetVersion", QStringLiteral("Get firmware version"), PanelComandsEx);
    btnBlinkLED = makeButton("btnBlinkLED", QStringLiteral("Blink LED"), PanelComandsEx);
    btnBlinkBUZ = makeButton("btnBlinkBUZ", QStringLiteral("Beep"), PanelComandsEx);
    btnSaveTrace = makeButton("btnSaveTrace", QStringLiteral("Save trace..."), PanelComandsEx);
    btnSaveTrace->setToolTip(QStringLiteral("Save every byte sent and received, with time stamps, for support "
                                            "(.pcap or text; passwords and keys are masked)"));
    auto *exLayout = new QHBoxLayout(PanelComandsEx);
    exLayout->setContentsMargins(0, 0, 0, 0);
    exLayout->addWidget(btnRestart);
    exLayout->addWidget(btnGetVersion);
    exLayout->addWidget(btnBlinkLED);
    exLayout->addWidget(btnBlinkBUZ);
    exLayout->addStretch(1);
    exLayout->addWidget(btnSaveTrace);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(Viewer, 1);
    layout->addWidget(PanelCommands);
    layout->addWidget(PanelComandsEx);

    connect(btnSend, &QPushButton::clicked, this, &TFormComm::btnSendClick);
    // Outside a dialog a default button does not take Enter by itself.
    connect(EditCommand, &QLineEdit::returnPressed, this, &TFormComm::btnSendClick);
    EditCommand->installEventFilter(this);
    connect(btnGetVersion, &QPushButton::clicked, this, &TFormComm::btnGetVersionClick);
    connect(btnBlinkLED, &QPushButton::clicked, this, &TFormComm::btnBlinkLEDClick);
    connect(btnBlinkBUZ, &QPushButton::clicked, this, &TFormComm::btnBlinkBUZClick);
    connect(btnRestart, &QPushButton::clicked, this, &TFormComm::btnRestartClick);
    connect(btnSaveTrace, &QPushButton::clicked, this, &TFormComm::btnSaveTraceClick);

    FFlushTimer = new QTimer(this);
    FFlushTimer->setSingleShot(true);
    connect(FFlushTimer, &QTimer::timeout, this, &TFormComm::FlushLog);
    connect(FLink, &TCommLink::logLine, this, &TFormComm::AppendString);
    FLink->Hooks.OnWire = [this](bool sent, const QByteArray &bytes) {
        FWireLog.Add(QDateTime::currentMSecsSinceEpoch(), sent, TraceLinkOf(FLink->Protocol(), FLink->BootMode()), bytes);
    };
    FLink->Hooks.SelectCommPort = [this](QString &port, int &baud, int &protindex, int &deviceaddr) {
        return SelectCommPort(port, baud, protindex, deviceaddr);
    };
    Viewer->clear();
}

TFormComm::~TFormComm()
{
    if (!FOwnsLink && FLink) {
        FLink->disconnect(this);
        FLink->Hooks.SelectCommPort = nullptr;
    }
    if (FOwnsLink && CommLink() == FLink)
        SetCommLink(nullptr);
}

// ---------------------------------------------------------------- log

const QString TFormComm::MarkSent = QStringLiteral("\u2192 ");      // →
const QString TFormComm::MarkReceived = QStringLiteral("\u2190 ");  // ←
const QString TFormComm::MarkNote = QStringLiteral("! ");

QString TFormComm::DirectionMark(TLogColor colour)
{
    switch (colour) {
    case clLogOlive:
    case clLogFuchsia: return MarkSent;
    case clLogGreen:
    case clLogPurple: return MarkReceived;
    default: return MarkNote;
    }
}

TLogColor TFormComm::DisplayColour(const QString &txt, TLogColor colour, int command)
{
    if (colour != clLogGreen)
        return colour;
    // The reply code's top digit is its status: 5 and 6 mean the command failed.
    const QString t = txt.trimmed();
    if (t.size() >= 4) {
        bool hex = false;
        const int code = t.left(4).toInt(&hex, 16);
        if (hex && ((code >> 12) == 5 || (code >> 12) == 6) && (code & 0xFFF) == (command & 0xFFF))
            return clLogFailure;
    }
    if (t.startsWith(QLatin1String("# NAK")))
        return clLogFailure;
    return colour;
}

QString TFormComm::TimeOfDay()
{
    // The local time of the system costs a look at the time zone file on every call; the
    // offset from UTC is taken again once a second (a change of daylight saving time shows
    // within that second), the milliseconds come from the cheap UTC clock.
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    if (!FOffsetTaken.isValid() || FOffsetTaken.elapsed() >= 1000) {
        FOffsetMs = qint64(QDateTime::currentDateTime().offsetFromUtc()) * 1000;
        FOffsetTaken.start();
    }
    constexpr qint64 day = 24 * 3600 * 1000;
    const qint64 t = ((utc + FOffsetMs) % day + day) % day;
    const int h = int(t / 3600000), m = int(t / 60000 % 60), sec = int(t / 1000 % 60), ms = int(t % 1000);
    const char16_t text[] = {char16_t(u'0' + h / 10), char16_t(u'0' + h % 10), u':', char16_t(u'0' + m / 10),
                             char16_t(u'0' + m % 10), u':', char16_t(u'0' + sec / 10), char16_t(u'0' + sec % 10), u'.',
                             char16_t(u'0' + ms / 100), char16_t(u'0' + ms / 10 % 10), char16_t(u'0' + ms % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 12);
}

void TFormComm::AppendString(const QString &txt, TLogColor colour)
{
    const QString entry = TimeOfDay() + QLatin1Char('\t') + DirectionMark(colour) + CleanEntry(txt);
    FPending.append({entry, DisplayColour(txt, colour, FLink ? FLink->TxCmd : -1)});
    // More than the log holds would only be dropped again at once.
    if (FPending.size() > MaxLogLines)
        FPending.removeFirst();
    if (!FFlushPending) {
        FFlushPending = true;
        // A line now and then shows at once (the next turn of the event loop). While lines
        // stream in, the view takes them in at most every FlushInterval ms: every edit of the
        // view is followed by a repaint, which costs far more than the lines themselves.
        const qint64 since = FLastFlush.isValid() ? FLastFlush.elapsed() : FlushInterval;
        if (since >= FlushInterval)
            QMetaObject::invokeMethod(this, &TFormComm::FlushLog, Qt::QueuedConnection);
        else
            FFlushTimer->start(int(FlushInterval - since));
    }
}

void TFormComm::FlushLog()
{
    FFlushPending = false;
    FFlushTimer->stop();
    if (FPending.isEmpty())
        return;
    FLastFlush.start();
    // One edit of the document for everything that came since the last turn of the event
    // loop. Entries of one colour go in as one text: its paragraph separators make the lines.
    QTextDocument *doc = Viewer->document();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    // The first entry goes into the empty line an empty document consists of.
    bool first = doc->blockCount() == 1 && doc->firstBlock().length() <= 1;
    // The oldest lines go first, as one cut. The document's own cap (maximumBlockCount) would
    // walk its cursor over every line it drops and lay each one out on the way, which costs
    // more than the new lines themselves once the log is full.
    const int excess = (first ? 0 : doc->blockCount()) + int(FPending.size()) - MaxLogLines;
    if (excess > 0) {
        if (excess >= doc->blockCount()) {
            cursor.select(QTextCursor::Document);
            first = true;
        } else {
            cursor.setPosition(doc->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
        }
        cursor.removeSelectedText();
    }
    cursor.setPosition(doc->characterCount() - 1);
    QString run;
    for (qsizetype i = 0; i < FPending.size(); ++i) {
        const TEntry &e = FPending.at(i);
        if (!first)
            run += QChar::ParagraphSeparator;
        first = false;
        run += e.text;
        if (i + 1 == FPending.size() || FPending.at(i + 1).colour != e.colour) {
            QTextCharFormat format;
            format.setForeground(QColor::fromRgb(e.colour));
            cursor.insertText(run, format);
            run.clear();
        }
    }
    cursor.endEditBlock();
    FPending.clear();
    // To the bottom once the view has taken in the new length.
    QMetaObject::invokeMethod(this, &TFormComm::ScrollToEnd, Qt::QueuedConnection);
}

void TFormComm::ScrollToEnd()
{
    QScrollBar *bar = Viewer->verticalScrollBar();
    bar->setValue(bar->maximum());
}

QString TFormComm::LogText()
{
    FlushLog();
    return Viewer->toPlainText();
}

int TFormComm::LogLineCount()
{
    FlushLog();
    const QTextDocument *doc = Viewer->document();
    if (doc->blockCount() == 1 && doc->firstBlock().length() <= 1)
        return 0;
    return doc->blockCount();
}

// ---------------------------------------------------------------- port dialog

bool TFormComm::SelectCommPort(QString &port, int &baud, int &protindex, int &deviceaddr)
{
    QWidget *owner = QApplication::activeWindow();
    if (!owner)
        owner = window();
    TFormSelCom dialog(owner, PortSource);
    dialog.SetBaudrateEnable(true, int(BaudRates.size()), QList<int>(BaudRates.begin(), BaudRates.end()));
    dialog.SetProtocolEnable(true, {ProtocolName(PROT_STANDARD), ProtocolName(PROT_OSDP)});
    QStringList addresses;
    for (int a = 0; a <= 126; ++a)
        addresses << QString::number(a);
    dialog.SetAddressEnable(true, addresses);
    dialog.SetDefaultCom(port);
    dialog.SetDefaultBaud(baud);
    dialog.SetDefaultProt(protindex);
    dialog.SetDefaultAddr(deviceaddr);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    port = dialog.SelectedCom();
    baud = dialog.SelectedBaudrate();
    protindex = dialog.SelectedProtocol();
    deviceaddr = dialog.SelectedAddress();
    return true;
}

// ---------------------------------------------------------------- buttons

void TFormComm::Transmit(const QString &cmd) { FLink->TransmitCommand(cmd, kTimeout, false); }

void TFormComm::btnSendClick()
{
    // Sent exactly as typed: its first four characters are the command code, like any other.
    const QString cmd = EditCommand->text();
    if (cmd.isEmpty())
        return;
    // The edit is emptied for the next command (left as it was, the next one typed would be
    // appended to this one); Up brings this one back.
    if (FHistory.isEmpty() || FHistory.constLast() != cmd)
        FHistory.append(cmd);
    while (FHistory.size() > MaxHistory)
        FHistory.removeFirst();
    FHistoryPos = FHistory.size();
    FDraft.clear();
    EditCommand->clear();
    Transmit(cmd);
}

void TFormComm::RecallHistory(int step)
{
    const qsizetype pos = FHistoryPos + step;
    if (pos < 0 || pos > FHistory.size())
        return;
    if (FHistoryPos == FHistory.size())
        FDraft = EditCommand->text();
    FHistoryPos = pos;
    EditCommand->setText(pos == FHistory.size() ? FDraft : FHistory.at(pos));
}

bool TFormComm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EditCommand && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            RecallHistory(key == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormComm::btnGetVersionClick() { Transmit(QStringLiteral("0102")); }

void TFormComm::btnBlinkLEDClick() { Transmit(QString::asprintf("0190%02X%02X%02X%02X", 7, 5, 5, 15)); }

void TFormComm::btnBlinkBUZClick() { Transmit(QString::asprintf("0190%02X%02X%02X%02X", 10, 50, 50, 6)); }

void TFormComm::btnRestartClick() { Transmit(QStringLiteral("01F0")); }

// ---------------------------------------------------------------- placement

void TFormComm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // On its own (not embedded in the main window) the log takes the width of the screen.
    if (isWindow() && !FPlaced) {
        FPlaced = true;
        if (QScreen *s = screen()) {
            const QRect r = s->availableGeometry();
            const int h = std::min(height(), r.height() - 60);
            setGeometry(r.left() + 30, r.bottom() + 1 - 60 - h, r.width() - 60, h);
        }
    }
}

void TFormComm::btnSaveTraceClick()
{
    if (FWireLog.IsEmpty()) {
        Prompts().MessageDlg(QStringLiteral("Nothing was sent or received yet: there is no trace to save."), TMsgType::Information, mbOK);
        return;
    }
    QString fileName = QStringLiteral("trace-%1.pcap").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    if (!Prompts().SaveFileDialog(QStringLiteral("Save trace"),
                                  QStringLiteral("Packet capture (*.pcap);;Text log (*.txt *.log);;All files (*)"),
                                  QStringLiteral("pcap"), fileName))
        return;
    QString error;
    if (!FWireLog.Save(fileName, &error))
        Prompts().MessageDlg(QStringLiteral("Error: ") + error, TMsgType::Error, mbOK);
}
