#pragma once
// Setting the computer's local date and time (the login takes the server's date). The real one
// asks the system's time service; tests record the calls and never touch the clock.
#include <QDateTime>
#include <QString>

class ClockSetter {
public:
    virtual ~ClockSetter() = default;
    // Sets the local clock to `local`. Returns false with `error` set when it could not be done.
    virtual bool setLocalTime(const QDateTime& local, QString* error) = 0;
};

// Asks org.freedesktop.timedate1 (SetTime, non-interactive) on the system bus. Does nothing
// where no system bus or time service answers; never sets the clock itself.
class TimedateClockSetter : public ClockSetter {
public:
    bool setLocalTime(const QDateTime& local, QString* error) override;
};
