#pragma once
// The back office's orders: per client its funds, its holdings and its orders of the day. Orders
// are checked as a brokerage checks them (market hours, trading codes, price limits and ticks,
// funds for the margin, holdings to close), numbered and stored; they go to the exchange
// (正报), are confirmed at the next price of their contract (已报) and fill against the moving
// price, a part at a time as the book's depth allows. Every change of state pushes a return:
// a text return for older server kinds, a structured one for "2006".
//
// Money is kept in whole ten-thousandths, like prices.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "back_office.h"

using Money4 = int64_t;

// Money as text with two decimals, rounded ("1000000.00", "-12.35").
std::string MoneyText(Money4 m);

// The first order number of a run that starts `msOfDay` milliseconds after local midnight and
// knows nothing of the runs before: one number for each millisecond of the day gone. A run that
// gives fewer orders than the milliseconds it has run stays below the numbers of any later start
// of the same day, and every number of the day stays below 99999999, the position the clients
// ask the first page of orders from.
int64_t FirstOrderNumberAt(int64_t msOfDay);

// The hand size, order limit and margin rate of a contract, by its exchange and variety.
struct ContractTerms {
    int handSize = 10;
    int64_t minHands = 1;
    int64_t maxHands = 1000;
    int marginPercent = 8;
};
ContractTerms TermsOf(const ContractConfig& c);

enum class OrderState {
    Sending,        // 正报: on its way to the exchange
    Accepted,       // 已报
    PartFilled,     // 部成
    Filled,         // 已成
    PartWithdrawn,  // 部撤
    Withdrawn,      // 已撤
};
// The state's code in the order-status table of the server kind ("2006" or older).
char StateCode(OrderState s, std::string_view serverKind);
// The state's text (GBK).
std::string StateText(OrderState s);

struct SimOrder {
    int64_t number = 0;
    int client = 0;
    int date = 0;      // YYYYMMDD
    std::string time;  // HH:MM:SS
    std::string code;  // as the contract is configured
    std::string exchange;
    std::string account;   // the client's trading code at the exchange
    int handSize = 1;      // of the contract
    char openClose = '1';  // '1' open, '2' close, '4' close today
    char buySell = '1';    // '1' buy, '2' sell
    Price4 price = 0;      // 0: a market order
    int64_t hands = 0;
    int64_t filled = 0;
    int64_t withdrawn = 0;
    char hedge = '1';  // as asked: '0' hedging, '1' speculation
    OrderState state = OrderState::Sending;
    Money4 frozenPerHand = 0;     // margin held for each unfilled hand of an opening order
    int64_t closeYesterday = 0;   // hands of a closing order held from yesterday's holding
    int64_t closeToday = 0;       // ... and from today's
    Money4 turnover = 0;          // filled price times hands times hand size
    std::string exchangeOrderNo;  // given when the exchange confirms
    // The brokerage's own reference of the order at the exchange, given when the order is
    // stored: twelve digits, counted from 1. Structured returns show it after the exchange
    // order number.
    std::string reference;

    int64_t remaining() const { return hands - filled - withdrawn; }
    bool live() const;
    bool opens() const { return openClose == '1'; }
};

// One side of a client's holding in a contract.
struct SimHolding {
    int64_t yesterday = 0;
    int64_t today = 0;
    int64_t frozenYesterday = 0;  // held by closing orders
    int64_t frozenToday = 0;
    Money4 margin = 0;
    Money4 cost = 0;  // open prices times hands times hand size

    int64_t total() const { return yesterday + today; }
};

// One fill of an order, as the fill query lists it.
struct SimFill {
    int64_t number = 0;  // fill serial, counted over the day from 1
    int64_t order = 0;   // the order's number
    int client = 0;
    int date = 0;      // YYYYMMDD
    std::string time;  // HH:MM:SS
    std::string code;
    std::string exchange;
    std::string account;
    char openClose = '1';
    char buySell = '1';
    Price4 price = 0;
    int64_t hands = 0;
    int handSize = 1;
    Money4 fee = 0;
};

// One movement of a client's funds (deposit, withdrawal, transfer), as the fund-flow query lists
// it.
struct SimFlow {
    int64_t serial = 0;  // counted over the day from 1
    int client = 0;
    int date = 0;          // YYYYMMDD
    std::string flag;      // business flag code
    std::string flagName;  // GBK
    std::string summary;   // GBK
    Money4 before = 0;
    Money4 amount = 0;  // signed: a withdrawal is negative
    Money4 after = 0;
};

struct SimAccount {
    Money4 balance = 0;  // start funds plus closed profit and the fund movements
    Money4 fees = 0;     // fees of the day's fills; taken from the equity
    Money4 margin = 0;   // margin of the holdings
    Money4 frozen = 0;   // margin held by opening orders
    // (contract code as configured, side '1' long / '2' short)
    std::map<std::pair<std::string, char>, SimHolding> holdings;

    Money4 available() const { return balance - margin - frozen; }
};

// Orders placed as one batch: one client's, of one contract and direction, numbered by the first
// order. Like the orders, a batch is of its trading day.
struct SimBatch {
    int64_t number = 0;
    int client = 0;
    std::string code;  // the contract as configured
    char openClose = '1';
    char buySell = '1';
    std::vector<int64_t> orders;  // oldest first
};

