#include "ULinkPort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSerialPort>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// ---------------------------------------------------------------- who holds a port

namespace {

#ifdef Q_OS_UNIX
// The device path of a port name: "ttyUSB0" lives in /dev.
QString DevicePath(const QString &name) { return name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name; }

bool ProcessAlive(qint64 pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

QString ProcessName(qint64 pid, const QString &fallback = QString())
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    QString name = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
    if (name.isEmpty())
        name = fallback;
    return name.isEmpty() ? QStringLiteral("process %1").arg(pid) : QStringLiteral("%1 (process %2)").arg(name).arg(pid);
}

// The lock files a device may have (the serial-port convention: a file "LCK..<name below
// /dev, with / as _>" holding the owner's process number, as ASCII text, in one of the lock
// folders; Qt's own lock adds the program name on the next line).
QStringList LockFiles(const QString &device)
{
    QString name = device;
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QStringList folders{QStringLiteral("/var/lock"), QStringLiteral("/run/lock"), QStringLiteral("/etc/locks"),
                              QStringLiteral("/var/spool/locks"), QStringLiteral("/var/spool/uucp"), QDir::tempPath()};
    QStringList files;
    for (const QString &folder : folders)
        files << folder + QStringLiteral("/LCK..") + name;
    return files;
}

// The owner's process number written in a lock file (0 when the file cannot be read or names
// none) and the program on its second line, if any.
qint64 LockFilePid(const QString &path, QString *program)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // A lock file is a few bytes; anything longer is not one.
    const QList<QByteArray> lines = f.read(256).split('\n');
    bool ok = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0)
        return 0;
    if (program)
        *program = QString::fromLocal8Bit(lines.value(1).trimmed());
    return pid;
}

// The live process named by a lock file of the device. 0 when none.
qint64 LockOwner(const QString &device, QString *program)
{
    for (const QString &path : LockFiles(device)) {
        const qint64 pid = LockFilePid(path, program);
        if (pid > 0 && ProcessAlive(pid))
            return pid;
    }
    return 0;
}

// Removes the lock files of the device whose owner has ended: a program that was killed or
// crashed leaves its lock behind, and the port would be refused for ever (the port's own lock
// takes such a file for stale only in its own format, and only once it is half a minute old).
// The lock files that could not be removed, with the reason.
QStringList RemoveStaleLocks(const QString &device)
{
    QStringList kept;
    for (const QString &path : LockFiles(device)) {
        const qint64 pid = LockFilePid(path, nullptr);
        if (pid <= 0 || ProcessAlive(pid))
            continue;
        // A link of the folder names the same file twice: gone after the first removal.
        QFile f(path);
        if (!f.exists() || f.remove() || !f.exists())
            continue;
        kept << QStringLiteral("%1 (%2)").arg(path, f.errorString());
    }
    return kept;
}

// A process other than this one with `device` among its open files; 0 when none is seen (the
// system shows only the processes this user may look at).
qint64 OpenedBy(const QString &device)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty())
        return 0;
    const qint64 self = ::getpid();
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &p : pids) {
        bool ok = false;
        const qint64 pid = p.toLongLong(&ok);
        if (!ok || pid == self)
            continue;
        const QString fdDir = QStringLiteral("/proc/") + p + QStringLiteral("/fd");
        const QStringList fds = QDir(fdDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        for (const QString &fd : fds)
            if (QFile::symLinkTarget(fdDir + QLatin1Char('/') + fd) == target)
                return pid;
    }
    return 0;
}
#endif

} // namespace

QString SerialPortHolder(const QString &device)
{
#ifdef Q_OS_UNIX
    const QString path = DevicePath(device);
    QString program;
    if (const qint64 pid = LockOwner(path, &program))
        return pid == ::getpid() ? QStringLiteral("this program") : ProcessName(pid, program);
    if (const qint64 pid = OpenedBy(path))
        return ProcessName(pid);
#else
    (void)device;
#endif
    return QString();
}

QString NoPermissionText(const QString &device, const QString &group)
{
    if (group.isEmpty() || group == QLatin1String("root"))
        return QStringLiteral("Permission denied: this user may not open %1").arg(device);
    return QStringLiteral("Permission denied: %1 belongs to the group \"%2\" and this user is not a member "
                          "(add the user to it with \"sudo usermod -aG %2 $USER\", then log out and in again)")
        .arg(device, group);
}

// ---------------------------------------------------------------- TSerialLinkPort

TSerialLinkPort::TSerialLinkPort(QObject *parent)
    : ILinkPort(parent), FPort(new QSerialPort(this))
{
    connect(FPort, &QSerialPort::readyRead, this, &ILinkPort::readyRead);
    connect(FPort, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) { onError(int(e)); });
}

TSerialLinkPort::~TSerialLinkPort()
{
    // No failure reports while the port object goes away with us.
    FPort->disconnect(this);
}

void TSerialLinkPort::setPortName(const QString &name)
{
    FName = name;
    if (!FPort->isOpen())
        FPort->setPortName(name);
}

QString TSerialLinkPort::portName() const { return FName; }

bool TSerialLinkPort::setBaudRate(int baud)
{
    FBaud = baud;
    return FPort->setBaudRate(baud);
}

int TSerialLinkPort::baudRate() const { return FBaud; }

void TSerialLinkPort::setFraming(int dataBits, int parity, int stopBits)
{
    FDataBits = dataBits >= 5 && dataBits <= 8 ? dataBits : 8;
    FParity = parity >= 0 && parity <= 4 ? parity : 0;
    FStopBits = stopBits == 2 ? 2 : 1;
}

