// zentactl ports: the serial ports of this machine with their descriptions.
#include "ZentaCtl.h"

#include <QSerialPortInfo>
#include <algorithm>

using namespace zentactl;

namespace {

int RunPorts(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Lists the serial ports with their descriptions."));
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("ports"), args, code))
        return code;
    if (!parser.positionalArguments().isEmpty())
        return UsageError(QStringLiteral("ports"), QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
    QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    std::sort(ports.begin(), ports.end(),
              [](const QSerialPortInfo &a, const QSerialPortInfo &b) { return a.portName() < b.portName(); });
    for (const QSerialPortInfo &p : ports) {
#ifdef Q_OS_WIN
        const QString name = p.portName();
#else
        const QString name = p.systemLocation();
#endif
        Out() << name;
        if (!p.description().isEmpty())
            Out() << " (" << p.description() << ")";
        Out() << Qt::endl;
    }
    return ExitOk;
}

} // namespace

ZENTACTL_VERB(ports, "ports", "List the serial ports with their descriptions.", RunPorts);
