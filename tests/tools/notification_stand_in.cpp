// Stands in for a desktop's notification service on the session bus: owns
// org.freedesktop.Notifications and answers Notify on
// /org/freedesktop/Notifications with a new id, printing one line per
// notification: the application's name, the icon, the summary and the body,
// separated by tabs. Prints "ready" once the name is owned.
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
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    GDBusNodeInfo* node = bus != nullptr ? g_dbus_node_info_new_for_xml(kInterface, &error) : nullptr;
    const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
    if (node == nullptr || g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0],
                                                             &vtable, nullptr, nullptr, &error) == 0) {
        std::fprintf(stderr, "%s\n", error != nullptr ? error->message : "no session bus");
        return 1;
    }
    GVariant* owned = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.Notifications", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    guint32 answer = 0;
    if (owned != nullptr) {
        g_variant_get(owned, "(u)", &answer);
        g_variant_unref(owned);
    }
    if (answer != 1 /* primary owner */) {
        std::fprintf(stderr, "%s\n", error != nullptr ? error->message : "the name is taken");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    // Until SIGTERM, or the bus goes (the session bus connection then ends the process).
    g_main_loop_run(g_main_loop_new(nullptr, FALSE));
    return 0;
}
