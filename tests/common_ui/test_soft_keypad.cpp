// The soft keypad: its shuffled key order, the keys typing into the served edit, and the host
// that keeps one keypad per owner window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <set>
#include <utility>
#include <vector>

#include "common/ui/soft_keypad.h"
#include "common_ui/ui_app.h"

namespace {

// Hands out a fixed list of draws (taken modulo the asked bound), again from its start when it
// runs out, and records the bounds asked.
class ScriptedOrder : public KeyOrderSource {
public:
    explicit ScriptedOrder(std::vector<int> draws) : draws_(std::move(draws)) {}
    int Below(int n) override {
        bounds.push_back(n);
        const int d = draws_[next_++ % draws_.size()];
        return d % n;
    }
    std::vector<int> bounds;

private:
    std::vector<int> draws_;
    size_t next_ = 0;
};

int TableEntry(QPoint p) {
    for (int e = 0; e < Tfrmmousekey::kKeyCount; ++e)
        if (Tfrmmousekey::TablePosition(e) == p) return e;
    return -1;
}

// The table entry of each key, keys in order.
std::vector<int> Positions(const Tfrmmousekey& pad) {
    std::vector<int> out;
    for (int i = 0; i < Tfrmmousekey::kKeyCount; ++i) out.push_back(TableEntry(pad.key(i)->pos()));
    return out;
}

class SoftKeypadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UiApp(); }
};

TEST_F(SoftKeypadTest, EveryOrderPutsTheThirtySixKeysOnTheThirtySixPositions) {
    const std::vector<std::vector<int>> scripts = {{0}, {34, 1, 17}, {5, 9, 2, 30, 11}, {1000003}};
    std::set<std::vector<int>> orders;
    for (const auto& script : scripts) {
        ScriptedOrder order(script);
        Tfrmmousekey pad(order);
        std::set<int> entries;
        for (int i = 0; i < Tfrmmousekey::kKeyCount; ++i) {
            EXPECT_EQ(pad.key(i)->size(), Tfrmmousekey::kKeySize);
            entries.insert(TableEntry(pad.key(i)->pos()));
        }
        EXPECT_EQ(entries.size(), 36u) << "script starting " << script.front();
        EXPECT_EQ(entries.count(-1), 0u);
        orders.insert(Positions(pad));
    }
    EXPECT_EQ(orders.size(), scripts.size()) << "different draws give different orders";

    // The program's own source: two keypads differ (the chance of a repeat is far below 1e-30).
    SystemKeyOrder system;
    Tfrmmousekey a(system), b(system);
    EXPECT_NE(Positions(a), Positions(b));
}

TEST_F(SoftKeypadTest, EachKeyDrawsBelowTheLastFreeEntryWhichThenFillsTheGap) {
    ScriptedOrder zeros({0});
    Tfrmmousekey pad(zeros);
    // Key 0 takes entry 0, which the last entry (35) then fills; key 1 takes it, entry 34 moves
    // in, and so on.
    EXPECT_EQ(pad.key(0)->pos(), Tfrmmousekey::TablePosition(0));
    for (int i = 1; i < Tfrmmousekey::kKeyCount; ++i)
        EXPECT_EQ(TableEntry(pad.key(i)->pos()), 36 - i) << "key " << i;
    std::vector<int> expectedBounds;
    for (int n = 35; n >= 1; --n) expectedBounds.push_back(n);
    EXPECT_EQ(zeros.bounds, expectedBounds);

    EXPECT_EQ(Tfrmmousekey::TablePosition(0), QPoint(8, 13));
    EXPECT_EQ(Tfrmmousekey::TablePosition(8), QPoint(384, 13));
    EXPECT_EQ(Tfrmmousekey::TablePosition(20), QPoint(8 + 47 * 2, 80));
    EXPECT_EQ(Tfrmmousekey::TablePosition(35), QPoint(384, 113));
}

