#include "host/ChildProcess.h"
#include "host/SettingsFixture.h"
#include "tools/dirlist_churn_log.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

namespace zarvo::test {
namespace {

#ifdef _WIN32
// Every round starts a Windows process under Wine: a few rounds only.
constexpr int kDefaultRounds = 25;
#else
constexpr int kDefaultRounds = 220;
#endif
// A change takes a fraction of a millisecond to a few (a synced file, or a
// dozen registry calls): the pauses reach over many of them.
constexpr int kMaxPauseUs = 30000;

unsigned FromEnvironment(const char* name, unsigned fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

// A seed for a run that was not given one. Some runtimes' random_device gives
// the same numbers in every process (MinGW's did): the clocks are mixed in,
// so that runs differ everywhere.
unsigned FreshSeed() {
    std::seed_seq mix{static_cast<unsigned>(std::random_device{}()),
                      static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()),
                      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
    unsigned seed = 0;
    mix.generate(&seed, &seed + 1);
    return seed;
}

std::string ReadLog(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Show(const std::vector<WString>& entries) {
    std::string text = "[";
    for (const WString& entry : entries) {
        text += (text.size() > 1 ? " | " : "") + ToUtf8(entry);
    }
    return text + "]";
}

class DirectoryListKillTest : public SettingsFixture {
protected:
    // The list the next start of the program shows.
    std::vector<WString> ListAtNextStart() {
        RecordDialogWindow nextWindow;
        RegistryKey nextKey(registry.registry());
        DirectoryList nextList(nextWindow, nextKey, ui, *system);
        SettingsStore nextStore(nextKey, nextList, programPath);
        AppSettings settings;
        nextStore.LoadOrCreateSettings(settings);
        return nextWindow.Items(idc::DirectoryListBox);
    }
};

// A process changing the list through the program's code, killed at random
// moments: the next start shows the list from before the change under way
// or the one it makes, never anything else. ZARVO_KILL_SEED repeats a run,
// ZARVO_KILL_ROUNDS makes it longer.
TEST_F(DirectoryListKillTest, EveryKillLeavesTheOldListOrTheNewOne) {
    const unsigned seed = FromEnvironment("ZARVO_KILL_SEED", FreshSeed());
    const unsigned rounds = FromEnvironment("ZARVO_KILL_ROUNDS", kDefaultRounds);
    std::printf("kill test: seed %u (ZARVO_KILL_SEED), %u rounds\n", seed, rounds);
    std::fflush(stdout); // before any fork, so that no child holds a copy of it
    SCOPED_TRACE("ZARVO_KILL_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pauseUs(0, kMaxPauseUs);
    const std::filesystem::path tool = ChildProcess::Tool("dirlist_churn");
    const std::filesystem::path log = registry.dir() / "churn.log";
    const std::filesystem::path configHome = registry.RegFilePath().parent_path().parent_path();

    unsigned insideChange = 0;
    unsigned newListStored = 0;
    for (unsigned round = 0; round < rounds; ++round) {
        std::filesystem::remove(log);
        ChildProcess child;
        // On Linux the child's user registry lives in its XDG_CONFIG_HOME;
        // Windows has one registry for both.
        ASSERT_TRUE(child.Start({tool.string(), log.string(), std::to_string(seed + round)},
                                {"XDG_CONFIG_HOME=" + configHome.string()}))
            << tool;
        // The pause runs from its start: a slow start (Wine, a sanitizer)
        // does not eat the pauses.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ReadLog(log).find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
        ASSERT_TRUE(child.Kill()) << "round " << round << ": the churn ended by itself\n" << ReadLog(log);

        const auto lines = churn::ParseLog(ReadLog(log));
        ASSERT_FALSE(lines.empty()) << "round " << round;
        std::vector<WString> before;
        std::optional<std::vector<WString>> under;
        for (const auto& line : lines) {
            if (line.word == "next") {
                under = line.entries;
            } else {
                before = line.entries;
                under.reset();
            }
        }
        const std::vector<WString> stored = ListAtNextStart();
        if (under) {
            ++insideChange;
            if (stored == *under && stored != before) {
                ++newListStored;
                continue;
            }
        }
        ASSERT_EQ(Show(stored), Show(before))
            << "round " << round << ", killed " << (under ? "inside the change to " + Show(*under) : "between changes");
    }
    std::printf("kill test: %u kills, %u inside a change (%u of them after it was stored), every list whole\n", rounds,
                insideChange, newListStored);
    RecordProperty("insideChange", static_cast<int>(insideChange));
    EXPECT_GT(insideChange, 0u) << "no kill landed inside a change: the pauses miss them";
}

} // namespace
} // namespace zarvo::test
