/*
 * Keeps the list of inputs to validate and steers the focus between them. Watcher, an event filter
 * on the watched controls, turns a focus change into ValidateInputsBefore and a key press into
 * EnterKeyNavigate; since the latter sets the focus, one Enter can lead to a validation walk. Both
 * validation methods go through checkEntry, which tests the text, runs the validator and clears
 * Pending on success. They share validating_, so that message boxes and focus moves during a check
 * start no second one.
 */
#include "common/ui/input_registry.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTime>
#include <algorithm>
#include <map>
#include <set>

#include "common/new_function.h"
#include "common/ui/message_service.h"
#include "common/ui/qt_gbk.h"

namespace {

bool isTabStop(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) != 0;
}

// Visible, enabled and able to hold the focus itself (a widget with a focus proxy hands it on).
bool canTakeFocus(const QWidget* w) {
    return w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus &&
           w->focusProxy() == nullptr;
}

// Every widget of the window in its tab order, the window itself left out.
std::vector<QWidget*> tabOrderOf(QWidget* form) {
    std::vector<QWidget*> order;
    // The focus chain is a ring, so coming back to the form ends the walk.
    for (QWidget* w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain()) {
        if (w->window() == form) order.push_back(w);
    }
    return order;
}

// The widgets beside `control` (its parent's), itself among them, in the window's tab order.
// A widget of the control's parent is in the control's window, so unlike tabOrderOf no widget's
// window is looked up: this runs on every focus change of an entry.
std::vector<QWidget*> siblingsInTabOrder(QWidget* control) {
    std::vector<QWidget*> order;
    QWidget* const form = control->window();
    QWidget* const panel = control->parentWidget();
    for (QWidget* w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain()) {
        // Only direct children of the same parent count; a widget nested deeper in the panel is
        // left out.
        if (w->parentWidget() == panel) order.push_back(w);
    }
    return order;
}

// Does nothing for a widget that is hidden, disabled or has a focus proxy. The focus event this
// causes does reach Watcher, where validating_ stops it from starting another walk.
void giveFocus(QWidget* w) {
    if (canTakeFocus(w)) w->setFocus(Qt::OtherFocusReason);
}

// The word of a type's conversion message; empty for types without a conversion check.
QString typeWord(int dataType) {
    // Keep these cases in step with convertsTo: a type checked there without a word here would
    // give a message with a gap in it.
    switch (dataType) {
        case 2:
        case 3:
        case 4:
        case 25:
            return QString::fromUtf8("整数");
        case 6:
        case 7:
            return QString::fromUtf8("浮点");
        case 9:
            return QString::fromUtf8("日期");
        case 10:
            return QString::fromUtf8("时间");
        case 11:
            return QString::fromUtf8("日期时间");
        default:
            return {};
    }
}

bool convertsTo(const QString& text, int dataType) {
    const std::string gbk = QStringToGbk(text);
    switch (dataType) {
        case 2:
        case 3:
        case 4:
        case 25: {
            long long v = 0;
            return TryParseInt(gbk, v);
        }
        case 6:
        case 7: {
            double v = 0;
            return TryParseDecimal(gbk, v);
        }
        case 9: {
            // Takes both 2024-03-05 and 20240305.
            const QString t = text.trimmed();
            return QDate::fromString(t, Qt::ISODate).isValid() ||
                   QDate::fromString(t, QStringLiteral("yyyyMMdd")).isValid();
        }
        case 10:
            return QTime::fromString(text.trimmed(), Qt::ISODate).isValid();
        case 11: {
            const QString t = text.trimmed();
            return QDateTime::fromString(t, Qt::ISODate).isValid() ||
                   QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid();
        }
        default:
            return true;
    }
}

}  // namespace

// The event hooks of WatchFocus and WatchKeys.
class InputRegistry::Watcher : public QObject {
public:
    explicit Watcher(InputRegistry& registry) : registry_(registry) {}

