#pragma once
// A clock setter that keeps the times asked for and never touches the computer's clock.
#include <QDateTime>
#include <QString>
#include <vector>

#include "platform/clock_setter.h"

class RecordingClockSetter : public ClockSetter {
public:
    bool setLocalTime(const QDateTime& local, QString*) override
    {
        calls.push_back(local);
        return true;
    }
    std::vector<QDateTime> calls;
};
