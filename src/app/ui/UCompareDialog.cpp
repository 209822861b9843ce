/*
 * Lists the fields in which the configuration the pages hold differs from the one read back from
 * the connected reader, and lets the user open the page of one of them. CompareWindowWithReader
 * builds the pages' side with ConfigSideFromPages and the reader's side with ReadReaderSide. It
 * then compares the two with CompareConfigs and either reports that nothing differs or opens
 * TFormCompare modally. The dialog keeps its own copy of the differences, so a list row maps back
 * to its category by index, and it calls the jump callback it was given before it closes with
 * accept.
 */
#include "app/ui/UCompareDialog.h"

#include "app/ui/UMain.h"
#include "util/UGlobals.h"
#include "util/UPrompts.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TFormCompare::TFormCompare(const QList<TFieldDifference> &diffs, const QString &leftName, const QString &rightName,
                           const QString &note, std::function<void(int category)> jump, QWidget *parent)
    : QDialog(parent), FDiffs(diffs), FJump(std::move(jump))
{
    setObjectName(QStringLiteral("FormCompare"));
    setWindowTitle(QStringLiteral("Compare with reader"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("%1 field(s) differ. Double-click a line to show its page.").arg(diffs.size()), this);
    label->setWordWrap(true);
    layout->addWidget(label);
    if (!note.isEmpty()) {
        auto *noteLabel = new QLabel(note, this);
        noteLabel->setWordWrap(true);
        layout->addWidget(noteLabel);
    }
    FList = new QTreeWidget(this);
    FList->setObjectName(QStringLiteral("CompareList"));
    FList->setRootIsDecorated(false);
    FList->setAlternatingRowColors(true);
    FList->setHeaderLabels({QStringLiteral("Page"), QStringLiteral("Field"), leftName, rightName});
    // Rows are added in the order of diffs, so a row's index equals its index in FDiffs, which
    // GoToSelected relies on.
    for (const TFieldDifference &d : diffs)
        FList->addTopLevelItem(new QTreeWidgetItem(QStringList{d.Page, d.Field, d.Left, d.Right}));
    FList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Making the first row current lets "Go to page" work without a click; on an empty list
    // nothing is current and GoToSelected returns early.
    if (FList->topLevelItemCount() > 0)
        FList->setCurrentItem(FList->topLevelItem(0));
    layout->addWidget(FList);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *go = buttons->addButton(QStringLiteral("Go to page"), QDialogButtonBox::ActionRole);
    go->setObjectName(QStringLiteral("btnGoToPage"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(go, &QPushButton::clicked, this, &TFormCompare::GoToSelected);
    connect(FList, &QTreeWidget::itemDoubleClicked, this, [this] { GoToSelected(); });
    resize(720, 420);
}

void TFormCompare::GoToSelected()
{
    // A null current item gives -1, which the range check turns into a plain return with the
    // dialog still open.
    const int row = FList->indexOfTopLevelItem(FList->currentItem());
    if (row < 0 || row >= FDiffs.size())
        return;
    // Without a callback the dialog still closes with accept.
    if (FJump)
        FJump(FDiffs.at(row).Category);
    accept();
}

void CompareWindowWithReader(TFormMain &form)
{
    // One read at a time: a second press while the reader is being read does nothing.
    static bool running = false;
    if (running || form.Session().Busy())
        return;
    running = true;
    const QString name = DocumentFileName.isEmpty() ? QStringLiteral("This configuration")
                                                    : QDir::toNativeSeparators(DocumentFileName);
    TConfigSide shown = ConfigSideFromPages(name, form.Session().Pages());
    TConfigSide reader;
    const bool read = ReadReaderSide(form.Session().Link(), reader);
    // The flag is cleared straight after the read, before any message or dialog, so a failed read
    // leaves the command usable again.
    running = false;
    if (!read)
        return;
    reader.Name = QStringLiteral("Reader");
    // The note is worked out before CompareConfigs, so whatever ForgetUnknownReaderPassword
    // changes in either side is seen by the comparison.
    const QString note = ForgetUnknownReaderPassword(shown, reader)
                             ? QStringLiteral("The reader was unlocked already and did not tell its configuration "
                                              "password: the password is not compared.")
                             : QString();
    const QList<TFieldDifference> diffs = CompareConfigs(shown, reader);
    if (diffs.isEmpty()) {
        // The note, when there is one, follows the message after an empty line.
        Prompts().MessageDlg(QStringLiteral("The configuration is the same as the reader's.") +
                                 (note.isEmpty() ? QString() : QStringLiteral("\r\r") + note),
                             TMsgType::Information, mbOK);
        return;
    }
    // The callback holds form by reference; it runs only inside dialog.exec(), while form is still
    // alive.
    TFormCompare dialog(diffs, shown.Name, reader.Name, note, [&form](int category) { form.SelectPage(category); },
                        &form);
    dialog.exec();
}
