// The connection half of the link: opening it with the identification of the reader, the link
// settings of the application settings file, and the commands that change the reader's own
// baud rate and OSDP address.
#include "link/UComm.h"

#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UPrompts.h"

#include <QDateTime>

namespace {

const QString kSection = QStringLiteral("communication");

const QString kIdentifyFailed = QStringLiteral(
    "Error: failed to get firmware version\r\r"
    "Please re-connect and check communication-port, protocol and baudrate\r"
    "If the white LED is blinking, ignore the error and perform a firmware update");

// Time-out of every command of the identification and of the setup commands.
constexpr int kTimeout = 1000;

} // namespace

uint8_t TCommLink::Baud2Index(int baud)
{
    for (size_t i = 0; i < BaudRates.size(); ++i)
        if (BaudRates[i] == baud)
            return uint8_t(i);
    return 2;
}

void TCommLink::SetFraming(int dataBits, int parity, int stopBits)
{
    FDataBits = dataBits >= 5 && dataBits <= 8 ? dataBits : 8;
    FParity = parity >= 0 && parity <= 4 ? parity : 0;
    FStopBits = stopBits == 2 ? 2 : 1;
    FPort->setFraming(FDataBits, FParity, FStopBits);
}

bool TCommLink::SelectCommPort(QString &port, int &baud, int &protindex, int &deviceaddr)
{
    if (!Hooks.SelectCommPort)
        return true;
    return Hooks.SelectCommPort(port, baud, protindex, deviceaddr);
}

bool TCommLink::OpenComm(bool verbose)
{
    if (IsOpen())
        CloseComm();
    if (IsOpen())
        return false;

    QString port = GetComPort();
    int baud = BaudRate();
    int protindex = int(FProtocol);
    int deviceaddr = FDeviceAddr;
    if (verbose && !SelectCommPort(port, baud, protindex, deviceaddr))
        return false;

    // What the dialog leaves unselected keeps its current value: a port list without ports
    // gives no name, a rate that is not offered gives 0.
    SetComPort(port);
    if (baud > 0)
        SetBaudRate(baud);
    if (protindex == PROT_STANDARD || protindex == PROT_OSDP)
        SetProtocol(TProtocol(protindex));
    if (deviceaddr >= 0 && deviceaddr <= 126)
        SetDeviceAddr(deviceaddr);

    if (!OpenPort()) {
        if (verbose) {
            // The system's reason (no such device, in use by another program, no permission)
            // is what tells the technician what to do next.
            QString text = QStringLiteral("Error: failed to open %1").arg(GetComPort());
            const QString reason = PortErrorString();
            if (!reason.isEmpty())
                text += QStringLiteral("\r") + reason;
            Prompts().MessageDlg(text, TMsgType::Error, mbOK);
        }
        return false;
    }
    return Identify(verbose);
}

bool TCommLink::Identify(bool verbose)
{
    bool ok = TransmitCommand(QStringLiteral("0102"), kTimeout, false)
              && TransmitCommand(QStringLiteral("0103"), kTimeout, false);
    if (ok) {
        // The serial number only feeds the usage report; a reader without one still connects.
        TransmitCommand(QStringLiteral("0104"), kTimeout, false);
        // The reader keeps the date and time of its events; a reader that refuses them works on.
        const QDateTime now = QDateTime::currentDateTime();
        if (TransmitCommand(QStringLiteral("0120") + now.toString(QStringLiteral("yyyyMMdd")), kTimeout, false))
            TransmitCommand(QStringLiteral("0121") + now.toString(QStringLiteral("HHmmss")), kTimeout, true);
        // A dialog above may have let the connection go.
        ok = IsOpen();
    }
    if (!ok) {
        if (verbose)
            Prompts().MessageDlg(kIdentifyFailed, TMsgType::Error, mbOK);
        return false;
    }
    if (Hooks.OnConnect)
        Hooks.OnConnect();
    else
        Connected = true;
    StartPoll();
    return true;
}

// ---------------------------------------------------------------- settings

