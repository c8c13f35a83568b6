// The speed test against brokerage-sim: every site on its own connection and receive buffer,
// the answer time measured on the steady clock, and the rows sorted by it.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTcpServer>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "answer_packet.h"
#include "common/gbk.h"
#include "common/net/trade_connection.h"
#include "common/new_function.h"
#include "common/scrambler.h"
#include "common/steady_clock.h"
#include "common/ui/message_service.h"
#include "common/ui/qt_gbk.h"
#include "common/ui/new_list.h"
#include "login/test_connect_form.h"
#include "platform/clock_setter.h"
#include "support/example_settings.h"
#include "support/fakes/fake_message_service.h"
#include "support/fakes/manual_clock.h"
#include "support/fakes/recording_clock_setter.h"
#include "support/login_fixture.h"
#include "support/program_folder.h"
#include "support/qt_app.h"
#include "support/sim_fixture.h"

namespace {

// Fields of a row line.
enum { kNo, kName, kStatus, kTime, kCount, kIp, kPort, kTime2, kConnectCount };

// A port on 127.0.0.1 that nobody listens on.
int DeadPort() {
    // Listening on port 0 lets the system pick a free port. Closing the server frees it again, so
    // a later connection is refused as long as no other process takes the port in between.
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // Read before close(), since a server that no longer listens reports port 0.
    const int port = server.serverPort();
    server.close();
    return port;
}

// Holds what the form needs and reads its rows back as text. A test first writes the sites and
// then calls open(), which sets `list`; row(), field() and column() use that pointer unchecked.
class TestConnectTest : public ::testing::Test {
protected:
    // `env` is declared after the members it is made from, so they are already constructed when
    // this initialiser names them.
    TestConnectTest() : env{ctx, socket, messages, clockSetter, clock, "1.0.0.0001"} {
        // Qt needs its application object before the first widget is made.
        WidgetTestApp();
        ctx.ExeDir = folder.path();
        // Must be set before writeSites(), which scrambles the addresses with these settings.
        ctx.Protocol = ExampleSettings();
    }

    struct Site {
        const char* name;  // UTF-8
        int port;
    };
    // Kestrion.ini with these trade sites, numbered 1, 2, ... on 127.0.0.1.
    void writeSites(const std::vector<Site>& sites) {
        std::string text = "[Address]\r\n";
        int n = 0;
        for (const Site& s : sites) {
            // Incremented before use, so the first site gets Name1, IP1 and ServerPort1.
            const std::string k = std::to_string(++n);
            text += "Name" + k + "=" + G(s.name) + "\r\nIP" + k + "=" +
                    ScramblePassword("127.0.0.1", ctx.Protocol) + "\r\nServerPort" + k + "=" +
                    std::to_string(s.port) + "\r\n";
        }
        text += "Index=1\r\n";
        folder.write("Kestrion.ini", text);
    }

    // The form, with its 1 s end-of-test timer stopped: the tests run its tick themselves.
    std::unique_ptr<TfrmTestConnect> open() {
        auto form = std::make_unique<TfrmTestConnect>(env);
        list = form->findChild<TNewList*>("NewListServer");
        // EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function that returns the form.
        EXPECT_NE(list, nullptr);
        stopTimer(*form);
        return form;
    }
    void stopTimer(TfrmTestConnect& form) {
        // Cleared first, so that a form without the timer reads as not running.
        timerWasRunning = false;
        if (auto* timer = form.findChild<QTimer*>("tmrEnable")) {
            // Taken before stop(), after which the timer would report inactive in any case.
            timerWasRunning = timer->isActive();
            timer->stop();
        }
    }
    // The line of the row showing site `name` (UTF-8); empty when there is none.
    std::string row(const char* name) const {
        // The lines are fetched anew on each call, so a site is found by name wherever sorting has
        // moved it.
        for (const std::string& line : list->DataLines()) {
            if (GetField(line, kName) == G(name)) return line;
        }
        return {};
    }
    std::string field(const char* name, int f) const { return GetField(row(name), f); }
    // Values come in the order of the rows, which is how the tests see the sorting.
    std::vector<std::string> column(int f) const {
        std::vector<std::string> out;
        for (const std::string& line : list->DataLines()) out.push_back(GetField(line, f));
        return out;
    }

