// brokerage-sim's bills through its trade server: a bill 5306 made from the back office's own
// day and answered page by page, its confirmation 5307 kept per client and for the state file,
// and the web-bill data 5507 of the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "back_office_state.h"
#include "brokerage_sim.h"
#include "bill_handlers.h"
#include "common/gbk.h"
#include "common/new_function.h"
#include "order_book.h"
#include "support/program_folder.h"
#include "support/sim_fixture.h"
#include "support/trade_client.h"

namespace {

// Asks a running sim for bills over trade connections and checks the text, the refusals and the
// bill state that a login reports. Fills are made directly in the order book by Bills::fill, and
// Client then fetches the resulting bill as a trading client would. A bill state is read from a
// login answer, so each check of a changed state logs in anew. The BillState tests carry a
// confirmation across a restart, once as state text handed to a second sim and once through the
// state file and its log.
constexpr std::time_t kNow = 1179297000;  // 2007-05-16 (a Wednesday), local time
// The day before kNow. The bill state at login concerns the bill of this day, so only a
// confirmation with this date changes it.
constexpr const char* kLastTradeDate = "20070515";

// One logged-in connection. The login answer is kept as it was received, so billState() tells the
// state at the time of construction and does not follow a later confirmation; a new Client is
// needed to see that.
class Client {
public:
    Client(RunningSim& sim, std::string number, std::string password)
        : Client(sim.protocol(), sim.tradePort(), std::move(number), std::move(password)) {}
    // Takes the protocol and the port by themselves, for the test that runs a BrokerageSim without
    // the RunningSim wrapper. The login runs in the body, when all members exist, because ask()
    // needs conn_. A failed login is recorded but the object is still made, as a constructor
    // cannot use ASSERT.
    Client(const ProtocolSettings& protocol, uint16_t port, std::string number,
           std::string password)
        : number_(std::move(number)),
          password_(std::move(password)),
          conn_(protocol, ReaderPolicy::Dispatcher()) {
        EXPECT_TRUE(conn_.connectTo(port));
        login_ = ask("5100", LoginRequestBody(number_, password_));
        EXPECT_EQ(login_.header.ReturnCode(), '0');
    }
    ReaderEvent ask(std::string_view function, const std::string& body) {
        const auto a = conn_.request(function, body);
        if (!a) ADD_FAILURE() << "no answer to " << function;
        return a.value_or(ReaderEvent{});
    }
    // The common fields of a request, ending with a separator so that callers append their own
    // fields directly.
    std::string head() const { return JoinBody({"0", "", number_, password_}); }
    // The login answer's bill state.
    std::string billState() const { return GetField(login_.text, 7); }

    // Every page of a bill, asked as the client asks them: "0" first, then the page number of
    // the last answer plus one, until the page "e". The answers' texts in order.
    std::vector<std::string> pages(const char* kind, const std::string& date,
                                   std::string_view client = "", std::string_view password = "") {
        std::vector<std::string> out;
        std::string page = "0";
        // The limit of 50 requests turns a bill that never reaches page "e" into a test failure
        // instead of an endless loop.
        for (int i = 0; i < 50; ++i) {
            // The kind goes into the body twice, on both sides of the page. An empty client and
            // password ask for the bill of the client logged in.
            const ReaderEvent a =
                ask("5306", head() + JoinBody({kind, page, kind, date, client, password}));
            EXPECT_EQ(a.header.ReturnCode(), '0') << GbkToUtf8(a.header.ErrorText());
            // Leaving the loop here also reaches the "no last page" failure below, so one refused
            // page shows up as two failures.
            if (a.header.ReturnCode() != '0') break;
            EXPECT_EQ(GetField(a.text, 2), date);
            out.push_back(GetField(a.text, 4));
            const std::string number = GetField(a.text, 1);
            // This has to come before std::stoi, which throws on "e". With a number the next
            // request asks for one more: after an answer marked 4, page 5.
            if (number == "e") return out;
            page = std::to_string(std::stoi(number) + 1);
        }
        ADD_FAILURE() << "no last page";
        return out;
    }

private:
    std::string number_, password_;
    TestTradeClient conn_;
    ReaderEvent login_;
};

// The form feeds between pages stay in the text, so a search for words that run across a page
// break finds nothing.
std::string Joined(const std::vector<std::string>& pages) {
    std::string all;
    for (const std::string& p : pages) all += p;
    return all;
}

// Bills arrive in GBK while the literals here are UTF-8, so the words are converted before the
// bytes are compared.
bool Holds(const std::string& text, const char* utf8) {
    return text.find(G(utf8)) != std::string::npos;
}

class Bills : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ok());
        sim.office().setClock([] { return kNow; });
    }
    // Buys to open for `client` and drives the order until it is filled completely. The client
    // must exist, since it is dereferenced. A failed ASSERT leaves only this helper, so the
    // calling test goes on and fails again at its own checks.
    void fill(int client, const char* code, Price4 price, int64_t hands) {
        OrderBook& book = sim.sim().orders();
        OrderBook::Ticket t;
        t.contract = sim.office().contract(code);
        t.openClose = '1';
        t.buySell = '1';
        t.price = price;
        t.hands = hands;
        OrderBook::Refusal why;
        const SimOrder* o = book.place(*sim.office().client(client), t, why);
        ASSERT_NE(o, nullptr) << GbkToUtf8(why.text);
        // One price step need not fill the whole order, so the order's own price is set again
        // until the state is Filled; 100 rounds bound the wait. `o` points to the book's order and
        // shows each change.
        for (int i = 0; i < 100 && o->state != OrderState::Filled; ++i)
            sim.office().setLastPrice(code, price);
        ASSERT_EQ(o->state, OrderState::Filled);
    }

    RunningSim sim;
};

