/*
 * Runs simulated orders from request to fill against each client's account. place checks a ticket,
 * freezes margin or holdings for it and stores the order. When the office announces a price,
 * onPrice confirms waiting orders and hands the tradable part to fill, which turns frozen margin
 * into a holding, or closes hands and books the profit. withdraw gives back whatever is still
 * frozen. These steps share the account's totals, the holdings and the per-order frozen amounts,
 * so a change to one must be matched in the others. Order steps update this state first, then
 * report the change to the office, and push the client's return last.
 */
#include "order_book.h"

#include <algorithm>
#include <cctype>

#include "common/code_tables.h"
#include "common/gbk.h"
#include "common/new_function.h"

namespace {

std::string HandsText(int64_t hands) {
    return std::to_string(hands) + ".00";
}

// Codes other than '1' and '4' get the plain closing text, so '2' needs no case of its own.
std::string OpenCloseName(char code) {
    return code == '1' ? G("开仓") : code == '4' ? G("平今仓") : G("平仓");
}

// The side of the holding that an order closes: a buy closes a short holding.
char ClosedSide(char buySell) {
    return buySell == '1' ? '2' : '1';
}

// Gives 0 to 3 for the one-character codes "1" to "4", the index into a client's trading codes,
// and -1 for other text, the empty one included. checkTicket refuses on -1, which is why place can
// index with the result directly.
int ExchangeIndex(std::string_view exchange) {
    return exchange.size() == 1 && exchange[0] >= '1' && exchange[0] <= '4' ? exchange[0] - '1'
                                                                            : -1;
}

// Empty fields keep their separators, so a reader that counts positions still finds later fields
// in place. The fields are not escaped and must not contain the separator.
std::string Join(const std::vector<std::string>& fields, char sep) {
    std::string s;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) s += sep;
        s += fields[i];
    }
    return s;
}

OrderBook::Refusal Refuse(int number, std::string_view utf8) {
    return OrderBook::Refusal{number, G(utf8)};
}

}  // namespace

// Rounds half away from zero: -123450 becomes 123450, plus 50 and divided by 100 gives 1235 cents,
// so "-12.35". An amount that rounds to zero cents, such as -49, loses its sign and reads "0.00".
std::string MoneyText(Money4 m) {
    const bool negative = m < 0;
    // The negation is done unsigned because the smallest int64_t has no positive counterpart in
    // its own type.
    const uint64_t a = negative ? 0 - static_cast<uint64_t>(m) : static_cast<uint64_t>(m);
    const uint64_t cents = (a + 50) / 100;
    std::string frac = std::to_string(cents % 100);
    if (frac.size() < 2) frac.insert(0, "0");
    return (negative && cents != 0 ? "-" : "") + std::to_string(cents / 100) + "." + frac;
}

// The result lies between 1 and 86400000, also for input outside the day: 0 gives 1, and anything
// from 86399999 upwards gives 86400000.
int64_t FirstOrderNumberAt(int64_t msOfDay) {
    return std::clamp<int64_t>(msOfDay, 0, 86'400'000 - 1) + 1;
}

// Starts from the defaults in ContractTerms and overrides by exchange first. The variety is looked
// at only when the exchange is neither "3" nor "4". It is the whole run of leading letters, so
// "CF" matches CF followed by digits but not a longer variety name beginning with CF. Such a
// contract changes its hand size only and keeps the default limit of 1000 hands and margin of 8
// percent.
ContractTerms TermsOf(const ContractConfig& c) {
    std::string prefix;
    for (char ch : c.code) {
        if (!std::isalpha(static_cast<unsigned char>(ch))) break;
        prefix += ch;
    }
    ContractTerms t;
    if (c.exchange == "4") {
        t.handSize = 300;
        t.maxHands = 20;
        t.marginPercent = 12;
    } else if (c.exchange == "3") {
        t.handSize = 5;
        t.maxHands = 500;
        t.marginPercent = 7;
    } else if (prefix == "CF") {
        t.handSize = 5;
    }
    return t;
}

char StateCode(OrderState s, std::string_view serverKind) {
    struct Codes {
        char older, kind2006;
    };
    // Indexed by the numeric value of OrderState, as is kTexts in StateText. A state that is added
    // or moved in the enum needs the same change in both tables.
    static constexpr Codes kCodes[] = {
        {'7', 'C'},  // 正报
        {'A', '2'},  // 已报
        {'B', '7'},  // 部成
        {'C', '8'},  // 已成
        {'3', '5'},  // 部撤
        {'4', '6'},  // 已撤
    };
    const Codes& c = kCodes[static_cast<int>(s)];
    return serverKind == "2006" ? c.kind2006 : c.older;
}

