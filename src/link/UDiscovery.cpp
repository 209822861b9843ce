#include "link/UDiscovery.h"

#include "link/UComm.h"
#include "link/UIdentity.h"
#include "util/UTools.h"

#include <QElapsedTimer>
#include <QHash>
#include <algorithm>
#include <memory>

namespace {

// Readers leave the factory at 115200 and older installations often run at 9600; the rest in
// the order of how often they are met.
const int kRates[] = {115200, 9600, 38400, 57600, 19200, 2400, 1200};
constexpr int kLikelyRates = 2; // 115200 and 9600: address 0 is tried patiently there

} // namespace

QString TLinkSettings::Text() const
{
    if (Protocol == PROT_OSDP && Address == OSDP_BROADCAST_ADDR)
        return QStringLiteral("OSDP, %1 baud, broadcast").arg(Baud);
    if (Protocol == PROT_OSDP)
        return QStringLiteral("OSDP, %1 baud, address %2").arg(Baud).arg(Address);
    return QStringLiteral("standard, %1 baud").arg(Baud);
}

QString TFoundReader::Model() const { return ModelName(ReaderType); }

int DiscoveryProbeTimeout(int baud, int readerMs)
{
    // An OSDP request for "0102" is about 15 bytes and the identification reply about 30, at
    // 10 bits a byte.
    constexpr int kBytes = 45;
    return readerMs + (kBytes * 10 * 1000 + baud - 1) / std::max(baud, 1);
}

QList<TDiscoveryProbe> DiscoveryProbes(const QString &port, const std::optional<TLinkSettings> &remembered)
{
    QList<TDiscoveryProbe> probes;
    QList<TLinkSettings> pass;
    auto add = [&](TProtocol protocol, int baud, int address, int readerMs) {
        const TLinkSettings s{port, protocol, baud, protocol == PROT_OSDP ? address : 0};
        if (pass.contains(s))
            return;
        pass.append(s);
        probes.append({s, DiscoveryProbeTimeout(baud, readerMs)});
    };
    const bool ownRemembered = remembered && (remembered->Port.isEmpty() || remembered->Port == port);
    auto addRemembered = [&](int readerMs) {
        if (ownRemembered)
            add(remembered->Protocol, remembered->Baud, remembered->Address, readerMs);
    };

    // 1. Quick: what the user remembers, the broadcast at every rate, address 0 and standard.
    addRemembered(DiscoveryQuickReaderMs);
    for (int baud : kRates)
        add(PROT_OSDP, baud, OSDP_BROADCAST_ADDR, DiscoveryQuickReaderMs);
    for (int baud : kRates) {
        add(PROT_STANDARD, baud, 0, DiscoveryQuickReaderMs);
        add(PROT_OSDP, baud, 0, DiscoveryQuickReaderMs);
    }
    // 2. Patient: a reader that answers slowly is most likely at one of these.
    pass.clear();
    addRemembered(DiscoveryPatientReaderMs);
    for (int r = 0; r < int(std::size(kRates)); ++r) {
        add(PROT_STANDARD, kRates[r], 0, DiscoveryPatientReaderMs);
        if (r < kLikelyRates)
            add(PROT_OSDP, kRates[r], 0, DiscoveryPatientReaderMs);
        add(PROT_OSDP, kRates[r], OSDP_BROADCAST_ADDR, DiscoveryPatientReaderMs);
    }
    // 3. Quick: every other address.
    pass.clear();
    for (int baud : kRates)
        for (int address = 1; address <= 126; ++address)
            add(PROT_OSDP, baud, address, DiscoveryQuickReaderMs);
    return probes;
}

