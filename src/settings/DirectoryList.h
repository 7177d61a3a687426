#pragma once

#include "common/Text.h"

#include <cstdint>

namespace zarvo {

class DialogWindow;
class RegistryKey;
class SystemInfo;
class UserInterface;

// The user's ordered list of background directories. The items of the main
// dialog's list box are the list; the registry key "Dirs" stores it as Count
// and the values "0" .. Count-1. Every change is stored at once.
class DirectoryList {
public:
    static constexpr int ListBoxId = 1030;
    // A Count beyond this is taken as damage, not as a list anyone made by hand:
    // loading stops there instead of filling the list box with millions of lines.
    static constexpr std::uint32_t MaxLoadedEntries = 10000;
    // Characters of one entry with its terminator. Linux paths may be longer
    // than the 259 characters of a Windows folder picker.
    static constexpr std::size_t EntryCapacity = 32768;

    DirectoryList(DialogWindow& window, RegistryKey& key, UserInterface& ui, SystemInfo& system);

    // Returns the stored Count, or 0 when it cannot be read.
    std::uint32_t LoadDirectories();
    // Returns the number of failed registry steps (0 to 5).
    std::uint32_t CreateDefaultDirectory();
    void AddDirectory();
    void RemoveSelectedDirectory();
    void MoveDirectoryUp();
    void MoveDirectoryDown();
    void ClearDirectories();
    void OpenSelectedDirectory();
    void SaveDirectories(bool rebuild);

    int Size() const;
    WString At(int index) const;

private:
    void Exchange(int first, int second);
    void Warn(const char16_t* text);

    DialogWindow& window_;
    RegistryKey& key_;
    UserInterface& ui_;
    SystemInfo& system_;
};

} // namespace zarvo
