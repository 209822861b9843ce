#pragma once
// Comparing two configurations without a window: a document with another, or a document with
// what a reader holds. Each side is what its pages would write into a document; the comparison
// walks the page registry page by page and names every field that differs with the page's
// caption, the field's caption and both values in words a technician reads (not INI keys).
#include "util/UIniFile.h"

#include <QList>
#include <QString>
#include <QStringList>

class IMyFrame;
class TCommLink;

// One configuration to compare: every page's section as the pages write it, and the page
// sections its source did not have (those pages hold their defaults).
struct TConfigSide {
    QString Name;          // what the output calls this side ("A.rcf", "reader")
    TMemIniFile Ini;
    QStringList Missing;   // section names of pages whose section the source lacked
};

// One field that differs.
struct TFieldDifference {
    int Category = 0;      // the page's category (1 to 12), to jump to it
    QString Page;          // the page's caption ("OTHER ID TYPES")
    QString Section;       // the section that holds the key ("FrameLowFreq")
    QString Key;           // the document key
    QString Field;         // what the page calls it ("ISO15693 read mode")
    QString Left;          // both values as shown to a person
    QString Right;

    bool operator==(const TFieldDifference &o) const
    {
        return Category == o.Category && Page == o.Page && Section == o.Section && Key == o.Key &&
               Field == o.Field && Left == o.Left && Right == o.Right;
    }
};

// What `pages` hold, as a save would write it (each page takes its controls in first).
TConfigSide ConfigSideFromPages(const QString &name, const QList<IMyFrame *> &pages,
                                const QStringList &missing = {});

// A document loaded over the defaults into pages without controls, with the checks Open does.
// False when the file cannot be used; the reason has been shown through Prompts().
bool ConfigSideFromDocument(const QString &path, TConfigSide &side);

// What the identified reader on `link` holds, read into pages without controls with the read
// flow (unlock, read list) while the link's replies go to those pages only: the caller's pages,
// and whether they count as edited, stay as they were. The read's closing "Done." is not
// shown. False when the read failed; the reason has been shown through Prompts().
bool ReadReaderSide(TCommLink *link, TConfigSide &reader);

// A reader that was unlocked already never tells its password: when `reader` does not know the
// one of a reader that has one, the password is taken out of both sides (there is nothing to
// compare it with) and true is returned, so the caller can say so.
bool ForgetUnknownReaderPassword(TConfigSide &document, TConfigSide &reader);

// The registry pages' sections that `lines` (a document's text) does not hold.
QStringList MissingPageSections(const QStringList &lines);

// Every field that differs, page by page in category order, fields in declaration order and
// then the remaining keys of the page's sections.
QList<TFieldDifference> CompareConfigs(const TConfigSide &left, const TConfigSide &right);

// A field's stored value as a person reads it: a switch as "on"/"off", a number in decimal
// (and in hex where that is how such bytes are talked about), hex bytes as they are, text in
// quotes, a password never in clear.
QString ShownValue(const QString &section, const QString &key, const QString &stored, bool present);

// The readable report: a line naming both sides, per page a heading with its caption (and the
// side whose section was missing, so it counts as the defaults), and per field
// "  <field>: <left> | <right>". Empty when there is no difference.
QString DifferencesText(const TConfigSide &left, const TConfigSide &right, const QList<TFieldDifference> &diffs);

// A readable summary of one configuration: per page its caption, then "  <field>: <value>" for
// every field.
QString ConfigSummaryText(const TConfigSide &side);

// The same summary as data, one entry a field in the order of the text (for a script).
struct TSummaryField {
    QString Page;          // the page's caption
    bool Defaults = false; // the page's section was missing: the page holds the defaults
    QString Section;
    QString Key;
    QString Field;         // what the page calls it
    QString Value;         // as shown to a person; a password never in clear
};
QList<TSummaryField> ConfigSummary(const TConfigSide &side);
