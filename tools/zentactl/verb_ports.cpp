// zentactl ports: the serial ports of this machine with their descriptions.
#include "ZentaCtl.h"

#include <QJsonArray>
#include <QSerialPortInfo>
#include <algorithm>

using namespace zentactl;

namespace {

// Ports are sorted by name and then printed one per line, or collected into a single JSON object
// when --json is given.
int RunPorts(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lists the serial ports with their descriptions."));
    AddJsonOption(parser, QStringLiteral("ports (array of objects with port, the device path or COMn, and "
                                         "description, text, empty when the system has none)."));
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("ports"), args, code))
        return code;
    if (!parser.positionalArguments().isEmpty())
        return UsageError(QStringLiteral("ports"), QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
    QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    // Sorting by portName makes the order stable from one run to the next.
    std::sort(ports.begin(), ports.end(),
              [](const QSerialPortInfo &a, const QSerialPortInfo &b) { return a.portName() < b.portName(); });
    QJsonArray list;
    for (const QSerialPortInfo &p : ports) {
#ifdef Q_OS_WIN
        // On Windows the port is named as COMn; elsewhere the device path is used, as the JSON
        // help describes.
        const QString name = p.portName();
#else
        const QString name = p.systemLocation();
#endif
        // In JSON mode nothing is printed per port; the objects are gathered and printed once at
        // the end.
        if (JsonWanted(parser)) {
            list.append(QJsonObject{{QStringLiteral("port"), name}, {QStringLiteral("description"), p.description()}});
            continue;
        }
        Out() << name;
        // The brackets are left out when the system gives no description.
        if (!p.description().isEmpty())
            Out() << " (" << p.description() << ")";
        Out() << Qt::endl;
    }
    if (JsonWanted(parser))
        return PrintJson(QJsonObject{{QStringLiteral("ports"), list}}) ? ExitOk : ExitFailed;
    return ExitOk;
}

} // namespace

ZENTACTL_VERB(ports, "ports", "List the serial ports with their descriptions.", RunPorts);
