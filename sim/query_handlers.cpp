/*
 * Answers the queries for funds, fills, holdings and fund movements from the order book and from
 * made-up records of past days. Each handler settles the caller, then the clients asked about, and
 * builds its body from records of joined fields ending in a line break. Fills and movements merge
 * the cached past days with the book's records of today, sort them by a numeric key and cut a page
 * after the position the client sends back. Holdings are paged by a running number instead, and
 * funds are a single record computed on the spot.
 */
#include "query_handlers.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/gbk.h"
#include "common/new_function.h"
#include "handler_support.h"
#include "packet_server.h"

namespace {

using Refusal = OrderBook::Refusal;

// The clients a query is about. The client field holds one client number (its password in
// `passwordField` when that is not negative), an agent's list "0,client,client..." or nothing
// (the caller). Empty with the refusal set when a named client does not open.
std::vector<const SimClient*> QueryClients(BackOffice& office, const SimRequest& request,
                                           const SimClient& caller, int clientField,
                                           int passwordField, SimReply& refusal) {
    // Blanks around the field are ignored, so a field of spaces also means the caller.
    const std::string text = TrimStr(request.field(clientField));
    if (text.empty()) return {&caller};
    std::vector<const SimClient*> out;
    // Unknown numbers and repeats in a list are passed over without a refusal, so a list can end
    // up with no client at all. That is why the queries look at the refusal's return code and not
    // just at an empty result.
    if (text.rfind("0,", 0) == 0) {
        size_t pos = 2;
        // The position may equal the length: "0," or a trailing comma gives one empty last piece,
        // for which substr is still valid. Moving to end + 1 after the last piece then ends the
        // loop.
        while (pos <= text.size()) {
            size_t end = text.find(',', pos);
            if (end == std::string::npos) end = text.size();
            if (const SimClient* c = ClientByNumber(office, text.substr(pos, end - pos)))
                if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
            pos = end + 1;
        }
        return out;
    }
    const SimClient* c = ClientByNumber(office, text);
    // A wrong password and an unknown number get the same answer. A negative passwordField skips
    // the password comparison.
    if (!c || (passwordField >= 0 && !PasswordOpens(*c, request.field(passwordField)))) {
        refusal =
            Refuse(caller.config.serverKind, {OrderBook::kBadLogin, G("客户不存在或密码错误")});
        return {};
    }
    return {c};
}

// The page size the request's header asks for; a count that does not parse, is zero or is negative
// gives `fallback`.
size_t PageSize(const SimRequest& request, size_t fallback) {
    long long count = 0;
    if (!TryParseInt(request.header.RecordCountText(), count) || count <= 0) return fallback;
    return static_cast<size_t>(count);
}

// Days since 2000-01-01; -1 for a text that is no date.
long DayNumber(int yyyymmdd) {
    try {
        using namespace std::chrono;
        const year_month_day d = IntToDate(yyyymmdd);
        // Without this check a date such as 30 February would be converted to a day in March
        // instead of being turned down. Dates before 2000 come out negative too, and users of the
        // number take a negative one for no date.
        if (!d.ok()) return -1;
        return static_cast<long>(
            (sys_days(d) - sys_days(year_month_day(year(2000), month(1), day(1)))).count());
    } catch (const std::exception&) {
        return -1;
    }
}

// The reverse of DayNumber: 31 days after 1 January 2000 gives 2000 * 10000 + 2 * 100 + 1 =
// 20000201.
int DateOfDayNumber(long n) {
    using namespace std::chrono;
    const year_month_day d(sys_days(year_month_day(year(2000), month(1), day(1))) + days(n));
    return static_cast<int>(d.year()) * 10000 + static_cast<int>(unsigned(d.month())) * 100 +
           static_cast<int>(unsigned(d.day()));
}

// Takes a day number, not a YYYYMMDD date; day 0 was a Saturday and gives false.
bool Weekday(long n) {
    using namespace std::chrono;
    const weekday w(sys_days(year_month_day(year(2000), month(1), day(1))) + days(n));
    return w != Saturday && w != Sunday;
}

// The paging key of a record: its day, counted from the first day its query can list, and its
// serial of the day, growing with time. Counted from a fixed day, the key outgrew the eight
// digits of the first page's position "99999999" in May 2027.
long long RecordKey(int date, int64_t serial, long firstDay) {
    // Serial 2 on the fourth day after the first gives 4 * 10000 + 2 = 40002. The number depends
    // on where the range starts, so a request for a further page has to repeat the dates of the
    // one before, or its position means another record.
    const long day = DayNumber(date) - firstDay;
    return static_cast<long long>(day < 0 ? 0 : day) * 10000 + serial % 10000;
}

// Side '1' gains when the price rises, the other side when it falls. `cost` covers all hands: 2
// hands of 10 units taken at 100 cost 2000, and at a last price of 103 they are worth 2060, a
// profit of 60 on side '1' and a loss of 60 on the other.
Money4 FloatingProfit(const SimHolding& h, char side, const SimContract& c) {
    const Money4 value = c.last * h.total() * TermsOf(c.config).handSize;
    return side == '1' ? value - h.cost : h.cost - value;
}

// The cost per unit, not per hand; a holding without hands gives 0 instead of a division by zero.
Money4 AveragePrice(const SimHolding& h, const SimContract& c) {
    const int64_t units = h.total() * TermsOf(c.config).handSize;
    return units > 0 ? h.cost / units : 0;
}

// ---- Past days --------------------------------------------------------------------------------

struct PastDay {
    std::vector<SimFill> fills;
    std::vector<SimFlow> flows;
};

// Past days' records, made when first asked for and kept.
class PastDays {
public:
    // Keeps a reference, so the book must outlive this object.
    explicit PastDays(OrderBook& book) : book_(book) {}

