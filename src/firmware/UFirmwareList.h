#pragma once
// The firmware images the tool carries (a manifest and the .qfw files beside it), the table of
// their versions by reader type that the main window recommends updates with, the drop-down
// list of the firmware page as the reader type allows it, and the guess of a firmware file
// name on disk. No widgets: the page shows what this holds.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

constexpr int DFU_ENTRY_COUNT = 6;
constexpr int DFU_TYPE_COUNT = 11;  // reader types 0..10

struct TFirmwareEntry {
    QString ResourceName;  // e.g. FIRMWARE_QFWFILE_ZENTA
    QString Label;
    QString VersionText;   // as the manifest writes it, e.g. "0x0174"
    int Version = 0;       // 0 = not carried
    QString Path;          // where the image's text is read from
};

class TFirmwareCatalog {
public:
    // The images built into the program (resource folder ":/firmware").
    static const TFirmwareCatalog &Builtin();
    // Reads `folder`/manifest.txt; an entry counts when its NAME.qfw stands in `folder` and its
    // version is a number above 0. A missing manifest gives an empty catalogue.
    static TFirmwareCatalog FromFolder(const QString &folder);

    std::array<TFirmwareEntry, DFU_ENTRY_COUNT> Entries;
    // The resource names in entry order.
    QStringList MyFirmwareResource;
    // One text per carried entry: "NNN=" (the entry number), the label, a blank, "v1.74".
    QStringList MyEditSelectFile;
    // The version of the image each reader type uses, 0 where the tool carries none.
    std::array<int, DFU_TYPE_COUNT> RecommendedFirmware = {};

    bool Carries(int entry) const;
    // The image text of a carried entry; false when it cannot be read.
    bool ImageText(int entry, QString &text) const;
};

// The entries the firmware list offers for a reader type (types 1/2: DX, 3/4: Smart, 9/10:
// ZENTA, any other: all).
QList<int> EntriesForType(uint8_t readerType);

// The drop-down list of the firmware page.
class TDfuList {
public:
    static const QString BrowseItem;  // "Browse for other firmware file"

    explicit TDfuList(const TFirmwareCatalog *catalog = nullptr);
    const TFirmwareCatalog &Catalog() const;
    void SetCatalog(const TFirmwareCatalog *catalog) { FCatalog = catalog; PreviousModel = -1; }

    // Steps 1 and 2 of refreshing the page: a new reader type rebuilds the items (and selects
    // as with `autoselect`); with `autoselect` the type's own entry is selected when listed.
    // True when the items were rebuilt.
    bool Refresh(uint8_t readerType, bool autoselect);

    int PreviousModel = -1;
    QStringList Items;          // the texts with their "NNN=" prefix, the browse item last
    std::array<int, DFU_ENTRY_COUNT> MyEditSelectIndexes = {-1, -1, -1, -1, -1, -1};
    int ItemIndex = -1;         // the selected item, -1 = none

    // What an item shows: the text after its "=".
    static QString DisplayText(const QString &item);
    // The embedded entry the selected item stands for, -1 for the browse item or none.
    int SelectedEntry() const;
    bool BrowseSelected() const { return ItemIndex >= 0 && ItemIndex == Items.size() - 1; }

private:
    const TFirmwareCatalog *FCatalog = nullptr;
};

// The name pattern of a reader type's firmware files ("ZENTA_v???.qfw"), or, when not
// connected, the pattern made from `current` ("Vosk..."/"ZENTA..." with "_v" and three more
// characters); empty when there is none.
QString FirmwareFilePattern(const QString &current, uint8_t readerType, bool connected);
// Step 3 of refreshing the page: when `current` does not exist, the first file in its folder
// (then in `programDir`) that matches the pattern, or the folder alone when none does.
// Returns `current` unchanged when it exists.
QString GuessFirmwareFile(const QString &current, uint8_t readerType, bool connected, const QString &programDir);
