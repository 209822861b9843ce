#pragma once
// The in-memory INI document used for configuration documents and the application settings.
// Our own small class rather than QSettings, because QSettings rewrites keys and values.
//
// Behaviour:
// - Sections and keys are found without regard to letter case; their order is kept, and a
//   section or key the program does not know survives a read/write round trip.
// - Parsing: "[name]" starts a section (the name trimmed); "key=value" adds a key to the current
//   section, the key trimmed, the value the text after the first "=" exactly as it stands.
//   Blank lines, comments (";" or "#"), lines without "=" and keys before any section are skipped.
//   A key that appears twice in one section keeps its first value, like the lookup of the
//   original platform (the first match wins).
// - Serialising: "[Section]" then its "key=value" lines; one empty line after every section
//   except the last.
// - Writing an existing key keeps its position and its original spelling; writing to a missing
//   section appends the section at the end, a missing key at the end of its section.
// - ReadInteger accepts decimal and the hex forms "$1F", "0x1F", "0X1F" (with an optional
//   leading "-"), surrounding blanks allowed; anything else or out of int range gives the default.
// - ReadBool is ReadInteger(...) != 0; WriteBool writes "1" or "0".
// - Lookups go through a per-section hash index, so large documents stay linear.
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TMemIniFile {
public:
    TMemIniFile() = default;
    TMemIniFile(const TMemIniFile &other);
    TMemIniFile &operator=(const TMemIniFile &other);
    TMemIniFile(TMemIniFile &&) noexcept = default;
    TMemIniFile &operator=(TMemIniFile &&) noexcept = default;
    ~TMemIniFile();

    void SetStrings(const QStringList &lines);   // parse (replaces the whole content)
    QStringList GetStrings() const;              // serialise
    void Clear();
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const;       // key names in order
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &key);
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;

    // The whole text of the document (GetStrings joined with "\n", ending with "\n").
    QString Text() const;
    void SetText(const QString &text);           // splits at CR LF, LF or CR and parses

private:
    struct Section;
    Section *find(const QString &section) const;
    Section &findOrAdd(const QString &section);
    void rebuildIndex();

    std::vector<std::unique_ptr<Section>> FSections;
    QHash<QString, int> FIndex;  // lower-case section name -> position in FSections
};