TEST_F(SoftKeypadTest, KeysTypeIntoTheTarget) {
    ScriptedOrder order({3, 7});
    Tfrmmousekey pad(order);
    QPushButton* back = pad.Button11;
    QPushButton* clear = pad.Button12;
    QPushButton* shift = pad.btnShift;
    QPushButton* k0 = pad.key(0);
    QPushButton* k9 = pad.key(9);
    QPushButton* ka = pad.key(10);
    QPushButton* kz = pad.key(35);
    struct Case {
        const char* name;
        QString start;
        int maxChars;
        std::vector<QPushButton*> clicks;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"digits and letters append", "x", 0, {k9, ka, k0, kz}, "x9a0z"},
        {"shift once: upper case", "", 0, {shift, ka, k9, kz}, "A9Z"},
        {"shift twice: lower case again", "", 0, {shift, shift, ka}, "a"},
        {"a ninth character is refused", "1234567", 8, {ka, kz, k0}, "1234567a"},
        {"no limit takes more than eight", "12345678", 0, {ka, kz}, "12345678az"},
        {"backspace removes the last one", "abc", 0, {back}, "ab"},
        {"backspace on an empty edit", "", 0, {back, back}, ""},
        {"clear empties the edit", "secret", 8, {clear, ka}, "a"},
    };
    for (const Case& c : cases) {
        QLineEdit edit;
        edit.setText(c.start);
        pad.SetTarget(&edit, c.maxChars);
        for (QPushButton* b : c.clicks) QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(edit.text(), c.expected) << c.name;
        if (ka->text() != QStringLiteral("a")) QTest::mouseClick(shift, Qt::LeftButton);
    }

    // Without a target the keys change nothing.
    QLineEdit untouched;
    untouched.setText(QStringLiteral("keep"));
    pad.SetTarget(nullptr, 0);
    for (QPushButton* b : {ka, k0, back, clear}) QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(untouched.text(), QStringLiteral("keep"));

    // A target deleted while served is dropped, not written to.
    auto* gone = new QLineEdit;
    pad.SetTarget(gone, 0);
    delete gone;
    QTest::mouseClick(ka, Qt::LeftButton);
    EXPECT_EQ(pad.target(), nullptr);
}

TEST_F(SoftKeypadTest, HostKeepsOneKeypadUntilClosedAndThenMakesANewOrder) {
    QWidget owner;
    owner.show();
    QLineEdit first(&owner), second(&owner);
    ScriptedOrder order({4, 11, 29, 2, 8, 17});  // 35 draws a keypad: the next starts elsewhere
    SoftKeypadHost host(order, &owner);
    QSignalSpy closed(&host, &SoftKeypadHost::closed);

    host.Show(&first, 0, QPoint(300, 200));
    Tfrmmousekey* pad = host.keypad();
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->isVisible());
    EXPECT_FALSE(pad->isModal());
    EXPECT_EQ(pad->windowTitle(), QString::fromUtf8("软键盘"));
    const std::vector<int> firstOrder = Positions(*pad);
    QTest::mouseClick(pad->key(1), Qt::LeftButton);
    EXPECT_EQ(first.text(), QStringLiteral("1"));

    // A second show moves the same keypad to the new target; SetTarget switches it again.
    host.Show(&second, 8, QPoint(320, 220));
    EXPECT_EQ(host.keypad(), pad);
    QTest::mouseClick(pad->key(2), Qt::LeftButton);
    host.SetTarget(&first, 0);
    QTest::mouseClick(pad->key(3), Qt::LeftButton);
    EXPECT_EQ(second.text(), QStringLiteral("2"));
    EXPECT_EQ(first.text(), QStringLiteral("13"));

    // 确定 closes and frees it, telling which edit it served last.
    QPointer<Tfrmmousekey> watch(pad);
    QTest::mouseClick(pad->btnQuit, Qt::LeftButton);
    EXPECT_EQ(host.keypad(), nullptr);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).value<QLineEdit*>(), &first);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());

    // The next show makes a new keypad with a new order; its close box ends it the same way.
    host.Show(&second, 0, QPoint(300, 200));
    pad = host.keypad();
    ASSERT_NE(pad, nullptr);
    EXPECT_NE(Positions(*pad), firstOrder);
    watch = pad;
    pad->close();
    EXPECT_EQ(host.keypad(), nullptr);
    ASSERT_EQ(closed.count(), 2);
    EXPECT_EQ(closed.at(1).at(0).value<QLineEdit*>(), &second);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
}

}  // namespace
