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
    using C = TLowFreqConfig;
    // Document order; the ranges are those of the page's controls.
    return {
        F::Number(&C::EnableFlagsLF, QStringLiteral("EnableFlagsLF"), QStringLiteral("Enable reading PROX-LF cards"),
                  LF_ORVAN_QB),
        F::Number(&C::_EnableFlagsHF, QStringLiteral("EnableFlagsHF"), QStringLiteral("Enable reading 13 MHz cards"),
                  HF_VOSKCARD),
        F::Number(&C::ConfigICLASS, QStringLiteral("ConfigICLASS"), QStringLiteral("HID iCLASS read option"), 0),
        F::Number(&C::ReadMode, QStringLiteral("ReadMode"), QStringLiteral("ISO15693 read mode"), 0),
        F::Number(&C::NrOfBlocks, QStringLiteral("NrOfBlocks"), QStringLiteral("Number of blocks"), 0),
        F::Number(&C::FirstBlock, QStringLiteral("FirstBlock"), QStringLiteral("First block"), 0),
        F::Number(&C::EMV_Flags, QStringLiteral("EMV_Flags"), QStringLiteral("EMVCo options"), 0xA2),
        F::Number(&C::EMV_AIDLen, QStringLiteral("EMV_AIDLen"), QStringLiteral("AID length"), 0),
        F::AsTyped(F::Bytes(&C::EMV_AID, QStringLiteral("EMV_AID"), QStringLiteral("AID"))),
        F::Number(&C::EMV_FileNo, QStringLiteral("EMV_FileNo"), QStringLiteral("File number"), 2, 0, EMV_MAX_FILE_NO),
        F::Number(&C::EMV_RecNo, QStringLiteral("EMV_RecNo"), QStringLiteral("Record number"), 1),
        F::Number(&C::EMV_MaxRecNo, QStringLiteral("EMV_MaxRecNo"), QStringLiteral("Max record number"), 8),
        F::Number(&C::EMV_SearchTag, QStringLiteral("EMV_SearchTag"), QStringLiteral("Search tag"), 0x005A),
    };
}

void TLowFreqConfig::InitConfig(bool force)
{
    (void)force; // nothing on this page has to survive a re-read
    InitFields();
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
    // The block count's limit follows the read mode: beyond a table, so it stays code.
    NrOfBlocks = uint8_t(std::clamp(int(NrOfBlocks) + 1, 1, MaxBlocksFor(ReadMode)) - 1);
    ClampFields();
    SetAIDText(AIDText());
    EMV_Flags = ComposeEMVFlags(EMVCoEnabled(), EMVCustomSelect(), EMVCompleteRecord(), EMV_SearchTag);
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

QList<TCommandSpec> TLowFreqConfig::Commands() const
{
    // Felica, EMVCo and the iCLASS option exist only on ZENTA readers.
    const auto zenta = [] { return IsZentaModel(ReaderType); };
    const QString none;
    return {
        {0x440, {}, {{QStringLiteral("EnableFlagsLF")}}},
        {0x420, {}, {}, true},
        // The second byte is reserved and always 00.
        {0x425, {}, {{QStringLiteral("ReadMode")}, {none, QByteArray(1, '\0')}, {QStringLiteral("FirstBlock")},
                     {QStringLiteral("NrOfBlocks")}}},
        {0x426, zenta, {{QStringLiteral("ConfigICLASS")}}},
        // The AID and its length come as one; the length never claims more than the 12 bytes
        // the command carries.
        {0x427, zenta, {{QStringLiteral("EMV_Flags")},
                        {QStringLiteral("EMV_AIDLen"), {}, 1, EMV_AID_SIZE},
                        {QStringLiteral("EMV_AID"), {}, 1},
                        {QStringLiteral("EMV_FileNo")},
                        {QStringLiteral("EMV_RecNo")},
                        {QStringLiteral("EMV_MaxRecNo")},
                        {QStringLiteral("EMV_SearchTag")}}},
    };
}

void TLowFreqConfig::Receive(int cmd, const QString &, const uint8_t *buf, int buflen)
{
    if (!ReceiveSharedHF(cmd, buf, buflen))
        ReceiveDeclared(cmd, buf, buflen);
}
