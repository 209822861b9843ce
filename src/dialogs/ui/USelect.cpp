/*
 * Builds the list chooser in code: a bold prompt, a wrapping hint, a single-selection list, and OK
 * and Cancel buttons in a vertical layout. Select runs Prepare, then the modal loop, then
 * SelectedIndex, so the choice is read after the dialog has closed, however it closed. An event
 * filter on the list's viewport turns a left double click into accept. showEvent hands the list
 * keyboard focus each time the dialog appears.
 */
#include "dialogs/ui/USelect.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

TFormSelect::TFormSelect(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSelect"));
    setWindowTitle(QStringLiteral("Select"));
    setModal(true);

    PanelPrompt = new QLabel(QStringLiteral("Prompt:"), this);
    PanelPrompt->setObjectName(QStringLiteral("PanelPrompt"));
    QFont bold = PanelPrompt->font();
    bold.setBold(true);
    PanelPrompt->setFont(bold);

    LabelTip = new QLabel(this);
    LabelTip->setObjectName(QStringLiteral("LabelTip"));
    LabelTip->setWordWrap(true);

    Listbox1 = new QListWidget(this);
    Listbox1->setObjectName(QStringLiteral("Listbox1"));
    Listbox1->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click is the quick way to pick an entry: it counts as OK, also below the last
    // entry (the selection then stays as it is).
    Listbox1->viewport()->installEventFilter(this);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // OK is the default button, so Enter accepts the dialog. Cancel is not auto-default, so giving
    // it focus does not make it take Enter.
    btnOK->setDefault(true);
    btnOK->setAutoDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject); // Escape rejects too

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PanelPrompt);
    layout->addWidget(LabelTip);
    layout->addWidget(Listbox1, 1);
    layout->addLayout(buttons);
    resize(320, 360);
}

void TFormSelect::Prepare(const QString &prompt, const QString &tip, const QStringList &items, int index)
{
    PanelPrompt->setText(prompt);
    LabelTip->setText(tip);
    LabelTip->setVisible(!tip.isEmpty());
    Listbox1->clear();
    Listbox1->addItems(items);
    // For example, index 5 with three items clears the current row. Nothing is then selected, and
    // SelectedIndex gives -1 unless the user picks an entry.
    if (index >= 0 && index < items.size())
        Listbox1->setCurrentRow(index);
    else
        Listbox1->setCurrentRow(-1);
    // Centring keeps the chosen row visible when the list is longer than the view.
    if (index >= 0 && index < items.size())
        Listbox1->scrollToItem(Listbox1->item(index), QAbstractItemView::PositionAtCenter);
}

int TFormSelect::SelectedIndex() const
{
    // An entry counts only while it is really selected; the current row alone (a focus frame)
    // is not a choice.
    const auto sel = Listbox1->selectedItems();
    return sel.isEmpty() ? -1 : Listbox1->row(sel.first());
}

bool TFormSelect::Select(const QString &prompt, const QString &tip, const QStringList &items, int &index)
{
    Prepare(prompt, tip, items, index);
    const int result = exec();
    index = SelectedIndex();
    return result == QDialog::Accepted;
}

bool TFormSelect::eventFilter(QObject *watched, QEvent *event)
{
    // Only the left button counts; any other double click goes on to the list as usual.
    if (watched == Listbox1->viewport() && event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormSelect::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus moves to the list after the base class has shown the dialog, so the arrow keys move
    // through the entries straight away.
    Listbox1->setFocus();
}
