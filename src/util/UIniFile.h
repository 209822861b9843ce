#pragma once
// The in-memory INI document used for configuration documents and the application settings.
// Our own small class rather than QSettings, because QSettings rewrites keys and values.
//
// Behaviour:
// - Sections and keys are found without regard to letter case; their order is kept, and a
//   section or key the program does not know survives a read/write round trip.
// - Parsing: "[name]" starts a section (the name trimmed); "key=value" adds a key to the current
//   section, the key trimmed, the value the text after the first "=" exactly as it stands.
//   Blank lines, comments (";"), lines without "=", lines with an empty key and keys before any
//   section are skipped. A key that appears twice in one section is kept (and written back), but
//   reads and writes see its first occurrence. A section that appears twice is merged into the
//   first one.
//   The value is kept as it stands (blanks included), so a text such as a blank suffix survives;
//   ReadInteger and ReadBool ignore surrounding blanks.
// - Serialising: "[Section]" then its "key=value" lines; one empty line after every section
//   except the last.
// - Writing an existing key keeps its position and its original spelling; writing to a missing
//   section appends the section at the end, a missing key at the end of its section.
// - Section and key names are printable ASCII, when they are parsed as when they are written:
//   they are trimmed, every control character in them (C0, DEL, C1) becomes a blank and
//   every other character beyond ASCII a "?". CR/LF inside values are written as blanks; other
//   characters of a value stay as they are. So what is written reads back the same after a
//   round trip through text, a value can never start a line of its own, and a document never
//   holds a name that looks like random bytes. Keys must not contain "=".
// - ReadInteger accepts decimal and the hex forms "$1F", "0x1F", "0X1F" (with an optional
//   leading "+" or "-"), surrounding blanks allowed. Hex covers the 32 bits ("$FFFFFFFF" reads
//   -1, as a value written from an unsigned field comes back); a decimal outside the int range,
//   a hex value above 32 bits or any other text gives the default.
// - ReadBool is ReadInteger(...) != 0; WriteBool writes "1" or "0".
// - Lookups go through a per-section hash index, so large documents stay linear.
#include <QHash>
#include <QString>
#include <QStringList>

class TMemIniFile {
public:
    TMemIniFile() = default;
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

    // The whole document as one text: GetStrings joined with "\n", with a final "\n".
    QString Text() const;
    // Splits at CR LF, LF or CR and parses (SetStrings).
    void SetText(const QString &text);

    // The integer reading of ReadInteger, for callers that hold a value text of their own.
    static bool ParseInteger(const QString &text, int &value);

private:
    struct TEntry {
        QString Key;
        QString Value;
    };
    struct TSection {
        QString Name;
        QList<TEntry> Entries;
        QHash<QString, int> Index;  // folded key -> position of its first entry
        void Reindex();
    };
    const TSection *FindSection(const QString &section) const;
    TSection &FindOrAddSection(const QString &section);
    void ReindexSections();

    QList<TSection> FSections;
    QHash<QString, int> FIndex;  // folded section name -> position in FSections
};
