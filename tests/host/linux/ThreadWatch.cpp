#include "host/linux/ThreadWatch.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>

namespace zarvo::test {

namespace {

// The state letter of /proc/self/task/<id>/stat; the name before it is in
// parentheses and may hold any character, so the state follows the last ')'.
char ThreadState(pid_t thread) {
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/stat");
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

} // namespace

pid_t CurrentThreadId() {
    return gettid();
}

bool AwaitAsleep(pid_t thread) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < giveUp) {
        if (ThreadState(thread) == 'S') {
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

} // namespace zarvo::test
