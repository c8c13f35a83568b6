// Validation chains walked by focus changes and keys.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "common/ui/input_registry.h"
#include "common/ui/message_service.h"
#include "common_ui/ui_app.h"
#include "support/fakes/fake_message_service.h"

namespace {

// A dialog with four inputs on panel A and one on panel B, in that tab order, and a default
// button. A validator refuses the text "bad".
class ChainTest : public ::testing::Test {
protected:
    // Qt needs its application object before a QWidget is built, and form is a fixture member,
    // constructed before SetUp runs. The call therefore has to sit at suite level.
    static void SetUpTestSuite() { UiApp(); }

    void SetUp() override {
        form.setObjectName(group);
        auto* layout = new QVBoxLayout(&form);
        panelA = new QWidget(&form);
        auto* a = new QHBoxLayout(panelA);
        for (int i = 0; i < 4; ++i) {
            e[i] = new QLineEdit(panelA);
            e[i]->setObjectName(QStringLiteral("e%1").arg(i + 1));
            a->addWidget(e[i]);
        }
        panelB = new QWidget(&form);
        auto* b = new QHBoxLayout(panelB);
        f1 = new QLineEdit(panelB);
        f1->setObjectName(QStringLiteral("f1"));
        b->addWidget(f1);
        ok = new QPushButton(Q("确定"), &form);
        ok->setDefault(true);
        layout->addWidget(panelA);
        layout->addWidget(panelB);
        layout->addWidget(ok);

        registry.UnregisterGroup(group);
        for (QLineEdit* w : {e[0], e[1], e[2], e[3], f1}) {
            // The name is logged before the verdict, so calls shows which validators ran and in
            // what order, refusals included. For other texts accept keeps the value the registry
            // passed in.
            registry.RegisterInput(group, w, [this](QWidget* sender, bool& accept) {
                calls.push_back(sender->objectName());
                if (static_cast<QLineEdit*>(sender)->text() == QStringLiteral("bad"))
                    accept = false;
            });
            registry.WatchFocus(group, w);
            registry.WatchKeys(w);
            // textEdited comes from user edits such as typed keys, not from setText or clear. A
            // test that sets text in code has to mark the input itself or rely on a change to an
            // earlier input of the same panel.
            QObject::connect(w, &QLineEdit::textEdited, &form,
                             [this, w] { registry.MarkInputChanged(group, w); });
        }
        form.show();
        form.activateWindow();
        // Focus takes effect in the active window, so the later checks of
        // QApplication::focusWidget depend on this wait. If it fails, the test body is not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // Registration leaves entries pending, and this focus move happens while they still are.
        // The flags and the log are reset right after it, so a test sees only the effects of its
        // own steps.
        e[0]->setFocus();
        // Start from a chain with nothing pending.
        for (const auto& entry : registry.Entries()) entry->Pending = false;
        calls.clear();
    }

    // w must be registered under group: FindInput returns null for an unknown pair, and the result
    // is dereferenced at once.
    bool pending(QWidget* w) { return registry.FindInput(group, w)->Pending; }
    void enter(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, 4)); }
    // Taking the focus can itself start a validation walk, so callers empty calls after typing.
    // Each key marks the chain through textEdited, but an empty text sends no key and marks
    // nothing, because clear is a change made by code.
    void type(QLineEdit* w, const char* text) {
        w->setFocus();
        w->clear();
        QTest::keyClicks(w, QString::fromLatin1(text));
    }
    QStringList names(std::initializer_list<const char*> n) {
        QStringList out;
        for (const char* s : n) out << QString::fromLatin1(s);
        return out;
    }

    const QString group = QStringLiteral("frmChainTest");
    FakeMessageService messages;
    // The registry is constructed from messages, so it must be declared after it. form comes later
    // still, which means the dialog and its inputs are destroyed while the registry is alive.
    InputRegistry registry{messages};
    QDialog form;
    QWidget* panelA = nullptr;
    QWidget* panelB = nullptr;
    QLineEdit* e[4] = {};
    QLineEdit* f1 = nullptr;
    QPushButton* ok = nullptr;
    QStringList calls;
};

