/*
 * Listens, through Qt's native event filter, for the client message that a notification area sends
 * when it takes its place on the X display, and runs a callback for each one on a later turn of
 * the event loop. Watch interns the atom once and installs the filter; Stop clears the callback
 * and removes the filter, and the destructor calls Stop. The filter never consumes an event.
 */
#include "platform/qt/QtTrayAnnouncements.h"

#include "platform/qt/QtXcbConnection.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>
#include <cstring>

namespace zarvo {
namespace {

std::uint32_t InternAtom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    // Waits for the server's answer; a failed request gives 0, and Watch then installs nothing.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (reply == nullptr) {
        return 0;
    }
    const std::uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
}

} // namespace

QtTrayAnnouncements::~QtTrayAnnouncements() {
    Stop();
}

void QtTrayAnnouncements::Watch(std::function<void()> announced) {
    // The callback is replaced even when the filter is already in place.
    announced_ = std::move(announced);
    if (installed_) {
        return;
    }
    xcb_connection_t* connection = QtXcbConnection();
    if (connection == nullptr) {
        return;
    }
    if (managerAtom_ == 0) {
        managerAtom_ = InternAtom(connection, "MANAGER");
    }
    if (managerAtom_ != 0) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        installed_ = true;
    }
}

void QtTrayAnnouncements::Stop() {
    announced_ = nullptr;
    if (installed_ && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    installed_ = false;
}

bool QtTrayAnnouncements::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
    if (eventType != "xcb_generic_event_t" || !announced_) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks an event sent by another client, as a tray's announcement is, so it is
    // masked off before the type is compared.
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE ||
        static_cast<const xcb_client_message_event_t*>(message)->type != managerAtom_) {
        return false;
    }
    // Answered after Qt has seen the message too: its own tray tracker then
    // knows the new tray when it is asked.
    QTimer::singleShot(0, &answers_, [this] {
        if (announced_) {
            announced_();
        }
    });
    return false;
}

} // namespace zarvo
