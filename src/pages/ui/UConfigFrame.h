#pragma once
// The widget half every configuration page shares: a QFrame that implements IMyFrame over a
// model. The frame owns the controls and what a person sees (refresh, warnings, the advanced
// mode hint, collapsing grid rows); all bytes are the model's business.
#include "pages/UModelPage.h"

#include <QFrame>
#include <QLabel>
#include <QList>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QSpinBox;

// A label that reports double clicks (the advanced mode hint).
class TClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

// Rows of a grid that fold away when their controls are hidden, so a page has no gaps. The
// designed height of every row is taken once, when the grid is complete.
class TCollapsibleGrid {
public:
    TCollapsibleGrid() = default;
    explicit TCollapsibleGrid(QGridLayout *grid) { Attach(grid); }

    void Attach(QGridLayout *grid);
    // A shown row gets its designed height back; a hidden row has its widgets hidden and no height.
    void SetRowShown(int row, bool shown);
    bool IsRowShown(int row) const;
    QGridLayout *Grid() const { return FGrid; }

    QList<int> FRowHeights;

private:
    QGridLayout *FGrid = nullptr;
};

class TConfigFrame : public QFrame, public TModelPage {
    Q_OBJECT
public:
    // The frame owns its model.
    explicit TConfigFrame(std::unique_ptr<TConfigModel> model, QWidget *parent = nullptr);

    void Config2Controls() override;
    void Controls2Config() override;
    void LoadConfig(TMemIniFile &F) override;
    void SetState(int state) override;
    // What the model could not take from a document, and every checked edit whose text its
    // field does not take.
    QList<TInvalidField> InvalidFields() override;

    // Called after a double click on the advanced mode hint has set UserMode to 1, so the main
    // window can show what Advanced mode offers. Optional; one handler for all pages.
    static void SetUserModeChangedHandler(std::function<void()> handler);
    // Called when a page asks the main window to show another category (a link on one page
    // to the settings of another). Optional; one handler for all pages.
    static void SetSelectCategoryHandler(std::function<void(int category)> handler);

    QLabel *AdvancedHint() const { return FAdvancedHint; }

    // Who may see which panel: expert settings from Advanced mode on, the maker's settings only
    // in mode 2, TRAXID settings for a TRAXID model from Advanced mode on.
    static bool ShowAdvanced();
    static bool ShowOrvan();
    static bool ShowTraxId();

protected:
    // Fields into controls, and controls into the fields of a model of the page's own type.
    virtual void FieldsToControls() = 0;
    virtual void ControlsToFields(TConfigModel &target) const = 0;
    // Shows and hides the page's own controls from the controls and the shared reader state;
    // runs on every refresh and on every SetState, and never notifies.
    virtual void UpdateControls() {}
    // How a person gets to see the checked edit of field `key` while the page hides it (an
    // invalid value there blocks a send, so the message says where to correct it).
    virtual QString HiddenFieldHint(const QString &key) const;

    // The controls as fields, in a copy of the model (usage text and state follow every click).
    std::unique_ptr<TConfigModel> ShownConfig() const override;

    // The refresh of the page: controls, warnings, hint, then OnUpdateUI.
    void Refresh();
    // Bound to the change signal of every editable control.
    void OnInputChanged();
    bool IsUpdating() const { return FUpdating > 0; }

    void WatchInput(QCheckBox *control);
    void WatchInput(QComboBox *control);
    void WatchInput(QSpinBox *control);
    void WatchInput(QLineEdit *control);

    // A red warning label, shown by SetState while (ReaderCapabilities & mask) == value.
    QLabel *AddWarning(const QString &name, const QString &text, uint8_t mask, uint8_t value);
    // The grey "« Select Advanced user mode ... »" hint (`LabelAdvanced`), shown while
    // UserMode is 0; the page places it at its bottom.
    QLabel *CreateAdvancedHint();
    // What a double click on the advanced mode hint does (UserMode 1, SetState(0), the main
    // window told), for a page that offers another place to click.
    void SwitchToAdvanced() { AdvancedHintDoubleClicked(); }
    // A red edit while its text has a length the page does not take.
    static void MarkInvalid(QWidget *edit, bool invalid);
    // An edit that shows a field as its document stores it: drawn red on every refresh while
    // the field does not take its text, and named by InvalidFields() then.
    void CheckInput(QLineEdit *edit, const TFieldSpec &field);
    // The same, and drawn red as well while `redWhile` holds for its text (a key of a length
    // the reader does not take is marked, yet still taken and sent).
    void CheckInput(QLineEdit *edit, const TFieldSpec &field, std::function<bool(const QString &)> redWhile);
    // Asks the main window to show category `category` (see SetSelectCategoryHandler).
    static void SelectCategory(int category);

