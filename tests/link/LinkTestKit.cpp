/*
 * Implements the link test helpers. A scripted reader parses what the link writes to the far end
 * of an in-memory port pair and writes answers back. A port wrapper forwards every call to an
 * inner port and keeps the blocks written. Further functions find, run and drive the separate
 * simulator and tool programs. The scripted reader rebuilds incoming data into command strings:
 * lines in the standard protocol, length-framed packets in OSDP. Both feed one handler that
 * records the command and picks the scripted answer. waitFor and Logged run the event loop, so
 * timers and queued port signals fire inside them.
 */
#include "LinkTestKit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <utility>

// ---------------------------------------------------------------- TScriptedReader

TScriptedReader::TScriptedReader(TMemoryPort *port, bool osdp) : QObject(port), FPort(port), FOsdp(osdp)
{
    // The reader opens its own end of the cable at once; being the port's QObject child, it is
    // deleted with the port.
    FPort->open();
    connect(FPort, &ILinkPort::readyRead, this, &TScriptedReader::onReadyRead);
}

// Layout: start byte 0x53, address with the top bit set, a 16-bit length (low byte first) that
// counts the whole packet with its CRC, a 0x05 byte, the reply code, then the data and CRC.
// Example: empty data gives length 8, six header bytes plus two CRC bytes.
QByteArray TScriptedReader::osdpReply(uint8_t code, const QByteArray &data, uint8_t address)
{
    QByteArray p;
    const int len = 8 + int(data.size());
    p.append(char(0x53)).append(char(0x80 | address)).append(char(len & 0xFF)).append(char(len >> 8));
    p.append(char(0x05)).append(char(code)).append(data);
    // CRC-16, polynomial 0x1021, start 0x1D0F, most significant bit first; sent low byte first.
    uint16_t crc = 0x1D0F;
    // The CRC covers every byte before it, start byte and header included.
    for (char ch : std::as_const(p)) {
        crc ^= uint16_t(uint8_t(ch)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    p.append(char(crc & 0xFF)).append(char(crc >> 8));
    return p;
}

QByteArray TScriptedReader::osdpLine(const QString &line, uint8_t address)
{
    // The first four characters are the hex reply code. For the listed codes the rest is sent as
    // Latin-1 text, otherwise as hex pairs. Example "0420AC": code 0x420 is not listed, so the
    // data is 00 0D 0A 04 20 AC and the packet is 14 bytes long.
    const int replyCode = line.left(4).toInt(nullptr, 16);
    const bool textReply = QList<int>{0x102, 0x120, 0x121, 0x401, 0x404, 0x40C}.contains(replyCode);
    // These three bytes lead every manufacturer reply; handlePacket skips the same three bytes
    // (offsets 6 to 8) in the link's commands.
    QByteArray data = QByteArray::fromHex("000D0A");
    data += QByteArray::fromHex(line.left(4).toLatin1());
    data += textReply ? line.mid(4).toLatin1() : QByteArray::fromHex(line.mid(4).toLatin1());
    return osdpReply(0x90, data, address);
}

void TScriptedReader::answer(const QByteArray &bytes)
{
    // With no latency the answer is written from inside the readyRead handler. Otherwise a
    // single-shot timer writes a copy of the bytes later, with the port as context, so the timer
    // is dropped if the port goes first.
    if (latencyMs <= 0) {
        FPort->write(bytes);
        return;
    }
    QTimer::singleShot(latencyMs, FPort, [port = FPort, bytes] { port->write(bytes); });
}

void TScriptedReader::onReadyRead()
{
    // Appended, because one readyRead can carry part of a line or packet, or several of them.
    FBuf += FPort->readAll();
    if (!FOsdp) {
        int nl;
        // Standard protocol: every '\n' ends a command. Trimming removes a CR before it, and blank
        // lines are neither recorded nor counted.
        while ((nl = int(FBuf.indexOf('\n'))) >= 0) {
            const QString cmd = QString::fromLatin1(FBuf.left(nl)).trimmed();
            FBuf.remove(0, nl + 1);
            if (!cmd.isEmpty())
                handleCommand(cmd);
        }
        return;
    }
    // OSDP needs four bytes to know the length. Bytes before a start byte are dropped one at a
    // time, and an incomplete packet waits in FBuf for the next readyRead. No CRC is checked here.
    while (FBuf.size() >= 4) {
        if (uint8_t(FBuf[0]) != 0x53) {
            FBuf.remove(0, 1);
            continue;
        }
        const int len = uint8_t(FBuf[2]) | uint8_t(FBuf[3]) << 8;
        if (FBuf.size() < len)
            return;
        const QByteArray p = FBuf.left(len);
        FBuf.remove(0, len);
        handlePacket(p);
    }
}

void TScriptedReader::handlePacket(const QByteArray &p)
{
    // Offset 5 holds the command. A poll is counted even when ignored, and pollAnswer serves one
    // poll only before ACK returns.
    const uint8_t cmd = uint8_t(p[5]);
    if (cmd == 0x60) {
        ++polls;
        if (ignorePolls)
            return;
        if (!pollAnswer.isEmpty()) {
            answer(pollAnswer);
            pollAnswer.clear();
        } else {
            answer(osdpReply(0x40, {}));
        }
        return;
    }
    // Anything but a poll or a manufacturer command is ignored. Thirteen bytes is the shortest
    // manufacturer command: six header bytes, three leading bytes, two code bytes and two CRC
    // bytes. Example: the link's 13-byte 0102 command has an empty payload and gives "0102".
    if (cmd != 0x80 || p.size() < 13)
        return;
    const int code = uint8_t(p[9]) << 8 | uint8_t(p[10]);
    const QByteArray payload = p.mid(11, p.size() - 13);
    // The payload of the listed codes is taken as text and every other payload as upper-case hex,
    // so an OSDP command reads like a standard command line.
    const bool text = QList<int>{0x120, 0x121, 0x1FA, 0x1FC, 0x1FF, 0x200, 0x401, 0x404, 0x40C}.contains(code);
    handleCommand(QString::asprintf("%04X", code) + (text ? QString::fromLatin1(payload) : QString::fromLatin1(payload.toHex().toUpper())));
}

void TScriptedReader::handleCommand(const QString &cmd)
{
    // Recorded before the silence check, so silent commands still appear. The count starts at 1
    // because the size is taken after appending: with silent = {1} the first command goes
    // unanswered and a resend, command 2, is answered.
    commands << cmd;
    if (silent.contains(int(commands.size())))
        return;
    bool ok = false;
    const int code = cmd.left(4).toInt(&ok, 16);
    // A code without a script gets its own four characters back, e.g. "0103" is answered by "0103"
    // and then "DONE".
    const QStringList lines = replies.value(code, QStringList{cmd.left(4)});
    if (!FOsdp) {
        // Standard protocol: every scripted line with CR LF, then "DONE", all in one write.
        QByteArray out;
        for (const QString &l : lines)
            out += l.toLatin1() + "\r\n";
        out += "DONE\r\n";
        answer(out);
        return;
    }
    // One manufacturer reply per command: the first scripted line, as code and data (text for
    // the codes whose replies are text, hex pairs otherwise).
    answer(osdpLine(lines.value(0)));
}

// ---------------------------------------------------------------- TSpyPort

TSpyPort::TSpyPort(ILinkPort *inner, QObject *parent) : ILinkPort(parent), FInner(inner)
{
    // The inner port's signals are re-emitted as the wrapper's own, so a link connected to the
    // wrapper still hears data and failures.
    connect(FInner, &ILinkPort::readyRead, this, &ILinkPort::readyRead);
    connect(FInner, &ILinkPort::failed, this, &ILinkPort::failed);
}

bool TSpyPort::write(const QByteArray &data)
{
    // Recorded before forwarding, so a write the inner port refuses is still listed.
    writes << data;
    return FInner->write(data);
}

// ---------------------------------------------------------------- TReaderSimProcess

TReaderSimProcess::~TReaderSimProcess()
{
    // Asks the simulator to end, waits up to 3 s, kills it if it is still running and waits up to
    // 1 s more.
    if (FProc.state() != QProcess::NotRunning) {
        FProc.terminate();
        if (!FProc.waitForFinished(3000))
            FProc.kill();
        FProc.waitForFinished(1000);
    }
}

QString ToolProgram(const QString &name)
{
    // The build folder named by ZENTA_BUILD_DIR comes before the test executable's own folder. The
    // first executable file found wins, and the result is empty when neither exists.
    QStringList candidates;
    const QString build = qEnvironmentVariable("ZENTA_BUILD_DIR");
    if (!build.isEmpty())
        candidates << build + QStringLiteral("/bin/") + name;
    candidates << QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    for (const QString &c : candidates)
        if (QFileInfo(c).isExecutable())
            return c;
    return QString();
}

TToolRun RunTool(const QString &name, const QStringList &args, int timeoutMs)
{
    TToolRun r;
    QProcess p;
    p.start(ToolProgram(name), args);
    // A run that outlasts timeoutMs is killed and reaped. err says "<name> hung", exitCode keeps
    // -1 and out stays empty.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = name + QStringLiteral(" hung");
        return r;
    }
    // A crash gives -1 instead of whatever code QProcess reports; both output channels are decoded
    // as UTF-8.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString TReaderSimProcess::program()
{
    return ToolProgram(QStringLiteral("readersim"));
}

bool TReaderSimProcess::start(const QStringList &args, QString *error)
{
    const QString prog = program();
    if (prog.isEmpty()) {
        if (error)
            *error = QStringLiteral("readersim not found (set ZENTA_BUILD_DIR)");
        return false;
    }
    // Separate channels keep the --dump log on standard error, so it cannot mix into the device
    // line read from standard output.
    FProc.setProcessChannelMode(QProcess::SeparateChannels);
    FProc.start(prog, args);
    if (!FProc.waitForStarted(5000)) {
        if (error)
            *error = QStringLiteral("readersim did not start");
        return false;
    }
    QDeadlineTimer deadline(10000);
    // Waits up to 10 s, 100 ms at a time, for a whole line, stopping early if the simulator has
    // exited. Without a line, the error carries what it wrote to standard error.
    while (!FProc.canReadLine() && !deadline.hasExpired() && FProc.state() == QProcess::Running)
        FProc.waitForReadyRead(100);
    if (!FProc.canReadLine()) {
        if (error)
            *error = QStringLiteral("readersim printed no device: ") + QString::fromLocal8Bit(FProc.readAllStandardError());
        return false;
    }
    FDevice = QString::fromLocal8Bit(FProc.readLine()).trimmed();
    // Only an absolute path counts as success; FDevice keeps the text even when it is not one.
    return FDevice.startsWith(QLatin1Char('/'));
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    // The condition is tested before the deadline, so a condition that has turned true by the end
    // still returns true. Each round runs events for up to 20 ms and sleeps 1 ms.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(1);
    }
    return true;
}

// The commands the simulator logged with --dump ("readersim: ... < COMMAND"), untrimmed.
QStringList Logged(QProcess &sim)
{
    // qWait runs the event loop while it waits. Reading standard error consumes it, so each call
    // returns only the lines logged since the previous one, each cut after its first "< ".
    QTest::qWait(100);
    QStringList commands;
    for (const QString &l : QString::fromLocal8Bit(sim.readAllStandardError()).split(QLatin1Char('\n'))) {
        const qsizetype at = l.indexOf(QLatin1String("< "));
        if (at >= 0 && l.startsWith(QLatin1String("readersim:")))
            commands << l.mid(at + 2);
    }
    return commands;
}
