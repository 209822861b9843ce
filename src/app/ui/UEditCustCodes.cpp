/*
 * Edits the program's customer-code list on a private copy, TempList, and writes it back to
 * CustCodeList only on OK. Every change goes to the copy and then to FillList, which rebuilds the
 * whole list view from it and refreshes the buttons, so the view's rows match the copy's entries
 * by index. Add picks a kind from a pop-up menu, asks for a number, encodes it with CustCodeEncode
 * and adds it; Delete removes every selected row. OK compares the texts of the copy and of the
 * program's list and marks the list modified only when they differ.
 */
#include "app/ui/UEditCustCodes.h"

#include "app/ui/UMain.h"
#include "app/ui/UMenuStyle.h"
#include "app/ui/UMyListView.h"
#include "util/UPrompts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

TFormEditCustCodes::TFormEditCustCodes(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormEditCustCodes"));
    setWindowTitle(QStringLiteral("Edit customer codes"));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    LabelCaption = new QLabel(QStringLiteral("Customer codes:"), this);
    LabelCaption->setObjectName(QStringLiteral("LabelCaption"));
    QFont bold = LabelCaption->font();
    bold.setBold(true);
    LabelCaption->setFont(bold);
    top->addWidget(LabelCaption);
    top->addStretch(1);
    btnAdd = new QToolButton(this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAdd->setText(QStringLiteral("Add"));
    btnAdd->setAutoRaise(true);
    btnDelete = new QToolButton(this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnDelete->setText(QStringLiteral("Delete"));
    btnDelete->setAutoRaise(true);
    top->addWidget(btnAdd);
    top->addWidget(btnDelete);
    layout->addLayout(top);

    ListView1 = new TListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->SetItemHeight(35);
    // The colours as the original gave them (blue-green-red): a blue selection on grey bands.
    ListView1->SelectedColor = QColor(0x00, 0x8A, 0xCC);
    ListView1->BandColor = QColor(0xF0, 0xF0, 0xF0);
    // Extended selection lets several codes be deleted with one press of Delete.
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The minimum height holds eight rows of 35 pixels, matching the item height set above.
    ListView1->setMinimumSize(300, 35 * 8);
    layout->addWidget(ListView1, 1);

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

    PopupMenuAdd = new QMenu(this);
    PopupMenuAdd->setObjectName(QStringLiteral("PopupMenuAdd"));
    mnuAddCF = PopupMenuAdd->addAction(QStringLiteral("CF-code"));
    mnuAddCF->setObjectName(QStringLiteral("mnuAddCF"));
    mnuAddDF = PopupMenuAdd->addAction(QStringLiteral("DF-code"));
    mnuAddDF->setObjectName(QStringLiteral("mnuAddDF"));
    mnuAddGF = PopupMenuAdd->addAction(QStringLiteral("GF-code"));
    mnuAddGF->setObjectName(QStringLiteral("mnuAddGF"));
    TMenuStyle::Apply(PopupMenuAdd);

    connect(btnAdd, &QToolButton::clicked, this,
            [this] { PopupMenuAdd->popup(btnAdd->mapToGlobal(QPoint(0, btnAdd->height()))); });
    connect(btnDelete, &QToolButton::clicked, this, [this] { DeleteSelected(); });
    connect(mnuAddCF, &QAction::triggered, this, [this] { AddCode(CUSTCODE_CF); });
    connect(mnuAddDF, &QAction::triggered, this, [this] { AddCode(CUSTCODE_DF); });
    connect(mnuAddGF, &QAction::triggered, this, [this] { AddCode(CUSTCODE_GF); });
    connect(ListView1, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The copy is taken here and again in showEvent, so a dialog shown again after Cancel starts
    // over from the program's list.
    TempList = CustCodeList;
    FillList();
}

bool TFormEditCustCodes::Execute(QWidget *parent)
{
    TFormEditCustCodes editor(parent);
    return editor.exec() == QDialog::Accepted;
}

QString TFormEditCustCodes::AddPrompt(int kind)
{
    for (const TCustCodeKind &k : CustCodeKinds())
        if (k.Kind == kind)
            return QStringLiteral("Enter %1-code (within range from 1 to %2): ").arg(k.Name).arg(k.Max);
    return QString();
}

void TFormEditCustCodes::showEvent(QShowEvent *event)
{
    TempList = CustCodeList;
    FillList();
    QDialog::showEvent(event);
}

void TFormEditCustCodes::FillList()
{
    ListView1->clear();
    // The count is capped at the array size, so a stored count above CustCodeListSize never reads
    // past custcode.
    const int count = std::min<int>(TempList.nrof_custcodes, CustCodeListSize);
    for (int i = 0; i < count; ++i)
        ListView1->AddItem(CustCodeText(TempList.custcode[i].code_type, TempList.custcode[i].code));
    UpdateButtons();
}

void TFormEditCustCodes::UpdateButtons()
{
    btnDelete->setEnabled(!ListView1->selectedItems().isEmpty());
    // Add is switched off once the copy holds CustCodeListSize entries, so the menu cannot add
    // past the end.
    btnAdd->setEnabled(TempList.nrof_custcodes < CustCodeListSize);
}

void TFormEditCustCodes::AddCode(int kind)
{
    QString text;
    if (!Prompts().InputQuery(QString::fromLatin1(TFormMain::ApplicationTitle), AddPrompt(kind), text))
        return;
    bool ok = false;
    int number = text.trimmed().toInt(&ok);
    // A failed parse would give 0 from toInt; -1 is passed instead, and CustCodeEncode decides
    // whether the number is accepted.
    if (!ok)
        number = -1;
    uint16_t code = 0;
    if (!CustCodeEncode(kind, number, code)) {
        Prompts().MessageDlg(QStringLiteral("Invalid customer code"), TMsgType::Error, mbOK);
        return;
    }
    // The view is rebuilt from the copy after every add, so the new entry shows where
    // CustCodeListAdd placed it.
    CustCodeListAdd(TempList, kind, code);
    FillList();
}

void TFormEditCustCodes::DeleteSelected()
{
    // From the last to the first, so the indexes still to come stay where they are.
    for (int row = ListView1->count() - 1; row >= 0; --row)
        if (ListView1->item(row)->isSelected())
            CustCodeListDelete(TempList, row);
    // Rebuilding also clears the selection, and UpdateButtons then switches Delete off.
    FillList();
}

void TFormEditCustCodes::OKClick()
{
    // Comparing texts rather than the structures means a list edited back to its old content is
    // not marked modified.
    if (CustCodeListText(TempList) != CustCodeListText(CustCodeList)) {
        CustCodeList = TempList;
        CustCodeList.is_modified = true;
    }
    // accept runs in both cases, so Execute returns true even when nothing changed.
    accept();
}
