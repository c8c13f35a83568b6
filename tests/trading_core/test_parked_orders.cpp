// The parked-order store: the layout of its lines and of the list rows made from them, the numbers
// of added orders, the order request and order-log record of a parked order, the parked number
// read back from the order's answer, and a store that a killed or failing write leaves whole.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/gbk.h"
#include "common/operator_record.h"
#include "trading/core/parked_orders.h"

namespace {

namespace fs = std::filesystem;

// Owns one fresh directory for the life of a test and removes it with everything in it, so
// leftover temporary files of one store cannot reach another test.
class TempFolder {
public:
    TempFolder() {
        std::string tmpl = (fs::temp_directory_path() / "kes_parked_XXXXXX").string();
        // mkdtemp writes the generated name over the X characters, so it needs a writable buffer,
        // and the path is only final after the call.
        if (mkdtemp(tmpl.data())) dir_ = tmpl;
    }
    ~TempFolder() {
        // The overload with an error code does not throw, which matters in a destructor.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// Binary mode keeps the bytes as stored, CRLF included. A file that cannot be opened reads as an
// empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Drops everything up to the first '|'. In a record without one, npos + 1 wraps to 0 and the whole
// text is returned.
std::string WithoutTime(const std::string& record) {
    return record.substr(record.find('|') + 1);
}

// The price has a thousands separator, as the entry would show it, so tests can see where it is
// kept and where it is removed. Number and status are not set: the store assigns the number on
// adding, and the status defaults to "1".
ParkedOrder Order(const std::string& code, const std::string& amount) {
    ParkedOrder o;
    o.code = code;
    o.buySell = "2";
    o.openClose = "4";
    o.price = "3,521";
    o.amount = amount;
    o.hedge = "0";
    o.time = "09:30:05";
    o.exchType = "3";
    o.account = "SH800001";
    return o;
}

TEST(ParkedOrders, StoreLinePositions) {
    // Amount and status are adjacent and several codes repeat, so the reader is checked by
    // position. The line keeps 1,000 with its separator, and writing it back must not change that.
    const std::string line = G("★|7|cu0705|2|4|68500|1,000|3|0|09:30:05|3|SH800001|1|");
    const ParkedLine f(line);
    const std::pair<ParkedField, std::string> expected[] = {
        {ParkedField::Choose, G("★")},  {ParkedField::PreEntrustNo, "7"},
        {ParkedField::Code, "cu0705"},  {ParkedField::Bs, "2"},
        {ParkedField::Hd, "4"},         {ParkedField::Price, "68500"},
        {ParkedField::Amount, "1,000"}, {ParkedField::Status, "3"},
        {ParkedField::Hedge, "0"},      {ParkedField::Time, "09:30:05"},
        {ParkedField::ExchType, "3"},   {ParkedField::FundAccount, "SH800001"},
        {ParkedField::bChoose, "1"},
    };
    for (const auto& [field, text] : expected)
        EXPECT_EQ(f.text(field), text) << static_cast<int>(field);
    // A line read and written again is the same line.
    EXPECT_EQ(ParkedOrder::FromLine(line).Line(), line);
}

TEST(ParkedOrders, RowShowsTheCodesAsTexts) {
    struct Case {
        const char *bs, *hd, *hedge, *status;
        const char *bsText, *hdText, *hedgeText, *statusText;
    };
    // The leading blank in " 卖出" and in the closing texts is part of the shown text. A comparison
    // or search on a row has to include it.
    const Case cases[] = {
        {"1", "1", "1", "1", "买入", "开仓", "投机", "未发送"},
        {"2", "2", "0", "2", " 卖出", " 平仓", "套保", "已发送"},
        {"2", "4", "0", "3", " 卖出", " 平今仓", "套保", "作废"},
        {"9", "5", "x", "7", "9", "5", "x", "7"},  // codes outside the tables show as they are
    };
    for (const Case& c : cases) {
        ParkedOrder o = Order("SR705", "1");
        o.buySell = c.bs;
        o.openClose = c.hd;
        o.hedge = c.hedge;
        o.status = c.status;
        // A row has the same positions as a stored line, only with texts in place of codes, so the
        // same reader serves both.
        const ParkedLine row(o.RowLine());
        EXPECT_EQ(row.text(ParkedField::Bs), G(c.bsText));
        EXPECT_EQ(row.text(ParkedField::Hd), G(c.hdText));
        EXPECT_EQ(row.text(ParkedField::Hedge), G(c.hedgeText));
        EXPECT_EQ(row.text(ParkedField::Status), G(c.statusText));
    }
    // The chosen mark and flag follow the choice.
    ParkedOrder chosen = Order("SR705", "1");
    chosen.chosen = true;
    // Mark and flag are two positions written from one member, so they cannot disagree: ★ goes
    // with "1" and ☆ with "0".
    EXPECT_EQ(ParkedLine(chosen.Line()).text(ParkedField::Choose), G("★"));
    EXPECT_EQ(ParkedLine(chosen.Line()).text(ParkedField::bChoose), "1");
    chosen.chosen = false;
    EXPECT_EQ(ParkedLine(chosen.Line()).text(ParkedField::Choose), G("☆"));
    EXPECT_EQ(ParkedLine(chosen.Line()).text(ParkedField::bChoose), "0");
}

TEST(ParkedOrders, AddedOrdersAreNumberedByTheirLineAndSavedInOrder) {
    TempFolder folder;
    ParkedStore store(folder.file("FerrowinPreEntrust.ini"));
    // A file that does not exist is a normal first start: load succeeds and leaves the store
    // empty.
    ASSERT_TRUE(store.load());  // missing: empty
    EXPECT_TRUE(store.orders.empty());
    for (const char* code : {"SR705", "SR707", "SR709"}) store.add(Order(code, "1"));
    // Voiding the second keeps its line: the next order is number 4.
    store.at(1)->status = parked_status::kVoid;
    // add returns the index, which starts at 0, while the order's number starts at 1. The voided
    // order still takes up its line, so this one gets index 3 and number 4. Removing lines instead
    // would break the link between number and position on which the answer to an order relies.
    EXPECT_EQ(store.add(Order("SR711", "1")), 3u);
    std::string error;
    ASSERT_TRUE(store.save(&error)) << error;

    // A second store on the same path shows what reached the file, not what the first one still
    // holds in memory.
    ParkedStore again(store.path());
    ASSERT_TRUE(again.load(&error)) << error;
    ASSERT_EQ(again.orders.size(), 4u);
    std::vector<std::string> numbers;
    for (const ParkedOrder& o : again.orders) numbers.push_back(o.number);
    EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(again.orders[1].status, "3");
    EXPECT_EQ(again.orders[3].code, "SR711");
    // The full first line as bytes: not chosen, number 1, the codes as they are, the price with
    // its separator, status 1, and CRLF at the end.
    const std::string first = G("☆|1|SR705|2|4|3,521|1|1|0|09:30:05|3|SH800001|0|\r\n");
    EXPECT_EQ(ReadAll(store.path()).substr(0, first.size()), first);
    // Both ends of the range give a null pointer: -1, and 4 for a store of four orders. Callers
    // have to check before using the result.
    EXPECT_EQ(again.at(-1), nullptr);
    EXPECT_EQ(again.at(4), nullptr);
}

TEST(ParkedOrders, AStoreThatCannotBeReadIsNoEmptyStore) {
    TempFolder folder;
    const std::string path = folder.file("FerrowinPreEntrust.ini");
    fs::create_directory(path);  // read() fails on it, also for root
    ParkedStore store(path);
    std::string error;
    // Unlike a missing file, one that exists but cannot be read makes load fail, and the error
    // names the path. Taking it for an empty store would let orders that are still on disk seem
    // gone.
    EXPECT_FALSE(store.load(&error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
}

TEST(ParkedOrders, TicketCarriesTheParkedNumberAndTheHandsWithoutSeparators) {
    ParkedOrder o = Order("cu0705", "1,000");
    o.number = "12";
    std::string refusal;
    // The ticket is absent when the order cannot be sent, and the refusal then holds the reason.
    const std::optional<OrderTicket> t = ParkedTicket(o, refusal);
    ASSERT_TRUE(t) << refusal;
    TROperator op;
    op.ClientNo = 80001;
    op.Password = "111111";
    // Exchange and account come from the parked order, then open/close "4" goes before buy/sell
    // "2". The texts 3,521 and 1,000 lose their separators here, because the body needs plain
    // numbers, and the parked number 12 is added at the end.
    EXPECT_EQ(NewOrderBody(op, *t).text(),
              "0||80001|111111|3|SH800001|cu0705|4|2|3521|1000|0|0|2|1|12|");
}

TEST(ParkedOrders, TicketRefusesCodesAndHandsThatCannotBeSent) {
    struct Case {
        const char *bs, *hd, *hedge, *amount, *number, *refusal;
    };
    // Each row has exactly one bad value, so the refusal can only come from that check. Open/close
    // "5", which the entry accepts as a reverse open, is refused here: a parked order is a single
    // order. Hands of 0 and a missing or negative number are refused as well.
    const Case cases[] = {
        {"3", "1", "1", "1", "1", "预委托买卖方向错误"},
        {"1", "5", "1", "1", "1", "预委托开平仓方向错误"},
        {"1", "1", "2", "1", "1", "预委托投机、套保设置错误"},
        {"1", "1", "1", "x", "1", "预委托手数错误"},
        {"1", "1", "1", "0", "1", "预委托手数错误"},
        {"1", "1", "1", "1", "", "预委托号错误"},
        {"1", "1", "1", "1", "-2", "预委托号错误"},
    };
    for (const Case& c : cases) {
        ParkedOrder o = Order("SR705", c.amount);
        o.buySell = c.bs;
        o.openClose = c.hd;
        o.hedge = c.hedge;
        o.number = c.number;
        std::string refusal;
        EXPECT_FALSE(ParkedTicket(o, refusal)) << c.refusal;
        // The refusal is GBK text, unlike the field names that a request body refuses.
        EXPECT_EQ(refusal, G(c.refusal));
    }
}

TEST(ParkedOrders, SendableStatuses) {
    // The inner index is the allow flag: the first pair is the answer without it, the second with
    // it. The flag only matters for status "2", already sent, which it lets go out again. Status
    // "3", void, stays blocked either way.
    const std::pair<const char*, bool> cases[][2] = {
        {{"1", true}, {"1", true}},
        {{"2", false}, {"2", true}},
        {{"3", false}, {"3", false}},
    };
    for (const auto& byAllow : cases) {
        for (int allow = 0; allow < 2; ++allow) {
            ParkedOrder o = Order("SR705", "1");
            o.status = byAllow[allow].first;
            EXPECT_EQ(ParkedSendable(o, allow == 1), byAllow[allow].second) << o.status << allow;
        }
    }
}

TEST(ParkedOrders, LogRecordOfASentParkedOrder) {
    std::tm now{};
    now.tm_year = 2007 - 1900;
    now.tm_mon = 4;
    now.tm_mday = 16;
    now.tm_hour = 9;
    now.tm_min = 31;
    now.tm_sec = 2;
    // Codes are written as texts, but buy and sell are the single characters 买 and 卖 here, not the
    // longer words of the list row. Price and hands keep their thousands separators, unlike in the
    // request.
    EXPECT_EQ(ParkedOrderLogRecord(now, 80001, Order("cu0705", "1,000")),
              G("2007-05-16 09:31:02|80001|发送预委托|SH800001|上海|cu0705|平今仓|卖|套保|3,521|"
                "1,000|"));
    ParkedOrder buy = Order("SR705", "2");
    buy.buySell = "1";
    buy.openClose = "1";
    buy.hedge = "1";
    buy.exchType = "1";
    // The time was checked above, so only the part that depends on the order is compared.
    EXPECT_EQ(WithoutTime(ParkedOrderLogRecord(now, 80001, buy)),
              G("80001|发送预委托|SH800001|郑州|SR705|开仓|买|投机|3,521|2|"));
    EXPECT_EQ(ParkedTimeText(now), "09:31:02");
}

TEST(ParkedOrders, ParkedNumberOfTheAnswerIndexesTheStoreOnlyInRange) {
    struct Case {
        const char* answer;
        size_t storeSize;
        std::optional<size_t> index;
    };
    // The parked number stands in the second line of the answer and is turned into an index by
    // subtracting 1: 002 gives 1 and 1000 gives 999. Leading zeros and blanks around it do not
    // matter. Number 0 has no line in the store, and neither has 004 with three orders, so both
    // give no index instead of one that would reach outside the store.
    const Case cases[] = {
        {"1001|\r\n002|\r\n", 3, 1},
        {"1001|\r\n1|\r\n", 3, 0},
        {"1001|\r\n003|\r\n", 3, 2},
        {"1001|\r\n004|\r\n", 3, std::nullopt},  // past the end
        {"1001|\r\n000|\r\n", 3, std::nullopt},
        {"1001|\r\n-01|\r\n", 3, std::nullopt},  // below 0
        {"1001|\r\nabc|\r\n", 3, std::nullopt},
        {"1001|\r\n", 3, std::nullopt},  // no parked number
        {"1001|", 3, std::nullopt},
        {"1001|\r\n1000|\r\n", 1000, 999},  // a fourth digit is read too
        {"1001|\r\n 2 \r\n", 3, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParkedConfirmRecord(c.answer).storeIndex(c.storeSize), c.index) << c.answer;
}

// A child process writes a new store of many lines and is killed while it writes (its file size
// limit, SIGXFSZ), or its write fails (SIGXFSZ ignored: EFBIG) before the rename.
int RewriteInChild(const std::string& path, bool killed) {
    // The limit and the signal setting below apply to the child alone, so the test process can go
    // on writing files normally.
    const pid_t child = fork();
    if (child == 0) {
        // The file size limit is 4096 bytes. A stored line of this order takes at least 51 bytes,
        // so 2000 of them come to over 100,000 and the write is certain to hit the limit partway.
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // By default SIGXFSZ ends the process in the middle of the write. When it is ignored, the
        // write call returns an error instead and the store's own failure path runs.
        if (!killed) std::signal(SIGXFSZ, SIG_IGN);
        // The child does not load the old store, so its content would replace the three orders
        // entirely if any of it reached the real file.
        ParkedStore store(path);
        for (int i = 0; i < 2000; ++i) store.add(Order("SR705", "1"));
        // _exit leaves without running exit handlers or flushing buffers copied from the parent,
        // so the child cannot repeat test output. Code 3 means that save reported a failure.
        _exit(store.save() ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // This is the raw wait status: callers need the W... macros to tell a signal from an exit
    // code.
    return status;
}

TEST(ParkedOrders, AKilledOrFailedRewriteLeavesTheOldStoreWhole) {
    // A kill gives the store no chance to clean up, while a failed write does. Both must leave the
    // old file as it was, but they differ in what remains beside it.
    for (const bool killed : {true, false}) {
        TempFolder folder;
        ParkedStore store(folder.file("FerrowinPreEntrust.ini"));
        for (const char* code : {"SR705", "SR707", "SR709"}) store.add(Order(code, "1"));
        ASSERT_TRUE(store.save());
        // These bytes are the reference: the old store must match them exactly afterwards, not
        // just load without an error.
        const std::string before = ReadAll(store.path());

        const int status = RewriteInChild(store.path(), killed);
        if (killed) {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
            // The kill came in the middle of the new content.
            EXPECT_EQ(fs::file_size(store.path() + ".tmp"), 4096u);
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), 3);  // the save said it failed
            // After a failed write the store removes its partial .tmp file itself.
            EXPECT_FALSE(fs::exists(store.path() + ".tmp"));
        }
        EXPECT_EQ(ReadAll(store.path()), before);
        ParkedStore again(store.path());
        // The leftover .tmp of the killed case must not disturb loading: only the real file is
        // read.
        ASSERT_TRUE(again.load());
        EXPECT_EQ(again.orders.size(), 3u);

        // The next save replaces what the killed one left.
        again.add(Order("SR711", "1"));
        ASSERT_TRUE(again.save());
        // Loading again replaces the orders in memory instead of adding to them: four are held
        // before the call, and four, not eight, after it.
        ASSERT_TRUE(again.load());
        EXPECT_EQ(again.orders.size(), 4u);
        // Once a save has succeeded no .tmp remains, even in the case where the killed child had
        // left one.
        EXPECT_FALSE(fs::exists(store.path() + ".tmp"));
    }
}

}  // namespace
