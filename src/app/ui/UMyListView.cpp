/*
 * Draws and manages a QListWidget whose items carry an image index, a state index and a group
 * number as item data. All painting and sizing go through a delegate that calls back into the
 * view. A row's height includes a group header whenever the nearest shown row before it is in
 * another group, so each setter that changes groups or visibility calls relayout to have the rows
 * measured again. Rows with a negative group are hidden while the group view is on. The mouse
 * handlers keep header clicks from selecting items and turn clicks on a state image into
 * StateImageClicked signals.
 */
#include "app/ui/UMyListView.h"

#include <QMouseEvent>
#include <QPainter>

TListView::TListView(QWidget *parent) : QListWidget(parent)
{
    // The delegate is parented to the view, so the view owns it.
    setItemDelegate(new TListViewDelegate(this));
    // Rows differ in height: a row with a group header is taller than one without.
    setUniformItemSizes(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
}

void TListView::SetItemHeight(int height)
{
    // 0 leaves the delegate's base height; sizeHint reads this value, so the rows must be laid out
    // again.
    FItemHeight = height;
    relayout();
}

void TListView::SetSmallImages(const QList<QIcon> &images, const QSize &size)
{
    // A repaint is enough here, because sizeHint does not use the image size.
    FSmallImages = images;
    FSmallImageSize = size;
    viewport()->update();
}

void TListView::SetStateImages(const QList<QPixmap> &images)
{
    FStateImages = images;
    viewport()->update();
}

QSize TListView::StateImageSize() const
{
    // The first pixmap gives the size for all state images, in device-independent pixels, so an
    // 80x80 pixmap at ratio 2 counts as 40x40.
    if (FStateImages.isEmpty())
        return QSize();
    const QPixmap &pm = FStateImages.first();
    return pm.deviceIndependentSize().toSize();
}

void TListView::SetGroups(const QList<std::pair<int, QString>> &groups)
{
    FGroups = groups;
    relayout();
}

void TListView::SetGroupView(bool on)
{
    FGroupView = on;
    // Every row's visibility is worked out again, since ItemShown depends on FGroupView.
    for (int r = 0; r < count(); ++r)
        setRowHidden(r, !ItemShown(r));
    relayout();
}

QListWidgetItem *TListView::AddItem(const QString &caption, int imageIndex, int groupId)
{
    auto *item = new QListWidgetItem(caption, this);
    item->setData(ImageIndexRole, imageIndex);
    item->setData(StateIndexRole, -1);
    item->setData(GroupIdRole, groupId);
    // The new row is hidden at once if the group view is on and groupId is negative.
    setRowHidden(row(item), !ItemShown(row(item)));
    relayout();
    return item;
}

void TListView::SetItemImageIndex(int r, int imageIndex)
{
    if (auto *it = item(r)) {
        it->setData(ImageIndexRole, imageIndex);
    }
}

int TListView::ItemImageIndex(int r) const
{
    const auto *it = item(r);
    return it ? it->data(ImageIndexRole).toInt() : -1;
}

void TListView::SetItemStateIndex(int r, int stateIndex)
{
    if (auto *it = item(r)) {
        if (it->data(StateIndexRole).toInt() != stateIndex)
            it->setData(StateIndexRole, stateIndex);
    }
}

int TListView::ItemStateIndex(int r) const
{
    const auto *it = item(r);
    return it ? it->data(StateIndexRole).toInt() : -1;
}

void TListView::SetItemGroup(int r, int groupId)
{
    auto *it = item(r);
    if (!it || it->data(GroupIdRole).toInt() == groupId)
        return;
    it->setData(GroupIdRole, groupId);
    setRowHidden(r, !ItemShown(r));
    // A row that becomes hidden loses its selection, so the selection never holds a row the user
    // cannot see.
    if (isRowHidden(r) && it->isSelected())
        it->setSelected(false);
    relayout();
}

int TListView::ItemGroup(int r) const
{
    const auto *it = item(r);
    return it ? it->data(GroupIdRole).toInt() : -1;
}

bool TListView::ItemShown(int r) const
{
    // With groups off, every row is shown; with them on, only rows whose group is 0 or more.
    return !FGroupView || ItemGroup(r) >= 0;
}

QString TListView::groupHeader(int groupId) const
{
    // The first match wins if an id appears twice; an unknown id gives an empty header.
    for (const auto &[id, header] : FGroups)
        if (id == groupId)
            return header;
    return QString();
}

int TListView::HeaderHeight(int r) const
{
    if (!FGroupView || !ItemShown(r))
        return 0;
    const int g = ItemGroup(r);
    // Walks back to the nearest shown row, and a header appears only when that row's group
    // differs. For example, with groups 1, 1, -1, 2 and the group view on, row 3 skips hidden row
    // 2, compares with group 1 and gets a header. The first shown row always gets one.
    for (int p = r - 1; p >= 0; --p)
        if (ItemShown(p))
            return ItemGroup(p) == g ? 0 : FHeaderHeight;
    return FHeaderHeight;
}

bool TListView::HitsStateImage(const QPoint &pos) const
{
    const QModelIndex idx = indexAt(pos);
    if (!idx.isValid() || !HasStateImages() || ItemStateIndex(idx.row()) < 0)
        return false;
    const int w = viewport()->width();
    const int sw = StateImageSize().width();
    // With a viewport 300 wide and a 40-wide image, x from 250 to 290 hits, which is where
    // MyDrawItem puts the pixmap.
    return pos.x() >= w - sw - 10 && pos.x() <= w - 10;
}

void TListView::relayout()
{
    // Row heights depend on the groups around each row; let the view measure again.
    doItemsLayout();
    viewport()->update();
}

void TListView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex idx = indexAt(pos);
    // A click on a group header belongs to no item.
    if (idx.isValid() && pos.y() < visualRect(idx).top() + HeaderHeight(idx.row())) {
        event->accept();
        return;
    }
    // The hit is tested before the base handler runs; the base handler still selects the row, and
    // then the signal follows.
    const bool onState = event->button() == Qt::LeftButton && HitsStateImage(pos);
    QListWidget::mousePressEvent(event);
    if (onState)
        emit StateImageClicked(idx.row());
}

void TListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A quick second click on a switch is a second switch, not a double click on the item.
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && HitsStateImage(pos)) {
        emit StateImageClicked(indexAt(pos).row());
        event->accept();
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}

void TListView::MyDrawItem(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int r = index.row();
    QRect rect = option.rect;
    // The item rectangle includes the header strip. After the header is drawn, rect shrinks to the
    // item's own part, so the band and the selection fill only that part.
    const int header = HeaderHeight(r);
    p->save();
    if (header > 0) {
        const QRect hr(rect.left(), rect.top(), rect.width(), header);
        p->fillRect(hr, palette().color(QPalette::Base));
        QFont hf = font();
        // A 12 pt base font gives 8.64 pt; the size never goes below 7 pt.
        hf.setPointSizeF(std::max(7.0, hf.pointSizeF() * 0.72));
        hf.setBold(true);
        hf.setCapitalization(QFont::AllUppercase);
        hf.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
        p->setFont(hf);
        p->setPen(QColor(0x7A, 0x80, 0x88));
        p->drawText(hr.adjusted(10, 0, -10, -4), Qt::AlignLeft | Qt::AlignBottom, groupHeader(ItemGroup(r)));
        rect.setTop(rect.top() + header);
    }

    const bool selected = option.state & QStyle::State_Selected;
    QFont f = font();
    QColor textColor = palette().color(QPalette::Text);
    if (selected) {
        p->fillRect(rect, SelectedColor);
        f.setBold(true);
        textColor = Qt::white;
    } else {
        // Even rows take BandColor and odd rows take Base.
        p->fillRect(rect, (r % 2 == 0) ? BandColor : palette().color(QPalette::Base));
    }
    p->setFont(f);

    const QFontMetrics fm(f);
    // The height of a line with an ascender and a descender; text, image and state image are all
    // centred on this line.
    const int textHeight = fm.boundingRect(QStringLiteral("Hg")).height();
    int x = rect.left() + 10;
    const int y = rect.top() + (rect.height() - textHeight) / 2;

    if (HasSmallImages()) {
        const int img = index.data(ImageIndexRole).toInt();
        if (img >= 0 && img < FSmallImages.size()) {
            // Centred on the caption's line, so images and text of different heights align.
            const int iy = y + (textHeight - FSmallImageSize.height()) / 2;
            FSmallImages[img].paint(p, QRect(QPoint(x, iy), FSmallImageSize), Qt::AlignCenter,
                                    selected ? QIcon::Selected : QIcon::Normal);
        }
        // Room for the image is kept even when the item has none, so all captions start in one
        // column.
        x += FSmallImageSize.width() + 10;
    }

    const int state = index.data(StateIndexRole).toInt();
    p->setPen(textColor);
    // The caption stops 20 px before the state image, or 10 px from the edge when there is none.
    // For example, with a right edge of 299 and a 40-wide image, right is 239.
    const int right = HasStateImages() && state >= 0 ? rect.right() - StateImageSize().width() - 20 : rect.right() - 10;
    p->drawText(QRect(x, y, std::max(0, right - x), textHeight), Qt::AlignLeft | Qt::AlignVCenter,
                fm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, std::max(0, right - x)));

    if (HasStateImages() && state >= 0) {
        // Selected rows use the image two places on, so state 1 draws image 3; an index past the
        // list is not drawn.
        const int si = selected ? state + 2 : state;
        if (si < FStateImages.size()) {
            const QSize ss = StateImageSize();
            const int sy = y + (textHeight - ss.height()) / 2;
            // Placed from option.rect rather than the shrunk rect. With a right edge of 299 and a
            // width of 40, x is 250, the start of the HitsStateImage range.
            p->drawPixmap(QPoint(option.rect.right() + 1 - ss.width() - 10, sy), FStateImages[si]);
        }
    }
    p->restore();
}

void TListViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    FView->MyDrawItem(painter, option, index);
}

QSize TListViewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A fixed ItemHeight replaces the base height. The header is added on top of it, so a row with
    // a header is 26 px taller.
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    if (FView->ItemHeight() > 0)
        s.setHeight(FView->ItemHeight());
    s.setHeight(s.height() + FView->HeaderHeight(index.row()));
    return s;
}
