#include "UComm.h"

#include "link/USerialSettings.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"
#include "util/UTools.h"
#include "util/UWin1252.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace {

TCommLink *g_commLink = nullptr;

// Counts the sending calls in progress for as long as one runs.
class TDepthGuard {
public:
    explicit TDepthGuard(int &depth) : FDepth(depth) { ++FDepth; }
    ~TDepthGuard() { --FDepth; }

private:
    int &FDepth;
};

const QString kNoConnection = QStringLiteral("Error: no connection");
const QString kConnectionLost = QStringLiteral("Error: connection lost");
const QString kTimeout = QStringLiteral("Error: communication timeout");

} // namespace

TCommLink *CommLink() { return g_commLink; }

void SetCommLink(TCommLink *link) { g_commLink = link; }

// ---------------------------------------------------------------- construction

TCommLink::TCommLink(QObject *parent)
    : QObject(parent), FOwnedPort(std::make_unique<TSerialLinkPort>())
{
    FPort = FOwnedPort.get();
    FPort->setPortName(FPortName);
    FPort->setBaudRate(115200);
    init();
}

TCommLink::TCommLink(ILinkPort *port, QObject *parent) : QObject(parent), FPort(port)
{
    FPortName = FPort->portName();
    init();
}

void TCommLink::init()
{
    connect(FPort, &ILinkPort::readyRead, this, &TCommLink::onReadyRead);
    connect(FPort, &ILinkPort::failed, this, &TCommLink::onPortFailed);

    CommTimeout = new QTimer(this);
    CommTimeout->setSingleShot(true);
    CommTimeout->setTimerType(Qt::PreciseTimer);
    connect(CommTimeout, &QTimer::timeout, this, &TCommLink::onCommTimeout);

    PollTimer = new QTimer(this);
    PollTimer->setInterval(100);
    connect(PollTimer, &QTimer::timeout, this, &TCommLink::onPollTimer);

    BootModeTimer = new QTimer(this);
    BootModeTimer->setSingleShot(true);
    connect(BootModeTimer, &QTimer::timeout, this, &TCommLink::onBootModeTimeout);
}

TCommLink::~TCommLink()
{
    if (g_commLink == this)
        g_commLink = nullptr;
    FPort->disconnect(this);
    if (FOwnedPort)
        FOwnedPort->close();
}

// ---------------------------------------------------------------- port and parameters

QString TCommLink::PortNameOf(const QString &value)
{
    const QString v = value.trimmed();
    if (v.size() >= 4 && v.left(3).compare(QLatin1String("COM"), Qt::CaseInsensitive) == 0) {
        // The number runs up to the first non-digit, so "COM5 (USB Serial)" names port 5.
        int i = 3;
        while (i < v.size() && v.at(i).isDigit())
            ++i;
        bool ok = false;
        const int n = v.mid(3, i - 3).toInt(&ok);
        return ok && n >= 1 && n <= 255 ? QStringLiteral("COM%1").arg(n) : QString();
    }
    // A device path or name, possibly followed by the description the port dialog shows.
    const int p = v.indexOf(QLatin1String(" ("));
    const QString dev = (p >= 0 ? v.left(p) : v).trimmed();
    if (dev.startsWith(QLatin1Char('/')) || dev.startsWith(QLatin1String("tty")) || dev.startsWith(QLatin1String("cu.")))
        return dev;
    return QString();
}

void TCommLink::SetComPort(const QString &value)
{
    const QString name = PortNameOf(value);
    if (name.isEmpty() || name == FPortName)
        return;
    const bool wasOpen = FPort->isOpen();
    if (wasOpen)
        FPort->close();
    FPortName = name;
    FPort->setPortName(name);
    if (wasOpen)
        FPort->open();
}

void TCommLink::SetBaudRate(int baud) { FPort->setBaudRate(baud); }

int TCommLink::BaudRate() const { return FPort->baudRate(); }

void TCommLink::SetProtocol(TProtocol protocol)
{
    if (protocol != FProtocol)
        FRx.Reset(); // a half line or half packet of the other protocol means nothing now
    FProtocol = protocol;
}

bool TCommLink::OpenPort()
{
    if (FPort->isOpen())
        return true;
    FPort->setPortName(FPortName);
    if (!FPort->open())
        return false;
    FRx.Reset();
    FRxQueue.clear();
    FRxPos = 0;
    FLinkLost = false;
    FLostShown = false;
    emit openChanged(true);
    return true;
}

QString TCommLink::PortErrorString() const { return FPort->errorString(); }

