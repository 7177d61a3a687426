#pragma once

#include "common/Text.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zarvo {

class DialogWindow;
class RegistryKey;
class SystemInfo;
class UserInterface;

// The user's ordered list of background directories. The items of the main
// dialog's list box are the list; the registry key "Dirs" stores it as Count
// and the values "0" .. Count-1. Every change is stored at once, as one
// registry change made on the list as stored (another session of the user may
// have changed it), and a process killed at any moment leaves the old list or
// the new one.
class DirectoryList {
public:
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
    // Shows the stored list again, the selected entry still selected where it
    // is still listed.
    void RefreshFromStored();

    int Size() const;
    WString At(int index) const;

private:
    struct StoredList {
        std::uint32_t count = 0;      // as stored, which may be damaged
        std::vector<WString> entries; // what the list box shows for it
    };

    // Nothing when "Dirs" or its Count cannot be read. Leaves "Dirs" open.
    std::optional<StoredList> ReadStored();
    // One change of the list: the list box is first brought up to the stored
    // list, `edit` makes the new list from it (false: no change), and the
    // new list is shown and stored. With createDirs a missing "Dirs" is made.
    void Change(bool createDirs, const std::function<bool(std::vector<WString>&)>& edit);
    // Writes the values that differ from `stored` in an order that keeps a
    // whole list in the registry after every single write.
    void Store(const StoredList* stored, const std::vector<WString>& entries);
    // A change that a killed process left half-made is made in full.
    void FinishInterruptedChange();
    void Show(const std::vector<WString>& entries);
    std::vector<WString> Items() const;
    void Move(int step);
    void Warn(const char16_t* text);

    DialogWindow& window_;
    RegistryKey& key_;
    UserInterface& ui_;
    SystemInfo& system_;
};

} // namespace zarvo
