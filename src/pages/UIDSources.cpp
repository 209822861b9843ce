/*
 * Holds the program-wide ID-source table, which starts as the identity mapping that
 * IDSourceTableReset restores, a reverse lookup from byte to source index, and the fixed list of
 * named sources for the editor.
 */
#include "pages/UIDSources.h"

std::array<uint8_t, IDSourceTableSize> IDSourceTable = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

void IDSourceTableReset()
{
    for (int i = 0; i < IDSourceTableSize; ++i)
        IDSourceTable[size_t(i)] = uint8_t(i);
}

int IDSourceTableFind(int value)
{
    for (int i = 0; i < IDSourceTableSize; ++i)
        if (IDSourceTable[size_t(i)] == value)
            return i;
    // 255 rather than -1 means that no entry holds the byte; when two entries hold it, the lowest
    // index wins.
    return 255;
}

const QList<TIDSourceRow> &IDSourceRows()
{
    static const QList<TIDSourceRow> rows = {
        {0, QStringLiteral("PROX-LF")},  {1, QStringLiteral("BLE")},      {2, QStringLiteral("NFC")},
        {3, QStringLiteral("BARCODE")},  {5, QStringLiteral("MIFARE")},   {6, QStringLiteral("DESFIRE")},
        {7, QStringLiteral("ISO15693")}, {8, QStringLiteral("ICLASS")},   {9, QStringLiteral("VOSKCARD")},
        {10, QStringLiteral("LEGIC")},   {11, QStringLiteral("FELICA")},  {12, QStringLiteral("WALLET")},
        {13, QStringLiteral("EMVCO")},
    };
    return rows;
}