    // Controls that show one declared field as it stands; the frame fills them from the fields
    // before FieldsToControls and takes them in before ControlsToFields, and watches them.
    // A spin box holds the value (its range is the field's control range when it has one); a
    // combo box's item index is the value (an unknown value shows as the first item); a check
    // box is one bit of the field, whose byte is rebuilt from zero out of its boxes.
    void BindSpin(QSpinBox *spin, const QString &key);
    void BindIndex(QComboBox *combo, const QString &key);
    void BindBit(QCheckBox *box, const QString &key, int bit);
    // A check box that shows a boolean field.
    void BindCheck(QCheckBox *box, const QString &key) { BindBit(box, key, 1); }
    // An edit that shows a text field as its document stores it.
    void BindText(QLineEdit *edit, const QString &key);

private:
    void UpdateView();
    void AdvancedHintDoubleClicked();

    struct TWarning {
        QLabel *label;
        uint8_t mask;
        uint8_t value;
    };

    struct TCheckedEdit {
        QLineEdit *edit;
        TFieldSpec field;
        std::function<bool(const QString &)> redWhile; // may be empty
        QString shown; // what Config2Controls put in
    };
    // The edit still shows its field, and the field holds a value the document offered that
    // it could not take (kept as typed).
    bool UntouchedInvalid(const TCheckedEdit &c) const;
    struct TBinding {
        QWidget *control;
        TFieldSpec field;
        int bit; // check boxes: the bit; 0 otherwise
    };
    void BoundToControls();
    void ControlsToBound(TConfigModel &target) const;
    TFieldSpec BoundField(const QString &key) const;

    QList<TWarning> FWarnings;
    QList<TCheckedEdit> FCheckedEdits;
    QList<TBinding> FBindings;
    QLabel *FAdvancedHint = nullptr;
    int FUpdating = 0;
};

// Section headings and warnings look the same on every page.
QLabel *MakeHeading(const QString &name, const QString &text, QWidget *parent);

// The controls of the pages, named as the pages name them. The value controls share one
// width, so the right column of a page lines up.
constexpr int ControlColumnWidth = 280;
QCheckBox *MakeCheck(const QString &name, const QString &text, QWidget *parent);
// A check box whose caption wraps onto further lines where the page is too narrow for it,
// instead of widening the page (a long caption on a 1024x768 screen).
QCheckBox *MakeWrapCheck(const QString &name, const QString &text, QWidget *parent);
QComboBox *MakeCombo(const QString &name, const QStringList &items, QWidget *parent);
QSpinBox *MakeSpin(const QString &name, int lo, int hi, int value, QWidget *parent);
// Keeps `control` at least as high as `like` wants to be (a spin box among hex edits, whose
// fixed-pitch font can make them taller), whatever font the page is shown in.
void MatchHeight(QWidget *control, QWidget *like);
// Hex digits only, at most `maxDigits`, in a fixed-pitch font.
QLineEdit *MakeHexEdit(const QString &name, int maxDigits, const QString &hint, QWidget *parent);
QLabel *MakeLabel(const QString &name, const QString &text, QWidget *parent);
// A hex edit for a key: shown masked except while it is being edited.
QLineEdit *MakeKeyEdit(const QString &name, int maxDigits, const QString &hint, QWidget *parent);
// How many digits a person may type into a hex edit: `digits`, or no fewer than the edit holds
// already, so text that came from a file or a reply is shown whole (and marked) rather than cut.
// 0 leaves the limit at `capacity`.
void SetTypingLimit(QLineEdit *edit, int digits, int capacity);
