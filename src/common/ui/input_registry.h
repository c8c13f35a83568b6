#pragma once
// Validation chains: named groups of inputs, each with a validator. An input the user changes is
// marked pending together with every later input of its panel; when the focus enters an input,
// the pending inputs before it are validated in tab order and the focus goes back to the first
// that fails. Enter and the arrow keys move between inputs.
//
// One InputRegistry serves all forms of a program; it is owned by the program and passed to the
// forms. Chain names are compared whole.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class MessageService;
class QComboBox;

// A validator: `accept` is true on entry; set it false to refuse the input.
using TInputCheckEvent = std::function<void(QWidget* sender, bool& accept)>;

struct TInputCheckEntry {
    QString Group;
    QPointer<QWidget> Control;  // null once the control is gone; such entries are never touched
    bool Pending = true;
    TInputCheckEvent OnCheck;
    int DataType = 1;  // field-type ordinal (FieldTypeOrdinal); string when registered
    bool AllowEmpty = true;
};

class InputRegistry {
public:
    explicit InputRegistry(MessageService& messages);
    ~InputRegistry();
    InputRegistry(const InputRegistry&) = delete;
    InputRegistry& operator=(const InputRegistry&) = delete;

    // Ignored when control is null or not a tab stop; else replaces any entry of the same group
    // and control by a new pending one.
    void RegisterInput(const QString& group, QWidget* control, TInputCheckEvent onCheck);
    void UnregisterGroup(const QString& group);
    void UnregisterInput(const QString& group, QWidget* control);
    // The first entry of that group and control, or null.
    TInputCheckEntry* FindInput(const QString& group, QWidget* control);
    // Marks the control's entry pending, and every entry of the group whose control has the same
    // parent and comes later in the tab order.
    void MarkInputChanged(const QString& group, QWidget* control);
    // Clears Pending of the first entry of the group whose control is `combo`.
    void ClearInputChanged(const QString& group, QComboBox* combo);
    // Validates one pending input; true when it is accepted or has nothing to validate.
    bool ValidateInput(const QString& group, QWidget* control);
    // Validates, in tab order, the pending inputs of the group on control's panel that come before
    // control; false at the first refusal, with the focus on the refused input.
    bool ValidateInputsBefore(const QString& group, QWidget* control);

    // Enter and the arrow keys: Down or Enter to the next control, Up to the previous one; nothing
    // with Shift or Alt, nor for Enter in a multi-line text. In a combo box Up and Down are
    // swallowed (key set to 0) so that it keeps its item. True when the focus was moved.
    static bool EnterKeyNavigate(QWidget* control, int& key, Qt::KeyboardModifiers modifiers);
    // The next (or previous) control after `current` in the tab order of control's window that
    // can take the focus, wrapping at either end; with no current control the first (or last).
    // With tabStopOnly only controls that Tab reaches count. Null when there is none.
    static QWidget* FindNextTabControl(QWidget* control, QWidget* current, bool forward,
                                       bool tabStopOnly);
    // For a dialog's event filter over its inputs: a key press that EnterKeyNavigate moved the
    // focus with, or that a combo box swallows, is accepted and goes no further (true).
    static bool FilterNavigationKey(QObject* watched, QEvent* event);

    // Event hooks for the forms. WatchFocus: the focus entering `control` (by Tab, click or
    // setFocus; not by the window becoming active again) runs ValidateInputsBefore for `group`.
    // WatchKeys: key presses run EnterKeyNavigate; Enter, and the arrow keys that moved the focus,
    // reach the control alone and never a dialog's default button.
    void WatchFocus(const QString& group, QWidget* control);
    void WatchKeys(QWidget* control);

    const std::vector<std::unique_ptr<TInputCheckEntry>>& Entries() const { return entries_; }

private:
    class Watcher;
    friend class Watcher;

    // Steps of one input's validation; false when refused.
    bool checkEntry(const QString& group, QWidget* control);

    MessageService& messages_;
    std::vector<std::unique_ptr<TInputCheckEntry>> entries_;
    std::unique_ptr<Watcher> watcher_;
    bool validating_ = false;  // a walk is running (its messages may move the focus)
};
