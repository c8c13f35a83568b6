// The screen-lock dialog: the login password (trimmed) opens it; leaving it any other way asks
// whether to quit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

#include "common/scrambler.h"
#include "common/ui/lock_time_dialog.h"
#include "common_ui/ui_app.h"
#include "support/example_settings.h"
#include "support/fakes/fake_message_service.h"

namespace {

const QString kEmpty = QString::fromUtf8("请输入密码！");
const QString kWrong = QString::fromUtf8("密码错误！");
const QString kQuit = QString::fromUtf8("即将退出本系统，是否继续?");

class LockTimeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UiApp(); }

    void open(const std::string& stored) {
        dialog = std::make_unique<TfrmLockTime>(messages, ExampleSettings());
        dialog->StoredPassword = stored;
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    // Types `text` and presses 确定; the message shown, empty when none.
    QString tryPassword(const QString& text) {
        messages.clear();
        dialog->edt1->setText(text);
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
        return messages.shown.empty() ? QString() : messages.shown.back().text;
    }

    FakeMessageService messages;
    std::unique_ptr<TfrmLockTime> dialog;
};

TEST_F(LockTimeTest, TheLoginPasswordTrimmedOpensItAndNothingElse) {
    struct Case {
        const char* name;
        std::string password;  // as typed at login
        QString typed;
        QString message;  // empty: the dialog closes with OK
    };
    const std::vector<Case> cases = {
        {"the password", "pw1234", "pw1234", {}},
        {"blanks typed around it", "pw1234", "  pw1234 ", {}},
        {"blanks stored around it", " pw1234 ", "pw1234", {}},
        {"empty", "pw1234", "", kEmpty},
        {"blanks only", "pw1234", "   ", kEmpty},
        {"one character short", "pw1234", "pw123", kWrong},
        {"case matters", "pw1234", "PW1234", kWrong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(ScramblePassword(c.password, ExampleSettings()));
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        const QString shown = tryPassword(c.typed);
        EXPECT_EQ(shown, c.message);
        if (c.message.isEmpty()) {
            ASSERT_EQ(finished.count(), 1);
            EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Accepted);
        } else {
            EXPECT_EQ(finished.count(), 0);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(messages.shown.back().centered);
            EXPECT_EQ(messages.shown.back().kind, MessageKind::Warning);
            EXPECT_EQ(QApplication::focusWidget(), dialog->edt1);
        }
    }
}

TEST_F(LockTimeTest, AStoredFormTheScramblerCannotReadOpensToNoText) {
    const std::string& marker = ExampleSettings().scrambleFailMarker;
    ASSERT_EQ(UnscramblePassword("12", ExampleSettings()), marker);
    open("12");
    EXPECT_EQ(tryPassword(QString::fromStdString(marker)), kWrong);
    EXPECT_EQ(tryPassword(QStringLiteral("12")), kWrong);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(LockTimeTest, EnterInThePasswordMovesToOk) {
    open(ScramblePassword("pw1234", ExampleSettings()));
    dialog->edt1->setText(QStringLiteral("pw1234"));
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    QTest::keyClick(dialog->edt1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialog->btnOK);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(messages.shown.empty());
}

// 取消, Esc and the window manager's close all ask; No keeps the screen locked, Yes ends the
// dialog with Cancel.
TEST_F(LockTimeTest, EveryWayOutButThePasswordAsksWhetherToQuit) {
    const std::vector<std::pair<const char*, std::function<void(TfrmLockTime&)>>> ways = {
        {"取消", [](TfrmLockTime& d) { QTest::mouseClick(d.btnCancel, Qt::LeftButton); }},
        {"Esc", [](TfrmLockTime& d) { QTest::keyClick(d.edt1, Qt::Key_Escape); }},
        {"close", [](TfrmLockTime& d) { d.close(); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        open(ScramblePassword("pw1234", ExampleSettings()));
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        messages.clear();
        messages.answers = {MessageButton::No};
        leave(*dialog);
        ASSERT_EQ(messages.texts(), QStringList{kQuit});
        EXPECT_EQ(messages.shown[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(messages.shown[0].kind, MessageKind::Information);
        EXPECT_EQ(finished.count(), 0);
        EXPECT_TRUE(dialog->isVisible());

        messages.answers = {MessageButton::Yes};
        leave(*dialog);
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Rejected);
        EXPECT_FALSE(dialog->isVisible());
    }
}

TEST_F(LockTimeTest, CaptionAndPrompt) {
    open(ScramblePassword("pw1234", ExampleSettings()));
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("系统已锁定"));
    EXPECT_EQ(dialog->lbl1->text(), QString::fromUtf8("为了您的交易安全请重新输入"));
    EXPECT_EQ(dialog->edt1->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
}

}  // namespace