TEST_F(ChainTest, AChangeMarksItselfAndTheLaterInputsOfItsPanel) {
    type(e[1], "x");
    EXPECT_FALSE(pending(e[0]));
    EXPECT_TRUE(pending(e[1]));
    EXPECT_TRUE(pending(e[2]));
    EXPECT_TRUE(pending(e[3]));
    EXPECT_FALSE(pending(f1));  // later in the tab order, but on another panel
}

TEST_F(ChainTest, EnteringAnInputValidatesThePendingOnesBeforeIt) {
    type(e[1], "x");
    calls.clear();
    // The walk covers the pending inputs before the one entered. e1 is skipped because it was
    // never marked, e2 and e3 run in tab order and lose their flag, and e4 stays pending because
    // entering an input does not validate that input.
    enter(e[3]);
    EXPECT_EQ(calls, names({"e2", "e3"}));
    EXPECT_FALSE(pending(e[1]));
    EXPECT_FALSE(pending(e[2]));
    EXPECT_TRUE(pending(e[3]));
    EXPECT_EQ(QApplication::focusWidget(), e[3]);

    calls.clear();
    enter(e[2]);  // everything before it accepted: no validator runs
    enter(e[3]);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ChainTest, ARefusalStopsTheWalkOnTheRefusedInput) {
    type(e[1], "bad");
    calls.clear();
    // e2 refuses, so the walk ends there and e3 is not asked. The focus goes back from e4 to e2,
    // and both e2 and e3 keep their flag for the next attempt.
    enter(e[3]);
    EXPECT_EQ(calls, names({"e2"}));
    EXPECT_EQ(QApplication::focusWidget(), e[1]);
    EXPECT_TRUE(pending(e[1]));
    EXPECT_TRUE(pending(e[2]));
    EXPECT_TRUE(messages.shown.empty());  // the validators word their own messages
}

TEST_F(ChainTest, InputsOfAnotherPanelAreLeftAlone) {
    type(e[1], "x");
    registry.MarkInputChanged(group, f1);
    calls.clear();
    // e2 to e4 are pending and come earlier in the tab order, but they sit on panel A. f1 is the
    // first input of panel B, so nothing is validated and its own flag stays set.
    enter(f1);
    EXPECT_TRUE(calls.isEmpty());
    enter(e[3]);
    EXPECT_EQ(calls, names({"e2", "e3"}));
    EXPECT_TRUE(pending(f1));
}

TEST_F(ChainTest, EnterWalksTheChainAndNeverPressesTheDefaultButton) {
    // A QDialog clicks its default button when an Enter key reaches it unhandled. A count of zero
    // at the end shows that the watched inputs consumed the key.
    QSignalSpy pressed(ok, &QPushButton::clicked);
    type(e[1], "bad");
    calls.clear();
    QTest::keyClick(e[1], Qt::Key_Return);  // to e3, whose entry validates e2: refused
    EXPECT_EQ(calls, names({"e2"}));
    EXPECT_EQ(QApplication::focusWidget(), e[1]);

    type(e[1], "good");
    calls.clear();
    // Three keys run two validators: going to e3 checks e2, going to e4 checks e3, and going to f1
    // checks nothing because f1 is first on its panel. Return and the keypad's Enter count alike.
    QTest::keyClick(e[1], Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), e[2]);
    QTest::keyClick(e[2], Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), e[3]);
    QTest::keyClick(e[3], Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f1);
    EXPECT_EQ(calls, names({"e2", "e3"}));
    EXPECT_EQ(pressed.count(), 0);

    QTest::keyClick(f1, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), e[3]);
    QTest::keyClick(e[3], Qt::Key_Down, Qt::ShiftModifier);  // with Shift: nothing
    EXPECT_EQ(QApplication::focusWidget(), e[3]);
    QTest::keyClick(e[3], Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), e[3]);
    EXPECT_EQ(pressed.count(), 0);
}

