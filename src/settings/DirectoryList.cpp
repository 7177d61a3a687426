#include "settings/DirectoryList.h"

#include "platform/DialogWindow.h"
#include "platform/SystemInfo.h"
#include "platform/UserInterface.h"
#include "settings/RegistryKey.h"
#include "settings/SettingsKeys.h"

#include <vector>

namespace zarvo {

namespace {
constexpr std::uint32_t ReadWrite = access::Read | access::Write;
}

DirectoryList::DirectoryList(DialogWindow& window, RegistryKey& key, UserInterface& ui, SystemInfo& system)
    : window_(window), key_(key), ui_(ui), system_(system) {}

int DirectoryList::Size() const {
    return window_.ListCount(ListBoxId);
}

WString DirectoryList::At(int index) const {
    return window_.ListText(ListBoxId, index);
}

std::uint32_t DirectoryList::LoadDirectories() {
    if (key_.Open(hkey::CurrentUser, keys::Dirs, ReadWrite) != regerr::Success) {
        return 0;
    }
    std::uint32_t count = 0;
    if (key_.QueryDword(keys::Count, &count) != regerr::Success) {
        return 0;
    }
    const bool damaged = count > MaxLoadedEntries;
    const std::uint32_t toRead = damaged ? MaxLoadedEntries : count;
    std::vector<WString> entries;
    std::vector<bool> readable;
    entries.reserve(toRead);
    for (std::uint32_t i = 0; i < toRead; ++i) {
        WString entry;
        // A missing, non-string or over-long value keeps its place as an empty
        // line, so that the list box and Count keep meaning the same positions.
        const bool ok = key_.QueryString(ToDecimal(i), &entry, EntryCapacity) == regerr::Success;
        entries.push_back(ok ? entry : WString());
        readable.push_back(ok);
    }
    if (damaged) {
        // Trailing positions that hold nothing are the damage itself: drop them
        // and store the Count that the list box now shows.
        while (!entries.empty() && !readable[entries.size() - 1]) {
            entries.pop_back();
        }
        key_.SetDword(keys::Count, static_cast<std::uint32_t>(entries.size()));
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        window_.ListInsert(ListBoxId, static_cast<int>(i), entries[i]);
    }
    return count;
}

std::uint32_t DirectoryList::CreateDefaultDirectory() {
    const WString directory = system_.DefaultBackgroundDirectory();
    std::uint32_t failures = 0;
    const bool settingsOpen = key_.Open(hkey::CurrentUser, keys::Settings, ReadWrite) == regerr::Success;
    failures += settingsOpen ? 0 : 1;
    failures +=
        (settingsOpen && key_.CreateSubKeyWithDefault(keys::DirsName, keys::DefaultText) == regerr::Success) ? 0 : 1;
    const bool dirsOpen = key_.Open(hkey::CurrentUser, keys::Dirs, ReadWrite) == regerr::Success;
    failures += dirsOpen ? 0 : 1;
    failures += (dirsOpen && key_.SetDword(keys::Count, 1) == regerr::Success) ? 0 : 1;
    failures += (dirsOpen && key_.SetString(u"0", directory) == regerr::Success) ? 0 : 1;
    window_.ListInsert(ListBoxId, 0, directory);
    return failures;
}

void DirectoryList::AddDirectory() {
    const auto chosen = ui_.BrowseForFolder(&window_, u"Please select target directory:");
    if (!chosen || chosen->empty()) {
        return;
    }
    const int size = Size();
    for (int i = 0; i < size; ++i) {
        if (EqualsNoCase(At(i), *chosen)) {
            Warn(u"Directory already listed!");
            return;
        }
    }
    if (key_.Open(hkey::CurrentUser, keys::Dirs, ReadWrite) == regerr::Success) {
        std::uint32_t count = 0;
        if (key_.QueryDword(keys::Count, &count) != regerr::Success) {
            count = 0;
        }
        key_.SetDword(keys::Count, count + 1);
        key_.SetString(ToDecimal(count), *chosen);
    }
    // The stored Count names the end of the list while both agree; the list
    // box's own end keeps the entry last even when they do not.
    window_.ListInsert(ListBoxId, size, *chosen);
}

void DirectoryList::RemoveSelectedDirectory() {
    if (Size() == 0) {
        return;
    }
    const int selected = window_.ListSelection(ListBoxId);
    if (selected >= 0) {
        window_.ListDelete(ListBoxId, selected);
    }
    SaveDirectories(true);
    window_.ListSetSelection(ListBoxId, -1);
}

void DirectoryList::Exchange(int first, int second) {
    const WString upper = At(first);
    const WString lower = At(second);
    window_.ListDelete(ListBoxId, second);
    window_.ListDelete(ListBoxId, first);
    window_.ListInsert(ListBoxId, first, lower);
    window_.ListInsert(ListBoxId, second, upper);
}

void DirectoryList::MoveDirectoryUp() {
    const int selected = window_.ListSelection(ListBoxId);
    if (selected <= 0) {
        return;
    }
    Exchange(selected - 1, selected);
    window_.ListSetSelection(ListBoxId, selected - 1);
    SaveDirectories(false);
}

void DirectoryList::MoveDirectoryDown() {
    const int selected = window_.ListSelection(ListBoxId);
    if (selected < 0 || selected >= Size() - 1) {
        return;
    }
    Exchange(selected, selected + 1);
    window_.ListSetSelection(ListBoxId, selected + 1);
    SaveDirectories(false);
}

void DirectoryList::ClearDirectories() {
    if (ui_.ShowMessage(&window_, u"Are you sure you want to remove all directories?", texts::Caption,
                        mb::IconQuestion | mb::YesNo) != answer::Yes) {
        return;
    }
    if (key_.Open(hkey::CurrentUser, keys::Dirs, ReadWrite) == regerr::Success) {
        const int size = Size();
        for (int i = 0; i < size; ++i) {
            key_.DeleteValue(ToDecimal(i));
        }
        key_.SetDword(keys::Count, 0);
    }
    window_.ListReset(ListBoxId);
}

void DirectoryList::OpenSelectedDirectory() {
    const int selected = window_.ListSelection(ListBoxId);
    if (selected >= 0) {
        ui_.OpenPath(At(selected));
    } else if (Size() > 0) {
        Warn(u"Please select a directory to open!");
    } else {
        Warn(u"There is no directory to open!");
    }
}

void DirectoryList::SaveDirectories(bool rebuild) {
    const int size = Size();
    bool dirsOpen = false;
    if (rebuild) {
        if (key_.Open(hkey::CurrentUser, keys::Settings, ReadWrite) == regerr::Success) {
            key_.DeleteSubKey(keys::DirsName);
            key_.CreateSubKeyWithDefault(keys::DirsName, keys::DefaultText);
        }
        dirsOpen = key_.Open(hkey::CurrentUser, keys::Dirs, ReadWrite) == regerr::Success;
        if (dirsOpen) {
            key_.SetDword(keys::Count, static_cast<std::uint32_t>(size));
        }
    } else {
        dirsOpen = key_.Open(hkey::CurrentUser, keys::Dirs, ReadWrite) == regerr::Success;
    }
    if (!dirsOpen) {
        return;
    }
    for (int i = 0; i < size; ++i) {
        key_.SetString(ToDecimal(i), At(i));
    }
}

void DirectoryList::Warn(const char16_t* text) {
    ui_.ShowMessage(&window_, text, texts::Caption, mb::IconWarning);
}

} // namespace zarvo
