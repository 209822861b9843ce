#pragma once
// The technologies page, widget-free half: the 125 kHz technologies (command "0440", owned
// whole) and the 13.56 MHz technologies without a page of their own (four bits of the shared
// "0420" byte), with the reading options of iCLASS ("0426"), ISO15693 ("0425") and EMVCo
// ("0427"). Section "FrameLowFreq".
#include "pages/UConfigModel.h"

#include <array>

// Bits of EnableFlagsLF.
enum : uint8_t {
    LF_ORVAN_QB = 0x01,
    LF_ORVAN_TK40 = 0x02,
    LF_EM4200 = 0x04,
    LF_HIDPROX = 0x08,
    LF_AWID = 0x10,
    LF_ALL = 0x1F,
};

// The bits of the shared 13.56 MHz byte that belong to this page.
enum : uint8_t {
    HF_ISO15693 = 0x04,
    HF_ICLASS = 0x08,
    HF_VOSKCARD = 0x20,
    HF_FELICA = 0x80,
    HF_LOWFREQ_PAGE = HF_ISO15693 | HF_ICLASS | HF_VOSKCARD | HF_FELICA,
};

// EMV_Flags: the upper nibble is the marker 0xA; the low bits are options.
enum : uint8_t {
    EMV_MARKER = 0xA0,
    EMV_ENABLED = 0x01,
    EMV_AUTO_SELECT = 0x02,   // select through the payment system environment (PPSE)
    EMV_TAG_VALUE_ONLY = 0x04, // return only the value of the search tag
};

constexpr uint8_t ICLASS_READ_UID = 0x55;
constexpr int EMV_AID_SIZE = 12;
constexpr int EMV_MAX_FILE_NO = 31;

class TLowFreqConfig : public TSharedHFModel {
public:
    TLowFreqConfig();

    uint8_t EnableFlagsLF = 0;
    // _EnableFlagsHF comes from TSharedHFModel.
    uint8_t PreviousEnableFlagsLF = 0;
    uint8_t PreviousEnableFlagsHF = 0;
    bool PreviousEnableEMVCo = false;
    uint8_t ConfigICLASS = 0;
    uint8_t ReadMode = 0;     // 0 UID, 1 multiple blocks, 2 UID and multiple blocks
    uint8_t NrOfBlocks = 0;   // number of blocks minus one
    uint8_t FirstBlock = 0;
    uint8_t EMV_Flags = 0;
    uint8_t EMV_AIDLen = 0;
    std::array<uint8_t, EMV_AID_SIZE> EMV_AID{};
    uint8_t EMV_FileNo = 0;
    uint8_t EMV_RecNo = 0;
    uint8_t EMV_MaxRecNo = 0;
    uint16_t EMV_SearchTag = 0;

    QString ComponentName() const override { return QStringLiteral("FrameLowFreq"); }
    std::unique_ptr<TConfigModel> Clone() const override { return std::make_unique<TLowFreqConfig>(*this); }
    QList<TFieldSpec> Fields() const override;
    void InitConfig(bool force) override;
    void Normalize() override;
    // Saving and loading come from the declared fields.
    QString GetReportUse() const override;
    int GetState() const override;
    void SwitchState(int state) override;
    // The command lists and the replies come from the declared commands.
    QList<TCommandSpec> Commands() const override;

    // How the controls show the EMVCo option bits (a byte without the marker shows as EMVCo
    // off, automatic select and search-tag value).
    bool EMVCoEnabled() const { return (EMV_Flags & 0xF1) == (EMV_MARKER | EMV_ENABLED); }
    bool EMVCustomSelect() const { return (EMV_Flags & 0xF2) == EMV_MARKER; }
    bool EMVCompleteRecord() const { return (EMV_Flags & 0xF4) == EMV_MARKER; }
    // Highest number of blocks the ISO15693 edit allows for a read mode.
    static int MaxBlocksFor(int readMode) { return readMode == 2 ? 14 : 16; }
    // EMV_Flags as the controls build it: the marker, the three options, and never the
    // search-tag-only bit without a search tag.
    static uint8_t ComposeEMVFlags(bool enabled, bool customSelect, bool completeRecord, uint16_t searchTag);
    // The used bytes of EMV_AID (at most 12) as hex, as the AID edit shows them.
    QString AIDText() const;
    // EMV_AID and EMV_AIDLen from hex text; cut to 12 bytes, unused bytes cleared.
    void SetAIDText(const QString &hex);

protected:
    void Receive(int cmd, const QString &args, const uint8_t *buf, int buflen) override;
};
