/*
 * Builds the catalogue of firmware images from a folder's manifest, turns it into the firmware
 * page's drop-down items for one reader type, and guesses a firmware file on disk. FromFolder
 * fills the six entries, then derives the "NNN=" item texts and the recommended version per reader
 * type. TDfuList::Refresh filters those texts by EntriesForType and records in MyEditSelectIndexes
 * where each entry landed; SelectedEntry reads the entry back from the prefix. The built-in
 * catalogue is made once and serves every list that has no catalogue of its own. GuessFirmwareFile
 * searches the current file's folder, then the program folder, with the pattern
 * FirmwareFilePattern gives.
 */
#include "firmware/UFirmwareList.h"

#include "firmware/UDFU.h"
#include "util/UTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

// ---------------------------------------------------------------- catalogue

const TFirmwareCatalog &TFirmwareCatalog::Builtin()
{
    // A function-local static: the resource folder is read once, on the first call, and every
    // later caller shares that result.
    static const TFirmwareCatalog catalog = FromFolder(QStringLiteral(":/firmware"));
    return catalog;
}

TFirmwareCatalog TFirmwareCatalog::FromFolder(const QString &folder)
{
    TFirmwareCatalog c;
    QFile f(folder + QStringLiteral("/manifest.txt"));
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        // A row is an entry number, a resource name, a version text and a label that may contain
        // blanks, with outer blanks ignored. "2 NAME 0x0174 ZENTA reader" gives entry 2, label
        // "ZENTA reader"; a row with fewer than four fields does not match and is skipped.
        static const QRegularExpression row(QStringLiteral("^\\s*(\\d+)\\s+(\\S+)\\s+(\\S+)\\s+(.*\\S)\\s*$"));
        for (const QString &line : lines) {
            if (line.trimmed().startsWith(QLatin1Char('#')))
                continue;
            const QRegularExpressionMatch m = row.match(line);
            if (!m.hasMatch())
                continue;
            const int entry = m.captured(1).toInt();
            // Only entries 0 to DFU_ENTRY_COUNT-1 have a slot; other numbers are dropped rather
            // than indexing past the array.
            if (entry < 0 || entry >= DFU_ENTRY_COUNT)
                continue;
            TFirmwareEntry &e = c.Entries[size_t(entry)];
            e.ResourceName = m.captured(2);
            e.VersionText = m.captured(3);
            e.Label = m.captured(4);
            e.Path = folder + QLatin1Char('/') + e.ResourceName + QStringLiteral(".qfw");
            int version = 0;
            // Only an image that is there can be recommended or chosen.
            if (TryStrToInt(e.VersionText, version) && version > 0 && QFileInfo::exists(e.Path))
                e.Version = version;
        }
    }
    // MyFirmwareResource gets all six names, empty ones included, so a name's position stays its
    // entry number.
    for (int i = 0; i < DFU_ENTRY_COUNT; ++i) {
        const TFirmwareEntry &e = c.Entries[size_t(i)];
        c.MyFirmwareResource << e.ResourceName;
        // The prefix is the entry number, not the position in this list: with an image left
        // out, a position would make the list choose the image after it.
        if (e.Version > 0)
            c.MyEditSelectFile << QString::asprintf("%03d=", i) + e.Label + QLatin1Char(' ') + VersionText(e.Version);
    }
    // Reader types whose embedded entry is -1 or not carried get 0, which means the tool has
    // nothing to recommend for them.
    for (int t = 0; t < DFU_TYPE_COUNT; ++t) {
        const int entry = EmbeddedEntryOf(uint8_t(t));
        c.RecommendedFirmware[size_t(t)] = entry >= 0 ? c.Entries[size_t(entry)].Version : 0;
    }
    return c;
}

// The bounds check lets any int be passed; Version is above 0 only when FromFolder found the file.
bool TFirmwareCatalog::Carries(int entry) const
{
    return entry >= 0 && entry < DFU_ENTRY_COUNT && Entries[size_t(entry)].Version > 0;
}

bool TFirmwareCatalog::ImageText(int entry, QString &text) const
{
    return Carries(entry) && ReadFirmwareText(Entries[size_t(entry)].Path, text);
}

QList<int> EntriesForType(uint8_t readerType)
{
    switch (readerType) {
    case 1: case 2: return {2, 3};
    case 3: case 4: return {4, 5};
    case 9: case 10: return {0, 1};
    default: return {0, 1, 2, 3, 4, 5};
    }
}

// ---------------------------------------------------------------- the list

const QString TDfuList::BrowseItem = QStringLiteral("Browse for other firmware file");

TDfuList::TDfuList(const TFirmwareCatalog *catalog) : FCatalog(catalog) {}

