#include "platform/linux/RegFileFormat.h"
#include "platform/linux/RegFileRegistry.h"
#include "tools/regfile_writer_steps.h"
#include "unit/linux/RegFileTempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zarvo {
namespace {

using regfiletest::ReadWholeFile;
using regfiletest::RegFileTempDir;

const std::string kWriter = std::string(ZARVO_TOOLS_DIR) + "/regfile_writer";

// Starts the writer with its standard output on a pipe; returns its pid.
pid_t StartWriter(const std::vector<std::string>& arguments, int* output) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(kWriter.c_str()));
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(kWriter.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    *output = fds[0];
    return child;
}

// Reads the writer's first line, which it prints once it is about to write.
bool WaitForReady(int fd) {
    std::string line;
    char c = 0;
    while (line.size() < 16 && ::read(fd, &c, 1) == 1) {
        if (c == '\n') {
            return line == "ready";
        }
        line.push_back(c);
    }
    return false;
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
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
        int output = -1;
        const pid_t child = StartWriter({"steps", settingsFile.string(), std::to_string(done)}, &output);
        ASSERT_GT(child, 0);
        ASSERT_TRUE(WaitForReady(output)) << "round " << round;
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: " << status;
        const std::string acks = ReadAll(output);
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
    int outA = -1;
    int outB = -1;
    const pid_t a = StartWriter({"values", settingsFile.string(), "A", std::to_string(kCount)}, &outA);
    const pid_t b = StartWriter({"values", settingsFile.string(), "B", std::to_string(kCount)}, &outB);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    for (pid_t child : {a, b}) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ReadAll(outA);
    ReadAll(outB);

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