int OsdpReplyAddress(const QByteArray &received)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(received.constData());
    const qsizetype n = received.size();
    for (qsizetype i = 0; i + 8 <= n; ++i) {
        if (bytes[i] != OSDP_SOM)
            continue;
        const int length = bytes[i + 2] | bytes[i + 3] << 8;
        if (length < 8 || i + length > n)
            continue;
        const int address = bytes[i + 1] & 0x7F;
        if (CheckOsdpReply(bytes + i, length, address) == osdpOk)
            return address;
    }
    return -1;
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
    QList<QList<TDiscoveryProbe>> perPort;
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
    // The bytes of each probe's answer: a reader that answers a broadcast under its own
    // address is not a reply the link takes, but it names that address.
    QByteArray heard;
    const auto savedWire = link->Hooks.OnWire;
    link->Hooks.OnWire = [&heard, savedWire](bool sent, const QByteArray &bytes) {
        if (savedWire)
            savedWire(sent, bytes);
        if (!sent)
            heard += bytes;
    };

    QList<TFoundReader> found;
    int done = 0;
    for (int p = 0; p < ports.size() && !FCancelled; ++p) {
        QList<TDiscoveryProbe> probes = perPort[p];
        link->CloseComm();
        link->SetComPort(ports[p]);
        if (link->GetComPort().isEmpty() || !link->OpenPort()) {
            if (PortFailed)
                PortFailed(ports[p], link->GetComPort().isEmpty() ? QStringLiteral("not a serial port name") : link->PortErrorString());
            done += int(probes.size());
            continue;
        }
        // The longest wait each setting has had on this port: a probe that would wait no
        // longer than one already done learns nothing new.
        QHash<QString, int> waited;
        bool portDone = false;
        for (int i = 0; i < probes.size() && !portDone; ++i) {
            const TDiscoveryProbe probe = probes[i];
            const QString key = probe.Link.Text();
            if (waited.value(key, -1) >= probe.Timeout) {
                ++done;
                continue;
            }
            if (Progress && !Progress(done, total, probe.Link)) {
                FCancelled = true;
                break;
            }
            ++done;
            // The port went away (an adapter pulled out): nothing more to learn from it.
            if (!link->IsOpen()) {
                done += int(probes.size()) - i - 1;
                break;
            }
            waited.insert(key, probe.Timeout);
            link->SetProtocol(probe.Link.Protocol);
            link->SetBaudRate(probe.Link.Baud);
            link->SetDeviceAddr(probe.Link.Address);
            // One exchange at the probe's settings: whether the identification came, how long
            // the answer took, and (in `heard`) the bytes that came.
            auto ask = [&](int timeout, int &elapsed) {
                // Bytes of an OSDP probe may sit in a standard reader's line buffer without a
                // line end; an empty line clears them so that the probe's line arrives alone.
                if (probe.Link.Protocol == PROT_STANDARD && !link->WriteRaw(QByteArray("\n")))
                    return false;
                answer.reset();
                heard.clear();
                QElapsedTimer clock;
                clock.start();
                const bool ok = link->TransmitCommand(QStringLiteral("0102"), timeout, false) && answer;
                elapsed = int(clock.elapsed());
                return ok;
            };
            int elapsed = 0;
            bool answered = ask(probe.Timeout, elapsed);
            int from = OsdpReplyAddress(heard);
            // A reader that answered an earlier probe late can make this one look answered (its
            // identification is the same): only a reader that answers these settings again is
            // taken, and the second answer's time is the one to go by. (A broadcast answered
            // under the reader's own address is checked by the probe of that address.)
            if (answered) {
                answered = ask(DiscoveryProbeTimeout(probe.Link.Baud, DiscoveryPatientReaderMs), elapsed);
                from = OsdpReplyAddress(heard);
            }

            if (probe.Link.Protocol == PROT_OSDP && probe.Link.Address == OSDP_BROADCAST_ADDR) {
                // An OSDP reader listens at this rate. Its address is what the connection needs:
                // the one its answer named, else each address in turn, given as long as the
                // broadcast's answer took and more.
                if (!answered && from < 0)
                    continue;
                QList<TDiscoveryProbe> next;
                const int baud = probe.Link.Baud;
                if (from >= 0 && from != OSDP_BROADCAST_ADDR) {
                    next.append({{ports[p], PROT_OSDP, baud, from}, DiscoveryProbeTimeout(baud, DiscoveryPatientReaderMs)});
                } else {
                    const int timeout = std::clamp(2 * elapsed, DiscoveryProbeTimeout(baud),
                                                   DiscoveryProbeTimeout(baud, DiscoveryPatientReaderMs));
                    QList<int> addresses;
                    if (remembered && remembered->Protocol == PROT_OSDP && remembered->Address >= 0 && remembered->Address <= 126)
                        addresses.append(remembered->Address);
                    for (int a = 0; a <= 126; ++a)
                        if (!addresses.contains(a))
                            addresses.append(a);
                    for (int a : addresses)
                        next.append({{ports[p], PROT_OSDP, baud, a}, timeout});
                }
                for (int k = 0; k < next.size(); ++k)
                    probes.insert(i + 1 + k, next[k]);
                total += int(next.size());
                continue;
            }
            if (answered) {
                answer->Link = probe.Link;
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
    link->Hooks.OnWire = savedWire;
    return found;
}
