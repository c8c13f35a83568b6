// A button whose mouse click is reported before the button draws itself released.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

#include "common/ui/click_first_button.h"
#include "common_ui/ui_app.h"

namespace {

// Counts the button's paint events.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

class ClickFirstButtonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UiApp(); }

    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        button = new ClickFirstButton(QStringLiteral("OK"), &window);
        layout->addWidget(button);
        window.resize(200, 80);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        button->installEventFilter(&counter);
        QObject::connect(button, &QPushButton::clicked, [this] {
            ++clicks;
            paintsAtClick = counter.paints;
            if (onClick) onClick();
        });
    }

    // A press and, once its repaint is done, the release at `at`, as the window system gives
    // them; returns the paint count between the two.
    int pressThenRelease(QPoint at) {
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        QCoreApplication::processEvents();
        const int pressed = counter.paints;
        QTest::mouseRelease(button, Qt::LeftButton, {}, at);
        return pressed;
    }

    QWidget window;
    ClickFirstButton* button = nullptr;
    PaintCounter counter;
    int clicks = 0;
    int paintsAtClick = -1;
    std::function<void()> onClick;
};

TEST_F(ClickFirstButtonTest, TheClickComesBeforeTheRepaintWhichFollowsInTheEventLoop) {
    const int beforeRelease = pressThenRelease(button->rect().center());
    ASSERT_EQ(clicks, 1);
    EXPECT_EQ(paintsAtClick, beforeRelease);  // nothing painted ahead of the click
    EXPECT_FALSE(button->isDown());
    EXPECT_TRUE(button->updatesEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > beforeRelease; }, 2000));
}

TEST_F(ClickFirstButtonTest, AQuestionOpenedByTheClickSeesTheButtonDrawnReleased) {
    int paintsInLoop = -1;
    int atStart = -1;
    onClick = [&] {
        // As a question box would: a nested event loop that runs until it is answered.
        atStart = counter.paints;
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
        paintsInLoop = counter.paints;
    };
    pressThenRelease(button->rect().center());
    ASSERT_EQ(clicks, 1);
    EXPECT_GT(paintsInLoop, atStart);
    EXPECT_TRUE(button->updatesEnabled());
}

TEST_F(ClickFirstButtonTest, AReleaseOffTheButtonAndTheKeyboardBehaveAsAPushButtons) {
    pressThenRelease(QPoint(-20, -20));
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->isDown());
    EXPECT_TRUE(button->updatesEnabled());

    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