bool TCommLink::IsOpen() const { return FPort->isOpen(); }

void TCommLink::CloseComm()
{
    StopPoll();
    const bool wasOpen = FPort->isOpen();
    FPort->close();
    FRx.Reset();
    FRxQueue.clear();
    FRxPos = 0;
    ++FCloseCount;
    // Nothing can answer on a closed port: every wait ends now, as failed.
    if (CommTimeout->isActive()) {
        CommTimeout->stop();
        FCommTag = 1;
    }
    if (BootModeTimer->isActive()) {
        BootModeTimer->stop();
        FBootTag = 1;
    }
    emit waitStateChanged();
    if (wasOpen)
        emit openChanged(false);
    if (Hooks.OnDisconnect)
        Hooks.OnDisconnect();
    else
        Connected = false;
}

// ---------------------------------------------------------------- receiving

void TCommLink::onReadyRead() { ReceiveBytes(FPort->readAll()); }

void TCommLink::ReceiveBytes(const QByteArray &bytes)
{
    FRxQueue += bytes;
    drainRx();
}

void TCommLink::drainRx()
{
    // A handler below may wait in a nested event loop. The bytes after the one being handled
    // stay in the queue; the wait drains them (and whatever arrives meanwhile) in order.
    while (FRxPos < FRxQueue.size())
        processByte(uint8_t(FRxQueue.at(FRxPos++)));
    FRxQueue.clear();
    FRxPos = 0;
}

void TCommLink::processByte(uint8_t b)
{
    if (FBootMode == bmDFU) {
        if (Hooks.OnDfuReceive)
            Hooks.OnDfuReceive(b);
        return;
    }
    if (FBootMode == bmSM6300_TRANSPARENT) {
        if (Hooks.OnSM6300ReceiveByte)
            Hooks.OnSM6300ReceiveByte(b);
        return;
    }
    switch (FRx.Feed(b, FProtocol)) {
    case TRxAssembler::evLine: {
        const QString line = FRx.line;
        ProcessLine(line);
        break;
    }
    case TRxAssembler::evStretch:
        UpdateTimeout(FRx.stretchMs);
        break;
    case TRxAssembler::evPacket: {
        const QByteArray packet = FRx.packet;
        StopTimeout();
        const QString line = ParseOsdpPacket(reinterpret_cast<const uint8_t *>(packet.constData()), int(packet.size()));
        ProcessLine(line);
        break;
    }
    case TRxAssembler::evNone:
        break;
    }
}

QString TCommLink::ParseOsdpPacket(const uint8_t *packet, int length)
{
    bool nakFailed = false;
    const TSerialSettings &s = SerialSettings();
    const QString line = ::ParseOsdpPacket(packet, length, s.Prefix, s.Suffix, &nakFailed);
    if (nakFailed)
        RxCmd = TxCmd + 0x5000;
    return line;
}

void TCommLink::ProcessLine(const QString &line)
{
    if (!line.isEmpty()) {
        AppendString(line, clLogGreen);
        emit lineReceived(line);
    }
    if (FBootMode == bmRN4020) {
        if (Hooks.OnRN4020Receive)
            Hooks.OnRN4020Receive(line);
        return;
    }
    if (FBootMode == bmSM6300) {
        if (Hooks.OnSM6300Receive)
            Hooks.OnSM6300Receive(line);
        return;
    }
    if (line == QLatin1String("DONE")) {
        StopTimeout();
        return;
    }
    if (line.size() < 4)
        return;
    if (Hooks.OnReceiveID && Hooks.OnReceiveID(line))
        return;

    const int code = ReplyCode(line);
    QString args = line;
    uint8_t buf[RX_BUF_SIZE];
    int count = 0;
    if (code >= 0) {
        if ((code & 0xFFF) == TxCmd)
            RxCmd = code;
        args = line.mid(4);
        count = HexToBytes(args, buf, RX_BUF_SIZE);
    }
    if (Hooks.OnReceive)
        Hooks.OnReceive(code, args, buf, count);
}

// ---------------------------------------------------------------- sending

bool TCommLink::BuildOsdpPacket(const QString &s) { return ::BuildOsdpPacket(s, TxCmd, FDeviceAddr, TxBuf, TxLen); }

bool TCommLink::writeCommand(const QString &cmd)
{
    if (FProtocol == PROT_OSDP) {
        if (!BuildOsdpPacket(cmd))
            return false;
        return FPort->write(QByteArray(reinterpret_cast<const char *>(TxBuf), TxLen));
    }
    QByteArray bytes = ToWin1252(cmd);
    bytes += '\n';
    return FPort->write(bytes);
}

