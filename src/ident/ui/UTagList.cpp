#include "ident/ui/UTagList.h"

#include "link/USerialSettings.h"
#include "util/UGlobals.h"
#include "util/UTools.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

// The list as grid cells. Every entry is a row; an empty list shows one empty row, as the grid
// always has one below its header.
class TTagGridModel : public QAbstractTableModel {
public:
    explicit TTagGridModel(const TTagList &list, QObject *parent)
        : QAbstractTableModel(parent)
        , FList(list)
    {
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : FRows;
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : TFormTagList::ColumnCount;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return QVariant();
        // A long number or description is cut in its cell; the tip shows all of it.
        if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && index.column() >= TFormTagList::colId))
            return CellText(index.column(), index.row());
        return QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= TFormTagList::ColumnCount)
            return QAbstractTableModel::headerData(section, orientation, role);
        static const char *const kTitles[] = {"No.", "Count", "Source", "Type", "ID-number", "Description"};
        return QString::fromLatin1(kTitles[section]);
    }

    // The text of entry row `row` (0 = the first entry); empty beyond the entries.
    QString CellText(int col, int row) const
    {
        if (row < 0 || row >= FList.Count())
            return QString();
        const TTagInfo &t = FList.At(row);
        switch (col) {
        case TFormTagList::colNo: return QString::number(row + 1);
        case TFormTagList::colCount: return QString::number(t.identcount);
        case TFormTagList::colSource: return TagSourceName(t.src);
        case TFormTagList::colType: return TagTypeName(t.typ);
        case TFormTagList::colId: return TagIdText(t);
        case TFormTagList::colDescription: return t.description;
        default: return QString();
        }
    }

    // After the list changed: a grown list adds rows, every cell may have new text. The view
    // repaints what changed once per turn of the event loop, however many lines came in.
    void Refresh()
    {
        const int rows = std::max(FList.Count(), FRows);
        if (rows > FRows) {
            beginInsertRows(QModelIndex(), FRows, rows - 1);
            FRows = rows;
            endInsertRows();
        }
        emit dataChanged(index(0, 0), index(FRows - 1, TFormTagList::ColumnCount - 1), {Qt::DisplayRole});
    }
    // Back to the header and one empty row.
    void Clear()
    {
        beginResetModel();
        FRows = 1;
        endResetModel();
    }

private:
    const TTagList &FList;
    int FRows = 1;
};

namespace {

// Sky blue of the selected row, as the tool has always shown it.
const QColor clSkyBlue(0xA6, 0xCA, 0xF0);

// The cells: window colour, the selected row sky blue, text at the cell's left edge a few
// pixels below its top.
class TTagCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect, selected ? clSkyBlue : option.palette.color(QPalette::Base));
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            return;
        painter->save();
        painter->setPen(option.palette.color(QPalette::Text));
        painter->setFont(option.font);
        const QRect r = option.rect.adjusted(4, 4, -2, 0);
        painter->drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(text, Qt::ElideRight, r.width()));
        painter->restore();
    }
};

} // namespace

TFormTagList::TFormTagList(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FormTagList"));
    setWindowTitle(QStringLiteral("Identification list"));

    LabelList = new QLabel(QStringLiteral("Identification list"), this);
    LabelList->setObjectName(QStringLiteral("LabelList"));
    QFont big = LabelList->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    big.setBold(true);
    LabelList->setFont(big);

    FModel = new TTagGridModel(FList, this);
    GridList = new QTableView(this);
    GridList->setObjectName(QStringLiteral("GridList"));
    GridList->setModel(FModel);
    GridList->setItemDelegate(new TTagCellDelegate(GridList));
    GridList->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridList->setSelectionMode(QAbstractItemView::SingleSelection);
    GridList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridList->setWordWrap(false);
    GridList->verticalHeader()->hide();
    GridList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    GridList->verticalHeader()->setDefaultSectionSize(30);
    QHeaderView *header = GridList->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setMinimumHeight(30);
    // The header row in the button face colour, as a fixed row of the grid.
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: palette(button); padding-left: 4px;"
                                         " border: none; border-right: 1px solid palette(mid);"
                                         " border-bottom: 1px solid palette(mid); }"));
    // "No." and "Count" keep the grid's default width, as the tool's grid always had it; the
    // others follow the width of the grid (FitColumns).
    for (int c = 0; c < ColumnCount; ++c)
        GridList->setColumnWidth(c, ColumnWidths[c]);
    GridList->viewport()->installEventFilter(this);
    GridList->setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    mnuCopyID = PopupMenu1->addAction(QStringLiteral("Copy ID-number"));
    mnuCopyID->setObjectName(QStringLiteral("mnuCopyID"));
    connect(mnuCopyID, &QAction::triggered, this, &TFormTagList::mnuCopyIDClick);
    connect(GridList, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A right click selects the row under it first, so the menu copies what was clicked.
        const QModelIndex at = GridList->indexAt(pos);
        if (at.isValid())
            GridList->selectRow(at.row());
        PopupMenu1->popup(GridList->viewport()->mapToGlobal(pos));
    });

    PanelComands = new QWidget(this);
    PanelComands->setObjectName(QStringLiteral("PanelComands"));
    btnCopyToClipsboard = new QPushButton(QStringLiteral("Copy to clipboard"), PanelComands);
    btnCopyToClipsboard->setObjectName(QStringLiteral("btnCopyToClipsboard"));
    btnClearList = new QPushButton(QStringLiteral("Clear list"), PanelComands);
    btnClearList->setObjectName(QStringLiteral("btnClearList"));
    for (QPushButton *b : {btnCopyToClipsboard, btnClearList})
        b->setMinimumSize(160, 36);
    connect(btnCopyToClipsboard, &QPushButton::clicked, this, &TFormTagList::btnCopyToClipsboardClick);
    connect(btnClearList, &QPushButton::clicked, this, &TFormTagList::btnClearListClick);
    auto *buttons = new QHBoxLayout(PanelComands);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(btnCopyToClipsboard);
    buttons->addWidget(btnClearList);
    buttons->addStretch(1);

    FRefreshTimer = new QTimer(this);
    FRefreshTimer->setSingleShot(true);
    connect(FRefreshTimer, &QTimer::timeout, this, &TFormTagList::FlushGrid);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(LabelList);
    layout->addWidget(GridList, 1);
    layout->addWidget(PanelComands);
}

