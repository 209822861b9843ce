#pragma once
// The customer-code editor: the program's list in the main window's owner-drawn list view,
// "Add" with a pop-up menu of the three kinds (in the main window's menu look) and "Delete".
// It works on a copy; OK puts the copy in place when its text differs, Cancel drops it.
#include "pages/UCustCodes.h"

#include <QDialog>

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class QPushButton;
class TListView;

class TFormEditCustCodes : public QDialog {
    Q_OBJECT
public:
    explicit TFormEditCustCodes(QWidget *parent = nullptr);

    // Runs the editor modally over the program's list; true when it closed with OK.
    static bool Execute(QWidget *parent);

    // The questions of "Add", one per kind.
    static QString AddPrompt(int kind);

    // What the menu entries and buttons do; public so that a test can drive them as a click does.
    void AddCode(int kind);
    void DeleteSelected();
    void OKClick();
    void UpdateButtons();

    const TCustCodeList &Temp() const { return TempList; }

    QLabel *LabelCaption;
    QToolButton *btnAdd;
    QToolButton *btnDelete;
    TListView *ListView1;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QMenu *PopupMenuAdd;
    QAction *mnuAddCF;
    QAction *mnuAddDF;
    QAction *mnuAddGF;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FillList();

    TCustCodeList TempList;
};
