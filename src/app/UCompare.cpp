/*
 * Turns configurations into comparable sides and reports how they differ, without any window. A
 * side is an INI image that the pages write through SaveConfig: either a document loaded over the
 * defaults into headless pages, or a reader read through a short-lived session whose replies,
 * prompts and edit flag are redirected and then put back. CompareConfigs and both summaries walk
 * the page registry in order, then each page's own section and its extra sections, then the keys
 * with declared fields first. Every value is formatted by Shown from field specs that are cached
 * once per page category.
 */
#include "app/UCompare.h"

#include "app/UConfigFlows.h"
#include "app/UDocuments.h"
#include "app/UHeadlessPages.h"
#include "pages/UCompositeModel.h"
#include "pages/UConfigModel.h"
#include "pages/UMyFrame.h"
#include "pages/UPageRegistry.h"
#include "link/UComm.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"

#include <QDir>
#include <QHash>
#include <algorithm>
#include <memory>
#include <optional>

namespace {

// The sections of a page: its own first, then the further ones it writes.
QStringList PageSections(const TPageInfo &info) { return QStringList{info.Section} + info.Extra; }

// Case-insensitive: keys {"A"} plus {"a","B"} gives {"A","B"}. The first spelling and the order of
// first appearance are kept.
void AppendUnique(QStringList &keys, const QStringList &more)
{
    for (const QString &k : more)
        if (!keys.contains(k, Qt::CaseInsensitive))
            keys << k;
}

// The keys of `section` on either side, the page's declared fields first in their order.
QStringList SectionKeys(const QList<TFieldSpec> &fields, const QString &section, const TMemIniFile &a,
                        const TMemIniFile *b)
{
    // Declared fields come first, and only when either side holds them. Then come a's remaining
    // keys, then b's. A declared field that neither side has is not listed.
    QStringList keys;
    for (const TFieldSpec &f : fields)
            if (a.ValueExists(section, f.Key) || (b && b->ValueExists(section, f.Key)))
                AppendUnique(keys, {f.Key});
    AppendUnique(keys, a.ReadSection(section));
    if (b)
        AppendUnique(keys, b->ReadSection(section));
    return keys;
}

// The first declaration whose key matches without case. nullopt makes Shown use its generic
// formatting and makes FieldCaption fall back to the key.
std::optional<TFieldSpec> FieldOf(const QList<TFieldSpec> &fields, const QString &key)
{
    for (const TFieldSpec &f : fields)
        if (f.Key.compare(key, Qt::CaseInsensitive) == 0)
            return f;
    return std::nullopt;
}

// Without a declared caption, a key in the page's own section is shown bare, and a key in an extra
// section is qualified. Key "Baud" in extra section "Serial" shows as "Serial/Baud".
QString FieldCaption(const std::optional<TFieldSpec> &decl, const QString &section, const TPageInfo &info,
                     const QString &key)
{
    if (decl && !decl->Caption.isEmpty())
        return decl->Caption;
    return section.compare(info.Section, Qt::CaseInsensitive) == 0 ? key : section + QLatin1Char('/') + key;
}

// Any key containing "password" in any case counts, for example "UnlockPassword".
bool IsSecret(const QString &key) { return key.contains(QLatin1String("password"), Qt::CaseInsensitive); }

QString Shown(const std::optional<TFieldSpec> &decl, const QString &key, const QString &stored, bool present)
{
    if (!present)
        return QStringLiteral("(none)");
    // A comparison is printed and shown on screens: a password stays out of it.
    if (IsSecret(key))
        return stored.isEmpty() ? QStringLiteral("(none)") : QStringLiteral("(set)");
    // The parse runs before the kind is known, because both the Integer case and the undeclared
    // case depend on it.
    int v = 0;
    const bool number = TMemIniFile::ParseInteger(stored.trimmed(), v);
    if (decl) {
        switch (decl->Kind) {
        // An Integer that does not parse breaks out of the switch and is quoted at the end, like
        // Text.
        case TFieldSpec::Integer:
            if (!number)
                break;
            // A full 32-bit range marks a switch, so "1" shows as "on". For other ranges, v=26
            // with Min 0, no Low/High and Max 255 gives "26 (0x1A)". With Max 1000 it gives "26
            // (0x001A)". A value below 10 stays decimal only.
            if (decl->Min == INT32_MIN && decl->Max == INT32_MAX)
                return v != 0 ? QStringLiteral("on") : QStringLiteral("off");
            // Option bytes and codes are read in hex; a spin box or a small number in decimal.
            if (v >= 10 && decl->Min >= 0 && decl->Low == INT32_MIN && decl->High == INT32_MAX)
                return QStringLiteral("%1 (0x%2)").arg(v).arg(QString::number(v, 16).toUpper(),
                                                                decl->Max > 0xFF ? 4 : 2, QLatin1Char('0'));
            return QString::number(v);
        case TFieldSpec::Hex:
            return stored.isEmpty() ? QStringLiteral("(empty)") : stored.toUpper();
        case TFieldSpec::Text:
            break;
        }
    } else if (number) {
        // An undeclared number is shown trimmed and unquoted; any other undeclared value is quoted
        // below.
        return stored.trimmed();
    }
    return QLatin1Char('"') + stored + QLatin1Char('"');
}

// The declared fields of every registry page by section (an inner page of a composite page
// declares those of its own section), made once.
using TSectionFields = QHash<QString, QList<TFieldSpec>>;
// The cache is keyed by category and filled on first use. Section names are stored in lower case
// so that FieldsOf matches sections regardless of case.
const TSectionFields &DeclaredFields(const TPageInfo &info)
{
    static QHash<int, TSectionFields> cache;
    auto it = cache.find(info.Category);
    if (it == cache.end()) {
        TSectionFields fields;
        // The model exists only to read its field lists and is destroyed at the end of this block.
        const std::unique_ptr<TConfigModel> model = CreatePageModel(info);
        fields.insert(info.Section.toLower(), model->Fields());
        // Each inner page's fields are filed under its component name, so an inner section finds
        // its own declarations.
        if (const auto *composite = dynamic_cast<const TCompositeModel *>(model.get()))
            for (int i = 0; i < composite->InnerCount(); ++i)
                fields.insert(composite->Inner(i).ComponentName().toLower(), composite->Inner(i).Fields());
        it = cache.insert(info.Category, fields);
    }
    return *it;
}

QList<TFieldSpec> FieldsOf(const TPageInfo &info, const QString &section)
{
    // A section with no declared fields yields an empty list. Its keys are then shown with the
    // generic formatting.
    return DeclaredFields(info).value(section.toLower());
}

} // namespace