std::string StateText(OrderState s) {
    static const char* const kTexts[] = {"正报", "已报", "部成", "已成", "部撤", "已撤"};
    return G(kTexts[static_cast<int>(s)]);
}

bool SimOrder::live() const {
    return state == OrderState::Sending || state == OrderState::Accepted ||
           state == OrderState::PartFilled;
}

OrderBook::OrderBook(BackOffice& office) : office_(office) {
    office_.addPriceListener([this](const SimContract& c) { onPrice(c); });
}

// Only a newly made entry gets the start funds, so a client whose balance has fallen to zero is
// not refilled. Map entries do not move, so a returned reference stays usable while other clients'
// accounts are added.
SimAccount& OrderBook::account(int client) {
    auto [it, made] = accounts_.try_emplace(client);
    if (made) it->second.balance = kStartFunds;
    return it->second;
}

// Looks up with find rather than operator[], so asking about an unknown client or contract creates
// neither an account nor an empty holding.
const SimHolding* OrderBook::holding(int client, std::string_view code, char side) const {
    const auto a = accounts_.find(client);
    if (a == accounts_.end()) return nullptr;
    const auto h = a->second.holdings.find({std::string(code), side});
    return h == a->second.holdings.end() ? nullptr : &h->second;
}

// An unknown contract or a hand count of zero or less changes nothing. Otherwise the margin goes
// into both the holding and the account total, because fill later takes a closed share out of
// both. The balance stays as it is.
void OrderBook::addHolding(int client, std::string_view code, char side, int64_t hands, bool today,
                           Price4 price) {
    const SimContract* c = office_.contract(code);
    if (!c || hands <= 0) return;
    SimAccount& a = account(client);
    SimHolding& h = a.holdings[{c->config.code, side}];
    (today ? h.today : h.yesterday) += hands;
    const Money4 margin = marginPerHand(*c, price) * hands;
    h.margin += margin;
    a.margin += margin;
    h.cost += price * hands * TermsOf(c->config).handSize;
    office_.changed(StateChange::Kind::Account, client);
}

Money4 OrderBook::marginPerHand(const SimContract& c, Price4 price) const {
    const ContractTerms t = TermsOf(c.config);
    // Multiplies before dividing, so precision is lost only in the last step. At exchange "4" a
    // price of 3000 is 30000000 units; times 300 and 12, divided by 100, that is 1080000000 units,
    // or 108000.00 per hand.
    return price * t.handSize * t.marginPercent / 100;
}

// The first failed test decides the refusal the client sees, so the order of the tests matters.
// The ticket must carry a contract, as it is dereferenced at once. Neither the number of hands nor
// the market hours are tested here, which lets capacity share these tests with place.
bool OrderBook::checkTicket(const SimClient& client, const Ticket& t, Refusal& why) const {
    const SimContract& c = *t.contract;
    const int exchange = ExchangeIndex(c.config.exchange);
    if (exchange < 0 || client.config.tradeCodes[exchange].empty()) {
        why = Refuse(kBadAccount, "无该交易所交易编码");
        return false;
    }
    if (t.openClose != '1' && t.openClose != '2' && t.openClose != '4') {
        why = Refuse(kBadCode, "开平标志非法");
        return false;
    }
    // Only exchange "3" has today's hands closed by a flag of their own; elsewhere place splits a
    // close between the two days itself.
    if (t.openClose == '4' && c.config.exchange != "3") {
        why = Refuse(kBadCode, "该交易所不支持平今");
        return false;
    }
    if (t.buySell != '1' && t.buySell != '2') {
        why = Refuse(kBadCode, "买卖方向非法");
        return false;
    }
    if (t.hedge != '0' && t.hedge != '1') {
        why = Refuse(kBadCode, "投机套保标志非法");
        return false;
    }
    // A price of 0 means a market order and has to leave before the limit and tick tests, which
    // are meant for real prices.
    if (t.price == 0) {
        // Older servers take market orders only where the exchange itself has them.
        if (client.config.serverKind != "2006" &&
            (c.config.exchange == "2" || c.config.exchange == "3")) {
            why = Refuse(kBadPrice, "该合约不支持市价委托");
            return false;
        }
        return true;
    }
    if (t.price < c.limitDown || t.price > c.limitUp) {
        why = Refuse(kBadPrice, "委托价格超出涨跌停板");
        return false;
    }
    // Price and tick are in the same units: with a tick of 2000, 30002000 passes and 30001000 is
    // refused. The tick must not be zero, since the remainder divides by it.
    if (t.price % c.config.tick != 0) {
        why = Refuse(kBadPrice, "价格不符合最小变动价位");
        return false;
    }
    return true;
}

