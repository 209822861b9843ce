#pragma once
// The configuration categories of the tool, in category order: what each one is called, the
// section it keeps in a document (and the sections it writes besides), and the bits of the
// shared 13.56 MHz byte it owns. Whoever needs to know which pages exist walks this table.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class TConfigModel;

struct TPageInfo {
    int Category;           // index in the category list (1 to 12)
    QString Caption;        // caption of the category ("OTHER ID TYPES")
    QString Section;        // component name, the page's section in a document ("FrameLowFreq")
    QStringList Extra;      // further sections the page writes ("FrameWiegand", "CustCodes", ...)
    uint8_t SharedHFBits;   // bits of the "0420" byte the page owns
    uint8_t DefaultHFBits;  // of those, the ones on by default
    bool SharedHFOnlyZenta; // the page reads and writes "0420" only for a ZENTA reader
    // The page's model; null while the tool does not have the page (a placeholder stands in).
    std::unique_ptr<TConfigModel> (*Create)();
};

// The twelve configuration categories, in category order.
const QList<TPageInfo> &PageRegistry();

// The entry whose section (or one of whose further sections) is `section` (letter case
// ignored); null when no page writes it.
const TPageInfo *FindPageInfo(const QString &section);

// Every section a configuration document may hold.
QStringList DocumentSections();

// The model of a category: the page's own, or the placeholder that passes its share of the
// shared byte through (TPlaceholderConfig).
std::unique_ptr<TConfigModel> CreatePageModel(const TPageInfo &info);
// The registry entry of the application settings page (it takes the password notice).
const TPageInfo &SettingsPageInfo();
