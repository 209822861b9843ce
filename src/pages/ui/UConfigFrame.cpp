/*
 * Implements the frame that every configuration page shares: controls tied to model fields, the
 * refresh cycle, checked edits, capability warnings, the advanced-mode hint, and factory functions
 * that give all pages the same kind of controls. Data goes from model to controls in
 * Config2Controls, bindings first and then the page's FieldsToControls. It goes back in
 * Controls2Config, or into a copy in ShownConfig. Each watched control's change signal leads to
 * OnInputChanged and Refresh, which reruns UpdateControls, the warnings and the red marks, then
 * calls FOnUpdateUI. The FUpdating counter suppresses those refreshes while the frame fills
 * controls itself.
 */
#include "pages/ui/UConfigFrame.h"

#include "util/UGlobals.h"
#include "util/UTools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QEvent>
#include <QPointer>
#include <QSpinBox>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

void TClickLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handler runs first, so QLabel keeps its own handling before the signal goes out.
    QLabel::mouseDoubleClickEvent(event);
    emit doubleClicked();
}

void TCollapsibleGrid::Attach(QGridLayout *grid)
{
    // Records each row's current minimum height as its designed height. Attach must therefore come
    // after the rows are added and sized, and rows added later are ignored by SetRowShown.
    FGrid = grid;
    FRowHeights.clear();
    for (int row = 0; row < grid->rowCount(); ++row)
        FRowHeights.append(grid->rowMinimumHeight(row));
}

void TCollapsibleGrid::SetRowShown(int row, bool shown)
{
    if (!FGrid || row < 0 || row >= FRowHeights.size())
        return;
    if (!shown) {
        // A row only folds to nothing when none of its widgets asks for room.
        for (int col = 0; col < FGrid->columnCount(); ++col) {
            if (QLayoutItem *item = FGrid->itemAtPosition(row, col))
                if (QWidget *w = item->widget())
                    w->setVisible(false);
        }
    }
    // Setting a minimum height of 0 folds a hidden row. A shown row gets back the height recorded
    // by Attach, but its widgets are not made visible here.
    FGrid->setRowMinimumHeight(row, shown ? FRowHeights[row] : 0);
}

bool TCollapsibleGrid::IsRowShown(int row) const
{
    // A row counts as shown while its minimum height is above zero. A row designed with height 0
    // cannot be told apart, so it always counts as shown. Without a grid, or outside the recorded
    // rows, a row is never shown.
    return FGrid && row >= 0 && row < FRowHeights.size() &&
           (FGrid->rowMinimumHeight(row) > 0 || FRowHeights[row] == 0);
}

static std::function<void()> &userModeChangedHandler()
{
    // A function-local static holds one handler for all pages. It stays empty until the setter is
    // called, and callers test it before each call.
    static std::function<void()> handler;
    return handler;
}

void TConfigFrame::SetUserModeChangedHandler(std::function<void()> handler)
{
    userModeChangedHandler() = std::move(handler);
}

static std::function<void(int)> &selectCategoryHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

void TConfigFrame::SetSelectCategoryHandler(std::function<void(int category)> handler)
{
    selectCategoryHandler() = std::move(handler);
}

void TConfigFrame::SelectCategory(int category)
{
    // Without a handler the request is dropped.
    if (auto &handler = selectCategoryHandler())
        handler(category);
}

bool TConfigFrame::ShowAdvanced()
{
    return UserMode >= 1;
}

bool TConfigFrame::ShowOrvan()
{
    return UserMode == 2;
}

bool TConfigFrame::ShowTraxId()
{
    // Both conditions must hold: a TRAXID model in mode 0 shows no TRAXID settings.
    return UserMode >= 1 && IsTraxIdModel(ReaderModel);
}

TConfigFrame::TConfigFrame(std::unique_ptr<TConfigModel> model, QWidget *parent)
    : QFrame(parent), TModelPage(std::move(model))
{
    setObjectName(ComponentName());
}

