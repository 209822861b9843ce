/*
 * Keeps the Bluetooth page's settings and maps each onto one reader command: "0400" to "0407" for
 * every reader, and for TraxID models "0411" to "0414" plus the master key "041A", which is
 * written but never read. Fields covers the numbers and byte arrays, while the three texts (range
 * profile, device name, reader result) are saved and loaded by hand. Static helpers compute the
 * power level and default-name preview and cut names and results to the reader's limits.
 * FTransmitMasterKey, set by PrepareTransmit and cleared by PrepareReceive, tells Receive whether
 * a "041A" reply is our own key.
 */
#include "pages/UConfigBluetooth.h"

#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UTools.h"

#include <algorithm>

TBluetoothConfig::TBluetoothConfig()
{
    InitConfig(true);
}

namespace {

// A signed number kept in an int member; the file and the controls hold -128..127.
TFieldSpec SignedByte(int TBluetoothConfig::*member, const QString &key, const QString &caption, int def, int low,
                      int high)
{
    // Make sets the -128..127 range, and the Low and High set after it carry each field's own
    // limits: ±BLE_MAX_TX_CORR for RangeTxCorr, the full -128..127 for RangeTxPower.
    TFieldSpec f = TFieldSpec::Make(key, caption, TFieldSpec::Integer, -128, 127);
    f.Default = def;
    f.Low = low;
    f.High = high;
    f.Get = [member](const TConfigModel &m) { return static_cast<const TBluetoothConfig &>(m).*member; };
    f.Set = [member](TConfigModel &m, int v) { static_cast<TBluetoothConfig &>(m).*member = v; };
    return f;
}

// A fixed byte array; a longer hex text in a file is cut to the array.
template <size_t N>
TFieldSpec CutBytes(std::array<uint8_t, N> TBluetoothConfig::*member, const QString &key, const QString &caption)
{
    TFieldSpec f = TFieldSpec::Bytes(member, key, caption);
    f.CutLonger = true;
    return f;
}

} // namespace

QList<TFieldSpec> TBluetoothConfig::Fields() const
{
    using F = TFieldSpec;
    using C = TBluetoothConfig;
    // The key length is an int member, so this field goes through lambdas, with a range of 0 to
    // 16, one step per key byte.
    F keyLen = F::Make(QStringLiteral("TraxID_MasterKeyLen"), QStringLiteral("Zone Masterkey length"), F::Integer, 0, 16);
    keyLen.Get = [](const TConfigModel &m) { return static_cast<const C &>(m).TraxID_MasterKeyLen; };
    keyLen.Set = [](TConfigModel &m, int v) { static_cast<C &>(m).TraxID_MasterKeyLen = v; };
    // Document order without the three texts (RangeProfile, DeviceName, TraxID_ReaderResult),
    // which the page keeps by hand.
    return {
        F::Number(&C::OpMode, QStringLiteral("OpMode"), QStringLiteral("Enable BLE"), 0),
        F::Number(&C::SeqNo, QStringLiteral("SeqNo"), QStringLiteral("Reader sequence number"), 1),
        F::Number(&C::Flags, QStringLiteral("Flags"), QStringLiteral("Default device name"),
                  BLE_FLAGS_BASE | BLE_FLAGS_DEFAULT_NAME),
        SignedByte(&C::RangeTxPower, QStringLiteral("RangeTxPower"), QStringLiteral("TX power"), 8, -128, 127),
        SignedByte(&C::RangeTxCorr, QStringLiteral("RangeTxCorr"), QStringLiteral("Ranging fine tune"), 0,
                   -BLE_MAX_TX_CORR, BLE_MAX_TX_CORR),
        F::Number(&C::AdvInterval, QStringLiteral("AdvInterval"), QStringLiteral("Advertising interval"), 100,
                  BLE_MIN_INTERVAL),
        F::Number(&C::TraxID_CompanyID, QStringLiteral("TraxID_CompanyID"), QStringLiteral("Company ID"), 0x0543),
        CutBytes(&C::TraxID_ContactlessID, QStringLiteral("TraxID_ContactlessID"), QStringLiteral("Contactless ID")),
        CutBytes(&C::TraxID_ZoneID, QStringLiteral("TraxID_ZoneID"), QStringLiteral("Zone ID")),
        keyLen,
        CutBytes(&C::TraxID_MasterKey, QStringLiteral("TraxID_MasterKey"), QStringLiteral("Zone Masterkey")),
    };
}

