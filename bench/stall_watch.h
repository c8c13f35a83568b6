#pragma once
// How late the event loop runs a timer of `tickMs`: each timeout's lateness over its interval,
// and the longest while the watch runs (what a trader sees as a frozen window). PumpEvents waits
// on the event loop without adding a stall of its own.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cstdint>

class StallWatch {
public:
    explicit StallWatch(int tickMs) : tickMs_(tickMs) {
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(tickMs);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            const int64_t now = clock_.nsecsElapsed();
            worstNs_ = std::max(worstNs_, now - lastTickNs_ - int64_t{tickMs_} * 1000000);
            lastTickNs_ = now;
        });
    }
    void start() {
        clock_.start();
        worstNs_ = 0;
        lastTickNs_ = 0;
        tick_.start();
    }
    void stop() { tick_.stop(); }
    // The longest lateness since start(), in milliseconds.
    double worstMs() const { return static_cast<double>(worstNs_) / 1e6; }

private:
    int tickMs_;
    QElapsedTimer clock_;
    QTimer tick_;
    int64_t lastTickNs_ = 0;
    int64_t worstNs_ = 0;
};

// Runs the event loop until `done` or `ms` passed. It waits for the next event rather than
// sleeping between looks (QTest's wait sleeps 10 ms at a time, which the watch would count as the
// window's stall) and rather than spinning; a 5 ms timer makes sure it looks again.
template <class F>
bool PumpEvents(F done, int ms) {
    QDeadlineTimer deadline(ms);
    QTimer wake;
    wake.start(5);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