void TConfigFrame::Config2Controls()
{
    // Setting the controls fires their change signals; one refresh at the end is enough.
    ++FUpdating;
    // Bound controls are filled before FieldsToControls, so a page's own code already finds them
    // set.
    BoundToControls();
    FieldsToControls();
    // What each checked edit shows of its field: while it still shows that, a value the
    // document offered that the field could not take (a key typed with half a byte) stays
    // the page's value, marked, and is kept as it was typed.
    for (TCheckedEdit &c : FCheckedEdits)
        c.shown = c.edit->text();
    --FUpdating;
    // The single refresh runs after the counter is back at zero, so it is not suppressed and it
    // calls FOnUpdateUI.
    Refresh();
}

void TConfigFrame::Controls2Config()
{
    // Every field now holds what the controls show, so nothing of a document's unusable
    // values is left in them; an edit that is wrong says so itself.
    QStringList keep;
    // The keys are collected before ControlsToBound and ControlsToFields write the model, so they
    // reflect the invalid values the document left.
    for (const TCheckedEdit &c : FCheckedEdits)
        if (UntouchedInvalid(c))
            keep << c.field.Key;
    ControlsToBound(Model());
    ControlsToFields(Model());
    // An edit that still shows a document value its field kept as typed keeps that value invalid
    // in the model. Every other invalid value is dropped.
    if (keep.isEmpty())
        Model().ForgetInvalidValues();
    else
        Model().ForgetInvalidValuesExcept(keep);
}

bool TConfigFrame::UntouchedInvalid(const TCheckedEdit &c) const
{
    // Three conditions must hold: the model has an invalid value for the key, the field keeps that
    // value as typed, and the edit still shows exactly what Config2Controls put in. Any edit that
    // changes the text ends it.
    const std::optional<QString> value = Model().InvalidValue(c.field.Key);
    return value && c.field.KeepsAsTyped(*value) && c.edit->text() == c.shown;
}

TFieldSpec TConfigFrame::BoundField(const QString &key) const
{
    const std::optional<TFieldSpec> f = Model().FindField(key);
    // A bound key must name a declared field with both a getter and a setter.
    Q_ASSERT_X(f && f->Get && f->Set, "TConfigFrame", "a bound control needs a declared field");
    return *f;
}

void TConfigFrame::BindSpin(QSpinBox *spin, const QString &key)
{
    const TFieldSpec f = BoundField(key);
    // The spin range is the narrower of the field's two ranges. Example: Min 0, Max 255, Low 1 and
    // High 100 give 1 to 100.
    spin->setRange(std::max(f.Min, f.Low), std::min(f.Max, f.High));
    FBindings.append({spin, f, 0});
    WatchInput(spin);
}

void TConfigFrame::BindIndex(QComboBox *combo, const QString &key)
{
    FBindings.append({combo, BoundField(key), 0});
    WatchInput(combo);
}

void TConfigFrame::BindBit(QCheckBox *box, const QString &key, int bit)
{
    FBindings.append({box, BoundField(key), bit});
    WatchInput(box);
}

void TConfigFrame::BindText(QLineEdit *edit, const QString &key)
{
    const std::optional<TFieldSpec> f = Model().FindField(key);
    Q_ASSERT_X(f && f->GetText && f->SetText, "TConfigFrame", "a bound edit needs a declared text field");
    FBindings.append({edit, *f, 0});
    WatchInput(edit);
}

void TConfigFrame::BoundToControls()
{
    for (const TBinding &b : FBindings) {
        // Line edits take the field's text. All other controls take its integer through Get.
        if (auto *edit = qobject_cast<QLineEdit *>(b.control)) {
            edit->setText(b.field.GetText(Model()));
            continue;
        }
        const int value = b.field.Get(Model());
        if (auto *spin = qobject_cast<QSpinBox *>(b.control))
            spin->setValue(value);
        else if (auto *combo = qobject_cast<QComboBox *>(b.control))
            combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : 0);
        else if (auto *box = qobject_cast<QCheckBox *>(b.control))
            box->setChecked(value & b.bit);
    }
}

