// Customer codes and the ID-source table without a window: the embedded code table and its
// rules, the text forms, the number ranges, the list operations and the reverse lookup.
#include "TestRegistry.h"

#include "pages/UCustCodes.h"
#include "pages/UIDSources.h"

#include <QFile>
#include <QSet>
#include <QtTest>

namespace {

TCustCodeList ListOf(const QList<std::pair<int, int>> &entries)
{
    TCustCodeList list;
    for (const auto &e : entries)
        CustCodeListAdd(list, e.first, uint16_t(e.second));
    return list;
}

QString Dump(const TCustCodeList &list)
{
    QStringList out;
    for (int i = 0; i < list.nrof_custcodes; ++i)
        out << QString::asprintf("%d:%04X", list.custcode[i].code_type, list.custcode[i].code);
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestCustCodes : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        IDSourceTableReset();
        CustCodeListClear(CustCodeList);
    }

    // The table the build embeds: 1000 different values, low nibble zero, every upper nibble
    // 0 to 5 or 8 to 11, and the entries the reader family fixes in their places.
    void tableKeepsEveryRule()
    {
        // Each test below reads the table through CustCodeTable(), which is compared entry for
        // entry with the shipped text file in embeddedFileIsTheTable.
        const QList<uint16_t> &table = CustCodeTable();
        QCOMPARE(table.size(), CustCodeTableSize);
        // Putting the values into a set drops repeats, so a set as large as the table proves that
        // no value occurs twice.
        QCOMPARE(QSet<uint16_t>(table.cbegin(), table.cend()).size(), CustCodeTableSize);
        const QSet<int> nibbles{0, 1, 2, 3, 4, 5, 8, 9, 10, 11};
        for (int n = 0; n < table.size(); ++n) {
            const uint16_t v = table[n];
            // The row number is the failure message, so a broken entry is reported by its index.
            QVERIFY2((v & 0xF) == 0, qPrintable(QString::number(n)));
            // Shifts 4, 8 and 12 cover the three upper nibbles; an upper nibble of 6, 7 or 12 to
            // 15 fails the check.
            for (int shift : {4, 8, 12})
                QVERIFY2(nibbles.contains((v >> shift) & 0xF), qPrintable(QString::number(n)));
        }
        // The number n of a CF code is its index in this table, so CF 1 is table[1] = 0x9000 and
        // table[0] = 0x14B0 is reached only through DF numbers 1 to 9.
        const QList<uint16_t> first{0x14B0, 0x9000, 0xB430, 0x5080, 0x3440, 0x41B0, 0x4B00, 0x10B0,
                                    0x93A0, 0xBB10, 0x15A0, 0x8330, 0xB050, 0x9990, 0x0B10, 0x1040};
        QCOMPARE(table.mid(0, 16), first);
        // The all-zero code sits at index 881, so code 0x0000 reads as CF881 and DF8810.
        QCOMPARE(table[881], uint16_t(0x0000));
        QCOMPARE(table[999], uint16_t(0x2290));
    }