    void watchFocus(const QString& group, QWidget* control) {
        std::vector<QString>& groups = focusGroups_[control];
        // A group is kept once per control, so watching twice does not validate twice.
        if (std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
        track(control);
    }
    void watchKeys(QWidget* control) {
        keyControls_[control] = control;
        track(control);
        // An editable combo box's line edit moves the focus as its combo box does.
        if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) {
            // The line edit receives the key presses, but navigation has to start from the combo
            // box: only then are the open list and the swallowing of Up and Down taken into
            // account.
            keyControls_[combo->lineEdit()] = control;
            track(combo->lineEdit());
        }
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            const auto it = focusGroups_.find(object);
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Getting the focus back with the window (after a message box, say) is not entering.
            if (it != focusGroups_.end() && reason != Qt::ActiveWindowFocusReason &&
                reason != Qt::PopupFocusReason) {
                QWidget* control = static_cast<QWidget*>(object);
                // A copy, because a validator may call WatchFocus for this control and so grow the
                // stored vector during the loop.
                const std::vector<QString> groups = it->second;
                for (const QString& group : groups) {
                    // A refusal has already sent the focus back to the failing input, so the
                    // remaining groups are not asked.
                    if (!registry_.ValidateInputsBefore(group, control)) break;
                }
            }
        } else if (event->type() == QEvent::KeyPress) {
            const auto it = keyControls_.find(object);
            if (it == keyControls_.end()) return false;
            auto* key = static_cast<QKeyEvent*>(event);
            QWidget* control = it->second;
            int code = key->key();
            // `code` is passed by reference: EnterKeyNavigate sets it to 0 when a combo box must
            // not see the key.
            const bool moved = InputRegistry::EnterKeyNavigate(control, code, key->modifiers());
            if (code == 0) return true;  // swallowed
            const bool enter = code == Qt::Key_Return || code == Qt::Key_Enter;
            // Enter is taken here even when the focus stayed, as in a multi-line text, which then
            // still gets its line break from the direct call below.
            if (moved || enter) {
                // The control handles the key itself; it never travels on to the parents, where
                // a dialog would press its default button. Filters installed after this one
                // (a page's key handler) have seen the key already.
                object->event(key);
                // The control may have left the event ignored; accepting it marks the key as
                // handled.
                key->accept();
                return true;
            }
        }
        return false;
    }

private:
    void track(QWidget* control) {
        // A control watched for both focus and keys gets one filter and one destroyed connection.
        if (tracked_.insert(control).second) {
            control->installEventFilter(this);
            // By the time destroyed is emitted the widget part is gone, so the pointer serves only
            // as a key to look up and compare.
            connect(control, &QObject::destroyed, this, [this](QObject* gone) {
                focusGroups_.erase(gone);
                keyControls_.erase(gone);
                // Entries are also dropped by value: a combo box's line edit is a key of its own
                // that maps to the combo box.
                for (auto k = keyControls_.begin(); k != keyControls_.end();)
                    k = k->second == gone ? keyControls_.erase(k) : std::next(k);
                tracked_.erase(gone);
            });
        }
    }

    InputRegistry& registry_;
    std::map<QObject*, std::vector<QString>> focusGroups_;
    std::map<QObject*, QWidget*> keyControls_;  // watched object -> the control that moves
    std::set<QObject*> tracked_;
};

InputRegistry::InputRegistry(MessageService& messages)
    : messages_(messages), watcher_(std::make_unique<Watcher>(*this)) {}

// Defined here because destroying the unique_ptr needs the complete Watcher, which the header only
// declares.
InputRegistry::~InputRegistry() = default;

void InputRegistry::RegisterInput(const QString& group, QWidget* control,
                                  TInputCheckEvent onCheck) {
    if (!control || !isTabStop(control)) return;
    // Keeps one entry per group and control; registering again also discards the old validator,
    // data type and Pending state.
    UnregisterInput(group, control);
    auto entry = std::make_unique<TInputCheckEntry>();
    entry->Group = group;
    entry->Control = control;
    entry->Pending = true;
    entry->OnCheck = std::move(onCheck);
    // Type 1 has no conversion check. Another type, or AllowEmpty, can be set on the entry that
    // FindInput returns.
    entry->DataType = 1;
    entry->AllowEmpty = true;
    entries_.push_back(std::move(entry));
}

