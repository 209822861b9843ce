/*
 * Holds the DESFire settings, checks them, and turns them into the "0422" command and back.
 * Fields() describes the stored values for InitFields and ClampFields, and Normalize brings back
 * into range the values the lists cannot show. PrepareTransmit and PrepareReceive set
 * FTransmitUserKey, and Receive reads it to decide whether the read key survives a reply. A send
 * list or read list must therefore run before its replies are handled. The shared 13.56 MHz byte
 * goes through the TSharedHFModel helpers.
 */
#include "pages/UConfigDesfire.h"

#include "pages/UConfigMifare.h"
#include "pages/UKeyBytes.h"
#include "util/UTools.h"

TDesfireConfig::TDesfireConfig() : TSharedHFModel(HF_DESFIRE)
{
    // Sets every field to its declared default and starts with no key.
    InitConfig(true);
}

TDesfireConfig::~TDesfireConfig()
{
    // Overwrites the read key before the object goes away.
    ClearKey();
}

QList<TFieldSpec> TDesfireConfig::Fields() const
{
    using F = TFieldSpec;
    using C = TDesfireConfig;
    // DataLen takes 0 to 128, KeyNo 0 to DES_MAX_KEY_NO and ReadKeyLen 0 to DES_KEY_SIZE.
    return {
        F::Number(&C::_EnableFlagsHF, QStringLiteral("EnableFlagsHF"), QStringLiteral("Enable Desfire"), 0),
        F::Number(&C::ReadMode, QStringLiteral("ReadMode"), QStringLiteral("Data to read"), 0),
        F::Number(&C::Flags, QStringLiteral("Flags"), QStringLiteral("Desfire options"), 0),
        F::AsTyped(F::Bytes(&C::AID, QStringLiteral("AID"), QStringLiteral("Application ID (AID)"))),
        F::Number(&C::FileNo, QStringLiteral("FileNo"), QStringLiteral("File number"), 0),
        F::Number(&C::FileMode, QStringLiteral("FileMode"), QStringLiteral("Communication mode"), 0),
        F::Number(&C::Offset, QStringLiteral("Offset"), QStringLiteral("Data offset in nibbles"), 0),
        F::Number(&C::DataLen, QStringLiteral("DataLen"), QStringLiteral("Data length in nibbles"), 0, 0, 128),
        F::Number(&C::KeyMode, QStringLiteral("KeyMode"), QStringLiteral("Authentication"), DES_KEY_NONE),
        F::Number(&C::KeyNo, QStringLiteral("KeyNo"), QStringLiteral("Key number"), 0, 0, DES_MAX_KEY_NO),
        F::Number(&C::ReadKeyLen, QStringLiteral("ReadKeyLen"), QStringLiteral("Read key length"), 0, 0, DES_KEY_SIZE),
        F::AsTyped(F::Bytes(&C::ReadKey, QStringLiteral("ReadKey"), QStringLiteral("Read key"))),
    };
}

void TDesfireConfig::InitConfig(bool force)
{
    (void)force;
    InitFields();
    ClearKey();
    FTransmitUserKey = false;
}

// Example: DES_KEY_ISO (1) shows as item 2, DES_KEY_NONE as item 0, and a stored 7 as -1.
int TDesfireConfig::KeyModeItem(uint8_t keyMode)
{
    if (keyMode == DES_KEY_NONE)
        return 0;
    if (keyMode <= DES_KEY_AES)
        return keyMode + 1;
    return -1;
}

uint8_t TDesfireConfig::KeyModeOfItem(int item)
{
    return item >= 1 && item <= 4 ? uint8_t(item - 1) : uint8_t(DES_KEY_NONE);
}

