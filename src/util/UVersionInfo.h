#pragma once
// The program's own version information: company, product, versions and copyright. On this
// platform there is no version resource in the executable; the build supplies the values
// (util/UBuildInfo.h, filled from the top CMakeLists.txt), so caption, settings folder and
// update check all agree with the version that was built.
#include <QHash>
#include <QString>
#include <cstdint>

class TVersionInfo {
public:
    TVersionInfo();                  // presets LanguageID, then OpenFile
    ~TVersionInfo() = default;

    // (Re)loads the version data; afterwards every known key reads its value.
    void OpenFile();
    // Drops the version data: every key then reads as empty until OpenFile.
    void Close();
    // The value of a version key ("CompanyName", "ProductVersion", ...), letter case ignored;
    // empty when the key is unknown or no data is loaded.
    QString GetKey(const QString &KName) const;

    uint32_t LanguageID() const { return FLanguageID; }
    void SetLanguageID(uint32_t id) { FLanguageID = id; }  // kept for callers; not used for look-ups
    QString FileName() const { return FFileName; }
    int InfoSize() const { return FInfoSize; }

    QString CompanyName() const { return GetIndexedKey(1); }
    QString FileDescription() const { return GetIndexedKey(2); }
    QString FileVersion() const { return GetIndexedKey(3); }
    QString InternalName() const { return GetIndexedKey(4); }
    QString LegalCopyRight() const { return GetIndexedKey(5); }
    QString OriginalFileName() const { return GetIndexedKey(6); }
    QString ProductName() const { return GetIndexedKey(7); }
    QString ProductVersion() const { return GetIndexedKey(8); }

    // Index 1..8 as the properties above; empty for any other index.
    QString GetIndexedKey(int index) const;

private:
    QString FFileName;
    uint32_t FLanguageID = 0x040904E4;
    QHash<QString, QString> FInfo;   // folded key name -> value
    int FInfoSize = 0;               // 0 = no version data
};