bool TCommLink::TransmitCommand(const QString &cmd, int timo, bool verbose)
{
    if (cmd.isEmpty())
        return false;
    FTransmitString = cmd;
    FTransmitTimeout = timo;
    TxCmd = CommandCode(cmd);
    RxCmd = -1;
    if (!IsOpen()) {
        Prompts().MessageDlg(kNoConnection, TMsgType::Error, mbOK);
        return false;
    }

    bool ok = false;
    {
        TDepthGuard guard(FTransmitDepth);
        // A poll or a command sent without waiting may still be outstanding.
        if (!FLinkLost && WaitUntilDone() && !FLinkLost) {
            if (timo > 0)
                StartTimeout(timo, verbose);
            AppendString(cmd, clLogOlive);
            if (!writeCommand(cmd))
                FLinkLost = true;
            else
                ok = WaitUntilDone();
        }
    }
    if (FLinkLost) {
        reportLinkLost();
        return false;
    }
    return ok;
}

bool TCommLink::TransmitAll(const QStringList &commands)
{
    const bool wasPolling = FPolling;
    if (wasPolling)
        StopPoll();
    bool ok = true;
    for (const QString &cmd : commands) {
        ok = TransmitCommand(cmd, 1000, true);
        if (!ok)
            break;
    }
    // A list that ended with a lost connection leaves polling off: it starts again only after
    // the next successful identification.
    if (wasPolling && IsOpen())
        StartPoll();
    return ok;
}

bool TCommLink::waitWhile(const std::function<bool()> &condition)
{
    while (condition()) {
        QEventLoop loop;
        connect(this, &TCommLink::waitStateChanged, &loop, &QEventLoop::quit);
        // Waiting from inside the receive path: the rest of the bytes already read may hold
        // the very answer waited for.
        if (FRxPos < FRxQueue.size())
            QMetaObject::invokeMethod(this, &TCommLink::drainRx, Qt::QueuedConnection);
        // A program that is shutting down runs no event loop any more: nothing can end the
        // wait, so give it up instead of spinning.
        if (loop.exec() < 0)
            return false;
    }
    return true;
}

bool TCommLink::WaitUntilDone()
{
    if (!CommTimeout->isActive())
        return true;
    const int closes = FCloseCount;
    if (!waitWhile([this] { return CommTimeout->isActive(); })) {
        CommTimeout->stop();
        FCommTag = 1;
        return false;
    }
    if (FCloseCount != closes || FLinkLost)
        return false; // the link went away during the wait: there is nothing left to ask
    if (FCommTag == 0)
        QThread::msleep(10);
    const int status = RxCmd >= 0 ? (RxCmd >> 12) & 0xF : -1;
    const bool failed = FCommTag == 1 || (TxCmd > 0 && (status == 5 || status == 6));
    if (!failed)
        return true;
    return CommErrorDialog();
}

bool TCommLink::CommErrorDialog()
{
    if (!FVerbose)
        return false;
    const QString text = QString::asprintf("Communication error: 0x%04X\r\rClick Abort to abort\rClick ignore to skip and continue", TxCmd);
    return Prompts().MessageDlg(text, TMsgType::Error, mbAbort | mbIgnore) == mrIgnore;
}

void TCommLink::Retransmit() { TransmitCommand(FTransmitString, FTransmitTimeout, true); }

bool TCommLink::IsOutstanding() const { return CommTimeout->isActive(); }

void TCommLink::StartTimeout(int timo, bool verbose)
{
    CommTimeout->stop();
    FCommTag = 0;
    FVerbose = verbose;
    if (timo > 0)
        CommTimeout->start(timo);
    emit waitStateChanged();
}

void TCommLink::UpdateTimeout(int timo)
{
    if (!CommTimeout->isActive())
        return;
    CommTimeout->stop();
    if (timo > 0)
        CommTimeout->start(timo);
    emit waitStateChanged();
}

void TCommLink::StopTimeout()
{
    CommTimeout->stop();
    emit waitStateChanged();
}

void TCommLink::onCommTimeout()
{
    CommTimeout->stop();
    FCommTag = 1;
    emit waitStateChanged();
    if (FBootMode == bmRN4020) {
        if (Hooks.OnRN4020Timeout)
            Hooks.OnRN4020Timeout();
        return;
    }
    if (FBootMode == bmSM6300 || FBootMode == bmSM6300_TRANSPARENT) {
        if (Hooks.OnSM6300Timeout)
            Hooks.OnSM6300Timeout();
        return;
    }
    TimeoutDialog();
}