bool TSerialLinkPort::open()
{
    if (FPort->isOpen())
        return true;
    FPort->setPortName(FName);
    FPort->setBaudRate(FBaud);
    // The settings file numbers parity none, odd, even, mark, space.
    static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
                                                   QSerialPort::MarkParity, QSerialPort::SpaceParity};
    FPort->setDataBits(QSerialPort::DataBits(FDataBits));
    FPort->setParity(parities[FParity]);
    FPort->setStopBits(FStopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    FPort->setFlowControl(QSerialPort::NoFlowControl);
    FOpenError.clear();
#ifdef Q_OS_UNIX
    // The port itself honours only locks in its own format and takes a lock of a terminal
    // program (the process number alone) for stale: a live lock of another program is
    // respected here, and the lock of a program that has ended is removed first.
    {
        const QStringList kept = RemoveStaleLocks(DevicePath(FName));
        if (!kept.isEmpty()) {
            FOpenError = QStringLiteral("The port is locked by a program that has ended, and its lock file cannot be "
                                        "removed: ") + kept.join(QStringLiteral(", "));
            return false;
        }
        QString program;
        const qint64 owner = LockOwner(DevicePath(FName), &program);
        if (owner > 0 && owner != ::getpid()) {
            FOpenError = QStringLiteral("The port is in use by ") + ProcessName(owner, program);
            return false;
        }
    }
#endif
    if (!FPort->open(QIODevice::ReadWrite)) {
        explainOpenFailure();
        return false;
    }
    // Some ports (pseudo-terminals among them) have no modem lines; that is not a failure.
    FPort->setDataTerminalReady(true);
    FPort->setRequestToSend(true);
    FPort->clearError();
    return true;
}

void TSerialLinkPort::close()
{
    FOpenError.clear();
    if (FPort->isOpen())
        FPort->close();
    FPort->clearError();
}

bool TSerialLinkPort::isOpen() const { return FPort->isOpen(); }

qint64 TSerialLinkPort::bytesToWrite() const { return FPort->isOpen() ? FPort->bytesToWrite() : 0; }

bool TSerialLinkPort::write(const QByteArray &data)
{
    if (!FPort->isOpen())
        return false;
    // Hand the bytes to the driver now rather than on the next turn of the event loop.
    if (FPort->write(data) != data.size())
        return false;
    FPort->flush();
    return true;
}

QByteArray TSerialLinkPort::readAll() { return FPort->readAll(); }

QString TSerialLinkPort::errorString() const { return FOpenError.isEmpty() ? FPort->errorString() : FOpenError; }

void TSerialLinkPort::explainOpenFailure()
{
#ifdef Q_OS_UNIX
    // The port says only "Permission error while locking the device" (another program's lock)
    // or "Device or resource busy" (an exclusive open). A port this user may not open at all is
    // a matter of rights, not of another program, and keeps the port's own reason.
    if (FPort->error() == QSerialPort::DeviceNotFoundError)
        return;
    const QString path = DevicePath(FPort->portName());
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) != 0 && errno == EACCES) {
        // Most often a technician who is not yet in the serial ports' group: say which group.
        QString group;
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            if (const struct group *g = ::getgrgid(st.st_gid))
                group = QString::fromLocal8Bit(g->gr_name);
        FOpenError = NoPermissionText(path, group);
        return;
    }
    const bool locked = LockOwner(path, nullptr) != 0;
    const bool mayOpen = ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
    const bool busy = FPort->errorString().contains(QLatin1String("locking")) || FPort->errorString().contains(QLatin1String("busy"));
    if (!locked && !(mayOpen && busy))
        return;
    const QString holder = SerialPortHolder(path);
    FOpenError = holder.isEmpty() ? QStringLiteral("The port is in use by another program")
                                  : QStringLiteral("The port is in use by ") + holder;
#endif
}

void TSerialLinkPort::onError(int error)
{
    switch (QSerialPort::SerialPortError(error)) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        if (FPort->isOpen())
            emit failed(FPort->errorString());
        break;
    default:
        // Open errors are reported by open(); modem-line and time-out notices change nothing.
        break;
    }
}

// ---------------------------------------------------------------- TMemoryPort

TMemoryPort::TMemoryPort(QObject *parent) : ILinkPort(parent) {}

bool TMemoryPort::open()
{
    if (FOpenFails) {
        FError = QStringLiteral("Cannot open the port");
        return false;
    }
    FOpen = true;
    FError.clear();
    return true;
}

void TMemoryPort::close()
{
    FOpen = false;
    FInbox.clear();
}

bool TMemoryPort::write(const QByteArray &data)
{
    if (!FOpen)
        return false;
    if (FWriteFails) {
        FError = QStringLiteral("Write error");
        return false;
    }
    written += data;
    if (FPeer)
        FPeer->deliver(data);
    return true;
}

void TMemoryPort::deliver(const QByteArray &data)
{
    if (!FOpen)
        return; // nobody listens at this end: the bytes are lost, as on a real cable
    FInbox += data;
    if (FNotifyPending)
        return;
    FNotifyPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FNotifyPending = false;
            if (FOpen && !FInbox.isEmpty())
                emit readyRead();
        },
        Qt::QueuedConnection);
}

QByteArray TMemoryPort::readAll()
{
    QByteArray r;
    r.swap(FInbox);
    return r;
}

void TMemoryPort::breakPort(const QString &reason)
{
    FError = reason;
    if (FOpen)
        emit failed(reason);
}

// ---------------------------------------------------------------- TMemoryPortPair

TMemoryPortPair::TMemoryPortPair(QObject *parent)
    : QObject(parent), FA(new TMemoryPort(this)), FB(new TMemoryPort(this))
{
    FA->FPeer = FB;
    FB->FPeer = FA;
    FA->setPortName(QStringLiteral("mem-a"));
    FB->setPortName(QStringLiteral("mem-b"));
}
