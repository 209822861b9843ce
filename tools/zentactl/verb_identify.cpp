// zentactl identify: connect to a reader and print who it is, as the configuration tool's
// status lines show it, followed by the details the tool keeps about the reader.
#include "ZentaCtl.h"

#include "link/UComm.h"
#include "link/UIdentity.h"
#include "util/UGlobals.h"
#include "util/UTools.h"

#include <QJsonArray>
#include <QJsonValue>

using namespace zentactl;

namespace {

// Labels are padded to 15 columns. CapabilityText indents its extra lines by the same 15 spaces,
// so the features line up under the value.
QString Row(const char *label, const QString &value) { return QString::fromLatin1(label).leftJustified(15) + value; }

struct TCapabilityBit {
    int bit;
    const char *name;
};
// The order of this table sets both the order of the features printed under the capability byte
// and the order of the JSON "features" array.
const TCapabilityBit kBits[] = {
        {0x01, "Bluetooth"},
        {0x02, "13.56 MHz cards"},
        {0x04, "125 kHz (PROX-LF) cards"},
        {0x08, "QR-code scanner"},
        {0x10, "HID-PROX and AWID"},
        {0x20, "LEGIC and digital wallet credentials"},
        {0x40, "bit 40 (unknown)"},
        {0x80, "bit 80 (unknown)"},
};

// The capability byte in words, one feature a line under the value: a clear bit is a feature
// the reader lacks, so only the set ones are named.
QString CapabilityText(int caps)
{
    // Only the low byte counts. Caps 0x15 gives "15" followed by Bluetooth, 125 kHz and HID-PROX
    // lines. Caps 0x11 gives Bluetooth and HID-PROX, with the no-effect note because bit 0x04 is
    // clear.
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
    AddJsonOption(parser, QStringLiteral(
        "port (text), model (text), readerType (number), firmware (the version as text, e.g. \"v1.74\"), "
        "protocol (\"standard\" or \"osdp\"), address (the OSDP address, null for the standard protocol), "
        "capabilities (the byte as two hexadecimal digits), features (array of the features it names), "
        "bleModule and legicModule (the module's version as text, null when unknown), serialNumber (text, "
        "null when the reader has none). Printed only when the reader identified itself."));
    int code = ExitOk;
    if (!ParseVerbArgs(parser, QStringLiteral("identify"), args, code))
        return code;
    if (!parser.positionalArguments().isEmpty())
        return UsageError(parser, QStringLiteral("identify"),
                          QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));

    // The identity globals are cleared first, so everything printed below comes from replies
    // decoded in this run.
    ResetReaderIdentity();
    Connected = false;
    TCommLink link;
    // The local link is registered globally. Every return after this point unregisters it, so no
    // pointer to it remains once the function ends.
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
    const bool json = JsonWanted(parser);
    // JSON is printed only for a reader with a known model. A connected reader with no version
    // prints nothing on stdout in JSON mode, only the error below.
    if (connected && json && FirmwareVersion > 0) {
        QJsonArray features;
        for (const auto &b : kBits)
            if (ReaderCapabilities & b.bit)
                features.append(QString::fromLatin1(b.name));
        const bool osdp = link.Protocol() == PROT_OSDP;
        PrintJson(QJsonObject{
            {QStringLiteral("port"), link.GetComPort()},
            {QStringLiteral("model"), ModelName(ReaderType)},
            {QStringLiteral("readerType"), int(ReaderType)},
            {QStringLiteral("firmware"), VersionText(FirmwareVersion)},
            {QStringLiteral("protocol"), osdp ? QStringLiteral("osdp") : QStringLiteral("standard")},
            {QStringLiteral("address"), osdp ? QJsonValue(link.DeviceAddr()) : QJsonValue()},
            {QStringLiteral("capabilities"), QString::asprintf("%02X", ReaderCapabilities & 0xFF)},
            {QStringLiteral("features"), features},
            {QStringLiteral("bleModule"), BleModuleOk ? QJsonValue(BleVersionText(BleVersion)) : QJsonValue()},
            {QStringLiteral("legicModule"), LegicModuleOk ? QJsonValue(LegicVersionText(LegicVersion)) : QJsonValue()},
            {QStringLiteral("serialNumber"), ReaderSerialValid ? QJsonValue(ReaderSerialText()) : QJsonValue()}});
    } else if (connected && !json) {
        Out() << "Connected to " << link.GetComPort() << Qt::endl;
        Out() << FirmwareInfoText(0) << Qt::endl;
        if (FirmwareVersion > 0) {
            Out() << Row("Model:", ModelName(ReaderType)) << Qt::endl;
            // The type number is followed by the trimmed ModelPrefixes entry at that index. This
            // line is reached only when FirmwareVersion is positive.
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
    // Success needs three things: Identify's result, the global Connected flag and a positive
    // firmware version. The error line below covers the case where the reader answered but named
    // no known model.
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
