/*
 * Lists every page once, in tab order, with its caption, its document section, any extra sections
 * it also owns, two shared-byte defaults, a flag and a model factory. Lookups by section name, the
 * list of document sections and model creation all read this one list, so adding a page means
 * adding one entry here.
 */
#include "pages/UPageRegistry.h"

#include "pages/UConfigAppl.h"
#include "pages/UConfigApple.h"
#include "pages/UConfigBarcode.h"
#include "pages/UConfigBluetooth.h"
#include "pages/UConfigDesfire.h"
#include "pages/UConfigLedCtrl.h"
#include "pages/UConfigLegic.h"
#include "pages/UConfigLowFreq.h"
#include "pages/UConfigMifare.h"
#include "pages/UConfigNFC.h"
#include "pages/UConfigSerial.h"
#include "pages/UConfigWiegMags.h"
#include "pages/UPlaceholderPage.h"

namespace {

// Each entry stores a pointer to one instantiation, so creating a page's model needs no switch
// over the page kinds.
template <class T>
std::unique_ptr<TConfigModel> create()
{
    return std::make_unique<T>();
}

} // namespace

// Built once on first use; references to it and the pointers that FindPageInfo returns stay valid
// until the program ends.
const QList<TPageInfo> &PageRegistry()
{
    // Defaults of the shared byte as the pages' own defaults have them: NFC on, the others off.
    static const QList<TPageInfo> pages = {
        {1, QStringLiteral("BLE"), QStringLiteral("FrameBluetooth"), {}, 0x00, 0x00, false, &create<TBluetoothConfig>},
        {2, QStringLiteral("NFC"), QStringLiteral("FrameNFC"), {}, 0x10, 0x10, false, &create<TNFCConfig>},
        {3, QStringLiteral("QR-CODE"), QStringLiteral("FrameBarcode"), {}, 0x00, 0x00, false, &create<TBarcodeConfig>},
        {4, QStringLiteral("DESFIRE"), QStringLiteral("FrameDesfire"), {}, 0x02, 0x00, false, &create<TDesfireConfig>},
        {5, QStringLiteral("MIFARE"), QStringLiteral("FrameMifare"), {}, 0x01, 0x00, false, &create<TMifareConfig>},
        {6, QStringLiteral("LEGIC"), QStringLiteral("FrameLegic"), {}, 0x40, 0x00, true, &create<TLegicConfig>},
        {7, QStringLiteral("DIGITAL WALLET"), QStringLiteral("FrameApple"), {}, 0x00, 0x00, false,
         &create<TAppleConfig>},
        {8, QStringLiteral("OTHER ID TYPES"), QStringLiteral("FrameLowFreq"), {}, HF_LOWFREQ_PAGE, HF_VOSKCARD, false,
         &create<TLowFreqConfig>},
        {9, QStringLiteral("RS485 OUTPUT"), QStringLiteral("FrameSerial"), {}, 0x00, 0x00, false, &create<TSerialConfig>},
        {10, QStringLiteral("WIEGAND/MAGSTRIPE"), QStringLiteral("FrameWiegMags"),
         {QStringLiteral("FrameWiegand"), QStringLiteral("FrameMagstripe")}, 0x00, 0x00, false, &create<TWiegMagsConfig>},
        {11, QStringLiteral("LED/BUZZER"), QStringLiteral("FrameLedCtrl"), {}, 0x00, 0x00, false, &create<TLedCtrlConfig>},
        {12, QStringLiteral("SETTINGS"), QStringLiteral("FrameApplSettings"),
         {QStringLiteral("CustCodes"), QStringLiteral("IDSourceList")}, 0x00, 0x00, false, &create<TApplSettingsConfig>},
    };
    return pages;
}

const TPageInfo *FindPageInfo(const QString &section)
{
    for (const TPageInfo &p : PageRegistry()) {
        // Case-insensitive: "framewiegand" finds the WIEGAND/MAGSTRIPE entry through its extras,
        // so a section owned by a combined page leads to that page.
        if (p.Section.compare(section, Qt::CaseInsensitive) == 0)
            return &p;
        for (const QString &extra : p.Extra)
            if (extra.compare(section, Qt::CaseInsensitive) == 0)
                return &p;
    }
    return nullptr;
}

QStringList DocumentSections()
{
    QStringList sections;
    // The main section comes first, then its extras, in registry order: "FrameWiegMags",
    // "FrameWiegand", "FrameMagstripe".
    for (const TPageInfo &p : PageRegistry())
        sections << p.Section << p.Extra;
    return sections;
}

std::unique_ptr<TConfigModel> CreatePageModel(const TPageInfo &info)
{
    // An entry without a factory gets a placeholder model built from the entry itself.
    if (info.Create)
        return info.Create();
    return std::make_unique<TPlaceholderConfig>(info);
}

const TPageInfo &SettingsPageInfo()
{
    // Depends on the settings page being the last entry; adding a page after it would change what
    // this returns.
    return PageRegistry().last();
}