// Hands frozen by other live closing orders do not count. With 5 from yesterday, 3 from today and
// 2 of yesterday's frozen, exchange "3" allows 3 for either flag, while the others allow 6.
int64_t OrderBook::closable(int client, const Ticket& t) const {
    const SimHolding* h = holding(client, t.contract->config.code, ClosedSide(t.buySell));
    if (!h) return 0;
    // Shanghai keeps today's holdings apart: 平仓 closes yesterday's, 平今 today's.
    if (t.contract->config.exchange == "3")
        return t.openClose == '4' ? h->today - h->frozenToday : h->yesterday - h->frozenYesterday;
    return h->total() - h->frozenYesterday - h->frozenToday;
}

bool OrderBook::capacity(const SimClient& client, const Ticket& t, Capacity& out, Refusal& why) {
    if (!checkTicket(client, t, why)) return false;
    const SimContract& c = *t.contract;
    const ContractTerms terms = TermsOf(c.config);
    out.marginPerHand = marginPerHand(c, t.price != 0 ? t.price : c.limitUp);
    const Money4 available = account(client.config.number).available();
    // Rounds down to whole hands: 1000000.00 available at 108000.00 a hand gives 9. Both tests are
    // needed, against a division by zero and against a negative count when margins exceed the
    // balance.
    out.fundsHands = out.marginPerHand > 0 && available > 0 ? available / out.marginPerHand : 0;
    // The limit per order caps both cases. closable runs only for a closing ticket, as an opening
    // one has no opposite holding to measure.
    out.maxHands = std::min(t.openClose == '1' ? out.fundsHands : closable(client.config.number, t),
                            terms.maxHands);
    return true;
}

// Nothing is frozen and no number is used until the last test has passed, so a refused ticket
// leaves no trace on funds, holdings or numbering. An accepted order stays in Sending until
// onPrice sees its contract's next price.
const SimOrder* OrderBook::place(const SimClient& client, const Ticket& t, Refusal& why) {
    if (!marketOpen_) {
        why = Refuse(kMarketClosed, "非交易时间");
        return nullptr;
    }
    if (!checkTicket(client, t, why)) return nullptr;
    const SimContract& c = *t.contract;
    const ContractTerms terms = TermsOf(c.config);
    if (t.hands < terms.minHands) {
        why = Refuse(kBadAmount, "委托数量非法");
        return nullptr;
    }
    if (t.hands > terms.maxHands) {
        why = Refuse(kBadAmount, "委托数量超过单笔上限");
        return nullptr;
    }

    const int number = client.config.number;
    SimAccount& a = account(number);
    auto o = std::make_unique<SimOrder>();
    if (t.openClose == '1') {
        // A market order holds the margin at the upper limit, the most it can cost.
        o->frozenPerHand = marginPerHand(c, t.price != 0 ? t.price : c.limitUp);
        // Funds held by the client's earlier live orders are already out of available(), so
        // several orders cannot use the same money.
        if (o->frozenPerHand * t.hands > a.available()) {
            why = Refuse(kNoMoney, "可用资金不足");
            return nullptr;
        }
        a.frozen += o->frozenPerHand * t.hands;
    } else {
        if (closable(number, t) < t.hands) {
            why = Refuse(kNoHolding, t.openClose == '4' ? "可平今仓不足" : "可平持仓不足");
            return nullptr;
        }
        // The holding exists here: closable has just found at least t.hands free hands, and
        // t.hands is at least 1. operator[] therefore adds no empty entry.
        SimHolding& h = a.holdings[{c.config.code, ClosedSide(t.buySell)}];
        if (c.config.exchange == "3") {
            (t.openClose == '4' ? o->closeToday : o->closeYesterday) = t.hands;
        } else {
            // Yesterday's free hands go first and today's cover the rest: with 3 and 4 free,
            // closing 5 takes 3 and 2. The closable test above ensures that the rest fits.
            o->closeYesterday = std::min(t.hands, h.yesterday - h.frozenYesterday);
            o->closeToday = t.hands - o->closeYesterday;
        }
        h.frozenYesterday += o->closeYesterday;
        h.frozenToday += o->closeToday;
    }

    // Numbers rise with each stored order and orders are appended, which keeps orders_ sorted as
    // find requires. setNextNumber must therefore not be given a number at or below one already
    // stored.
    o->number = nextNumber_++;
    o->reference = PadLeftChar(std::to_string(++references_), 12, '0');
    o->client = number;
    o->date = office_.today();
    o->time = office_.timeOfDay();
    o->code = c.config.code;
    o->exchange = c.config.exchange;
    o->account = client.config.tradeCodes[ExchangeIndex(c.config.exchange)];
    o->handSize = terms.handSize;
    o->openClose = t.openClose;
    o->buySell = t.buySell;
    o->price = t.price;
    o->hands = t.hands;
    o->hedge = t.hedge;
    orders_.push_back(std::move(o));
    // The unique_ptr has been moved into the list, so the order is reached through orders_.back()
    // from here on.
    office_.changed(StateChange::Kind::Order, orders_.back()->number);
    office_.changed(StateChange::Kind::Account, number);
    return orders_.back().get();
}