TConfigSide ConfigSideFromPages(const QString &name, const QList<IMyFrame *> &pages, const QStringList &missing)
{
    TConfigSide side;
    side.Name = name;
    side.Missing = missing;
    // Each page writes its section(s) in page order; a page writing a key that an earlier page
    // wrote overwrites it.
    for (IMyFrame *f : pages)
        f->SaveConfig(side.Ini);
    return side;
}

namespace {

// Every prompt as the program's own, except the information that a read is done.
class TQuietReadPrompts : public IPrompts {
public:
    // All calls are forwarded to the outer prompts except Information messages, which are answered
    // mrOk without being shown.
    explicit TQuietReadPrompts(IPrompts &outer) : FOuter(outer) {}
    int MessageDlg(const QString &text, TMsgType type, int buttons, const QString &caption) override
    {
        return type == TMsgType::Information ? mrOk : FOuter.MessageDlg(text, type, buttons, caption);
    }
    bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool masked) override
    {
        return FOuter.InputQuery(caption, prompt, value, masked);
    }
    bool Select(const QString &prompt, const QString &tip, const QStringList &items, int &index) override
    {
        return FOuter.Select(prompt, tip, items, index);
    }
    bool GetKeyCode(const QString &title, uint32_t challenge, uint32_t &response) override
    {
        return FOuter.GetKeyCode(title, challenge, response);
    }
    bool OpenFileDialog(const QString &caption, const QString &filter, const QString &ext, QString &name) override
    {
        return FOuter.OpenFileDialog(caption, filter, ext, name);
    }
    bool SaveFileDialog(const QString &caption, const QString &filter, const QString &ext, QString &name) override
    {
        return FOuter.SaveFileDialog(caption, filter, ext, name);
    }
    void SetBusy(bool busy) override { FOuter.SetBusy(busy); }

private:
    IPrompts &FOuter;
};

} // namespace

