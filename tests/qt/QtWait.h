#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace zarvo::test {

// Serves the event loop until the condition holds, for at most a generous limit.
template <typename Condition> bool ServeUntil(Condition condition, int limitMs = 20000) {
    QDeadlineTimer deadline(limitMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

} // namespace zarvo::test
