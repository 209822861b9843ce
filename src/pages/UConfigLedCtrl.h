#pragma once
// The LED and buzzer page, widget-free half: who drives the reader's RGB LED and buzzer, the
// colour of each situation, the beeps and the brightness (command "0201"). With an OSDP model
// the host drives them and only the idle colour is set, as an OSDP colour code. Section
// "FrameLedCtrl".
#include "pages/UConfigModel.h"

// LedMode values; anything above 1 counts as direct.
enum : uint8_t {
    LED_MODE_REMOTE = 0,
    LED_MODE_AUTOMATIC = 1,
    LED_MODE_DIRECT = 128,
};

// Situation bits of LedFuncGrn, LedFuncRed and LedFuncBlu.
enum : uint8_t {
    LED_SIT_UL = 0x01,   // input UL; in automatic mode: upon identification
    LED_SIT_BOTH = 0x02, // UL and NA together
    LED_SIT_IDLE = 0x40, // idle, remote mode
    LED_SIT_NA = 0x80,   // input NA; in automatic mode: idle
};

// Bits of LedFuncBuz.
enum : uint8_t {
    LED_BEEP_AUTO = 0x01,   // beep upon identification (automatic mode)
    LED_BEEP_REMOTE = 0x02, // automatic beep upon identification (remote mode)
};

constexpr int LED_COLOR_COUNT = 8;

class TLedCtrlConfig : public TConfigModel {
public:
    TLedCtrlConfig();

    uint8_t LedMode = LED_MODE_AUTOMATIC;
    uint8_t LedFuncGrn = 0x01;
    uint8_t LedFuncRed = 0x00;
    uint8_t LedFuncBlu = 0x80;
    uint8_t LedFuncBuz = 0x01;
    uint8_t LedDimming = 50;
    uint8_t OSDPIdleColor = 4;

    QString ComponentName() const override { return QStringLiteral("FrameLedCtrl"); }
    std::unique_ptr<TConfigModel> Clone() const override { return std::make_unique<TLedCtrlConfig>(*this); }
    QList<TFieldSpec> Fields() const override;
    QList<TFieldSpec> WireFields() const override;
    QList<TCommandSpec> Commands() const override;
    void Normalize() override;

    // The colour lists: index = green + 2 x red + 4 x blue.
    static QStringList ColorNames();
    // The colour index of a situation bit.
    int ColorOf(uint8_t situation) const;
    // Sets the situation bit in the three LED fields for a colour index (clears it for the
    // other LEDs); an index outside the list sets nothing.
    void SetColor(uint8_t situation, int index);
    // OSDP colour code of a colour index, and back; -1 for a value outside the table.
    static int OsdpCodeOf(int index);
    static int IndexOfOsdpCode(int code);
    // What the idle colour list shows: for an OSDP model the OSDP idle colour (-1, no
    // selection, for a code above 7), otherwise the colour of the idle bit.
    int IdleColorIndex(bool osdp) const;
    // The mode list's item of a LedMode value.
    static int ModeIndex(uint8_t mode) { return mode <= LED_MODE_AUTOMATIC ? mode : 2; }
    static uint8_t ModeOfIndex(int index) { return index == 2 ? uint8_t(LED_MODE_DIRECT) : uint8_t(std::max(index, 0)); }
    // The four colour lists into the three LED fields, rebuilt from zero; the idle list also
    // sets the OSDP idle colour of an OSDP model (an index of -1 keeps it).
    void ComposeColors(int ul, int na, int both, int idle, bool osdp);

protected:
    void Receive(int cmd, const QString &args, const uint8_t *buf, int buflen) override;
};
