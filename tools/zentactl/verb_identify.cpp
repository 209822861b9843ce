// zentactl identify: connect to a reader and print who it is, as the configuration tool's
// status lines show it, followed by the details the tool keeps about the reader.
#include "ZentaCtl.h"

#include "link/UComm.h"
#include "link/UIdentity.h"
#include "util/UGlobals.h"
#include "util/UTools.h"

using namespace zentactl;

namespace {

QString Row(const char *label, const QString &value) { return QString::fromLatin1(label).leftJustified(15) + value; }

// The capability byte in words, one feature a line under the value: a clear bit is a feature
// the reader lacks, so only the set ones are named.
QString CapabilityText(int caps)
{
    static const struct {
        int bit;
        const char *name;
    } kBits[] = {
        {0x01, "Bluetooth"},
        {0x02, "13.56 MHz cards"},
        {0x04, "125 kHz (PROX-LF) cards"},
        {0x08, "QR-code scanner"},
        {0x10, "HID-PROX and AWID"},
        {0x20, "LEGIC and digital wallet credentials"},
        {0x40, "bit 40 (unknown)"},
        {0x80, "bit 80 (unknown)"},
    };
    QString text = QString::asprintf("%02X", caps & 0xFF);
    if ((caps & 0xFF) == 0)
        return text + QStringLiteral(" (none)");
    for (const auto &b : kBits) {
        if (!(caps & b.bit))
            continue;
        text += QLatin1Char('\n') + QString(15, QLatin1Char(' ')) + QString::fromLatin1(b.name);
        if (b.bit == 0x10 && !(caps & 0x04))
            text += QStringLiteral(" (without 125 kHz cards: no effect)");
    }
    return text;
}

int RunIdentify(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Connects to the reader the way the configuration tool's CONNECT does (\"0102\", \"0103\", "
        "\"0104\", then the reader's date and time) and prints the tool's two status lines, then the "
        "model, firmware version, capabilities (the byte in hexadecimal, then the features it names, "
        "one a line), module versions and serial number. Exit code 0 when the reader identified itself."));
    AddLinkOptions(parser);
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("identify"), args, code))
        return code;
    if (!parser.positionalArguments().isEmpty())
        return UsageError(parser, QStringLiteral("identify"),
                          QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));

    ResetReaderIdentity();
    Connected = false;
    TCommLink link;
    SetCommLink(&link);
    // No main window here: the identity replies are decoded as it would decode them.
    link.Hooks.OnReceive = [](int cmd, const QString &a, const uint8_t *buf, int buflen) {
        DecodeIdentityReply(cmd, a, buf, buflen);
    };
    code = OpenLink(parser, link);
    if (code != ExitOk) {
        SetCommLink(nullptr);
        return code;
    }
    // The port is open with the given parameters: what is left of opening the connection is the
    // identification. Its failures are printed (there is no port dialog to show first).
    const bool connected = link.Identify(true);
    if (connected) {
        Out() << "Connected to " << link.GetComPort() << Qt::endl;
        Out() << FirmwareInfoText(0) << Qt::endl;
        if (FirmwareVersion > 0) {
            Out() << Row("Model:", ModelName(ReaderType)) << Qt::endl;
            Out() << Row("Reader type:", QStringLiteral("%1 (%2)").arg(ReaderType).arg(QString::fromLatin1(ModelPrefixes[ReaderType]).trimmed()))
                  << Qt::endl;
            Out() << Row("Firmware:", VersionText(FirmwareVersion)) << Qt::endl;
        }
        Out() << Row("Protocol:", ProtocolName(link.Protocol())
                                      + (link.Protocol() == PROT_OSDP ? QStringLiteral(", address %1").arg(link.DeviceAddr()) : QString()))
              << Qt::endl;
        Out() << Row("Capabilities:", CapabilityText(ReaderCapabilities)) << Qt::endl;
        Out() << Row("BLE module:", BleModuleOk ? BleVersionText(BleVersion) : QStringLiteral("« unknown »")) << Qt::endl;
        Out() << Row("LEGIC module:", LegicModuleOk ? LegicVersionText(LegicVersion) : QStringLiteral("« unknown »")) << Qt::endl;
        Out() << Row("Serial number:", ReaderSerialValid ? ReaderSerialText() : QStringLiteral("(none)")) << Qt::endl;
    }
    const bool identified = connected && Connected && FirmwareVersion > 0;
    if (connected && FirmwareVersion <= 0)
        PrintError(FirmwareInfoText(0) + QStringLiteral(" (the reader does not name a known model)"));
    if (link.IsOpen())
        link.CloseComm();
    SetCommLink(nullptr);
    return identified ? ExitOk : ExitFailed;
}

} // namespace

ZENTACTL_VERB(identify, "identify", "Print a reader's model, firmware and serial number.", RunIdentify);
