#pragma once
// A steady clock that stands still until the test advances it.
#include <cstdint>

#include "common/steady_clock.h"

class ManualClock : public SteadyClock {
public:
    int64_t nowMs() const override { return now_; }
    void advance(int64_t ms) { now_ += ms; }

private:
    int64_t now_ = 1'000'000;
};
