// Stands in for logind on the system bus and for the screen saver on the
// session bus (each bus as DBUS_SYSTEM_BUS_ADDRESS and DBUS_SESSION_BUS_ADDRESS
// name it): owns org.freedesktop.login1, whose manager at
// /org/freedesktop/login1 answers GetSession and GetSessionByPID with the one
// session path below, and org.freedesktop.ScreenSaver. The tests drive it
// through Emit(s) on its manager: "sleep" emits PrepareForSleep(true) and then
// (false); "lock" the session's LockedHint true and then false in
// PropertiesChanged; "screensaver" ActiveChanged(true) and then (false).
// Prints "ready" once both names are owned; serves until SIGTERM.
#include "SessionBusStandIn.h"

#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

constexpr char kSessionPath[] = "/org/freedesktop/login1/session/_31";
constexpr char kManager[] = "<node><interface name='org.freedesktop.login1.Manager'>"
                            "<method name='GetSession'><arg type='s' direction='in'/>"
                            "<arg type='o' direction='out'/></method>"
                            "<method name='GetSessionByPID'><arg type='u' direction='in'/>"
                            "<arg type='o' direction='out'/></method>"
                            "<method name='Emit'><arg type='s' direction='in'/></method>"
                            "<signal name='PrepareForSleep'><arg type='b'/></signal>"
                            "</interface></node>";

GDBusConnection* systemBus = nullptr;
GDBusConnection* sessionBus = nullptr;

void Emit(GDBusConnection* bus, const char* path, const char* interface, const char* name, GVariant* parameters) {
    g_dbus_connection_emit_signal(bus, nullptr, path, interface, name, parameters, nullptr);
}

GVariant* LockedHint(bool locked) {
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", "LockedHint", g_variant_new_boolean(locked ? TRUE : FALSE));
    return g_variant_new("(sa{sv}as)", "org.freedesktop.login1.Session", &changed, nullptr);
}

void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
            GDBusMethodInvocation* invocation, gpointer) {
    if (std::strcmp(method, "Emit") != 0) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", kSessionPath));
        return;
    }
    const gchar* what = nullptr;
    g_variant_get(parameters, "(&s)", &what);
    for (const bool value : {true, false}) {
        if (std::strcmp(what, "sleep") == 0) {
            Emit(systemBus, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                 g_variant_new("(b)", static_cast<gboolean>(value)));
        } else if (std::strcmp(what, "lock") == 0) {
            Emit(systemBus, kSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged", LockedHint(value));
        } else if (std::strcmp(what, "screensaver") == 0) {
            Emit(sessionBus, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
                 g_variant_new("(b)", static_cast<gboolean>(value)));
        }
    }
    // The answer follows the signals on the same connection; the screen
    // saver's are flushed first, so that they are on their way too.
    g_dbus_connection_flush_sync(sessionBus, nullptr, nullptr);
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

} // namespace

int main() {
    GError* error = nullptr;
    systemBus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    sessionBus = systemBus != nullptr ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error) : nullptr;
    GDBusNodeInfo* node = sessionBus != nullptr ? g_dbus_node_info_new_for_xml(kManager, &error) : nullptr;
    const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
    if (node == nullptr || g_dbus_connection_register_object(systemBus, "/org/freedesktop/login1", node->interfaces[0],
                                                             &vtable, nullptr, nullptr, &error) == 0) {
        std::fprintf(stderr, "%s\n", error != nullptr ? error->message : "no bus");
        return 1;
    }
    if (!OwnName(systemBus, "org.freedesktop.login1") || !OwnName(sessionBus, "org.freedesktop.ScreenSaver")) {
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    g_main_loop_run(g_main_loop_new(nullptr, FALSE));
    return 0;
}
