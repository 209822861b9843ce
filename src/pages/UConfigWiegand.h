#pragma once
// The Wiegand output page, widget-free half: which bits of the identification number the
// reader sends on its Wiegand output and what surrounds them (command "0502"). It is no
// category of its own: the output protocol page holds it and switches Enabled. Section
// "FrameWiegand".
#include "pages/UConfigModel.h"

// Bits of the flag byte of "0502".
enum : uint8_t {
    WIEG_ENABLED = 0x01,
    WIEG_PARITY = 0x02,
    WIEG_ALIGN_LEFT = 0x04,
    WIEG_SOURCE = 0x08,
    WIEG_BCD_TO_BIN = 0x10,
};

constexpr int WIEG_FIELD_BITS_MAX = 16;   // prefix, facility code and suffix
constexpr int WIEG_VALUE_MAX = 0xFFFF;    // their values

class TWiegandConfig : public TConfigModel {
public:
    TWiegandConfig();

    bool Enabled = false;
    bool AddParity = false;
    bool AddSource = false;
    bool ConvertBcdToBin = false;
    bool DataAlignLeft = false;
    uint8_t DataBitLength = 0;
    uint8_t DataBitOffset = 0;
    uint8_t FacilityCodeBitLength = 0;
    uint16_t FacilityCode = 0;
    uint8_t PrefixBitLength = 0;
    uint16_t Prefix = 0;
    uint8_t SuffixBitLength = 0;
    uint16_t Suffix = 0;

    QString ComponentName() const override { return QStringLiteral("FrameWiegand"); }
    std::unique_ptr<TConfigModel> Clone() const override { return std::make_unique<TWiegandConfig>(*this); }
    QList<TFieldSpec> Fields() const override;
    QList<TFieldSpec> WireFields() const override;
    QList<TCommandSpec> Commands() const override;
    void Normalize() override;
    int GetState() const override { return Enabled ? 1 : 0; }

    // The bit layout preview and its total length, from what the controls show.
    struct TLayout {
        bool Complete = true;
        int Length = 0; // bits, when not complete
        bool Bcd = false;
        bool Parity = false;
        bool Prefix = false;
        int PrefixLength = 0;
        bool Source = false;
        bool FacilityCode = false;
        int FacilityCodeLength = 0;
        bool Suffix = false;
        int SuffixLength = 0;
    };
    // Bits that `bits` BCD bits become in binary: every 12 become 10, a rest of 8 to 11 one less.
    static int BcdToBinBits(int bits);
    // The layout text ("P FFFFFFFF NNNN P") and the total text ("Wiegand 26-bit").
    static QString Preview(const TLayout &layout, QString *total);
};
