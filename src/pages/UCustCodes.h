#pragma once
// Customer codes: the list of codes a reader accepts on the maker's own tags, the three kinds
// of code with their number ranges, the table that turns a customer number into the 16-bit
// code the reader uses, and the text forms "CF%.3d", "DF%.4d" and "GF%.3d". Each configuration
// holds its own list (the settings page's model); the program-wide list is the one of the
// program's own settings page, which hands its list on whenever it changes, for the editor.
#include <QList>
#include <QString>
#include <array>
#include <cstdint>

constexpr int CustCodeListSize = 20;
constexpr int CustCodeTableSize = 1000;

// Kinds of customer code (code_type).
enum : uint8_t {
    CUSTCODE_EF = 0,
    CUSTCODE_EFCB = 2,
    CUSTCODE_CF = 4,
    CUSTCODE_DF = 6,
    CUSTCODE_GF = 8,
};

struct TCustCode {
    uint8_t code_type = 0;
    uint16_t code = 0;
};

// A plain record, copied by value (the editor works on a copy).
struct TCustCodeList {
    uint8_t nrof_custcodes = 0;
    bool is_modified = false;
    std::array<TCustCode, CustCodeListSize> custcode{};
};

// The list of the program's configuration, as its settings page hands it on; the editor works
// on it. Nothing but that page writes it back into a configuration.
extern TCustCodeList CustCodeList;

// The whole record zeroed: no entries, not modified.
void CustCodeListClear(TCustCodeList &list);
// Appends an entry unless the list is full, `kind` is 0 or the entry is there already.
void CustCodeListAdd(TCustCodeList &list, int kind, uint16_t code);
// Index of the first entry with that kind and code, or -1.
int CustCodeListFind(const TCustCodeList &list, int kind, uint16_t code);
// Removes the entry at `index` (nothing when there is none); the later ones move down.
void CustCodeListDelete(TCustCodeList &list, int index);
// "CF010", "DF0105", "GF007", "EF", "EFCB"; empty for a kind without a text or a CF/DF code
// that the table does not hold.
QString CustCodeText(int kind, uint16_t code);
// The texts of all entries joined by ", "; "« customer codes unknown »" when that is empty.
QString CustCodeListText(const TCustCodeList &list);

// The customer code table, as the build embeds it (CustCodeTable.txt). Every conversion between
// customer numbers and codes goes through it.
const QList<uint16_t> &CustCodeTable();
// The index of the first entry equal to `code`, -1 when there is none.
int CustCodeTableFind(uint16_t code);
// Reads a table text: one value per line (hex, "0x" optional), "#" starts a comment, blank
// lines are skipped. False, with `error` saying where, unless it holds exactly 1000 values.
bool ParseCustCodeTable(const QByteArray &text, QList<uint16_t> &table, QString *error = nullptr);

// The kinds the editor offers: what it calls them, its question, the customer numbers it
// takes, and how a number becomes a code.
struct TCustCodeKind {
    uint8_t Kind;
    QString Name;   // "CF"
    int Max;        // numbers from 1 to Max
};
const QList<TCustCodeKind> &CustCodeKinds();
// The code of customer number `number` of `kind` (CF, DF or GF); false when the number is
// outside the kind's range or the table has no entry for it.
bool CustCodeEncode(int kind, int number, uint16_t &code);
