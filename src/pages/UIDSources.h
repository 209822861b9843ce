#pragma once
// The ID-source lookup table: for every identification source, the byte the reader puts in
// front of an identifier to say where it came from. Each configuration holds its own table (the
// settings page's model); the program-wide table is the one of the program's own settings
// page, which hands it on whenever it changes, for the ID list and the editor.
#include <QList>
#include <QString>
#include <array>
#include <cstdint>

constexpr int IDSourceTableSize = 16;

// Entry i belongs to the identification source i; 14 and 15 belong to none but travel along.
extern std::array<uint8_t, IDSourceTableSize> IDSourceTable;

// Entry i = i.
void IDSourceTableReset();
// The lowest index whose entry is `value`; 255 when none is.
int IDSourceTableFind(int value);

// The sources that have a name, in source order: the rows of the editor. Source 4 (smart card)
// has no name and no row.
struct TIDSourceRow {
    int Entry;
    QString Name;
};
const QList<TIDSourceRow> &IDSourceRows();
