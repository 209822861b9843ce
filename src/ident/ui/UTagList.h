#pragma once
// The "Identification list": every identification message the connected reader emits is taken
// from the lines arriving over the link and listed with how often it came in, at most 20
// different ones. Shown without a border in the main window's first category, "ID LIST".
#include "ident/UTagList.h"

#include <QElapsedTimer>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QTimer;
class TTagGridModel;
struct TSerialSettings;

class TFormTagList : public QWidget {
    Q_OBJECT
public:
    explicit TFormTagList(QWidget *parent = nullptr);
    ~TFormTagList() override;

    // Offered every candidate reply line by the link. Lists an identification message; true
    // when it was recognised by its prefix or suffix, so that the link does not take it as a
    // reply. With neither prefix nor suffix set, an identification is listed and still handed on.
    bool OnReceiveID(const QString &line);
    // Lists one identification as if it had been received.
    void AddTag(const TTagInfo &tag);

    void btnClearListClick();
    void btnCopyToClipsboardClick();
    void mnuCopyIDClick();

    // The grid as "Copy to clipboard" puts it there: every cell of every row, the header row
    // included, cells separated by a tab, rows by CR LF, no line end after the last row.
    QString GridText() const;
    // The text of one cell of the grid, row 0 being the header.
    QString Cell(int col, int row) const;
    // Rows of the grid including the header row (an empty list shows one empty row).
    int RowCount() const;
    // The selected row (1 = the first entry), 0 when none is selected.
    int SelectedRow() const;
    void SelectRow(int row);

    // Where the messages are taken apart with: the program's serial output settings, unless a
    // test or a tool gives its own (not owned; it must outlive the window).
    void SetSerialSettings(const TSerialSettings *settings) { FSettings = settings; }

    const TTagList &List() const { return FList; }

    QLabel *LabelList = nullptr;
    QTableView *GridList = nullptr;
    QWidget *PanelComands = nullptr;
    QPushButton *btnCopyToClipsboard = nullptr;
    QPushButton *btnClearList = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *mnuCopyID = nullptr;

    // Grid columns.
    enum { colNo, colCount, colSource, colType, colId, colDescription, ColumnCount };

    // While identifications stream in, the grid takes them in at most this often (ms).
    static constexpr int RefreshInterval = 40;
    // Shows the waiting changes in the grid now.
    void FlushGrid();
    // The columns share the grid's width: No. and Count keep theirs, Source, Type and
    // ID-number theirs while there is room (less, in proportion, on a narrow window), and the
    // Description takes the rest. No sideways scrolling unless the narrowest columns do not fit.
    void FitColumns();
    static constexpr int ColumnWidths[ColumnCount] = {64, 64, 128, 128, 256, 512};
    static constexpr int MinimumColumnWidths[ColumnCount] = {48, 56, 80, 80, 140, 120};
    // The Description keeps at least this much before the other columns give up width.
    static constexpr int RoomyDescription = 200;

signals:
    // An identification was listed (also when only its count went up).
    void tagListed(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Refresh(int selectRow);

    TTagList FList;
    TTagGridModel *FModel = nullptr;
    const TSerialSettings *FSettings = nullptr;
    // Changes wait for the next turn of the event loop, so that a burst of lines costs one
    // refresh and one repaint of the grid.
    QTimer *FRefreshTimer = nullptr;
    QElapsedTimer FLastRefresh;
    int FPendingSelect = 0;  // the row to select at the next refresh; 0 = none
    bool FRefreshPending = false;
};
