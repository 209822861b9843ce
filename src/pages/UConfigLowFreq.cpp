#include "pages/UConfigLowFreq.h"

#include "util/UGlobals.h"
#include "util/UIniFile.h"
#include "util/UTools.h"

#include <algorithm>

TLowFreqConfig::TLowFreqConfig() : TSharedHFModel(HF_LOWFREQ_PAGE)
{
    InitConfig(true);
}

QList<TFieldSpec> TLowFreqConfig::Fields() const
{
    using F = TFieldSpec;
    return {
        F::Byte(QStringLiteral("EnableFlagsLF"), QStringLiteral("Enable reading PROX-LF cards")),
        F::Byte(QStringLiteral("EnableFlagsHF"), QStringLiteral("Enable reading 13 MHz cards")),
        F::Byte(QStringLiteral("ConfigICLASS"), QStringLiteral("HID iCLASS read option")),
        F::Byte(QStringLiteral("ReadMode"), QStringLiteral("ISO15693 read mode")),
        F::Byte(QStringLiteral("NrOfBlocks"), QStringLiteral("Number of blocks")),
        F::Byte(QStringLiteral("FirstBlock"), QStringLiteral("First block")),
        F::Byte(QStringLiteral("EMV_Flags"), QStringLiteral("EMVCo options")),
        F::Byte(QStringLiteral("EMV_AIDLen"), QStringLiteral("AID length")),
        F::HexBytes(QStringLiteral("EMV_AID"), QStringLiteral("AID"), EMV_AID_SIZE),
        F::Byte(QStringLiteral("EMV_FileNo"), QStringLiteral("File number")),
        F::Byte(QStringLiteral("EMV_RecNo"), QStringLiteral("Record number")),
        F::Byte(QStringLiteral("EMV_MaxRecNo"), QStringLiteral("Max record number")),
        F::Word(QStringLiteral("EMV_SearchTag"), QStringLiteral("Search tag")),
    };
}

void TLowFreqConfig::InitConfig(bool force)
{
    (void)force; // nothing on this page has to survive a re-read
    EnableFlagsLF = LF_ORVAN_QB;
    _EnableFlagsHF = HF_VOSKCARD;
    ConfigICLASS = 0;
    ReadMode = 0;
    NrOfBlocks = 0;
    FirstBlock = 0;
    EMV_Flags = 0xA2;
    EMV_AIDLen = 0;
    EMV_AID.fill(0);
    EMV_FileNo = 2;
    EMV_RecNo = 1;
    EMV_MaxRecNo = 8;
    EMV_SearchTag = 0x005A;
    PreviousEnableFlagsLF = EnableFlagsLF;
    PreviousEnableFlagsHF = _EnableFlagsHF;
    PreviousEnableEMVCo = (EMV_Flags & EMV_ENABLED) != 0;
}

uint8_t TLowFreqConfig::ComposeEMVFlags(bool enabled, bool customSelect, bool completeRecord, uint16_t searchTag)
{
    uint8_t flags = EMV_MARKER;
    if (enabled)
        flags |= EMV_ENABLED;
    if (!customSelect)
        flags |= EMV_AUTO_SELECT;
    if (!completeRecord)
        flags |= EMV_TAG_VALUE_ONLY;
    // Without a tag there is no value to return, so the reader must send the whole record.
    if (searchTag == 0)
        flags &= uint8_t(~EMV_TAG_VALUE_ONLY);
    return flags;
}

QString TLowFreqConfig::AIDText() const
{
    return BytesToHex(EMV_AID.data(), std::min<int>(EMV_AIDLen, EMV_AID_SIZE));
}

void TLowFreqConfig::SetAIDText(const QString &hex)
{
    // Bytes beyond the length are cleared, so the command never carries a stale AID tail.
    EMV_AID.fill(0);
    EMV_AIDLen = uint8_t(HexToBytes(hex, EMV_AID.data(), EMV_AID_SIZE));
}