// The fill is made before the first page is asked for, so that the day's bill has a trade, a
// holding and a fee to show.
TEST_F(Bills, ADayBillComesPageByPageFromTheDaysFillsFundsAndHoldings) {
    fill(80001, "cu0705", 68500 * kPriceUnit, 2);
    Client c(sim, "80001", "111111");

    const std::vector<std::string> pages = c.pages("0", "20070516");
    ASSERT_GE(pages.size(), 3u);
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].find('|'), std::string::npos) << i;
        // Every page but the last ends with a form feed, as a printed bill does.
        const bool feed = pages[i].size() >= 3 && pages[i].compare(pages[i].size() - 3, 3, "\x0c\r\n") == 0;
        EXPECT_EQ(feed, i + 1 < pages.size()) << i;
    }
    const std::string bill = Joined(pages);
    EXPECT_EQ(bill.compare(0, 1, "\x1b"), 0) << "the title line carries printer commands";
    EXPECT_TRUE(Holds(bill, "客户交易结算日报"));
    EXPECT_TRUE(Holds(bill, "客户号：80001"));
    EXPECT_TRUE(Holds(bill, "日期：20070516"));
    // The fill of the day, its holding and the fee of its two hands.
    EXPECT_NE(bill.find("20070516  cu0705"), std::string::npos) << GbkToUtf8(bill);
    // In a holding the contract is followed by the direction, in a fill it comes after the date;
    // the two searches therefore hit different tables of the same bill.
    EXPECT_NE(bill.find("cu0705      " + G("买")), std::string::npos) << GbkToUtf8(bill);
    // The amount is set flush right in 16 places: 12 spaces and the 4 characters of 6.00, which is
    // 3.00 for each of the two hands.
    EXPECT_NE(bill.find(G("手续费：") + std::string(12, ' ') + "6.00\r\n"), std::string::npos);

    // The bill of the last trading day holds none of today's fills.
    const std::string yesterday = Joined(c.pages("0", kLastTradeDate));
    // The bill says in words that there were no fills, so this checks more than the absence of the
    // row.
    EXPECT_TRUE(Holds(yesterday, "无成交记录"));
    EXPECT_EQ(yesterday.find("20070516  cu0705"), std::string::npos);
}

TEST_F(Bills, AMonthBillHoldsTheMonthsFillsAndAnAssociatedClientsBillItsOwn) {
    fill(80001, "SR705", 3810 * kPriceUnit, 1);
    Client c(sim, "80001", "111111");
    // Kind "1" takes a month of six digits, where kind "0" takes a day of eight.
    const std::string may = Joined(c.pages("1", "200705"));
    EXPECT_TRUE(Holds(may, "客户交易结算月报"));
    EXPECT_TRUE(Holds(may, "月份：200705"));
    EXPECT_NE(may.find("20070516  SR705"), std::string::npos);
    EXPECT_TRUE(Holds(Joined(c.pages("1", "200704")), "无成交记录"));

    // Another client's bill, named with its own password, is that client's.
    const std::string other = Joined(c.pages("0", "20070516", "80002", "222222"));
    EXPECT_TRUE(Holds(other, "客户号：80002"));
    // Only 80001 bought SR705, so finding it here would mean that the bill was made from the
    // account logged in and not from the one named.
    EXPECT_EQ(other.find("SR705"), std::string::npos);
}

