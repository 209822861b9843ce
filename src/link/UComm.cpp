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
    FPollsMissed = 0;
    if (FReaderSilent) {
        FReaderSilent = false;
        emit readerAnswering(true);
    }
    const bool wasOpen = FPort->isOpen();
    FPort->close();
    FRx.Reset();
    FRxQueue.clear();
    FRxPos = 0;
    ++FCloseCount;
    // Nothing can answer on a closed port: every wait ends now, as failed.
    if (FCurrent || CommTimeout->isActive())
        endTransaction(1);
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

void TCommLink::onReadyRead()
{
    const QByteArray bytes = FPort->readAll();
    if (Hooks.OnWire && !bytes.isEmpty())
        Hooks.OnWire(false, bytes);
    ReceiveBytes(bytes);
}

bool TCommLink::portWrite(const QByteArray &bytes)
{
    const bool ok = FPort->write(bytes);
    if (ok && Hooks.OnWire)
        Hooks.OnWire(true, bytes);
    return ok;
}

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
        if (CheckOsdpReply(reinterpret_cast<const uint8_t *>(packet.constData()), int(packet.size()), FDeviceAddr) == osdpBadCrc) {
            // A start byte in line noise makes a false packet of the bytes behind it, real ones
            // among them: look again from the next start byte, before what is still queued.
            const qsizetype next = packet.indexOf(char(OSDP_SOM), 1);
            if (next > 0)
                FRxQueue.insert(FRxPos, packet.mid(next));
        }
        processPacket(packet);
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
    // A NAK fails only a command that is really waiting for its answer, never a poll.
    if (nakFailed && !(FCurrent && FCurrent->Kind == TTransaction::tkPoll))
        RxCmd = TxCmd + 0x5000;
    return line;
}

void TCommLink::processPacket(const QByteArray &packet)
{
    const auto *p = reinterpret_cast<const uint8_t *>(packet.constData());
    const int n = int(packet.size());
    const TOsdpCheck check = CheckOsdpReply(p, n, FDeviceAddr);
    if (check != osdpOk) {
        // Damaged on the line, or not from our reader: it answers nothing. Logged, so that the
        // console shows why a command then times out.
        AppendString((check == osdpBadCrc ? QStringLiteral("# CRC error: ") : QStringLiteral("# other address: "))
                         + BytesToHex(p, n, true),
                     clLogGreen);
        return;
    }
    // Whatever our reader says shows that it is there.
    readerHeard();
    bool nakFailed = false;
    const TSerialSettings &s = SerialSettings();
    const QString line = ::ParseOsdpPacket(p, n, s.Prefix, s.Suffix, &nakFailed);
    const uint8_t reply = p[5];
    // A NAK too short to carry its error code is damaged on the way: it acknowledges nothing.
    const bool nakWithCode = reply == OSDP_NAK && n - 2 > 6;
    bool answers = false;
    if (FCurrent) {
        switch (FCurrent->Kind) {
        case TTransaction::tkCommand: {
            TTransaction &tx = *FCurrent;
            bool ends = false;
            if (reply == OSDP_MFGREP) {
                const int code = ReplyCode(line);
                if (tx.Code > 0 && code >= 0 && (code & 0xFFF) == tx.Code) {
                    tx.RxCode = code;
                    ends = true;
                }
            } else if (reply == OSDP_NAK && nakFailed) {
                tx.RxCode = tx.Code + 0x5000;
                ends = true;
            } else if (reply == OSDP_ACK || nakWithCode) {
                // An acknowledge without data: the whole answer only where no reply is due.
                ends = !tx.NeedsLine;
            }
            if (ends) {
                answers = reply == OSDP_MFGREP;
                RxCmd = tx.RxCode;
                // Ended before the line is handed on, so that a handler may send a command.
                endTransaction(0);
            }
            break;
        }
        case TTransaction::tkPoll:
            // Whatever the reader answers a poll with (card data too) ends the poll; a NAK to a
            // poll fails no command.
            endTransaction(0);
            break;
        case TTransaction::tkExternal:
            if (reply == OSDP_NAK && !nakWithCode)
                break;
            if (nakFailed)
                RxCmd = TxCmd + 0x5000;
            if (reply == OSDP_MFGREP) {
                const int code = ReplyCode(line);
                answers = code >= 0 && (code & 0xFFF) == FCurrent->Code;
            }
            endTransaction(0);
            break;
        }
    }
    dispatchLine(line, false, answers);
}