bool OrderBook::withdraw(const SimClient& client, int64_t number, Refusal& why) {
    SimOrder* o = find(number);
    // Another client's order gets the same answer as a number that does not exist.
    if (!o || o->client != client.config.number) {
        why = Refuse(kNoOrder, "委托不存在");
        return false;
    }
    if (!o->live()) {
        why = Refuse(kNotWithdrawable, o->state == OrderState::Filled ? "委托已成交，不能撤单"
                                                                      : "委托已撤单，不能重复撤单");
        return false;
    }
    SimAccount& a = account(o->client);
    // Has to be read before withdrawn is set, because remaining() subtracts it and would then give
    // 0.
    const int64_t rest = o->remaining();
    if (o->opens()) {
        // fill has already released the margin of the filled hands, so only the rest is still
        // held.
        a.frozen -= o->frozenPerHand * rest;
    } else {
        SimHolding& h = a.holdings[{o->code, ClosedSide(o->buySell)}];
        // The two counters hold just the unfilled hands, as fill lowers them while it closes.
        // Zeroing them afterwards leaves the order with no claim on the holding.
        h.frozenYesterday -= o->closeYesterday;
        h.frozenToday -= o->closeToday;
        o->closeYesterday = o->closeToday = 0;
    }
    o->withdrawn = rest;
    o->state = o->filled > 0 ? OrderState::PartWithdrawn : OrderState::Withdrawn;
    // The change is heard of before its return goes out, which waits for it to be kept.
    office_.changed(StateChange::Kind::Order, o->number);
    office_.changed(StateChange::Kind::Account, o->client);
    pushReturn(*o, Event::Withdrawn, 0, o->price, {});
    return true;
}

// A new batch copies its contract, direction and client from its first order; joining an existing
// one only appends the number. An unknown batch gives null and reports no change.
const SimBatch* OrderBook::addToBatch(const SimOrder& order, int64_t batch) {
    SimBatch* b = nullptr;
    if (batch == 0) {
        b = &batches_[order.number];
        b->number = order.number;
        b->client = order.client;
        b->code = order.code;
        b->openClose = order.openClose;
        b->buySell = order.buySell;
    } else {
        const auto it = batches_.find(batch);
        if (it == batches_.end()) return nullptr;
        b = &it->second;
    }
    b->orders.push_back(order.number);
    office_.changed(StateChange::Kind::Batch, b->number);
    return b;
}

const SimBatch* OrderBook::batch(int64_t number) const {
    const auto it = batches_.find(number);
    return it == batches_.end() ? nullptr : &it->second;
}

SimOrder* OrderBook::find(int64_t number) {
    // Numbers are given in order, so the list is sorted by them.
    const auto it = std::lower_bound(
        orders_.begin(), orders_.end(), number,
        [](const std::unique_ptr<SimOrder>& o, int64_t n) { return o->number < n; });
    return it != orders_.end() && (*it)->number == number ? it->get() : nullptr;
}

const SimOrder* OrderBook::order(int64_t number) const {
    // find changes nothing itself and lacks const only because it returns a modifiable order; here
    // the result is const again.
    return const_cast<OrderBook*>(this)->find(number);
}

std::vector<const SimOrder*> OrderBook::ordersOf(int client) const {
    std::vector<const SimOrder*> out;
    for (auto it = orders_.rbegin(); it != orders_.rend(); ++it)
        if ((*it)->client == client) out.push_back(it->get());
    return out;
}