TFormTagList::~TFormTagList() = default;

bool TFormTagList::OnReceiveID(const QString &line)
{
    const TSerialSettings &settings = FSettings ? *FSettings : SerialSettings();
    const TIdentMessage msg = ParseIdentLine(line, settings, IsOsdpModel(ReaderType));
    if (msg.listed)
        AddTag(msg.tag);
    return msg.matched;
}

void TFormTagList::AddTag(const TTagInfo &tag)
{
    const int index = FList.Add(tag);
    Refresh(index + 1);
    emit tagListed(index + 1);
}

void TFormTagList::Refresh(int selectRow)
{
    if (selectRow > 0)
        FPendingSelect = selectRow;
    FRefreshPending = true;
    if (FRefreshTimer->isActive())
        return;
    // The first change after a quiet spell shows at the next turn of the event loop; a stream
    // of them at most every RefreshInterval ms.
    const qint64 since = FLastRefresh.isValid() ? FLastRefresh.elapsed() : RefreshInterval;
    FRefreshTimer->start(int(std::clamp<qint64>(RefreshInterval - since, 0, RefreshInterval)));
}

void TFormTagList::FlushGrid()
{
    FRefreshTimer->stop();
    if (!FRefreshPending)
        return;
    FRefreshPending = false;
    FLastRefresh.start();
    FModel->Refresh();
    const int row = std::exchange(FPendingSelect, 0);
    if (row > 0)
        SelectRow(row);
}

void TFormTagList::FitColumns()
{
    const int room = GridList->viewport()->width();
    int widths[ColumnCount];
    std::copy(std::begin(ColumnWidths), std::end(ColumnWidths), widths);
    const int fixed = widths[colNo] + widths[colCount];
    const int nominal = widths[colSource] + widths[colType] + widths[colId];
    const int rest = room - fixed;
    if (rest >= nominal + RoomyDescription) {
        widths[colDescription] = rest - nominal;
    } else {
        // Narrow: the four share what is left in proportion to their nominal widths.
        const int total = nominal + ColumnWidths[colDescription];
        int used = 0;
        for (int c : {int(colSource), int(colType), int(colId)}) {
            widths[c] = std::max(MinimumColumnWidths[c], rest * ColumnWidths[c] / total);
            used += widths[c];
        }
        widths[colDescription] = std::max(MinimumColumnWidths[colDescription], rest - used);
    }
    for (int c = 0; c < ColumnCount; ++c)
        if (GridList->columnWidth(c) != widths[c])
            GridList->setColumnWidth(c, widths[c]);
}

bool TFormTagList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == GridList->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    return QWidget::eventFilter(watched, event);
}

void TFormTagList::btnClearListClick()
{
    FRefreshTimer->stop();
    FRefreshPending = false;
    FPendingSelect = 0;
    FList.Clear();
    FModel->Clear();
}

QString TFormTagList::Cell(int col, int row) const
{
    if (col < 0 || col >= ColumnCount || row < 0)
        return QString();
    if (row == 0)
        return FModel->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
    return FModel->CellText(col, row - 1);
}

int TFormTagList::RowCount() const { return std::max(FList.Count(), 1) + 1; }

QString TFormTagList::GridText() const
{
    QStringList rows;
    for (int r = 0; r < RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < ColumnCount; ++c)
            cells << Cell(c, r);
        rows << cells.join(QLatin1Char('\t'));
    }
    return rows.join(QStringLiteral("\r\n"));
}

void TFormTagList::btnCopyToClipsboardClick() { QApplication::clipboard()->setText(GridText()); }

int TFormTagList::SelectedRow() const
{
    if (FPendingSelect > 0)
        return FPendingSelect;
    const QModelIndexList rows = GridList->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : rows.first().row() + 1;
}

void TFormTagList::SelectRow(int row)
{
    // Rows that are still waiting must be in the grid before one of them can be selected.
    FlushGrid();
    if (row >= 1 && row < RowCount())
        GridList->selectRow(row - 1);
}

void TFormTagList::mnuCopyIDClick()
{
    const int row = SelectedRow();
    if (row >= 1 && row <= FList.Count())
        QApplication::clipboard()->setText(Cell(colId, row));
}
