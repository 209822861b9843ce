#pragma once
// The output protocol page, widget-free half: the reader's access-control output is Wiegand,
// magstripe or neither. It holds the Wiegand and the magstripe pages and switches their
// Enabled flags so that at most one of them is on in the reader. Section "FrameWiegMags";
// the pages it holds keep their own sections.
#include "pages/UCompositeModel.h"
#include "pages/UConfigMagstripe.h"
#include "pages/UConfigWiegand.h"

class TWiegMagsConfig : public TCompositeModel {
public:
    // The items of the protocol choice.
    enum TProtocol { PROTOCOL_NONE = 0, PROTOCOL_WIEGAND = 1, PROTOCOL_MAGSTRIPE = 2 };

    TWiegMagsConfig();

    bool WiegandEnabled = false;
    bool MagstripeEnabled = false;

    TWiegandConfig &Wiegand() { return static_cast<TWiegandConfig &>(Inner(0)); }
    const TWiegandConfig &Wiegand() const { return static_cast<const TWiegandConfig &>(Inner(0)); }
    TMagstripeConfig &Magstripe() { return static_cast<TMagstripeConfig &>(Inner(1)); }
    const TMagstripeConfig &Magstripe() const { return static_cast<const TMagstripeConfig &>(Inner(1)); }

    QString ComponentName() const override { return QStringLiteral("FrameWiegMags"); }
    std::unique_ptr<TConfigModel> Clone() const override { return std::make_unique<TWiegMagsConfig>(*this); }
    QList<TFieldSpec> Fields() const override;
    void Normalize() override;

    // The choice the flags show: Wiegand wins when a reader reports both.
    TProtocol Protocol() const;
    // The choice into the flags and the Enabled flags of both pages.
    void ApplyProtocol(int protocol);

protected:
    void Receive(int cmd, const QString &args, const uint8_t *buf, int buflen) override;
};