// Handles one price step for one contract. An order still in Sending is confirmed and may fill in
// the same step, so the client can get two returns in a row. While the market is closed, orders
// are not even confirmed. The list must not grow during the loop: a listener that placed an order
// from here would invalidate the iteration.
void OrderBook::onPrice(const SimContract& c) {
    if (!marketOpen_) return;
    // The depth at the best prices is shared by the orders of this step, oldest first.
    int64_t buyDepth = c.askVolume(1);
    int64_t sellDepth = c.bidVolume(1);
    for (auto& o : orders_) {
        if (!o->live() || o->code != c.config.code) continue;
        if (o->state == OrderState::Sending) {
            o->state = OrderState::Accepted;
            o->exchangeOrderNo = std::to_string(o->number);
            // Pads to eight digits, so 1001 becomes "00001001". The min keeps the unsigned
            // subtraction from wrapping when the number is longer.
            o->exchangeOrderNo.insert(0, 8 - std::min<size_t>(8, o->exchangeOrderNo.size()), '0');
            office_.changed(StateChange::Kind::Order, o->number);
            pushReturn(*o, Event::Accepted, 0, o->price, {});
        }
        const bool buy = o->buySell == '1';
        // The limit is compared with the last price, and the fill is made at that last price: a
        // buy limited to 3010 fills at 3000 when the last price is 3000.
        const bool marketable = o->price == 0 || (buy ? c.last <= o->price : c.last >= o->price);
        // A reference, so that hands taken by one order are gone for the next. With 5 hands on
        // offer, two buys of 3 hands fill 3 and 2, and the second waits for a later price.
        int64_t& depth = buy ? buyDepth : sellDepth;
        if (!marketable || depth <= 0) continue;
        const int64_t hands = std::min(o->remaining(), depth);
        depth -= hands;
        fill(*o, c, hands, c.last);
    }
}

// Expects between 1 and o.remaining() hands, as onPrice passes them. The order's state is set
// before the return is pushed, since structured returns read the code from it.
void OrderBook::fill(SimOrder& o, const SimContract& c, int64_t hands, Price4 price) {
    const ContractTerms terms = TermsOf(c.config);
    SimAccount& a = account(o.client);
    const Money4 value = price * hands * terms.handSize;
    o.filled += hands;
    o.turnover += value;
    o.state = o.filled == o.hands ? OrderState::Filled : OrderState::PartFilled;
    if (o.opens()) {
        // Releases margin at the rate it was frozen at, then charges it below at the fill price.
        // For a buy filled under its limit the difference becomes available again.
        a.frozen -= o.frozenPerHand * hands;
        SimHolding& h = a.holdings[{o.code, o.buySell}];
        h.today += hands;
        const Money4 margin = marginPerHand(c, price) * hands;
        h.margin += margin;
        a.margin += margin;
        h.cost += value;
    } else {
        const char side = ClosedSide(o.buySell);
        SimHolding& h = a.holdings[{o.code, side}];
        // Taken before the counts drop, as it is the divisor for the closed share.
        const int64_t before = h.total();
        // Uses the split that place stored in the order, not the holding's own counts. At exchange
        // "3" one of the two counters is zero, so the hands come from the day the client named.
        const int64_t fromYesterday = std::min(hands, o.closeYesterday);
        const int64_t fromToday = hands - fromYesterday;
        o.closeYesterday -= fromYesterday;
        o.closeToday -= fromToday;
        h.yesterday -= fromYesterday;
        h.frozenYesterday -= fromYesterday;
        h.today -= fromToday;
        h.frozenToday -= fromToday;
        // The closed hands take their share of the holding's margin and cost with them.
        const Money4 margin = before > 0 ? h.margin * hands / before : 0;
        const Money4 cost = before > 0 ? h.cost * hands / before : 0;
        h.margin -= margin;
        h.cost -= cost;
        a.margin -= margin;
        // A long holding gains when the sale brings more than its cost, a short one when buying
        // back costs less. Two hands of size 10 opened long at 3000 cost 60000; sold at 3010 they
        // bring 60200, so the balance rises by 200.
        a.balance += side == '1' ? value - cost : cost - value;
    }
    SimFill f;
    f.number = ++fills_;
    f.order = o.number;
    f.client = o.client;
    f.date = office_.today();
    f.time = office_.timeOfDay();
    f.code = o.code;
    f.exchange = o.exchange;
    f.account = o.account;
    f.openClose = o.openClose;
    f.buySell = o.buySell;
    f.price = price;
    f.hands = hands;
    f.handSize = terms.handSize;
    f.fee = kFeePerHand * hands;
    // Fees add up beside the balance, and available() does not read them.
    a.fees += f.fee;
    fillList_.push_back(std::move(f));
    office_.changed(StateChange::Kind::Order, o.number);
    office_.changed(StateChange::Kind::Account, o.client);
    // The record has been moved into the list, so the serial comes from the counter, which still
    // equals this fill's number.
    pushReturn(o, Event::Filled, hands, price, std::to_string(fills_));
}

