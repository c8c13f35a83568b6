/*
 * Keeps the simulated brokerage's clients, contracts and calendar in memory and moves the contract
 * prices. The constructor takes over the configured clients, then lists the contracts of the
 * current contract date. movePrices and setLastPrice keep a price within the contract's limits,
 * book it through trade() and then tell the price listeners. Clients and contracts are held by
 * unique_ptr, so the plain pointers in the lookup maps and those handed to callers stay good as
 * the lists grow.
 */
#include "back_office.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common/new_function.h"
#include "contract_listing.h"

namespace {

// Rounds down only for p of zero or more, since % takes the sign of p.
Price4 FloorToTick(Price4 p, Price4 tick) {
    return p - p % tick;
}

Price4 CeilToTick(Price4 p, Price4 tick) {
    return p % tick == 0 ? p : p - p % tick + tick;
}

std::chrono::year_month_day DateOf(int yyyymmdd) {
    return std::chrono::year_month_day{
        std::chrono::year(yyyymmdd / 10000),
        std::chrono::month(static_cast<unsigned>(yyyymmdd / 100 % 100)),
        std::chrono::day(static_cast<unsigned>(yyyymmdd % 100))};
}

int IntOf(const std::chrono::year_month_day& d) {
    return static_cast<int>(d.year()) * 10000 +
           static_cast<int>(static_cast<unsigned>(d.month())) * 100 +
           static_cast<int>(static_cast<unsigned>(d.day()));
}

}  // namespace

// Zero before the first trade, which also avoids dividing by zero; otherwise the remainder is
// dropped.
Price4 SimContract::average() const {
    return volume == 0 ? 0 : turnover / volume;
}

// Close to the limit several levels share the limit price: the book never quotes beyond it.
Price4 SimContract::bid(int level) const {
    return std::max(limitDown, last - level * config.tick);
}

Price4 SimContract::ask(int level) const {
    return std::min(limitUp, last + level * config.tick);
}

// Varies with the trade count, not at random: after 9 moves level 1 bids 10 + 2 = 12 and asks 10 +
// 5 = 15.
int64_t SimContract::bidVolume(int level) const {
    return 10 * level + moves % 7;
}

int64_t SimContract::askVolume(int level) const {
    return 10 * level + (moves + 3) % 7;
}

BackOffice::BackOffice(SimConfig config, Clock clock)
    : server_(config.server),
      varieties_(std::move(config.varieties)),
      fixedContractDate_(config.contractDate),
      clock_(clock ? std::move(clock) : [] { return std::time(nullptr); }),
      rng_(config.server.priceSeed) {
    for (ClientConfig& c : config.clients) {
        auto client = std::make_unique<SimClient>();
        client->config = std::move(c);
        byNumber_[client->config.number] = client.get();
        clients_.push_back(std::move(client));
    }
    // Needs clock_ set, as the contract date may be today's.
    listContracts();
    // One tick down, none or one up, equally likely; the seed makes a run repeatable.
    step_ = [this](const SimContract&) {
        return static_cast<int>(std::uniform_int_distribution<int>(-1, 1)(rng_));
    };
}

int BackOffice::contractDate() const {
    return fixedContractDate_ != 0 ? fixedContractDate_ : today();
}

// Cheap to call often: the same date returns at once. On a new date, contracts already held keep
// their prices and volumes, and only new codes are added and counted.
int BackOffice::listContracts() {
    const int date = contractDate();
    if (date == listedDate_) return 0;
    listedDate_ = date;
    int added = 0;
    for (const VarietyConfig& v : varieties_) {
        for (ContractConfig& cc : ListedContracts(v, date)) {
            if (contract(cc.code)) continue;
            auto c = std::make_unique<SimContract>();
            c->config = std::move(cc);
            const Price4 ps = c->config.prevSettle;
            const Price4 tick = c->config.tick;
            // Both limits round inward to whole ticks: 3701 at 5 percent with tick 10 gives 3886
            // and 3515, so 3880 and 3520.
            c->limitUp = FloorToTick(ps * (100 + c->config.limitPercent) / 100, tick);
            c->limitDown = CeilToTick(ps * (100 - c->config.limitPercent) / 100, tick);
            c->open = c->last = c->high = c->low = ps;
            c->openInterest = 1000;
            contracts_.push_back(std::move(c));
            ++added;
        }
    }
    return added;
}