    ProgramFolder folder;
    ProgramContext ctx;
    TradeConnection socket;
    FakeMessageService messages;
    RecordingClockSetter clockSetter;
    ManualClock clock;
    LoginEnvironment env;
    // A child of the form, so it is valid only while the form returned by open() lives.
    TNewList* list = nullptr;
    // Whether the timer ran just before the last stopTimer() call.
    bool timerWasRunning = false;
};

TEST_F(TestConnectTest, RowsSortByAnswerTimeWithTheUnreachableLast) {
    RunningSim slow;
    RunningSim fast;
    ASSERT_TRUE(slow.ok() && fast.ok());
    // Holds the answer back so that the test can move the clock between the slow site's request
    // and its answer.
    slow.script().handle("5999").after(300);
    const int dead = DeadPort();
    // Written neither in the expected order nor in its reverse, so the rows have to be moved to
    // pass.
    writeSites({{"慢站", slow.tradePort()}, {"不通", dead}, {"快站", fast.tradePort()}});
    auto form = open();
    EXPECT_TRUE(timerWasRunning);

    // While a site is still connecting the timer's tick changes nothing.
    EXPECT_EQ(column(kStatus), std::vector<std::string>(3, G("正在连接...")));
    form->tmrEnableTimer();
    EXPECT_EQ(column(kName), (std::vector<std::string>{G("慢站"), G("不通"), G("快站")}));
    EXPECT_FALSE(form->findChild<QPushButton*>("btnTest")->isEnabled());

    // The fast site answers at the clock's send time; the slow one has its request out.
    ASSERT_TRUE(PumpUntil([&] {
        // The slow site must show as connected before the clock moves: its send time has to be
        // taken at the old reading for the difference to be 20.
        return field("快站", kTime) == "<1(ms)" && field("慢站", kStatus) == G("连接成功") &&
               field("不通", kStatus) == G("连接失败");
    })) << row("快站")
        << "\n"
        << row("慢站") << "\n"
        << row("不通");
    // Times come from this manual clock, not from the real delay. The fast site was answered at
    // difference 0 and shows "<1(ms)"; the slow one will show "=20(ms)".
    clock.advance(20);
    ASSERT_TRUE(PumpUntil([&] { return field("慢站", kTime) == "=20(ms)"; }, 5000)) << row("慢站");

    QTimer* timer = form->findChild<QTimer*>("tmrEnable");
    // Started again only so that the tick can be seen to stop it once all sites have settled.
    timer->start();
    form->tmrEnableTimer();
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(column(kName), (std::vector<std::string>{G("快站"), G("慢站"), G("不通")}));
    // The numbers follow the new positions and do not travel with the rows.
    EXPECT_EQ(column(kNo), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(column(kTime), (std::vector<std::string>{"<1(ms)", "=20(ms)", ">99999(ms)"}));
    // The same times as bare numbers, without sign and unit; 99999 stands for the site that could
    // not be reached.
    EXPECT_EQ(column(kTime2), (std::vector<std::string>{"1", "20", "99999"}));
    EXPECT_EQ(column(kConnectCount), (std::vector<std::string>{"100", "100", ""}));
    EXPECT_EQ(column(kCount), (std::vector<std::string>{"0", "0", "0"}));
    EXPECT_TRUE(form->findChild<QPushButton*>("btnTest")->isEnabled());
    EXPECT_EQ(list->CellStyle(0, kStatus, false).textColor, QColor(0, 128, 0));
    EXPECT_EQ(list->CellStyle(2, kStatus, false).textColor, QColor(Qt::red));

    // These rows follow the sorted list and carry the time as displayed, such as "=20(ms)", not
    // the bare number.
    const std::vector<FastestSiteRow> rows = form->fastestRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, G("快站"));
    EXPECT_EQ(rows[1].time, "=20(ms)");
    EXPECT_EQ(rows[1].connectLimit, "100");
    EXPECT_EQ(rows[2].time, ">99999(ms)");

    // A second test: each connection went with its row, and times are measured afresh.
    form->btnTestClick();
    // The click started the timer again, so it is stopped once more to keep a real tick out of the
    // checks below.
    stopTimer(*form);
    EXPECT_TRUE(timerWasRunning);
    // Until an answer arrives a row shows the time of a failed site, so no result of the first
    // test remains visible.
    EXPECT_EQ(column(kTime), std::vector<std::string>(3, ">99999(ms)"));
    EXPECT_EQ(column(kConnectCount), std::vector<std::string>(3, ""));
    ASSERT_TRUE(PumpUntil([&] {
        // The clock stands still during this second test, so the slow site also ends at "<1(ms)"
        // despite its delayed answer.
        return field("快站", kTime) == "<1(ms)" && field("慢站", kTime) == "<1(ms)" &&
               field("不通", kStatus) == G("连接失败");
    })) << row("快站")
        << "\n"
        << row("慢站") << "\n"
        << row("不通");
    form->tmrEnableTimer();
    EXPECT_EQ(column(kName), (std::vector<std::string>{G("快站"), G("慢站"), G("不通")}));
    // The ports show that the rows were moved as a whole: each name still has the port it was
    // written with.
    EXPECT_EQ(field("快站", kPort), std::to_string(fast.tradePort()));
    EXPECT_EQ(field("不通", kPort), std::to_string(dead));

    std::vector<std::string> chosen;
    form->setSiteSelector([&](const std::string& name) { chosen.push_back(name); });
    form->btnOkClick();
    // The selector is called exactly once, with the name in GBK as the list holds it.
    EXPECT_EQ(chosen, std::vector<std::string>{G("快站")});
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(list->SelectedRow(), 0);
    EXPECT_TRUE(messages.shown.empty());
}

// Both answers arrive a byte at a time at once: with one receive buffer for both connections
// their bytes would mix.
TEST_F(TestConnectTest, AnswersArrivingTogetherAreReadPerConnection) {
    RunningSim a;
    RunningSim b;
    ASSERT_TRUE(a.ok() && b.ok());
    a.script().handle("5999").inSingleBytes();
    b.script().handle("5999").inSingleBytes();
    writeSites({{"甲", a.tradePort()}, {"乙", b.tradePort()}});
    auto form = open();
    ASSERT_TRUE(PumpUntil([&] {
        // The limit comes out of the answer's body, so "100" in both rows means that both answers
        // were put together correctly from their single bytes.
        return field("甲", kConnectCount) == "100" && field("乙", kConnectCount) == "100";
    })) << row("甲")
        << "\n"
        << row("乙");
    EXPECT_EQ(column(kTime), (std::vector<std::string>{"<1(ms)", "<1(ms)"}));
    EXPECT_TRUE(messages.shown.empty());
}

// Refused answers, answers of other functions and unknown ciphers change nothing in the row;
// a server that sends no connection limit is marked "-1".
TEST_F(TestConnectTest, OnlyAcceptedEchoAnswersFillTheRow) {
    ProgramFolder oldFolder;
    // Written before the sim is made from this folder.
    oldFolder.setIniValue("brokerage-sim.ini", "Server", "ConnectionLimit", "-1");
    RunningSim old(oldFolder);
    RunningSim mixed;
    RunningSim cipher;
    ASSERT_TRUE(old.ok() && mixed.ok() && cipher.ok());
    // Builds one answer to order. Return code '0' is an accepted answer and '1' a refused one;
    // cipher kind '2' is readable to the form, while '0' leads to the message checked below.
    auto packet = [&](const char* function, char returnCode, const char* body, char kind = '2') {
        AnswerContent content;
        content.function = function;
        content.returnCode = returnCode;
        content.body = body;
        AnswerOptions options;
        options.cipherKind = kind;
        return BuildAnswer(content, options, ctx.Protocol);
    };
    // Three answers in a row on one connection. The first has another function and the second is
    // refused, so 66, 88, 55 and 77 must not show. Only the third counts, with 3 clients and no
    // limit field.
    mixed.script().raw("5999", packet("5100", '0', "x|66|88|") + packet("5999", '1', "x|55|77|") +
                                   packet("5999", '0', "x|3|\r\n"));
    // Function and return code are fine here, so only the cipher kind can keep 9 and 99 out of the
    // row.
    cipher.script().raw("5999", packet("5999", '0', "x|9|99|", '0'));
    writeSites({{"旧", old.tradePort()}, {"混", mixed.tradePort()}, {"密", cipher.tradePort()}});
    auto form = open();

    ASSERT_TRUE(PumpUntil([&] {
        return field("旧", kConnectCount) == "-1" && field("混", kCount) == "3" &&
               !messages.shown.empty();
    })) << row("旧")
        << "\n"
        << row("混") << "\n"
        << row("密");
    // The accepted body "x|3|" ends before the limit field, and the missing value is shown as
    // "-1".
    EXPECT_EQ(field("混", kConnectCount), "-1");
    EXPECT_EQ(field("混", kTime), "<1(ms)");
    // Just the unknown cipher is reported; the refused answer and the one of another function pass
    // without a message.
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, U("不支持该种加密方式"));
    EXPECT_EQ(field("密", kStatus), G("连接成功"));
    // The connection itself succeeded, but without a usable answer the row keeps its starting time
    // and count.
    EXPECT_EQ(field("密", kTime), ">99999(ms)");
    EXPECT_EQ(field("密", kCount), "0");
    EXPECT_EQ(field("密", kConnectCount), "");
}

