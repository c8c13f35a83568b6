// The back office across restarts: with a state file brokerage-sim comes back with its clients'
// logins, funds, holdings and the day's orders, fills and fund flow under their numbers; a file
// of an earlier day leaves that day's orders behind; a bad file stops the start with the file and
// line named. Without one, a restarted program never gives a number it gave before that day.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "back_office_state.h"
#include "brokerage_sim.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "common/packet.h"
#include "support/example_settings.h"
#include "support/program_folder.h"
#include "support/qt_app.h"
#include "support/sim_fixture.h"
#include "support/trade_client.h"
#include "support/udp_peer.h"

#ifndef KES_SIM_PROGRAM
#error "KES_SIM_PROGRAM must be defined by the build"
#endif

namespace {

constexpr std::time_t kNow = 1179297000;  // 2007-05-16 (a Wednesday), local time
// Added to kNow it gives the same time on the next day, which makes a state file written at kNow
// one of an earlier day.
constexpr std::time_t kDay = 24 * 3600;

// A logged-in client of a trade server.
class Trader {
public:
    // Connects and logs in at once. A failure is recorded without ending the test, because a
    // constructor cannot use the ASSERT macros; the login answer is kept for tests that look at
    // its fields.
    Trader(const ProtocolSettings& settings, uint16_t port, std::string client,
           std::string password)
        : client_(std::move(client)),
          password_(std::move(password)),
          conn_(settings, ReaderPolicy::Dispatcher()) {
        EXPECT_TRUE(conn_.connectTo(port));
        login_ = ask("5100", LoginRequestBody(client_, password_));
        EXPECT_EQ(login_.header.ReturnCode(), '0') << "login of " << client_;
    }

    ReaderEvent ask(std::string_view function, const std::string& body) {
        const auto a = conn_.request(function, body);
        if (!a) ADD_FAILURE() << "no answer to " << function;
        return a.value_or(ReaderEvent{});
    }
    std::string head() const { return JoinBody({"0", "", client_, password_}); }

    // The number of a new order, or "" when it is refused.
    std::string order(std::string_view code, std::string_view openClose, std::string_view buySell,
                      std::string_view price, std::string_view hands) {
        const ReaderEvent a = ask(
            "5202",
            head() + JoinBody({"", "", code, openClose, buySell, price, hands, "0", "1", "2"}) + "1");
        EXPECT_EQ(a.header.ReturnCode(), '0') << GbkToUtf8(a.header.ErrorText());
        return a.header.ReturnCode() == '0' ? GetField(a.text, 0) : std::string();
    }
    ReaderEvent withdraw(std::string_view number) { return ask("5203", head() + JoinBody({number})); }
    // Every order of the day, newest first.
    std::vector<std::string> orders(std::string_view date) {
        const ReaderEvent a =
            ask("5301",
                head() + JoinBody({"", date, date, "99999999", "2", "", "0.00", client_, password_}));
        EXPECT_EQ(a.header.ReturnCode(), '0');
        return SplitRecords(a.text);
    }
    std::string available(std::string_view code) {
        return GetField(ask("5200", head() + JoinBody({code})).text, 0);
    }
    const ReaderEvent& loginAnswer() const { return login_; }

private:
    std::string client_, password_;
    TestTradeClient conn_;
    ReaderEvent login_;
};

// Field 1 of an order record is the order number; the sequence of the records is kept, so newest
// first stays newest first.
std::vector<std::string> Numbers(const std::vector<std::string>& records) {
    std::vector<std::string> out;
    for (const std::string& r : records) out.push_back(GetField(r, 1));
    return out;
}

// ---- In process
// -----------------------------------------------------------------------------------

class StateFile : public ::testing::Test {
protected:
    // A sim on the folder, at `now`, with the state file opened; null when it does not start.
    std::unique_ptr<BrokerageSim> start(std::time_t now, std::string* openError = nullptr) {
        TestApp();
        std::string error;
        std::unique_ptr<BrokerageSim> sim =
            BrokerageSim::Load(folder.path(), error, kSimContractDate);
        if (!sim) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        sim->backOffice().setClock([now] { return now; });
        sim->state().setLog([this](const std::string& line) { notes.push_back(line); });
        if (!sim->openState(path, error)) {
            if (openError)
                *openError = error;
            else
                ADD_FAILURE() << error;
            return nullptr;
        }
        if (!sim->listen(SimPorts{}, error)) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        sim->priceTimer().stop();
        return sim;
    }
    Trader trader(BrokerageSim& sim) {
        return Trader(sim.protocol(), sim.trade().port(), "80001", "111111");
    }
    static std::string Date(std::time_t t) { return std::to_string(TodayAsInt(t)); }