// Reserves nothing: the number stays free until addOpenedClient takes it.
int BackOffice::freeOpenedNumber() const {
    int number = kFirstOpenedClient;
    while (byNumber_.count(number)) ++number;
    return number;
}

// Null when the number is taken, with nothing changed. An empty id number is not indexed, so
// openedBy cannot find that client.
SimClient* BackOffice::addOpenedClient(ClientConfig config, std::string idNumber) {
    const int number = config.number;
    if (byNumber_.count(number)) return nullptr;
    auto client = std::make_unique<SimClient>();
    client->config = std::move(config);
    client->idNumber = std::move(idNumber);
    SimClient* added = client.get();
    byNumber_[number] = added;
    if (!added->idNumber.empty()) byIdNumber_[added->idNumber] = added;
    clients_.push_back(std::move(client));
    changed(StateChange::Kind::Client, number);
    return added;
}

const SimClient* BackOffice::openedBy(std::string_view idNumber) const {
    const auto it = byIdNumber_.find(idNumber);
    return it == byIdNumber_.end() ? nullptr : it->second;
}

SimClient* BackOffice::client(int number) {
    const auto it = byNumber_.find(number);
    return it == byNumber_.end() ? nullptr : it->second;
}

const SimClient* BackOffice::client(int number) const {
    return const_cast<BackOffice*>(this)->client(number);
}

SimContract* BackOffice::contract(std::string_view code) {
    const std::string upper = UpperCaseAscii(code);
    for (auto& c : contracts_)
        if (UpperCaseAscii(c->config.code) == upper) return c.get();
    return nullptr;
}

int BackOffice::today() const {
    return TodayAsInt(now());
}

int BackOffice::tradeDate() const {
    return server_.tradeDate != 0 ? server_.tradeDate : today();
}

int BackOffice::lastTradeDate() const {
    if (server_.lastTradeDate != 0) return server_.lastTradeDate;
    using namespace std::chrono;
    // Skips weekends but knows no holidays: Monday 20240318 gives Friday 20240315.
    sys_days d = sys_days(DateOf(tradeDate())) - days(1);
    while (weekday(d) == Saturday || weekday(d) == Sunday) d -= days(1);
    return IntOf(year_month_day(d));
}

// Counts from 30 December 1899, so 1 January 1900 is day 2.
long BackOffice::serverDayCount() const {
    using namespace std::chrono;
    const sys_days epoch = sys_days(year(1899) / December / 30);
    return static_cast<long>((sys_days(DateOf(today())) - epoch).count());
}

std::string BackOffice::timeOfDay() const {
    return IntTimeToText(timeNumber());
}

int BackOffice::timeNumber() const {
    return NowTimeAsInt(now());
}

void BackOffice::recordLogin(SimClient& client, std::string_view peerIp) {
    ClientState& s = client.state;
    s.logins += 1;
    s.lastLoginDate = std::to_string(today());
    s.lastLoginTime = std::to_string(timeNumber());
    s.lastLoginIp = std::string(peerIp);
    changed(StateChange::Kind::Login, client.config.number);
}

// Does not check the limits; callers clamp the price first.
void BackOffice::trade(SimContract& c, Price4 price, int64_t hands) {
    c.last = price;
    c.high = std::max(c.high, price);
    c.low = std::min(c.low, price);
    c.volume += hands;
    c.turnover += price * hands;
    c.moves += 1;
}

void BackOffice::movePrices() {
    listContracts();
    for (auto& c : contracts_) {
        const int ticks = step_(*c);
        const Price4 price = std::clamp(c->last + ticks * c->config.tick, c->limitDown, c->limitUp);
        // An unchanged price still trades one hand, so volume and moves advance on every call.
        trade(*c, price, 1 + std::abs(ticks));
        for (const PriceListener& l : listeners_) l(*c);
    }
}

// A price outside the limits is pulled to the nearer one, not refused; false means an unknown
// code.
bool BackOffice::setLastPrice(std::string_view code, Price4 price) {
    SimContract* c = contract(code);
    if (!c) return false;
    price = std::clamp(FloorToTick(price, c->config.tick), c->limitDown, c->limitUp);
    trade(*c, price, 1);
    for (const PriceListener& l : listeners_) l(*c);
    return true;
}

// False when no push function is set, else that function's own answer.
bool BackOffice::push(int client, char type, std::string_view record) const {
    return push_ && push_(client, type, record);
}
