#pragma once
// brokerage-sim on a thread of its own, as the brokerage's servers run apart from the window: the
// sim's work on a request (a query sorts every record of the day) never holds the window's event
// loop, so a stall the window's timer sees is the window's own. Everything of the sim is made,
// used and destroyed on its thread.
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "brokerage_sim.h"

class SimThread {
public:
    SimThread() { anchor_.moveToThread(&thread_); }
    ~SimThread() { stop(); }
    SimThread(const SimThread&) = delete;
    SimThread& operator=(const SimThread&) = delete;

    // Loads the sim from program folder `dir`, lets `prepare` fill its back office, and binds
    // free ports with the price timer stopped. False with `error` when any of it fails.
    bool start(const std::string& dir,
               const std::function<bool(BrokerageSim&, std::string& error)>& prepare,
               std::string& error) {
        thread_.start();
        bool ok = false;
        run([&] {
            std::unique_ptr<BrokerageSim> sim = BrokerageSim::Load(dir, error);
            if (!sim || !prepare(*sim, error) || !sim->listen(SimPorts{}, error)) return;
            sim->priceTimer().stop();
            tradePort_ = sim->trade().port();
            sim_ = std::move(sim);
            ok = true;
        });
        return ok;
    }

    uint16_t tradePort() const { return tradePort_; }

    // The sim goes on its thread, then the thread ends.
    void stop() {
        if (!thread_.isRunning()) return;
        run([&] { sim_.reset(); });
        thread_.quit();
        thread_.wait();
    }

private:
    void run(const std::function<void()>& step) {
        QMetaObject::invokeMethod(&anchor_, step, Qt::BlockingQueuedConnection);
    }

    QThread thread_;
    QObject anchor_;  // lives on the sim's thread: what runs there is queued to it
    std::unique_ptr<BrokerageSim> sim_;
    uint16_t tradePort_ = 0;
};
