// The ID list window as a person sees it: the grid's cells, its colours and sizes, and the
// copy and clear commands.
#include "TestRegistry.h"

#include "ident/ui/UTagList.h"
#include "link/USerialSettings.h"
#include "util/UGlobals.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

namespace {

// The clipboard's first line holds the six column titles, tab-separated, in grid order.
const QString kHeader = QStringLiteral("No.\tCount\tSource\tType\tID-number\tDescription");

// Reads one grid row through Cell, column by column. Row 0 is the title row, so entries start at
// row 1, and an empty list still shows one blank row 1.
QStringList RowCells(const TFormTagList &f, int row)
{
    QStringList cells;
    for (int c = 0; c < TFormTagList::ColumnCount; ++c)
        cells << f.Cell(c, row);
    return cells;
}

} // namespace

class TestFormTagList : public QObject {
    Q_OBJECT
private slots:
    // The serial settings and ReaderType are globals shared by every test, and textIdentifications
    // changes ReaderType, so each test starts from the defaults.
    void init()
    {
        SerialSettings().Init();
        ReaderType = 0;
    }

    // The example of a MIFARE card with the default serial output format.
    void listsSourceTypeNumberDescriptionAndCount()
    {
        TFormTagList f;
        // Compare this with the prefix-less line in withoutPrefixListedAndHandedOn. The text after
        // the leading 4005 is the record: source 05 (MIFARE), type 00 (RAW), then the ID bytes,
        // which are shown as spaced hex pairs.
        QVERIFY(f.OnReceiveID(QStringLiteral("4005050004A1B2C3")));
        QCOMPARE(RowCells(f, 1), (QStringList{"1", "1", "MIFARE", "RAW", "04 A1 B2 C3", "RAW HEX DATA"}));
        QCOMPARE(f.SelectedRow(), 1);
        // The same record again raises Count on its existing row instead of adding one. RowCount 2
        // is the title row plus that one entry.
        QVERIFY(f.OnReceiveID(QStringLiteral("4005050004A1B2C3")));
        QCOMPARE(RowCells(f, 1), (QStringList{"1", "2", "MIFARE", "RAW", "04 A1 B2 C3", "RAW HEX DATA"}));
        QCOMPARE(f.RowCount(), 2);
    }

    void replyLinesAreHandedOn()
    {
        TFormTagList f;
        // A line the list does not take returns false, so the link handles it further, and it adds
        // nothing: the blank row stays.
        QVERIFY(!f.OnReceiveID(QStringLiteral("4006050004A1B2C3")));
        QVERIFY(!f.OnReceiveID(QStringLiteral("01020A09174")));
        QCOMPARE(f.List().Count(), 0);
        QCOMPARE(RowCells(f, 1), QStringList(6, QString()));
    }

    // With neither prefix nor suffix, an identification is listed and still handed on.
    void withoutPrefixListedAndHandedOn()
    {
        // f is declared after s, so it is destroyed first and never outlives the settings it was
        // given.
        TSerialSettings s;
        s.Prefix.clear();
        TFormTagList f;
        f.SetSerialSettings(&s);
        // This line returns false yet is listed, so the return value tells whether the line was
        // consumed, not whether it was listed.
        QVERIFY(!f.OnReceiveID(QStringLiteral("050004A1")));
        QCOMPARE(f.Cell(TFormTagList::colId, 1), QStringLiteral("04 A1"));
    }

    void twentyFirstDropsTheOldest()
    {
        TFormTagList f;
        // This sends 21 different IDs, 0100 to 0114. The list keeps 20, so 01 00 is dropped. Row 1
        // now holds 01 01, numbered 1, and row 20 holds the newest, 01 14 (0x114 = 0x100 + 20),
        // which is also selected. RowCount 21 is the title row plus 20.
        for (int i = 0; i < 21; ++i)
            f.OnReceiveID(QStringLiteral("40050500%1").arg(0x100 + i, 4, 16, QLatin1Char('0')).toUpper());
        QCOMPARE(f.RowCount(), 21);
        QCOMPARE(f.Cell(TFormTagList::colNo, 1), QStringLiteral("1"));
        QCOMPARE(f.Cell(TFormTagList::colId, 1), QStringLiteral("01 01"));
        QCOMPARE(f.Cell(TFormTagList::colNo, 20), QStringLiteral("20"));
        QCOMPARE(f.Cell(TFormTagList::colId, 20), QStringLiteral("01 14"));
        QCOMPARE(f.SelectedRow(), 20);
    }

