#include "pages/UConfigLedCtrl.h"

#include "util/UGlobals.h"
#include "util/UTools.h"

#include <algorithm>
#include <array>

namespace {
// Colour index <-> OSDP colour code (0 black, 1 red, 2 green, 3 amber, 4 blue, 5 magenta,
// 6 cyan, 7 white); the table is its own inverse.
constexpr std::array<int, LED_COLOR_COUNT> OsdpCodes = {0, 2, 1, 3, 4, 6, 5, 7};
} // namespace

TLedCtrlConfig::TLedCtrlConfig()
{
    InitConfig(true);
}

QList<TFieldSpec> TLedCtrlConfig::Fields() const
{
    using F = TFieldSpec;
    using C = TLedCtrlConfig;
    // Document order.
    return {
        F::Number(&C::LedMode, QStringLiteral("LedMode"), QStringLiteral("LED/BUZZER control"), LED_MODE_AUTOMATIC),
        F::Number(&C::LedFuncGrn, QStringLiteral("LedFuncGrn"), QStringLiteral("Green LED"), 0x01),
        F::Number(&C::LedFuncRed, QStringLiteral("LedFuncRed"), QStringLiteral("Red LED"), 0x00),
        F::Number(&C::LedFuncBlu, QStringLiteral("LedFuncBlu"), QStringLiteral("Blue LED"), 0x80),
        F::Number(&C::LedFuncBuz, QStringLiteral("LedFuncBuz"), QStringLiteral("Buzzer"), 0x01),
        F::Number(&C::LedDimming, QStringLiteral("LedDimming"), QStringLiteral("LED brightness"), 50, 0, 100),
        F::Number(&C::OSDPIdleColor, QStringLiteral("OSDPIdleColor"), QStringLiteral("Color idle (OSDP)"), 4),
    };
}

QList<TFieldSpec> TLedCtrlConfig::WireFields() const
{
    // The command carries one brightness per LED colour; the reply's three are averaged in
    // Receive, so each on its own is taken nowhere.
    TFieldSpec dim = TFieldSpec::Byte(QStringLiteral("LedDimmingPerColor"), QStringLiteral("LED brightness"));
    dim.Get = [](const TConfigModel &m) { return int(static_cast<const TLedCtrlConfig &>(m).LedDimming); };
    dim.Set = [](TConfigModel &, int) {};
    return {dim};
}

QList<TCommandSpec> TLedCtrlConfig::Commands() const
{
    const QString dim = QStringLiteral("LedDimmingPerColor");
    return {
        {0x201, {}, {{QStringLiteral("LedMode")},
                     {QStringLiteral("LedFuncGrn")},
                     {QStringLiteral("LedFuncRed")},
                     {QStringLiteral("LedFuncBlu")},
                     {QStringLiteral("LedFuncBuz")},
                     {dim},
                     {dim},
                     {dim},
                     {QStringLiteral("OSDPIdleColor")}}},
    };
}

void TLedCtrlConfig::Receive(int cmd, const QString &, const uint8_t *buf, int buflen)
{
    ReceiveDeclared(cmd, buf, buflen);
    if ((cmd & 0xFFF) == 0x201 && buflen >= 8)
        LedDimming = uint8_t((buf[5] + buf[6] + buf[7] + 1) / 3); // a third is never one half
}

QStringList TLedCtrlConfig::ColorNames()
{
    return {QStringLiteral("Off"),  QStringLiteral("Green"), QStringLiteral("Red"),  QStringLiteral("Yellow"),
            QStringLiteral("Blue"), QStringLiteral("Cyan"),  QStringLiteral("Pink"), QStringLiteral("White")};
}

int TLedCtrlConfig::ColorOf(uint8_t situation) const
{
    return ((LedFuncGrn & situation) ? 1 : 0) | ((LedFuncRed & situation) ? 2 : 0) | ((LedFuncBlu & situation) ? 4 : 0);
}

void TLedCtrlConfig::SetColor(uint8_t situation, int index)
{
    LedFuncGrn &= uint8_t(~situation);
    LedFuncRed &= uint8_t(~situation);
    LedFuncBlu &= uint8_t(~situation);
    if (index < 0 || index >= LED_COLOR_COUNT)
        return;
    if (index & 1)
        LedFuncGrn |= situation;
    if (index & 2)
        LedFuncRed |= situation;
    if (index & 4)
        LedFuncBlu |= situation;
}

int TLedCtrlConfig::OsdpCodeOf(int index)
{
    return index >= 0 && index < LED_COLOR_COUNT ? OsdpCodes[size_t(index)] : -1;
}

int TLedCtrlConfig::IndexOfOsdpCode(int code)
{
    return code >= 0 && code < LED_COLOR_COUNT ? OsdpCodes[size_t(code)] : -1;
}

int TLedCtrlConfig::IdleColorIndex(bool osdp) const
{
    return osdp ? IndexOfOsdpCode(OSDPIdleColor) : ColorOf(LED_SIT_IDLE);
}

void TLedCtrlConfig::ComposeColors(int ul, int na, int both, int idle, bool osdp)
{
    LedFuncGrn = LedFuncRed = LedFuncBlu = 0;
    SetColor(LED_SIT_UL, ul);
    SetColor(LED_SIT_NA, na);
    SetColor(LED_SIT_BOTH, both);
    SetColor(LED_SIT_IDLE, idle);
    // Only an OSDP model shows the OSDP idle colour; any other model would otherwise overwrite
    // the reader's OSDP colour with its remote-mode idle colour on every send.
    if (osdp && idle >= 0)
        OSDPIdleColor = uint8_t(OsdpCodeOf(idle));
}

void TLedCtrlConfig::Normalize()
{
    const bool osdp = IsOsdpModel(ReaderModel);
    // An OSDP host drives the LED: the mode list is fixed to direct then.
    LedMode = osdp ? uint8_t(LED_MODE_DIRECT) : ModeOfIndex(ModeIndex(LedMode));
    ComposeColors(ColorOf(LED_SIT_UL), ColorOf(LED_SIT_NA), ColorOf(LED_SIT_BOTH), IdleColorIndex(osdp), osdp);
    // Each check box keeps its own bit: a reader's value 2 stays 2.
    LedFuncBuz &= LED_BEEP_AUTO | LED_BEEP_REMOTE;
    ClampFields();
}