class OrderBook {
public:
    static constexpr Money4 kStartFunds = 1'000'000 * kPriceUnit;
    // The fee of one filled hand.
    static constexpr Money4 kFeePerHand = 3 * kPriceUnit;

    // Refusal numbers; "2006" servers put them in brackets before the text.
    static constexpr int kMarketClosed = 251001;
    static constexpr int kBadLogin = 251002;
    static constexpr int kNoContract = 251003;
    static constexpr int kBadCode = 251004;
    static constexpr int kNoMoney = 251005;
    static constexpr int kNoHolding = 251006;
    static constexpr int kBadAccount = 251007;
    static constexpr int kBadPrice = 251018;  // the client puts the cursor on the price
    static constexpr int kBadAmount = 251019;
    static constexpr int kNoOrder = 251030;
    static constexpr int kNotWithdrawable = 251031;

    struct Refusal {
        int number = 0;
        std::string text;  // GBK
    };

    // An order as asked for, its texts already read.
    struct Ticket {
        const SimContract* contract = nullptr;
        char openClose = '1';
        char buySell = '1';
        Price4 price = 0;
        int64_t hands = 0;
        char hedge = '1';
    };

    // What the price check answers.
    struct Capacity {
        int64_t maxHands = 0;      // the most hands this order may have
        Money4 marginPerHand = 0;  // margin of one hand at the price
        int64_t fundsHands = 0;    // the hands the available funds would open
    };

    // Registers itself as a price listener of `office`, which must outlive it.
    explicit OrderBook(BackOffice& office);
    OrderBook(const OrderBook&) = delete;
    OrderBook& operator=(const OrderBook&) = delete;

    BackOffice& office() { return office_; }

    // The client's account; made with the start funds on first use.
    SimAccount& account(int client);
    const SimHolding* holding(int client, std::string_view code, char side) const;
    // Puts hands into a holding, bought or sold at `price`, with their margin: yesterday's or
    // today's. For positions that the day starts with.
    void addHolding(int client, std::string_view code, char side, int64_t hands, bool today,
                    Price4 price);

    // The number the next order gets (1001 unless set; numbers only grow).
    int64_t nextNumber() const { return nextNumber_; }
    void setNextNumber(int64_t number) { nextNumber_ = number; }

    // While the market is closed orders are refused and nothing fills.
    void setMarketOpen(bool open) { marketOpen_ = open; }
    bool marketOpen() const { return marketOpen_; }

    // The price check: the most hands at the ticket's price (its hands are not looked at).
    bool capacity(const SimClient& client, const Ticket& t, Capacity& out, Refusal& why);
    // Checks and stores an order; null with `why` set when it is refused.
    const SimOrder* place(const SimClient& client, const Ticket& t, Refusal& why);
    // Withdraws the client's order that is still live.
    bool withdraw(const SimClient& client, int64_t number, Refusal& why);

    const SimOrder* order(int64_t number) const;
    // The client's orders, newest first.
    std::vector<const SimOrder*> ordersOf(int client) const;
    // The client's fills of the day, oldest first.
    std::vector<const SimFill*> fillsOf(int client) const;
    // A movement of the client's funds: the balance changes by `amount`.
    const SimFlow& addFlow(int client, std::string flag, std::string flagName, Money4 amount,
                           std::string summary);
    // The client's fund movements of the day, oldest first.
    std::vector<const SimFlow*> flowsOf(int client) const;

    // Puts a placed order into the batch `batch`, or into a new one numbered by the order when
    // `batch` is 0 (the caller has checked that the batch fits the order); the change listener
    // hears of the batch. The batch, null when `batch` names none.
    const SimBatch* addToBatch(const SimOrder& order, int64_t batch);
    const SimBatch* batch(int64_t number) const;
    // The day's batches by number.
    const std::map<int64_t, SimBatch>& batches() const { return batches_; }

private:
    friend class BackOfficeStateCodec;  // the state file reads and restores all of it

    SimOrder* find(int64_t number);
    void onPrice(const SimContract& c);
    bool checkTicket(const SimClient& client, const Ticket& t, Refusal& why) const;
    Money4 marginPerHand(const SimContract& c, Price4 price) const;
    // Hands that a closing ticket may still close.
    int64_t closable(int client, const Ticket& t) const;
    void fill(SimOrder& o, const SimContract& c, int64_t hands, Price4 price);
    enum class Event { Accepted, Filled, Withdrawn };
    void pushReturn(const SimOrder& o, Event e, int64_t hands, Price4 price,
                    const std::string& fillNo);

    BackOffice& office_;
    std::map<int, SimAccount> accounts_;
    std::vector<std::unique_ptr<SimOrder>> orders_;  // by number, oldest first
    int64_t nextNumber_ = 1001;
    int64_t references_ = 0;
    int64_t fills_ = 0;
    std::deque<SimFill> fillList_;  // a deque: pointers to records stay valid
    std::deque<SimFlow> flows_;
    std::map<int64_t, SimBatch> batches_;
    bool marketOpen_ = true;
};
