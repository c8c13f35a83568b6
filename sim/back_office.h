#pragma once
// The stand-in brokerage's back office, in memory: its clients with their state, the day's
// contracts (made from the varieties) with prices that move, and the way out to the push server.
// Plain C++; the servers and the price timer around it live in BrokerageSim.
//
// Orders, fills, holdings, funds, fund flow, bills, bank accounts and groups join here as the
// answers that need them are built: per-client data in ClientState, market-driven work as price
// listeners (orders that fill against the quotes), returns and notices through push().
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bank_desk.h"
#include "reservations.h"
#include "sim_config.h"

// What the back office keeps of a client between requests.
struct ClientState {
    int logins = 0;
    // The previous login, shown in the next login answer.
    std::string lastLoginDate;  // YYYYMMDD
    std::string lastLoginTime;  // HHMMSS as a number ("93005")
    std::string lastLoginIp;
};

struct SimClient {
    ClientConfig config;
    ClientState state;
    // The applicant's ID number of an account opened by the account-opening server; empty for
    // the clients of the settings.
    std::string idNumber;
    // The trading or fund password was changed (5101, 5103): the state file keeps both.
    bool passwordsChanged = false;
    // The last trading day whose bill the client confirmed (5307), YYYYMMDD; 0 for none.
    int billConfirmed = 0;
};

// What a change of the back office touched, so that the state file's log writes that alone.
struct StateChange {
    enum class Kind {
        Login,    // key: the client (its login count and last login)
        Client,   // key: an opened account's number
        Account,  // key: the client (funds, holdings; its new fills and fund flow)
        Order,    // key: the order's number
        Password,     // key: the client (its trading and fund password)
        Reservation,  // key: the reserved withdrawal's serial number
        Transfer,     // key: a bank transfer's serial (with its account's balance)
        Bill,         // key: the client (the trading day whose bill it confirmed)
        Batch,        // key: a batch's number (its orders)
    };
    Kind kind;
    int64_t key = 0;
};

struct SimContract {
    ContractConfig config;
    Price4 limitUp = 0;
    Price4 limitDown = 0;
    Price4 open = 0;
    Price4 last = 0;
    Price4 high = 0;
    Price4 low = 0;
    int64_t volume = 0;
    int64_t openInterest = 0;
    int64_t turnover = 0;  // sum of price times hands, for the average price
    int moves = 0;         // price steps taken; the depth volumes vary with it

    Price4 change() const { return last - config.prevSettle; }
    Price4 average() const;
    // Level 1 to 5 of the book: bids below the last price, asks above, one tick apart, kept
    // within the price limits.
    Price4 bid(int level) const;
    Price4 ask(int level) const;
    int64_t bidVolume(int level) const;
    int64_t askVolume(int level) const;
};

class BackOffice {
public:
    using Clock = std::function<std::time_t()>;
    // The contracts of the config's contract date (or of the clock's day) are listed at once.
    // No clock: the system's.
    explicit BackOffice(SimConfig config, Clock clock = {});

    const ServerSettings& server() const { return server_; }

    SimClient* client(int number);
    const SimClient* client(int number) const;
    // Accounts opened by the account-opening server are numbered from kFirstOpenedClient on.
    static constexpr int kFirstOpenedClient = 90001;
    // The lowest number from kFirstOpenedClient on that no client has.
    int freeOpenedNumber() const;
    // Adds an account opened for the applicant with `idNumber`, under the config's number; the
    // change listener hears of it. Null when a client has that number already.
    SimClient* addOpenedClient(ClientConfig config, std::string idNumber);
    // The account opened with `idNumber`; null when none was.
    const SimClient* openedBy(std::string_view idNumber) const;
    const std::vector<std::unique_ptr<SimClient>>& clients() const { return clients_; }

    SimContract* contract(std::string_view code);
    const std::vector<std::unique_ptr<SimContract>>& contracts() const { return contracts_; }