    // A day of business: a fill that opens, one that closes yesterday's holding, a withdrawn
    // order, a live one and a fund movement whose texts hold every byte that is escaped.
    struct Day {
        // The order numbers, named by what has become of each order when trade() returns.
        std::string filled, withdrawn, closed, live;
    };
    // Produces an order in each state the restart must preserve. The buy at 68400 is filled at the
    // latest when the last price is set to 68400, and the sale at 3812 when it is set to 3815. The
    // buy at 68000 is withdrawn first, and the one at 2700 gets no price that would fill it.
    Day trade(BrokerageSim& sim) {
        OrderBook& book = sim.orders();
        // The `false` books the three hands as yesterday's, so the sale of one hand below closes
        // an old holding and leaves two.
        book.addHolding(80001, "SR705", '1', 3, false, 3810 * kPriceUnit);
        Trader t = trader(sim);
        Day d;
        d.filled = t.order("cu0705", "1", "1", "68400", "2");
        d.withdrawn = t.order("cu0705", "1", "1", "68000", "1");
        EXPECT_EQ(t.withdraw(d.withdrawn).header.ReturnCode(), '0');
        d.closed = t.order("SR705", "2", "2", "3812", "1");
        d.live = t.order("a0705", "1", "1", "2700", "1");
        EXPECT_TRUE(sim.backOffice().setLastPrice("cu0705", 68400 * kPriceUnit));
        EXPECT_TRUE(sim.backOffice().setLastPrice("SR705", 3815 * kPriceUnit));
        // Tab and line feed separate columns and lines in the state file, so they must be escaped
        // inside a text. The bytes B1 5C form one GBK character whose second byte equals a
        // backslash, which shows that such a byte survives the round trip as well.
        book.addFlow(80001, "1", G("入金"), 5000 * kPriceUnit,
                     G("银行转入") + "\ta\\b\r\n\xB1\x5C|");
        return d;
    }

    // The state files as a crash leaves them: copied while the sim runs.
    struct Files {
        std::string snapshot, log;
    };
    Files files() const { return {folder.read("state.txt"), folder.read("state.txt.log")}; }
    // A sim whose day of business is in its log alone: no snapshot is written after the start.
    std::unique_ptr<BrokerageSim> tradeIntoTheLog() {
        std::unique_ptr<BrokerageSim> sim = start(kNow);
        if (!sim) return nullptr;
        sim->state().setDelay(3'600'000);
        trade(*sim);
        // The changes made outside a request (as trade() makes some) are logged a turn later.
        EXPECT_TRUE(PumpUntil([&] { return sim->state().awaited() == 0; }));
        return sim;
    }
    void put(const Files& f) const {
        folder.write("state.txt", f.snapshot);
        folder.write("state.txt.log", f.log);
    }