    // The file is read as it stands: another table of the same form would take its place.
    void tableText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        // Values 0, 0x10, … 0x3E70 in lower case without a prefix; several have nibbles the
        // embedded table never uses, so the parser checks only the count and the 16-bit range, not
        // the table's rules.
        QByteArray plain;
        for (int i = 0; i < 1000; ++i)
            plain += QByteArray::number(i * 16, 16) + "\n";
        QTest::newRow("bare hex, no comments") << plain << true << QString();
        // The same value a thousand times is accepted, which shows the parser does not refuse
        // repeats either; it skips comment lines and blank lines, strips trailing comments and the
        // 0x prefix, and accepts CR LF endings.
        QTest::newRow("comments, blanks, 0x, CR LF") << "# head\r\n\r\n" + QByteArray("0x14B0 # first\r\n").repeated(1000)
                                                     << true << QString();
        QTest::newRow("999 values") << QByteArray("0010\n").repeated(999) << false << "999 values instead of 1000";
        QTest::newRow("1001 values") << QByteArray("0010\n").repeated(1001) << false << "1001 values instead of 1000";
        // Line numbers in the message count every line from 1, including comments and blanks.
        QTest::newRow("not hex") << "0010\n00G0\n" + QByteArray("0010\n").repeated(998) << false
                                 << "line 2: \"00G0\" is not a 16-bit hex value";
        QTest::newRow("above 16 bits") << "10000\n" + QByteArray("0010\n").repeated(999) << false
                                       << "line 1: \"10000\" is not a 16-bit hex value";
        // Empty input is reported through the count message, as "0 values".
        QTest::newRow("empty") << QByteArray() << false << "0 values instead of 1000";
    }
    void tableText()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QList<uint16_t> table;
        QString why;
        QCOMPARE(ParseCustCodeTable(text, table, &why), ok);
        QCOMPARE(why, error);
        // A failed parse leaves the output list empty rather than partly filled.
        QCOMPARE(table.size(), ok ? 1000 : 0);
    }

    // The shipped file is what the script under scripts/ wrote; the program reads that file.
    void embeddedFileIsTheTable()
    {
        // A Qt resource path, so the test reads the copy compiled into the binary.
        QFile f(QStringLiteral(":/pages/CustCodeTable.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QList<uint16_t> table;
        QVERIFY(ParseCustCodeTable(f.readAll(), table));
        QCOMPARE(table, CustCodeTable());
    }

    void text_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // Kinds 4 and 5 both print as CF: the code must be a table entry, and its index is printed
        // with three digits.
        QTest::newRow("CF 10") << 4 << 0x15A0 << "CF010";
        QTest::newRow("CF kind 5") << 5 << 0x15A0 << "CF010";
        QTest::newRow("CF 0000 is 881") << 4 << 0x0000 << "CF881";
        QTest::newRow("CF 999") << 4 << 0x2290 << "CF999";
        // A CF code whose low nibble is not zero is not a table entry, so it has no text.
        QTest::newRow("CF not in table") << 4 << 0x15A5 << "";
        // A DF code is a table entry with a nonzero low nibble; its text is index × 10 + low
        // nibble, so 0x15A5 gives 10 × 10 + 5 = 105, printed with four digits.
        QTest::newRow("DF 105") << 6 << 0x15A5 << "DF0105";
        QTest::newRow("DF kind 7") << 7 << 0x15A9 << "DF0109";
        QTest::newRow("DF 8810") << 6 << 0x0000 << "DF8810";
        QTest::newRow("DF 9999") << 6 << 0x2299 << "DF9999";
        // The low nibble is added without a range check, so 0x15AF gives 100 + 15 = 115.
        QTest::newRow("DF low nibble above 9") << 6 << 0x15AF << "DF0115";
        QTest::newRow("DF not in table") << 6 << 0xFFF5 << "";
        // Kinds 8 to 11 print as GF followed by the code in decimal, with at least three digits;
        // 0x1234 gives GF4660.
        QTest::newRow("GF 7") << 8 << 7 << "GF007";
        QTest::newRow("GF kind 11, 255") << 11 << 255 << "GF255";
        QTest::newRow("GF above 999") << 9 << 0x1234 << "GF4660";
        // Kinds 0 and 2 print fixed names whatever the code is; kinds 1 and 3, and any kind above
        // 11, have no text.
        QTest::newRow("EF") << 0 << 0x1234 << "EF";
        QTest::newRow("EFCB") << 2 << 0x1234 << "EFCB";
        QTest::newRow("kind 1") << 1 << 0x15A0 << "";
        QTest::newRow("kind 3") << 3 << 0x15A0 << "";
        QTest::newRow("kind 12") << 12 << 0x15A0 << "";
        QTest::newRow("kind 255") << 255 << 0x15A0 << "";
    }
    void text()
    {
        QFETCH(int, kind);
        QFETCH(int, code);
        QTEST(CustCodeText(kind, uint16_t(code)), "text");
    }

    // The editor's number ranges and how a number becomes a code.
    void encode_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("code");
        // Encoding reverses the text form: CF n is table[n] for 1 to 999, DF n is table[n / 10] |
        // n % 10 for 1 to 9999, and GF n is n itself for 1 to 255.
        QTest::newRow("CF 1") << 4 << 1 << true << 0x9000;
        QTest::newRow("CF 10") << 4 << 10 << true << 0x15A0;
        QTest::newRow("CF 999") << 4 << 999 << true << 0x2290;
        QTest::newRow("CF 0") << 4 << 0 << false << 0;
        QTest::newRow("CF 1000") << 4 << 1000 << false << 0;
        QTest::newRow("CF -1") << 4 << -1 << false << 0;
        QTest::newRow("DF 1") << 6 << 1 << true << 0x14B1;
        QTest::newRow("DF 105") << 6 << 105 << true << 0x15A5;
        QTest::newRow("DF 9999") << 6 << 9999 << true << 0x2299;
        QTest::newRow("DF 0") << 6 << 0 << false << 0;
        QTest::newRow("DF 10000") << 6 << 10000 << false << 0;
        QTest::newRow("GF 1") << 8 << 1 << true << 1;
        QTest::newRow("GF 255") << 8 << 255 << true << 255;
        QTest::newRow("GF 0") << 8 << 0 << false << 0;
        QTest::newRow("GF 256") << 8 << 256 << false << 0;
        // Kind 2 (EFCB) takes no number, so encoding it fails.
        QTest::newRow("kind 2") << 2 << 1 << false << 0;
    }
    void encode()
    {
        QFETCH(int, kind);
        QFETCH(int, number);
        QFETCH(bool, ok);
        QFETCH(int, code);
        uint16_t value = 0;
        QCOMPARE(CustCodeEncode(kind, number, value), ok);
        // On failure the output value is not checked, so nothing here fixes what it holds then.
        if (ok)
            QCOMPARE(int(value), code);
    }

    // Every number of every kind reads back as the number it was made from.
    void encodeThenTextRoundTrip()
    {
        // Walks every number from 1 to each kind's Max, which is about 11,000 encode and text
        // calls in all.
        for (const TCustCodeKind &k : CustCodeKinds()) {
            for (int n = 1; n <= k.Max; ++n) {
                uint16_t code = 0;
                QVERIFY(CustCodeEncode(k.Kind, n, code));
                // DF is the only kind printed with four digits; every other kind is its Name
                // followed by three digits.
                const QString expected = k.Kind == CUSTCODE_DF ? QString::asprintf("DF%.4d", n)
                                                               : QString::asprintf("%s%.3d", qPrintable(k.Name), n);
                QCOMPARE(CustCodeText(k.Kind, code), expected);
            }
        }
    }

    void add_data()
    {
        QTest::addColumn<QString>("start"); // entries "kind:code" of the list before
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("after");
        QString full;
        // Twenty distinct GF entries 8:0001 to 8:0014, which a full list holds; the "21st entry"
        // row shows that a further add is dropped and the list stays as it was.
        for (int i = 1; i <= 20; ++i)
            full += QString::asprintf(" 8:%04X", i);
        full = full.trimmed();
        QTest::newRow("to an empty list") << "" << 4 << 0x15A0 << "4:15A0";
        QTest::newRow("appended at the end") << "8:000A" << 4 << 0x15A0 << "8:000A 4:15A0";
        // An exact repeat of kind and code is ignored, and the existing entry keeps its place.
        QTest::newRow("duplicate") << "4:15A0 8:000A" << 4 << 0x15A0 << "4:15A0 8:000A";
        QTest::newRow("same code, other kind") << "4:15A0" << 5 << 0x15A0 << "4:15A0 5:15A0";
        // Kind 0 (EF) is refused by the add, and so is 260, which does not fit in a byte.
        QTest::newRow("kind 0") << "4:15A0" << 0 << 0x1234 << "4:15A0";
        QTest::newRow("kind above a byte") << "" << 260 << 0x1234 << "";
        QTest::newRow("21st entry") << full << 4 << 0x15A0 << full;
    }
    void add()
    {
        QFETCH(QString, start);
        QFETCH(int, kind);
        QFETCH(int, code);
        TCustCodeList list;
        // Each "kind:code" token has a decimal kind and a hex code, so "8:000A" adds kind 8 with
        // code 10.
        for (const QString &e : start.split(' ', Qt::SkipEmptyParts))
            CustCodeListAdd(list, e.section(':', 0, 0).toInt(), uint16_t(e.section(':', 1).toInt(nullptr, 16)));
        CustCodeListAdd(list, kind, uint16_t(code));
        QTEST(Dump(list), "after");
    }

    void findAndDelete_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("after");
        QTest::newRow("first") << 0 << "6:15A5 8:000A";
        QTest::newRow("middle") << 1 << "4:15A0 8:000A";
        QTest::newRow("last") << 2 << "4:15A0 6:15A5";
        QTest::newRow("beyond the count") << 3 << "4:15A0 6:15A5 8:000A";
        QTest::newRow("negative") << -1 << "4:15A0 6:15A5 8:000A";
    }
    void findAndDelete()
    {
        QFETCH(int, index);
        TCustCodeList list = ListOf({{4, 0x15A0}, {6, 0x15A5}, {8, 0x000A}});
        // Find matches on kind and code together and returns the index, or -1 when either one
        // differs.
        QCOMPARE(CustCodeListFind(list, 6, 0x15A5), 1);
        QCOMPARE(CustCodeListFind(list, 4, 0x15A5), -1);
        // Deleting moves the later entries down by one; an index below 0 or at or above the count
        // leaves the list unchanged.
        CustCodeListDelete(list, index);
        QTEST(Dump(list), "after");
        // What is gone is zero, so a copy of the record never carries a stale entry.
        for (int i = list.nrof_custcodes; i < CustCodeListSize; ++i)
            QCOMPARE(int(list.custcode[i].code_type), 0);
    }

    void listText_data()
    {
        QTest::addColumn<QString>("entries");
        QTest::addColumn<QString>("text");
        // An empty list shows a placeholder instead of an empty string.
        QTest::newRow("empty") << "" << "« customer codes unknown »";
        QTest::newRow("defaults") << "4:15A0 8:000A" << "CF010, GF010";
        QTest::newRow("three kinds") << "4:0000 6:15A5 8:0007" << "CF881, DF0105, GF007";
        // If no entry has a text, the placeholder is shown as well; among other entries a
        // text-less one leaves an empty slot between commas.
        QTest::newRow("only codes without text") << "1:0001" << "« customer codes unknown »";
        QTest::newRow("a code without text among others") << "4:15A0 1:0001 8:000A" << "CF010, , GF010";
    }
    void listText()
    {
        QFETCH(QString, entries);
        TCustCodeList list;
        for (const QString &e : entries.split(' ', Qt::SkipEmptyParts))
            CustCodeListAdd(list, e.section(':', 0, 0).toInt(), uint16_t(e.section(':', 1).toInt(nullptr, 16)));
        QTEST(CustCodeListText(list), "text");
    }

    void clearForgetsModified()
    {
        // Clearing resets the count and the modified flag and zeroes the stored entries.
        TCustCodeList list = ListOf({{4, 0x15A0}});
        list.is_modified = true;
        CustCodeListClear(list);
        QCOMPARE(int(list.nrof_custcodes), 0);
        QVERIFY(!list.is_modified);
        QCOMPARE(int(list.custcode[0].code), 0);
    }

    void idSourceFind_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("index");
        // The identity table maps each entry to its own index, so a lookup returns the value
        // itself for 0 to 15 and 255 for any value not held.
        const QByteArray identity = QByteArray::fromHex("000102030405060708090A0B0C0D0E0F");
        QTest::newRow("default, VOSKCARD") << identity << 9 << 9;
        QTest::newRow("default, 0x20") << identity << 0x20 << 255;
        QTest::newRow("default, 15") << identity << 15 << 15;
        // Value 5 sits at indexes 0 and 5; the lookup returns the lowest index.
        QTest::newRow("duplicates: lowest") << QByteArray::fromHex("050105030405060708090A0B0C0D0E0F") << 5 << 0;
        QTest::newRow("reordered") << QByteArray::fromHex("30313233343536373839") + QByteArray::fromHex("3A3B3C3D3E3F")
                                   << 0x3C << 12;
        QTest::newRow("value 0 gone") << QByteArray::fromHex("10111213141516171819") + QByteArray::fromHex("1A1B1C1D1E1F")
                                      << 0 << 255;
    }
    void idSourceFind()
    {
        QFETCH(QByteArray, table);
        QFETCH(int, value);
        // Writes the row's bytes into the global table directly; init() restores the defaults
        // before the next row.
        for (int i = 0; i < IDSourceTableSize; ++i)
            IDSourceTable[size_t(i)] = uint8_t(table[i]);
        QTEST(IDSourceTableFind(value), "index");
    }

    void idSourceRows()
    {
        const QList<TIDSourceRow> &rows = IDSourceRows();
        // Thirteen rows cover entries 0 to 13 except 4, so entries 4, 14 and 15 have no editor
        // row.
        QCOMPARE(rows.size(), 13);
        QStringList names;
        QList<int> entries;
        for (const TIDSourceRow &r : rows) {
            names << r.Name;
            entries << r.Entry;
        }
        QCOMPARE(names, (QStringList{"PROX-LF", "BLE", "NFC", "BARCODE", "MIFARE", "DESFIRE", "ISO15693", "ICLASS",
                                     "VOSKCARD", "LEGIC", "FELICA", "WALLET", "EMVCO"}));
        QCOMPARE(entries, (QList<int>{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    }
};

// Registers the class with the shared test registry, so the test runner runs it.
ZTEST_REGISTER(TestCustCodes)
#include "tst_custcodes.moc"
