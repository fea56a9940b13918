#pragma once
// Waiting for a condition asleep in the event loop: for the long waits of the end-to-end tests,
// so a test beside busy loops costs nothing while it waits (a slow tick looks at the deadline).
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <functional>

namespace dorzan::test {

inline bool wait_events(const std::function<bool()>& cond, int ms) {
    QTimer tick;
    tick.start(200);
    QDeadlineTimer dl(ms);
    while (!cond()) {
        if (dl.hasExpired()) return cond();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace dorzan::test
