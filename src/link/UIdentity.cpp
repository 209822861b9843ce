/*
 * Decodes a reader's identification replies into the program-wide identity globals and turns that
 * identity into display text. DecodeIdentityReply picks a case from the low 12 bits of the reply
 * code. Identification lines go through ParseIdentificationLine, and ReaderType, ReaderModel and
 * FirmwareVersion change only when a model prefix matched. Replies 0x103 and 0x104 fill
 * capability, module and serial fields straight from the reply bytes. The text functions only read
 * those globals or their arguments.
 */
#include "link/UIdentity.h"

#include "util/UGlobals.h"
#include "util/UTools.h"

namespace {

// The identification line into the program-wide identity.
bool DecodeIdentificationLine(const QString &text)
{
    bool restarted = false;
    // Seeding with the current identity means a line without version digits keeps the
    // FirmwareVersion already known.
    uint8_t type = ReaderType;
    int firmware = FirmwareVersion;
    if (ParseIdentificationLine(text, type, firmware, &restarted)) {
        ReaderType = type;
        ReaderModel = type;
        FirmwareVersion = firmware;
    }
    return restarted;
}

} // namespace

bool ParseIdentificationLine(QString text, uint8_t &type, int &firmware, bool *restarted)
{
    if (restarted)
        *restarted = false;
    if (text.startsWith(QLatin1String("START "), Qt::CaseInsensitive)) {
        text.remove(0, 6);
        if (restarted)
            *restarted = true;
    }
    bool found = false;
    // Index 0 is skipped, so type 0 is never reported. The first matching prefix with at least
    // four characters after it wins; otherwise the last matching prefix sets the type.
    for (int t = 1; t < int(ModelPrefixes.size()); ++t) {
        const QLatin1String prefix(ModelPrefixes[size_t(t)]);
        if (!text.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString rest = text.mid(prefix.size());
        type = uint8_t(t);
        found = true;
        if (rest.size() >= 4) {
            // The character after the prefix only separates ("v", ".", a blank); the next three
            // are the version digits. Anything that is not three hex digits means "unknown".
            const QString digits = rest.mid(1, 3);
            bool ok = HexDigit(digits[0]) >= 0 && HexDigit(digits[1]) >= 0 && HexDigit(digits[2]) >= 0;
            // For example, rest "v174" gives digits "174" and firmware 0x174, while "vAB-" gives
            // 0.
            firmware = ok ? digits.toInt(&ok, 16) : 0;
            break;
        }
        // Too short for a version: the shortened text may still hold the prefix of a later type.
    }
    return found;
}

bool DecodeIdentityReply(int cmd, const QString &args, const uint8_t *buf, int buflen)
{
    // Higher bits are ignored, so 0x2103 is decoded like 0x103.
    const int code = cmd & 0xFFF;  // -1 (no reply code) gives 0xFFF
    if (!buf)
        buflen = 0;
    switch (code) {
    case 0x102:
    case 0xFFF:
        return DecodeIdentificationLine(args);
    case 0x103:
        if (buflen >= 1)
            ReaderCapabilities = buf[0];
        if (buflen >= 4) {
            BleModuleOk = buf[1] != 0;
            BleVersion = buf[2] * 256 + buf[3];
        }
        if (buflen >= 9) {
            LegicModuleOk = buf[4] != 0;
            LegicVersion = uint32_t(buf[5]) << 24 | uint32_t(buf[6]) << 16 | uint32_t(buf[7]) << 8 | uint32_t(buf[8]);
        }
        return false;
    case 0x104:
        // The flag is cleared before the length check, so a reply shorter than 16 bytes marks the
        // serial invalid but leaves the old bytes in place.
        ReaderSerialValid = false;
        if (buflen >= 16) {
            for (size_t i = 0; i < ReaderSerial.size(); ++i) {
                ReaderSerial[i] = buf[i];
                if (buf[i] != 0)
                    ReaderSerialValid = true;
            }
        }
        return false;
    default:
        return false;
    }
}

QString FirmwareInfoText(int recommended)
{
    // A value of zero or less means no identification line with a version has been decoded.
    if (FirmwareVersion <= 0)
        return QStringLiteral("Failed to get firmware version");
    QString text = ModelName(ReaderType) + QStringLiteral(" firmware ") + VersionText(FirmwareVersion);
    if (FirmwareVersion < recommended)
        text += QStringLiteral(" (firmware update recommended)");
    return text;
}

QString UnknownVersionText() { return QStringLiteral("\u00AB unknown \u00BB"); }

QString BleVersionText(int version)
{
    if (version == 0)
        return UnknownVersionText();
    // For example, 0x2A3 gives "v2.A3", and a value above 0xFFF gives four digits: 0x1234 gives
    // "v1.234".
    QString digits = QString::asprintf("%03X", unsigned(version) & 0xFFFFu);
    digits.insert(1, QLatin1Char('.'));
    return QLatin1Char('v') + digits;
}

QString LegicVersionText(uint32_t version)
{
    if (version == 0)
        return UnknownVersionText();
    return QString::asprintf("v%X.%X.%X.%X", unsigned(version >> 24), unsigned(version >> 16) & 0xFFu,
                             unsigned(version >> 8) & 0xFFu, unsigned(version) & 0xFFu);
}

QString ReaderSerialText() { return BytesToHex(ReaderSerial.data(), int(ReaderSerial.size())); }