void TLowFreqConfig::Normalize()
{
    EnableFlagsLF &= LF_ALL;
    NormalizeSharedHF();
    ConfigICLASS = ConfigICLASS == ICLASS_READ_UID ? ICLASS_READ_UID : 0;
    // The read-mode list has three items; an unknown mode from a reader or file shows as the
    // first one ("Read UID") rather than as no selection, which would send 0xFF back.
    if (ReadMode > 2)
        ReadMode = 0;
    NrOfBlocks = uint8_t(std::clamp(int(NrOfBlocks) + 1, 1, MaxBlocksFor(ReadMode)) - 1);
    EMV_FileNo = std::min<uint8_t>(EMV_FileNo, EMV_MAX_FILE_NO);
    SetAIDText(AIDText());
    EMV_Flags = ComposeEMVFlags(EMVCoEnabled(), EMVCustomSelect(), EMVCompleteRecord(), EMV_SearchTag);
}

void TLowFreqConfig::SaveConfig(TMemIniFile &F) const
{
    const QString s = ComponentName();
    F.WriteInteger(s, "EnableFlagsLF", EnableFlagsLF);
    F.WriteInteger(s, "EnableFlagsHF", _EnableFlagsHF);
    F.WriteInteger(s, "ConfigICLASS", ConfigICLASS);
    F.WriteInteger(s, "ReadMode", ReadMode);
    F.WriteInteger(s, "NrOfBlocks", NrOfBlocks);
    F.WriteInteger(s, "FirstBlock", FirstBlock);
    F.WriteInteger(s, "EMV_Flags", EMV_Flags);
    F.WriteInteger(s, "EMV_AIDLen", EMV_AIDLen);
    F.WriteString(s, "EMV_AID", BytesToHex(EMV_AID.data(), EMV_AID_SIZE));
    F.WriteInteger(s, "EMV_FileNo", EMV_FileNo);
    F.WriteInteger(s, "EMV_RecNo", EMV_RecNo);
    F.WriteInteger(s, "EMV_MaxRecNo", EMV_MaxRecNo);
    F.WriteInteger(s, "EMV_SearchTag", EMV_SearchTag);
}

void TLowFreqConfig::LoadConfig(const TMemIniFile &F)
{
    const QString s = ComponentName();
    EnableFlagsLF = ReadByte(F, s, "EnableFlagsLF", EnableFlagsLF);
    _EnableFlagsHF = ReadByte(F, s, "EnableFlagsHF", _EnableFlagsHF);
    ConfigICLASS = ReadByte(F, s, "ConfigICLASS", ConfigICLASS);
    ReadMode = ReadByte(F, s, "ReadMode", ReadMode);
    NrOfBlocks = ReadByte(F, s, "NrOfBlocks", NrOfBlocks);
    FirstBlock = ReadByte(F, s, "FirstBlock", FirstBlock);
    EMV_Flags = ReadByte(F, s, "EMV_Flags", EMV_Flags);
    EMV_AIDLen = ReadByte(F, s, "EMV_AIDLen", EMV_AIDLen);
    // A longer hex text is cut to the 12 bytes of the field.
    ReadHexBytes(F, s, "EMV_AID", EMV_AID.data(), EMV_AID_SIZE);
    EMV_FileNo = ReadByte(F, s, "EMV_FileNo", EMV_FileNo);
    EMV_RecNo = ReadByte(F, s, "EMV_RecNo", EMV_RecNo);
    EMV_MaxRecNo = ReadByte(F, s, "EMV_MaxRecNo", EMV_MaxRecNo);
    EMV_SearchTag = ReadWord(F, s, "EMV_SearchTag", EMV_SearchTag);
}

QString TLowFreqConfig::GetReportUse() const
{
    auto lf = [this](uint8_t bit) { return (EnableFlagsLF & bit) ? 1 : 0; };
    auto hf = [this](uint8_t bit) { return (_EnableFlagsHF & bit) ? 1 : 0; };
    return QString::asprintf("QB:%d;TK40:%d;EM4200:%d;HIDPROX:%d;AWID:%d;VOSK:%d;ICLASS:%d;ICLASSUID:%d;"
                             "ISO15693:%d;FELICA:%d;EMVCO:%d",
                             lf(LF_ORVAN_QB), lf(LF_ORVAN_TK40), lf(LF_EM4200), lf(LF_HIDPROX), lf(LF_AWID),
                             hf(HF_VOSKCARD), hf(HF_ICLASS), ConfigICLASS == ICLASS_READ_UID ? 1 : 0,
                             hf(HF_ISO15693), hf(HF_FELICA), EMVCoEnabled() ? 1 : 0);
}

