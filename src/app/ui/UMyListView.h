#pragma once
// The owner-drawn list view of the main window's category list (and of any list that wants
// the same look): tall rows, banded background, an orange selected row, an image in front of
// the caption, an on/off state image at the right end, and optional group headers.
#include <QColor>
#include <QIcon>
#include <QListWidget>
#include <QPixmap>
#include <QStyledItemDelegate>

class TListView : public QListWidget {
    Q_OBJECT
public:
    // Per-item data kept in the item itself.
    enum Roles {
        ImageIndexRole = Qt::UserRole + 100,  // index into SmallImages, -1 = none
        StateIndexRole,                       // index into StateImages, -1 = none
        GroupIdRole,                          // group number, -1 = hidden while groups are shown
    };

    explicit TListView(QWidget *parent = nullptr);

    // Row height; 0 = the platform's height.
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int height);
    QColor SelectedColor{255, 135, 0};
    QColor BandColor{Qt::white};

    // The small images in front of the captions. An icon may carry a QIcon::Selected variant
    // for the selected row.
    void SetSmallImages(const QList<QIcon> &images, const QSize &size);
    bool HasSmallImages() const { return !FSmallImages.isEmpty(); }
    QIcon SmallImage(int index) const { return FSmallImages.value(index); }
    QSize SmallImageSize() const { return FSmallImageSize; }
    // The state images: index s for a normal row, s + 2 for the selected row.
    void SetStateImages(const QList<QPixmap> &images);
    bool HasStateImages() const { return !FStateImages.isEmpty(); }
    QSize StateImageSize() const;

    // Groups: a header is drawn above the first shown item of each group. Items must be added
    // in group order. An item in group -1 is hidden while the group view is on.
    void SetGroups(const QList<std::pair<int, QString>> &groups);
    void SetGroupView(bool on);
    bool GroupView() const { return FGroupView; }

    QListWidgetItem *AddItem(const QString &caption, int imageIndex = -1, int groupId = -1);
    void SetItemImageIndex(int row, int imageIndex);
    int ItemImageIndex(int row) const;
    void SetItemStateIndex(int row, int stateIndex);
    int ItemStateIndex(int row) const;
    void SetItemGroup(int row, int groupId);
    int ItemGroup(int row) const;
    bool ItemShown(int row) const;

    // Whether `pos` (viewport coordinates) lies on the state image of its row: between the list
    // width minus the image width minus 10 and the list width minus 10.
    bool HitsStateImage(const QPoint &pos) const;
    // The height of the group header drawn above `row`, 0 if none.
    int HeaderHeight(int row) const;

    // Draws one item in the owner-drawn style.
    void MyDrawItem(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

signals:
    // A click on the state image of a row that shows one.
    void StateImageClicked(int row);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void relayout();
    QString groupHeader(int groupId) const;

    int FItemHeight = 0;
    QList<QIcon> FSmallImages;
    QSize FSmallImageSize{24, 24};
    QList<QPixmap> FStateImages;
    QList<std::pair<int, QString>> FGroups;
    bool FGroupView = false;
    int FHeaderHeight = 26;
};

// Sizes and paints items through TListView::MyDrawItem.
class TListViewDelegate : public QStyledItemDelegate {
public:
    explicit TListViewDelegate(TListView *view) : QStyledItemDelegate(view), FView(view) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    TListView *FView;
};
