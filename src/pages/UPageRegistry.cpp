#include "pages/UPageRegistry.h"

const QList<TPageInfo> &PageRegistry()
{
    static const QList<TPageInfo> pages = {
        {1, QStringLiteral("BLE"), QStringLiteral("FrameBluetooth"), {}, 0x00},
        {2, QStringLiteral("NFC"), QStringLiteral("FrameNFC"), {}, 0x10},
        {3, QStringLiteral("QR-CODE"), QStringLiteral("FrameBarcode"), {}, 0x00},
        {4, QStringLiteral("DESFIRE"), QStringLiteral("FrameDesfire"), {}, 0x02},
        {5, QStringLiteral("MIFARE"), QStringLiteral("FrameMifare"), {}, 0x01},
        {6, QStringLiteral("LEGIC"), QStringLiteral("FrameLegic"), {}, 0x40},
        {7, QStringLiteral("DIGITAL WALLET"), QStringLiteral("FrameApple"), {}, 0x00},
        {8, QStringLiteral("OTHER ID TYPES"), QStringLiteral("FrameLowFreq"), {}, 0xAC},
        {9, QStringLiteral("RS485 OUTPUT"), QStringLiteral("FrameSerial"), {}, 0x00},
        {10, QStringLiteral("WIEGAND/MAGSTRIPE"), QStringLiteral("FrameWiegMags"),
         {QStringLiteral("FrameWiegand"), QStringLiteral("FrameMagstripe")}, 0x00},
        {11, QStringLiteral("LED/BUZZER"), QStringLiteral("FrameLedCtrl"), {}, 0x00},
        {12, QStringLiteral("SETTINGS"), QStringLiteral("FrameApplSettings"),
         {QStringLiteral("CustCodes"), QStringLiteral("IDSourceList")}, 0x00},
    };
    return pages;
}

const TPageInfo *FindPageInfo(const QString &section)
{
    for (const TPageInfo &p : PageRegistry()) {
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
    for (const TPageInfo &p : PageRegistry())
        sections << p.Section << p.Extra;
    return sections;
}
