#pragma once
// The seam between the link and a serial port: the real port (QSerialPort) in the tool and
// zentactl, an in-memory pair in fast tests. Everything is delivered on the caller's thread
// through the event loop, as the serial port does.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QSerialPort;

class ILinkPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ILinkPort() override = default;

    virtual void setPortName(const QString &name) = 0;
    virtual QString portName() const = 0;
    // Takes effect at once when the port is open.
    virtual bool setBaudRate(int baud) = 0;
    virtual int baudRate() const = 0;
    // Character framing for the next open: data bits 5..8, parity as the settings file numbers
    // it (0 none, 1 odd, 2 even, 3 mark, 4 space), stop bits 1 or 2. Readers use 8N1; a port
    // without framing (the in-memory cable) ignores it.
    virtual void setFraming(int dataBits, int parity, int stopBits) { (void)dataBits, (void)parity, (void)stopBits; }
    // The framing set above (8N1 by default), no flow control; DTR and RTS raised after opening,
    // because readers behind USB serial adapters may stay silent otherwise.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // False when the port refused the bytes (not open, or a write error).
    virtual bool write(const QByteArray &data) = 0;
    virtual QByteArray readAll() = 0;
    virtual QString errorString() const = 0;
    // Bytes written and not yet handed to the line (0 where the port cannot tell).
    virtual qint64 bytesToWrite() const { return 0; }

signals:
    void readyRead();
    // The open port broke (adapter pulled, read or write error). Emitted from inside the port's
    // own notification: receivers must not close or delete the port in the slot itself.
    void failed(const QString &reason);
};

// Who holds a serial device open, as far as the system tells: the program named by a live
// lock file ("LCK..ttyUSB0" in the lock folders), else a process with the device among its
// open files (/proc). "minicom (process 1234)"; empty when nobody can be named.
QString SerialPortHolder(const QString &device);

// The reason given when this user may not open `device` at all: the group that owns it (on
// Debian "dialout") and how to join it. `group` is the device's group, empty when unknown.
QString NoPermissionText(const QString &device, const QString &group);

// The real serial port. Port names: a device path ("/dev/ttyUSB0", a pseudo-terminal), a name
// the platform resolves ("ttyUSB0", "COM3"). A port that another program holds fails to open
// with "The port is in use by ..." as its error string.
class TSerialLinkPort : public ILinkPort {
    Q_OBJECT
public:
    explicit TSerialLinkPort(QObject *parent = nullptr);
    ~TSerialLinkPort() override;

    void setPortName(const QString &name) override;
    QString portName() const override;
    bool setBaudRate(int baud) override;
    int baudRate() const override;
    void setFraming(int dataBits, int parity, int stopBits) override;
    bool open() override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray &data) override;
    QByteArray readAll() override;
    QString errorString() const override;
    qint64 bytesToWrite() const override;

    QSerialPort *serialPort() const { return FPort; }

private:
    void onError(int error);
    void explainOpenFailure();

    QSerialPort *FPort;
    QString FName;
    QString FOpenError; // why the last open failed, when it says more than the port does
    int FBaud = 115200;
    int FDataBits = 8;
    int FParity = 0;
    int FStopBits = 1;
};

// One end of an in-memory cable. Bytes written on one end arrive at the other end later, from
// the event loop, like bytes from a real port. Made in pairs by TMemoryPortPair.
class TMemoryPort : public ILinkPort {
    Q_OBJECT
public:
    explicit TMemoryPort(QObject *parent = nullptr);

    void setPortName(const QString &name) override { FName = name; }
    QString portName() const override { return FName; }
    bool setBaudRate(int baud) override
    {
        FBaud = baud;
        return true;
    }
    int baudRate() const override { return FBaud; }
    bool open() override;
    void close() override;
    bool isOpen() const override { return FOpen; }
    bool write(const QByteArray &data) override;
    QByteArray readAll() override;
    QString errorString() const override { return FError; }

    // Test controls: refuse the next open; make every write fail; break the open port the way
    // a pulled adapter does (failed() is emitted now, from inside this call).
    void setOpenFails(bool fails) { FOpenFails = fails; }
    void setWriteFails(bool fails) { FWriteFails = fails; }
    void breakPort(const QString &reason = QStringLiteral("Resource error"));

    // Everything written on this end so far (tests look at it).
    QByteArray written;

private:
    friend class TMemoryPortPair;
    void deliver(const QByteArray &data);

    QPointer<TMemoryPort> FPeer;
    QByteArray FInbox;
    QString FName;
    QString FError;
    int FBaud = 115200;
    bool FOpen = false;
    bool FOpenFails = false;
    bool FWriteFails = false;
    bool FNotifyPending = false;
};

// Two connected ends: a() for the tool, b() for the peer (a simulator or a scripted reader).
class TMemoryPortPair : public QObject {
    Q_OBJECT
public:
    explicit TMemoryPortPair(QObject *parent = nullptr);
    TMemoryPort *a() const { return FA; }
    TMemoryPort *b() const { return FB; }

private:
    TMemoryPort *FA;
    TMemoryPort *FB;
};
