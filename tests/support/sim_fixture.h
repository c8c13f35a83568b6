#pragma once
// brokerage-sim in-process on 127.0.0.1 with free ports, from a program folder (a copy of
// examples/ unless one is given). The price timer is stopped: a test moves prices itself. It
// lists the contracts of kSimContractDate unless given another day (0: today's, following the
// sim's clock).
#include <ctime>
#include <memory>
#include <string>

#include "brokerage_sim.h"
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