void TConfigFrame::ControlsToBound(TConfigModel &target) const
{
    // Flag bytes are rebuilt from zero: a bit without a box is never sent.
    for (const TBinding &b : FBindings)
        if (b.bit)
            b.field.Set(target, 0);
    // The second pass runs after every bit field has been cleared, so several boxes on one field
    // each OR their bit into the same value.
    for (const TBinding &b : FBindings) {
        if (auto *edit = qobject_cast<QLineEdit *>(b.control))
            b.field.SetText(target, edit->text());
        else if (auto *spin = qobject_cast<QSpinBox *>(b.control))
            b.field.Set(target, spin->value());
        else if (auto *combo = qobject_cast<QComboBox *>(b.control)) {
            // A combo box with no current item leaves its field as it was.
            if (combo->currentIndex() >= 0)
                b.field.Set(target, combo->currentIndex());
        } else if (auto *box = qobject_cast<QCheckBox *>(b.control)) {
            if (box->isChecked())
                b.field.Set(target, b.field.Get(target) | b.bit);
        }
    }
}

QList<TInvalidField> TConfigFrame::InvalidFields()
{
    // A value kept as typed counts only while its edit still shows it.
    QList<TInvalidField> invalid;
    for (const TInvalidField &i : Model().InvalidFields()) {
        const auto edit = std::find_if(FCheckedEdits.cbegin(), FCheckedEdits.cend(),
                                       [&i](const TCheckedEdit &c) { return c.field.Key == i.Key; });
        // A model invalid value that has a checked edit is reported only while UntouchedInvalid
        // holds. One without a checked edit is always reported.
        if (edit == FCheckedEdits.cend() || UntouchedInvalid(*edit))
            invalid.append(i);
    }
    for (const TCheckedEdit &c : FCheckedEdits) {
        QString reason;
        // Each checked edit whose current text its field rejects is added, with the reason the
        // field gives.
        if (c.field.Accepts(c.edit->text(), &reason))
            continue;
        // A value the page hides right now cannot be corrected where it is named.
        if (!c.edit->isVisibleTo(this))
            reason += QStringLiteral("; the page does not show it now: ") + HiddenFieldHint(c.field.Key);
        invalid.append(Model().Invalid(c.field.Key, c.edit->text(), reason));
    }
    return invalid;
}

QString TConfigFrame::HiddenFieldHint(const QString &) const
{
    // The hint depends only on the user mode, not on the key. A page can override it for a
    // particular field.
    if (!ShowAdvanced())
        return QStringLiteral("select the Advanced user mode to see it");
    return QStringLiteral("switch on the option it belongs to, or select the reader model it belongs to, to see it");
}

void TConfigFrame::CheckInput(QLineEdit *edit, const TFieldSpec &field)
{
    Q_ASSERT_X(field.ShownAsTyped, "TConfigFrame", "a checked edit shows a field declared as shown as typed");
    // Without redWhile, only the field's own check marks the edit. shown stays empty until
    // Config2Controls records the text.
    FCheckedEdits.append({edit, field, {}});
}

void TConfigFrame::CheckInput(QLineEdit *edit, const TFieldSpec &field, std::function<bool(const QString &)> redWhile)
{
    Q_ASSERT_X(field.ShownAsTyped, "TConfigFrame", "a checked edit shows a field declared as shown as typed");
    FCheckedEdits.append({edit, field, std::move(redWhile)});
}

void TConfigFrame::LoadConfig(TMemIniFile &F)
{
    TModelPage::LoadConfig(F);
    // After the base class loads, a refresh brings the page and FOnUpdateUI up to date.
    Refresh();
}

std::unique_ptr<TConfigModel> TConfigFrame::ShownConfig() const
{
    // The controls go into a clone, so the model and its invalid values stay untouched by a
    // preview.
    auto shown = Model().Clone();
    ControlsToBound(*shown);
    ControlsToFields(*shown);
    return shown;
}

void TConfigFrame::SetState(int state)
{
    TModelPage::SetState(state);
    // UpdateView alone runs here, so a state change redraws the page without calling FOnUpdateUI.
    UpdateView();
}

void TConfigFrame::Refresh()
{
    UpdateView();
    if (FOnUpdateUI)
        FOnUpdateUI(this);
}

void TConfigFrame::OnInputChanged()
{
    // Signals sent while the frame fills or updates controls are ignored, so a fill causes one
    // refresh rather than one per control.
    if (!IsUpdating())
        Refresh();
}

