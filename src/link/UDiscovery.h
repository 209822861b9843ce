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

struct TLinkSettings {
    QString Port;
    TProtocol Protocol = PROT_STANDARD;
    int Baud = 115200;
    int Address = 0; // OSDP only

    bool operator==(const TLinkSettings &o) const
    {
        return Port == o.Port && Protocol == o.Protocol && Baud == o.Baud && (Protocol == PROT_STANDARD || Address == o.Address);
    }
    // "standard, 115200 baud" / "OSDP, 38400 baud, address 37"
    QString Text() const;
};

struct TFoundReader {
    TLinkSettings Link;
    uint8_t ReaderType = 0;
    int Firmware = 0;    // 0 = the reader named no version
    QString Model() const;
};

// The probes of one port in the order they are tried: `remembered` (when it is for this port or
// names no port), then standard and OSDP address 0 at 115200 and 9600 baud, then both at the
// other rates, then the OSDP addresses 1 to 126 rate by rate in the same order. No probe twice.
QList<TLinkSettings> DiscoveryProbes(const QString &port, const std::optional<TLinkSettings> &remembered = std::nullopt);

// How long a probe at `baud` waits for the reply: the bytes of request and reply on the wire
// plus the time a reader takes to answer.
int DiscoveryProbeTimeout(int baud);

class TReaderDiscovery {
public:
    // Called before every probe with the probes done so far and their total over all ports;
    // returning false cancels the search (the probe is not sent).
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
