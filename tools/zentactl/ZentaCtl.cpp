#include "ZentaCtl.h"

#include "link/UComm.h"

#include <cstdio>

namespace zentactl {

QList<TVerb> &Verbs()
{
    static QList<TVerb> verbs;
    return verbs;
}

QTextStream &Out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &Err()
{
    static QTextStream s(stderr);
    return s;
}

int TConsolePrompts::MessageDlg(const QString &text, TMsgType, int buttons, const QString &)
{
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Err() << shown << Qt::endl;
    return DefaultAnswer(buttons);
}

bool TConsolePrompts::InputQuery(const QString &, const QString &prompt, QString &, bool)
{
    Err() << prompt << " (cannot be answered here)" << Qt::endl;
    return false;
}

bool TConsolePrompts::Select(const QString &prompt, const QString &, const QStringList &, int &)
{
    Err() << prompt << " (cannot be answered here)" << Qt::endl;
    return false;
}

bool TConsolePrompts::GetKeyCode(const QString &title, uint32_t, uint32_t &response)
{
    response = 0;
    Err() << title << " (cannot be answered here)" << Qt::endl;
    return false;
}

bool TConsolePrompts::OpenFileDialog(const QString &, const QString &, const QString &, QString &) { return false; }

bool TConsolePrompts::SaveFileDialog(const QString &, const QString &, const QString &, QString &) { return false; }

void AddLinkOptions(QCommandLineParser &parser)
{
    parser.addOption({QStringLiteral("port"), QStringLiteral("Serial port: a device path (/dev/ttyUSB0) or COMn."),
                      QStringLiteral("P")});
    parser.addOption({QStringLiteral("baud"), QStringLiteral("Baud rate (default 115200)."), QStringLiteral("B"),
                      QStringLiteral("115200")});
    parser.addOption({QStringLiteral("protocol"), QStringLiteral("Link protocol: standard or osdp (default standard)."),
                      QStringLiteral("standard|osdp"), QStringLiteral("standard")});
    parser.addOption({QStringLiteral("address"), QStringLiteral("OSDP address of the reader, 0 to 126 (default 0)."),
                      QStringLiteral("A"), QStringLiteral("0")});
}

int OpenLink(const QCommandLineParser &parser, TCommLink &link)
{
    const QString port = parser.value(QStringLiteral("port"));
    if (port.isEmpty()) {
        Err() << "Error: --port is required" << Qt::endl;
        return ExitUsage;
    }
    bool ok = false;
    const int baud = parser.value(QStringLiteral("baud")).toInt(&ok);
    if (!ok || baud <= 0) {
        Err() << "Error: invalid baud rate " << parser.value(QStringLiteral("baud")) << Qt::endl;
        return ExitUsage;
    }
    const QString protocol = parser.value(QStringLiteral("protocol")).toLower();
    if (protocol != QLatin1String("standard") && protocol != QLatin1String("osdp")) {
        Err() << "Error: invalid protocol " << parser.value(QStringLiteral("protocol")) << " (standard or osdp)" << Qt::endl;
        return ExitUsage;
    }
    const int address = parser.value(QStringLiteral("address")).toInt(&ok);
    if (!ok || address < 0 || address > 126) {
        Err() << "Error: invalid OSDP address " << parser.value(QStringLiteral("address")) << " (0 to 126)" << Qt::endl;
        return ExitUsage;
    }
    if (TCommLink::PortNameOf(port).isEmpty()) {
        Err() << "Error: not a serial port name: " << port << " (a device path such as /dev/ttyUSB0, or COM1 to COM255)" << Qt::endl;
        return ExitUsage;
    }
    link.SetComPort(port);
    link.SetBaudRate(baud);
    link.SetProtocol(protocol == QLatin1String("osdp") ? PROT_OSDP : PROT_STANDARD);
    link.SetDeviceAddr(address);
    if (!link.OpenPort()) {
        Err() << "Error: failed to open " << link.GetComPort() << Qt::endl << link.PortErrorString() << Qt::endl;
        return ExitNoPort;
    }
    return ExitOk;
}

QString VerbHelp(const QCommandLineParser &parser, const QString &verb)
{
    // The parser names the program by its path; a verb's usage reads better as "zentactl verb".
    QString text = parser.helpText();
    const int eol = int(text.indexOf(QLatin1Char('\n')));
    const int opts = int(text.indexOf(QLatin1String(" [options]")));
    if (text.startsWith(QLatin1String("Usage: ")) && opts > 0 && opts < eol)
        text.replace(7, opts - 7, QStringLiteral("zentactl ") + verb);
    return text;
}

bool ParseVerbArgs(QCommandLineParser &parser, const QString &verb, const QStringList &args, int &exitCode)
{
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    parser.addOption(help);
    QStringList all{QStringLiteral("zentactl ") + verb};
    all << args;
    if (!parser.parse(all)) {
        Err() << "Error: " << parser.errorText() << Qt::endl << Qt::endl << VerbHelp(parser, verb);
        Err().flush();
        exitCode = ExitUsage;
        return false;
    }
    if (parser.isSet(help)) {
        Out() << VerbHelp(parser, verb);
        Out().flush();
        exitCode = ExitOk;
        return false;
    }
    return true;
}

} // namespace zentactl