TEST_F(ChainTest, OneMessagePerFailureWhileTheFocusComesAndGoes) {
    registry.FindInput(group, e[1])->AllowEmpty = false;
    type(e[1], "");
    // Typing an empty text sent no key, so the mark has to be set by hand for the walk to look at
    // e2.
    registry.MarkInputChanged(group, e[1]);
    // A real box takes the focus and gives it back; the walk must not start again meanwhile.
    messages.onShow = [this](const MessageRequest&) {
        // These moves happen inside the walk, while the message is up. Entering e4 or e3 would
        // normally validate the pending e2 again and show a second message, so the registry has to
        // ignore focus changes until the first refusal is settled.
        e[3]->setFocus();
        e[2]->setFocus();
    };
    calls.clear();
    enter(e[3]);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, Q("输入值不允许为空！"));
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Information);
    EXPECT_EQ(messages.shown[0].buttons, MessageButtons::Ok);
    // The registry's own check for an empty value comes before the registered validator, so a
    // value it refuses never reaches the callback.
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), e[1]);

    // A validator that shows its own message is not run twice either.
    messages.shown.clear();
    registry.FindInput(group, e[1])->AllowEmpty = true;
    // Registering e3 again replaces its validator. onShow is still set, so the message shown from
    // inside this callback also bounces the focus between e4 and e3 while the walk is running.
    registry.RegisterInput(group, e[2], [this](QWidget* sender, bool& accept) {
        calls.push_back(sender->objectName());
        messages.show(sender, MessageKind::Warning, Q("价格不对"));
        accept = false;
    });
    registry.MarkInputChanged(group, e[1]);
    calls.clear();
    // e2 is empty but now allowed, so its validator runs and accepts. e3 then refuses after one
    // message. A walk restarted by the bouncing focus would have added further names to calls.
    enter(e[3]);
    EXPECT_EQ(calls, names({"e2", "e3"}));
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), e[2]);
}

TEST_F(ChainTest, HiddenInputsAreSkipped) {
    // The text would be refused if e3 were checked, so reaching e4 proves the hidden input was
    // passed over. The later change to e2 would otherwise put e3 in the walk.
    e[2]->setText(QStringLiteral("bad"));
    e[2]->hide();
    type(e[1], "x");
    calls.clear();
    enter(e[3]);
    EXPECT_EQ(calls, names({"e2"}));
    EXPECT_EQ(QApplication::focusWidget(), e[3]);
    // Asking for the hidden input directly gives the same result: it counts as accepted and its
    // validator is not called.
    EXPECT_TRUE(registry.ValidateInput(group, e[2]));
    EXPECT_EQ(calls, names({"e2"}));
}

