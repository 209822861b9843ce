#pragma once
// The list chooser: a prompt, an optional hint and a list. The link settings use it for the
// baud rate and the OSDP address of the reader.
#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

class TFormSelect : public QDialog {
    Q_OBJECT
public:
    explicit TFormSelect(QWidget *parent = nullptr);

    // Shows the dialog modally. `index` selects the entry shown first (none when it is out of
    // range) and returns the selected entry (-1 if none) whatever closed the dialog; the result
    // is true only for OK.
    bool Select(const QString &prompt, const QString &tip, const QStringList &items, int &index);

    // The two halves of Select, for callers that show the dialog themselves (and for tests).
    void Prepare(const QString &prompt, const QString &tip, const QStringList &items, int index);
    int SelectedIndex() const;

    QLabel *PanelPrompt = nullptr;
    QLabel *LabelTip = nullptr;
    QListWidget *Listbox1 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