void InputRegistry::UnregisterGroup(const QString& group) {
    std::erase_if(entries_, [&](const auto& e) { return e->Group == group; });
}

// Pointers from FindInput to the removed entry dangle afterwards; those to other entries stay
// valid, since the vector holds them by unique_ptr.
void InputRegistry::UnregisterInput(const QString& group, QWidget* control) {
    std::erase_if(entries_,
                  [&](const auto& e) { return e->Group == group && e->Control == control; });
}

TInputCheckEntry* InputRegistry::FindInput(const QString& group, QWidget* control) {
    // Without this, null would match an entry whose control has been destroyed, because its
    // QPointer reads as null too.
    if (!control) return nullptr;
    for (const auto& e : entries_) {
        if (e->Group == group && e->Control == control) return e.get();
    }
    return nullptr;
}

void InputRegistry::MarkInputChanged(const QString& group, QWidget* control) {
    if (!control) return;
    if (TInputCheckEntry* own = FindInput(group, control)) own->Pending = true;
    const std::vector<QWidget*> order = siblingsInTabOrder(control);
    // Position on the panel; a widget that is not on it gets order.size().
    const auto place = [&](QWidget* w) {
        return std::find(order.begin(), order.end(), w) - order.begin();
    };
    const auto at = place(control);
    for (const auto& e : entries_) {
        QWidget* w = e->Control;
        if (e->Group != group || !w || w == control) continue;
        // With A, B, C on the panel, a change in B marks B and C and leaves A alone. The parent
        // test is needed because a widget of another panel has place 3, which would also count as
        // later.
        if (w->parentWidget() == control->parentWidget() && place(w) > at) e->Pending = true;
    }
}

void InputRegistry::ClearInputChanged(const QString& group, QComboBox* combo) {
    if (TInputCheckEntry* e = FindInput(group, combo)) e->Pending = false;
}

// The text of a line edit is tested first, and the validator runs only when that passes, so it can
// rely on a convertible text. Other kinds of control go straight to the validator. After a refusal
// Pending stays set, so the next walk stops at this input again.
bool InputRegistry::checkEntry(const QString& group, QWidget* control) {
    TInputCheckEntry* entry = FindInput(group, control);
    if (!entry) return true;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        const QString text = edit->text();
        QString message;
        if (text.isEmpty()) {
            // AllowEmpty matters only for type 1: an empty text with type 6 is refused even when
            // AllowEmpty is true.
            if (!entry->AllowEmpty || entry->DataType != 1)
                message = QString::fromUtf8("输入值不允许为空！");
        } else if (!convertsTo(text, entry->DataType)) {
            message = QString::fromUtf8("输入值不是") + typeWord(entry->DataType) +
                      QString::fromUtf8("型！");
        }
        if (!message.isEmpty()) {
            messages_.show(control->window(), MessageKind::Information, message);
            // Comes after the message, since closing the box hands the focus back to wherever it
            // was before.
            giveFocus(control);
            return false;
        }
    }
    if (entry->OnCheck) {
        bool accept = true;
        const TInputCheckEvent check = entry->OnCheck;  // the validator may change the registry
        check(control, accept);
        if (!accept) {
            giveFocus(control);
            return false;
        }
        // Looked up again because the validator may have removed or replaced the entry, leaving
        // the old pointer dangling.
        entry = FindInput(group, control);
    }
    if (entry) entry->Pending = false;
    return true;
}

// Unlike the walk in ValidateInputsBefore, this also checks a disabled input, as long as it is
// visible and a tab stop. During a running validation it answers true without checking.
bool InputRegistry::ValidateInput(const QString& group, QWidget* control) {
    if (validating_) return true;
    TInputCheckEntry* entry = FindInput(group, control);
    if (!entry || !entry->Pending || !isTabStop(control) || !control->isVisible()) return true;
    validating_ = true;
    const bool ok = checkEntry(group, control);
    validating_ = false;
    return ok;
}

