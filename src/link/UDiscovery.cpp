#include "link/UDiscovery.h"

#include "link/UComm.h"
#include "link/UIdentity.h"
#include "util/UTools.h"

#include <memory>

QString TLinkSettings::Text() const
{
    if (Protocol == PROT_OSDP)
        return QStringLiteral("OSDP, %1 baud, address %2").arg(Baud).arg(Address);
    return QStringLiteral("standard, %1 baud").arg(Baud);
}

QString TFoundReader::Model() const { return ModelName(ReaderType); }

QList<TLinkSettings> DiscoveryProbes(const QString &port, const std::optional<TLinkSettings> &remembered)
{
    // Readers leave the factory at 115200 and older installations often run at 9600; the rest
    // in the order of how often they are met. Address 0 is the factory address.
    const int rates[] = {115200, 9600, 38400, 57600, 19200, 2400, 1200};
    QList<TLinkSettings> probes;
    auto add = [&](TProtocol protocol, int baud, int address) {
        const TLinkSettings s{port, protocol, baud, protocol == PROT_OSDP ? address : 0};
        if (!probes.contains(s))
            probes.append(s);
    };
    if (remembered && (remembered->Port.isEmpty() || remembered->Port == port))
        add(remembered->Protocol, remembered->Baud, remembered->Address);
    for (int baud : rates) {
        add(PROT_STANDARD, baud, 0);
        add(PROT_OSDP, baud, 0);
    }
    for (int baud : rates)
        for (int address = 1; address <= 126; ++address)
            add(PROT_OSDP, baud, address);
    return probes;
}

int DiscoveryProbeTimeout(int baud)
{
    // An OSDP request for "0102" is about 15 bytes and the identification reply about 30, at
    // 10 bits a byte; a reader answers within a few tens of milliseconds.
    constexpr int kBytes = 45;
    constexpr int kReaderMs = 60;
    return kReaderMs + (kBytes * 10 * 1000 + baud - 1) / std::max(baud, 1);
}

QList<TFoundReader> TReaderDiscovery::Run(const QStringList &ports, bool all, const std::optional<TLinkSettings> &remembered,
                                          TCommLink *link)
{
    FCancelled = false;
    std::unique_ptr<TCommLink> own;
    if (!link) {
        own = std::make_unique<TCommLink>();
        link = own.get();
    }
    QList<QList<TLinkSettings>> perPort;
    int total = 0;
    for (const QString &port : ports) {
        perPort.append(DiscoveryProbes(port, remembered));
        total += int(perPort.last().size());
    }

    // Only the identification reply is of interest; whatever else arrives is left alone.
    std::optional<TFoundReader> answer;
    const auto savedHook = link->Hooks.OnReceive;
    link->Hooks.OnReceive = [&answer](int cmd, const QString &args, const uint8_t *, int) {
        if ((cmd & 0xFFF) != 0x102)
            return;
        TFoundReader r;
        if (ParseIdentificationLine(args, r.ReaderType, r.Firmware))
            answer = r;
    };

    QList<TFoundReader> found;
    int done = 0;
    for (int p = 0; p < ports.size() && !FCancelled; ++p) {
        const QList<TLinkSettings> &probes = perPort[p];
        link->CloseComm();
        link->SetComPort(ports[p]);
        if (link->GetComPort().isEmpty() || !link->OpenPort()) {
            if (PortFailed)
                PortFailed(ports[p], link->GetComPort().isEmpty() ? QStringLiteral("not a serial port name") : link->PortErrorString());
            done += int(probes.size());
            continue;
        }
        bool portDone = false;
        for (int i = 0; i < probes.size() && !portDone; ++i) {
            const TLinkSettings &probe = probes[i];
            if (Progress && !Progress(done, total, probe)) {
                FCancelled = true;
                break;
            }
            ++done;
            // The port went away (an adapter pulled out): nothing more to learn from it.
            if (!link->IsOpen()) {
                done += int(probes.size()) - i - 1;
                break;
            }
            link->SetProtocol(probe.Protocol);
            link->SetBaudRate(probe.Baud);
            link->SetDeviceAddr(probe.Address);
            answer.reset();
            if (link->TransmitCommand(QStringLiteral("0102"), DiscoveryProbeTimeout(probe.Baud), false) && answer) {
                answer->Link = probe;
                found.append(*answer);
                if (Found)
                    Found(*answer);
                portDone = true;
                done += int(probes.size()) - i - 1;
            }
        }
        if (portDone && !all)
            break;
    }
    link->CloseComm();
    link->Hooks.OnReceive = savedHook;
    return found;
}
