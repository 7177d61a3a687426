/*
 * Reports a left-button press to its callback after QLabel's own handling, and accepts the event.
 */
#include "platform/qt/QtClickLabel.h"

#include <QMouseEvent>

namespace zarvo {

void QtClickLabel::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && onClick_) {
        event->accept();
        onClick_();
    }
}

} // namespace zarvo
