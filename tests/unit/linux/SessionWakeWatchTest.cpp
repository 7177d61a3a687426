#include "platform/linux/session/SessionWakeWatch.h"

#include "host/ChildProcess.h"
#include "host/linux/ScopedEnv.h"
#include "unit/linux/PrivateSessionBus.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zarvo::test {
namespace {

using desktoptest::PrivateSessionBus;

constexpr auto kGenerous = std::chrono::seconds(30);

// The watch's calls, counted on its thread and awaited on the test's.
class Calls {
public:
    void Add() {
        {
            std::lock_guard lock(mutex_);
            ++count_;
        }
        changed_.notify_all();
    }
    // The count once it has reached at least count, or at the bound.
    int AwaitAtLeast(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kGenerous, [&] { return count_ >= count; });
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// logind and the screen saver stand in on buses of the test's own, one of them
// as the system bus: each way back to the session tells the watch once, the
// going away (sleep, lock, the screen saver's start) never.
TEST(SessionWakeWatchTest, AWakeAnUnlockAndTheScreenSaverEndingEachTellOnce) {
    if (!PrivateSessionBus::Available()) {
        GTEST_SKIP() << "no dbus-daemon";
    }
    ScopedEnv env;
    env.Unset("DBUS_SESSION_BUS_ADDRESS");
    // The session is then found by the process.
    env.Unset("XDG_SESSION_ID");
    PrivateSessionBus system;
    ASSERT_FALSE(system.address().empty());
    env.Set("DBUS_SYSTEM_BUS_ADDRESS", system.address());
    PrivateSessionBus session;
    ASSERT_FALSE(session.address().empty());
    ChildProcess login({ChildProcess::Tool("login_stand_in").string()});
    ASSERT_EQ(login.ReadLine(), "ready");

    Calls calls;
    SessionWakeWatch watch([&] { calls.Add(); });
    ASSERT_TRUE(watch.WaitUntilListening(kGenerous));
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        system.address().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    ASSERT_NE(bus, nullptr);
    // Each returns and goes away: true, then false. The first two once more at
    // the end, after which the bus has delivered whatever came before.
    int expected = 0;
    for (const char* what : {"sleep", "lock", "screensaver", "sleep", "screensaver"}) {
        SCOPED_TRACE(what);
        GVariant* answer = g_dbus_connection_call_sync(
            bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Emit",
            g_variant_new("(s)", what), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        ASSERT_NE(answer, nullptr);
        g_variant_unref(answer);
        EXPECT_EQ(calls.AwaitAtLeast(++expected), expected);
    }
    g_object_unref(bus);
}

} // namespace
} // namespace zarvo::test
