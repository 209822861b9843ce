#pragma once
// FILE → "Compare with reader…": what the window shows against what the connected reader holds,
// listed field by field; a double click (or "Go to page") shows the page of a difference.
#include "app/UCompare.h"

#include <QDialog>
#include <functional>

class QTreeWidget;
class TFormMain;

class TFormCompare : public QDialog {
    Q_OBJECT
public:
    // `jump` shows the page of a category; the dialog closes after it.
    TFormCompare(const QList<TFieldDifference> &diffs, const QString &leftName, const QString &rightName,
                 const QString &note, std::function<void(int category)> jump, QWidget *parent = nullptr);

    QTreeWidget *List() const { return FList; }
    // Shows the page of the selected difference and closes; nothing without a selection.
    void GoToSelected();

private:
    QList<TFieldDifference> FDiffs;
    std::function<void(int)> FJump;
    QTreeWidget *FList = nullptr;
};

// Reads the connected reader without touching the pages and shows the differences (or that
// there are none). Refused while a flow waits for the reader.
void CompareWindowWithReader(TFormMain &form);
