#pragma once
// The configuration categories of the tool, in category order: what each one is called, the
// section it keeps in a document (and the sections it writes besides), and the bits of the
// shared 13.56 MHz byte it owns. Whoever needs to know which pages exist walks this table.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

struct TPageInfo {
    int Category;          // index in the category list (1 to 12)
    QString Caption;       // caption of the category ("OTHER ID TYPES")
    QString Section;       // component name, the page's section in a document ("FrameLowFreq")
    QStringList Extra;     // further sections the page writes ("FrameWiegand", "CustCodes", ...)
    uint8_t SharedHFBits;  // bits of the "0420" byte the page owns
};

// The twelve configuration categories, in category order.
const QList<TPageInfo> &PageRegistry();

// The entry whose section (or one of whose further sections) is `section` (letter case
// ignored); null when no page writes it.
const TPageInfo *FindPageInfo(const QString &section);

// Every section a configuration document may hold.
QStringList DocumentSections();
