/*
 * Sets the system clock through one blocking D-Bus call, giving up at the first of three steps
 * that fails: bus, service, call.
 */
#include "clock_setter.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

bool TimedateClockSetter::setLocalTime(const QDateTime& local, QString* error)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        if (error)
            *error = QStringLiteral("no system bus");
        return false;
    }
    QDBusInterface timedate(QStringLiteral("org.freedesktop.timedate1"),
                            QStringLiteral("/org/freedesktop/timedate1"),
                            QStringLiteral("org.freedesktop.timedate1"), bus);
    if (!timedate.isValid()) {
        if (error)
            *error = QStringLiteral("time service not available");
        return false;
    }
    // The call blocks its thread, so the wait for an answer is capped at two seconds.
    timedate.setTimeout(2000);
    // SetTime takes microseconds since the epoch in UTC, so 1,500 ms becomes 1,500,000; the
    // conversion already allows for the time zone of `local`.
    const qlonglong usecUtc = local.toMSecsSinceEpoch() * 1000;
    const QDBusMessage reply =
        timedate.call(QStringLiteral("SetTime"), usecUtc, /*relative=*/false,
                      /*interactive=*/false);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (error)
            *error = reply.errorMessage();
        return false;
    }
    return true;
}
