// Stands in for a desktop's notification service on the session bus: owns
// org.freedesktop.Notifications and answers Notify on
// /org/freedesktop/Notifications with a new id, printing one line per
// notification: the application's name, the icon, the summary and the body,
// separated by tabs. Prints "ready" once the name is owned.
#include "SessionBusStandIn.h"

#include <gio/gio.h>

#include <cstdio>

namespace {

constexpr char kInterface[] = "<node><interface name='org.freedesktop.Notifications'>"
                              "<method name='Notify'>"
                              "<arg type='s' name='app_name' direction='in'/>"
                              "<arg type='u' name='replaces_id' direction='in'/>"
                              "<arg type='s' name='app_icon' direction='in'/>"
                              "<arg type='s' name='summary' direction='in'/>"
                              "<arg type='s' name='body' direction='in'/>"
                              "<arg type='as' name='actions' direction='in'/>"
                              "<arg type='a{sv}' name='hints' direction='in'/>"
                              "<arg type='i' name='expire_timeout' direction='in'/>"
                              "<arg type='u' direction='out'/>"
                              "</method></interface></node>";

guint32 lastId = 0;

void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
            GDBusMethodInvocation* invocation, gpointer) {
    const gchar* application = nullptr;
    const gchar* icon = nullptr;
    const gchar* summary = nullptr;
    const gchar* body = nullptr;
    g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &application, nullptr, &icon, &summary, &body, nullptr, nullptr,
                  nullptr);
    std::printf("%s\t%s\t%s\t%s\n", application, icon, summary, body);
    std::fflush(stdout);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", ++lastId));
}

} // namespace

int main() {
    return ServeOnSessionBus(kInterface, "/org/freedesktop/Notifications", "org.freedesktop.Notifications", OnCall);
}