std::vector<const SimFill*> OrderBook::fillsOf(int client) const {
    std::vector<const SimFill*> out;
    for (const SimFill& f : fillList_)
        if (f.client == client) out.push_back(&f);
    return out;
}

const SimFlow& OrderBook::addFlow(int client, std::string flag, std::string flagName, Money4 amount,
                                  std::string summary) {
    SimAccount& a = account(client);
    SimFlow f;
    // Derived from the list's length, so serials stay unique only as long as records are not
    // removed one by one.
    f.serial = static_cast<int64_t>(flows_.size()) + 1;
    f.client = client;
    f.date = office_.today();
    f.flag = std::move(flag);
    f.flagName = std::move(flagName);
    f.summary = std::move(summary);
    // The balance is read on both sides of the change, so before plus amount equals after in each
    // record. A withdrawal comes in as a negative amount.
    f.before = a.balance;
    f.amount = amount;
    a.balance += amount;
    f.after = a.balance;
    flows_.push_back(std::move(f));
    office_.changed(StateChange::Kind::Account, client);
    return flows_.back();
}

std::vector<const SimFlow*> OrderBook::flowsOf(int client) const {
    std::vector<const SimFlow*> out;
    for (const SimFlow& f : flows_)
        if (f.client == client) out.push_back(&f);
    return out;
}

// Pushes nothing when the office does not know the client. The server kind then picks the form:
// comma-separated fields for "2006", worded text for the others.
void OrderBook::pushReturn(const SimOrder& o, Event e, int64_t hands, Price4 price,
                           const std::string& fillNo) {
    const SimClient* client = office_.client(o.client);
    if (!client) return;
    const std::string number = std::to_string(o.number);
    if (client->config.serverKind == "2006") {
        // Fields are found by position. 16 to 19 are never filled but must stay, as the state code
        // belongs at 20.
        std::vector<std::string> f(21);
        f[0] = number;
        f[1] = std::to_string(o.date);
        f[2] = ExchangeName(o.exchange) + G("交易所");
        f[3] = fillNo;
        f[4] = o.code;
        f[5] = BuySellText(std::string(1, o.buySell));
        f[6] = OpenCloseName(o.openClose);
        f[7] = PriceText(price);
        f[8] = HandsText(hands);
        f[9] = o.reference;
        f[10] = std::to_string(o.client);
        // Empty when an order is withdrawn before its first price, since onPrice gives this number
        // on confirmation.
        f[11] = o.exchangeOrderNo;
        f[12] = HandsText(o.hands);
        f[13] = HandsText(o.filled);
        f[14] = office_.timeOfDay();
        f[15] = HandsText(e == Event::Withdrawn ? o.withdrawn : 0);
        f[20] = std::string(1, StateCode(o.state, "2006"));
        office_.push(o.client, '3', Join(f, ','));
        return;
    }
    // Older servers word the return; the closing-order prefill reads the hands after "数量"
    // and the price after "成价", so only a fill has hands there.
    std::string message = G("委托号:") + number + "," + o.code + "," +
                          BuySellText(std::string(1, o.buySell)) + "," +
                          OpenCloseName(o.openClose) + ",";
    switch (e) {
        case Event::Accepted:
            message += G("下单成功");
            break;
        case Event::Filled:
            message += G("成交回报");
            break;
        case Event::Withdrawn:
            // withdraw passes 0 as hands, so the withdrawn count is given in the wording here and
            // not after the label for hands.
            message += G("撤单成功,已撤:") + std::to_string(o.withdrawn) + G("手");
            break;
    }
    message += G(",成价:") + PriceText(price) + G("数量:") + std::to_string(hands) +
               G("主场单号:") + o.exchangeOrderNo;
    office_.push(o.client, '1', message + "|" + number + "|" + std::to_string(o.client) + "|");
}
