// zentactl discover: find a reader whose link settings nobody remembers.
#include "ZentaCtl.h"

#include "link/UDiscovery.h"
#include "util/UTools.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSerialPortInfo>
#include <algorithm>

#include <cstdio>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace zentactl;

namespace {

// Lists the machine's serial ports sorted by port name, so the search order is the same on every
// run. On Windows it takes the short port name, elsewhere the full device path such as
// /dev/ttyUSB0.
QStringList AllPorts()
{
    QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    std::sort(ports.begin(), ports.end(),
              [](const QSerialPortInfo &a, const QSerialPortInfo &b) { return a.portName() < b.portName(); });
    QStringList names;
    for (const QSerialPortInfo &p : ports) {
#ifdef Q_OS_WIN
        names << p.portName();
#else
        names << p.systemLocation();
#endif
    }
    return names;
}

// Only Unix asks whether stderr is a terminal; elsewhere the answer is false and no progress line
// is drawn.
bool StderrIsTerminal()
{
#ifdef Q_OS_UNIX
    return ::isatty(STDERR_FILENO) == 1;
#else
    return false;
#endif
}

// Sets up a TReaderDiscovery whose callbacks draw progress, warn about ports that cannot be
// searched and print or collect each reader found. It runs the search on the given ports or all of
// them and returns ExitOk only when a reader was found.
int RunDiscover(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Searches serial ports for a reader: both protocols, every baud rate of the configuration "
        "tool's port dialog and, for OSDP, the addresses 0 to 126. First quick probes of the OSDP "
        "broadcast address at every rate and of the likely settings (115200 and 9600 baud, address 0), "
        "then the likely settings again with the time a slow reader needs, then the other addresses. "
        "Each probe sends only the identification command "
        "\"0102\", which changes nothing in a reader. Prints one line per reader found, tab-separated: "
        "port, protocol (as --protocol takes it), baud rate, OSDP address (- for the standard "
        "protocol), model and firmware version. On a terminal a progress line shows on stderr. "
        "Exit code 0 when a reader was found, 1 when none was."));
    parser.addOption({QStringLiteral("port"), QStringLiteral("A serial port to search (repeatable); every port of the machine without it."),
                      QStringLiteral("P")});
    parser.addOption({QStringLiteral("all"), QStringLiteral("Search every port to its end instead of stopping at the first reader.")});
    AddJsonOption(parser, QStringLiteral(
        "readers (array, empty when none was found, of objects with port, protocol (\"standard\" or "
        "\"osdp\"), baud (number), address (number, null for the standard protocol), model (text) and "
        "firmware (the version as text, null when the reader named none)). Printed when the search ran "
        "to its end."));
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("discover"), args, code))
        return code;
    if (!parser.positionalArguments().isEmpty())
        return UsageError(parser, QStringLiteral("discover"),
                          QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
    // Ports named with --port keep the order of the command line; only the full list from AllPorts
    // is sorted.
    QStringList ports = parser.values(QStringLiteral("port"));
    if (ports.isEmpty())
        ports = AllPorts();
    if (ports.isEmpty()) {
        PrintError(QStringLiteral("Error: no serial ports found"));
        return ExitFailed;
    }

    const bool progress = StderrIsTerminal();
    TReaderDiscovery discovery;
    // Returns true for every probe; without a terminal nothing is drawn, so a log or pipe gets no
    // carriage returns.
    discovery.Progress = [progress](int done, int total, const TLinkSettings &probe) {
        if (progress) {
            // done is shown plus one, so done 0 with total 200 reads "(1 of 200)".
            const QString line = QStringLiteral("Searching %1: %2 (%3 of %4)").arg(probe.Port, probe.Text()).arg(done + 1).arg(total);
            // The carriage return goes back to the line's start, and the text is padded and cut to
            // exactly 79 columns. Each line then fully covers the one before it and never wraps on
            // an 80-column terminal.
            Note() << '\r' << line.leftJustified(79).left(79);
            Note().flush();
        }
        return true;
    };
    auto clearProgress = [progress] {
        if (progress) {
            // Overwrites the 79 columns with blanks and returns to column 0, so the next message
            // starts on a clean line.
            Note() << '\r' << QString(79, QLatin1Char(' ')) << '\r';
            Note().flush();
        }
    };
    discovery.PortFailed = [&](const QString &port, const QString &reason) {
        clearProgress();
        PrintError(QStringLiteral("Warning: cannot search %1: %2").arg(port, reason));
    };
    const bool json = JsonWanted(parser);
    QJsonArray readers;
    discovery.Found = [&](const TFoundReader &r) {
        clearProgress();
        if (json) {
            // The address is null for the standard protocol, and the firmware is null when the
            // reader named no version (Firmware 0 or less).
            const bool osdp = r.Link.Protocol == PROT_OSDP;
            readers.append(QJsonObject{{QStringLiteral("port"), r.Link.Port},
                                       {QStringLiteral("protocol"), osdp ? QStringLiteral("osdp") : QStringLiteral("standard")},
                                       {QStringLiteral("baud"), r.Link.Baud},
                                       {QStringLiteral("address"), osdp ? QJsonValue(r.Link.Address) : QJsonValue()},
                                       {QStringLiteral("model"), r.Model()},
                                       {QStringLiteral("firmware"), r.Firmware > 0 ? QJsonValue(VersionText(r.Firmware)) : QJsonValue()}});
            // Collected readers are printed as one object only after Run returns.
            return;
        }
        const QString firmware = r.Firmware > 0 ? VersionText(r.Firmware) : QStringLiteral("unknown");
        // Qt::endl flushes, so a script reading the pipe sees each reader as soon as it is found.
        Out() << r.Link.Port << '\t' << (r.Link.Protocol == PROT_OSDP ? "osdp" : "standard") << '\t' << r.Link.Baud << '\t'
              << (r.Link.Protocol == PROT_OSDP ? QString::number(r.Link.Address) : QStringLiteral("-")) << '\t' << r.Model()
              << '\t' << firmware << Qt::endl;
    };
    // Without --all the search stops at the first reader.
    const QList<TFoundReader> found = discovery.Run(ports, parser.isSet(QStringLiteral("all")));
    clearProgress();
    // The JSON object is printed even when no reader was found, with an empty array; the error and
    // exit code 1 follow.
    if (json && !PrintJson(QJsonObject{{QStringLiteral("readers"), readers}}))
        return ExitFailed;
    if (found.isEmpty()) {
        PrintError(QStringLiteral("Error: no reader found on %1").arg(ports.join(QStringLiteral(", "))));
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace

ZENTACTL_VERB(discover, "discover", "Search the ports for a reader and print its link settings.", RunDiscover);