void TCommLink::ProcessLine(const QString &line) { dispatchLine(line, FProtocol == PROT_STANDARD); }

void TCommLink::dispatchLine(const QString &line, bool standardReply, bool answersCommand)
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
    TTransaction *command = FCurrent && FCurrent->Kind == TTransaction::tkCommand ? FCurrent : nullptr;
    if (line == QLatin1String("DONE")) {
        if (!standardReply || !FCurrent)
            return;
        if (!command) {
            endTransaction(0);
        } else if (command->Matched || (!command->ForeignOpen && !command->NeedsLine)) {
            endTransaction(0);
        } else {
            // The end of another command's reply (a late one), or a bare "DONE" where this
            // command's reply line belongs: neither answers it.
            command->ForeignOpen = false;
        }
        return;
    }
    // The reader ends its answer with "DONE" right after the reply line: a line in between
    // that is not identification data is the rest of the reply, cut off by a line feed.
    TTransaction *replied = command && standardReply && command->Matched ? command : nullptr;
    if (line.size() < 4) {
        if (replied && !line.isEmpty())
            replied->Damage = hrdHalfByte;
        return;
    }
    if (Hooks.OnReceiveID && Hooks.OnReceiveID(line))
        return;

    const int code = ReplyCode(line);
    QString args = line;
    uint8_t buf[RX_BUF_SIZE];
    int count = 0;
    bool deliver = true;
    if (code >= 0) {
        args = line.mid(4);
        const int low = code & 0xFFF;
        // Data that is neither text nor whole hexadecimal bytes would reach the pages as zeros
        // or as half a value.
        const THexReplyData damage = IsAnswerStatus(code) && !IsTextReplyCode(low) ? CheckHexReplyData(args) : hrdWhole;
        bool own = false;
        if (command && standardReply) {
            if (command->Code > 0 && low == command->Code) {
                command->Matched = true;
                command->ForeignOpen = false;
                command->RxCode = code;
                if (command->Damage == hrdWhole)
                    command->Damage = damage;
                RxCmd = code;
                own = true;
            } else if (replied) {
                replied->Damage = hrdHalfByte;
            } else {
                command->ForeignOpen = true;
            }
        } else if (answersCommand) {
            own = true;
        } else if (!command && low == TxCmd) {
            RxCmd = code;
            own = FCurrent && FCurrent->Kind == TTransaction::tkExternal && FCurrent->Code == low;
        }
        // A reply reaches the pages only as the answer of the command waiting for it: a late
        // one, a repeated one or one nobody asked for would overwrite what was read. Status 8
        // is the main window's own notice to the pages; from the reader it means nothing.
        deliver = own && damage == hrdWhole && ((code >> 12) & 0xF) != 8;
        if (deliver)
            count = HexToBytes(args, buf, RX_BUF_SIZE);
    }
    if (deliver && Hooks.OnReceive)
        Hooks.OnReceive(code, args, buf, count);
}

// ---------------------------------------------------------------- sending

bool TCommLink::BuildOsdpPacket(const QString &s) { return ::BuildOsdpPacket(s, TxCmd, FDeviceAddr, TxBuf, TxLen); }

bool TCommLink::writeCommand(const QString &cmd)
{
    if (FProtocol == PROT_OSDP) {
        if (!BuildOsdpPacket(cmd))
            return false;
        return portWrite(QByteArray(reinterpret_cast<const char *>(TxBuf), TxLen));
    }
    QByteArray bytes = ToWin1252(cmd);
    bytes += '\n';
    return portWrite(bytes);
}

bool TCommLink::TransmitCommand(const QString &cmd, int timo, bool verbose)
{
    if (cmd.isEmpty())
        return false;
    FTransmitString = cmd;
    FTransmitTimeout = timo;
    if (!IsOpen()) {
        Prompts().MessageDlg(kNoConnection, TMsgType::Error, mbOK);
        return false;
    }

    TTransaction tx;
    tx.Kind = TTransaction::tkCommand;
    tx.Cmd = cmd;
    tx.Code = CommandCode(cmd);
    tx.Timeout = timo;
    tx.Verbose = verbose;
    tx.NeedsLine = CommandNeedsReplyLine(cmd);
    bool ok = false;
    {
        TDepthGuard guard(FTransmitDepth);
        // A poll, another caller's command or a wait of an update page may still be outstanding.
        if (!FLinkLost && WaitUntilDone() && !FLinkLost) {
            discardPending();
            if (!FLinkLost && IsOpen()) {
                TxCmd = tx.Code;
                RxCmd = -1;
                FLastDamaged = false;
                if (timo > 0)
                    beginTransaction(&tx, timo);
                AppendString(LogTextOf(cmd), clLogOlive);
                if (!writeCommand(cmd))
                    FLinkLost = true;
                else
                    ok = timo > 0 ? waitTransaction(tx) : true;
            }
        }
        // Whatever happened, this call's transaction does not outlive it.
        if (FCurrent == &tx)
            endTransaction(1);
    }
    if (FLinkLost) {
        reportLinkLost();
        return false;
    }
    return ok;
}

