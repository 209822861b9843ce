/*
 * Edits the program's ID-source lookup table in a two-column dialog, with each registry row's name
 * beside its byte as two hex digits. The cells are reloaded from the table on construction and on
 * every show. A cell edit goes through the delegate to SetValue, which takes only hex bytes.
 * OKClick first commits any open editor, then warns once on duplicate values, then writes every
 * row back and accepts; Cancel leaves the table as it was.
 */
#include "pages/ui/UEditIDSources.h"

#include "pages/UIDSources.h"
#include "util/UPrompts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

namespace {

// A hex byte: one or two hex digits, nothing else.
bool ParseHexByte(const QString &text, int &value)
{
    bool ok = false;
    const QString t = text.trimmed();
    value = t.toInt(&ok, 16);
    // Only trimmed text of one or two hex digits without a sign passes: " a " gives 10 and "FF"
    // gives 255. "1FF" fails on length and "+F" on the sign check; empty text fails because toInt
    // reports no success.
    return ok && !t.isEmpty() && t.size() <= 2 && !t.startsWith(QLatin1Char('-')) && !t.startsWith(QLatin1Char('+')) &&
           value >= 0 && value <= 0xFF;
}

} // namespace

TFormEditIDSources::TFormEditIDSources(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormEditIDSources"));
    setWindowTitle(QStringLiteral("Edit ID-source values"));
    auto *layout = new QVBoxLayout(this);

    LabelCaption = new QLabel(QStringLiteral("ID-source lookup table"), this);
    LabelCaption->setObjectName(QStringLiteral("LabelCaption"));
    QFont bold = LabelCaption->font();
    bold.setBold(true);
    LabelCaption->setFont(bold);
    layout->addWidget(LabelCaption);

    ValueList = new QTableWidget(this);
    ValueList->setObjectName(QStringLiteral("ValueList"));
    ValueList->setColumnCount(2);
    ValueList->setHorizontalHeaderLabels({QStringLiteral("ID-source"), QStringLiteral("Value (hex)")});
    ValueList->verticalHeader()->setVisible(false);
    ValueList->verticalHeader()->setDefaultSectionSize(RowHeight);
    ValueList->horizontalHeader()->resizeSection(0, KeyColumnWidth);
    ValueList->horizontalHeader()->setStretchLastSection(true);
    ValueList->setSelectionMode(QAbstractItemView::SingleSelection);
    ValueList->setEditTriggers(QAbstractItemView::AllEditTriggers);
    ValueList->setItemDelegateForColumn(1, new TIDSourceValueDelegate(this));
    // One row per registry entry. The name cell is only enabled, so it can be neither selected nor
    // edited; the value cell starts empty until FillFromTable fills it.
    const QList<TIDSourceRow> &rows = IDSourceRows();
    ValueList->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        auto *key = new QTableWidgetItem(rows[r].Name);
        key->setFlags(Qt::ItemIsEnabled);
        ValueList->setItem(r, 0, key);
        ValueList->setItem(r, 1, new QTableWidgetItem(QString()));
    }
    // Tall enough for every row plus the header row without scrolling: with 10 rows that is 30 *
    // 11 + 4 = 334 pixels.
    ValueList->setMinimumSize(KeyColumnWidth + 140, RowHeight * (int(rows.size()) + 1) + 4);
    layout->addWidget(ValueList, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The cells must hold text before the dialog is shown, since OKClick and Value read them as
    // hex.
    FillFromTable();
}

QString TFormEditIDSources::ValueErrorText(const QString &value)
{
    return QStringLiteral("'%1' is not a valid hex byte value").arg(value);
}

void TFormEditIDSources::showEvent(QShowEvent *event)
{
    // Filled again on each show, so a dialog reopened after Cancel shows the stored table rather
    // than the edits that were thrown away.
    FillFromTable();
    QDialog::showEvent(event);
}

void TFormEditIDSources::FillFromTable()
{
    const QList<TIDSourceRow> &rows = IDSourceRows();
    // The row's Entry indexes IDSourceTable, and each byte is shown as two upper-case digits, so
    // 10 appears as "0A".
    for (int r = 0; r < rows.size(); ++r)
        ValueList->item(r, 1)->setText(QString::asprintf("%02X", IDSourceTable[size_t(rows[r].Entry)]));
}

int TFormEditIDSources::RowCount() const
{
    return ValueList->rowCount();
}

QString TFormEditIDSources::Value(int row) const
{
    const QTableWidgetItem *item = ValueList->item(row, 1);
    // Rows outside the table give an empty string.
    return item ? item->text() : QString();
}

bool TFormEditIDSources::SetValue(int row, const QString &text)
{
    int value = 0;
    if (!ParseHexByte(text, value)) {
        // Leaving the editor for the message box ends the edit once more and calls back in here;
        // the flag lets only the first call show the error.
        if (!FInError) {
            FInError = true;
            Prompts().MessageDlg(ValueErrorText(text), TMsgType::Error, mbOK);
            FInError = false;
        }
        return false;
    }
    // The text is written straight into the item and normalized, so "a" becomes "0A".
    if (QTableWidgetItem *item = ValueList->item(row, 1))
        item->setText(QString::asprintf("%02X", value));
    return true;
}

void TFormEditIDSources::OKClick()
{
    // A cell still being edited is left first, so its check runs before the table is taken.
    if (QWidget *editor = ValueList->indexWidget(ValueList->currentIndex())) {
        QAbstractItemDelegate *delegate = ValueList->itemDelegateForColumn(1);
        // Commit before close, so the pending text reaches SetValue; an invalid value is reported
        // and the old one kept.
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor);
    }
    const QList<TIDSourceRow> &rows = IDSourceRows();
    // Each value is inserted once. The first value already seen, e.g. a second 01, raises the
    // warning: any answer but Ignore returns with the dialog open and the table untouched, while
    // Ignore stops the search and stores everything.
    std::set<int> seen;
    for (int r = 0; r < rows.size(); ++r) {
        int value = 0;
        ParseHexByte(Value(r), value);
        if (seen.insert(value).second)
            continue;
        if (Prompts().MessageDlg(QStringLiteral("Warning: ID-source lookup table contains duplicates"), TMsgType::Warning,
                                 mbCancel | mbIgnore) != mrIgnore)
            return;
        break;
    }
    // Entries without a row (4, 14 and 15) keep their values.
    for (int r = 0; r < rows.size(); ++r) {
        int value = 0;
        // Only cells that parse are stored; the loop writes each row's byte into its own Entry
        // slot.
        if (ParseHexByte(Value(r), value))
            IDSourceTable[size_t(rows[r].Entry)] = uint8_t(value);
    }
    accept();
}

QWidget *TIDSourceValueDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                              const QModelIndex &index) const
{
    // If the default editor is not a line edit, a plain one is made, so the two-character limit
    // always applies.
    auto *edit = qobject_cast<QLineEdit *>(QStyledItemDelegate::createEditor(parent, option, index));
    if (!edit)
        edit = new QLineEdit(parent);
    edit->setMaxLength(2);
    return edit;
}

void TIDSourceValueDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    // The cell keeps its value unless the text is a hex byte.
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        FForm->SetValue(index.row(), edit->text());
}
