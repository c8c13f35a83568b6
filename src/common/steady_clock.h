#pragma once
// The clock every time-out and wait is measured on: elapsed time, never the time of day.
// Tests give a ManualClock and advance it instead of sleeping.
#include <chrono>
#include <cstdint>

class SteadyClock {
public:
    virtual ~SteadyClock() = default;
    // Milliseconds since an arbitrary start; never goes backwards.
    virtual int64_t nowMs() const = 0;
};

class SystemSteadyClock : public SteadyClock {
public:
    int64_t nowMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

class ManualClock : public SteadyClock {
public:
    int64_t nowMs() const override { return now_; }
    void advance(int64_t ms) { now_ += ms; }

private:
    int64_t now_ = 1'000'000;
};