TEST_F(Bills, ABillOfNoDateOrPageIsRefused) {
    Client c(sim, "80001", "111111");
    struct Case {
        const char* kind;
        const char* page;
        const char* date;
        const char* error;
    };
    // The length must suit the kind: seven digits are no day, and a full day is no month. The
    // third date has the letter O in place of a zero, so its length is right and only a check of
    // the digits catches it. The pages are one that is not a number and one below zero.
    for (const Case& k : {Case{"0", "0", "2007051", "[251040]帐单日期错误"},
                          Case{"1", "0", "20070516", "[251040]帐单日期错误"},
                          Case{"0", "0", "2007O516", "[251040]帐单日期错误"},
                          Case{"0", "x", "20070516", "[251041]帐单页号错误"},
                          Case{"0", "-1", "20070516", "[251041]帐单页号错误"}}) {
        // The client and password fields are left off altogether here, unlike in pages(), which
        // sends them empty.
        const ReaderEvent a = c.ask("5306", c.head() + JoinBody({k.kind, k.page, k.kind, k.date}));
        EXPECT_EQ(a.header.ReturnCode(), '1') << k.date << " " << k.page;
        EXPECT_EQ(a.header.ErrorText(), G(k.error)) << k.date << " " << k.page;
    }
}

TEST_F(Bills, AConfirmedBillIsNoLongerUnconfirmedAtTheNextLoginOfThatClientAlone) {
    // All three start as "1", unconfirmed, set before any login. What replaces it after a
    // confirmation differs by client: "2" for 80003, "0" for 80002.
    for (int n : {80001, 80002, 80003})
        sim.office().client(n)->config.login.billConfirmState = "1";
    {
        Client agent(sim, "80001", "111111");
        EXPECT_EQ(agent.billState(), "1");
        // The agent confirms the bill of an associated client: that client's, not its own.
        const ReaderEvent a = agent.ask(
            "5307", agent.head() + JoinBody({kLastTradeDate, "False", "80003", "333333"}));
        EXPECT_EQ(a.header.ReturnCode(), '0') << GbkToUtf8(a.header.ErrorText());
        // With another client's wrong password nothing is confirmed.
        EXPECT_EQ(agent.ask("5307", agent.head() +
                                        JoinBody({kLastTradeDate, "False", "80002", "111111"}))
                      .header.ReturnCode(),
                  '1');
    }
    // Confirming for 80003 must leave the agent's own state alone, so 80001 still reads "1" at a
    // fresh login.
    EXPECT_EQ(Client(sim, "80001", "111111").billState(), "1");
    EXPECT_EQ(Client(sim, "80003", "333333").billState(), "2");  // a "2006" client
    {
        Client older(sim, "80002", "222222");
        // Still "1", which shows that the refused attempt with the wrong password changed nothing
        // for 80002.
        EXPECT_EQ(older.billState(), "1");
        EXPECT_EQ(older.ask("5307", older.head() + JoinBody({kLastTradeDate, "False"}))
                      .header.ReturnCode(),
                  '0');
    }
    EXPECT_EQ(Client(sim, "80002", "222222").billState(), "0");  // an older client

    // A confirmation of another day's bill leaves the last trading day's unconfirmed.
    Client own(sim, "80001", "111111");
    // The confirmation itself is accepted with '0'; what counts is that the state at the next
    // login stays "1".
    EXPECT_EQ(own.ask("5307", own.head() + JoinBody({"20070514", "False"})).header.ReturnCode(),
              '0');
    EXPECT_EQ(Client(sim, "80001", "111111").billState(), "1");
    EXPECT_EQ(own.ask("5307", own.head() + JoinBody({"2007", "False"})).header.ErrorText(),
              G("[251040]帐单日期错误"));
}