    ProgramFolder folder;
    const std::string path = folder.file("state.txt");
    std::vector<std::string> notes;  // of the state store
};

// A whole order record that no day of the tests holds.
const std::string kOrderRecord =
    "order\t1001\t80001\t20070516\t10:00:00\ta0705\t2\tDL800001\t10\t1\t1\t27000000\t1\t0\t0\t"
    "1\t0\t216000\t0\t0\t0\t\t000000000001";

size_t LineCount(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(StateFile, ARestartComesBackWithTheBackOfficeAsItWas) {
    std::string before;
    std::vector<std::string> ordersBefore;
    std::string availableBefore;
    Day d;
    {
        std::unique_ptr<BrokerageSim> sim = start(kNow);
        ASSERT_TRUE(sim);
        d = trade(*sim);
        Trader t = trader(*sim);
        ordersBefore = t.orders(Date(kNow));
        availableBefore = t.available("cu0705");
        // Taken after the last login and request, because a login changes the stored state too.
        // Nothing changes between this text and the end of the sim.
        before = BackOfficeStateText(sim->backOffice(), sim->orders());
        ASSERT_EQ(ordersBefore.size(), 4u);
    }  // the sim goes: what is not yet written is written now

    // One minute later is still the same day, so the orders are kept, yet the time differs enough
    // to tell the old login from a new one.
    std::unique_ptr<BrokerageSim> sim = start(kNow + 60);
    ASSERT_TRUE(sim);
    // Compared before anyone logs in to the new sim, since a login would already alter the text.
    EXPECT_EQ(BackOfficeStateText(sim->backOffice(), sim->orders()), before);
    const std::vector<const SimFlow*> flows = sim->orders().flowsOf(80001);
    ASSERT_EQ(flows.size(), 1u);
    EXPECT_EQ(flows[0]->summary, G("银行转入") + "\ta\\b\r\n\xB1\x5C|");
    ASSERT_EQ(sim->orders().fillsOf(80001).size(), 2u);
    const SimHolding* sr = sim->orders().holding(80001, "SR705", '1');
    ASSERT_NE(sr, nullptr);
    // Three hands of yesterday less the one closed in trade().
    EXPECT_EQ(sr->yesterday, 2);

    Trader t = trader(*sim);
    // The login answer shows the login before the restart (date, time, address).
    EXPECT_EQ(GetField(t.loginAnswer().text, 16), Date(kNow));
    // The expected time is that of kNow; a server that answered with the current login would show
    // a time one minute later.
    EXPECT_EQ(GetField(t.loginAnswer().text, 17), std::to_string(NowTimeAsInt(kNow)));
    EXPECT_EQ(t.orders(Date(kNow)), ordersBefore);
    EXPECT_EQ(t.available("cu0705"), availableBefore);
    // The old numbers still name their orders; new ones come after them.
    EXPECT_EQ(t.withdraw(d.withdrawn).header.ErrorText(), G("[251031]委托已撤单，不能重复撤单"));
    EXPECT_EQ(t.withdraw(d.filled).header.ErrorText(), G("[251031]委托已成交，不能撤单"));
    EXPECT_EQ(t.withdraw(d.live).header.ReturnCode(), '0');
    // The live order was the last one numbered before the restart, so the next number is exactly
    // one higher: the counter itself is restored and leaves no gap.
    EXPECT_EQ(t.order("a0705", "1", "1", "2700", "1"), std::to_string(std::stoll(d.live) + 1));
}

TEST_F(StateFile, AFileOfAnEarlierDayKeepsFundsAndHoldingsAndLeavesItsOrdersBehind) {
    Money4 balance = 0, fees = 0;
    int64_t cuFilled = 0;
    {
        std::unique_ptr<BrokerageSim> sim = start(kNow);
        ASSERT_TRUE(sim);
        trade(*sim);
        const SimAccount& a = sim->orders().account(80001);
        // The values are copied because `a` refers into the sim's order book, which goes away at
        // the end of this block.
        balance = a.balance;
        fees = a.fees;
        ASSERT_GT(fees, 0);
        ASSERT_GT(a.frozen, 0);  // the live order's margin
        cuFilled = sim->orders().holding(80001, "cu0705", '1')->today;
        ASSERT_GT(cuFilled, 0);
    }

    std::unique_ptr<BrokerageSim> sim = start(kNow + kDay);
    ASSERT_TRUE(sim);
    OrderBook& book = sim->orders();
    EXPECT_TRUE(book.ordersOf(80001).empty());
    EXPECT_TRUE(book.fillsOf(80001).empty());
    EXPECT_TRUE(book.flowsOf(80001).empty());
    const SimAccount& a = book.account(80001);
    // The change of day settles the fees: they are taken off the balance once and the day's fee
    // total starts again at zero. The margin of the live order is released with the order.
    EXPECT_EQ(a.balance, balance - fees);
    EXPECT_EQ(a.fees, 0);
    EXPECT_EQ(a.frozen, 0);
    const SimHolding* cu = book.holding(80001, "cu0705", '1');
    ASSERT_NE(cu, nullptr);
    // The two hands opened at kNow move from today's column to yesterday's, so the total is
    // unchanged.
    EXPECT_EQ(cu->yesterday, cuFilled);
    EXPECT_EQ(cu->today, 0);
    EXPECT_EQ(cu->frozenYesterday + cu->frozenToday, 0);
    // Yesterday's hands can be closed today.
    Trader t = trader(*sim);
    EXPECT_FALSE(t.order("cu0705", "2", "2", "68400", std::to_string(cuFilled)).empty());
}

TEST_F(StateFile, ChangesCloseTogetherAreWrittenOnceAndNoneIsLostAtTheEnd) {
    std::unique_ptr<BrokerageSim> sim = start(kNow);
    ASSERT_TRUE(sim);
    // A minute is far longer than the test takes, so the file can only change through the
    // flushState call below.
    sim->state().setDelay(60000);
    Trader t = trader(*sim);
    const std::string first = t.order("a0705", "1", "1", "2700", "1");
    EXPECT_TRUE(sim->state().unsaved());
    // The line feed before the record name and the tab after the number tie the search to the
    // first column of a whole record; number 1001 would not be found in 10010.
    EXPECT_EQ(folder.read("state.txt").find("\norder\t" + first + "\t"), std::string::npos);
    ASSERT_TRUE(sim->flushState());
    EXPECT_FALSE(sim->state().unsaved());
    EXPECT_NE(folder.read("state.txt").find("\norder\t" + first + "\t"), std::string::npos);

    // Within the delay, the change is written by itself.
    sim->state().setDelay(20);
    // Nobody calls flushState for this order. PumpUntil keeps the event loop running, which the
    // delayed write needs.
    const std::string second = t.order("a0705", "1", "1", "2700", "1");
    EXPECT_TRUE(PumpUntil([&] {
        return folder.read("state.txt").find("\norder\t" + second + "\t") != std::string::npos;
    }));
    EXPECT_FALSE(sim->state().unsaved());
}

TEST_F(StateFile, ACrashLeavesInTheLogEveryChangeAnsweredSinceTheSnapshot) {
    std::string before;
    Files crash;
    {
        std::unique_ptr<BrokerageSim> sim = tradeIntoTheLog();
        ASSERT_TRUE(sim);
        const ReaderEvent opened =
            OpenAccount(sim->protocol(), sim->open().port(), G("赵六"), "110101199003071234");
        ASSERT_EQ(opened.header.ReturnCode(), '0');
        Trader(sim->protocol(), sim->trade().port(), GetField(opened.text, 0),
               GetField(opened.text, 1));
        before = BackOfficeStateText(sim->backOffice(), sim->orders());
        crash = files();
        EXPECT_EQ(crash.snapshot.find("\norder\t"), std::string::npos);
        EXPECT_NE(crash.log.find("\norder\t"), std::string::npos);
    }
    put(crash);

    std::unique_ptr<BrokerageSim> sim = start(kNow + 60);
    ASSERT_TRUE(sim);
    EXPECT_EQ(BackOfficeStateText(sim->backOffice(), sim->orders()), before);
    EXPECT_TRUE(notes.empty()) << notes.front();
    // Started, the sim keeps it all in a new snapshot and an empty log of the next generation.
    const Files now = files();
    EXPECT_NE(now.snapshot.find("\norder\t"), std::string::npos);
    EXPECT_EQ(LineCount(now.log), 1u) << now.log;
}

TEST_F(StateFile, AReturnLeavesOnlyOnceItsChangeIsInTheLog) {
    std::unique_ptr<BrokerageSim> sim = start(kNow);
    ASSERT_TRUE(sim);
    sim->state().setDelay(3'600'000);
    UdpPeer returns;
    ASSERT_TRUE(returns.sendTo(sim->push().port(),
                               "\x02"
                               "80001|LoginIn"));
    ASSERT_TRUE(PumpUntil([&] { return sim->push().endpoint(80001).has_value(); }));
    const std::string number = trader(*sim).order("a0705", "1", "1", "2700", "1");
    ASSERT_FALSE(number.empty());

    // Withdrawn outside a request: its return is made at once, its change is not on disk yet.
    OrderBook::Refusal why;
    ASSERT_TRUE(sim->orders().withdraw(*sim->backOffice().client(80001), std::stoll(number), why));
    EXPECT_NE(sim->state().awaited(), 0u);
    EXPECT_FALSE(returns.tryReceive().has_value());
    ASSERT_TRUE(returns.receive().has_value());
    // By then the log holds the order withdrawn (its withdrawn hands in column 14).
    const std::string log = folder.read("state.txt.log");
    const size_t at = log.rfind("\norder\t" + number + "\t");
    ASSERT_NE(at, std::string::npos);
    std::vector<std::string> columns;
    std::string line = log.substr(at + 1, log.find('\n', at + 1) - at - 1);
    for (size_t from = 0, tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        columns.push_back(line.substr(from, tab - from));
    ASSERT_GT(columns.size(), 14u);
    EXPECT_EQ(columns[14], "1") << line;
}

TEST_F(StateFile, AFlushCutShortAtTheLogsEndIsLeftOutWithANote) {
    std::string before;
    Files crash;
    {
        std::unique_ptr<BrokerageSim> sim = tradeIntoTheLog();
        ASSERT_TRUE(sim);
        before = BackOfficeStateText(sim->backOffice(), sim->orders());
        crash = files();
    }
    const std::string nextLine = "line " + std::to_string(LineCount(crash.log) + 1) + ": ";
    // An order far above the day's numbers: were it read, the state would show it.
    std::string order = kOrderRecord;
    order.replace(order.find("1001"), 4, "9999999");
    for (const std::string& tail : {
             order.substr(0, 30),                  // cut inside a line
             order + "\n",                         // the commit line never written
             order + "\ncommit\t",                 // ... cut inside it
             order + "\ncommit\t999\t0badc0de\n",  // ... not that of the flush
         }) {
        SCOPED_TRACE(tail);
        notes.clear();
        put({crash.snapshot, crash.log + tail});
        std::unique_ptr<BrokerageSim> sim = start(kNow + 60);
        ASSERT_TRUE(sim);
        EXPECT_EQ(BackOfficeStateText(sim->backOffice(), sim->orders()), before);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].find("note: " + path + ".log: " + nextLine), 0u) << notes[0];
        EXPECT_NE(notes[0].find("left out"), std::string::npos) << notes[0];
    }
}

TEST_F(StateFile, ALogIsPutOnItsOwnSnapshotOnlyAndDamageStopsTheStart) {
    std::string before;
    Files logged, snapshotted;
    {
        std::unique_ptr<BrokerageSim> sim = tradeIntoTheLog();
        ASSERT_TRUE(sim);
        before = BackOfficeStateText(sim->backOffice(), sim->orders());
        logged = files();
        ASSERT_TRUE(sim->flushState());
        snapshotted = files();
    }
    // Stopped after the new snapshot was written and before its log was started: the old log's
    // changes are in the snapshot already, and are not put on it a second time.
    put({snapshotted.snapshot, logged.log});
    {
        std::unique_ptr<BrokerageSim> sim = start(kNow + 60);
        ASSERT_TRUE(sim);
        EXPECT_EQ(BackOfficeStateText(sim->backOffice(), sim->orders()), before);
    }

    struct Bad {
        Files files;
        std::string named;
    };
    std::string damaged = logged.log;
    const size_t orderAt = damaged.find("\norder\t");
    ASSERT_NE(orderAt, std::string::npos);
    damaged[damaged.find('\t', orderAt + 7) + 1] ^= 1;  // the order's client, in an early flush
    const size_t commitAt = damaged.find("\ncommit\t", orderAt);
    const size_t commitLine = LineCount(damaged.substr(0, commitAt + 1)) + 1;
    ASSERT_NE(damaged.find("\ncommit\t", commitAt + 1), std::string::npos) << "a later flush";
    for (const Bad& b : {
             Bad{{logged.snapshot, snapshotted.log},
                 path + ".log: line 1: is the log of generation"},
             Bad{{logged.snapshot, damaged},
                 path + ".log: line " + std::to_string(commitLine) +
                     ": the commit does not match its flush"},
             Bad{{logged.snapshot, "state\n"}, path + ".log: line 1: is not"},
         }) {
        SCOPED_TRACE(b.named);
        put(b.files);
        std::string error;
        EXPECT_FALSE(start(kNow + 60, &error));
        EXPECT_EQ(error.find(b.named), 0u) << error;
        EXPECT_EQ(files().log, b.files.log) << "a bad log is left as it was";
    }
}

TEST_F(StateFile, ABadFileStopsTheStartWithFileAndLineNamed) {
    const std::string top = "brokerage-sim state 1\nday\t" + Date(kNow) + "\n";
    struct Bad {
        std::string text;
        const char* named;
    };
    for (const Bad& b : {
             Bad{"state\n", "line 1: is not"},
             Bad{top, "ends before its \"end\" line"},
             Bad{top + "end", "line 3: the file ends inside a line"},
             Bad{top + "end\nday\t1\n", "line 4: follows the end"},
             Bad{"brokerage-sim state 1\nend\n", "has no \"day\" line"},
             Bad{top + "dance\t1\nend\n", "line 3: is no record: \"dance\""},
             Bad{top + "counters\tx\t0\t0\nend\n", "line 3: counters column 1 is no number"},
             Bad{top + "order\t1001\t80001\nend\n", "line 3: order has too few columns"},
             Bad{top + "account\t80001\t1\t0\t0\t0\t9\nend\n", "line 3: account has 6 columns"},
             Bad{top + kOrderRecord + "\n" + kOrderRecord + "\nend\n",
                 "line 4: order 1001 is not above the one before"},
             Bad{top + "holding\t80001\tcu0705\t1\t1\t0\t0\t0\t0\t0\nend\n",
                 "line 3: holds for client 80001 before its account"},
             Bad{top + "flow\t1\t80001\t20070516\t1\ta\\qb\t\t0\t0\t0\nend\n",
                 "line 3: has a broken escape"},
         }) {
        SCOPED_TRACE(b.text);
        folder.write("state.txt", b.text);
        std::string error;
        EXPECT_FALSE(start(kNow, &error));
        EXPECT_NE(error.find(path + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(b.named), std::string::npos) << error;
        EXPECT_EQ(folder.read("state.txt"), b.text) << "a bad file is left as it was";
    }

    // A folder that cannot be written is found at the start, not at the first change.
    std::string error;
    std::unique_ptr<BrokerageSim> sim = BrokerageSim::Load(folder.path(), error);
    ASSERT_TRUE(sim) << error;
    const std::string nowhere = folder.file("missing/state.txt");
    EXPECT_FALSE(sim->openState(nowhere, error));
    EXPECT_NE(error.find(nowhere), std::string::npos) << error;
}

TEST(CommitGate, AnswersWaitInTheirOrderForTheCommitOfWhatCameBefore) {
    RunningSim sim;
    ASSERT_TRUE(sim.ok());
    uint64_t awaited = 7;  // what the state has not yet on disk waits for commit 7
    sim.trade().setCommitGate([&] { return awaited; });
    TestTradeClient client(sim.protocol(), ReaderPolicy::SpeedTest());
    ASSERT_TRUE(client.connectTo(sim.tradePort()));
    ASSERT_TRUE(client.send("5999", "1|"));
    ASSERT_TRUE(PumpUntil([&] { return sim.trade().requestCount() == 1; }));
    awaited = 0;  // nothing more to wait for: the next answer still leaves after the first
    ASSERT_TRUE(client.send("5999", "2|"));
    ASSERT_TRUE(PumpUntil([&] { return sim.trade().requestCount() == 2; }));
    PumpUntil([] { return false; }, 50);
    client.poll();
    EXPECT_TRUE(client.events().empty());

    sim.trade().released(6);
    PumpUntil([] { return false; }, 50);
    client.poll();
    EXPECT_TRUE(client.events().empty());
    sim.trade().released(7);
    ASSERT_TRUE(client.waitForEvents(2));
    EXPECT_EQ(GetField(client.events()[0].text, 0), "1");
    EXPECT_EQ(GetField(client.events()[1].text, 0), "2");
    const auto third = client.request("5999", "3|");  // nothing to wait for: at once
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(GetField(third->text, 0), "3");
}

TEST(OrderNumbers, AStartLaterInTheDayNumbersAboveAnEarlierOne) {
    // The argument is the number of milliseconds since midnight, and numbering starts at 1 because
    // the day begins there.
    EXPECT_EQ(FirstOrderNumberAt(0), 1);
    const int64_t tenOClock = 10 * 3'600'000;
    // One second later means 1000 numbers more, one for each millisecond. A restarted program thus
    // begins above an earlier run, provided that run gave fewer than one order per millisecond.
    EXPECT_EQ(FirstOrderNumberAt(tenOClock + 1000) - FirstOrderNumberAt(tenOClock), 1000);
    // A late start leaves room for millions of orders below the first page's position.
    EXPECT_LT(FirstOrderNumberAt(86'400'000 - 1) + 10'000'000, 99'999'999);
}

// ---- The program --------------------------------------------------------------------------------

// brokerage-sim run as a child process from a program folder (examples/ unless given).
class SimProgram {
public:
    explicit SimProgram(const QStringList& extra, const std::string& dir = ExamplesDir()) {
        TestApp();
        process_.start(KES_SIM_PROGRAM, QStringList{"--dir", QString::fromStdString(dir), "--date",
                                                    QString::number(kSimContractDate)} +
                                            extra);
        if (!process_.waitForStarted()) return;
        QDeadlineTimer deadline(10000);
        QByteArray out;
        while (out.count('\n') < 4 && !deadline.hasExpired()) {
            if (!process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) break;
            out += process_.readAllStandardOutput();
        }
        const QString lines = QString::fromUtf8(out);
        for (auto [name, port] : {std::pair{"trade", &port_}, std::pair{"open", &openPort_}}) {
            const auto m = QRegularExpression(QString("^%1 127\\.0\\.0\\.1:(\\d+)$").arg(name),
                                              QRegularExpression::MultilineOption)
                               .match(lines);
            if (m.hasMatch()) *port = static_cast<uint16_t>(m.captured(1).toUInt());
        }
    }
    ~SimProgram() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    uint16_t tradePort() const { return port_; }
    uint16_t openPort() const { return openPort_; }
    // SIGTERM, and the exit code.
    int terminate() {
        process_.terminate();
        if (!process_.waitForFinished(10000)) return -1;
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    void kill() {
        process_.kill();
        process_.waitForFinished(10000);
    }
    std::string errors() { return process_.readAllStandardError().toStdString(); }

private:
    QProcess process_;
    uint16_t port_ = 0;
    uint16_t openPort_ = 0;
};

// A contract's lower price limit, far below the market: an order to buy there stays live. Its
// upper limit: an order to buy there fills at the next price.
std::string LimitPrice(std::string_view code, bool upper = false) {
    SimConfig config;
    std::string error;
    EXPECT_TRUE(LoadSimConfig(ExamplesDir() + "/brokerage-sim.ini", config, error)) << error;
    config.contractDate = kSimContractDate;
    BackOffice office(config);
    const SimContract* c = office.contract(code);
    return PriceText(upper ? c->limitUp : c->limitDown);
}

TEST(StateProgram, ARestartWithStateKeepsTheOrdersUnderTheirNumbers) {
    ProgramFolder folder;
    const QStringList state{"--state", QString::fromStdString(folder.file("state.txt"))};
    const std::string today = std::to_string(TodayAsInt());
    const std::string price = LimitPrice("cu0705");
    std::vector<std::string> before;
    std::string kept, withdrawn;
    {
        SimProgram p(state);
        ASSERT_NE(p.tradePort(), 0) << p.errors();
        Trader t(ExampleSettings(), p.tradePort(), "80001", "111111");
        kept = t.order("cu0705", "1", "1", price, "1");
        withdrawn = t.order("cu0705", "1", "1", price, "2");
        ASSERT_EQ(t.withdraw(withdrawn).header.ReturnCode(), '0');
        before = t.orders(today);
        ASSERT_EQ(Numbers(before), (std::vector<std::string>{withdrawn, kept}));
        EXPECT_EQ(p.terminate(), 0) << p.errors();
    }

    SimProgram p(state);
    ASSERT_NE(p.tradePort(), 0) << p.errors();
    Trader t(ExampleSettings(), p.tradePort(), "80001", "111111");
    EXPECT_EQ(t.orders(today), before);
    EXPECT_EQ(t.withdraw(withdrawn).header.ErrorText(), G("[251031]委托已撤单，不能重复撤单"));
    EXPECT_EQ(t.withdraw(kept).header.ReturnCode(), '0');
    const std::string next = t.order("cu0705", "1", "1", price, "1");
    EXPECT_GT(std::stoll(next), std::stoll(withdrawn));
    EXPECT_EQ(p.terminate(), 0) << p.errors();
}

TEST(StateProgram, ARestartNeverGivesANumberOfTheSameDayAgain) {
    struct Case {
        const char* name;
        bool state;
        bool killed;  // ended by SIGKILL, before its state may be written
    };
    const std::string price = LimitPrice("cu0705");
    for (const Case c :
         {Case{"no state, terminated", false, false}, Case{"state, killed", true, true}}) {
        SCOPED_TRACE(c.name);
        ProgramFolder folder;
        QStringList args;
        if (c.state) args << "--state" << QString::fromStdString(folder.file("state.txt"));
        const int64_t startedAfter = QTime::currentTime().msecsSinceStartOfDay();
        long long first = 0;
        {
            SimProgram p(args);
            ASSERT_NE(p.tradePort(), 0) << p.errors();
            Trader t(ExampleSettings(), p.tradePort(), "80001", "111111");
            first = std::stoll(t.order("cu0705", "1", "1", price, "1"));
            if (c.killed)
                p.kill();
            else
                EXPECT_EQ(p.terminate(), 0) << p.errors();
        }
        EXPECT_GE(first, FirstOrderNumberAt(startedAfter));

        SimProgram p(args);
        ASSERT_NE(p.tradePort(), 0) << p.errors();
        Trader t(ExampleSettings(), p.tradePort(), "80001", "111111");
        EXPECT_GT(std::stoll(t.order("cu0705", "1", "1", price, "1")), first);
        // The old number names no order of the new run.
        if (!c.state) {
            EXPECT_EQ(t.withdraw(std::to_string(first)).header.ErrorText(),
                      G("[251030]委托不存在"));
        }
        EXPECT_EQ(p.terminate(), 0) << p.errors();
    }
}

TEST(StateProgram, AnAccountOpenedJustBeforeAKillLogsInAfterItAndTrades) {
    ProgramFolder folder;
    folder.setIniValue("brokerage-sim.ini", "Server", "PriceInterval", "50");
    const QStringList state{"--state", QString::fromStdString(folder.file("state.txt"))};
    const std::string id = "110101199003071234";
    std::string account, password;
    {
        SimProgram p(state, folder.path());
        ASSERT_NE(p.openPort(), 0) << p.errors();
        const ReaderEvent opened = OpenAccount(ExampleSettings(), p.openPort(), G("赵六"), id);
        ASSERT_EQ(opened.header.ReturnCode(), '0') << GbkToUtf8(GetField(opened.text, 3));
        account = GetField(opened.text, 0);
        password = GetField(opened.text, 1);
        p.kill();
    }

    SimProgram p(state, folder.path());
    ASSERT_NE(p.tradePort(), 0) << p.errors();
    // The applicant cannot open a second account; the next one gets a number of its own.
    const ReaderEvent again = OpenAccount(ExampleSettings(), p.openPort(), G("赵六"), id);
    EXPECT_EQ(again.header.ReturnCode(), '2');
    EXPECT_EQ(GetField(again.text, 3), G("该身份证号已开户"));
    const ReaderEvent other =
        OpenAccount(ExampleSettings(), p.openPort(), G("钱七"), "110101198512120021");
    EXPECT_EQ(other.header.ReturnCode(), '0');
    EXPECT_NE(GetField(other.text, 0), account);

    // The account logs in with its password, and its order to buy at the upper limit fills.
    Trader t(ExampleSettings(), p.tradePort(), account, password);
    const std::string number = t.order("cu0705", "1", "1", LimitPrice("cu0705", true), "1");
    ASSERT_FALSE(number.empty());
    std::vector<std::string> orders;
    EXPECT_TRUE(PumpUntil(
        [&] {
            orders = t.orders("");
            return orders.size() == 1 && GetField(orders[0], 10) == "1";
        },
        10000))
        << (orders.empty() ? std::string("no order") : orders[0]);
    EXPECT_EQ(GetField(orders.at(0), 1), number);
    EXPECT_EQ(p.terminate(), 0) << p.errors();
}

// Every order of a client, newest first, listed page by page.
std::vector<std::string> AllOrders(uint16_t port, const std::string& client,
                                   const std::string& password) {
    Trader t(ExampleSettings(), port, client, password);
    std::vector<std::string> all;
    for (std::string start = "99999999";;) {
        const ReaderEvent a =
            t.ask("5301", t.head() + JoinBody({"", "", "", start, "", "", "0.00", client, password}));
        const std::vector<std::string> page = SplitRecords(a.text);
        if (a.header.ReturnCode() != '0' || page.empty()) return all;
        all.insert(all.end(), page.begin(), page.end());
        start = GetField(page.back(), 1);
    }
}

TEST(StateProgram, AKillAtAnyMomentLosesNothingItAcknowledged) {
    // One trading day whatever the clock says, so that a run across midnight keeps its orders;
    // prices that move often, so that their changes are logged among the orders'.
    ProgramFolder folder;
    folder.setIniValue("brokerage-sim.ini", "Server", "TradeDate",
                       std::to_string(kSimContractDate));
    folder.setIniValue("brokerage-sim.ini", "Server", "PriceInterval", "20");
    const QStringList state{"--state", QString::fromStdString(folder.file("state.txt"))};
    const std::map<std::string, std::string> passwords{{"80001", "111111"}, {"80002", "222222"}};
    std::vector<OrderFlow::Login> logins;
    for (int i = 0; i < 8; ++i)
        for (const auto& [client, password] : passwords) logins.push_back({client, password});
    // a0705 trades at Dalian, where both clients have a trading code; far below the market its
    // orders stay live until withdrawn.
    const OrderFlow::Ticket ticket{"a0705", "1", "1", LimitPrice("a0705"), "1"};

    std::mt19937 random(20070516);
    std::vector<int64_t> given;             // every order number acknowledged, as given
    std::map<int64_t, std::string> placed;  // order -> client
    std::set<int64_t> withdrawn;
    std::vector<OrderFlow::Ack> live;  // placed, and the kill came before their withdrawal's answer
    constexpr int kKills = 100;
    for (int kill = 0; kill <= kKills; ++kill) {
        SCOPED_TRACE("start " + std::to_string(kill));
        SimProgram p(state, folder.path());
        ASSERT_NE(p.tradePort(), 0) << p.errors();
        // Each order the last kill left live is there: it is withdrawn now, or its withdrawal
        // was kept though its answer never came.
        std::map<std::string, std::unique_ptr<Trader>> traders;
        std::vector<std::string> lost;
        for (const OrderFlow::Ack& a : live) {
            auto& t = traders[a.client];
            if (!t)
                t = std::make_unique<Trader>(ExampleSettings(), p.tradePort(), a.client,
                                             passwords.at(a.client));
            const ReaderEvent answer = t->withdraw(std::to_string(a.order));
            if (answer.header.ReturnCode() != '0' &&
                answer.header.ErrorText().find(G("委托已撤单")) == std::string::npos)
                lost.push_back(std::to_string(a.order) + " of " + a.client + " (" +
                               GbkToUtf8(answer.header.ErrorText()) + ")");
            withdrawn.insert(a.order);
        }
        EXPECT_TRUE(lost.empty()) << lost.size() << " of " << live.size()
                                  << " orders left live are gone, as " << lost.front();
        traders.clear();
        live.clear();
        if (kill == kKills) break;

        OrderFlow flow(ExampleSettings(), ticket, true);
        std::string error;
        ASSERT_TRUE(flow.connect(p.tradePort(), logins, error)) << error;
        const size_t acks = std::uniform_int_distribution<size_t>(1, 600)(random);
        flow.run([&] { return flow.placed().size() + flow.withdrawn().size() >= acks; });
        p.kill();
        flow.drain();  // the answers that left before the kill are acknowledged too
        for (const OrderFlow::Ack& a : flow.placed()) {
            given.push_back(a.order);
            placed[a.order] = a.client;
        }
        for (const OrderFlow::Ack& a : flow.withdrawn()) withdrawn.insert(a.order);
        for (const OrderFlow::Ack& a : flow.placed())
            if (!withdrawn.count(a.order)) live.push_back(a);
    }

    std::sort(given.begin(), given.end());
    EXPECT_EQ(std::adjacent_find(given.begin(), given.end()), given.end())
        << "an order number was given twice";
    ASSERT_GT(given.size(), size_t{kKills});

    // The day as the last start lists it: every order acknowledged, each withdrawn, none twice.
    SimProgram p(state, folder.path());
    ASSERT_NE(p.tradePort(), 0) << p.errors();
    std::map<int64_t, std::string> listed;  // order -> its hands withdrawn
    for (const auto& [client, password] : passwords)
        for (const std::string& r : AllOrders(p.tradePort(), client, password))
            EXPECT_TRUE(listed.emplace(std::stoll(GetField(r, 1)), GetField(r, 11)).second)
                << "order " << GetField(r, 1) << " is listed twice";
    size_t missing = 0, notWithdrawn = 0;
    for (const auto& [order, client] : placed) {
        const auto it = listed.find(order);
        if (it == listed.end()) {
            ++missing;
            continue;
        }
        if (it->second != "1") ++notWithdrawn;
    }
    EXPECT_EQ(missing, 0u) << "of " << placed.size() << " orders acknowledged";
    EXPECT_EQ(notWithdrawn, 0u) << "of " << withdrawn.size() << " withdrawals acknowledged";
    EXPECT_EQ(p.terminate(), 0) << p.errors();
}

}  // namespace
