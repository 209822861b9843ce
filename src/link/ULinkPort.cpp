#include "ULinkPort.h"

#include <QMetaObject>
#include <QSerialPort>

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
    if (!FPort->open(QIODevice::ReadWrite))
        return false;
    // Some ports (pseudo-terminals among them) have no modem lines; that is not a failure.
    FPort->setDataTerminalReady(true);
    FPort->setRequestToSend(true);
    FPort->clearError();
    return true;
}

void TSerialLinkPort::close()
{
    if (FPort->isOpen())
        FPort->close();
    FPort->clearError();
}

bool TSerialLinkPort::isOpen() const { return FPort->isOpen(); }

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

QString TSerialLinkPort::errorString() const { return FPort->errorString(); }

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
