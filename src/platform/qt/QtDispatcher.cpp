#include "platform/qt/QtDispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace zarvo {

QtDispatcher::QtDispatcher() : receiver_(new QObject) {
    // Created on the user-interface thread; the receiver stays there whatever
    // thread posts.
    receiver_->moveToThread(QCoreApplication::instance()->thread());
}

QtDispatcher::~QtDispatcher() {
    delete receiver_;
}

void QtDispatcher::Post(std::function<void()> task) {
    QMetaObject::invokeMethod(
        receiver_, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

void QtDispatcher::PostAfter(Clock::Duration delay, std::function<void()> task) {
    // Precise: a countdown's second is shown on the second, not within the
    // few per cent a coarse timer may move it.
    const auto milliseconds = std::max<Clock::Duration::rep>(0, delay.count());
    QTimer::singleShot(static_cast<int>(std::min<Clock::Duration::rep>(milliseconds, INT_MAX)), Qt::PreciseTimer,
                       receiver_, [task = std::move(task)] { task(); });
}

} // namespace zarvo
