/*
 * Holds the Mifare reading settings (read mode, option flags, address, AID bytes, data window and
 * two keys) that go to the reader as command "0421", plus the Mifare bit of the shared "0420" byte
 * through TSharedHFModel. PrepareTransmit builds the "0421" write and records in FTransmitUserKey
 * and FTransmitMADKey whether keys went with it. PrepareReceive clears both records. Receive
 * checks them to decide whether the key fields are wiped. Keys are also cleared on init and in the
 * destructor.
 */
#include "pages/UConfigMifare.h"

#include "pages/UKeyBytes.h"
#include "util/UGlobals.h"
#include "util/UTools.h"

TMifareConfig::TMifareConfig() : TSharedHFModel(HF_MIFARE)
{
    InitConfig(true);
}

TMifareConfig::~TMifareConfig()
{
    // ClearKeys runs here so the key fields are wiped before the object goes away.
    ClearKeys();
}

QList<TFieldSpec> TMifareConfig::Fields() const
{
    using F = TFieldSpec;
    using C = TMifareConfig;
    // Document order. The key lengths take any byte a document may hold; the controls show at
    // most the 16 bytes of the field.
    return {
        F::Number(&C::_EnableFlagsHF, QStringLiteral("EnableFlagsHF"), QStringLiteral("Enable Mifare"), 0),
        F::Number(&C::ReadMode, QStringLiteral("ReadMode"), QStringLiteral("Data to read"), MIF_CSN),
        F::Number(&C::Flags, QStringLiteral("Flags"), QStringLiteral("Mifare options"), 0),
        F::Number(&C::BlkAddr, QStringLiteral("BlkAddr"), QStringLiteral("Block address"), 0),
        F::Number(&C::PageNo, QStringLiteral("PageNo"), QStringLiteral("Page number"), 0, 0, 15),
        F::AsTyped(F::Bytes(&C::AID, QStringLiteral("AID"), QStringLiteral("Application ID (AID)"))),
        F::Number(&C::DataLen, QStringLiteral("DataLen"), QStringLiteral("Data length in nibbles"), 0, 0, 128),
        F::Number(&C::Offset, QStringLiteral("Offset"), QStringLiteral("Data offset in nibbles"), 0),
        F::Number(&C::UserKeyLen, QStringLiteral("UserKeyLen"), QStringLiteral("Read key length"), 0, 0, MIF_KEY_SIZE),
        F::AsTyped(F::Bytes(&C::UserKey, QStringLiteral("UserKey"), QStringLiteral("Read key"))),
        F::Number(&C::MADKeyLen, QStringLiteral("MADKeyLen"), QStringLiteral("MAD key length"), 0, 0, MIF_KEY_SIZE),
        F::AsTyped(F::Bytes(&C::MADKey, QStringLiteral("MADKey"), QStringLiteral("MAD key"))),
    };
}

void TMifareConfig::InitConfig(bool force)
{
    (void)force;
    InitFields();
    ClearKeys();
    // Resetting both records makes the next "0421" reply count as the answer to a read.
    FTransmitUserKey = false;
    FTransmitMADKey = false;
}

void TMifareConfig::Normalize()
{
    NormalizeSharedHF();
    // The combo boxes show an unknown item as their first one, and Flags is rebuilt from them.
    if (ReadMode > MIF_PLUS_SL3)
        ReadMode = MIF_CSN;
    // An out-of-range conversion falls back to 0. Any Flags bit outside the kept option mask and
    // the conversion field is dropped.
    int conversion = (Flags & MIF_CONVERSION) >> 4;
    if (conversion >= DATA_CONVERSIONS)
        conversion = 0;
    Flags = uint8_t((Flags & (MIF_KEY_B | MIF_SECTOR_BY_MAD | MIF_PLUS_PLAIN | MIF_ULC_3DES | MIF_REVERSED)) |
                    (conversion << 4));
    ClampFields();
    // Every block number has its sector and block, so BlkAddr goes through the edits whole.
    UserKeyLen = uint8_t(KeepUsedBytes(UserKey, UserKeyLen));
    MADKeyLen = uint8_t(KeepUsedBytes(MADKey, MADKeyLen));
}

QString TMifareConfig::GetReportUse() const
{
    return QString::asprintf("MIF:%d;MIFMODE:%d", GetState(), int(ReadMode));
}

int TMifareConfig::GetState() const
{
    return (_EnableFlagsHF & HF_MIFARE) ? 1 : 0;
}

void TMifareConfig::SwitchState(int state)
{
    if (state == 128)
        _EnableFlagsHF = 0;
    else if (state == 129)
        _EnableFlagsHF |= HF_MIFARE;
}