    // The reference stays good while further days are added, since std::map does not move its
    // elements. The queries depend on that: they gather pointers into many days before they write
    // any record.
    const PastDay& day(int client, int date) {
        // A day that gets no records is kept as well, so fill runs once per client and date, and
        // repeated queries see the same records.
        auto [it, made] = days_.try_emplace({client, date});
        if (made) fill(client, date, it->second);
        return it->second;
    }

private:
    // A weekday gets one round trip of two hands in one of the contracts and a deposit.
    void fill(int client, int date, PastDay& out) {
        BackOffice& office = book_.office();
        const SimClient* c = office.client(client);
        const auto& contracts = office.contracts();
        const long n = DayNumber(date);
        // Leaves the day empty for a weekend, an unknown client or an office without contracts.
        // The test for a negative day must stay ahead of the cast and the modulo below.
        if (!c || contracts.empty() || n < 0 || !Weekday(n)) return;
        // The contract changes with the day: with 3 contracts, day 10 takes index 10 % 3 = 1.
        const SimContract& k = *contracts[static_cast<size_t>(n) % contracts.size()];
        // The exchange's first character, '1' to '4', picks one of the client's four trade codes;
        // anything else leaves the account empty.
        const int ex = k.config.exchange.empty() ? -1 : k.config.exchange[0] - '1';
        const std::string account = ex >= 0 && ex < 4 ? c->config.tradeCodes[ex] : "";
        const ContractTerms terms = TermsOf(k.config);
        for (int i = 0; i < 2; ++i) {
            SimFill f;
            // Each fill has an order number of its own, 100 and 101, so summing by order keeps the
            // two apart. The same numbers come back on every made day.
            f.number = i + 1;
            f.order = 100 + i;
            f.client = client;
            f.date = date;
            f.time = i == 0 ? "09:31:05" : "14:02:40";
            f.code = k.config.code;
            f.exchange = k.config.exchange;
            f.account = account;
            f.openClose = i == 0 ? '1' : '2';
            f.buySell = i == 0 ? '1' : '2';
            // Bought two ticks under the configured previous settlement and sold three ticks over
            // it: with 100 and a tick of 1, in at 98 and out at 103. The trip therefore shows a
            // gain of five ticks per unit before fees.
            f.price = k.config.prevSettle + k.config.tick * (i == 0 ? -2 : 3);
            f.hands = 2;
            f.handSize = terms.handSize;
            f.fee = OrderBook::kFeePerHand * f.hands;
            out.fills.push_back(std::move(f));
        }
        SimFlow flow;
        flow.serial = 1;
        flow.client = client;
        flow.date = date;
        flow.flag = "1";
        flow.flagName = G("入金");
        flow.summary = G("银行转入");
        // Every made day starts from the same funds; balances are not carried from one past day to
        // the next.
        flow.before = OrderBook::kStartFunds;
        flow.amount = 10000 * kPriceUnit;
        flow.after = flow.before + flow.amount;
        out.flows.push_back(std::move(flow));
    }