void TCommLink::discardPending()
{
    // What the port holds now was sent before this command: it is handled as usual (card data,
    // a late reply for the pages) while nothing waits for it, and a half line or packet is
    // dropped, so none of it can answer the command.
    const QByteArray early = FPort->isOpen() ? FPort->readAll() : QByteArray();
    if (!early.isEmpty()) {
        if (Hooks.OnWire)
            Hooks.OnWire(false, early);
        ReceiveBytes(early);
    }
    // The module updates talk to their module through lines of their own: left as they are.
    if (FBootMode == bmIDLE)
        FRx.Reset();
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
    if (!FCurrent && !CommTimeout->isActive())
        return true;
    const TTransaction::TKind kind = FCurrent ? FCurrent->Kind : TTransaction::tkExternal;
    const int closes = FCloseCount;
    if (!waitWhile([this] { return CommTimeout->isActive(); })) {
        endTransaction(1);
        return false;
    }
    if (FCloseCount != closes || FLinkLost)
        return false; // the link went away during the wait: there is nothing left to ask
    // A poll that got no answer gives way to the command; a command's outcome is told by the
    // call that sent it.
    if (kind != TTransaction::tkExternal)
        return true;
    TTransaction tx = FExternal;
    tx.Code = TxCmd;
    tx.RxCode = RxCmd;
    return outcome(tx);
}

bool TCommLink::waitTransaction(TTransaction &tx)
{
    const int closes = FCloseCount;
    const bool waited = waitWhile([&tx] { return !tx.Ended; });
    if (FCurrent == &tx)
        endTransaction(1);
    // The caller that returns now reads its own command and reply here.
    TxCmd = tx.Code;
    RxCmd = tx.RxCode;
    FLastDamaged = tx.Damage != hrdWhole;
    if (!waited || FCloseCount != closes || FLinkLost)
        return false;
    return outcome(tx);
}

bool TCommLink::outcome(TTransaction &tx)
{
    if (tx.Tag == 0)
        QThread::msleep(10);
    // Status 0 and 4 are answers; 5 and 6 are refusals, and a digit the reader is not known to
    // send is no success either.
    const bool refused = tx.Code > 0 && tx.RxCode >= 0 && !IsAnswerStatus(tx.RxCode);
    const bool failed = tx.Tag == 1 || refused || tx.Damage != hrdWhole;
    if (!failed)
        return true;
    return CommErrorDialog(tx);
}

bool TCommLink::CommErrorDialog(const TTransaction &tx)
{
    if (!tx.Verbose)
        return false;
    QString number = QString::asprintf("0x%04X", tx.Code);
    const int status = tx.RxCode >= 0 ? (tx.RxCode >> 12) & 0xF : 0;
    if (tx.Tag == 0 && status != 0 && status != 4 && status != 5 && status != 6)
        number += QString::asprintf(" (reply 0x%04X)", tx.RxCode);
    else if (tx.Tag == 0 && tx.Damage == hrdNotHex)
        number += QStringLiteral(" (reply not hexadecimal)");
    else if (tx.Tag == 0 && tx.Damage == hrdHalfByte)
        number += QStringLiteral(" (reply incomplete)");
    const QString text = QStringLiteral("Communication error: %1\r\rClick Abort to abort\rClick ignore to skip and continue").arg(number);
    return Prompts().MessageDlg(text, TMsgType::Error, mbAbort | mbIgnore) == mrIgnore;
}

void TCommLink::Retransmit() { TransmitCommand(FTransmitString, FTransmitTimeout, true); }

bool TCommLink::IsOutstanding() const { return CommTimeout->isActive(); }

bool TCommLink::Verbose() const { return FCurrent ? FCurrent->Verbose : FVerbose; }