bool ReadReaderSide(TCommLink *link, TConfigSide &reader)
{
    if (!link)
        return false;
    // Pages of their own: what the reader holds must not reach the program's customer codes,
    // ID-source table or serial output settings (the window's configuration).
    THeadlessPages pages(false);
    TConfigSession session(link);
    session.SetPages(pages.Pages(), pages.SettingsPage());
    // Read first so the flag can be restored after the session's read has changed it.
    const bool modified = ConfigModified;
    // The link's own hook is saved here and put back below, so the caller's pages see none of the
    // read's replies.
    const auto savedHook = link->Hooks.OnReceive;
    link->Hooks.OnReceive = [&session](int cmd, const QString &args, const uint8_t *buf, int buflen) {
        session.OnReceive(cmd, args, buf, buflen);
    };
    IPrompts &outer = Prompts();
    TQuietReadPrompts quiet(outer);
    // This swap lasts only for the read. The outer prompts come back before the result is used.
    SetPrompts(&quiet);
    const bool ok = session.ReadConfiguration();
    SetPrompts(&outer);
    link->Hooks.OnReceive = savedHook;
    ConfigModified = modified;
    // On failure `reader` is left as it was.
    if (ok)
        reader = ConfigSideFromPages(QStringLiteral("reader"), pages.Pages());
    return ok;
}

bool ForgetUnknownReaderPassword(TConfigSide &document, TConfigSide &reader)
{
    const QString section = SettingsPageInfo().Section, key = QStringLiteral("UnlockPassword");
    // Acts only when ConfigLockState is 2 and the reader side's password is empty or absent.
    // Otherwise both sides stay unchanged.
    if (ConfigLockState != 2 || !reader.Ini.ReadString(section, key, QString()).isEmpty())
        return false;
    document.Ini.DeleteKey(section, key);
    reader.Ini.DeleteKey(section, key);
    return true;
}

QStringList MissingPageSections(const QStringList &lines)
{
    TMemIniFile ini;
    // Only each page's own section is checked; extra sections a page writes are not reported as
    // missing.
    ini.SetStrings(lines);
    QStringList missing;
    for (const TPageInfo &info : PageRegistry())
        if (!ini.SectionExists(info.Section))
            missing << info.Section;
    return missing;
}

bool ConfigSideFromDocument(const QString &path, TConfigSide &side)
{
    QStringList lines;
    QString error;
    THeadlessPages pages(false);
    TConfigSession session;
    session.SetPages(pages.Pages(), pages.SettingsPage());
    // Loading for a comparison changes nothing the window counts as an edit.
    const bool modified = ConfigModified;
    // Defaults first, so a section the file lacks leaves its pages at their defaults rather than
    // at earlier values.
    session.InitAllPages(true);
    const bool loaded = LoadDocument(session, path, TDocumentSource::Chosen);
    // Restored whether or not the load succeeded.
    ConfigModified = modified;
    // LoadDocument shows why a file cannot be used; the lines are only for the missing sections.
    if (!loaded || !ReadDocumentLines(path, lines, error))
        return false;
    // The file is read a second time as plain lines, only to find the sections it lacks; `side` is
    // written only on success.
    side = ConfigSideFromPages(QDir::toNativeSeparators(path), pages.Pages(), MissingPageSections(lines));
    return true;
}

QString ShownValue(const QString &section, const QString &key, const QString &stored, bool present)
{
    std::optional<TFieldSpec> decl;
    // A section that no registry page owns has no declaration, and its value gets the generic
    // formatting.
    if (const TPageInfo *info = FindPageInfo(section))
        decl = FieldOf(FieldsOf(*info, section), key);
    return Shown(decl, key, stored, present);
}

QList<TFieldDifference> CompareConfigs(const TConfigSide &left, const TConfigSide &right)
{
    QList<TFieldDifference> diffs;
    for (const TPageInfo &info : PageRegistry()) {
        // The start of this page's entries bounds the duplicate search below, so echoes are looked
        // for only within one page.
        const qsizetype pageStart = diffs.size();
        for (const QString &section : PageSections(info)) {
            const QList<TFieldSpec> fields = FieldsOf(info, section);
            // Keys come from either side, so at least one of inLeft and inRight is true.
            for (const QString &key : SectionKeys(fields, section, left.Ini, &right.Ini)) {
                const bool inLeft = left.Ini.ValueExists(section, key);
                const bool inRight = right.Ini.ValueExists(section, key);
                const QString a = left.Ini.ReadString(section, key, QString());
                const QString b = right.Ini.ReadString(section, key, QString());
                // The key is skipped only when both presence and text match. A key present with an
                // empty value on one side and absent on the other still differs ("" against
                // "(none)").
                if (inLeft == inRight && a == b)
                    continue;
                const std::optional<TFieldSpec> decl = FieldOf(fields, key);
                TFieldDifference d;
                d.Category = info.Category;
                d.Page = info.Caption;
                d.Section = section;
                d.Key = key;
                d.Field = FieldCaption(decl, section, info, key);
                d.Left = Shown(decl, key, a, inLeft);
                d.Right = Shown(decl, key, b, inRight);
                // Two different passwords look alike once masked; say that they differ.
                if (d.Left == d.Right)
                    d.Right += QStringLiteral(", different");
                // A switch of a composite page that its inner page keeps as well is one
                // setting on the screen: list it once. Only the page's own section echoes an
                // inner one; two inner pages' fields that share a caption (the Wiegand and the
                // magstripe "Left aligned") are two settings and both are listed.
                const bool shown = std::any_of(diffs.cbegin() + pageStart, diffs.cend(), [&](const TFieldDifference &o) {
                    // A new entry is dropped only when an earlier entry is in the page's own
                    // section, the new one is in another section, and caption and both values are
                    // equal. For example, own-section "Left aligned" on | off hides an
                    // inner-section "Left aligned" on | off.
                    return o.Section.compare(info.Section, Qt::CaseInsensitive) == 0 &&
                           d.Section.compare(info.Section, Qt::CaseInsensitive) != 0 && o.Field == d.Field &&
                           o.Left == d.Left && o.Right == d.Right;
                });
                if (!shown)
                    diffs << d;
            }
        }
    }
    return diffs;
}