void TConfigFrame::UpdateView()
{
    ++FUpdating; // a range that shrinks may move a value; that is not an edit of the user
    UpdateControls();
    --FUpdating;
    for (const TWarning &w : FWarnings)
        w.label->setVisible((ReaderCapabilities & w.mask) == w.value);
    for (const TCheckedEdit &c : FCheckedEdits)
        MarkInvalid(c.edit, !c.field.Accepts(c.edit->text()) || (c.redWhile && c.redWhile(c.edit->text())) ||
                                UntouchedInvalid(c));
    if (FAdvancedHint)
        FAdvancedHint->setVisible(UserMode == 0);
}

void TConfigFrame::WatchInput(QCheckBox *control)
{
    // The lambdas use this frame as their context, so each connection ends when the frame is
    // destroyed.
    connect(control, &QCheckBox::toggled, this, [this] { OnInputChanged(); });
}

void TConfigFrame::WatchInput(QComboBox *control)
{
    connect(control, &QComboBox::currentIndexChanged, this, [this] { OnInputChanged(); });
}

void TConfigFrame::WatchInput(QSpinBox *control)
{
    connect(control, &QSpinBox::valueChanged, this, [this] { OnInputChanged(); });
}

void TConfigFrame::WatchInput(QLineEdit *control)
{
    connect(control, &QLineEdit::textChanged, this, [this] { OnInputChanged(); });
}

QLabel *TConfigFrame::AddWarning(const QString &name, const QString &text, uint8_t mask, uint8_t value)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: #C62828; font-weight: bold;"));
    label->setWordWrap(true);
    // The label stays hidden until UpdateView finds the capability condition met.
    label->setVisible(false);
    FWarnings.append({label, mask, value});
    return label;
}

QLabel *TConfigFrame::CreateAdvancedHint()
{
    // The label is created once per frame, and later calls return the same label, so it is placed
    // only once.
    if (!FAdvancedHint) {
        auto *label = new TClickLabel(QStringLiteral("« Select Advanced user mode to view more settings ... »"), this);
        label->setObjectName(QStringLiteral("LabelAdvanced"));
        label->setStyleSheet(QStringLiteral("color: gray;"));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        label->setCursor(Qt::PointingHandCursor);
        label->setToolTip(QStringLiteral("Double click to switch to Advanced user mode"));
        connect(label, &TClickLabel::doubleClicked, this, [this] { AdvancedHintDoubleClicked(); });
        FAdvancedHint = label;
    }
    return FAdvancedHint;
}

void TConfigFrame::AdvancedHintDoubleClicked()
{
    // Sets the process-wide user mode to 1, and SetState(0) redraws this page's view. Other pages
    // learn of the switch only through the handler.
    UserMode = 1;
    SetState(0);
    if (auto &handler = userModeChangedHandler())
        handler();
}

void TConfigFrame::MarkInvalid(QWidget *edit, bool invalid)
{
    // An empty style sheet removes the red background again.
    edit->setStyleSheet(invalid ? QStringLiteral("background-color: #FFCDD2;") : QString());
}

QLabel *MakeHeading(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // Only the weight is set: the size follows the window the page is shown in (a copy of the
    // label's font taken here, before the page has its place, fixed the default size).
    QFont f;
    f.setBold(true);
    label->setFont(f);
    return label;
}

QCheckBox *MakeCheck(const QString &name, const QString &text, QWidget *parent)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

namespace {

class THeightMatcher : public QObject {
public:
    // The filter is a child of control and is deleted with it. FLike is a QPointer because like
    // may be destroyed first.
    THeightMatcher(QWidget *control, QWidget *like) : QObject(control), FControl(control), FLike(like) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type t = event->type();
        // After show, font, style and polish events of either widget, like's size hint can change,
        // so the height is copied again. Once like is gone nothing is done.
        if (FLike && (t == QEvent::Show || t == QEvent::FontChange || t == QEvent::StyleChange || t == QEvent::Polish))
            FControl->setMinimumHeight(FLike->sizeHint().height());
        // The event is never consumed.
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *FControl;
    QPointer<QWidget> FLike;
};

} // namespace

void MatchHeight(QWidget *control, QWidget *like)
{
    auto *matcher = new THeightMatcher(control, like);
    control->installEventFilter(matcher);
    like->installEventFilter(matcher);
    // The immediate copy covers the case where no such event comes later.
    control->setMinimumHeight(like->sizeHint().height());
}

