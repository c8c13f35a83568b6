#pragma once
// The stand-in brokerage: the trade server, the push server, the quote server and the
// account-opening server around one back office, all on 127.0.0.1.
#include <QObject>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "back_office.h"
#include "back_office_state.h"
#include "common/protocol_settings.h"
#include "journal.h"
#include "order_book.h"
#include "packet_server.h"
#include "push_server.h"
#include "quote_server.h"
#include "sim_config.h"

struct SimPorts {
    quint16 trade = 0;  // 0: any free port
    quint16 push = 0;
    quint16 quote = 0;
    quint16 open = 0;
};

class BrokerageSim : public QObject {
    Q_OBJECT
public:
    BrokerageSim(const ProtocolSettings& protocol, SimConfig config, QObject* parent = nullptr);
    ~BrokerageSim() override;

    // Reads DIR/Protocol.ini and DIR/brokerage-sim.ini. Null with `error` naming the file and the
    // key when either is missing or invalid. `contractDate` (YYYYMMDD) lists the contracts of
    // that day for the whole run; 0 lists today's and follows the days.
    static std::unique_ptr<BrokerageSim> Load(const std::string& dir, std::string& error,
                                              int contractDate = 0);

    // Binds the four servers on 127.0.0.1 and starts the price timer ([Server] PriceInterval).
    bool listen(const SimPorts& ports, std::string& error);
    // "trade 127.0.0.1:PORT", "push ...", "quote ...", "open ...".
    std::vector<std::string> addressLines() const;

    // From now on every request the four servers receive is appended to `path` (see journal.h).
    bool openJournal(const std::string& path, std::string& error);

    // Reads the back office from `path` (and its log) when the file exists and keeps it there
    // from now on (see back_office_state.h): from then on answers and returns wait until what
    // changed before them is on disk. Call before serving. False with `error` naming the file.
    bool openState(const std::string& path, std::string& error);
    // Writes the state file's snapshot now when a change is not yet in it (also done when the
    // sim goes).
    bool flushState(std::string* error = nullptr) { return state_.flush(error); }
    StateStore& state() { return state_; }

    const ProtocolSettings& protocol() const { return protocol_; }
    BackOffice& backOffice() { return office_; }
    OrderBook& orders() { return orders_; }
    // The clients' bank accounts and the transfer log.
    BankDesk& bank() { return office_.bank(); }
    PacketServer& trade() { return trade_; }
    PacketServer& open() { return open_; }
    PushServer& push() { return push_; }
    QuoteServer& quote() { return quote_; }
    // Drives BackOffice::movePrices; stopped, a test moves prices itself.
    QTimer& priceTimer() { return priceTimer_; }

private:
    // A return or notice waiting for its commit.
    struct HeldPush {
        uint64_t commit;
        int client;
        char type;
        std::string record;
    };
    void release(uint64_t committed);

    ProtocolSettings protocol_;
    Journal journal_;  // before the servers, which write to it
    BackOffice office_;
    OrderBook orders_{office_};
    StateStore state_{office_, orders_};  // before the servers: it goes after them
    PacketServer trade_;
    PacketServer open_;
    PushServer push_;
    QuoteServer quote_;
    QTimer priceTimer_;
    std::vector<HeldPush> heldPushes_;
};
