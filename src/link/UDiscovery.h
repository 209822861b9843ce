#pragma once
// Finding a reader whose link settings nobody remembers: every port given, both protocols, the
// baud rates of the port dialog and, for OSDP, the addresses 0 to 126, the most likely settings
// first. A probe sends only "0102" (the reader's identification, which changes nothing in the
// reader), so a reader that listens at other settings hears at most bytes it throws away.
#include "link/UFraming.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

class TCommLink;

// The OSDP address every peripheral on the line answers, whatever its own address is.
constexpr int OSDP_BROADCAST_ADDR = 0x7F;

struct TLinkSettings {
    QString Port;
    TProtocol Protocol = PROT_STANDARD;
    int Baud = 115200;
    int Address = 0; // OSDP only; OSDP_BROADCAST_ADDR for a probe of every address at once

    bool operator==(const TLinkSettings &o) const
    {
        return Port == o.Port && Protocol == o.Protocol && Baud == o.Baud && (Protocol == PROT_STANDARD || Address == o.Address);
    }
    // "standard, 115200 baud" / "OSDP, 38400 baud, address 37" / "OSDP, 9600 baud, broadcast"
    QString Text() const;
};

struct TFoundReader {
    TLinkSettings Link;
    uint8_t ReaderType = 0;
    int Firmware = 0;    // 0 = the reader named no version
    QString Model() const;
};

// One probe of the search: the settings and how long it waits for the reader's answer.
struct TDiscoveryProbe {
    TLinkSettings Link;
    int Timeout = 0; // milliseconds

    bool operator==(const TDiscoveryProbe &o) const { return Link == o.Link && Timeout == o.Timeout; }
};

// How long a reader may take to answer before a probe gives up on it: the quick first pass
// expects an answer as soon as a reader normally gives one; the patient pass allows what any
// command of the tool allows.
constexpr int DiscoveryQuickReaderMs = 60;
constexpr int DiscoveryPatientReaderMs = 1000;

// How long a probe at `baud` waits for the reply: the bytes of request and reply on the wire
// plus `readerMs`, the time the reader is given to answer.
int DiscoveryProbeTimeout(int baud, int readerMs = DiscoveryQuickReaderMs);

// The probes of one port in the order they are tried, each setting at most once per pass:
// 1. quick: `remembered` (when it is for this port or names no port), the OSDP broadcast at
//    every rate (an OSDP reader that answers it is found with one probe per rate), then
//    standard and OSDP address 0 at 115200 and 9600 baud and at the other rates;
// 2. patient, the likely settings again for a reader that answers slowly: `remembered`,
//    standard and OSDP address 0 at 115200 and 9600 baud, standard at the other rates, and
//    the OSDP broadcast at every rate;
// 3. quick: the OSDP addresses 1 to 126, rate by rate in the same order.
// A reader that answers a broadcast makes the search try the addresses at that rate next
// (TReaderDiscovery::Run); these are not in the list.
QList<TDiscoveryProbe> DiscoveryProbes(const QString &port, const std::optional<TLinkSettings> &remembered = std::nullopt);

// The OSDP address of the first complete reply packet (address byte with its top bit set, CRC
// that checks) in `received`; -1 when there is none. OSDP_BROADCAST_ADDR when the reader
// answered a broadcast under the broadcast address.
int OsdpReplyAddress(const QByteArray &received);

class TReaderDiscovery {
public:
    // Called before every probe with the probes done so far and their total over all ports
    // (the total grows when a broadcast answer adds the addresses of its rate); returning false
    // cancels the search (the probe is not sent).
    std::function<bool(int done, int total, const TLinkSettings &probe)> Progress;
    // A port that cannot be opened: its name and the reason. The search goes on with the next.
    std::function<void(const QString &port, const QString &reason)> PortFailed;
    // Every reader as it is found.
    std::function<void(const TFoundReader &reader)> Found;

    // Probes `ports` one after the other. Stops at the first reader unless `all`; with `all`
    // each port is searched until its reader is found, then the next port. `link` is used for the
    // probes (closed when done); `nullptr` makes a link on the real serial port.
    QList<TFoundReader> Run(const QStringList &ports, bool all, const std::optional<TLinkSettings> &remembered = std::nullopt,
                            TCommLink *link = nullptr);
    bool Cancelled() const { return FCancelled; }

private:
    bool FCancelled = false;
};