void TBluetoothConfig::InitConfig(bool force)
{
    (void)force;
    InitFields();
    // BLE is on by default only when BleModuleOk is set, and the default name follows the reader
    // model.
    OpMode = BleModuleOk ? 1 : 0;
    RangeProfile = QLatin1Char('S');
    DeviceName = IsZentaModel(ReaderModel) ? QStringLiteral("ZENTA") : QStringLiteral("VOSK");
    TraxID_ContactlessID = {0x00, 0x00, 0x00, 0x01};
    TraxID_ZoneID.fill(0x0F);
    TraxID_ReaderResult = QStringLiteral("OK");
}

int TBluetoothConfig::PowerLevel(int txPower)
{
    // Only the low byte counts, read as signed: 200 (0xC8) is -56 and maps to -19; 7 maps to 8, 4
    // to 6, 0 and -1 to 2, -2 to -2.
    const int p = int(int8_t(uint8_t(txPower & 0xFF)));
    if (p > 6)
        return 8;
    if (p >= 3)
        return 6;
    if (p >= -1)
        return 2;
    if (p >= -6)
        return -2;
    if (p >= -10)
        return -7;
    if (p >= -14)
        return -11;
    if (p >= -18)
        return -15;
    return -19;
}

QString TBluetoothConfig::DefaultNamePreview(QChar function, int txPower, int fineTunePosition, QChar profile,
                                             uint8_t seqNo)
{
    QString preview;
    // A null function letter or profile is left out of the preview.
    if (!function.isNull())
        preview += function.toLower();
    // Level minus fine tune, as one hex byte: function 'A', TX power 8, fine tune 1, profile 'S',
    // sequence 1 give "a07S01"; level -2 with no fine tune gives "FE".
    preview += QString::asprintf("%02X", (PowerLevel(txPower) - fineTunePosition) & 0xFF);
    if (!profile.isNull())
        preview += profile;
    preview += QString::asprintf("%02X", seqNo);
    return preview;
}

QString TBluetoothConfig::NormalizedName(const QString &name, bool defaultName)
{
    // The cut counts UTF-16 units, and a cut that splits a surrogate pair drops the lone high
    // half.
    QString n = name.left(BLE_NAME_MAX);
    if (n.size() == BLE_NAME_MAX && n.back().isHighSurrogate())
        n.chop(1);
    // The function list shows the first letter of the name, "Other ..." with that letter
    // when it is none of the list's; nothing typed there gives the "O" of "Other ...".
    if (defaultName && n.isEmpty())
        n = QStringLiteral("O");
    return n;
}

QString TBluetoothConfig::CutUtf8(const QString &text, int bytes)
{
    QString out;
    int used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype len = 1;
        // A surrogate pair counts as one character, so it is either kept whole or left out.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            len = 2;
        const QString ch = text.mid(i, len);
        const int n = int(ch.toUtf8().size());
        // Cutting stops at the first character that no longer fits: "aé€" (1, 2 and 3 bytes) with
        // a budget of 4 bytes gives "aé".
        if (used + n > bytes)
            break;
        out += ch;
        used += n;
        i += len - 1;
    }
    return out;
}

void TBluetoothConfig::SetMasterKeyText(const QString &hex)
{
    // Zeroing first keeps bytes past the new length at 0; the count HexToBytes returns becomes the
    // length.
    TraxID_MasterKey.fill(0);
    TraxID_MasterKeyLen = HexToBytes(hex, TraxID_MasterKey.data(), int(TraxID_MasterKey.size()));
}

QString TBluetoothConfig::MasterKeyText() const
{
    // A length outside 0 to 16 is clamped, so the text never reads past the array.
    return BytesToHex(TraxID_MasterKey.data(), std::clamp(TraxID_MasterKeyLen, 0, int(TraxID_MasterKey.size())));
}