void TCommLink::beginTransaction(TTransaction *tx, int timo)
{
    if (FCurrent && FCurrent != tx)
        endTransaction(1); // whatever waited here did not get its answer
    FCurrent = tx;
    tx->Ended = false;
    tx->Tag = 0;
    FCommTag = 0;
    FVerbose = tx->Verbose;
    CommTimeout->start(timo);
    emit waitStateChanged();
}

void TCommLink::endTransaction(int tag)
{
    CommTimeout->stop();
    if (FCurrent) {
        FCurrent->Tag = tag;
        FCurrent->Ended = true;
        FCurrent = nullptr;
        FCommTag = tag;
    }
    emit waitStateChanged();
}

void TCommLink::StartTimeout(int timo, bool verbose)
{
    if (FCurrent)
        endTransaction(1);
    CommTimeout->stop();
    FExternal = TTransaction();
    FExternal.Kind = TTransaction::tkExternal;
    FExternal.Cmd = FTransmitString;
    FExternal.Code = TxCmd;
    FExternal.Timeout = FTransmitTimeout;
    FExternal.Verbose = verbose;
    FCommTag = 0;
    FVerbose = verbose;
    if (timo > 0)
        beginTransaction(&FExternal, timo);
    emit waitStateChanged();
}

void TCommLink::UpdateTimeout(int timo)
{
    if (!CommTimeout->isActive())
        return;
    if (timo > 0) {
        CommTimeout->start(timo);
        emit waitStateChanged();
    } else {
        endTransaction(0);
    }
}

void TCommLink::StopTimeout()
{
    if (FCurrent)
        endTransaction(0);
    else
        CommTimeout->stop();
    emit waitStateChanged();
}

void TCommLink::onCommTimeout()
{
    TTransaction *tx = FCurrent;
    endTransaction(1);
    if (tx == &FPollTx) {
        pollMissed();
        return;
    }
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
    if (tx)
        TimeoutDialog(tx);
}

void TCommLink::TimeoutDialog(TTransaction *tx)
{
    // `tx` belongs to a wait below this handler on the stack, which resumes only when it returns.
    if (!tx->Verbose)
        return;
    // Retry runs a whole nested transaction here; when it succeeds the interrupted wait ends
    // with its outcome instead of the time-out.
    if (Prompts().MessageDlg(kTimeout, TMsgType::Error, mbCancel | mbRetry | mbIgnore) != mrRetry)
        return;
    const QString cmd = tx->Kind == TTransaction::tkCommand ? tx->Cmd : FTransmitString;
    const int timo = tx->Kind == TTransaction::tkCommand ? tx->Timeout : FTransmitTimeout;
    if (TransmitCommand(cmd, timo, true)) {
        tx->Tag = 0;
        tx->RxCode = RxCmd;
        tx->Damage = hrdWhole;
    }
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
    FPollTx = TTransaction();
    FPollTx.Kind = TTransaction::tkPoll;
    beginTransaction(&FPollTx, PollTimeout);
    SendPoll(FDeviceAddr);
}

void TCommLink::pollMissed()
{
    if (++FPollsMissed < PollsMissedSilent || FReaderSilent)
        return;
    FReaderSilent = true;
    AppendString(QStringLiteral("# the reader does not answer (%1 polls missed)").arg(FPollsMissed), clLogRed);
    emit readerAnswering(false);
}

void TCommLink::readerHeard()
{
    FPollsMissed = 0;
    if (!FReaderSilent)
        return;
    FReaderSilent = false;
    AppendString(QStringLiteral("# the reader answers again"), clLogGreen);
    emit readerAnswering(true);
}

bool TCommLink::SendPoll(int addr)
{
    if (!IsOpen())
        return false;
    FRx.Reset();
    if (!portWrite(BuildOsdpPoll(addr))) {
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

bool TCommLink::WriteRaw(const QByteArray &bytes)
{
    if (FLinkLost || !IsOpen())
        return false;
    if (!portWrite(bytes)) {
        FLinkLost = true;
        reportLinkLost();
        return false;
    }
    return true;
}

qint64 TCommLink::OutputFree() const { return OutputBufferSize - FPort->bytesToWrite(); }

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
        if (FLinkLost || !portWrite(data)) {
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

QString TCommLink::LogTextOf(const QString &cmd)
{
    // Key update data: wrapped master keys.
    if (cmd.size() > 6 && CommandCode(cmd) == 0x2A0)
        return cmd.left(6) + QString(cmd.size() - 6, QLatin1Char('*'));
    return cmd;
}
