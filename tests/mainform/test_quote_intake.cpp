// The quote lists of the main window: rows rebuilt from quote records, the change marks and
// their flashing on the steady clock, the queues drained 51 a tick, the follow-price rule, and
// datagrams accepted only from the quote server.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTabWidget>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "common/ui/new_list.h"
#include "main_form_harness.h"
#include "mainform/quote_intake.h"
#include "mainform/return_intake.h"

namespace {

// A quote record of 47 fields: the given ones set, the rest "0".
std::string Record(const std::vector<std::pair<int, std::string>>& set) {
    std::vector<std::string> f(47, "0");
    for (const auto& [i, v] : set) f[static_cast<size_t>(i)] = v;
    std::string r;
    for (size_t i = 0; i < f.size(); ++i) r += (i ? "," : "") + f[i];
    return r;
}

// A cu0705 record: settlement 68500, open 68400, last 68520, bid 68510 x 3, ask 68530 x 4,
// high 68600, low 68300, average 68450, change 20, volume 9, interest 7, limits, Shanghai.
std::string Cu(const std::string& last = "68520", const std::string& change = "20") {
    return Record({{0, "cu0705"},
                   {1, "68500"},
                   {2, "68400"},
                   {3, last},
                   {4, "68510"},
                   {5, "3"},
                   {7, "68530"},
                   {8, "4"},
                   {10, "68600"},
                   {11, "68300"},
                   {12, "68450"},
                   {13, change},
                   {14, "9"},
                   {15, "7"},
                   {17, "71920"},
                   {18, "65080"},
                   {19, "3"},
                   {30, "68500"},
                   {46, "F3"}});
}

// Puts the type character and the body's length in bytes, as five digits, before the body: type
// '9' with the 10 bytes "SP a&b,2,x" gives "900010SP a&b,2,x". The buffer holds five digits and
// the end mark, so a body must stay under 100000 bytes.
std::string Frame(char type, const std::string& body) {
    char len[6];
    std::snprintf(len, sizeof len, "%05zu", body.size());
    return std::string(1, type) + len + body;
}

// Only the code and the name are filled. The name CU in a rebuilt row has to come from here, as
// Cu() puts none in the record.
const std::string kEmptyRow = "cu0705|CU|-|-|-|-|-|-|-|-|-|-|-|-|";

TEST(QuoteRows, RebuildShowsDashesWherePricesAreMissing) {
    struct Case {
        const char* name;
        std::string record;
        std::vector<std::pair<int, std::string>> expect;  // row field -> text
    };
    // The percentage is the change over record field 1: 20 / 68500 gives 0.03%, and 10 / 3801.2
    // gives 0.26%. Row field 15 comes from record field 30 instead, so it reads 0 where only field
    // 1 is set. With no last price the change of -30 is not shown; it would have made -0.04%.
    const Case cases[] = {
        {"whole record",
         Cu(),
         {{0, "cu0705"},
          {1, "CU"},
          {2, "68520"},
          {3, "68510"},
          {4, "3"},
          {5, "68530"},
          {6, "4"},
          {7, "9"},
          {8, "7"},
          {9, "20"},
          {10, "0.03%"},
          {11, "68600"},
          {12, "68300"},
          {13, "68450"},
          {14, "68400"},
          {15, "68500"},
          {31, "71920"},
          {32, "65080"}}},
        {"last price 0: dash, and the change shows 0",
         Cu("0", "-30"),
         {{2, "-"}, {9, "0"}, {10, "0.00%"}}},
        {"bid and ask 0: dashes, depth levels raw",
         Record({{0, "cu0705"}, {1, "68500"}, {3, "68520"}, {12, "68450"}, {13, "20"}}),
         {{3, "-"}, {5, "-"}, {15, "0"}, {23, "0"}, {14, "0"}}},
        {"previous settlement 0: percent dash",
         Record({{0, "cu0705"}, {1, "0"}, {3, "68520"}, {12, "68450"}, {13, "20"}}),
         {{10, "-"}}},
        {"financial exchange: the settlement in place of the average",
         Record({{0, "IF0705"}, {1, "3801.2"}, {3, "3811.2"}, {12, "3805"}, {13, "10"}, {19, "4"}}),
         {{13, "3801.2"}, {10, "0.26%"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QuoteRowUpdate u = RebuildQuoteRow(kEmptyRow, QuoteFields(c.record));
        // 32 bars make 33 fields, 0 to 32, however short the old row or sparse the record was.
        EXPECT_EQ(std::count(u.line.begin(), u.line.end(), '|'), 32) << u.line;
        for (const auto& [field, text] : c.expect)
            EXPECT_EQ(GetField(u.line, field), text) << "field " << field << " of " << u.line;
    }
}

TEST(QuoteRows, OnlyChangedCellsAreMarkedInTheirColours) {
    const QuoteRowUpdate first = RebuildQuoteRow(kEmptyRow, QuoteFields(Cu()));
    // Higher high and lower low only.
    std::string next = Cu();
    SetFieldInPlace(next, "68700", 10, ',');
    SetFieldInPlace(next, "68200", 11, ',');
    // Changes are found by comparing with the line passed in, so this starts from the first
    // result; from kEmptyRow the cells filled for the first time would count as changed too.
    const QuoteRowUpdate second = RebuildQuoteRow(first.line, QuoteFields(next));
    ASSERT_EQ(second.changes.size(), 2u);
    EXPECT_EQ(second.changes[0].field, 11);
    // Colours are numbers with red in the lowest byte: 255 is full red, 65280 (255 * 256) full
    // green.
    EXPECT_EQ(second.changes[0].color, 255);  // above the reference 68500: red
    EXPECT_EQ(second.changes[1].field, 12);
    EXPECT_EQ(second.changes[1].color, 65280);  // below: green
    // The change percent alone.
    std::string moved = Cu("68520", "-20");
    const QuoteRowUpdate third = RebuildQuoteRow(first.line, QuoteFields(moved));
    std::vector<int> fields;
    for (const QuoteRowChange& ch : third.changes) fields.push_back(ch.field);
    EXPECT_EQ(fields, (std::vector<int>{9, 10}));
    // The last price, 68520, is still above 68500, so the green comes from the sign of the change,
    // -20.
    EXPECT_EQ(third.changes[1].color, 65280);
}

TEST(QuoteRows, FollowPriceStaysBelowTheLimit) {
    struct Case {
        const char* name;
        const char* direction;
        bool follow;
        const char* price;
        std::optional<std::string_view> bsPrice;
        const char* limitUp;
        std::optional<std::string> expect;
    };
    // The record has last 3510, bid 3519 and ask 3520. A following buy adds the step to the ask,
    // 3520 + 2 = 3522, and falls back to the ask when the sum passes an upper limit of 3521; a
    // sell takes the step from the bid, 3519 - 2.5 = 3516.5. A following buy overwrites the 3500
    // already typed, while one without follow fills in the last price only where the entry is
    // blank. No value means the price is left as it is.
    const Case cases[] = {
        {"buy, step within the limit", "1", true, "3500", "2", "3600", "3522"},
        {"buy, step beyond the limit: the ask", "1", true, "3500", "2", "3521", "3520"},
        {"buy without follow, empty price: the last", "1", false, " ", std::nullopt, "3600",
         "3510"},
        {"buy without follow, a price typed: kept", "1", false, "3000", "2", "3600", std::nullopt},
        {"sell with step", "2", true, "", "2.5", "3600", "3516.5"},
        {"other direction", "3", true, "", "2", "3600", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QuoteFields q(Record(
            {{0, "SR705"}, {3, "3510"}, {4, "3519"}, {7, "3520"}, {17, c.limitUp}, {18, "3400"}}));
        EXPECT_EQ(FollowPrice({c.direction, c.follow, c.price, c.bsPrice, true}, q), c.expect);
    }
}

// Opens the main window with two contracts in the Selected list and hands datagrams straight to
// the receiving slot, so a test picks the sender and no network timing is involved. A fed record
// waits in its queue until the test calls DrainQuotes.
class QuoteIntakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.pretendLogin();
        TROperator& op = h.base.ctx.Operator;
        // feed() names this host as the sender; with another one here its datagrams would be
        // dropped as foreign.
        op.QuoteHost = "127.0.0.1";
        op.QuotePort = h.base.sim.quotePort();
        ASSERT_NE(h.open(), nullptr) << h.shownTexts();
        quotes = h.form->Quotes();
        quotes->SetQuoteRows(QuotePage::Selected,
                             {kEmptyRow, "al0705|AL|-|-|-|-|-|-|-|-|-|-|-|-|"});
    }
    // Port 0 stands for the sim's own quote port. One datagram may hold several frames in a row.
    void feed(const std::string& datagram, quint16 port = 0) {
        quotes->WSocketPriceDataAvailable(QByteArray::fromStdString(datagram),
                                          QHostAddress("127.0.0.1"),
                                          port ? port : h.base.sim.quotePort());
    }
    int column(const char* caption) {
        return FindColumnByCaption(*quotes->list(QuotePage::Selected), QString::fromUtf8(caption));
    }

    MainHarness h;
    MainQuoteIntake* quotes = nullptr;
};

TEST_F(QuoteIntakeTest, ChangedCellsFlashForOneSecondOnTheSteadyClock) {
    quotes->FlashPriceFlag = true;
    feed(Frame('0', Cu()));
    EXPECT_EQ(quotes->DrainQuotes(51), 1);
    const int last = column("最新价");
    const TCellMark* m = quotes->mark(QuotePage::Selected, 0, last);
    ASSERT_NE(m, nullptr);
    // Mode '0' is a flashing cell and '1' a plain one. The colour is red because 68520 lies above
    // the settlement of 68500.
    EXPECT_EQ(m->Mode, '0');
    EXPECT_EQ(m->FlashColor, QColor(Qt::white));
    EXPECT_EQ(m->FlashFontSize, m->FontSize + 2);
    EXPECT_EQ(m->Color, QColor(Qt::red));
    // The name and the other row keep plain marks.
    EXPECT_EQ(quotes->mark(QuotePage::Selected, 0, column("合约名称"))->Mode, '1');
    EXPECT_EQ(quotes->mark(QuotePage::Selected, 1, last)->Mode, '1');

    // The test clock stands still here, so the added times count from the flash: at 999 ms it
    // lasts, at exactly 1000 it ends.
    quotes->ExpireMarks(h.base.clock.nowMs() + 999);
    EXPECT_EQ(quotes->mark(QuotePage::Selected, 0, last)->Mode, '0');
    quotes->ExpireMarks(h.base.clock.nowMs() + 1000);
    EXPECT_EQ(quotes->mark(QuotePage::Selected, 0, last)->Mode, '1');

    // Off: a change is marked plain in its colour.
    quotes->FlashPriceFlag = false;
    feed(Frame('0', Cu("68490", "-10")));
    quotes->DrainQuotes(51);
    EXPECT_EQ(quotes->mark(QuotePage::Selected, 0, last)->Mode, '1');
    EXPECT_EQ(quotes->mark(QuotePage::Selected, 0, last)->Color, QColor(0, 255, 0));
}

// Sorted by a header click, the rows take their marks along: a quote afterwards changes its own
// contract's row and marks only, and a highlight still running ends at its row's new place.
TEST_F(QuoteIntakeTest, AfterASortAQuoteChangesOnlyItsOwnContractsRow) {
    TNewList& list = *quotes->list(QuotePage::Selected);
    quotes->SetQuoteRows(QuotePage::Selected, {kEmptyRow, "zn0705|ZN|-|-|-|-|-|-|-|-|-|-|-|-|",
                                               "al0705|AL|-|-|-|-|-|-|-|-|-|-|-|-|"});
    const int last = column("最新价");
    // Prices against the reference 68500.
    auto quote = [&](const std::string& code, const std::string& price, const char* change) {
        std::string r = Cu(price, change);
        r.replace(0, r.find(','), code);
        feed(Frame('0', r));
        quotes->DrainQuotes(51);
    };
    quotes->FlashPriceFlag = false;
    quote("zn0705", "68400", "-100");  // green, plain
    quotes->FlashPriceFlag = true;
    quote("cu0705", "68520", "20");  // red, highlighted
    const std::vector<std::string> before = list.DataLines();

    list.HeaderClick(column("合约代码"));
    ASSERT_EQ(GetField(list.DataLines()[0], 0), "al0705");
    ASSERT_EQ(GetField(list.DataLines()[1], 0), "cu0705");
    ASSERT_EQ(GetField(list.DataLines()[2], 0), "zn0705");
    quote("al0705", "68600", "100");

    EXPECT_EQ(list.DataLines()[1], before[0]);
    EXPECT_EQ(list.DataLines()[2], before[1]);
    EXPECT_EQ(GetField(list.DataLines()[0], 2), "68600");
    struct Cell {
        int row;
        char mode;
        QColor color;
    };
    for (const Cell& c : {Cell{0, '0', Qt::red}, Cell{1, '0', Qt::red},
                          Cell{2, '1', QColor(0, 255, 0)}}) {
        SCOPED_TRACE(c.row);
        const TCellMark* m = quotes->mark(QuotePage::Selected, c.row, last);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->Row, c.row);
        EXPECT_EQ(m->Mode, c.mode);
        EXPECT_EQ(m->Color, c.color);
    }
    // The contract without a quote keeps plain marks in the list's font colour.
    EXPECT_EQ(quotes->mark(QuotePage::Selected, 2, column("合约名称"))->Mode, '1');

    quotes->ExpireMarks(h.base.clock.nowMs() + MainQuoteIntake::kFlashMs);
    EXPECT_EQ(quotes->mark(QuotePage::Selected, 0, last)->Mode, '1');
    EXPECT_EQ(quotes->mark(QuotePage::Selected, 1, last)->Mode, '1');
}

TEST_F(QuoteIntakeTest, QueueKeepsTheNewestPerContractAndDrainsFiftyOneATick) {
    feed(Frame('0', Cu("68520")) + Frame('9', "SP a&b,2,x") + Frame('0', Cu("68530")));
    EXPECT_EQ(quotes->queues().QuoteQueue.size(), 1u);
    EXPECT_EQ(quotes->queues().ArbiQuoteQueue.size(), 1u);
    quotes->DrainQuotes(51);
    EXPECT_EQ(GetField(quotes->list(QuotePage::Selected)->DataLines()[0], 2), "68530");

    std::string burst;
    for (int i = 0; i < 120; ++i)
        burst += Frame('0', Record({{0, "c" + std::to_string(i)}, {3, "1"}}));
    feed(burst);
    // The system timer's tick drains them.
    std::vector<size_t> taken;
    for (int tick = 0; tick < 4; ++tick) {
        const size_t before = quotes->queues().QuoteQueue.size();
        h.form->Timer().tick();
        taken.push_back(before - quotes->queues().QuoteQueue.size());
    }
    EXPECT_EQ(taken, (std::vector<size_t>{51, 51, 18, 0}));
}

TEST_F(QuoteIntakeTest, OnlyTheActiveTabsListChangesButTheEntryHearsEveryRecord) {
    std::vector<std::string> heard;
    QObject::connect(quotes, &MainQuoteIntake::entryQuote,
                     [&](const QuoteFields& q) { heard.emplace_back(q.f(0)); });
    // Another tab than Selected becomes active, so the row there stays as it was while the signal
    // still carries the record.
    h.form->PageControlPrice->setCurrentWidget(h.form->TabSShPrice);
    feed(Frame('0', Cu()));
    quotes->DrainQuotes(51);
    EXPECT_EQ(quotes->list(QuotePage::Selected)->DataLines()[0], kEmptyRow);
    EXPECT_EQ(heard, std::vector<std::string>{"cu0705"});
}

TEST_F(QuoteIntakeTest, DatagramsAreTakenFromAnyPortOfTheServersHostOnly) {
    const quint16 server = h.base.sim.quotePort();
    struct Sender {
        const char* address;
        quint16 port;
        bool taken;
    };
    // The host decides and the port doesn't matter. The IPv6 loopback is the same machine but not
    // the server's address, so it is refused even with the right port.
    const Sender senders[] = {
        {"127.0.0.2", server, false},  // the server's port on another host
        {"127.0.0.1", static_cast<quint16>(server + 1), true},
        {"10.1.2.3", 4000, false},
        {"::ffff:127.0.0.1", 5000, true},  // the server's host, as IPv6 gives it
        {"::1", server, false},
    };
    size_t queued = 0;
    for (const Sender& s : senders) {
        SCOPED_TRACE(s.address);
        // The queue keeps one record per contract, so without clearing it a dropped datagram would
        // still find size 1 from an earlier sender.
        quotes->queues().QuoteQueue.clear();
        quotes->WSocketPriceDataAvailable(QByteArray::fromStdString(Frame('0', Cu())),
                                          QHostAddress(QString::fromLatin1(s.address)), s.port);
        EXPECT_EQ(quotes->queues().QuoteQueue.size(), s.taken ? 1u : 0u);
        // The first sender is refused, so QuoteReceived is checked while still false; after the
        // second it stays true through later drops.
        queued += s.taken;
        // A dropped datagram is no sign of quotes.
        EXPECT_EQ(quotes->QuoteReceived, queued > 0);
    }
    EXPECT_EQ(queued, 2u);
    EXPECT_EQ(quotes->intake().foreignCount(), 3);
    // The dropping is told once in the returns list, in red.
    TNewList& returns = *h.form->Returns()->list();
    ASSERT_EQ(returns.DataLines(),
              std::vector<std::string>{G("警告：行情通道收到非服务器地址的数据包，已丢弃！")});
    EXPECT_EQ(returns.CellStyle(0, 0, false).textColor, QColor(Qt::red));
}

}  // namespace