namespace {

class TWrapCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

    QSize minimumSizeHint() const override
    {
        // As narrow as its longest word; the height follows from the width.
        int word = 0;
        for (const QString &w : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            word = std::max(word, fontMetrics().horizontalAdvance(w));
        // Example: if the longest word is 60 px wide and textLeft() is 20, the minimum width is
        // 80.
        return QSize(textLeft() + word, QCheckBox::minimumSizeHint().height());
    }
    // sizeHint stays the one-line size, so the box prefers a single line and wraps only when
    // squeezed.
    QSize sizeHint() const override { return QCheckBox::sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The caption is measured in the width left beside the indicator (at least 1 px), with a
        // very tall box so nothing is cut. Two pixels are added, and the result is never lower
        // than one line.
        const QRect r = fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - textLeft()), 100000),
                                                   Qt::TextWordWrap, text());
        return std::max(QCheckBox::sizeHint().height(), r.height() + 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter p(this);
        QStyleOptionButton opt;
        initStyleOption(&opt);
        const QString caption = opt.text;
        // The text is cleared so that the style draws only the indicator and the focus frame. The
        // caption is drawn wrapped afterwards.
        opt.text.clear();
        // The indicator (and the focus frame) at the top, the caption wrapped beside it; the
        // whole centred in a row that is higher than it (beside a spin box).
        const int top = std::max(0, (height() - heightForWidth(width())) / 2);
        // The indicator's rectangle is one line high, at the top of the centred block.
        opt.rect = QRect(0, top, width(), QCheckBox::sizeHint().height());
        p.drawControl(QStyle::CE_CheckBox, opt);
        const QRect textRect = rect().adjusted(textLeft(), top + 1, 0, 0);
        style()->drawItemText(&p, textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, palette(), isEnabled(),
                              caption, QPalette::WindowText);
    }
    // A click anywhere on the widget, wrapped lines included, toggles the box.
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    int textLeft() const
    {
        QStyleOptionButton opt;
        initStyleOption(&opt);
        // The caption starts after the indicator's width plus the label spacing of the current
        // style.
        return style()->pixelMetric(QStyle::PM_IndicatorWidth, &opt, this)
               + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, this);
    }
};

} // namespace

QCheckBox *MakeWrapCheck(const QString &name, const QString &text, QWidget *parent)
{
    auto *c = new TWrapCheckBox(text, parent);
    c->setObjectName(name);
    // Not a fixed height: the height it needs follows from the width it gets.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    c->setSizePolicy(policy);
    return c;
}

QComboBox *MakeCombo(const QString &name, const QStringList &items, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    // Every value control is at least ControlColumnWidth wide.
    c->setMinimumWidth(ControlColumnWidth);
    return c;
}

QSpinBox *MakeSpin(const QString &name, int lo, int hi, int value, QWidget *parent)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setValue(value);
    s->setMinimumWidth(ControlColumnWidth);
    return s;
}

QLineEdit *MakeHexEdit(const QString &name, int maxDigits, const QString &hint, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    // The maximum length and the validator both allow at most maxDigits. The validator also
    // accepts an empty text.
    e->setMaxLength(maxDigits);
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,%1}").arg(maxDigits)), e));
    e->setPlaceholderText(hint);
    e->setMinimumWidth(ControlColumnWidth);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    e->setFont(mono);
    return e;
}

QLabel *MakeLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QLineEdit *MakeKeyEdit(const QString &name, int maxDigits, const QString &hint, QWidget *parent)
{
    QLineEdit *e = MakeHexEdit(name, maxDigits, hint, parent);
    // The digits are shown only while the edit is being typed into, and are masked otherwise.
    e->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    return e;
}

void SetTypingLimit(QLineEdit *edit, int digits, int capacity)
{
    // QLineEdit cuts its text to a smaller limit; a limit no smaller than the text never does.
    const int limit = digits > 0 ? std::max<int>(digits, int(edit->text().size())) : capacity;
    // Example: digits 32 with 40 characters already held gives 40, and digits 0 gives capacity.
    // The limit is set only when it changes, and never above capacity.
    if (edit->maxLength() != limit)
        edit->setMaxLength(std::min(limit, capacity));
}
