/*
 * Keeps fixed-capacity customer code lists (add without duplicates, find, delete with the later
 * entries moving down), formats codes and lists as text, and turns customer numbers into 16-bit
 * codes and back through a table read once from a program resource. Every read of a list clamps
 * its count to CustCodeListSize, so a record with a count that is too large never reads past the
 * array. When the table resource is missing or does not parse, the table is empty: CF and DF texts
 * come out empty and CF and DF numbers cannot be encoded, while GF works without the table.
 */
#include "pages/UCustCodes.h"

#include <QFile>
#include <algorithm>
#include <QStringList>

TCustCodeList CustCodeList = [] {
    // The settings page's defaults, CF010 and GF010, until it resets the list itself.
    TCustCodeList list;
    list.nrof_custcodes = 2;
    list.custcode[0] = {CUSTCODE_CF, 0x15A0};
    list.custcode[1] = {CUSTCODE_GF, 10};
    return list;
}();

void CustCodeListClear(TCustCodeList &list)
{
    list = TCustCodeList();
}

void CustCodeListAdd(TCustCodeList &list, int kind, uint16_t code)
{
    // Refuses a full list, a kind outside 1 to 255 (so EF, kind 0, is never added) and an entry
    // already present.
    if (list.nrof_custcodes >= CustCodeListSize || kind <= 0 || kind > 0xFF || CustCodeListFind(list, kind, code) >= 0)
        return;
    list.custcode[list.nrof_custcodes++] = {uint8_t(kind), code};
}

int CustCodeListFind(const TCustCodeList &list, int kind, uint16_t code)
{
    // The count is a plain byte in a copyable record, so it is not trusted to be at most the
    // array's size.
    const int count = std::min<int>(list.nrof_custcodes, CustCodeListSize);
    for (int i = 0; i < count; ++i)
        if (list.custcode[i].code_type == kind && list.custcode[i].code == code)
            return i;
    return -1;
}

void CustCodeListDelete(TCustCodeList &list, int index)
{
    const int count = std::min<int>(list.nrof_custcodes, CustCodeListSize);
    if (index < 0 || index >= count)
        return;
    // Example: count 3, index 0: entries 1 and 2 move to 0 and 1, slot 2 is zeroed, and the count
    // becomes 2.
    for (int i = index; i + 1 < count; ++i)
        list.custcode[i] = list.custcode[i + 1];
    // The freed last slot is zeroed so that no entry lingers past the count.
    list.custcode[count - 1] = TCustCode();
    list.nrof_custcodes = uint8_t(count - 1);
}

QString CustCodeText(int kind, uint16_t code)
{
    // Each odd kind gets the text of the even kind before it; GF covers 8 to 11.
    switch (kind) {
    case 0:
        return QStringLiteral("EF");
    case 2:
        return QStringLiteral("EFCB");
    case 4:
    case 5: {
        // The CF number is the code's index in the table, so a code at index 10 reads "CF010".
        const int i = CustCodeTableFind(code);
        return i < 0 ? QString() : QString::asprintf("CF%.3d", i);
    }
    case 6:
    case 7: {
        const int i = CustCodeTableFind(code & 0xFFF0);
        // The high 12 bits are looked up in the table and the low nibble becomes the last digit: a
        // table index of 10 with a low nibble of 5 reads "DF0105".
        return i < 0 ? QString() : QString::asprintf("DF%.4d", i * 10 + (code & 0x0F));
    }
    case 8:
    case 9:
    case 10:
    case 11:
        // A GF code is its own number: 7 reads "GF007".
        return QString::asprintf("GF%.3d", int(code));
    default:
        return QString();
    }
}

QString CustCodeListText(const TCustCodeList &list)
{
    QStringList texts;
    const int count = std::min<int>(list.nrof_custcodes, CustCodeListSize);
    for (int i = 0; i < count; ++i)
        texts << CustCodeText(list.custcode[i].code_type, list.custcode[i].code);
    const QString text = texts.join(QStringLiteral(", "));
    // Entries without a text still join with ", ", so only a list of nothing reads as unknown.
    return text.isEmpty() ? QStringLiteral("« customer codes unknown »") : text;
}

bool ParseCustCodeTable(const QByteArray &text, QList<uint16_t> &table, QString *error)
{
    table.clear();
    const QList<QByteArray> lines = text.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        QByteArray line = lines[n];
        // The comment is cut before trimming, so a value followed by "# note" still parses.
        const qsizetype hash = line.indexOf('#');
        if (hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith("0x") || line.startsWith("0X"))
            line = line.mid(2);
        bool ok = false;
        const uint value = line.toUInt(&ok, 16);
        // Besides a bad digit, rejects more than four digits even when the value fits: "00001"
        // fails. A bare "0x" leaves an empty line, which toUInt reports as not ok.
        if (!ok || value > 0xFFFF || line.size() > 4) {
            if (error)
                *error = QStringLiteral("line %1: \"%2\" is not a 16-bit hex value").arg(n + 1).arg(QString::fromLatin1(lines[n].trimmed()));
            // On any failure the table is cleared, so a caller never sees a partly read table.
            table.clear();
            return false;
        }
        table.append(uint16_t(value));
    }
    // Only a table with exactly CustCodeTableSize values is accepted; more or fewer lines both
    // fail.
    if (table.size() != CustCodeTableSize) {
        if (error)
            *error = QStringLiteral("%1 values instead of %2").arg(table.size()).arg(CustCodeTableSize);
        table.clear();
        return false;
    }
    return true;
}

const QList<uint16_t> &CustCodeTable()
{
    // Built on the first call only; a failed load is not retried, and the table stays empty for
    // the program's life.
    static const QList<uint16_t> table = [] {
        // The table lives in the program; a build without it (or with a broken one) shows every
        // CF and DF code as unknown and offers no CF or DF number, rather than wrong ones.
        QFile f(QStringLiteral(":/pages/CustCodeTable.txt"));
        QList<uint16_t> t;
        QString error;
        if (!f.open(QIODevice::ReadOnly))
            qWarning("customer code table missing from the program");
        else if (!ParseCustCodeTable(f.readAll(), t, &error))
            qWarning("customer code table unusable: %s", qPrintable(error));
        return t;
    }();
    return table;
}

int CustCodeTableFind(uint16_t code)
{
    // A linear search over up to 1000 entries; -1 when the table is empty.
    return int(CustCodeTable().indexOf(code));
}

const QList<TCustCodeKind> &CustCodeKinds()
{
    static const QList<TCustCodeKind> kinds = {
        {CUSTCODE_CF, QStringLiteral("CF"), 999},
        {CUSTCODE_DF, QStringLiteral("DF"), 9999},
        {CUSTCODE_GF, QStringLiteral("GF"), 255},
    };
    return kinds;
}

bool CustCodeEncode(int kind, int number, uint16_t &code)
{
    const QList<uint16_t> &table = CustCodeTable();
    switch (kind) {
    case CUSTCODE_CF:
        // Number 0 is refused, and with an empty table every CF number fails.
        if (number < 1 || number > 999 || number >= table.size())
            return false;
        code = table[number];
        return true;
    case CUSTCODE_DF:
        if (number < 1 || number > 9999 || number / 10 >= table.size())
            return false;
        // The inverse of the DF text: 105 gives table[10] + 5.
        code = uint16_t(table[number / 10] + number % 10);
        return true;
    case CUSTCODE_GF:
        if (number < 1 || number > 255)
            return false;
        // GF needs no table; numbers 1 to 255 map to themselves.
        code = uint16_t(number);
        return true;
    default:
        return false;
    }
}
