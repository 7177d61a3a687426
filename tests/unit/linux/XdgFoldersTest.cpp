#include "platform/linux/session/XdgFolders.h"

#include "host/linux/ScopedEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace zarvo::test {
namespace {

using Path = std::filesystem::path;

// One rule for every base folder: an absolute variable names it, a relative
// or empty one does not count, and the default below HOME needs an absolute
// HOME too.
TEST(XdgFolders, AbsoluteValuesCountAndTheDefaultNeedsAnAbsoluteHome) {
    struct Folder {
        const char* variable;
        Path (*lookUp)();
        Path belowHome;
    };
    const Folder folders[] = {{"XDG_CONFIG_HOME", XdgConfigHome, ".config"},
                              {"XDG_STATE_HOME", XdgStateHome, ".local/state"},
                              {"XDG_CACHE_HOME", XdgCacheHome, ".cache"}};
    struct Case {
        const char* name;
        std::optional<std::string> home;
        std::optional<std::string> value;
        bool fromValue; // else from HOME, or none when HOME does not count
    };
    const Case cases[] = {
        {"absolute value", "/home/u", "/elsewhere", true},
        {"absolute value without HOME", std::nullopt, "/elsewhere", true},
        {"relative value", "/home/u", "elsewhere", false},
        {"empty value", "/home/u", "", false},
        {"no value", "/home/u", std::nullopt, false},
        {"no value, relative HOME", "home/u", std::nullopt, false},
        {"relative value, empty HOME", "", "elsewhere", false},
        {"no value, no HOME", std::nullopt, std::nullopt, false},
    };
    for (const Folder& folder : folders) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(folder.variable) + ": " + c.name);
            ScopedEnv env;
            env.Set("HOME", c.home);
            env.Set(folder.variable, c.value);
            const bool homeCounts = c.home && !c.home->empty() && c.home->front() == '/';
            const Path expected = c.fromValue ? Path(*c.value) : homeCounts ? Path(*c.home) / folder.belowHome : Path();
            EXPECT_EQ(folder.lookUp(), expected);
            EXPECT_EQ(HomeFolder(), homeCounts ? Path(*c.home) : Path());
        }
    }
}

// The runtime folder has no default: only an absolute value names it.
TEST(XdgFolders, RuntimeFolderIsAnAbsoluteValueOnly) {
    const std::pair<std::optional<std::string>, Path> cases[] = {
        {"/run/user/1000", "/run/user/1000"}, {"run/user", {}}, {"", {}}, {std::nullopt, {}}};
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.value_or("(unset)"));
        ScopedEnv env;
        env.Set("HOME", "/home/u");
        env.Set("XDG_RUNTIME_DIR", value);
        EXPECT_EQ(XdgRuntimeDir(), expected);
    }
}

} // namespace
} // namespace zarvo::test
