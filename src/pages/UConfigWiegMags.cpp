/*
 * Joins the Wiegand and magstripe pages under one protocol choice, keeping its own two flags and
 * the inner pages' Enabled flags in step so that at most one output is on.
 */
#include "pages/UConfigWiegMags.h"

TWiegMagsConfig::TWiegMagsConfig()
{
    // Index 0 must be Wiegand and index 1 magstripe, because Wiegand() and Magstripe() cast by
    // position.
    AddInner(std::make_unique<TWiegandConfig>());
    AddInner(std::make_unique<TMagstripeConfig>());
    InitConfig(true);
}

QList<TFieldSpec> TWiegMagsConfig::Fields() const
{
    using F = TFieldSpec;
    using C = TWiegMagsConfig;
    return {
        F::Bool(&C::WiegandEnabled, QStringLiteral("WiegandEnabled"), QStringLiteral("Wiegand"), false),
        F::Bool(&C::MagstripeEnabled, QStringLiteral("MagstripeEnabled"), QStringLiteral("Magstripe"), false),
    };
}

TWiegMagsConfig::TProtocol TWiegMagsConfig::Protocol() const
{
    return WiegandEnabled ? PROTOCOL_WIEGAND : MagstripeEnabled ? PROTOCOL_MAGSTRIPE : PROTOCOL_NONE;
}

void TWiegMagsConfig::ApplyProtocol(int protocol)
{
    // Any value other than 1 or 2 turns both off.
    WiegandEnabled = protocol == PROTOCOL_WIEGAND;
    MagstripeEnabled = protocol == PROTOCOL_MAGSTRIPE;
    Wiegand().Enabled = WiegandEnabled;
    Magstripe().Enabled = MagstripeEnabled;
}

void TWiegMagsConfig::Normalize()
{
    TCompositeModel::Normalize();
    // Runs after the inner pages, so it turns both flags on into Wiegand only and overrides the
    // inner Enabled flags.
    ApplyProtocol(Protocol());
}

void TWiegMagsConfig::Receive(int cmd, const QString &args, const uint8_t *buf, int buflen)
{
    // The enable bit is taken from the first reply byte before the inner pages see the reply.
    if (buflen >= 1 && (cmd & 0xFFF) == 0x502)
        WiegandEnabled = buf[0] & WIEG_ENABLED;
    if (buflen >= 1 && (cmd & 0xFFF) == 0x503)
        MagstripeEnabled = buf[0] & MAGS_ENABLED;
    TCompositeModel::Receive(cmd, args, buf, buflen);
}
