// The test's message loop on Qt: waits for events, up to the deadline, and delivers them.
#include "event_pump.h"

#include <QCoreApplication>
#include <QTimer>

bool PumpEventsUntil(std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done) {
    using std::chrono::milliseconds;
    // Wakes the wait below at the deadline when no other event comes.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!done()) {
        const auto left = std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= milliseconds(0)) return false;
        wake.start(static_cast<int>(left.count()));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