void TDesfireConfig::Normalize()
{
    NormalizeSharedHF();
    if (ReadMode > 1)
        ReadMode = 0;
    // Flags keeps only the reversed bit and the conversion field, and a conversion the list does
    // not have becomes 0. Example: 0x95 gives conversion 1 and, if that is a known conversion,
    // Flags 0x90, with the low nibble dropped.
    int conversion = (Flags & DES_CONVERSION) >> 4;
    if (conversion >= DATA_CONVERSIONS)
        conversion = 0;
    Flags = uint8_t((Flags & DES_REVERSED) | (conversion << 4));
    if (FileMode > 2)
        FileMode = 0;
    // The round trip through the item index turns any unknown mode into DES_KEY_NONE: 7 gives item
    // -1, then none, while 2 stays 2.
    KeyMode = KeyModeOfItem(KeyModeItem(KeyMode));
    ClampFields();
    // Runs after ClampFields, so ReadKeyLen is already at most 24 when the used key bytes are
    // kept.
    ReadKeyLen = uint8_t(KeepUsedBytes(ReadKey, ReadKeyLen));
}

QString TDesfireConfig::GetReportUse() const
{
    return QString::asprintf("DES:%d;DESMODE:%d", GetState(), int(ReadMode));
}

int TDesfireConfig::GetState() const
{
    return (_EnableFlagsHF & HF_DESFIRE) ? 1 : 0;
}

void TDesfireConfig::SwitchState(int state)
{
    // 128 zeroes the whole shared byte and 129 adds only the DESFire bit; any other value changes
    // nothing.
    if (state == 128)
        _EnableFlagsHF = 0;
    else if (state == 129)
        _EnableFlagsHF |= HF_DESFIRE;
}

QString TDesfireConfig::ReadKeyText() const { return UsedBytesText(ReadKey, ReadKeyLen); }
void TDesfireConfig::SetReadKeyText(const QString &hex) { ReadKeyLen = uint8_t(SetUsedBytes(ReadKey, hex)); }

void TDesfireConfig::ClearKey()
{
    WipeBytes(ReadKey);
    ReadKeyLen = 0;
}

void TDesfireConfig::PrepareTransmit(QStringList &commands) const
{
    // Command text: ReadMode, Flags, the three AID bytes, then FileNo, FileMode, Offset, DataLen,
    // KeyMode and KeyNo, each as two hex digits.
    QString text = QString::asprintf("0422%02X%02X", ReadMode, Flags) + BytesToHex(AID.data(), int(AID.size())) +
                   QString::asprintf("%02X%02X%02X%02X%02X%02X", FileNo, FileMode, Offset, DataLen, KeyMode, KeyNo);
    // The key always goes as the whole 24-byte field, whatever the method needs of it.
    FTransmitUserKey = ReadKeyLen > 0;
    // The flag records whether the key went out, so the next "0422" reply keeps it; with
    // ReadKeyLen 0 no key bytes are appended.
    if (FTransmitUserKey)
        text += BytesToHex(ReadKey.data(), DES_KEY_SIZE);
    commands.append(text);
    AppendSharedWrite(commands);
}

void TDesfireConfig::PrepareReceive(QStringList &commands) const
{
    // A read list carries no key, so the reply that follows clears it.
    FTransmitUserKey = false;
    commands.append(QStringLiteral("0422"));
    AppendSharedRead(commands);
}

void TDesfireConfig::Receive(int cmd, const QString &, const uint8_t *buf, int buflen)
{
    // ReceiveSharedHF takes the shared 13.56 MHz replies; of the rest, only command 0x422, judged
    // by its low twelve bits, is handled.
    if (ReceiveSharedHF(cmd, buf, buflen) || (cmd & 0xFFF) != 0x422)
        return;
    // The reply carries no key (see TMifareConfig::Receive).
    if (!FTransmitUserKey)
        ClearKey();
    // Each field is taken only when the reply reaches its byte, so a short reply keeps the later
    // values. A four-byte reply, for example, sets ReadMode and Flags only.
    if (buflen > 0)
        ReadMode = buf[0];
    if (buflen > 1)
        Flags = buf[1];
    // The AID only as a whole.
    if (buflen > 4)
        std::copy_n(buf + 2, 3, AID.begin());
    if (buflen > 5)
        FileNo = buf[5];
    if (buflen > 6)
        FileMode = buf[6];
    if (buflen > 7)
        Offset = buf[7];
    if (buflen > 8)
        DataLen = buf[8];
    if (buflen > 9)
        KeyMode = buf[9];
    if (buflen > 10)
        KeyNo = buf[10];
}
