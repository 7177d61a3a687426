#include "platform/qt/QtMessageFilter.h"

#include "platform/qt/QtDialogWindow.h"

#include <QApplication>
#include <QKeyEvent>

namespace zarvo {
namespace {

// Windows' virtual-key numbers for the keys a dialog looks at; letters and
// digits are their own codes in both numberings.
std::uintptr_t VirtualKey(int key) {
    switch (key) {
    case Qt::Key_Space:
        return key::Space;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return key::Return;
    case Qt::Key_Escape:
        return key::Escape;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 0x09;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Down:
        return 0x28;
    default:
        break;
    }
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        return static_cast<std::uintptr_t>(key);
    }
    return static_cast<std::uintptr_t>(key) | 0x10000u; // never mistaken for a key the dialogs know
}

QtDialogWindow* DialogOf(QObject* watched) {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget != nullptr ? dynamic_cast<QtDialogWindow*>(widget->window()) : nullptr;
}

} // namespace

bool QtMessageFilter::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::KeyPress;
    if (!press && event->type() != QEvent::KeyRelease) {
        return QObject::eventFilter(watched, event);
    }
    QtDialogWindow* dialog = DialogOf(watched);
    if (dialog == nullptr || dialog->destroyed() || QApplication::activePopupWidget() != nullptr) {
        return QObject::eventFilter(watched, event);
    }
    // An ignored key travels on to the parents; it is looked at once, at its first stop.
    QWidget* first = QApplication::focusWidget();
    if (first == nullptr || first->window() != dialog) {
        first = dialog;
    }
    if (watched != first) {
        return QObject::eventFilter(watched, event);
    }
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const std::uintptr_t code = VirtualKey(keyEvent->key());
    Message message{press ? msg::KeyDown : msg::KeyDown + 1, code, 0};
    if (dialog->handler().PreTranslate(message) || (code != 0 && message.wParam == 0)) {
        return true;
    }
    return false;
}

} // namespace zarvo
