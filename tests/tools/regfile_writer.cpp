// Writes to a settings file from a separate process, for the crash and sharing tests.
//
//   regfile_writer steps HIVE FIRST       runs the steps FIRST, FIRST+1, ... until
//                                      killed, printing each finished step's
//                                      number on its own line
//   regfile_writer values HIVE PREFIX N   sets PREFIX0 .. PREFIX(N-1) to 0 .. N-1
//                                      and exits 0 when every write succeeded

#include "platform/linux/settings/RegFileRegistry.h"
#include "regfile_writer_steps.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace zarvo;

namespace {

bool OpenSettingsKey(RegFileRegistry& registry, RegKey* key) {
    return registry.Create(hkey::CurrentUser, regfilewriter::kKeyPath, access::Read | access::Write, key) ==
           regerr::Success;
}

int RunSteps(const char* settingsFile, std::uint64_t first) {
    RegFileRegistry registry(settingsFile);
    RegKey key = 0;
    if (!OpenSettingsKey(registry, &key)) {
        return 2;
    }
    // The test starts its clock here, so that a slow start (a sanitizer's
    // runtime, a loaded machine) does not eat every pause before the first write.
    if (::write(STDOUT_FILENO, "ready\n", 6) != 6) {
        return 4;
    }
    for (std::uint64_t i = first;; ++i) {
        const RegValue value = regfilewriter::Step(i);
        if (registry.SetValue(key, value.name, value.type, value.data) != regerr::Success) {
            return 3;
        }
        // Unbuffered: the test counts a step as done only once it reads this.
        const std::string line = std::to_string(i) + "\n";
        if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            return 4;
        }
    }
}

int RunValues(const char* settingsFile, const char* prefix, int count) {
    RegFileRegistry registry(settingsFile);
    RegKey key = 0;
    if (!OpenSettingsKey(registry, &key)) {
        return 2;
    }
    for (int i = 0; i < count; ++i) {
        if (registry.SetValue(key, FromUtf8(prefix) + ToDecimal(i), regtype::Dword,
                              EncodeDword(static_cast<std::uint32_t>(i))) != regerr::Success) {
            return 3;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "steps" && argc == 4) {
        return RunSteps(argv[2], std::strtoull(argv[3], nullptr, 10));
    }
    if (mode == "values" && argc == 5) {
        return RunValues(argv[2], argv[3], std::atoi(argv[4]));
    }
    std::fprintf(stderr, "usage: regfile_writer steps HIVE FIRST | values HIVE PREFIX COUNT\n");
    return 1;
}
