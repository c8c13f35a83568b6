#pragma once
// How late the event loop runs a timer of `tickMs`: each timeout's lateness over its interval,
// and the longest while the watch runs (what a trader sees as a frozen window).
#include <QElapsedTimer>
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
