/*
 * Keeps the NFC page's settings: the NFC bit of the shared HF enable byte, a secure-authentication
 * flag, a phone AID of up to 12 bytes with its used length, file number, data length and offset,
 * and a separate AID of up to 16 bytes used instead on readers for which IsTraxIdModel holds. The
 * reader type picks which of the two commands is written and read. The shared HF byte goes through
 * the base class helpers alongside the page's own command. Normalize turns edited values back into
 * the form that is sent.
 */
#include "pages/UConfigNFC.h"

#include "pages/UKeyBytes.h"
#include "util/UGlobals.h"
#include "util/UTools.h"

namespace {

// The ORVAN mobile ID application, and the TRAXID credential's application.
const std::array<uint8_t, NFC_AID_SIZE> DefaultAID{0xA0, 0x00, 0x00, 0x07, 0x15, 0x10, 0x01};
// InitConfig copies both arrays over the fields after InitFields.
const std::array<uint8_t, NFC_TRAXID_AID_SIZE> DefaultTraxIDAID{0xA0, 0x00, 0x00, 0x05, 0, 0, 0, 0,
                                                                0,    0,    0,    0,    0, 0, 0, 0x01};

} // namespace

// The base gets HF_NFC as this page's bit in the shared byte, and the defaults are then loaded so
// a new page starts with the default AIDs.
TNFCConfig::TNFCConfig() : TSharedHFModel(HF_NFC)
{
    InitConfig(true);
}

QList<TFieldSpec> TNFCConfig::Fields() const
{
    using F = TFieldSpec;
    using C = TNFCConfig;
    // AIDLen defaults to 7 and is held to 0..NFC_AID_SIZE, and TraxID_AIDLen is held to
    // 0..NFC_TRAXID_AID_SIZE, so the uint8_t casts in Normalize cannot overflow.
    return {
        F::Number(&C::_EnableFlagsHF, QStringLiteral("EnableFlagsHF"), QStringLiteral("Enable NFC"), HF_NFC),
        F::Number(&C::Flags, QStringLiteral("Flags"), QStringLiteral("Enable secure authentication"), NFC_SECURE_AUTH),
        F::Number(&C::AIDLen, QStringLiteral("AIDLen"), QStringLiteral("AID length"), 7, 0, NFC_AID_SIZE),
        F::AsTyped(F::Bytes(&C::AID, QStringLiteral("AID"), QStringLiteral("Application ID (AID)"))),
        F::Number(&C::FileNo, QStringLiteral("FileNo"), QStringLiteral("File number"), 1),
        F::Number(&C::DataLen, QStringLiteral("DataLen"), QStringLiteral("Data length in bytes"), 0),
        F::Number(&C::Offset, QStringLiteral("Offset"), QStringLiteral("Data offset in bytes"), 0),
        F::Number(&C::TraxID_AIDLen, QStringLiteral("TraxID_AIDLen"), QStringLiteral("TRAXID AID length"),
                  NFC_TRAXID_AID_SIZE, 0, NFC_TRAXID_AID_SIZE),
        F::AsTyped(F::Bytes(&C::TraxID_AID, QStringLiteral("TraxID_AID"), QStringLiteral("TRAXID application ID (AID)"))),
    };
}

void TNFCConfig::InitConfig(bool force)
{
    (void)force;
    // InitFields runs first, so the two assignments after it decide the AIDs that a new or reset
    // page holds; force is not used here.
    InitFields();
    AID = DefaultAID;
    TraxID_AID = DefaultTraxIDAID;
}

void TNFCConfig::Normalize()
{
    NormalizeSharedHF();
    // Only bit 0 survives, so Flags 0x03 becomes 0x01.
    Flags &= NFC_SECURE_AUTH;
    ClampFields();
    // The edits show the used bytes only; what lies beyond them is never sent.
    AIDLen = uint8_t(KeepUsedBytes(AID, AIDLen));
    TraxID_AIDLen = uint8_t(KeepUsedBytes(TraxID_AID, TraxID_AIDLen));
}

