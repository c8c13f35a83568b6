#pragma once
// TMoveLabel: a hint line whose text scrolls one character to the left on every tick of its own
// timer. An empty caption takes the default hint text at the first tick.
#include <QLabel>
#include <QTimer>

class TMoveLabel : public QLabel {
    Q_OBJECT

public:
    static constexpr int kDefaultIntervalMs = 500;
    static const QString& DefaultHint();

    explicit TMoveLabel(QWidget* parent = nullptr);

    int Interval = kDefaultIntervalMs;  // milliseconds, taken at StartMove
    void StartMove();
    void StopMove();
    bool moving() const { return timer_.isActive(); }
    // One step of the scroll (the timer's tick).
    void Tick();

private:
    QTimer timer_;
};
