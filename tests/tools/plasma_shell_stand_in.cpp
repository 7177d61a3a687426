// Stands in for plasmashell on the session bus: owns org.kde.plasmashell and
// answers org.kde.PlasmaShell.evaluateScript on /PlasmaShell by running the
// script in the script engine's stand-in (node with the file given as the
// argument). What the script printed is the answer; a script that fails is
// an error reply. Prints "ready" once the name is owned.
#include "SessionBusStandIn.h"

#include <gio/gio.h>

#include <cstdio>

namespace {

constexpr char kInterface[] = "<node><interface name='org.kde.PlasmaShell'>"
                              "<method name='evaluateScript'>"
                              "<arg type='s' name='script' direction='in'/>"
                              "<arg type='s' direction='out'/>"
                              "</method></interface></node>";

const char* engine = nullptr;

void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
            GDBusMethodInvocation* invocation, gpointer) {
    const gchar* script = nullptr;
    g_variant_get(parameters, "(&s)", &script);
    const gchar* argv[] = {"node", engine, script, nullptr};
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    if (g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err,
                     &status, &error) &&
        g_spawn_check_wait_status(status, &error) && g_utf8_validate(out, -1, nullptr)) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", out));
    } else {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                   err != nullptr && *err != '\0' ? err : "the script failed");
    }
    g_clear_error(&error);
    g_free(out);
    g_free(err);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    engine = argv[1];
    return ServeOnSessionBus(kInterface, "/PlasmaShell", "org.kde.plasmashell", OnCall);
}
