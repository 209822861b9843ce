#include "util/UIniFile.h"
#include "util/UTools.h"

#include <algorithm>
#include <cstdint>

namespace {

bool IsBlank(QChar c) { return c.unicode() <= 0x20; }

// Trim the way the original platform trimmed: every character up to the blank counts.
QString TrimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

// A line break inside a name or value would start a line of its own in the text and could
// fake a section or key; it is kept as a blank instead.
QString NoLineBreaks(const QString &s)
{
    if (!s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('\n')))
        return s;
    QString out = s;
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

// A section or key name is printable ASCII: a control character (C0, DEL, C1) becomes a blank,
// any other character a "?". Random bytes in a damaged document show up as such characters
// in its names, so a document is refused for them; the names this class writes must
// therefore never hold one, whatever text they came from.
QString PrintableName(const QString &s)
{
    auto printable = [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; };
    if (std::all_of(s.cbegin(), s.cend(), printable))
        return s;
    QString out = s;
    for (QChar &c : out)
        if (!printable(c))
            c = (c.unicode() < 0x20 || c.unicode() <= 0x9F) ? QLatin1Char(' ') : QLatin1Char('?');
    return out;
}

QString CleanName(const QString &s) { return TrimBlanks(PrintableName(s)); }
QString Fold(const QString &name) { return name.toCaseFolded(); }

} // namespace

void TMemIniFile::TSection::Reindex()
{
    Index.clear();
    Index.reserve(Entries.size());
    // Backwards, so that of two equal keys the first occurrence is the one found.
    for (int i = int(Entries.size()) - 1; i >= 0; --i)
        Index.insert(Fold(Entries[i].Key), i);
}

void TMemIniFile::ReindexSections()
{
    FIndex.clear();
    for (int i = 0; i < FSections.size(); ++i)
        FIndex.insert(Fold(FSections[i].Name), i);
}

const TMemIniFile::TSection *TMemIniFile::FindSection(const QString &section) const
{
    const auto it = FIndex.constFind(Fold(CleanName(section)));
    return it == FIndex.constEnd() ? nullptr : &FSections[it.value()];
}

TMemIniFile::TSection &TMemIniFile::FindOrAddSection(const QString &section)
{
    const QString name = CleanName(section);
    const QString folded = Fold(name);
    const auto it = FIndex.constFind(folded);
    if (it != FIndex.constEnd())
        return FSections[it.value()];
    FSections.append(TSection{name, {}, {}});
    FIndex.insert(folded, int(FSections.size()) - 1);
    return FSections.last();
}

void TMemIniFile::Clear()
{
    FSections.clear();
    FIndex.clear();
}

void TMemIniFile::SetStrings(const QStringList &lines)
{
    Clear();
    TSection *current = nullptr;
    auto parseLine = [&](const QString &raw) {
        // Comment, section or key is decided on the line as its names will be written, so
        // that a name with a control character (written as a blank) cannot turn into a
        // comment or a section when the document is saved and read again.
        const QString line = TrimBlanks(PrintableName(raw));
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            return;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')) && line.size() >= 2) {
            current = &FindOrAddSection(line.mid(1, line.size() - 2));
            return;
        }
        if (!current)
            return;  // a key before any section belongs nowhere
        const qsizetype eq = raw.indexOf(QLatin1Char('='));
        if (eq < 0)
            return;
        const QString key = CleanName(raw.left(eq));
        if (key.isEmpty())
            return;
        QString value = raw.mid(eq + 1);
        if (value.endsWith(QLatin1Char('\r')))
            value.chop(1);
        const QString folded = Fold(key);
        current->Entries.append(TEntry{key, value});
        if (!current->Index.contains(folded))
            current->Index.insert(folded, int(current->Entries.size()) - 1);
    };
    for (const QString &line : lines) {
        // A caller may hand over a whole text as one entry; treat its lines one by one.
        if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r'))) {
            QString text = line;
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            for (const QString &part : text.split(QLatin1Char('\n')))
                parseLine(part);
        } else {
            parseLine(line);
        }
    }
}

QStringList TMemIniFile::GetStrings() const
{
    QStringList out;
    for (int i = 0; i < FSections.size(); ++i) {
        if (i > 0)
            out.append(QString());
        const TSection &s = FSections[i];
        out.append(QLatin1Char('[') + s.Name + QLatin1Char(']'));
        for (const TEntry &e : s.Entries)
            out.append(e.Key + QLatin1Char('=') + e.Value);
    }
    return out;
}

QString TMemIniFile::Text() const
{
    const QStringList lines = GetStrings();
    if (lines.isEmpty())
        return QString();
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void TMemIniFile::SetText(const QString &text)
{
    SetStrings(QStringList{text});
}

QStringList TMemIniFile::ReadSections() const
{
    QStringList out;
    out.reserve(FSections.size());
    for (const TSection &s : FSections)
        out.append(s.Name);
    return out;
}

QStringList TMemIniFile::ReadSection(const QString &section) const
{
    QStringList out;
    if (const TSection *s = FindSection(section)) {
        out.reserve(s->Entries.size());
        for (const TEntry &e : s->Entries)
            out.append(e.Key);
    }
    return out;
}

QString TMemIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const TSection *s = FindSection(section);
    if (!s)
        return def;
    const auto it = s->Index.constFind(Fold(CleanName(key)));
    return it == s->Index.constEnd() ? def : s->Entries[it.value()].Value;
}

bool TMemIniFile::ParseInteger(const QString &text, int &value)
{
    return TryStrToInt(TrimBlanks(text), value);
}

int TMemIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    const TSection *s = FindSection(section);
    if (!s)
        return def;
    const auto it = s->Index.constFind(Fold(CleanName(key)));
    if (it == s->Index.constEnd())
        return def;
    int value = 0;
    return ParseInteger(s->Entries[it.value()].Value, value) ? value : def;
}

bool TMemIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TMemIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const QString name = CleanName(key);
    if (name.isEmpty())
        return;  // a key without a name could not be read back
    TSection &s = FindOrAddSection(section);
    const QString folded = Fold(name);
    const QString clean = NoLineBreaks(value);
    const auto it = s.Index.constFind(folded);
    if (it != s.Index.constEnd()) {
        s.Entries[it.value()].Value = clean;
        return;
    }
    s.Entries.append(TEntry{name, clean});
    s.Index.insert(folded, int(s.Entries.size()) - 1);
}

void TMemIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TMemIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMemIniFile::EraseSection(const QString &section)
{
    const auto it = FIndex.constFind(Fold(CleanName(section)));
    if (it == FIndex.constEnd())
        return;
    FSections.removeAt(it.value());
    ReindexSections();
}

void TMemIniFile::DeleteKey(const QString &section, const QString &key)
{
    const auto sit = FIndex.constFind(Fold(CleanName(section)));
    if (sit == FIndex.constEnd())
        return;
    TSection &s = FSections[sit.value()];
    const auto it = s.Index.constFind(Fold(CleanName(key)));
    if (it == s.Index.constEnd())
        return;
    s.Entries.removeAt(it.value());
    s.Reindex();
}

bool TMemIniFile::SectionExists(const QString &section) const
{
    return FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(const QString &section, const QString &key) const
{
    const TSection *s = FindSection(section);
    return s && s->Index.contains(Fold(CleanName(key)));
}
