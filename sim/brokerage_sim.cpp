/*
 * Joins the simulator's four servers to one back office and one order book, and carries their
 * shared settings, journal and state store. Requests reach the trade and open servers, whose
 * handler tables lead into the back office or the order book; returns and prices leave through the
 * push and quote servers. Load builds the object from two ini files, openState ties answers to
 * commits of the state store, and listen opens the ports and starts the price timer. Pushes that
 * tell of an uncommitted change wait in heldPushes_ until release learns that their commit is on
 * disk.
 */
#include "brokerage_sim.h"

#include <algorithm>

#include "agent_handlers.h"
#include "bank_handlers.h"
#include "batch_handlers.h"
#include "bill_handlers.h"
#include "login_handlers.h"
#include "open_handlers.h"
#include "order_handlers.h"
#include "password_handlers.h"
#include "query_handlers.h"
#include "reserve_handlers.h"
#include "system_handlers.h"

BrokerageSim::BrokerageSim(const ProtocolSettings& protocol, SimConfig config, QObject* parent)
    : QObject(parent),
      protocol_(protocol),
      office_(std::move(config)),
      trade_("trade", HeaderLayout::Kestrion, protocol),
      open_("open", HeaderLayout::Mossgrove, protocol),
      push_(this),
      quote_(this) {
    const ServerSettings& s = office_.server();
    for (PacketServer* server : {&trade_, &open_}) {
        AnswerOptions& o = server->answerOptions();
        o.cipherKind = s.cipherKind;
        o.compressAbove = s.compressAbove;
        o.packetBody = s.packetBody;
        // Starts from the server's present limits, so those not set below keep their values.
        SessionLimits limits = server->limits();
        // Only the trade server's clients log in.
        limits.loginMs = server == &trade_ ? s.loginTimeoutS * 1000LL : 0;
        // The settings are in seconds and the limits in milliseconds: 30 becomes 30000. The LL
        // factor makes the product 64-bit.
        limits.idleMs = s.idleTimeoutS * 1000LL;
        limits.maxConnections = static_cast<size_t>(s.maxConnections);
        server->setLimits(limits);
    }
    // The account-opening client reads a refusal from the body: code in field 2, text in 3.
    open_.setFailureBody([](char code, std::string_view text) {
        // Code '5' with text "x" gives "||5|x|"; counted from 0, fields 0 and 1 are empty.
        return "||" + std::string(1, code) + "|" + std::string(text) + "|";
    });
    trade_.setJournal(&journal_);
    open_.setJournal(&journal_);
    push_.setJournal(&journal_);
    quote_.setJournal(&journal_);
    // The bank, batch and bill handlers capture the order book or its office by reference, so both
    // must outlive any call through these tables.
    RegisterLoginHandlers(trade_.handlers(), office_);
    RegisterSystemHandlers(trade_.handlers(), office_);
    RegisterOrderHandlers(trade_.handlers(), orders_);
    RegisterQueryHandlers(trade_.handlers(), orders_);
    RegisterBatchHandlers(trade_.handlers(), orders_);
    RegisterBankHandlers(trade_.handlers(), orders_);
    RegisterBillHandlers(trade_.handlers(), orders_);
    RegisterAgentHandlers(trade_.handlers(), office_);
    RegisterPasswordHandlers(trade_.handlers(), office_);
    RegisterReserveHandlers(trade_.handlers(), orders_);
    RegisterOpenHandlers(open_.handlers(), office_);

    office_.setPushSink([this](int client, char type, std::string_view record) {
        // A return tells of a change: it waits, like an answer, until the change is on disk.
        const uint64_t commit = state_.awaited();
        // With no commit awaited, or no endpoint for the client, nothing is held and the caller
        // gets the result of send itself.
        if (commit == 0 || !push_.endpoint(client)) return push_.send(client, type, record);
        // The record is copied because the view need not outlive this call; the true returned next
        // means queued, not delivered.
        heldPushes_.push_back({commit, client, type, std::string(record)});
        return true;
    });
    office_.addPriceListener([this](const SimContract& c) { quote_.publish(c); });
    // Only connected here; the timer stays idle until listen starts it.
    connect(&priceTimer_, &QTimer::timeout, this, [this] { office_.movePrices(); });
}

BrokerageSim::~BrokerageSim() {
    // The state's last write comes after the servers have gone: nothing is left to release.
    disconnect(&state_, nullptr, this, nullptr);
}

std::unique_ptr<BrokerageSim> BrokerageSim::Load(const std::string& dir, std::string& error,
                                                 int contractDate) {
    // An empty dir stays empty, so the files are sought in the working directory; "conf" and
    // "conf/" both give "conf/".
    const std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    ProtocolSettings protocol;
    if (!LoadProtocolSettings(base + "Protocol.ini", protocol, error)) return nullptr;
    SimConfig config;
    if (!LoadSimConfig(base + "brokerage-sim.ini", config, error)) return nullptr;
    config.contractDate = contractDate;
    std::vector<int> clients;
    // Gathered before config is moved into the simulator, since its client list cannot be relied
    // on afterwards.
    for (const ClientConfig& c : config.clients) clients.push_back(c.number);
    auto sim = std::make_unique<BrokerageSim>(protocol, std::move(config));
    if (!sim->bank().load(base + "brokerage-sim.ini", clients, error)) return nullptr;
    return sim;
}

bool BrokerageSim::listen(const SimPorts& ports, std::string& error) {
    const QHostAddress local(QHostAddress::LocalHost);
    // Tried in the order trade, push, quote, open; the first failure skips the rest and leaves the
    // price timer unstarted.
    if (!trade_.listen(local, ports.trade, error) || !push_.listen(local, ports.push, error) ||
        !quote_.listen(local, ports.quote, error) || !open_.listen(local, ports.open, error))
        return false;
    // An interval of zero or less means prices are not moved by the timer.
    if (office_.server().priceIntervalMs > 0) priceTimer_.start(office_.server().priceIntervalMs);
    return true;
}

bool BrokerageSim::openJournal(const std::string& path, std::string& error) {
    return journal_.open(path, error);
}

bool BrokerageSim::openState(const std::string& path, std::string& error) {
    if (!state_.open(path, error)) return false;
    for (PacketServer* server : {&trade_, &open_})
        server->setCommitGate([this] { return state_.awaited(); });
    connect(&state_, &StateStore::committedUpTo, this,
            [this](quint64 committed) { release(committed); });
    return true;
}

// Runs on each committedUpTo signal: held answers are released first, then the pushes that waited
// for the same commits.
void BrokerageSim::release(uint64_t committed) {
    trade_.released(committed);
    open_.released(committed);
    // The partition is stable so that pushes go out in the order they were queued. With commits 3,
    // 5, 4 held and 4 committed, 3 and 4 are sent and 5 stays.
    const auto due =
        std::stable_partition(heldPushes_.begin(), heldPushes_.end(),
                              [&](const HeldPush& p) { return p.commit <= committed; });
    for (auto it = heldPushes_.begin(); it != due; ++it)
        push_.send(it->client, it->type, it->record);
    heldPushes_.erase(heldPushes_.begin(), due);
}

std::vector<std::string> BrokerageSim::addressLines() const {
    auto line = [](const char* name, quint16 port) {
        return std::string(name) + " 127.0.0.1:" + std::to_string(port);
    };
    return {line("trade", trade_.port()), line("push", push_.port()), line("quote", quote_.port()),
            line("open", open_.port())};
}
