/*
 * Maps a configuration category to a new frame under `parent`: CreatePageFrame finds the
 * category's registry entry and picks the frame class by the entry's section name. Sections
 * without a frame class of their own get TFramePlaceholder, which builds its model from the
 * registry entry and shows only a grey notice. When its controls are read back, it merely
 * normalizes the model.
 */
#include "pages/ui/UPageFrames.h"

#include "pages/UPageRegistry.h"
#include "pages/ui/UConfigAppl.h"
#include "pages/ui/UConfigApple.h"
#include "pages/ui/UConfigBarcode.h"
#include "pages/ui/UConfigBluetooth.h"
#include "pages/ui/UConfigDesfire.h"
#include "pages/ui/UConfigLedCtrl.h"
#include "pages/ui/UConfigLegic.h"
#include "pages/ui/UConfigLowFreq.h"
#include "pages/ui/UConfigMifare.h"
#include "pages/ui/UConfigNFC.h"
#include "pages/ui/UConfigSerial.h"
#include "pages/ui/UConfigWiegMags.h"

#include <QLabel>
#include <QVBoxLayout>

// The model is made from the registry entry by CreatePageModel, as for a category without a frame
// of its own.
TFramePlaceholder::TFramePlaceholder(const TPageInfo &info, QWidget *parent)
    : TConfigFrame(CreatePageModel(info), parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("These settings are not available in this version of the tool."), this);
    label->setObjectName(QStringLiteral("LabelNotAvailable"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: gray;"));
    layout->addWidget(label);
}

TConfigFrame *CreatePageFrame(int category, QWidget *parent)
{
    // Only the first registry entry with this category is looked at, because every branch below
    // returns.
    for (const TPageInfo &info : PageRegistry()) {
        if (info.Category != category)
            continue;
        if (info.Section == QLatin1String("FrameLowFreq"))
            return new TFrameLowFreq(parent);
        if (info.Section == QLatin1String("FrameSerial"))
            return new TFrameSerial(parent);
        if (info.Section == QLatin1String("FrameWiegMags"))
            return new TFrameWiegMags(parent);
        if (info.Section == QLatin1String("FrameLedCtrl"))
            return new TFrameLedCtrl(parent);
        if (info.Section == QLatin1String("FrameMifare"))
            return new TFrameMifare(parent);
        if (info.Section == QLatin1String("FrameDesfire"))
            return new TFrameDesfire(parent);
        if (info.Section == QLatin1String("FrameNFC"))
            return new TFrameNFC(parent);
        if (info.Section == QLatin1String("FrameApple"))
            return new TFrameApple(parent);
        if (info.Section == QLatin1String("FrameBluetooth"))
            return new TFrameBluetooth(parent);
        if (info.Section == QLatin1String("FrameBarcode"))
            return new TFrameBarcode(parent);
        if (info.Section == QLatin1String("FrameLegic"))
            return new TFrameLegic(parent);
        if (info.Section == QLatin1String("FrameApplSettings"))
            return new TFrameApplSettings(parent);
        // Any section not named above still gets a frame, so a known category never yields null.
        return new TFramePlaceholder(info, parent);
    }
    // No entry has this category, so TLazyPage::Build gets null and builds nothing.
    return nullptr;
}
