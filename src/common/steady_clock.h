#pragma once
// The clock every time-out and wait is measured on: elapsed time, never the time of day.
// Tests give a clock they advance by hand instead of sleeping.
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
