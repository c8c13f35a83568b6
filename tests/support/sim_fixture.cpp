#include "support/sim_fixture.h"

#include <gtest/gtest.h>

#include "support/qt_app.h"

RunningSim::RunningSim() : ownFolder_(std::make_unique<ProgramFolder>()) {
    start(ownFolder_->path());
}

RunningSim::RunningSim(const ProgramFolder& folder) {
    start(folder.path());
}

void RunningSim::start(const std::string& dir) {
    TestApp();
    std::unique_ptr<BrokerageSim> sim = BrokerageSim::Load(dir, error_);
    if (!sim || !sim->listen(SimPorts{}, error_)) {
        ADD_FAILURE() << "brokerage-sim did not start: " << error_;
        return;
    }
    sim->priceTimer().stop();
    sim_ = std::move(sim);
}
