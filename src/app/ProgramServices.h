#pragma once

namespace zarvo {

class Clock;
class Desktop;
class DialogHost;
class DirectoryReader;
class FileOps;
class InstanceGuard;
class Registry;
class SystemInfo;
class UserInterface;

// The platform objects one run of the program works with. Each host's main
// makes them and hands them over; the portable program behaves the same on all.
struct ProgramServices {
    Registry& registry;
    SystemInfo& system;
    InstanceGuard& guard;
    Desktop& desktop;
    FileOps& files;
    DirectoryReader& reader;
    UserInterface& ui;
    DialogHost& host;
    Clock& clock;
};

} // namespace zarvo