int TLowFreqConfig::GetState() const
{
    bool on = (EnableFlagsLF & LF_ALL) || (_EnableFlagsHF & HF_LOWFREQ_PAGE) || EMVCoEnabled();
    return on ? 1 : 0;
}

void TLowFreqConfig::SwitchState(int state)
{
    if (state == 128) {
        // Switching off a page that is already off keeps what the last switch-off saved;
        // otherwise a second "off" would make the next "on" restore nothing.
        if (GetState() != 0) {
            PreviousEnableFlagsLF = EnableFlagsLF;
            PreviousEnableFlagsHF = _EnableFlagsHF;
            PreviousEnableEMVCo = (EMV_Flags & EMV_ENABLED) != 0;
        }
        EnableFlagsLF = 0;
        _EnableFlagsHF = 0;
        EMV_Flags &= uint8_t(~EMV_ENABLED);
    } else if (state == 129) {
        EnableFlagsLF = PreviousEnableFlagsLF;
        _EnableFlagsHF = PreviousEnableFlagsHF;
        if (PreviousEnableEMVCo)
            EMV_Flags |= EMV_ENABLED;
    }
}

void TLowFreqConfig::PrepareTransmit(QStringList &commands) const
{
    commands.append(QString::asprintf("0440%02X", EnableFlagsLF));
    AppendSharedHFWrite(commands, _EnableFlagsHF);
    commands.append(QString::asprintf("0425%02X00%02X%02X", ReadMode, FirstBlock, NrOfBlocks));
    if (IsZentaModel(ReaderType)) {
        commands.append(QString::asprintf("0426%02X", ConfigICLASS));
        // The length never claims more than the 12 bytes the command carries.
        commands.append(QString::asprintf("0427%02X%02X", EMV_Flags, std::min<int>(EMV_AIDLen, EMV_AID_SIZE)) +
                        BytesToHex(EMV_AID.data(), EMV_AID_SIZE) +
                        QString::asprintf("%02X%02X%02X%04X", EMV_FileNo, EMV_RecNo, EMV_MaxRecNo, EMV_SearchTag));
    }
}

void TLowFreqConfig::PrepareReceive(QStringList &commands) const
{
    commands.append(QStringLiteral("0440"));
    commands.append(QStringLiteral("0425"));
    if (IsZentaModel(ReaderType)) {
        commands.append(QStringLiteral("0426"));
        commands.append(QStringLiteral("0427"));
    }
    AppendSharedHFRead(commands);
}

void TLowFreqConfig::Receive(int cmd, const QString &args, const uint8_t *buf, int buflen)
{
    (void)args;
    if (ReceiveSharedHF(cmd, buf, buflen))
        return;
    switch (cmd & 0xFFF) {
    case 0x440:
        if (buflen > 0)
            EnableFlagsLF = buf[0];
        break;
    case 0x425:
        if (buflen > 0)
            ReadMode = buf[0];
        if (buflen > 2)
            FirstBlock = buf[2];
        if (buflen > 3)
            NrOfBlocks = buf[3];
        break;
    case 0x426:
        if (buflen > 0)
            ConfigICLASS = buf[0];
        break;
    case 0x427:
        if (buflen > 0)
            EMV_Flags = buf[0];
        if (buflen > 13) {
            EMV_AIDLen = buf[1];
            std::copy(buf + 2, buf + 2 + EMV_AID_SIZE, EMV_AID.begin());
        }
        if (buflen > 14)
            EMV_FileNo = buf[14];
        if (buflen > 15)
            EMV_RecNo = buf[15];
        if (buflen > 16)
            EMV_MaxRecNo = buf[16];
        if (buflen > 18)
            EMV_SearchTag = uint16_t(buf[17] << 8 | buf[18]);
        break;
    default:
        break;
    }
}
