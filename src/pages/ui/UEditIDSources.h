#pragma once
// The ID-source editor: one row per named identification source with the byte the reader uses
// for it, as two hex digits. OK stores the rows into the program's table (after a warning on
// duplicates); Cancel leaves the table alone.
#include <QDialog>
#include <QStyledItemDelegate>

class QLabel;
class QPushButton;
class QTableWidget;

class TFormEditIDSources : public QDialog {
    Q_OBJECT
public:
    explicit TFormEditIDSources(QWidget *parent = nullptr);

    static QString ValueErrorText(const QString &value);

    // Takes `text` as the value of `row` when it is a hex byte; otherwise says so (an error
    // message) and keeps the row's value. What leaving an edited cell does.
    bool SetValue(int row, const QString &text);
    QString Value(int row) const;
    int RowCount() const;

    QLabel *LabelCaption;
    QTableWidget *ValueList;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    static constexpr int KeyColumnWidth = 200;
    static constexpr int RowHeight = 30;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // OK: the duplicates check, then the rows into the table.
    void OKClick();
    void FillFromTable();

    // Leaving the cell for the error message leaves the editor once more; one message is enough.
    bool FInError = false;
};

// The value cells' editor: at most two characters, checked when the cell is left.
class TIDSourceValueDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TIDSourceValueDelegate(TFormEditIDSources *form) : QStyledItemDelegate(form), FForm(form) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    TFormEditIDSources *FForm;
};