QString TNFCConfig::GetReportUse() const
{
    // Gives "NFC:1" when the NFC bit is set, else "NFC:0".
    return QString::asprintf("NFC:%d", GetState());
}

int TNFCConfig::GetState() const
{
    return (_EnableFlagsHF & HF_NFC) ? 1 : 0;
}

void TNFCConfig::SwitchState(int state)
{
    // 128 clears the whole shared byte, 129 sets only the NFC bit, and any other value leaves it
    // as it is.
    if (state == 128)
        _EnableFlagsHF = 0;
    else if (state == 129)
        _EnableFlagsHF |= HF_NFC;
}

QString TNFCConfig::AIDText() const { return UsedBytesText(AID, AIDLen); }
void TNFCConfig::SetAIDText(const QString &hex) { AIDLen = uint8_t(SetUsedBytes(AID, hex)); }
QString TNFCConfig::TraxIDAIDText() const { return UsedBytesText(TraxID_AID, TraxID_AIDLen); }
void TNFCConfig::SetTraxIDAIDText(const QString &hex) { TraxID_AIDLen = uint8_t(SetUsedBytes(TraxID_AID, hex)); }

void TNFCConfig::PrepareTransmit(QStringList &commands) const
{
    if (IsTraxIdModel(ReaderType)) {
        // The bare code would be a read: without an AID there is nothing to write.
        if (TraxID_AIDLen > 0)
            commands.append(QStringLiteral("0415") + TraxIDAIDText());
    } else {
        // All 12 AID bytes are sent whatever AIDLen is; with Flags 1, AIDLen 7, FileNo 1, DataLen
        // 0 and Offset 0 the command is "04230107", then 24 hex digits of AID, then "010000".
        commands.append(QString::asprintf("0423%02X%02X", Flags, std::min<int>(AIDLen, NFC_AID_SIZE)) +
                        BytesToHex(AID.data(), NFC_AID_SIZE) +
                        QString::asprintf("%02X%02X%02X", FileNo, DataLen, Offset));
    }
    // In both branches the shared HF byte comes after the page's own command.
    AppendSharedWrite(commands);
}

void TNFCConfig::PrepareReceive(QStringList &commands) const
{
    // Reads back whichever command PrepareTransmit would write for this reader type.
    commands.append(IsTraxIdModel(ReaderType) ? QStringLiteral("0415") : QStringLiteral("0423"));
    AppendSharedRead(commands);
}

void TNFCConfig::Receive(int cmd, const QString &, const uint8_t *buf, int buflen)
{
    // The base consumes a reply to the shared HF command, and it goes no further.
    if (ReceiveSharedHF(cmd, buf, buflen))
        return;
    // Bits above the low 12 of cmd are ignored when picking the case.
    switch (cmd & 0xFFF) {
    case 0x415:
        // A longer AID than the field holds is no AID of ours: ignored whole.
        if (buflen >= 1 && buflen <= NFC_TRAXID_AID_SIZE) {
            // Clearing first leaves none of an older, longer AID's bytes past the new length.
            TraxID_AID.fill(0);
            std::copy_n(buf, buflen, TraxID_AID.begin());
            TraxID_AIDLen = uint8_t(buflen);
        }
        break;
    case 0x423:
        // A reply of more than 16 bytes holds flags, length, 12 AID bytes at 2..13, then file
        // number, data length and offset at 14..16; 11 to 16 bytes take the short layout, and
        // fewer are ignored.
        if (buflen > 16) {
            // Long form: the AID with its own length.
            Flags = buf[0];
            AIDLen = buf[1];
            std::copy_n(buf + 2, NFC_AID_SIZE, AID.begin());
            FileNo = buf[14];
            DataLen = buf[15];
            Offset = buf[16];
        } else if (buflen >= 11) {
            // Short form of readers that know only a 7-byte AID.
            Flags = buf[0];
            // AID bytes 7..11 keep what they held, and AIDLen 7 marks them unused.
            AIDLen = 7;
            std::copy_n(buf + 1, 7, AID.begin());
            FileNo = buf[8];
            DataLen = buf[9];
            Offset = buf[10];
        }
        break;
    default:
        break;
    }
}