TEST_F(ChainTest, TheRegistrysOwnChecksByType) {
    struct Case {
        int dataType;
        bool allowEmpty;
        const char* text;
        const char* message;  // nullptr: accepted
    };
    // Type 3 is read as an integer, 6 as a floating number, 9 as a date, 10 as a time and 11 as
    // both. An empty integer is refused even when allowEmpty is true, and " 12 " passes with its
    // spaces. "2024-02-30" fails because that day does not exist, while "20240229" passes without
    // separators, 2024 being a leap year.
    const Case cases[] = {
        {1, true, "", nullptr},
        {1, false, "", "输入值不允许为空！"},
        {3, true, "", "输入值不允许为空！"},
        {3, true, " 12 ", nullptr},
        {3, true, "1.5", "输入值不是整数型！"},
        {6, true, "1.5", nullptr},
        {6, true, "1,5", "输入值不是浮点型！"},
        {9, true, "2024-02-30", "输入值不是日期型！"},
        {9, true, "20240229", nullptr},
        {10, true, "25:00", "输入值不是时间型！"},
        {11, true, "2024-01-01 09:30:00", nullptr},
        {11, true, "tomorrow", "输入值不是日期时间型！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dataType) + " '" + c.text + "'");
        messages.shown.clear();
        calls.clear();
        e[1]->setText(QString::fromLatin1(c.text));
        TInputCheckEntry* entry = registry.FindInput(group, e[1]);
        entry->DataType = c.dataType;
        entry->AllowEmpty = c.allowEmpty;
        // setText raises no textEdited, so the flag is set by hand. It must then be cleared on
        // acceptance and kept on refusal.
        entry->Pending = true;
        // Moving the focus away first makes the later check meaningful: after a refusal it must be
        // the registry that brought the focus back to e2.
        f1->setFocus();  // nothing before it on its panel
        const bool accepted = registry.ValidateInput(group, e[1]);
        EXPECT_EQ(accepted, c.message == nullptr);
        if (c.message) {
            ASSERT_EQ(messages.shown.size(), 1u);
            EXPECT_EQ(messages.shown[0].text, Q(c.message));
            EXPECT_EQ(QApplication::focusWidget(), e[1]);
            EXPECT_TRUE(calls.isEmpty());
            EXPECT_TRUE(entry->Pending);
        } else {
            EXPECT_TRUE(messages.shown.empty());
            EXPECT_EQ(calls, names({"e2"}));
            EXPECT_FALSE(entry->Pending);
        }
    }
}

TEST_F(ChainTest, EntriesByGroupAndControl) {
    const size_t before = registry.Entries().size();
    // The second registration overwrites the first: the flag that SetUp cleared is set again and
    // the validator is gone, since null was passed.
    registry.RegisterInput(group, e[0], nullptr);  // again: still one entry
    EXPECT_EQ(registry.Entries().size(), before);
    EXPECT_TRUE(registry.FindInput(group, e[0])->Pending);
    EXPECT_FALSE(registry.FindInput(group, e[0])->OnCheck);

    QLabel label(&form);
    QLineEdit clickOnly(&form);
    clickOnly.setFocusPolicy(Qt::ClickFocus);
    // An input is taken only if Tab can reach it. A label has no focus policy by default, a
    // click-only edit is no tab stop, and a null control is ignored, so the count does not move.
    registry.RegisterInput(group, &label, nullptr);
    registry.RegisterInput(group, &clickOnly, nullptr);
    registry.RegisterInput(group, nullptr, nullptr);
    EXPECT_EQ(registry.Entries().size(), before);

    // Names longer than 32 characters are kept whole.
    const QString longA = QString(32, QChar('M')) + QStringLiteral("NormalEntrust");
    // Both names share their first 32 characters, so a registry that cut names there would merge
    // the two groups. The same control may belong to several groups, with one entry in each.
    const QString longB = QString(32, QChar('M')) + QStringLiteral("PreEntrust");
    registry.RegisterInput(longA, e[0], nullptr);
    registry.RegisterInput(longB, e[0], nullptr);
    EXPECT_NE(registry.FindInput(longA, e[0]), registry.FindInput(longB, e[0]));
    EXPECT_EQ(registry.FindInput(QString(32, QChar('M')), e[0]), nullptr);
    registry.UnregisterGroup(longA);
    EXPECT_EQ(registry.FindInput(longA, e[0]), nullptr);
    EXPECT_NE(registry.FindInput(longB, e[0]), nullptr);
    registry.UnregisterInput(longB, e[0]);
    EXPECT_EQ(registry.FindInput(longB, e[0]), nullptr);
    EXPECT_EQ(registry.Entries().size(), before);

    registry.UnregisterGroup(group);
    EXPECT_EQ(registry.FindInput(group, e[1]), nullptr);
}

// Keys in a combo box and a multi-line text, and the tab-order search.
class NavigationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UiApp(); }

    void SetUp() override {
        auto* layout = new QVBoxLayout(&form);
        first = new QLineEdit(&form);
        clickOnly = new QLineEdit(&form);
        clickOnly->setFocusPolicy(Qt::ClickFocus);
        combo = new QComboBox(&form);
        combo->addItems({QStringLiteral("1 买入"), QStringLiteral("2 卖出"), QStringLiteral("3")});
        // The middle item is chosen so that both Up and Down would change the index if the combo
        // box handled the key itself.
        combo->setCurrentIndex(1);
        memo = new QPlainTextEdit(&form);
        hidden = new QLineEdit(&form);
        last = new QLineEdit(&form);
        for (QWidget* w : {static_cast<QWidget*>(first), static_cast<QWidget*>(clickOnly),
                           static_cast<QWidget*>(combo), static_cast<QWidget*>(memo),
                           static_cast<QWidget*>(hidden), static_cast<QWidget*>(last)}) {
            layout->addWidget(w);
            registry.WatchKeys(w);
        }
        // An explicit hide before the dialog is shown persists, so showing form does not bring
        // this edit back.
        hidden->hide();
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    FakeMessageService messages;
    InputRegistry registry{messages};
    QDialog form;
    QLineEdit* first = nullptr;
    QLineEdit* clickOnly = nullptr;
    QComboBox* combo = nullptr;
    QPlainTextEdit* memo = nullptr;
    QLineEdit* hidden = nullptr;
    QLineEdit* last = nullptr;
};

