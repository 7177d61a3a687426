#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace zarvo {

// On a compositor where the program draws the background itself, its picture
// would go with the process. When the user keeps the picture and ends the
// program, a small process of the program's own (the same binary, started
// with kSwitch) keeps the surfaces up until the next start of the program
// takes them over, or until the compositor ends with the session.
class LayerKeeper {
public:
    static constexpr const char* kSwitch = "--keep-layer-background";
    // Its record, in the private state folder.
    static constexpr const char* kRecordName = "layer-keeper";

    struct Record {
        pid_t pid = 0;
        unsigned long long started = 0; // in clock ticks since boot, as /proc says
        int position = 0;
        std::filesystem::path image;
    };

    // The program that serves kSwitch; a program that does not leaves no keeper.
    static void ServedBy(std::filesystem::path program);
    static std::filesystem::path Program();

    // Starts a keeper showing the picture; true once it shows it on every
    // output, so that the caller's own surfaces can go without a flicker.
    static bool Start(const std::filesystem::path& program, const std::filesystem::path& image, int position);
    // The keeper running now, found by its record; nothing when none runs.
    static std::optional<Record> Running(const std::filesystem::path& stateFolder);
    // Ends it; returns once it is gone, or after a bound.
    static void End(const Record& record);

    // The keeper's whole life; the arguments after kSwitch (position, picture).
    static int Main(int argc, char** argv);
};

} // namespace zarvo
