// The owner-drawn list: what it paints where (checked on the rendered pixels), where the state
// image can be clicked, and how groups show and hide items.
#include "TestRegistry.h"
#include "app/ui/UMyListView.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>

namespace {

QPixmap solid(const QColor &c, QSize size = QSize(30, 16))
{
    QPixmap pm(size);
    pm.fill(c);
    return pm;
}

// A list with four rows and four plainly coloured state images, shown on screen.
struct Fixture {
    TListView list;
    Fixture(bool groups = false)
    {
        list.resize(300, 400);
        list.SetItemHeight(40);
        list.SelectedColor = QColor(255, 135, 0);
        list.BandColor = QColor(Qt::white);
        QPalette p = list.palette();
        p.setColor(QPalette::Base, QColor(0xEE, 0xEE, 0xEE));
        list.setPalette(p);
        list.SetStateImages({solid(Qt::red), solid(Qt::green), solid(Qt::blue), solid(Qt::magenta)});
        if (groups)
            list.SetGroups({{0, "View"}, {2, "Identification"}, {4, "Miscellaneous"}});
        list.AddItem("ID LIST", -1, 0);
        list.AddItem("BLE", -1, 2);
        list.AddItem("NFC", -1, 2);
        list.AddItem("SETTINGS", -1, 4);
        list.SetGroupView(groups);
        list.show();
    }
    QImage image() { return list.viewport()->grab().toImage(); }
    // A point inside row `row`, `fromRight` pixels from the right edge of the list.
    QPoint at(int row, int fromRight)
    {
        const QRect r = list.visualItemRect(list.item(row));
        return QPoint(list.viewport()->width() - fromRight, r.bottom() - 20);
    }
};

} // namespace

class TestListView : public QObject {
    Q_OBJECT
private slots:
    void bandsAndSelection()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        f.list.setCurrentRow(2);
        const QImage img = f.image();
        auto colourAt = [&](int row) { return QColor(img.pixel(QPoint(4, f.list.visualItemRect(f.list.item(row)).top() + 3))); };
        QCOMPARE(colourAt(0), QColor(Qt::white));            // even index: band colour
        QCOMPARE(colourAt(1), QColor(0xEE, 0xEE, 0xEE));     // odd index: the list's background
        QCOMPARE(colourAt(2), QColor(255, 135, 0));          // selected
        QCOMPARE(f.list.visualItemRect(f.list.item(0)).height(), 40);
    }

    void stateImageOfSelectedRow()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        f.list.SetItemStateIndex(0, 1);
        f.list.SetItemStateIndex(1, 0);
        f.list.SetItemStateIndex(2, -1);
        f.list.setCurrentRow(0);
        const QImage img = f.image();
        // Drawn 10 pixels from the right end: index + 2 on the selected row.
        auto stateColour = [&](int row) {
            return QColor(img.pixel(QPoint(f.list.viewport()->width() - 10 - 15, f.list.visualItemRect(f.list.item(row)).center().y())));
        };
        QCOMPARE(stateColour(0), QColor(Qt::magenta));
        QCOMPARE(stateColour(1), QColor(Qt::red));
        QCOMPARE(stateColour(2), QColor(Qt::white));  // no state image
    }

    void stateImageHitArea_data()
    {
        QTest::addColumn<int>("fromRight");
        QTest::addColumn<bool>("hits");
        // The image is 30 pixels wide and ends 10 pixels before the right edge.
        QTest::newRow("left of the image") << 41 << false;
        QTest::newRow("left edge") << 40 << true;
        QTest::newRow("middle") << 25 << true;
        QTest::newRow("right edge") << 10 << true;
        QTest::newRow("right margin") << 9 << false;
        QTest::newRow("caption") << 200 << false;
    }
    void stateImageHitArea()
    {
        QFETCH(int, fromRight);
        QFETCH(bool, hits);
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        f.list.SetItemStateIndex(1, 0);
        QSignalSpy spy(&f.list, &TListView::StateImageClicked);
        QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, f.at(1, fromRight));
        QCOMPARE(spy.count(), hits ? 1 : 0);
        if (hits)
            QCOMPARE(spy.first().first().toInt(), 1);
    }

    void noStateImageNoClick()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        QSignalSpy spy(&f.list, &TListView::StateImageClicked);
        QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, f.at(1, 25));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(f.list.currentRow(), 1);
    }

    void groupsHideAndHead()
    {
        Fixture f(true);
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        // A header above the first shown item of each group only.
        QVERIFY(f.list.HeaderHeight(0) > 0);
        QVERIFY(f.list.HeaderHeight(1) > 0);
        QCOMPARE(f.list.HeaderHeight(2), 0);
        QVERIFY(f.list.HeaderHeight(3) > 0);
        QCOMPARE(f.list.visualItemRect(f.list.item(2)).height(), 40);

        // Group -1 hides an item; the next item of the group takes the header.
        f.list.SetItemGroup(1, -1);
        QVERIFY(!f.list.ItemShown(1));
        QVERIFY(f.list.isRowHidden(1));
        QVERIFY(f.list.HeaderHeight(2) > 0);
        f.list.SetItemGroup(1, 2);
        QVERIFY(f.list.ItemShown(1));
        QCOMPARE(f.list.HeaderHeight(2), 0);

        // A click on a header selects nothing.
        const QRect r = f.list.visualItemRect(f.list.item(3));
        QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, QPoint(50, r.top() + 3));
        QVERIFY(f.list.selectedItems().isEmpty());
        QTest::mouseClick(f.list.viewport(), Qt::LeftButton, {}, QPoint(50, r.bottom() - 5));
        QCOMPARE(f.list.currentRow(), 3);
    }

    void hiddenSelectedItemLosesSelection()
    {
        Fixture f(true);
        f.list.setCurrentRow(3);
        f.list.SetItemGroup(3, -1);
        QVERIFY(f.list.selectedItems().isEmpty());
    }
};

ZTEST_REGISTER(TestListView)
#include "tst_listview.moc"
