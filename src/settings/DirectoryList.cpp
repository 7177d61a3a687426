/*
 * Keeps the dialog's directory list box in step with the registry's Dirs key, which holds a Count
 * value and string values named "0", "1" and so on. Each edit goes through Change: inside one
 * registry transaction it finishes any change that was cut short, reads the stored list, shows it,
 * lets the caller edit the shown items, then stores only the differences. Before Store rewrites
 * entries in place, it keeps the whole new list in PendingDirs under Settings, so that
 * FinishInterruptedChange can complete the list at the next change or load. key_ is opened on
 * Settings or Dirs before each group of calls that need that key.
 */
#include "settings/DirectoryList.h"

#include "platform/DialogWindow.h"
#include "platform/SystemInfo.h"
#include "platform/UserInterface.h"
#include "settings/RegData.h"
#include "settings/RegistryKey.h"
#include "settings/SettingsKeys.h"
#include "ui/ControlIds.h"

#include <algorithm>

namespace zarvo {

namespace {

constexpr std::uint32_t ReadWrite = access::Read | access::Write;

std::vector<std::uint8_t> EncodeList(const std::vector<WString>& entries) {
    std::vector<std::uint8_t> data;
    for (const WString& entry : entries) {
        const auto bytes = EncodeString(entry);
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    return data;
}

// Nothing for data that EncodeList cannot have made.
std::optional<std::vector<WString>> DecodeList(const std::vector<std::uint8_t>& data) {
    // An odd byte count cannot be whole UTF-16 units.
    if (data.size() % 2 != 0) {
        return std::nullopt;
    }
    const WString units = DecodeUtf16(data);
    // Every entry, the last included, must end with its zero; no data at all decodes to an empty
    // list.
    if (!units.empty() && units.back() != u'\0') {
        return std::nullopt;
    }
    std::vector<WString> entries;
    // Each zero ends one entry: the units "a", 0, 0 give "a" and then an empty entry.
    for (std::size_t start = 0; start < units.size();) {
        const std::size_t end = units.find(u'\0', start);
        entries.emplace_back(units.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

// Where `text` is in `entries`: at `hint` when it is there, else its first place; -1 when absent.
int IndexOf(const std::vector<WString>& entries, const WString& text, int hint) {
    // Trying the hint first picks the same line when the text is listed twice.
    if (hint >= 0 && static_cast<std::size_t>(hint) < entries.size() &&
        entries[static_cast<std::size_t>(hint)] == text) {
        return hint;
    }
    const auto it = std::find(entries.begin(), entries.end(), text);
    return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
}

} // namespace

DirectoryList::DirectoryList(DialogWindow& window, RegistryKey& key, UserInterface& ui, SystemInfo& system)
    : window_(window), key_(key), ui_(ui), system_(system) {}

int DirectoryList::Size() const {
    return window_.ListCount(idc::DirectoryListBox);
}

WString DirectoryList::At(int index) const {
    return window_.ListText(idc::DirectoryListBox, index);
}

// Nothing when Dirs or its Count cannot be read. count keeps the Count as stored, even when it is
// larger than the number of entries read.
std::optional<DirectoryList::StoredList> DirectoryList::ReadStored() {
    if (key_.Open(hkey::CurrentUser, keys::Dirs, ReadWrite) != regerr::Success) {
        return std::nullopt;
    }
    StoredList stored;
    if (key_.QueryDword(keys::Count, &stored.count) != regerr::Success) {
        return std::nullopt;
    }
    // A Count above MaxLoadedEntries is taken as damage: at most MaxLoadedEntries values are read.
    const bool damaged = stored.count > MaxLoadedEntries;
    const std::uint32_t toRead = damaged ? MaxLoadedEntries : stored.count;
    std::vector<bool> readable;
    stored.entries.reserve(toRead);
    for (std::uint32_t i = 0; i < toRead; ++i) {
        WString entry;
        // A missing, non-string or over-long value keeps its place as an empty
        // line, so that the list box and Count keep meaning the same positions.
        const bool ok = key_.QueryString(ToDecimal(i), &entry, EntryCapacity) == regerr::Success;
        stored.entries.push_back(ok ? entry : WString());
        readable.push_back(ok);
    }
    if (damaged) {
        // Trailing positions that hold nothing are the damage itself.
        while (!stored.entries.empty() && !readable[stored.entries.size() - 1]) {
            stored.entries.pop_back();
        }
    }
    return stored;
}

std::uint32_t DirectoryList::LoadDirectories() {
    std::uint32_t count = 0;
    key_.registry().Transact([&] {
        FinishInterruptedChange();
        const auto stored = ReadStored();
        if (!stored) {
            return regerr::Success;
        }
        // The Count as it was read, returned even when it is rewritten below; 0 when nothing is
        // stored.
        count = stored->count;
        if (count > MaxLoadedEntries) {
            // Store the Count that the list box now shows.
            key_.SetDword(keys::Count, static_cast<std::uint32_t>(stored->entries.size()));
        }
        Show(stored->entries);
        return regerr::Success;
    });
    return count;
}

void DirectoryList::RefreshFromStored() {
    // An edit that changes nothing: only a pending change is finished and the stored list is
    // shown.
    Change(false, [](std::vector<WString>&) { return false; });
}

void DirectoryList::Change(bool createDirs, const std::function<bool(std::vector<WString>&)>& edit) {
    // On a registry that groups writes, the read, the edit and the writes are
    // one step for every other session too.
    key_.registry().Transact([&] {
        FinishInterruptedChange();
        if (createDirs && key_.Open(hkey::CurrentUser, keys::Settings, ReadWrite) == regerr::Success) {
            key_.CreateSubKeyWithDefault(keys::DirsName, keys::DefaultText);
        }
        // Items is read after Show, so the edit works on the stored list when one was read, and
        // otherwise on what the box already shows.
        const auto stored = ReadStored();
        if (stored) {
            Show(stored->entries);
        }
        std::vector<WString> entries = Items();
        // An edit that returns false writes nothing to the registry.
        if (!edit(entries)) {
            return regerr::Success;
        }
        Show(entries);
        // Registry failures are not reported: the list box shows the change in any case.
        if (stored || key_.Open(hkey::CurrentUser, keys::Dirs, ReadWrite) == regerr::Success) {
            // With no stored list, every entry counts as new and Count is always written.
            Store(stored ? &*stored : nullptr, entries);
        }
        return regerr::Success;
    });
}

void DirectoryList::Store(const StoredList* stored, const std::vector<WString>& entries) {
    // inPlace is set when some position held by both lists changes its text. For old A, B and new
    // B, position 0 changes and PendingDirs is written. For old A, B and new A, only Count changes
    // and one value is removed.
    const std::size_t oldSize = stored != nullptr ? stored->entries.size() : 0;
    const std::size_t newSize = entries.size();
    const std::size_t common = std::min(oldSize, newSize);
    bool inPlace = false;
    for (std::size_t i = 0; i < common && !inPlace; ++i) {
        inPlace = stored->entries[i] != entries[i];
    }
    // Entries rewritten in place pass through states that are neither list:
    // the whole new list goes first into one value, which the next change or
    // start finishes from when this one is cut short.
    if (inPlace && key_.Open(hkey::CurrentUser, keys::Settings, ReadWrite) == regerr::Success) {
        key_.SetBinary(keys::PendingDirs, EncodeList(entries));
    }
    if (key_.Open(hkey::CurrentUser, keys::Dirs, ReadWrite) != regerr::Success) {
        return;
    }
    // Values beyond the stored Count are not part of the list yet.
    for (std::size_t i = oldSize; i < newSize; ++i) {
        // Written before Count grows, so a reader never finds a Count that names a value not yet
        // written.
        key_.SetString(ToDecimal(static_cast<std::uint32_t>(i)), entries[i]);
    }
    for (std::size_t i = 0; i < common; ++i) {
        if (stored->entries[i] != entries[i]) {
            key_.SetString(ToDecimal(static_cast<std::uint32_t>(i)), entries[i]);
        }
    }
    // Written only when it changes; a damaged Count above the limit is replaced here.
    if (stored == nullptr || stored->count != newSize) {
        key_.SetDword(keys::Count, static_cast<std::uint32_t>(newSize));
    }
    // From the end down, so that what a cut-short change leaves behind is one
    // run of values from Count up, which the loop after it removes next time.
    for (std::size_t i = oldSize; i-- > newSize;) {
        key_.DeleteValue(ToDecimal(static_cast<std::uint32_t>(i)));
    }
    // Clears values left above the list by earlier changes that were cut short, stopping at the
    // first position with nothing to delete or at MaxLoadedEntries.
    for (std::size_t i = std::max(oldSize, newSize);
         i < MaxLoadedEntries && key_.DeleteValue(ToDecimal(static_cast<std::uint32_t>(i))) == regerr::Success; ++i) {
    }
    // Removed only once every step above has run; failures of single writes are not checked.
    if (inPlace && key_.Open(hkey::CurrentUser, keys::Settings, ReadWrite) == regerr::Success) {
        key_.DeleteValue(keys::PendingDirs);
    }
}

void DirectoryList::FinishInterruptedChange() {
    std::vector<std::uint8_t> data;
    if (key_.Open(hkey::CurrentUser, keys::Settings, ReadWrite) != regerr::Success ||
        key_.QueryBinary(keys::PendingDirs, &data) != regerr::Success) {
        return;
    }
    // Data that DecodeList rejects is not replayed; the value is still removed below.
    const auto entries = DecodeList(data);
    const auto stored = ReadStored();
    if (entries && (stored || key_.Open(hkey::CurrentUser, keys::Dirs, ReadWrite) == regerr::Success)) {
        // The pending list differs in place from the stored one, so Store writes PendingDirs again
        // and removes it once the list is complete.
        Store(stored ? &*stored : nullptr, *entries);
    }
    if (key_.Open(hkey::CurrentUser, keys::Settings, ReadWrite) == regerr::Success) {
        key_.DeleteValue(keys::PendingDirs);
    }
}

std::vector<WString> DirectoryList::Items() const {
    std::vector<WString> items;
    const int size = Size();
    items.reserve(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        items.push_back(At(i));
    }
    return items;
}

void DirectoryList::Show(const std::vector<WString>& entries) {
    // Compared with the box's current lines, so an unchanged list does not touch the box or the
    // selection.
    const std::vector<WString> shown = Items();
    if (shown == entries) {
        return;
    }
    const int selected = window_.ListSelection(idc::DirectoryListBox);
    // The selection is kept by its text, as line positions can shift.
    const std::optional<WString> selectedText =
        selected >= 0 ? std::optional<WString>(shown[static_cast<std::size_t>(selected)]) : std::nullopt;
    // Only the lines from the first difference on are made again.
    std::size_t same = 0;
    while (same < shown.size() && same < entries.size() && shown[same] == entries[same]) {
        ++same;
    }
    // From the end down, so that the lower positions still to be deleted keep their indexes.
    for (std::size_t i = shown.size(); i-- > same;) {
        window_.ListDelete(idc::DirectoryListBox, static_cast<int>(i));
    }
    for (std::size_t i = same; i < entries.size(); ++i) {
        window_.ListInsert(idc::DirectoryListBox, static_cast<int>(i), entries[i]);
    }
    // In the example above, the selected C at 2 is not at its hint and is found at 1; a text no
    // longer listed gives -1, which clears the selection.
    const int wanted = selectedText ? IndexOf(entries, *selectedText, selected) : -1;
    if (window_.ListSelection(idc::DirectoryListBox) != wanted) {
        window_.ListSetSelection(idc::DirectoryListBox, wanted);
    }
}

std::uint32_t DirectoryList::CreateDefaultDirectory() {
    // Counts failed steps out of five. A step skipped because its key did not open also counts, so
    // a Settings key that cannot be opened costs two.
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
    // The box shows the directory whatever the registry steps gave.
    window_.ListInsert(idc::DirectoryListBox, 0, directory);
    return failures;
}

void DirectoryList::AddDirectory() {
    const auto chosen = ui_.BrowseForFolder(&window_, u"Please select target directory:");
    // Nothing when the dialog is cancelled or returns an empty path.
    if (!chosen || chosen->empty()) {
        return;
    }
    bool listed = false;
    Change(false, [&](std::vector<WString>& entries) {
        // Compared without regard to case; a duplicate is neither shown nor stored.
        listed = std::any_of(entries.begin(), entries.end(),
                             [&](const WString& entry) { return EqualsNoCase(entry, *chosen); });
        if (!listed) {
            entries.push_back(*chosen);
        }
        return !listed;
    });
    // Asked outside the change: the registry may be held for it.
    if (listed) {
        Warn(u"Directory already listed!");
    }
}

void DirectoryList::RemoveSelectedDirectory() {
    if (Size() == 0) {
        return;
    }
    const int selected = window_.ListSelection(idc::DirectoryListBox);
    // The text is taken before Change, which may show the box again from the registry and shift
    // the line.
    const std::optional<WString> text = selected >= 0 ? std::optional<WString>(At(selected)) : std::nullopt;
    // Removing is also the rebuild that mends a missing "Dirs".
    Change(true, [&](std::vector<WString>& entries) {
        const int at = text ? IndexOf(entries, *text, selected) : -1;
        if (at >= 0) {
            entries.erase(entries.begin() + at);
        }
        // True even when the text is gone, so the list is still stored and, with createDirs, Dirs
        // is made again.
        return true;
    });
    window_.ListSetSelection(idc::DirectoryListBox, -1);
}

void DirectoryList::Move(int step) {
    const int selected = window_.ListSelection(idc::DirectoryListBox);
    // Checked against the box first, and again inside Change against the list as freshly read.
    if (selected < 0 || selected + step < 0 || selected + step >= Size()) {
        return;
    }
    const WString text = At(selected);
    int moved = -1;
    Change(false, [&](std::vector<WString>& entries) {
        // The entry is found by its text, since the stored list may differ from what the box
        // showed.
        const int at = IndexOf(entries, text, selected);
        if (at < 0 || at + step < 0 || at + step >= static_cast<int>(entries.size())) {
            return false;
        }
        std::swap(entries[static_cast<std::size_t>(at)], entries[static_cast<std::size_t>(at + step)]);
        moved = at + step;
        return true;
    });
    if (moved >= 0) {
        window_.ListSetSelection(idc::DirectoryListBox, moved); // the moved entry stays selected
    }
}

void DirectoryList::MoveDirectoryUp() {
    Move(-1);
}

void DirectoryList::MoveDirectoryDown() {
    Move(1);
}

void DirectoryList::ClearDirectories() {
    if (ui_.ShowMessage(&window_, u"Are you sure you want to remove all directories?", texts::Caption,
                        mb::IconQuestion | mb::YesNo) != answer::Yes) {
        return;
    }
    // Runs only after the user answers Yes.
    Change(false, [](std::vector<WString>& entries) {
        entries.clear();
        return true;
    });
}

void DirectoryList::OpenSelectedDirectory() {
    const int selected = window_.ListSelection(idc::DirectoryListBox);
    // With no selection, the warning says whether there is any line to choose.
    if (selected >= 0) {
        ui_.OpenPath(At(selected));
    } else if (Size() > 0) {
        Warn(u"Please select a directory to open!");
    } else {
        Warn(u"There is no directory to open!");
    }
}

void DirectoryList::Warn(const char16_t* text) {
    ui_.ShowMessage(&window_, text, texts::Caption, mb::IconWarning);
}

} // namespace zarvo
