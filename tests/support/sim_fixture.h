#pragma once
// brokerage-sim in-process on 127.0.0.1 with free ports, from a program folder (a copy of
// examples/ unless one is given). The price timer is stopped: a test moves prices itself. It
// lists the contracts of kSimContractDate unless given another day (0: today's, following the
// sim's clock).
#include <ctime>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "brokerage_sim.h"
#include "common/packet_reader.h"
#include "support/program_folder.h"
#include "support/qt_app.h"

// Today at 10:00:00 local time: within the sim's trading hours (for BackOffice::setClock).
std::time_t TenOClock();

// 16 May 2007: the day of the contracts the tests name (SR705, CF705, a0705, m0705, cu0705,
// al0705, IF0705), whose prices are then the varieties' own.
constexpr int kSimContractDate = 20070516;

class RunningSim {
public:
    explicit RunningSim(int contractDate = kSimContractDate);
    explicit RunningSim(const ProgramFolder& folder, int contractDate = kSimContractDate);

    bool ok() const { return sim_ != nullptr; }
    const std::string& error() const { return error_; }

    BrokerageSim& sim() { return *sim_; }
    PacketServer& trade() { return sim_->trade(); }
    PacketServer& open() { return sim_->open(); }
    ServerScript& script() { return sim_->trade().script(); }
    BackOffice& office() { return sim_->backOffice(); }
    const ProtocolSettings& protocol() const { return sim_->protocol(); }

    uint16_t tradePort() const { return sim_->trade().port(); }
    uint16_t openPort() const { return sim_->open().port(); }
    uint16_t pushPort() const { return sim_->push().port(); }
    uint16_t quotePort() const { return sim_->quote().port(); }

private:
    void start(const std::string& dir, int contractDate);

    std::unique_ptr<ProgramFolder> ownFolder_;
    std::unique_ptr<BrokerageSim> sim_;
    std::string error_;
};

// brokerage-sim on `folder` at the moment `now`, its state kept in the folder's "state.txt",
// listening on free ports with the price timer stopped; null (with a test failure) when it does
// not start. Starting it again on the same folder is a restart.
std::unique_ptr<BrokerageSim> StartWithState(const ProgramFolder& folder, std::time_t now);

// Every field followed by '|', as a request body is written.
std::string JoinBody(std::initializer_list<std::string_view> fields);
// The CR LF-ended records of an answer text.
std::vector<std::string> SplitRecords(const std::string& text);

// The answer of the account-opening server on `port` to a 98102 for the applicant `name` with
// `idNumber`, its other fields filled as the account-opening client fills them
// ("00-11-22-33-44-55|NAME|ID|a@b.c|x|000000|13800000000|666666666666|职务|"); an empty event
// when none comes.
ReaderEvent OpenAccount(const ProtocolSettings& settings, uint16_t port, std::string_view name,
                        std::string_view idNumber);

// Trade clients that place orders as fast as brokerage-sim answers them, each connection with
// one request outstanding as the client program sends, and each order withdrawn once it is
// placed when asked. Plain sockets driven by poll() on the caller's thread: the sim runs in
// another process or thread. What the sim acknowledged is kept.
class OrderFlow {
public:
    struct Login {
        std::string client, password;
    };
    // What every order asks for.
    struct Ticket {
        std::string code, openClose = "1", buySell = "1", price, hands = "1";
    };

    OrderFlow(const ProtocolSettings& settings, Ticket ticket, bool withdraw);
    ~OrderFlow();
    OrderFlow(const OrderFlow&) = delete;
    OrderFlow& operator=(const OrderFlow&) = delete;

    // One connection per login to the trade server on `port`, each logged in; false with
    // `error` when one fails.
    bool connect(uint16_t port, const std::vector<Login>& logins, std::string& error);
    // Orders (and withdrawals) until `done()` holds, every connection is gone, or no answer
    // comes for `timeoutMs`.
    void run(const std::function<bool()>& done, int timeoutMs = 10000);
    // Reads the answers still coming, sending nothing more, until every connection is closed
    // (the sim has gone) or none comes for `timeoutMs`.
    void drain(int timeoutMs = 10000);

    // An order the sim acknowledged (placed, or withdrawn), and whose.
    struct Ack {
        std::string client;
        int64_t order = 0;
    };
    // The orders placed and withdrawn, in the order their answers came; the refusals of either.
    const std::vector<Ack>& placed() const { return placed_; }
    const std::vector<Ack>& withdrawn() const { return withdrawn_; }
    size_t refusals() const { return refusals_; }

private:
    struct Connection;

    void send(Connection& c, std::string_view function, const std::string& body);
    void flush(Connection& c);
    void next(Connection& c);
    void answered(Connection& c, const ReaderEvent& e);
    // One poll() over the live connections; false when none is live or none answered in time.
    bool step(int timeoutMs, bool sending);

    ProtocolSettings settings_;
    Ticket ticket_;
    bool withdraw_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<Ack> placed_, withdrawn_;
    size_t refusals_ = 0;
};