    // ---- The day's contracts ----------------------------------------------------------------
    const std::vector<VarietyConfig>& varieties() const { return varieties_; }
    // The day whose contracts are listed: the config's contract date, or today.
    int contractDate() const;
    // Adds the contracts of the contract date that are not listed yet, when that day is not the
    // one listed last (a run across midnight); those of earlier days stay, as orders and
    // holdings name them. The number added.
    int listContracts();

    // ---- Time -------------------------------------------------------------------------------
    void setClock(Clock clock) { clock_ = std::move(clock); }
    std::time_t now() const { return clock_(); }
    int today() const;              // YYYYMMDD, local time
    int tradeDate() const;          // the setting, or today
    int lastTradeDate() const;      // the setting, or the weekday before the trade date
    long serverDayCount() const;    // today as days since 30 December 1899
    std::string timeOfDay() const;  // HH:MM:SS
    int timeNumber() const;         // HHMMSS as a number

    // A login of `client` from `peerIp`: the state keeps it for the next login's answer.
    void recordLogin(SimClient& client, std::string_view peerIp);

    // ---- Prices -----------------------------------------------------------------------------
    // How many ticks a contract's last price moves in one step; the default draws -1, 0 or +1
    // from a generator seeded with [Server] PriceSeed. Tests set their own.
    using PriceStep = std::function<int(const SimContract&)>;
    void setPriceStep(PriceStep step) { step_ = std::move(step); }
    // One step of every contract, the contracts of a new day listed first. Listeners hear of
    // each contract whose price or volume changed.
    void movePrices();
    // Puts the last price at `price` (kept within the limits, on a tick), as one trade of one
    // hand. False when there is no such contract.
    bool setLastPrice(std::string_view code, Price4 price);

    using PriceListener = std::function<void(const SimContract&)>;
    void addPriceListener(PriceListener listener) { listeners_.push_back(std::move(listener)); }

    // ---- Returns and notices ----------------------------------------------------------------
    // Type '1' text return, '3' structured return, '8' system notice. The sink is the push
    // server; false when the client has no registered address or there is no sink.
    using PushSink = std::function<bool(int client, char type, std::string_view record)>;
    void setPushSink(PushSink sink) { push_ = std::move(sink); }
    bool push(int client, char type, std::string_view record) const;

    // ---- Reserved withdrawals -----------------------------------------------------------------
    // Every client's reserved withdrawals by serial number; they outlive the trading day.
    std::map<int64_t, SimReservation>& reservations() { return reservations_; }
    const std::map<int64_t, SimReservation>& reservations() const { return reservations_; }

    // ---- Bank accounts and transfers -----------------------------------------------------------
    BankDesk& bank() { return bank_; }
    const BankDesk& bank() const { return bank_; }

    // ---- Changes ----------------------------------------------------------------------------
    // Hears of every change of what the back office keeps of its clients (logins, opened
    // accounts, funds, holdings, orders, fills, fund flow), after it is made; prices are not
    // among them.
    using ChangeListener = std::function<void(const StateChange&)>;
    void setChangeListener(ChangeListener listener) { changed_ = std::move(listener); }
    void changed(StateChange::Kind kind, int64_t key) const {
        if (changed_) changed_(StateChange{kind, key});
    }

private:
    void trade(SimContract& c, Price4 price, int64_t hands);

    ServerSettings server_;
    std::vector<VarietyConfig> varieties_;
    int fixedContractDate_ = 0;
    int listedDate_ = 0;
    std::vector<std::unique_ptr<SimClient>> clients_;
    std::vector<std::unique_ptr<SimContract>> contracts_;
    std::map<int, SimClient*> byNumber_;
    std::map<std::string, SimClient*, std::less<>> byIdNumber_;
    Clock clock_;
    std::minstd_rand rng_;
    PriceStep step_;
    std::vector<PriceListener> listeners_;
    PushSink push_;
    ChangeListener changed_;
    std::map<int64_t, SimReservation> reservations_;
    BankDesk bank_;
};