void TCommLink::GetSettings(const TMemIniFile &F)
{
    SetComPort(F.ReadString(kSection, QStringLiteral("comport"), GetComPort()));
    const int baud = F.ReadInteger(kSection, QStringLiteral("baudrate"), BaudRate());
    if (baud > 0)
        SetBaudRate(baud);
    SetFraming(F.ReadInteger(kSection, QStringLiteral("databits"), FDataBits),
               F.ReadInteger(kSection, QStringLiteral("parity"), FParity),
               F.ReadInteger(kSection, QStringLiteral("stopbits"), FStopBits));
    const int prot = F.ReadInteger(kSection, QStringLiteral("protindex"), int(FProtocol));
    if (prot == PROT_STANDARD || prot == PROT_OSDP)
        SetProtocol(TProtocol(prot));
    const int addr = F.ReadInteger(kSection, QStringLiteral("address"), FDeviceAddr);
    if (addr >= 0 && addr <= 126)
        SetDeviceAddr(addr);
    const int model = F.ReadInteger(kSection, QStringLiteral("voskmodel"), ReaderModel);
    if (model >= 0 && model < int(ModelPrefixes.size()))
        ReaderModel = uint8_t(model);
}

void TCommLink::PutSettings(TMemIniFile &F) const
{
    F.WriteString(kSection, QStringLiteral("comport"), GetComPort());
    F.WriteInteger(kSection, QStringLiteral("baudrate"), BaudRate());
    F.WriteInteger(kSection, QStringLiteral("databits"), FDataBits);
    F.WriteInteger(kSection, QStringLiteral("parity"), FParity);
    F.WriteInteger(kSection, QStringLiteral("stopbits"), FStopBits);
    F.WriteInteger(kSection, QStringLiteral("protindex"), int(FProtocol));
    F.WriteInteger(kSection, QStringLiteral("address"), FDeviceAddr);
    F.WriteInteger(kSection, QStringLiteral("voskmodel"), ReaderModel);
}

// ---------------------------------------------------------------- reader link parameters

int TCommLink::SetupBaudrate()
{
    QStringList items;
    int current = -1;
    for (size_t i = 0; i < BaudRates.size(); ++i) {
        items << QString::number(BaudRates[i]);
        if (BaudRates[i] == BaudRate())
            current = int(i);
    }
    int index = current;
    if (!Prompts().Select(QStringLiteral("Baudrate:"), QString(), items, index) || index < 0
        || index >= int(BaudRates.size()) || index == current)
        return 0;

    int result = -1;
    if (TransmitCommand(QString::asprintf("02BA%02X", index), kTimeout, true)) {
        // The reader answers at the old rate and listens at the new one from then on.
        SetBaudRate(BaudRates[size_t(index)]);
        if (TransmitCommand(QStringLiteral("02F1"), kTimeout, true))
            result = 1;
    }
    if (result == 1)
        Prompts().MessageDlg(QStringLiteral("Baudrate changed to %1").arg(BaudRates[size_t(index)]), TMsgType::Information, mbOK);
    else
        Prompts().MessageDlg(QStringLiteral("Error: failed to change baudrate"), TMsgType::Error, mbOK);
    return result;
}

int TCommLink::SetupDeviceAddr()
{
    QStringList items;
    for (int a = 0; a <= 126; ++a)
        items << QString::number(a);
    const int current = FDeviceAddr >= 0 && FDeviceAddr <= 126 ? FDeviceAddr : -1;
    int index = current;
    if (!Prompts().Select(QStringLiteral("OSDP device address:"), QString(), items, index) || index < 0 || index > 126
        || index == current)
        return 0;

    int result = -1;
    if (TransmitCommand(QString::asprintf("02BB%02X", index), kTimeout, true)) {
        // The reader answers at the old address and listens at the new one from then on.
        FDeviceAddr = index;
        if (TransmitCommand(QStringLiteral("02F1"), kTimeout, true))
            result = 1;
    }
    if (result == 1)
        Prompts().MessageDlg(QStringLiteral("Device address changed to %1").arg(index), TMsgType::Information, mbOK);
    else
        Prompts().MessageDlg(QStringLiteral("Error: failed to change device address"), TMsgType::Error, mbOK);
    return result;
}