namespace {

// "OTHER ID TYPES", with the sides whose section was missing.
QString PageHeading(const TPageInfo &info, const TConfigSide &left, const TConfigSide *right)
{
    QStringList notes;
    // `right` is null for a one-sided summary, which then notes only `left`. An example output:
    // "OTHER ID TYPES (section X missing in reader, counted as the defaults)".
    for (const TConfigSide *s : {&left, right})
        if (s && s->Missing.contains(info.Section, Qt::CaseInsensitive))
            notes << QStringLiteral("section %1 missing in %2, counted as the defaults").arg(info.Section, s->Name);
    return notes.isEmpty() ? info.Caption : info.Caption + QStringLiteral(" (") + notes.join(QStringLiteral("; ")) + ')';
}

} // namespace

QString DifferencesText(const TConfigSide &left, const TConfigSide &right, const QList<TFieldDifference> &diffs)
{
    // No differences give an empty string, without the header line.
    if (diffs.isEmpty())
        return QString();
    QString out = QStringLiteral("Differences (%1 | %2):\n").arg(left.Name, right.Name);
    int category = -1;
    for (const TFieldDifference &d : diffs) {
        // CompareConfigs emits entries grouped by registry page, so a heading is written each time
        // the category changes. It names every registry page with that category.
        if (d.Category != category) {
            category = d.Category;
            for (const TPageInfo &info : PageRegistry())
                if (info.Category == category)
                    out += PageHeading(info, left, &right) + '\n';
        }
        out += QStringLiteral("  %1: %2 | %3\n").arg(d.Field, d.Left, d.Right);
    }
    return out;
}

QList<TSummaryField> ConfigSummary(const TConfigSide &side)
{
    QList<TSummaryField> out;
    for (const TPageInfo &info : PageRegistry()) {
        // The flag is set per page, and the page's fields are still listed, because the pages hold
        // defaults for them.
        const bool defaults = side.Missing.contains(info.Section, Qt::CaseInsensitive);
        for (const QString &section : PageSections(info)) {
            const QList<TFieldSpec> fields = FieldsOf(info, section);
            for (const QString &key : SectionKeys(fields, section, side.Ini, nullptr)) {
                const std::optional<TFieldSpec> decl = FieldOf(fields, key);
                out.append({info.Caption, defaults, section, key, FieldCaption(decl, section, info, key),
                            Shown(decl, key, side.Ini.ReadString(section, key, QString()), true)});
            }
        }
    }
    return out;
}

QString ConfigSummaryText(const TConfigSide &side)
{
    QString out;
    for (const TPageInfo &info : PageRegistry()) {
        // Every registry page gets a heading, even one with no keys to list.
        out += PageHeading(info, side, nullptr) + '\n';
        for (const QString &section : PageSections(info)) {
            const QList<TFieldSpec> fields = FieldsOf(info, section);
            for (const QString &key : SectionKeys(fields, section, side.Ini, nullptr)) {
                const std::optional<TFieldSpec> decl = FieldOf(fields, key);
                out += QStringLiteral("  %1: %2\n")
                           .arg(FieldCaption(decl, section, info, key),
                                Shown(decl, key, side.Ini.ReadString(section, key, QString()), true));
            }
        }
    }
    return out;
}