TEST_F(TestConnectTest, ConnectTimeOutShowsItsOwnStatus) {
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    writeSites({{"站", sim.tradePort()}});
    auto form = open();
    // Reported by hand for the first site, before the test lets any events run, so the real
    // connection has not completed yet.
    form->ServerError(0, kWsaTimedOut);
    EXPECT_EQ(field("站", kStatus), G("连接超时"));
    EXPECT_EQ(field("站", kTime), ">99999(ms)");
    EXPECT_EQ(field("站", kTime2), "99999");
    EXPECT_EQ(list->CellStyle(0, kStatus, false).textColor, QColor(Qt::red));
    // A timed-out site counts as settled, so this tick ends the test and enables the button again.
    form->tmrEnableTimer();
    EXPECT_TRUE(form->findChild<QPushButton*>("btnTest")->isEnabled());
    EXPECT_EQ(sim.trade().requestCount(), 0) << "the aborted connection sent nothing";
}

TEST_F(TestConnectTest, WithoutSitesBothButtonsSayNoServer) {
    // Name1 stands without an address or a port, and such an entry does not count as a site.
    folder.write("Kestrion.ini", "[Param]\r\nCompany=X\r\n[Address]\r\nName1=A\r\nIndex=1\r\n");
    auto form = open();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, U("没有设置服务器！"));
    EXPECT_EQ(messages.shown[0].kind, MessageKind::Information);
    // With nothing to test, the end-of-test timer is not started.
    EXPECT_FALSE(timerWasRunning);

    bool called = false;
    form->setSiteSelector([&](const std::string&) { called = true; });
    // OK repeats the message, does not call the selector and leaves the dialog unaccepted.
    form->btnOkClick();
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[1].text, U("没有设置服务器！"));
    EXPECT_FALSE(called);
    EXPECT_NE(form->result(), QDialog::Accepted);
}

}  // namespace
