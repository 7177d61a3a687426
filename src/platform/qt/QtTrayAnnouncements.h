#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>
#include <functional>

namespace zarvo {

// Tells when a notification area takes its place on the X display. A tray
// announces itself with a MANAGER client message on the root window, which
// the X connection already listens for, so the wait costs nothing until it
// comes. Where there is no X display (Wayland), trays are StatusNotifierItem
// hosts, watched on the session bus instead, and this never fires.
class QtTrayAnnouncements : public QAbstractNativeEventFilter {
public:
    QtTrayAnnouncements() = default;
    ~QtTrayAnnouncements() override;
    QtTrayAnnouncements(const QtTrayAnnouncements&) = delete;
    QtTrayAnnouncements& operator=(const QtTrayAnnouncements&) = delete;

    // announced runs on the user-interface thread after each announcement
    // until Stop; Watch again replaces it.
    void Watch(std::function<void()> announced);
    void Stop();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void()> announced_;
    // Holds the answers still to come, so that none outlives this object.
    QObject answers_;
    std::uint32_t managerAtom_ = 0;
    bool installed_ = false;
};

} // namespace zarvo