bool InputRegistry::ValidateInputsBefore(const QString& group, QWidget* control) {
    // While a validator's message is open the focus comes and goes; that starts no second walk.
    if (validating_ || !control) return true;
    validating_ = true;
    // Clears the flag on whichever return ends the walk.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{validating_};

    // A validator may destroy the control the focus was entering; the walk then ends without a
    // refusal.
    const QPointer<QWidget> target = control;
    for (QWidget* w : siblingsInTabOrder(control)) {
        if (!target) return true;
        if (w == control) return true;
        // Hidden or disabled inputs are passed over but stay pending, so they are checked once
        // they can take the focus again.
        if (!canTakeFocus(w) || !isTabStop(w)) continue;
        const TInputCheckEntry* entry = FindInput(group, w);
        if (!entry || !entry->Pending) continue;
        // Inputs accepted earlier in this walk are no longer pending, so the next walk resumes at
        // the refused one.
        if (!checkEntry(group, w)) return false;
    }
    return true;
}

bool InputRegistry::EnterKeyNavigate(QWidget* control, int& key, Qt::KeyboardModifiers modifiers) {
    if (!control) return false;
    // Ctrl is not excluded: Ctrl+Enter moves like Enter.
    if (modifiers & (Qt::ShiftModifier | Qt::AltModifier)) return false;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool down = key == Qt::Key_Down;
    const bool up = key == Qt::Key_Up;
    if (!enter && !down && !up) return false;
    if (enter && (qobject_cast<QPlainTextEdit*>(control) || qobject_cast<QTextEdit*>(control)))
        return false;

    auto* combo = qobject_cast<QComboBox*>(control);
    // While the list is open the arrow keys choose an item in it, so this must return before `key`
    // can be set to 0.
    if (combo && combo->view() && combo->view()->isVisible()) return false;  // list open

    QWidget* next = FindNextTabControl(control, control, !up, true);
    // The search wraps round to its start, so a control that is the only candidate finds itself;
    // that is no move.
    const bool moved = next && next != control;
    // setFocus may run a validation walk through Watcher that pulls the focus back to a failing
    // input; the result is still true.
    if (moved) next->setFocus(up ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    // Applies even when there was nowhere to move.
    if (combo && (up || down)) key = 0;  // the combo keeps its item
    return moved;
}

QWidget* InputRegistry::FindNextTabControl(QWidget* control, QWidget* current, bool forward,
                                           bool tabStopOnly) {
    if (!control) return nullptr;
    const std::vector<QWidget*> order = tabOrderOf(control->window());
    if (order.empty()) return nullptr;
    const int count = static_cast<int>(order.size());
    int start =
        current ? static_cast<int>(std::find(order.begin(), order.end(), current) - order.begin())
                : count;
    // Without a usable current control, start one step outside the wanted end: with 4 widgets,
    // forward starts at 3 and first tries 0, backward starts at 0 and first tries 3.
    if (start >= count) start = forward ? count - 1 : 0;
    int i = start;
    do {
        // Adding count - 1 steps back without going negative: from 0 of 4 it gives 3.
        i = forward ? (i + 1) % count : (i + count - 1) % count;
        QWidget* w = order[i];
        if (canTakeFocus(w) && (!tabStopOnly || isTabStop(w))) return w;
    } while (i != start);
    return nullptr;
}

void InputRegistry::WatchFocus(const QString& group, QWidget* control) {
    if (control) watcher_->watchFocus(group, control);
}

bool InputRegistry::FilterNavigationKey(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    int code = key->key();
    const bool moved = EnterKeyNavigate(static_cast<QWidget*>(watched), code, key->modifiers());
    // Unlike in Watcher, an Enter that moved nothing travels on, and a key that did move the focus
    // is not delivered to the control.
    if (code != 0 && !moved) return false;
    key->accept();
    return true;
}

void InputRegistry::WatchKeys(QWidget* control) {
    if (control) watcher_->watchKeys(control);
}