TEST_F(NavigationTest, ComboKeepsItsItemAndTheMemoKeepsEnter) {
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), first);  // the click-only edit is no tab stop
    EXPECT_EQ(combo->currentIndex(), 1);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_EQ(combo->currentIndex(), 1);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), memo);

    QTest::keyClicks(memo, QStringLiteral("a"));
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("b"));
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("a\nb"));
    // The hidden edit lies between memo and last, and the move passes over it.
    QTest::keyClick(memo, Qt::Key_Down);  // arrows still move on
    EXPECT_EQ(QApplication::focusWidget(), last);
}

// An editable combo box: a key that reaches its line edit moves the focus once, as the combo
// box's own key does, and the combo box keeps its text.
TEST_F(NavigationTest, EditableComboMovesOncePerKey) {
    combo->setEditable(true);
    // Without NoInsert, Return would add the typed text to the items. The edit text is cleared
    // next because an editable combo box starts with the text of its current item.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->clearEditText();
    // The line edit came into being with setEditable, after SetUp had watched the combo box, so
    // the watch is repeated to reach it.
    registry.WatchKeys(combo);
    combo->setFocus();
    QTest::keyClicks(combo, QStringLiteral("cu0705"));
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_EQ(combo->currentText(), QStringLiteral("cu0705"));

    combo->setFocus();
    // The key goes to the inner line edit, whose parent is the combo box. If both acted on it the
    // focus could run past memo to last.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    combo->setFocus();
    QTest::keyClick(combo->lineEdit(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), first);
    EXPECT_EQ(combo->currentText(), QStringLiteral("cu0705"));
}

TEST_F(NavigationTest, FindNextTabControlWrapsAndSkips) {
    using R = InputRegistry;
    EXPECT_EQ(R::FindNextTabControl(&form, last, true, true), first);   // wraps forward
    EXPECT_EQ(R::FindNextTabControl(&form, first, false, true), last);  // and backward
    EXPECT_EQ(R::FindNextTabControl(&form, first, true, true), combo);
    // With the last argument false, controls that Tab cannot reach count too, so the click-only
    // edit is next instead of the combo box.
    EXPECT_EQ(R::FindNextTabControl(&form, first, true, false), clickOnly);
    EXPECT_EQ(R::FindNextTabControl(&form, memo, true, true), last);  // hidden skipped
    // With no current control the search starts from an end of the order: the first control going
    // forward, the last going backward.
    EXPECT_EQ(R::FindNextTabControl(&form, nullptr, true, true), first);
    EXPECT_EQ(R::FindNextTabControl(&form, nullptr, false, true), last);
    EXPECT_EQ(R::FindNextTabControl(nullptr, nullptr, true, true), nullptr);

    QDialog lone;
    auto* only = new QLineEdit(&lone);
    lone.show();
    EXPECT_EQ(R::FindNextTabControl(&lone, only, true, true), only);
}

TEST(MessageServiceTest, QtBoxAnswersWithTheButtonPressed) {
    UiApp();
    QtMessageService service;
    for (const auto& [button, expected] : {std::pair{QMessageBox::Yes, MessageButton::Yes},
                                           std::pair{QMessageBox::No, MessageButton::No}}) {
        QString text;
        // show blocks until the box is answered, so the answer is queued beforehand and runs in
        // the box's own event loop. The init-capture is needed because a lambda in C++17 cannot
        // capture a structured binding by name.
        QTimer::singleShot(0, [&, button = button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // The text is read before the click, since the click closes the box and lets show
            // return.
            text = box->text();
            box->button(button)->click();
        });
        EXPECT_EQ(
            service.show(nullptr, MessageKind::Question, Q("确认撤单？"), MessageButtons::YesNo),
            expected);
        EXPECT_EQ(text, Q("确认撤单？"));
    }
}

}  // namespace
