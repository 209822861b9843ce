/*
 * Asks the user for a numeric response to a challenge code shown in the dialog. GetKeyCode is the
 * entry point: it sets the title and the challenge, runs the dialog modally and, on OK, parses the
 * response edit into a 32-bit value. A validator on the edit admits only decimal digits up to
 * 4294967295, and ResponseValue checks the same bound again when it reads the value. The response
 * edit is cleared both in Prepare and on every show.
 */
#include "dialogs/ui/UKeyCode.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

namespace {

// Unsigned decimal numbers of up to 32 bits. Anything else cannot be typed, so a code that the
// reader could never have asked for does not get as far as the OK button.
class TUInt32Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // Empty counts as Intermediate, so the field can be cleared while typing. OK with an empty
        // field still closes the dialog, and ResponseValue then fails.
        if (input.isEmpty())
            return Intermediate;
        for (QChar c : input)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        bool ok = false;
        input.toULongLong(&ok);
        // For example, 4294967295 is Acceptable and 4294967296 is Invalid, so the keystroke that
        // would go past 32 bits is refused. The length check also rejects more than 10 digits even
        // when they are leading zeros.
        if (!ok || input.size() > 10 || input.toULongLong() > 0xFFFFFFFFull)
            return Invalid;
        return Acceptable;
    }
};

} // namespace

TFormKeyCode::TFormKeyCode(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormKeyCode"));
    setWindowTitle(QStringLiteral("Key code"));
    setModal(true);

    LabelKeyCode = new QLabel(QStringLiteral("Challenge code"), this);
    LabelKeyCode->setObjectName(QStringLiteral("LabelKeyCode"));
    EditChallenge = new QLineEdit(this);
    EditChallenge->setObjectName(QStringLiteral("EditChallenge"));
    EditChallenge->setReadOnly(true);
    // Click focus only, so Tab moves between the response and the buttons and skips this field.
    EditChallenge->setFocusPolicy(Qt::ClickFocus);
    // Read-only and looking it: on the window's grey instead of an edit's white, still
    // selectable for copying.
    QPalette ro = EditChallenge->palette();
    ro.setColor(QPalette::Base, ro.color(QPalette::Window));
    EditChallenge->setPalette(ro);
    EditChallenge->setToolTip(QStringLiteral("Select and copy the code to pass it on"));

    // What to do with the challenge: the dialog is met rarely, and always under pressure.
    LabelHint = new QLabel(QStringLiteral("Give the challenge code to ORVAN support. Enter the response code "
                                          "that support gives you, then press OK."),
                           this);
    LabelHint->setObjectName(QStringLiteral("LabelHint"));
    LabelHint->setWordWrap(true);

    Label1 = new QLabel(QStringLiteral("Response code"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    EditResponse = new QLineEdit(this);
    EditResponse->setObjectName(QStringLiteral("EditResponse"));
    EditResponse->setValidator(new TUInt32Validator(EditResponse));
    // Matches the 10 digits of the largest 32-bit value.
    EditResponse->setMaxLength(10);

    QFont mono = EditChallenge->font();
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    EditChallenge->setFont(mono);
    EditResponse->setFont(mono);

    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    // Enter presses OK. Cancel is not auto-default, so it never takes Enter, even when it has
    // focus.
    OkBtn->setDefault(true);
    AbortBtn = new QPushButton(QStringLiteral("Cancel"), this);
    AbortBtn->setObjectName(QStringLiteral("AbortBtn"));
    AbortBtn->setAutoDefault(false);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(AbortBtn, &QPushButton::clicked, this, &QDialog::reject); // Escape rejects too

    auto *form = new QFormLayout;
    form->addRow(LabelKeyCode, EditChallenge);
    form->addRow(Label1, EditResponse);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(AbortBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelHint);
    layout->addSpacing(6);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(420);
}

void TFormKeyCode::Prepare(const QString &title, uint32_t challenge)
{
    setWindowTitle(title);
    // The challenge is shown in decimal, the same form the response is typed in.
    EditChallenge->setText(QString::number(challenge));
    EditResponse->clear();
}

bool TFormKeyCode::ResponseValue(uint32_t &response) const
{
    bool ok = false;
    // toULongLong fails on empty text, so an empty response gives false.
    const qulonglong v = EditResponse->text().trimmed().toULongLong(&ok);
    if (!ok || v > 0xFFFFFFFFull)
        return false;
    response = static_cast<uint32_t>(v);
    return true;
}

bool TFormKeyCode::GetKeyCode(const QString &title, uint32_t challenge, uint32_t &response)
{
    // Zeroed first, so on Cancel or an unreadable value the caller gets false and 0.
    response = 0;
    Prepare(title, challenge);
    if (exec() != QDialog::Accepted)
        return false;
    // OK with a value that cannot be read still returns false, the same as Cancel.
    return ResponseValue(response);
}

void TFormKeyCode::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    EditResponse->clear();
    // Focus goes to the response, the only field the user types in.
    EditResponse->setFocus();
}
