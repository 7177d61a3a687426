#include "platform/linux/session/SessionWakeWatch.h"

#include <gio/gio.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace zarvo {
namespace {

constexpr int kAnswerWaitMs = 2000;
constexpr char kLogin[] = "org.freedesktop.login1";
constexpr char kLoginPath[] = "/org/freedesktop/login1";
constexpr char kLoginManager[] = "org.freedesktop.login1.Manager";
constexpr char kLoginSession[] = "org.freedesktop.login1.Session";
constexpr char kScreenSaver[] = "org.freedesktop.ScreenSaver";

// A connection of the watch's own rather than the process's shared one: its
// signals come to the watch's context, and nothing else of the program sees
// it open or close.
GDBusConnection* Connect(GBusType type) {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(type, nullptr, &error);
    GDBusConnection* bus = nullptr;
    if (address != nullptr) {
        bus = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
    }
    g_clear_error(&error);
    return bus;
}

GVariant* Call(GDBusConnection* bus, const char* name, const char* path, const char* interface, const char* method,
               GVariant* parameters, const char* answerType) {
    GError* error = nullptr;
    GVariant* answer = g_dbus_connection_call_sync(bus, name, path, interface, method, parameters,
                                                   answerType != nullptr ? G_VARIANT_TYPE(answerType) : nullptr,
                                                   G_DBUS_CALL_FLAGS_NO_AUTO_START, kAnswerWaitMs, nullptr, &error);
    g_clear_error(&error);
    return answer;
}

// The object path of the user's logind session: by its id when the session
// gave one, else by our process; empty when logind knows neither.
std::string LoginSessionPath(GDBusConnection* system) {
    GVariant* answer = nullptr;
    if (const char* id = std::getenv("XDG_SESSION_ID"); id != nullptr && *id != '\0') {
        answer = Call(system, kLogin, kLoginPath, kLoginManager, "GetSession", g_variant_new("(s)", id), "(o)");
    }
    if (answer == nullptr) {
        answer = Call(system, kLogin, kLoginPath, kLoginManager, "GetSessionByPID",
                      g_variant_new("(u)", static_cast<guint32>(::getpid())), "(o)");
    }
    if (answer == nullptr) {
        return {};
    }
    const gchar* path = nullptr;
    g_variant_get(answer, "(&o)", &path);
    std::string found = path;
    g_variant_unref(answer);
    return found;
}

// What the signals change, on the watch's thread only.
struct Listener {
    std::function<void()>* onResume;
    bool locked = false;
    bool screenSaverActive = false;
};

bool FirstBoolean(GVariant* parameters, bool* value) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) {
        return false;
    }
    gboolean b = FALSE;
    g_variant_get(parameters, "(b)", &b);
    *value = b != FALSE;
    return true;
}

void OnPrepareForSleep(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                       gpointer data) {
    bool sleeping = true;
    if (FirstBoolean(parameters, &sleeping) && !sleeping) {
        (*static_cast<Listener*>(data)->onResume)();
    }
}

void OnSessionProperties(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                         gpointer data) {
    auto& listener = *static_cast<Listener*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) {
        return;
    }
    GVariant* changed = g_variant_get_child_value(parameters, 1);
    gboolean locked = FALSE;
    if (g_variant_lookup(changed, "LockedHint", "b", &locked)) {
        const bool unlocked = listener.locked && locked == FALSE;
        listener.locked = locked != FALSE;
        if (unlocked) {
            (*listener.onResume)();
        }
    }
    g_variant_unref(changed);
}

void OnScreenSaver(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                   gpointer data) {
    auto& listener = *static_cast<Listener*>(data);
    bool active = false;
    if (!FirstBoolean(parameters, &active)) {
        return;
    }
    const bool ended = listener.screenSaverActive && !active;
    listener.screenSaverActive = active;
    if (ended) {
        (*listener.onResume)();
    }
}

gboolean QuitLoop(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

} // namespace

SessionWakeWatch::SessionWakeWatch(std::function<void()> onResume)
    : onResume_(std::move(onResume)), context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)),
      thread_([this] { Run(); }) {}

SessionWakeWatch::~SessionWakeWatch() {
    // A source of the watch's context: it quits the loop even when the loop
    // has not begun to run yet.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(quit, QuitLoop, loop_, nullptr);
    g_source_attach(quit, context_);
    g_source_unref(quit);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

bool SessionWakeWatch::WaitUntilListening(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return listening_; });
}

void SessionWakeWatch::Run() {
    // The subscriptions' signals come to the context that is the thread's own when they are made.
    g_main_context_push_thread_default(context_);
    Listener listener{&onResume_};
    struct Subscription {
        GDBusConnection* bus;
        guint id;
    };
    std::vector<Subscription> subscriptions;
    GDBusConnection* system = Connect(G_BUS_TYPE_SYSTEM);
    GDBusConnection* session = Connect(G_BUS_TYPE_SESSION);
    if (system != nullptr) {
        subscriptions.push_back({system, g_dbus_connection_signal_subscribe(
                                             system, kLogin, kLoginManager, "PrepareForSleep", kLoginPath, nullptr,
                                             G_DBUS_SIGNAL_FLAGS_NONE, OnPrepareForSleep, &listener, nullptr)});
        // logind sends Unlock only to what asked for one: the hint is what
        // every unlock changes.
        if (const std::string path = LoginSessionPath(system); !path.empty()) {
            subscriptions.push_back(
                {system, g_dbus_connection_signal_subscribe(
                             system, kLogin, "org.freedesktop.DBus.Properties", "PropertiesChanged", path.c_str(),
                             kLoginSession, G_DBUS_SIGNAL_FLAGS_NONE, OnSessionProperties, &listener, nullptr)});
        }
    }
    if (session != nullptr) {
        // Desktops serve the screen saver at more than one path.
        subscriptions.push_back({session, g_dbus_connection_signal_subscribe(
                                              session, kScreenSaver, kScreenSaver, "ActiveChanged", nullptr, nullptr,
                                              G_DBUS_SIGNAL_FLAGS_NONE, OnScreenSaver, &listener, nullptr)});
    }
    // A bus serves one connection's messages in order: once it has answered
    // a call, it holds the match rules sent before.
    for (GDBusConnection* bus : {system, session}) {
        if (bus != nullptr) {
            if (GVariant* answer = Call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                        "GetId", nullptr, "(s)")) {
                g_variant_unref(answer);
            }
        }
    }
    {
        std::lock_guard lock(mutex_);
        listening_ = true;
    }
    changed_.notify_all();

    g_main_loop_run(loop_);

    for (const Subscription& subscription : subscriptions) {
        g_dbus_connection_signal_unsubscribe(subscription.bus, subscription.id);
    }
    for (GDBusConnection* bus : {system, session}) {
        if (bus != nullptr) {
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
    }
    g_main_context_pop_thread_default(context_);
}

} // namespace zarvo