// Tests the state text by itself: it is taken from one sim and restored by hand into another, with
// no state file opened.
TEST(BillState, TheConfirmationIsKeptInTheStateFileAndComesBackAfterARestart) {
    TestApp();
    ProgramFolder folder;
    // Written before either sim loads the folder, so both start from "1", and the "2" at the end
    // can only come from the restored text.
    folder.setIniValue("brokerage-sim.ini", "Client 80003", "BillConfirmState", "1");
    std::string error;
    std::string text;
    {
        RunningSim sim(folder);
        ASSERT_TRUE(sim.ok()) << sim.error();
        sim.office().setClock([] { return kNow; });
        Client c(sim, "80003", "333333");
        ASSERT_EQ(c.ask("5307", c.head() + JoinBody({kLastTradeDate, "False"})).header.ReturnCode(),
                  '0');
        // Taken inside the block, while the sim that holds the confirmation still exists.
        text = BackOfficeStateText(sim.office(), sim.sim().orders());
    }
    EXPECT_NE(text.find("\nbill\t80003\t20070515\n"), std::string::npos) << text;

    RunningSim again(folder);
    ASSERT_TRUE(again.ok()) << again.error();
    again.office().setClock([] { return kNow; });
    // Checked before the restore, to prove that the folder alone does not carry the confirmation
    // over.
    EXPECT_EQ(Client(again, "80003", "333333").billState(), "1") << "not yet restored";
    ASSERT_TRUE(RestoreBackOfficeState(text, again.office(), again.sim().orders(), error))
        << error;
    EXPECT_EQ(Client(again, "80003", "333333").billState(), "2");
}

TEST(BillState, AConfirmationIsLoggedBeforeItsAnswerAndOutlivesARestart) {
    TestApp();
    ProgramFolder folder;
    folder.setIniValue("brokerage-sim.ini", "Client 80003", "BillConfirmState", "1");
    const std::string path = folder.file("state.txt");
    // The return type is spelled out because the lambda returns both nullptr and a unique_ptr,
    // from which none could be deduced.
    auto start = [&]() -> std::unique_ptr<BrokerageSim> {
        std::string error;
        std::unique_ptr<BrokerageSim> sim =
            BrokerageSim::Load(folder.path(), error, kSimContractDate);
        if (!sim) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        sim->backOffice().setClock([] { return kNow; });
        // The state is opened before the sim listens, so no client can log in and read a bill
        // state that is not yet restored.
        if (!sim->openState(path, error) || !sim->listen(SimPorts{}, error)) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        sim->priceTimer().stop();
        return sim;
    };
    {
        std::unique_ptr<BrokerageSim> sim = start();
        ASSERT_NE(sim, nullptr);
        sim->state().setDelay(3'600'000);  // no snapshot: the log alone holds the change
        Client c(sim->protocol(), sim->trade().port(), "80003", "333333");
        ASSERT_EQ(c.ask("5307", c.head() + JoinBody({kLastTradeDate, "False"})).header.ReturnCode(),
                  '0');
        // Answered, the confirmation is on disk already.
        EXPECT_NE(folder.read("state.txt.log").find("\nbill\t80003\t20070515\n"),
                  std::string::npos)
            << folder.read("state.txt.log");
    }
    std::unique_ptr<BrokerageSim> again = start();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Client(again->protocol(), again->trade().port(), "80003", "333333").billState(),
              "2");
}

TEST(WebBill, TheWebBillDataComesFromTheSettings) {
    TestApp();
    ProgramFolder folder;
    folder.setIniValue("brokerage-sim.ini", "Client 80003", "WebBillCompanyId", "0123");
    folder.setIniValue("brokerage-sim.ini", "Client 80003", "WebBillKeyId", "K80003");
    // The & and = would separate parameters in a web address, and the company id starts with a
    // zero. The answer must give both back unchanged, neither escaped nor read as a number.
    folder.setIniValue("brokerage-sim.ini", "Client 80003", "WebBillPassword", "a&b=c");
    RunningSim sim(folder);
    ASSERT_TRUE(sim.ok()) << sim.error();
    sim.office().setClock([] { return kNow; });
    Client with(sim, "80003", "333333");
    const ReaderEvent a = with.ask("5507", with.head() + "||||||");
    ASSERT_EQ(a.header.ReturnCode(), '0');
    EXPECT_EQ(a.text, "0123|K80003|a&b=c|\r\n");
    // A client without them gets the empty answer.
    Client without(sim, "80001", "111111");
    // The text is empty altogether, not a row of empty fields with separators.
    EXPECT_EQ(without.ask("5507", without.head() + "||||||").text, "");
}

}  // namespace
