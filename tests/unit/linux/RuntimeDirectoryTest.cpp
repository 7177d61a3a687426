#include "platform/linux/RuntimeDirectory.h"

#include "host/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::test {
namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Without a session's runtime folder the program names a private one of its
// own, so that Qt does not warn; a folder others can enter is never named.
TEST(RuntimeDirectory, AFolderOfOurOwnStandsInForTheSessionsOnlyWhenPrivate) {
    struct Case {
        const char* name;
        int premadeMode; // 0: not there before
        bool named;
    };
    for (const Case& c : {Case{"made here", 0, true}, Case{"there already, private", 0700, true},
                          Case{"there already, open to others", 0755, false}}) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const std::filesystem::path own = temp.path() / ("zarvo-desktop-" + std::to_string(geteuid()));
        if (c.premadeMode != 0) {
            ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
            ASSERT_EQ(chmod(own.c_str(), static_cast<mode_t>(c.premadeMode)), 0);
        }
        ScopedVariable tmp("TMPDIR", temp.path().c_str());
        ScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
        ProvideRuntimeDirectory();
        const char* named = std::getenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(named != nullptr && own == named, c.named);
        struct stat status {};
        ASSERT_EQ(stat(own.c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
    }
    // The session's own is kept as it is.
    ScopedVariable runtime("XDG_RUNTIME_DIR", "session-runtime-folder");
    ProvideRuntimeDirectory();
    EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), "session-runtime-folder");
    EXPECT_EQ(RuntimeDirectory(), std::filesystem::path("session-runtime-folder"));
}

} // namespace
} // namespace zarvo::test
