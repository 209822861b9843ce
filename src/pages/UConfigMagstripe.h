#pragma once
// The magstripe output page, widget-free half: which digits of the identification number the
// reader sends on its clock-and-data output, sentinels, clocks and a fixed hex prefix and
// suffix (command "0503"). Lengths are edited in digits and kept in bits, four per digit. It is
// no category of its own: the output protocol page holds it and switches Enabled. Section
// "FrameMagstripe".
#include "pages/UConfigModel.h"

// Bits of the flag byte of "0503".
enum : uint8_t {
    MAGS_ENABLED = 0x01,
    MAGS_SENTINEL = 0x02,
    MAGS_BCD = 0x04,
    MAGS_ALIGN_LEFT = 0x08,
};

constexpr int MAGS_PREFIX_DIGITS = 16;
constexpr int MAGS_SUFFIX_DIGITS = 4;
constexpr int MAGS_LENGTH_DIGITS_MAX = 80;
constexpr int MAGS_OFFSET_DIGITS_MAX = 60;
constexpr uint8_t MAGS_AMBLE_CLOCKS = 16;

class TMagstripeConfig : public TConfigModel {
public:
    TMagstripeConfig();

    bool Enabled = false;
    bool AddSentinel = true;
    bool ConvertBCD = true;
    bool DataAlignLeft = false;
    uint8_t AmbleClocks = 0;
    uint16_t DataBitLength = 0;
    uint8_t DataBitOffset = 0;
    QString Prefix; // hex digits, at most 16
    QString Suffix; // hex digits, at most 4

    QString ComponentName() const override { return QStringLiteral("FrameMagstripe"); }
    std::unique_ptr<TConfigModel> Clone() const override { return std::make_unique<TMagstripeConfig>(*this); }
    QList<TFieldSpec> Fields() const override;
    QList<TFieldSpec> WireFields() const override;
    QList<TCommandSpec> Commands() const override;
    void Normalize() override;
    int GetState() const override { return Enabled ? 1 : 0; }

protected:
    // The declared payload; a prefix or suffix whose digits the reply has only in part is
    // taken as far as they reach.
    void Receive(int cmd, const QString &args, const uint8_t *buf, int buflen) override;

private:
    // A reply's digit counts, taken just before their digits.
    int FPrefixCountRx = 0;
    int FSuffixCountRx = 0;
};