void TBluetoothConfig::Normalize()
{
    OpMode = OpMode ? 1 : 0;
    // Flags is rebuilt from DefaultName() as the base bits, with or without the default-name bit;
    // any other bit is dropped.
    Flags = DefaultName() ? (BLE_FLAGS_BASE | BLE_FLAGS_DEFAULT_NAME) : BLE_FLAGS_BASE;
    DeviceName = NormalizedName(DeviceName, DefaultName());
    ClampFields();
    // The round trip through the hex text zeroes key bytes past the length and resets the length
    // to the bytes that text gives back.
    SetMasterKeyText(MasterKeyText());
    TraxID_ReaderResult = CutUtf8(TraxID_ReaderResult, BLE_RESULT_MAX);
}

void TBluetoothConfig::SaveConfig(TMemIniFile &F) const
{
    const QString s = ComponentName();
    F.WriteInteger(s, QStringLiteral("OpMode"), OpMode);
    F.WriteInteger(s, QStringLiteral("SeqNo"), SeqNo);
    F.WriteInteger(s, QStringLiteral("Flags"), Flags);
    // A null range profile is written as an empty string.
    F.WriteString(s, QStringLiteral("RangeProfile"), RangeProfile.isNull() ? QString() : QString(RangeProfile));
    F.WriteInteger(s, QStringLiteral("RangeTxPower"), RangeTxPower);
    F.WriteInteger(s, QStringLiteral("RangeTxCorr"), RangeTxCorr);
    F.WriteInteger(s, QStringLiteral("AdvInterval"), AdvInterval);
    F.WriteString(s, QStringLiteral("DeviceName"), DeviceName);
    F.WriteInteger(s, QStringLiteral("TraxID_CompanyID"), TraxID_CompanyID);
    F.WriteString(s, QStringLiteral("TraxID_ContactlessID"), BytesToHex(TraxID_ContactlessID.data(), 4));
    F.WriteString(s, QStringLiteral("TraxID_ZoneID"), BytesToHex(TraxID_ZoneID.data(), 6));
    F.WriteInteger(s, QStringLiteral("TraxID_MasterKeyLen"), TraxID_MasterKeyLen);
    // The master key is always written as all 16 bytes; its used length is stored separately
    // above.
    F.WriteString(s, QStringLiteral("TraxID_MasterKey"), BytesToHex(TraxID_MasterKey.data(), 16));
    F.WriteString(s, QStringLiteral("TraxID_ReaderResult"), TraxID_ReaderResult);
}

void TBluetoothConfig::LoadConfig(const TMemIniFile &F)
{
    LoadFields(F);
    const QString s = ComponentName();
    // A missing profile key keeps the current profile, while a present but empty one gives 'M';
    // only the first character counts.
    if (F.ValueExists(s, QStringLiteral("RangeProfile"))) {
        const QString p = F.ReadString(s, QStringLiteral("RangeProfile"), QString());
        RangeProfile = p.isEmpty() ? QLatin1Char('M') : p.at(0);
    }
    // A missing name or result key keeps the current value.
    DeviceName = F.ReadString(s, QStringLiteral("DeviceName"), DeviceName);
    TraxID_ReaderResult = F.ReadString(s, QStringLiteral("TraxID_ReaderResult"), TraxID_ReaderResult);
}

QString TBluetoothConfig::GetReportUse() const
{
    return QString::asprintf("BLE:%d", OpMode ? 1 : 0);
}

void TBluetoothConfig::SwitchState(int state)
{
    if (state == 128)
        OpMode = 0;
    else if (state == 129)
        OpMode = 1;
}

bool TBluetoothConfig::ReaderHasTraxId()
{
    return IsTraxIdModel(ReaderType);
}

