#include "host/ChildProcess.h"
#include "platform/linux/settings/RegFileFormat.h"
#include "platform/linux/settings/RegFileRegistry.h"
#include "tools/regfile_writer_steps.h"
#include "unit/linux/RegFileTempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

namespace zarvo {
namespace {

using regfiletest::ReadWholeFile;
using regfiletest::RegFileTempDir;
using test::ChildProcess;

const std::string kWriter = std::string(ZARVO_TOOLS_DIR) + "/regfile_writer";

// The writer's command line; it prints "ready" once it is about to write.
std::vector<std::string> Writer(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), kWriter);
    return arguments;
}

using State = std::map<WString, std::pair<std::uint32_t, std::vector<std::uint8_t>>>;

State ReadState(Registry& registry) {
    State state;
    RegKey key = 0;
    if (registry.Open(hkey::CurrentUser, regfilewriter::kKeyPath, access::Read, &key) != regerr::Success) {
        return state;
    }
    RegValue value;
    for (std::uint32_t i = 0; registry.EnumValue(key, i, &value) == regerr::Success; ++i) {
        state[value.name] = {value.type, value.data};
    }
    registry.Close(key);
    return state;
}

// A writer killed at any moment leaves a settings file that reads, holding every
// value as it was before its last write or as that write made it.
TEST(RegFileProcess, WriterKilledAtRandomMomentsLeavesAWholeSettingsFile) {
    RegFileTempDir temp;
    const std::filesystem::path settingsFile = temp.path() / "zarvo-desktop" / "registry.reg";
    RegFileRegistry reader(settingsFile);
    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // A write takes milliseconds (two syncs): the pauses reach over several of them.
    std::uniform_int_distribution<int> pauseUs(0, 80000);

    std::uint64_t done = 0; // steps known to be in the settings file
    int midWrite = 0;
    for (int round = 0; round < 220; ++round) {
        ChildProcess child(Writer({"steps", settingsFile.string(), std::to_string(done)}));
        ASSERT_TRUE(child.Started());
        ASSERT_EQ(child.ReadLine(), "ready") << "round " << round;
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
        ASSERT_TRUE(child.Kill()) << "the writer stopped on its own";
        const std::string acks = child.ReadRest();
        const std::uint64_t acked = done + static_cast<std::uint64_t>(std::count(acks.begin(), acks.end(), '\n'));

        if (std::filesystem::exists(settingsFile)) {
            ASSERT_TRUE(RegFileFormat::Parse(ReadWholeFile(settingsFile))) << "round " << round;
        }
        const State state = ReadState(reader);
        if (state == regfilewriter::StateAfter(acked)) {
            done = acked;
        } else if (state == regfilewriter::StateAfter(acked + 1)) {
            done = acked + 1; // the unacknowledged write had reached the disk
            ++midWrite;
        } else {
            FAIL() << "round " << round << ": the settings file matches neither step " << acked << " nor the next";
        }
        ASSERT_FALSE(reader.TakeKeptAsideFile()) << "round " << round;
    }
    EXPECT_GT(done, 0u);
    RecordProperty("steps", static_cast<int>(done));
    RecordProperty("killedAfterWrite", midWrite);
}

// Two processes writing different values of one settings file at once lose nothing.
TEST(RegFileProcess, ConcurrentWritersLoseNoWrite) {
    RegFileTempDir temp;
    const std::filesystem::path settingsFile = temp.path() / "zarvo-desktop" / "registry.reg";
    constexpr int kCount = 150;
    ChildProcess a(Writer({"values", settingsFile.string(), "A", std::to_string(kCount)}));
    ChildProcess b(Writer({"values", settingsFile.string(), "B", std::to_string(kCount)}));
    ASSERT_TRUE(a.Started());
    ASSERT_TRUE(b.Started());
    EXPECT_EQ(a.Wait(), 0);
    EXPECT_EQ(b.Wait(), 0);

    RegFileRegistry reader(settingsFile);
    const State state = ReadState(reader);
    EXPECT_EQ(state.size(), 2u * kCount);
    for (const char16_t* prefix : {u"A", u"B"}) {
        for (int i = 0; i < kCount; ++i) {
            const auto it = state.find(WString(prefix) + ToDecimal(i));
            ASSERT_NE(it, state.end()) << ToUtf8(prefix) << i;
            EXPECT_EQ(it->second.second, EncodeDword(static_cast<std::uint32_t>(i)));
        }
    }
}

} // namespace
} // namespace zarvo