    // Text identifications: characters from a standard reader, hex from an OSDP model.
    void textIdentifications()
    {
        TFormTagList f;
        // In the record 0380..., source 03 is BARCODE and type 0x80 = 128 is TEXT. Under type 9
        // the bytes are taken as characters, so "Hello 42" shows as sent. Under type 10 they are
        // taken as hex pairs, so 414243 shows as ABC.
        ReaderType = 9;
        f.OnReceiveID(QStringLiteral("40050380Hello 42"));
        QCOMPARE(RowCells(f, 1), (QStringList{"1", "1", "BARCODE", "TEXT", "Hello 42", "TEXT STRING"}));
        ReaderType = 10;
        f.OnReceiveID(QStringLiteral("40050380414243"));
        QCOMPARE(f.Cell(TFormTagList::colId, 2), QStringLiteral("ABC"));
    }

    void copyToClipboard()
    {
        TFormTagList f;
        // Lines are joined with CRLF and no line break follows the last one. The empty list still
        // copies its blank row as five tabs.
        f.btnCopyToClipsboard->click();
        QCOMPARE(QApplication::clipboard()->text(), kHeader + QStringLiteral("\r\n\t\t\t\t\t"));
        f.OnReceiveID(QStringLiteral("4005050004A1B2C3"));
        // Source 01 is BLE and type 0x57 = 87 is WIEGAND. The description is decoded from the ID
        // bytes.
        f.OnReceiveID(QStringLiteral("40050157" "1A000000000000021802B3"));
        f.btnCopyToClipsboard->click();
        QCOMPARE(QApplication::clipboard()->text(),
                 kHeader + QStringLiteral("\r\n1\t1\tMIFARE\tRAW\t04 A1 B2 C3\tRAW HEX DATA")
                     + QStringLiteral("\r\n2\t1\tBLE\tWIEGAND\t1A 00 00 00 00 00 00 02 18 02 B3\tWiegand 26-bit FC12 - 00345"));
    }