void TBluetoothConfig::PrepareTransmit(QStringList &commands) const
{
    commands.append(QString::asprintf("0400%02X", OpMode));
    // The name travels as plain text; an empty one leaves the bare code.
    commands.append(QStringLiteral("0401") + DeviceName);
    commands.append(QString::asprintf("0402%02X", SeqNo));
    commands.append(QString::asprintf("0403%02X", Flags));
    commands.append(QStringLiteral("0404") + (RangeProfile.isNull() ? QString() : QString(RangeProfile)));
    // Signed values go out as their two's-complement byte, -2 as "FE"; the interval below as four
    // hex digits, 100 as "0064".
    commands.append(QString::asprintf("0405%02X", RangeTxPower & 0xFF));
    commands.append(QString::asprintf("0406%02X", RangeTxCorr & 0xFF));
    commands.append(QString::asprintf("0407%04X", AdvInterval));
    if (!ReaderHasTraxId())
        return;
    commands.append(QString::asprintf("0411%04X", TraxID_CompanyID));
    commands.append(QStringLiteral("0412") + BytesToHex(TraxID_ContactlessID.data(), 4));
    commands.append(QStringLiteral("0413") + BytesToHex(TraxID_ZoneID.data(), 6));
    // The result is sent as the hex of its UTF-8 bytes, cut as in Normalize: "OK" gives "4F4B".
    commands.append(QStringLiteral("0414") + BytesToHex(CutUtf8(TraxID_ReaderResult, BLE_RESULT_MAX).toUtf8()));
    // The key goes out only with a nonzero length, always all 16 bytes; the flag marks the coming
    // "041A" reply as our own key.
    if (TraxID_MasterKeyLen > 0) {
        commands.append(QStringLiteral("041A") + BytesToHex(TraxID_MasterKey.data(), 16));
        FTransmitMasterKey = true;
    }
}

void TBluetoothConfig::PrepareReceive(QStringList &commands) const
{
    // A read starts with the flag clear, so only a write that itself sent the key keeps a "041A"
    // reply from clearing ours.
    FTransmitMasterKey = false;
    for (const char *code : {"0400", "0401", "0402", "0403", "0404", "0405", "0406", "0407"})
        commands.append(QLatin1String(code));
    // The master key is never read back.
    if (ReaderHasTraxId())
        for (const char *code : {"0411", "0412", "0413", "0414"})
            commands.append(QLatin1String(code));
}

void TBluetoothConfig::Receive(int cmd, const QString &args, const uint8_t *buf, int buflen)
{
    switch (cmd & 0xFFF) {
    case 0x400:
        // Without a working module the reader's value is ignored and BLE is shown as off.
        if (buflen >= 1)
            OpMode = BleModuleOk ? buf[0] : 0;
        break;
    case 0x401:
        // Text replies arrive in args; an empty one keeps the current name.
        if (!args.isEmpty())
            DeviceName = args;
        break;
    case 0x402:
        if (buflen >= 1)
            SeqNo = buf[0];
        break;
    case 0x403:
        if (buflen >= 1)
            Flags = buf[0];
        break;
    case 0x404:
        if (!args.isEmpty())
            RangeProfile = args.at(0);
        break;
    case 0x405:
        if (buflen >= 1)
            RangeTxPower = int8_t(buf[0]);
        break;
    case 0x406:
        if (buflen >= 1)
            RangeTxCorr = int8_t(buf[0]);
        break;
    case 0x407:
        // Two bytes, high byte first: 0x01 0xF4 gives 500.
        if (buflen >= 2)
            AdvInterval = uint16_t(buf[0] << 8 | buf[1]);
        break;
    case 0x411:
        if (buflen >= 2)
            TraxID_CompanyID = uint16_t(buf[0] << 8 | buf[1]);
        break;
    case 0x412:
        if (buflen >= 4)
            std::copy_n(buf, 4, TraxID_ContactlessID.begin());
        break;
    case 0x413:
        if (buflen >= 6)
            std::copy_n(buf, 6, TraxID_ZoneID.begin());
        break;
    case 0x414:
        // More than the 20 bytes the reader holds is no reader result.
        if (buflen >= 1 && buflen <= BLE_RESULT_MAX)
            TraxID_ReaderResult = QString::fromUtf8(reinterpret_cast<const char *>(buf), buflen);
        break;
    case 0x41A:
        // A key that reached the reader some other way (a key update file) replaces ours.
        if (!FTransmitMasterKey) {
            // Length 0 also stops PrepareTransmit from sending the cleared key back.
            TraxID_MasterKeyLen = 0;
            TraxID_MasterKey.fill(0);
        }
        break;
    default:
        break;
    }
}
