#include "platform/qt/QtDispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>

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

} // namespace zarvo
