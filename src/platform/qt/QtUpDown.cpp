#include "platform/qt/QtUpDown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace zarvo {

QtUpDown::QtUpDown(QWidget* parent, std::function<bool(int delta)> allowStep)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)), allowStep_(std::move(allowStep)) {
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    // The arrows draw no words; a screen reader still says which is which.
    up_->setAccessibleName(QStringLiteral("Up"));
    down_->setAccessibleName(QStringLiteral("Down"));
    for (QToolButton* arrow : {up_, down_}) {
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRepeat(true);
        // A new press starts slow again (the button's own signals repeat while held).
        arrow->installEventFilter(this);
    }
    connect(up_, &QToolButton::clicked, this, [this] { Step(HeldStep()); });
    connect(down_, &QToolButton::clicked, this, [this] { Step(-HeldStep()); });
}

int QtUpDown::HeldStep() {
    // An arrow held down goes faster the longer it is held, so that a wide
    // range is crossed in seconds rather than a thousand clicks.
    struct Speed {
        int afterRepeats;
        int step;
    };
    constexpr Speed kSpeeds[] = {{45, 100}, {25, 20}, {10, 5}};
    const int repeats = repeats_++;
    for (const Speed& speed : kSpeeds) {
        if (repeats >= speed.afterRepeats) {
            return speed.step;
        }
    }
    return 1;
}

void QtUpDown::SetBuddy(QLineEdit* buddy) {
    buddy_ = buddy;
    buddy_->installEventFilter(this);
}

void QtUpDown::SetRange(int lowest, int highest) {
    lowest_ = lowest;
    highest_ = highest;
}

void QtUpDown::SetPos(int position) {
    position_ = std::clamp(position, std::min(lowest_, highest_), std::max(lowest_, highest_));
    if (buddy_ != nullptr) {
        buddy_->setText(QString::number(position_));
    }
}

int QtUpDown::Pos() const {
    if (buddy_ != nullptr) {
        bool isNumber = false;
        const int shown = buddy_->text().toInt(&isNumber);
        if (isNumber && shown >= std::min(lowest_, highest_) && shown <= std::max(lowest_, highest_)) {
            position_ = shown;
        }
    }
    return position_;
}

void QtUpDown::Step(int delta) {
    if (!isEnabled()) {
        return;
    }
    // A range given upside down counts the other way, as the arrows show it.
    const int direction = lowest_ <= highest_ ? delta : -delta;
    const int from = Pos();
    const int to = std::clamp(from + direction, std::min(lowest_, highest_), std::max(lowest_, highest_));
    if (to == from || (allowStep_ && !allowStep_(direction))) {
        return;
    }
    SetPos(to);
}

bool QtUpDown::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == up_ || watched == down_) && event->type() == QEvent::MouseButtonPress) {
        repeats_ = 0;
    }
    if (watched == buddy_ && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QtUpDown::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}

} // namespace zarvo
