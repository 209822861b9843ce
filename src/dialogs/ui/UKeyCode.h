#pragma once
// Shows the reader's challenge code and takes the response code that the maker's support
// gives for it. The dialog computes nothing: the caller sends the response to the reader.
#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

class TFormKeyCode : public QDialog {
    Q_OBJECT
public:
    explicit TFormKeyCode(QWidget *parent = nullptr);

    // Shows the dialog modally with `title` as caption. `response` is cleared first; it is set
    // and true returned only when the dialog closes with OK and the field holds a number.
    bool GetKeyCode(const QString &title, uint32_t challenge, uint32_t &response);

    // The halves of GetKeyCode, for tests and callers that show the dialog themselves.
    void Prepare(const QString &title, uint32_t challenge);
    bool ResponseValue(uint32_t &response) const;

    QLabel *LabelHint = nullptr;  // what to do with the challenge
    QLabel *LabelKeyCode = nullptr;
    QLineEdit *EditChallenge = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *EditResponse = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *AbortBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