    OrderBook& book_;
    std::map<std::pair<int, int>, PastDay> days_;
};

// The days from `from` to `to` (YYYYMMDD) that lie before today, at most a year of them.
std::vector<int> PastDates(int from, int to, int today) {
    std::vector<int> out;
    // The end is cut to yesterday because today's records come from the order book; without the
    // cut today could be listed twice. A range of today alone has its end before its start and
    // gives nothing, as does an end that is no date.
    const long a = DayNumber(from), b = std::min(DayNumber(to), DayNumber(today) - 1);
    if (a < 0 || b < a) return out;
    for (long n = std::max(a, b - 366); n <= b; ++n) out.push_back(DateOfDayNumber(n));
    return out;
}

struct DateRange {
    int from = 0;
    int to = 0;
    bool today = false;  // today lies in the range
    long firstDay = 0;   // the day number of the first day listed (past days go back a year)
};

// Both date fields must parse; if either does not, the range is today alone, whatever the other
// one says.
DateRange ReadRange(const SimRequest& request, int fromField, int toField, int today) {
    DateRange r;
    long long a = 0, b = 0;
    if (!TryParseInt(request.field(fromField), a) || !TryParseInt(request.field(toField), b)) {
        r.from = r.to = today;
    } else {
        r.from = static_cast<int>(a);
        r.to = static_cast<int>(b);
    }
    // YYYYMMDD numbers compare in date order, so no conversion is needed here.
    r.today = r.from <= today && today <= r.to;
    // With the first day at most 367 days back, a record dated no later than today has a key of at
    // most 367 * 10000 + 9999 = 3679999, well below "99999999".
    r.firstDay = std::max(DayNumber(r.from), DayNumber(today) - 367);
    return r;
}

// ---- 5302 -------------------------------------------------------------------------------------

struct FillLine {
    long long key = 0;
    // Not owned: points into the kept past days or into the order book, and is used only within
    // the query that made it.
    const SimFill* fill = nullptr;
};

// Price, hands, fee and time come separately so that a summed record can borrow the rest from one
// of its fills. Field 9 is the turnover worked out from the price and hands passed in. Fields 10
// and 13 go out empty.
std::string FillRecord(const SimFill& f, int64_t serial, long long key, Price4 price, int64_t hands,
                       Money4 fee, const std::string& time) {
    std::vector<std::string> v(17);
    v[0] = std::to_string(f.date);
    v[1] = f.exchange;
    v[2] = f.account;
    v[3] = f.code;
    v[4] = std::string(1, f.openClose);
    v[5] = std::string(1, f.buySell);
    v[6] = PriceText(price);
    v[7] = std::to_string(hands);
    v[8] = MoneyText(fee);
    v[9] = MoneyText(price * hands * f.handSize);
    v[11] = time;
    v[12] = std::to_string(f.order);
    v[14] = std::to_string(f.client);
    v[15] = std::to_string(serial);
    v[16] = std::to_string(key);
    return JoinFields(v) + "\r\n";
}

// Fills of the clients asked for, newest first. Field 4 names a contract (empty: all), 5 and 6
// the dates, 7 the position of the page's last record ("99999999" first), 9 and 11 the client,
// 10 the mode: "0" each fill, "1" summed by order, "2" by contract, side and price, "3" by
// contract and side. The summed modes by price and by contract answer in one page.
SimReply QueryFills(const SimRequest& request, SimSession& session, OrderBook& book,
                    PastDays& past) {
    BackOffice& office = book.office();
    SimReply refusal;
    const SimClient* caller = Caller(office, request, session, refusal);
    if (!caller) return refusal;
    const auto clients = QueryClients(office, request, *caller, 9, 11, refusal);
    // An empty result is a refusal only when the return code says so; otherwise the query goes on
    // and answers with no records.
    if (clients.empty() && refusal.returnCode != '0') return refusal;

    const std::string code = UpperCaseAscii(TrimStr(request.field(4)));
    const int today = office.today();
    const DateRange range = ReadRange(request, 5, 6, today);
    long long position = 0;
    // A missing, unreadable or non-positive position starts at the first page. Fills run from high
    // keys to low, so the start lies above all of them.
    if (!TryParseInt(request.field(7), position) || position <= 0) position = kFirstPagePosition;
    const std::string mode = TrimStr(request.field(10));
    const size_t page = PageSize(request, kQueryPageSize);

    std::vector<FillLine> lines;
    for (const SimClient* c : clients) {
        const int number = c->config.number;
        for (int date : PastDates(range.from, range.to, today))
            for (const SimFill& f : past.day(number, date).fills)
                lines.push_back({RecordKey(f.date, f.number, range.firstDay), &f});
        if (range.today)
            for (const SimFill* f : book.fillsOf(number))
                lines.push_back({RecordKey(f->date, f->number, range.firstDay), f});
    }
    if (!code.empty())
        std::erase_if(lines,
                      [&](const FillLine& l) { return UpperCaseAscii(l.fill->code) != code; });
    // The summed modes below rely on this order: the first fill they meet of a group is its
    // newest.
    std::sort(lines.begin(), lines.end(),
              [](const FillLine& a, const FillLine& b) { return a.key > b.key; });

    std::string body;
    if (mode == "2" || mode == "3") {
        // The sums went out whole with the first page, so a request for a further one gets an
        // empty body and not the same sums again.
        if (position != kFirstPagePosition) return SimReply::Ok({});
        struct Sum {
            const SimFill* first = nullptr;
            Money4 value = 0;
            int64_t hands = 0;
            Money4 fee = 0;
        };
        // A vector searched from the front keeps the groups in the order they were first met,
        // newest first, where a map would sort them by text.
        std::vector<std::pair<std::string, Sum>> sums;
        for (const FillLine& l : lines) {
            const SimFill& f = *l.fill;
            // Client and open/close flag are part of the group too, so an agent's clients are not
            // mixed, nor are opening and closing fills. Client 12 gives "12|A1|1|2" for contract
            // A1, side '1' and flag '2'.
            std::string group =
                std::to_string(f.client) + "|" + f.code + "|" + f.buySell + "|" + f.openClose;
            if (mode == "2") group += "|" + PriceText(f.price);
            auto it = std::find_if(sums.begin(), sums.end(),
                                   [&](const auto& s) { return s.first == group; });
            if (it == sums.end()) it = sums.insert(sums.end(), {group, Sum{&f, 0, 0, 0}});
            it->second.value += f.price * f.hands * f.handSize;
            it->second.hands += f.hands;
            it->second.fee += f.fee;
        }
        for (const auto& [group, s] : sums) {
            const int64_t units = s.hands * s.first->handSize;
            // The average is weighted by hands: 1 hand at 100 and 3 at 104, with 10 units a hand,
            // give 4120 / 40 = 103.
            const Price4 avg = units > 0 ? s.value / units : 0;
            // Serial and key are 0, as these records have no place in the paging.
            body += FillRecord(*s.first, 0, 0, avg, s.hands, s.fee, s.first->time);
        }
        return SimReply::Ok(body);
    }
    if (mode == "1") {
        // One record per order; its key is that of its newest fill.
        struct Sum {
            long long key = 0;
            const SimFill* newest = nullptr;
            Money4 value = 0;
            int64_t hands = 0;
            Money4 fee = 0;
        };
        std::vector<Sum> sums;
        for (const FillLine& l : lines) {
            const SimFill& f = *l.fill;
            // The order number alone would not do: made days reuse the same numbers, so client and
            // date must match as well.
            auto it = std::find_if(sums.begin(), sums.end(), [&](const Sum& s) {
                return s.newest->client == f.client && s.newest->date == f.date &&
                       s.newest->order == f.order;
            });
            if (it == sums.end()) it = sums.insert(sums.end(), Sum{l.key, &f, 0, 0, 0});
            it->value += f.price * f.hands * f.handSize;
            it->hands += f.hands;
            it->fee += f.fee;
        }
        // Pages are cut from finished sums, so an order whose fills would straddle a page still
        // gives one record with all its hands.
        size_t listed = 0;
        for (const Sum& s : sums) {
            if (s.key >= position) continue;
            if (listed++ >= page) break;
            const int64_t units = s.hands * s.newest->handSize;
            body += FillRecord(*s.newest, s.newest->number, s.key, units > 0 ? s.value / units : 0,
                               s.hands, s.fee, s.newest->time);
        }
        return SimReply::Ok(body);
    }
    size_t listed = 0;
    for (const FillLine& l : lines) {
        // With keys 30002, 30001 and 20002 and a page of 2, the first answer ends at 30001. The
        // next request sends that as its position, which skips the first two and lists 20002.
        if (l.key >= position) continue;
        if (listed++ >= page) break;
        const SimFill& f = *l.fill;
        body += FillRecord(f, f.number, l.key, f.price, f.hands, f.fee, f.time);
    }
    return SimReply::Ok(body);
}

// ---- 5304 -------------------------------------------------------------------------------------

// Fund movements, oldest first: field 4 and 5 the dates, 6 the key of the page's last record
// ("0" first), 8 an agent's client list (empty: the caller).
SimReply QueryFlows(const SimRequest& request, SimSession& session, OrderBook& book,
                    PastDays& past) {
    BackOffice& office = book.office();
    SimReply refusal;
    const SimClient* caller = Caller(office, request, session, refusal);
    if (!caller) return refusal;
    const auto clients = QueryClients(office, request, *caller, 8, -1, refusal);
    if (clients.empty() && refusal.returnCode != '0') return refusal;
    const int today = office.today();
    const DateRange range = ReadRange(request, 4, 5, today);
    long long position = 0;
    // An unreadable or negative position counts as 0, the start of this rising list. Made
    // movements have serial 1, so even one on the first day has key 1 and is not skipped.
    if (!TryParseInt(request.field(6), position) || position < 0) position = 0;
    const size_t page = PageSize(request, kQueryPageSize);

    std::vector<std::pair<long long, const SimFlow*>> lines;
    for (const SimClient* c : clients) {
        const int number = c->config.number;
        for (int date : PastDates(range.from, range.to, today))
            for (const SimFlow& f : past.day(number, date).flows)
                lines.emplace_back(RecordKey(f.date, f.serial, range.firstDay), &f);
        if (range.today)
            for (const SimFlow* f : book.flowsOf(number))
                lines.emplace_back(RecordKey(f->date, f->serial, range.firstDay), f);
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string body;
    size_t listed = 0;
    for (const auto& [key, f] : lines) {
        // The other way round from fills: keys up to and including the position were sent already.
        if (key <= position) continue;
        if (listed++ >= page) break;
        std::vector<std::string> v(10);
        v[0] = std::to_string(f->date);
        v[1] = f->flag;
        v[2] = f->flagName;
        v[3] = MoneyText(f->amount);
        v[4] = f->summary;
        // Fields 5 and 9 both carry the key that the client returns as its position.
        v[5] = std::to_string(key);
        v[6] = std::to_string(f->client);
        v[7] = MoneyText(f->before);
        v[8] = MoneyText(f->after);
        v[9] = std::to_string(key);
        body += JoinFields(v) + "\r\n";
    }
    return SimReply::Ok(body);
}

// ---- 5300 -------------------------------------------------------------------------------------

struct Funds {
    Money4 opening = OrderBook::kStartFunds;
    Money4 equity = 0;
    Money4 available = 0;
    Money4 withdrawable = 0;
    Money4 margin = 0;
    Money4 holdProfit = 0;
    Money4 closeProfit = 0;
    Money4 frozen = 0;
    Money4 fees = 0;
};

// Works out the figures afresh from the account, its holdings at the last prices and its
// movements; nothing is stored back.
Funds FundsOf(OrderBook& book, int client) {
    BackOffice& office = book.office();
    const SimAccount& a = book.account(client);
    Funds f;
    // The key is contract code and side. A holding whose contract the office does not know adds
    // nothing to the floating profit.
    for (const auto& [key, h] : a.holdings)
        if (const SimContract* c = office.contract(key.first))
            f.holdProfit += FloatingProfit(h, key.second, *c);
    Money4 moved = 0;
    for (const SimFlow* flow : book.flowsOf(client)) moved += flow->amount;
    f.opening = OrderBook::kStartFunds;
    // What is left of the balance without the starting funds and the movements: a start of 1000, a
    // deposit of 500 and a balance of 1530 give a closing profit of 30.
    f.closeProfit = a.balance - OrderBook::kStartFunds - moved;
    f.fees = a.fees;
    f.margin = a.margin;
    f.frozen = a.frozen;
    // The balance is kept without fees taken off, so they are subtracted here, once.
    f.equity = a.balance - a.fees + f.holdProfit;
    // Available may turn negative, withdrawable stops at 0. With 100 available and a floating
    // profit of 30, 70 can be withdrawn; a floating loss has already lowered equity and is not
    // taken off again.
    f.available = f.equity - a.margin - a.frozen;
    // Floating profit is not paid out.
    f.withdrawable = std::max<Money4>(0, f.available - std::max<Money4>(0, f.holdProfit));
    return f;
}

// Funds of the client in fields 4 and 5: opening and current equity, available, withdrawable,
// margin, holding and closing profit (marked to market and floating; the sim has one figure for
// both), frozen, interest, fees, the exchange's risk ratio and the pledged amount.
SimReply QueryFunds(const SimRequest& request, SimSession& session, OrderBook& book) {
    BackOffice& office = book.office();
    SimReply refusal;
    const SimClient* caller = Caller(office, request, session, refusal);
    if (!caller) return refusal;
    const auto clients = QueryClients(office, request, *caller, 4, 5, refusal);
    // The answer has room for one client, so a list that yields none or several gets an empty body
    // unless there is a refusal to pass on.
    if (clients.size() != 1) return refusal.returnCode != '0' ? refusal : SimReply::Ok({});
    const Funds f = FundsOf(book, clients[0]->config.number);
    // The exchange asks for less margin than the brokerage: three quarters of it here.
    const Money4 exchangeRisk = f.equity > 0 ? f.margin * 3 / 4 * 100 * kPriceUnit / f.equity : 0;
    // The risk figure is a percentage: margin 200 on equity 1000 gives 200 * 3 / 4 * 100 / 1000 =
    // 15. Dividing one amount by another loses their scale, and the factor kPriceUnit puts it back
    // for MoneyText. Equity of 0 or less gives 0.
    std::vector<std::string> v = {MoneyText(f.opening),
                                  MoneyText(f.equity),
                                  MoneyText(f.available),
                                  MoneyText(f.withdrawable),
                                  MoneyText(f.margin),
                                  MoneyText(f.holdProfit),
                                  MoneyText(f.holdProfit),
                                  MoneyText(f.closeProfit),
                                  MoneyText(f.closeProfit),
                                  MoneyText(f.frozen),
                                  MoneyText(0),
                                  MoneyText(f.fees),
                                  MoneyText(exchangeRisk),
                                  MoneyText(0)};
    return SimReply::Ok(JoinFields(v) + "\r\n");
}

// ---- 5303 -------------------------------------------------------------------------------------

// Holdings of the client in fields 10 and 11. "2006" servers answer a page at a time from the
// position in field 12 (the running number of the page's last record); older servers answer
// every holding, and with field 13 "1" one record per contract with both sides.
SimReply QueryHoldings(const SimRequest& request, SimSession& session, OrderBook& book) {
    BackOffice& office = book.office();
    SimReply refusal;
    const SimClient* caller = Caller(office, request, session, refusal);
    if (!caller) return refusal;
    const auto clients = QueryClients(office, request, *caller, 10, 11, refusal);
    if (clients.size() != 1) return refusal.returnCode != '0' ? refusal : SimReply::Ok({});
    const SimClient& client = *clients[0];
    const bool kind2006 = client.config.serverKind == "2006";
    const SimAccount& a = book.account(client.config.number);

    std::string body;
    if (!kind2006 && TrimStr(request.field(13)) == "1") {
        std::map<std::string, std::pair<const SimHolding*, const SimHolding*>> byCode;
        for (const auto& [key, h] : a.holdings) {
            // Holdings with no hands left stay in the account's table and are not listed.
            if (h.total() <= 0) continue;
            auto& pair = byCode[key.first];
            (key.second == '1' ? pair.first : pair.second) = &h;
        }
        for (const auto& [code, pair] : byCode) {
            const SimContract* c = office.contract(code);
            if (!c) continue;
            // Stands in for a side the client does not hold, so that both sides can be written by
            // the same code.
            const SimHolding empty;
            const SimHolding& buy = pair.first ? *pair.first : empty;
            const SimHolding& sell = pair.second ? *pair.second : empty;
            // Hands are given net of those frozen, first today's and then all. With 8 held, 3 of
            // them today's, and 2 of those and 1 older hand frozen, the fields show 1 and 5.
            std::vector<std::string> v = {
                code,
                std::to_string(buy.today - buy.frozenToday),
                std::to_string(sell.today - sell.frozenToday),
                std::to_string(buy.total() - buy.frozenYesterday - buy.frozenToday),
                std::to_string(sell.total() - sell.frozenYesterday - sell.frozenToday),
                PriceText(AveragePrice(buy, *c)),
                PriceText(AveragePrice(sell, *c)),
                MoneyText(FloatingProfit(buy, '1', *c) + FloatingProfit(sell, '2', *c)),
                c->config.exchange};
            body += JoinFields(v) + "\r\n";
        }
        return SimReply::Ok(body);
    }

    long long start = 0;
    // Servers of other kinds ignore the position and start at the first holding; an unreadable or
    // negative one does the same on "2006".
    if (!kind2006 || !TryParseInt(request.field(12), start) || start < 0) start = 0;
    const size_t page = kind2006 ? PageSize(request, kHoldPageSize) : SIZE_MAX;
    long long index = 0;
    size_t listed = 0;
    for (const auto& [key, h] : a.holdings) {
        if (h.total() <= 0) continue;
        const SimContract* c = office.contract(key.first);
        if (!c) continue;
        // Counted after the skips above, so the numbers run without gaps over what can be listed.
        // With five such holdings, position 2 and a page of 2, numbers 3 and 4 go out and the
        // fifth ends the loop.
        if (++index <= start) continue;
        if (listed++ >= page) break;
        const int ex = c->config.exchange.empty() ? -1 : c->config.exchange[0] - '1';
        const Money4 profit = FloatingProfit(h, key.second, *c);
        // Total, yesterday's and today's hands include frozen ones; the hands beside them, for the
        // whole and for today, do not. The running number that serves as the next position is
        // filled in for "2006" only.
        std::vector<std::string> v = {c->config.exchange,
                                      ex >= 0 && ex < 4 ? client.config.tradeCodes[ex] : "",
                                      key.first,
                                      std::string(1, key.second),
                                      PriceText(AveragePrice(h, *c)),
                                      std::to_string(h.total()),
                                      std::to_string(h.yesterday),
                                      std::to_string(h.total() - h.frozenYesterday - h.frozenToday),
                                      MoneyText(h.margin),
                                      std::to_string(h.today),
                                      std::to_string(h.today - h.frozenToday),
                                      MoneyText(profit),
                                      MoneyText(profit),
                                      kind2006 ? std::to_string(index) : std::string()};
        body += JoinFields(v) + "\r\n";
    }
    return SimReply::Ok(body);
}

}  // namespace

void RegisterQueryHandlers(HandlerTable& table, OrderBook& book) {
    // Both 5302 and 5304 hold this pointer, so they share one set of made days, which lives as
    // long as either handler. The book is held by reference and must outlive the table's handlers.
    auto past = std::make_shared<PastDays>(book);
    table.add("5300",
              [&book](const SimRequest& r, SimSession& s) { return QueryFunds(r, s, book); });
    table.add("5302", [&book, past](const SimRequest& r, SimSession& s) {
        return QueryFills(r, s, book, *past);
    });
    table.add("5303",
              [&book](const SimRequest& r, SimSession& s) { return QueryHoldings(r, s, book); });
    table.add("5304", [&book, past](const SimRequest& r, SimSession& s) {
        return QueryFlows(r, s, book, *past);
    });
}
