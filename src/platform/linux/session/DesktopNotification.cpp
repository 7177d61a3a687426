/*
 * Sends one notification by calling the desktop notification service's Notify method over a
 * session bus connection opened just for it, and reports whether the service answered with a
 * notification id within the wait.
 */
#include "platform/linux/session/DesktopNotification.h"

#include <gio/gio.h>

namespace zarvo {
namespace {

// Upper bound on the blocking Notify call, in milliseconds.
constexpr int kAnswerWaitMs = 3000;

} // namespace

bool DesktopNotification::Send(const std::string& applicationId, const std::string& summary, const std::string& body) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        return false;
    }
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Lets the service match the notification to the application's desktop entry.
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(applicationId.c_str()));
    // Name, no notification to replace, icon, summary, body, actions, hints,
    // the service's own time on screen.
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", applicationId.c_str(), 0U, applicationId.c_str(),
                                         summary.c_str(), body.c_str(), &actions, &hints, -1);
    // NO_AUTO_START means a service that is not already running is not started, so the call fails
    // instead.
    GVariant* answer = g_dbus_connection_call_sync(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
        "Notify", parameters, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kAnswerWaitMs, nullptr, &error);
    // Released before the answer is checked, because both the failing and the succeeding path are
    // done with the bus.
    g_object_unref(bus);
    if (answer == nullptr) {
        g_clear_error(&error);
        return false;
    }
    g_variant_unref(answer);
    return true;
}

} // namespace zarvo