const TFirmwareCatalog &TDfuList::Catalog() const { return FCatalog ? *FCatalog : TFirmwareCatalog::Builtin(); }

// A rebuild happens only when the reader type changes; SetCatalog sets PreviousModel to -1 to
// force one. Example: type 9 offers entries {0,1}; with only entry 1 carried, Items becomes
// ["001=…", BrowseItem] and MyEditSelectIndexes[1] = 0.
bool TDfuList::Refresh(uint8_t readerType, bool autoselect)
{
    bool rebuilt = false;
    if (int(readerType) != PreviousModel) {
        Items.clear();
        MyEditSelectIndexes.fill(-1);
        const TFirmwareCatalog &c = Catalog();
        for (int entry : EntriesForType(readerType)) {
            const QString prefix = QString::asprintf("%03d=", entry);
            for (const QString &text : c.MyEditSelectFile) {
                if (text.startsWith(prefix)) {
                    MyEditSelectIndexes[size_t(entry)] = int(Items.size());
                    Items << text;
                }
            }
        }
        // The browse item always goes last, which is what BrowseSelected tests for.
        Items << BrowseItem;
        // A cleared list has no selection until the reader type's own entry is chosen.
        ItemIndex = -1;
        autoselect = true;
        rebuilt = true;
    }
    // When the type's embedded entry is not listed, ItemIndex keeps its old value, which is -1
    // right after a rebuild.
    if (autoselect) {
        const int entry = EmbeddedEntryOf(readerType);
        if (entry >= 0 && MyEditSelectIndexes[size_t(entry)] >= 0)
            ItemIndex = MyEditSelectIndexes[size_t(entry)];
    }
    PreviousModel = readerType;
    return rebuilt;
}

QString TDfuList::DisplayText(const QString &item)
{
    // The browse item has no "=", so it shows whole.
    const int eq = int(item.indexOf(QLatin1Char('=')));
    return eq >= 0 ? item.mid(eq + 1) : item;
}

int TDfuList::SelectedEntry() const
{
    if (ItemIndex < 0 || ItemIndex >= Items.size())
        return -1;
    bool ok = false;
    // "002=…" gives 2; the browse item's first three letters do not parse, so it yields -1.
    const int n = Items.at(ItemIndex).left(3).toInt(&ok);
    return ok && n >= 0 && n < DFU_ENTRY_COUNT ? n : -1;
}

// ---------------------------------------------------------------- file name guess

QString FirmwareFilePattern(const QString &current, uint8_t readerType, bool connected)
{
    if (connected) {
        switch (readerType) {
        case 1: return QStringLiteral("VOSK_v???.qfw");
        case 2: return QStringLiteral("VoskOSDP_v???.qfw");
        case 3: return QStringLiteral("VoskSmart_v???.qfw");
        case 4: return QStringLiteral("VoskSmartOSDP_v???.qfw");
        case 9: return QStringLiteral("ZENTA_v???.qfw");
        case 10: return QStringLiteral("ZENTAOSDP_v???.qfw");
        default: return QStringLiteral("*.qfw");
        }
    }
    QString name = QFileInfo(current).fileName();
    if (!name.startsWith(QLatin1String("Vosk")) && !name.startsWith(QLatin1String("ZENTA")))
        return QString();
    const int v = int(name.indexOf(QLatin1String("_v")));
    if (v < 0 || name.size() < v + 2 + 3)
        return QString();
    name.replace(v + 2, 3, QStringLiteral("???"));
    return name;
}

QString GuessFirmwareFile(const QString &current, uint8_t readerType, bool connected, const QString &programDir)
{
    // An existing file is kept as chosen, with no search.
    if (!current.isEmpty() && QFileInfo(current).isFile())
        return current;
    const QString folder = current.isEmpty() ? programDir : QFileInfo(current).path();
    const QString pattern = FirmwareFilePattern(current, readerType, connected);
    auto withSlash = [](const QString &dir) { return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/'); };
    if (!pattern.isEmpty()) {
        for (const QString &dir : {folder, programDir}) {
            if (dir.isEmpty())
                continue;
            // When the program folder is the same directory as the current one, it is not searched
            // a second time.
            if (dir != folder && QDir(dir) == QDir(folder))
                break;
            // The list is sorted by name, so the alphabetically first match is returned.
            const QStringList found = QDir(dir).entryList({pattern}, QDir::Files, QDir::Name);
            if (!found.isEmpty())
                return withSlash(dir) + found.first();
            if (dir != folder)
                break;
        }
    }
    // With no match, the folder with a trailing slash is returned; when there is no folder at all,
    // current comes back unchanged.
    return folder.isEmpty() ? current : withSlash(folder);
}
