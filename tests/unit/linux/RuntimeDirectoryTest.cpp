#include "platform/linux/session/RuntimeDirectory.h"

#include "host/TempDir.h"
#include "host/linux/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::test {
namespace {

// Without a session's runtime folder (none, or a relative value that does not
// count) the program names a private one of its own, so that Qt does not warn;
// a folder others can enter is never named.
TEST(RuntimeDirectory, AFolderOfOurOwnStandsInForTheSessionsOnlyWhenPrivate) {
    struct Case {
        const char* name;
        int premadeMode; // 0: not there before
        bool named;
        std::optional<std::string> sessionValue;
    };
    for (const Case& c : {Case{"made here", 0, true, std::nullopt}, Case{"there already, private", 0700, true, {}},
                          Case{"there already, open to others", 0755, false, {}},
                          Case{"session's value relative", 0, true, "session-runtime-folder"}}) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const std::filesystem::path own = temp.path() / ("zarvo-desktop-" + std::to_string(geteuid()));
        if (c.premadeMode != 0) {
            ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
            ASSERT_EQ(chmod(own.c_str(), static_cast<mode_t>(c.premadeMode)), 0);
        }
        ScopedEnv env;
        env.Set("TMPDIR", temp.path().native());
        env.Set("XDG_RUNTIME_DIR", c.sessionValue);
        ProvideRuntimeDirectory();
        const char* named = std::getenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(named != nullptr && own == named, c.named);
        EXPECT_EQ(RuntimeDirectory(), own);
        struct stat status {};
        ASSERT_EQ(stat(own.c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
    }
    // The session's own is kept as it is.
    TempDir session;
    ScopedEnv env;
    env.Set("XDG_RUNTIME_DIR", session.path().native());
    ProvideRuntimeDirectory();
    EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), session.path().native());
    EXPECT_EQ(RuntimeDirectory(), session.path());
}

} // namespace
} // namespace zarvo::test
