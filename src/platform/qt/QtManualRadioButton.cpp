/*
 * A radio button whose group is never made exclusive by Qt. Each button made right after another
 * one joins that one's shared group. The arrow keys move focus and a click through the group,
 * skipping hidden or disabled buttons.
 */
#include "platform/qt/QtManualRadioButton.h"

#include <QKeyEvent>

#include <algorithm>

namespace zarvo {

QtManualRadioButton::QtManualRadioButton(QWidget* parent, QtManualRadioButton* previous)
    : QRadioButton(parent), group_(previous != nullptr ? previous->group_ : std::make_shared<Group>()) {
    setAutoExclusive(false);
    group_->push_back(this);
    // Only the checked button takes Tab focus, so tabbing into the group lands on the selection.
    setFocusPolicy(Qt::ClickFocus);
    connect(this, &QAbstractButton::toggled, this,
            [this](bool checked) { setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus); });
}

void QtManualRadioButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool forward = key == Qt::Key_Down || key == Qt::Key_Right;
    if (!forward && key != Qt::Key_Up && key != Qt::Key_Left) {
        QRadioButton::keyPressEvent(event);
        return;
    }
    // The next button of the group that can be used, wrapping round at its ends.
    const auto self = std::find(group_->begin(), group_->end(), this);
    const auto count = static_cast<std::ptrdiff_t>(group_->size());
    auto at = self - group_->begin();
    for (std::ptrdiff_t step = 1; step < count; ++step) {
        // Going back adds count - 1 so the index stays non-negative: with 4 buttons, 0 steps back
        // to 3.
        at = (at + (forward ? 1 : count - 1)) % count;
        QtManualRadioButton* next = (*group_)[static_cast<std::size_t>(at)];
        if (next->isVisible() && next->isEnabled()) {
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            if (!next->isChecked()) {
                // click() rather than setChecked, so the clicked signal fires as it does for a
                // mouse press.
                next->click();
            }
            break;
        }
    }
    event->accept();
}

} // namespace zarvo