void TCommLink::TimeoutDialog()
{
    if (!FVerbose)
        return;
    // Retry runs a whole nested transaction here; when it succeeds it leaves the command timer
    // ended normally, and the interrupted wait ends with success.
    if (Prompts().MessageDlg(kTimeout, TMsgType::Error, mbCancel | mbRetry | mbIgnore) == mrRetry)
        Retransmit();
}

// ---------------------------------------------------------------- polling

void TCommLink::StartPoll()
{
    FPolling = true;
    PollTimer->start();
    onPollTimer();
}

void TCommLink::StopPoll()
{
    FPolling = false;
    PollTimer->stop();
}

void TCommLink::onPollTimer()
{
    if (!FPolling || FProtocol != PROT_OSDP || IsOutstanding() || FDeviceAddr >= 128 || !IsOpen() || FLinkLost)
        return;
    // Not while a command is being sent or its outcome asked about: a poll started inside the
    // time-out dialog would reset the outcome of the command and turn its time-out into success.
    if (FTransmitDepth > 0)
        return;
    StartTimeout(200, false);
    SendPoll(FDeviceAddr);
}

bool TCommLink::SendPoll(int addr)
{
    if (!IsOpen())
        return false;
    FRx.Reset();
    if (!FPort->write(BuildOsdpPoll(addr))) {
        FLinkLost = true;
        reportLinkLost();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- boot modes

void TCommLink::SetBootMode(TBootMode mode, int timo, int code)
{
    BootModeTimer->stop();
    FBootTag = code;
    if (timo > 0)
        BootModeTimer->start(timo);
    FBootMode = mode;
    emit waitStateChanged();
}

void TCommLink::onBootModeTimeout()
{
    BootModeTimer->stop();
    SetBootMode(bmIDLE, 0, 1);
}

bool TCommLink::BootModeWaiting() const { return BootModeTimer->isActive(); }

bool TCommLink::TransmitBootCommand(int cmdlen, const uint8_t *cmdbuf, int timo)
{
    if (cmdlen <= 0 || !cmdbuf)
        return false;
    FRx.Reset();
    if (!IsOpen()) {
        Prompts().MessageDlg(kNoConnection, TMsgType::Error, mbOK);
        return false;
    }
    bool ok = false;
    {
        TDepthGuard guard(FTransmitDepth);
        const QByteArray data(reinterpret_cast<const char *>(cmdbuf), cmdlen);
        SetBootMode(bmDFU, timo, 0);
        if (FLinkLost || !FPort->write(data)) {
            FLinkLost = true;
        } else {
            AppendString(BytesToHex(data), clLogFuchsia);
            if (!BootModeTimer->isActive()) {
                ok = true;
            } else {
                if (!waitWhile([this] { return BootModeTimer->isActive(); })) {
                    BootModeTimer->stop();
                    FBootTag = 1;
                }
                ok = FBootTag == 0;
            }
        }
    }
    if (FLinkLost) {
        reportLinkLost();
        return false;
    }
    return ok;
}

bool TCommLink::TransmitBootCommand(const QByteArray &cmd, int timo)
{
    return TransmitBootCommand(int(cmd.size()), reinterpret_cast<const uint8_t *>(cmd.constData()), timo);
}

// ---------------------------------------------------------------- connection loss

void TCommLink::onPortFailed(const QString &reason)
{
    Q_UNUSED(reason);
    if (FLinkLost)
        return;
    FLinkLost = true;
    // We are inside the port's own notification: close from the event loop, not from here.
    QMetaObject::invokeMethod(this, &TCommLink::handleLinkLost, Qt::QueuedConnection);
}

void TCommLink::handleLinkLost()
{
    if (!FLinkLost)
        return; // reopened meanwhile
    if (FPort->isOpen())
        CloseComm();
    // A sending call in progress reports the loss itself when its wait ends.
    if (FTransmitDepth == 0)
        reportLinkLost();
}

void TCommLink::reportLinkLost()
{
    if (FPort->isOpen())
        CloseComm();
    if (FLostShown)
        return;
    FLostShown = true;
    Prompts().MessageDlg(kConnectionLost, TMsgType::Error, mbOK);
}

// ---------------------------------------------------------------- log

void TCommLink::AppendString(const QString &text, TLogColor colour) { emit logLine(text, colour); }