// The key length in bytes a read mode uses: 6 for Classic, 16 for Ultralight and Plus SL3, 0 for
// any other mode.
int TMifareConfig::KeyLengthFor(int readMode)
{
    switch (readMode) {
    case MIF_CLASSIC:
        return 6;
    case MIF_ULTRALIGHT:
    case MIF_PLUS_SL3:
        return 16;
    default:
        return 0;
    }
}

// Sectors 0 to 31 have 4 blocks from address 0, and later sectors have 16 blocks from 128. For
// example, sector 5 block 2 gives 22, and sector 33 block 3 gives 128 + 16 + 3 = 147.
uint8_t TMifareConfig::BlockAddress(int sector, int block)
{
    if (sector < 32)
        return uint8_t(sector * 4 + block);
    return uint8_t(128 + (sector - 32) * 16 + block);
}

int TMifareConfig::SectorOf(uint8_t a)
{
    return a < 128 ? a / 4 : 32 + (a - 128) / 16;
}

// For an address of 128 or more, a % 16 equals (a - 128) % 16. So 147 gives block 3 of sector 32 +
// 19 / 16 = 33.
int TMifareConfig::BlockOf(uint8_t a)
{
    return a < 128 ? a % 4 : a % 16;
}

// Ultralight sends its page. Classic and Plus SL3 with sector-by-MAD send the first AID byte.
// Every other case sends BlkAddr.
uint8_t TMifareConfig::AddressByte() const
{
    if (ReadMode == MIF_ULTRALIGHT)
        return PageNo;
    if ((ReadMode == MIF_CLASSIC || ReadMode == MIF_PLUS_SL3) && (Flags & MIF_SECTOR_BY_MAD))
        return AID[0];
    return BlkAddr;
}

QString TMifareConfig::UserKeyText() const { return UsedBytesText(UserKey, UserKeyLen); }
QString TMifareConfig::MADKeyText() const { return UsedBytesText(MADKey, MADKeyLen); }
void TMifareConfig::SetUserKeyText(const QString &hex) { UserKeyLen = uint8_t(SetUsedBytes(UserKey, hex)); }
void TMifareConfig::SetMADKeyText(const QString &hex) { MADKeyLen = uint8_t(SetUsedBytes(MADKey, hex)); }

void TMifareConfig::ClearKeys()
{
    WipeBytes(UserKey);
    WipeBytes(MADKey);
    UserKeyLen = 0;
    MADKeyLen = 0;
}

void TMifareConfig::PrepareTransmit(QStringList &commands) const
{
    // The payload is ReadMode, Flags, DataLen, the address byte, the second AID byte and Offset,
    // two hex digits each.
    QString text = QString::asprintf("0421%02X%02X%02X%02X%02X%02X", ReadMode, Flags, DataLen, AddressByte(), AID[1],
                                     Offset);
    // The keys always go as their whole 16-byte fields; the MAD key only behind a read key.
    FTransmitUserKey = UserKeyLen > 0;
    FTransmitMADKey = FTransmitUserKey && MADKeyLen > 0;
    if (FTransmitUserKey)
        text += BytesToHex(UserKey.data(), MIF_KEY_SIZE);
    if (FTransmitMADKey)
        text += BytesToHex(MADKey.data(), MIF_KEY_SIZE);
    commands.append(text);
    AppendSharedWrite(commands);
}

void TMifareConfig::PrepareReceive(QStringList &commands) const
{
    // With both records cleared, the reply to this read wipes the keys.
    FTransmitUserKey = false;
    FTransmitMADKey = false;
    commands.append(QStringLiteral("0421"));
    AppendSharedRead(commands);
}

void TMifareConfig::Receive(int cmd, const QString &, const uint8_t *buf, int buflen)
{
    if (ReceiveSharedHF(cmd, buf, buflen) || (cmd & 0xFFF) != 0x421)
        return;
    // The reader never returns keys: a read leaves the page without them, while the answer to
    // a write that carried them keeps what was sent.
    if (!FTransmitUserKey) {
        WipeBytes(UserKey);
        UserKeyLen = 0;
    }
    if (!FTransmitMADKey) {
        WipeBytes(MADKey);
        MADKeyLen = 0;
    }
    // Each field is taken only when the reply reaches its byte, so a short reply leaves the later
    // fields unchanged.
    if (buflen > 0)
        ReadMode = buf[0];
    if (buflen > 1)
        Flags = buf[1];
    if (buflen > 2)
        DataLen = buf[2];
    if (buflen > 3) {
        // Byte 3 is stored in all three address holders because its meaning depends on mode and
        // flags. AddressByte picks the right one again on the next write.
        BlkAddr = buf[3];
        AID[0] = buf[3];
        PageNo = buf[3];
    }
    if (buflen > 4)
        AID[1] = buf[4];
    if (buflen > 5)
        Offset = buf[5];
}
