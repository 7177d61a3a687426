#pragma once

// What the stand-ins for a desktop's services on the session bus share: one
// interface, described in XML, served at one path through onCall under one
// well-known name; "ready" printed once the name is owned; then served until
// SIGTERM, or until the bus goes (the connection then ends the process).
#include <gio/gio.h>

#include <cstdio>

// Owns name on bus as its primary owner, or says why not on standard error.
inline bool OwnName(GDBusConnection* bus, const char* name) {
    GError* error = nullptr;
    GVariant* owned =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "RequestName", g_variant_new("(su)", name, 4u /* do not queue */),
                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    guint32 answer = 0;
    if (owned != nullptr) {
        g_variant_get(owned, "(u)", &answer);
        g_variant_unref(owned);
    }
    if (answer != 1 /* primary owner */) {
        std::fprintf(stderr, "%s: %s\n", name, error != nullptr ? error->message : "the name is taken");
        return false;
    }
    return true;
}

inline int ServeOnSessionBus(const char* interfaceXml, const char* path, const char* name,
                             GDBusInterfaceMethodCallFunc onCall) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    GDBusNodeInfo* node = bus != nullptr ? g_dbus_node_info_new_for_xml(interfaceXml, &error) : nullptr;
    const GDBusInterfaceVTable vtable = {onCall, nullptr, nullptr, {}};
    if (node == nullptr ||
        g_dbus_connection_register_object(bus, path, node->interfaces[0], &vtable, nullptr, nullptr, &error) == 0) {
        std::fprintf(stderr, "%s\n", error != nullptr ? error->message : "no session bus");
        return 1;
    }
    if (!OwnName(bus, name)) {
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    g_main_loop_run(g_main_loop_new(nullptr, FALSE));
    return 0;
}
