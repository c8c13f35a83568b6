#include "support/sim_fixture.h"

#include <gtest/gtest.h>

#include "common/new_function.h"
#include "support/qt_app.h"

std::time_t TenOClock() {
    std::tm local = LocalTimeNow();
    local.tm_hour = 10;
    local.tm_min = 0;
    local.tm_sec = 0;
    return std::mktime(&local);
}

RunningSim::RunningSim(int contractDate) : ownFolder_(std::make_unique<ProgramFolder>()) {
    start(ownFolder_->path(), contractDate);
}

RunningSim::RunningSim(const ProgramFolder& folder, int contractDate) {
    start(folder.path(), contractDate);
}

void RunningSim::start(const std::string& dir, int contractDate) {
    TestApp();
    std::unique_ptr<BrokerageSim> sim = BrokerageSim::Load(dir, error_, contractDate);
    if (!sim || !sim->listen(SimPorts{}, error_)) {
        ADD_FAILURE() << "brokerage-sim did not start: " << error_;
        return;
    }
    sim->priceTimer().stop();
    sim_ = std::move(sim);
}
