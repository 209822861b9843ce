// The INI document: any text parses; what it writes reads back the same; reads and writes of
// every section and key found stay consistent.
#include "FuzzCommon.h"

#include "util/UIniFile.h"
#include "util/UWin1252.h"

#include <QRegularExpression>

namespace {

// Names are trimmed the way the document does it: every character up to the blank goes.
QString TrimNames(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FromWin1252(FuzzBytes(data, size));
    TMemIniFile ini;
    ini.SetText(text);

    // Serialising is stable: the text written parses to a document that writes the same text.
    const QString once = ini.Text();
    TMemIniFile again;
    again.SetText(once);
    FUZZ_CHECK(again.Text() == once, once);

    const QStringList sections = ini.ReadSections();
    for (const QString &section : sections) {
        FUZZ_CHECK(ini.SectionExists(section), section);
        const QStringList keys = ini.ReadSection(section);
        for (const QString &key : keys) {
            FUZZ_CHECK(ini.ValueExists(section, key), section + QLatin1Char('/') + key);
            const QString value = ini.ReadString(section, key, QStringLiteral("\x01"));
            FUZZ_CHECK(again.ReadString(section, key, QStringLiteral("\x01")) == value, key);
            int parsed = 0;
            const bool isInt = TMemIniFile::ParseInteger(value, parsed);
            FUZZ_CHECK(ini.ReadInteger(section, key, 12345) == (isInt ? parsed : 12345), value);
            (void)ini.ReadBool(section, key, false);
        }
    }

    // Writing what was read (and values made of the text itself) reads back as written, with
    // line breaks turned into blanks.
    static const QRegularExpression notInSection(QStringLiteral("[^\\x20-\\x7E]|[\\[\\]]"));
    static const QRegularExpression notInKey(QStringLiteral("[^\\x20-\\x7E]|[\\[\\]=]"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i + 2 < lines.size() && i < 30; i += 3) {
        // Section and key names are the program's own words: printable ASCII (the document
        // turns anything else in a name into a blank or "?"), no brackets, no "=", not starting
        // like a comment. Values are anything a person or a reader gives.
        const QString section = TrimNames(QString(lines[i]).remove(notInSection));
        const QString key = TrimNames(QString(lines[i + 1]).remove(notInKey));
        if (section.isEmpty() || key.isEmpty() || key.startsWith(QLatin1Char(';')))
            continue;
        QString value = lines[i + 2];
        ini.WriteString(section, key, value);
        value.replace(QLatin1Char('\r'), QLatin1Char(' '));
        FUZZ_CHECK(ini.ReadString(section, key, QString()) == value, section + QLatin1Char('/') + key + QLatin1Char('=') + value);
        TMemIniFile reread;
        reread.SetText(ini.Text());
        FUZZ_CHECK(reread.ReadString(section, key, QString()) == value, section + QLatin1Char('/') + key + QLatin1Char('=') + value);
    }
    if (!sections.isEmpty()) {
        ini.EraseSection(sections.first());
        FUZZ_CHECK(!ini.SectionExists(sections.first()), sections.first());
    }
    return 0;
}
