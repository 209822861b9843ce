// readersim: an ORVAN reader on a pseudo-terminal. Prints the terminal's device path as the
// first line of stdout; the tool opens that path as its serial port.
#include "sim/UReaderSim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

namespace {

void Err(const QString &text)
{
    const QByteArray b = QStringLiteral("readersim: %1\n").arg(text).toLocal8Bit();
    (void)!::write(STDERR_FILENO, b.constData(), size_t(b.size()));
}

// The master side of the pseudo-terminal and the bytes waiting to be written to it.
class TPtyLink : public QObject
{
public:
    TPtyLink(TReaderSim &sim, QObject *parent = nullptr)
        : QObject(parent)
        , FSim(sim)
    {
    }

    bool Open(QString &slavePath, QString &error)
    {
        FMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0) {
            error = QStringLiteral("cannot create a pseudo-terminal: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        const char *name = ::ptsname(FMaster);
        if (!name) {
            error = QStringLiteral("no name for the pseudo-terminal");
            return false;
        }
        slavePath = QString::fromLocal8Bit(name);
        // Our own handle on the slave keeps the terminal alive while the tool closes and
        // reopens the port (without it the master would see hang-ups), and carries raw mode:
        // no echo, no line editing, no CR/LF translation, whoever opens the port.
        FSlave = ::open(name, O_RDWR | O_NOCTTY);
        if (FSlave < 0) {
            error = QStringLiteral("cannot open %1: %2").arg(slavePath, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        termios t{};
        if (::tcgetattr(FSlave, &t) == 0) {
            ::cfmakeraw(&t);
            ::cfsetispeed(&t, B115200);
            ::cfsetospeed(&t, B115200);
            ::tcsetattr(FSlave, TCSANOW, &t);
        }
        ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);

        FRead = new QSocketNotifier(FMaster, QSocketNotifier::Read, this);
        connect(FRead, &QSocketNotifier::activated, this, [this] { ReadMaster(); });
        FWrite = new QSocketNotifier(FMaster, QSocketNotifier::Write, this);
        FWrite->setEnabled(false);
        connect(FWrite, &QSocketNotifier::activated, this, [this] { Flush(); });
        connect(&FSim, &TReaderSim::transmit, this, [this](const QByteArray &b) {
            FOut += b;
            Flush();
        });

        // Bytes that sit unread in the terminal for a few seconds were sent while no tool had
        // the port open; a real reader's bytes would be lost on an open line too, so drop them
        // rather than greet the next connection with stale replies. Stale means nobody read
        // anything since the last look: a tool that reads a steady stream always has a few
        // bytes waiting, and none of them may go.
        connect(&FStale, &QTimer::timeout, this, [this] {
            int waiting = 0;
            if (::ioctl(FSlave, TIOCINQ, &waiting) != 0)
                return;
            const qint64 consumed = FWrittenTotal - waiting;
            const bool stale = waiting > 0 && FWaitingBefore > 0 && consumed == FConsumedBefore;
            if (stale)
                ::tcflush(FSlave, TCIFLUSH);
            FWaitingBefore = stale ? 0 : waiting;
            FConsumedBefore = stale ? FWrittenTotal : consumed;
        });
        FStale.start(2000);
        FSim.TerminalBaud = [this] { return TerminalBaud(); };
        return true;
    }

    // The rate the tool has set its end of the terminal to; 0 when it is none we know.
    int TerminalBaud() const
    {
        termios t{};
        if (FSlave < 0 || ::tcgetattr(FSlave, &t) != 0)
            return 0;
        switch (::cfgetospeed(&t)) {
        case B1200: return 1200;
        case B2400: return 2400;
        case B4800: return 4800;
        case B9600: return 9600;
        case B19200: return 19200;
        case B38400: return 38400;
        case B57600: return 57600;
        case B115200: return 115200;
        case B230400: return 230400;
        default: return 0;
        }
    }

    // Closes once the tool has read everything sent (at most `graceMs` later): closing the
    // master throws away what the slave has not read yet, and the last reply must arrive.
    void CloseWhenDrained(int graceMs, std::function<void()> done)
    {
        auto *timer = new QTimer(this);
        auto *clock = new QElapsedTimer;
        clock->start();
        connect(timer, &QTimer::timeout, this, [this, timer, clock, graceMs, done] {
            Flush();
            int waiting = 0;
            const bool drained = FOut.isEmpty() && ::ioctl(FSlave, TIOCINQ, &waiting) == 0 && waiting == 0;
            if (drained || clock->elapsed() > graceMs) {
                timer->stop();
                timer->deleteLater();
                delete clock;
                Close();
                done();
            }
        });
        timer->start(10);
    }

    void Close()
    {
        FStale.stop();
        delete FRead;
        FRead = nullptr;
        delete FWrite;
        FWrite = nullptr;
        if (FMaster >= 0)
            ::close(FMaster);
        if (FSlave >= 0)
            ::close(FSlave);
        FMaster = FSlave = -1;
    }

private:
    void ReadMaster()
    {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(FMaster, buf, sizeof buf);
            if (n > 0) {
                FSim.receive(QByteArray(buf, int(n)));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return;
            // EIO (no slave open) or end of file: the tool went away. Listen again a little
            // later instead of spinning on a notifier that keeps firing.
            if (FRead) {
                FRead->setEnabled(false);
                QTimer::singleShot(100, this, [this] {
                    if (FRead)
                        FRead->setEnabled(true);
                });
            }
            return;
        }
    }

    void Flush()
    {
        while (!FOut.isEmpty() && FMaster >= 0) {
            const ssize_t n = ::write(FMaster, FOut.constData(), size_t(FOut.size()));
            if (n > 0) {
                FOut.remove(0, int(n));
                FWrittenTotal += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN) {
                FOut.clear(); // nobody to write to
            }
            break;
        }
        // Never hold more than a reader would: the oldest bytes go first.
        constexpr int kMaxOut = 64 * 1024;
        if (FOut.size() > kMaxOut)
            FOut.remove(0, FOut.size() - kMaxOut);
        if (FWrite)
            FWrite->setEnabled(!FOut.isEmpty());
    }

    TReaderSim &FSim;
    int FMaster = -1;
    int FSlave = -1;
    QSocketNotifier *FRead = nullptr;
    QSocketNotifier *FWrite = nullptr;
    QByteArray FOut;
    QTimer FStale;
    int FWaitingBefore = 0;      // bytes unread at the last look
    qint64 FWrittenTotal = 0;    // bytes written to the terminal so far
    qint64 FConsumedBefore = 0;  // of them read by the tool (or flushed) at the last look
};

} // namespace

int main(int argc, char **argv)
{
    // The signals we act on are blocked before any thread exists and read from a signalfd in
    // the event loop, so a handler never runs in the middle of the sim.
    sigset_t mask;
    sigemptyset(&mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2})
        sigaddset(&mask, s);
    sigprocmask(SIG_BLOCK, &mask, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // Started in the background of an interactive shell, a read of the terminal on stdin would
    // stop the whole reader; ignored, the read fails instead and stdin is simply not used.
    std::signal(SIGTTIN, SIG_IGN);
    std::signal(SIGTTOU, SIG_IGN);

    QCoreApplication app(argc, argv);
    TReaderSimOptions options;
    QString error;
    bool help = false;
    if (!readersim::ParseArguments(app.arguments().mid(1), options, error, help)) {
        Err(error);
        return 2;
    }
    if (help) {
        const QByteArray text = readersim::HelpText().toLocal8Bit();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return 0;
    }

    TReaderSim sim(options);
    for (const QString &e : sim.stateErrors())
        Err(QStringLiteral("state file %1: %2").arg(options.StateFile, e));
    QObject::connect(&sim, &TReaderSim::logLine, [&](const QString &line) {
        // The bootloader's report (record count and digest) is what a test of an update
        // compares with the file it sent: always printed.
        if (options.Dump || line.startsWith(QLatin1String("warning:")) || line.startsWith(QLatin1String("bootloader:"))
            || line.startsWith(QLatin1String("module:")))
            Err(line);
    });

    TPtyLink link(sim);
    QString path;
    if (!link.Open(path, error)) {
        Err(error);
        return 1;
    }
    std::printf("%s\n", path.toLocal8Bit().constData());
    std::fflush(stdout);

    int exitCode = 0;
    QObject::connect(&sim, &TReaderSim::hungUp, [&] {
        Err(QStringLiteral("hanging up after %1 commands").arg(sim.commandCount()));
        link.CloseWhenDrained(2000, [&] { app.quit(); });
    });

    const int sfd = ::signalfd(-1, &mask, SFD_NONBLOCK | SFD_CLOEXEC);
    if (sfd < 0) {
        Err(QStringLiteral("signalfd: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return 1;
    }
    QSocketNotifier sigNotifier(sfd, QSocketNotifier::Read);
    QObject::connect(&sigNotifier, &QSocketNotifier::activated, [&] {
        signalfd_siginfo info;
        while (::read(sfd, &info, sizeof info) == ssize_t(sizeof info)) {
            switch (info.ssi_signo) {
            case SIGUSR1:
                sim.emitIdentification();
                break;
            case SIGUSR2:
                sim.restart();
                break;
            default:
                app.quit();
                break;
            }
        }
    });

    // A few words on stdin steer the reader by hand or from a test: "id", "id SRC TYPE HEX",
    // "line TEXT", "restart", "quit".
    QByteArray stdinLine;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    if (::fcntl(STDIN_FILENO, F_GETFD) == -1)
        input.setEnabled(false); // started without stdin
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[512];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            input.setEnabled(false); // no more input; the reader keeps running
            return;
        }
        stdinLine.append(buf, int(n));
        int eol;
        while ((eol = stdinLine.indexOf('\n')) >= 0) {
            const QString text = QString::fromLocal8Bit(stdinLine.left(eol));
            const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            stdinLine.remove(0, eol + 1);
            if (words.isEmpty())
                continue;
            const QString cmd = words.first().toLower();
            if (cmd == QLatin1String("line") && words.size() > 1) {
                // The rest of the input line after "line ", exactly as it was typed.
                QString rest = text.trimmed().mid(5);
                if (rest.endsWith(QLatin1Char('\r')))
                    rest.chop(1);
                sim.emitLine(rest);
            } else if (cmd == QLatin1String("id") && words.size() == 1) {
                sim.emitIdentification();
            } else if (cmd == QLatin1String("id") && words.size() == 4) {
                bool ok1 = false, ok2 = false;
                const int src = words.at(1).toInt(&ok1, 0);
                const int typ = words.at(2).toInt(&ok2, 0);
                const QByteArray data = QByteArray::fromHex(words.at(3).toLatin1());
                if (ok1 && ok2 && src >= 0 && src < 256 && typ >= 0 && typ < 256 && !data.isEmpty())
                    sim.emitIdentification(uint8_t(src), uint8_t(typ), data);
                else
                    Err(QStringLiteral("usage: id SOURCE TYPE HEXDATA"));
            } else if (cmd == QLatin1String("restart")) {
                sim.restart();
            } else if (cmd == QLatin1String("quit")) {
                app.quit();
            } else {
                Err(QStringLiteral("unknown input \"%1\" (id, id SOURCE TYPE HEX, line TEXT, restart, quit)").arg(words.join(' ')));
            }
        }
        if (stdinLine.size() > 4096)
            stdinLine.clear();
    });

    exitCode = app.exec();
    link.Close();
    ::close(sfd);
    return exitCode;
}