    void copyId_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("copied");
        QTest::newRow("first entry") << 1 << "04 A1 B2 C3";
        QTest::newRow("second entry") << 2 << "AA BB";
        QTest::newRow("nothing selected") << 0 << "untouched";
    }
    void copyId()
    {
        QFETCH(int, row);
        QFETCH(QString, copied);
        TFormTagList f;
        f.OnReceiveID(QStringLiteral("4005050004A1B2C3"));
        // This is source 05 with type 0xAA, followed by the ID AA BB.
        f.OnReceiveID(QStringLiteral("400505AAAABB"));
        // The rows are flushed into the grid first. Then the selection that OnReceiveID left on
        // the newest entry is cleared, so only SelectRow(row) decides. Row 0 is the title row: it
        // selects no entry, and the clipboard keeps the marker set below.
        f.FlushGrid();
        f.GridList->clearSelection();
        f.SelectRow(row);
        // The marker text shows whether the menu command wrote anything.
        QApplication::clipboard()->setText(QStringLiteral("untouched"));
        f.mnuCopyID->trigger();
        QCOMPARE(QApplication::clipboard()->text(), copied);
    }

    // The empty row of an empty list copies nothing.
    void copyIdOfTheEmptyRow()
    {
        TFormTagList f;
        // Row 1 can be selected even with no entries, and copying from it must leave the marker in
        // place.
        f.SelectRow(1);
        QCOMPARE(f.SelectedRow(), 1);
        QApplication::clipboard()->setText(QStringLiteral("untouched"));
        f.mnuCopyIDClick();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("untouched"));
    }

    void clearList()
    {
        TFormTagList f;
        for (int i = 0; i < 5; ++i)
            f.OnReceiveID(QStringLiteral("40050500%1").arg(0x10 + i, 2, 16));
        QCOMPARE(f.RowCount(), 6);
        // Clearing empties the list and leaves the title row and one blank row.
        f.btnClearList->click();
        QCOMPARE(f.RowCount(), 2);
        QCOMPARE(f.List().Count(), 0);
        QCOMPARE(RowCells(f, 1), QStringList(6, QString()));
        // Counting starts again.
        f.OnReceiveID(QStringLiteral("4005050010"));
        QCOMPARE(RowCells(f, 1), (QStringList{"1", "1", "MIFARE", "RAW", "10", "RAW HEX DATA"}));
    }

    void gridLayout()
    {
        TFormTagList f;
        QCOMPARE(f.LabelList->text(), QStringLiteral("Identification list"));
        QCOMPARE(f.btnCopyToClipsboard->text(), QStringLiteral("Copy to clipboard"));
        QCOMPARE(f.btnClearList->text(), QStringLiteral("Clear list"));
        QCOMPARE(f.mnuCopyID->text(), QStringLiteral("Copy ID-number"));
        // These are the start widths in pixels. The ID column stays user-resizable (Interactive),
        // and a click selects whole rows.
        QCOMPARE(f.GridList->model()->columnCount(), 6);
        QCOMPARE(f.GridList->columnWidth(TFormTagList::colNo), 64);
        QCOMPARE(f.GridList->columnWidth(TFormTagList::colCount), 64);
        QCOMPARE(f.GridList->columnWidth(TFormTagList::colSource), 128);
        QCOMPARE(f.GridList->columnWidth(TFormTagList::colType), 128);
        QCOMPARE(f.GridList->columnWidth(TFormTagList::colId), 256);
        QCOMPARE(f.GridList->columnWidth(TFormTagList::colDescription), 512);
        QCOMPARE(f.GridList->rowHeight(0), 30);
        QCOMPARE(f.GridList->horizontalHeader()->sectionResizeMode(TFormTagList::colId), QHeaderView::Interactive);
        QCOMPARE(f.GridList->selectionBehavior(), QAbstractItemView::SelectRows);
    }

    // The columns share the grid's width: on a narrow window (the ID list of a 1024 x 768
    // screen) the Description still shows and nothing scrolls sideways; on a wide one the
    // other columns keep their widths and the Description takes the rest.
    void columnsFitTheGrid_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("roomy");
        QTest::newRow("1024 x 768 screen") << 670 << false;
        QTest::newRow("wide") << 1500 << true;
    }
    void columnsFitTheGrid()
    {
        QFETCH(int, width);
        QFETCH(bool, roomy);
        TFormTagList f;
        f.resize(width, 500);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // processEvents lets the layout that follows show() and resize settle before the widths
        // are read.
        QCoreApplication::processEvents();
        QTableView *grid = f.GridList;
        // A scroll bar maximum of 0 means nothing scrolls sideways. The column sum may fall up to
        // 2 px short of the viewport, which leaves room for rounding when the widths are shared
        // out.
        QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
        int sum = 0;
        for (int c = 0; c < TFormTagList::ColumnCount; ++c)
            sum += grid->columnWidth(c);
        QVERIFY(sum <= grid->viewport()->width());
        QVERIFY(sum >= grid->viewport()->width() - 2);
        QVERIFY(grid->columnWidth(TFormTagList::colDescription) >= TFormTagList::MinimumColumnWidths[TFormTagList::colDescription]);
        QCOMPARE(grid->columnWidth(TFormTagList::colNo), 64);
        // At 670 px the ID column gives up width and is not 256. At 1500 px every column keeps its
        // start width and Description grows. No stays 64 in both cases.
        QCOMPARE(grid->columnWidth(TFormTagList::colId) == 256, roomy);
        if (roomy)
            QCOMPARE(grid->columnWidth(TFormTagList::colSource), 128);
    }

    // A number or description too long for its cell shows whole in the cell's tip.
    void longCellsHaveTips()
    {
        TFormTagList f;
        const QString hex = QStringLiteral("00112233445566778899AABBCCDDEEFF00112233445566778899");
        // This is a 26-byte ID, far wider than its 256-px cell.
        f.OnReceiveID(QStringLiteral("40050500") + hex);
        f.FlushGrid();
        const QAbstractItemModel *m = f.GridList->model();
        // Model row 0 is the first entry, which Cell calls row 1. The tip repeats the cell's full
        // text, and Count gets no tip at all.
        QCOMPARE(m->data(m->index(0, TFormTagList::colId), Qt::ToolTipRole).toString(), f.Cell(TFormTagList::colId, 1));
        QCOMPARE(m->data(m->index(0, TFormTagList::colDescription), Qt::ToolTipRole).toString(), QStringLiteral("RAW HEX DATA"));
        QVERIFY(m->data(m->index(0, TFormTagList::colCount), Qt::ToolTipRole).isNull());
    }

    // The selected row is sky blue, the others the window colour.
    void colours()
    {
        TFormTagList f;
        f.resize(1200, 500);
        f.OnReceiveID(QStringLiteral("4005050004A1B2C3"));
        f.OnReceiveID(QStringLiteral("400505001122"));
        f.SelectRow(1);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The viewport is grabbed only after it is exposed, so what is compared is the painted
        // colours, not model data.
        const QImage img = f.GridList->viewport()->grab().toImage();
        // A spot in the "Count" column, right of its text, of each row.
        const int x = f.GridList->columnViewportPosition(TFormTagList::colCount) + 50;
        // Rows are 30 px high, so y + 25 falls inside each row. View row 0 is the first entry,
        // selected through SelectRow(1).
        const QColor selected = img.pixelColor(x, f.GridList->rowViewportPosition(0) + 25);
        const QColor other = img.pixelColor(x, f.GridList->rowViewportPosition(1) + 25);
        QCOMPARE(selected, QColor(0xA6, 0xCA, 0xF0));
        // View row 1 is the second entry, which is unselected and drawn in the palette's Base
        // colour.
        QCOMPARE(other, f.GridList->palette().color(QPalette::Base));
    }
};

ZTEST_REGISTER(TestFormTagList)
#include "tst_formtaglist.moc"
