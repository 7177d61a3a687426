// The changes of a handed-over list: pictures that arrive in or leave the
// watched folders while the change runs.
#include "engine/BackgroundList.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <functional>
#include <numeric>
#include <unordered_set>
#include <utility>

namespace zarvo {

namespace {

constexpr std::uint32_t kEmptySlot = UINT32_MAX;
constexpr std::uint32_t kRemovedSlot = UINT32_MAX - 1;

std::size_t HashOf(BackgroundList::StringView path) {
    return std::hash<BackgroundList::StringView>()(path);
}

BackgroundList::StringView Native(const std::filesystem::path& path) {
    return BackgroundList::StringView(path.native());
}

// The folder's path with one separator at its end, as the paths under it begin.
std::filesystem::path::string_type FolderPrefix(const std::filesystem::path& folder) {
    auto prefix = folder.native();
    if (prefix.empty() || prefix.back() != std::filesystem::path::preferred_separator) {
        prefix += std::filesystem::path::preferred_separator;
    }
    return prefix;
}

} // namespace

void BackgroundList::BeginChanges() {
    if (changed_) {
        return;
    }
    if (!IsShuffled()) {
        order_.resize(static_cast<std::size_t>(Count()));
        std::iota(order_.begin(), order_.end(), 0u);
    }
    // Half full at most, so a probe ends soon; rebuilt when removals leave
    // too many marks behind.
    slots_.assign(std::max<std::size_t>(64, std::bit_ceil(order_.size() * 2 + 1)), kEmptySlot);
    slotsUsed_ = 0;
    for (const std::uint32_t stored : order_) {
        IndexLocked(stored);
    }
    placeRandom_.seed(Seed() ^ static_cast<std::uint32_t>(order_.size()));
    changed_ = true;
}

std::optional<std::uint32_t> BackgroundList::FindLocked(StringView path) const {
    if (slots_.empty()) {
        return std::nullopt;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = HashOf(path) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t stored = slots_[slot];
        if (stored == kEmptySlot) {
            return std::nullopt;
        }
        if (stored != kRemovedSlot && StoredPath(stored) == path) {
            return stored;
        }
    }
}

bool BackgroundList::MarkLocked(StringView path, std::vector<bool>& marks) const {
    // Folders listed inside one another may have put a path in twice: every
    // entry of it is marked.
    bool found = false;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = HashOf(path) & mask; slots_[slot] != kEmptySlot; slot = (slot + 1) & mask) {
        if (slots_[slot] != kRemovedSlot && StoredPath(slots_[slot]) == path) {
            marks[slots_[slot]] = true;
            found = true;
        }
    }
    return found;
}

void BackgroundList::IndexLocked(std::uint32_t stored) {
    if ((slotsUsed_ + 1) * 2 > slots_.size()) {
        // Grown, and cleared of removal marks, by indexing the order afresh.
        slots_.assign(slots_.size() * 2, kEmptySlot);
        slotsUsed_ = 0;
        for (const std::uint32_t kept : order_) {
            if (kept != stored) {
                IndexLocked(kept);
            }
        }
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = HashOf(StoredPath(stored)) & mask;
    while (slots_[slot] != kEmptySlot) {
        slot = (slot + 1) & mask;
    }
    slots_[slot] = stored;
    ++slotsUsed_;
}

void BackgroundList::UnindexLocked(StringView path) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = HashOf(path) & mask; slots_[slot] != kEmptySlot; slot = (slot + 1) & mask) {
        if (slots_[slot] != kRemovedSlot && StoredPath(slots_[slot]) == path) {
            // Marked rather than emptied, so later probes still pass it; it
            // counts as used until the next rebuild.
            slots_[slot] = kRemovedSlot;
            return;
        }
    }
}

std::vector<std::uint32_t> BackgroundList::PlacesForAdded(std::size_t added) {
    // Each new background goes before one of the entries after the current
    // one, or at the end; the same place for several keeps their own random
    // order.
    const auto first = static_cast<std::uint32_t>(currentIndex_ + 1);
    const auto last = static_cast<std::uint32_t>(order_.size());
    std::uniform_int_distribution<std::uint32_t> place(first, last);
    std::vector<std::uint32_t> places(added);
    for (auto& at : places) {
        at = place(placeRandom_);
    }
    std::sort(places.begin(), places.end());
    return places;
}

int BackgroundList::Add(const std::vector<std::filesystem::path>& paths) {
    if (!IsBuilt()) {
        return 0;
    }
    std::lock_guard position(positionMutex_);
    std::unique_lock lock(entriesMutex_);
    BeginChanges();
    // The new ones wait at the end of the order while they are indexed, so
    // that the same path twice in one call is added once and a growing index
    // keeps them; they take their places below.
    const std::size_t before = order_.size();
    for (const auto& path : paths) {
        const StringView native = Native(path);
        if (native.empty() || FindLocked(native) || order_.size() >= static_cast<std::size_t>(INT_MAX)) {
            continue;
        }
        if (!Store(native, {})) {
            continue;
        }
        const auto stored = static_cast<std::uint32_t>(offsets_.size() - 1);
        order_.push_back(stored);
        IndexLocked(stored);
    }
    std::vector<std::uint32_t> added(order_.begin() + static_cast<std::ptrdiff_t>(before), order_.end());
    if (added.empty()) {
        return 0;
    }
    order_.resize(before);
    if (IsShuffled()) {
        std::shuffle(added.begin(), added.end(), placeRandom_);
        const std::vector<std::uint32_t> places = PlacesForAdded(added.size());
        std::vector<std::uint32_t> merged;
        merged.reserve(order_.size() + added.size());
        std::size_t next = 0;
        for (std::uint32_t i = 0; i <= order_.size(); ++i) {
            while (next < places.size() && places[next] == i) {
                merged.push_back(added[next++]);
            }
            if (i < order_.size()) {
                merged.push_back(order_[i]);
            }
        }
        order_ = std::move(merged);
    } else {
        order_.insert(order_.end(), added.begin(), added.end());
    }
    count_.store(static_cast<int>(order_.size()), std::memory_order_release);
    return static_cast<int>(added.size());
}

int BackgroundList::Remove(const std::vector<std::filesystem::path>& paths) {
    if (!IsBuilt() || paths.empty()) {
        return 0;
    }
    std::lock_guard position(positionMutex_);
    std::unique_lock lock(entriesMutex_);
    BeginChanges();
    std::vector<bool> leaving(offsets_.size(), false);
    // A path that names no background may have been a folder: those are
    // looked for along every background's own folders, in one pass.
    std::unordered_set<StringView> folders;
    for (const auto& path : paths) {
        if (MarkLocked(Native(path), leaving)) {
            continue;
        }
        if (StringView folder = Native(path); !folder.empty()) {
            if (folder.size() > 1 && folder.back() == std::filesystem::path::preferred_separator) {
                folder.remove_suffix(1);
            }
            folders.insert(folder);
        }
    }
    if (!folders.empty()) {
        for (const std::uint32_t stored : order_) {
            const StringView path = StoredPath(stored);
            for (std::size_t end = path.find(std::filesystem::path::preferred_separator, 1);
                 end != StringView::npos && !leaving[stored];
                 end = path.find(std::filesystem::path::preferred_separator, end + 1)) {
                leaving[stored] = folders.contains(path.substr(0, end));
            }
        }
    }
    std::vector<std::uint32_t> kept;
    kept.reserve(order_.size());
    int keptBeforeCurrent = 0;
    bool currentLeaves = false;
    for (std::size_t i = 0; i < order_.size(); ++i) {
        const std::uint32_t stored = order_[i];
        const bool beforeCurrent = static_cast<int>(i) < currentIndex_;
        if (leaving[stored]) {
            currentLeaves = currentLeaves || static_cast<int>(i) == currentIndex_;
            UnindexLocked(StoredPath(stored));
        } else {
            kept.push_back(stored);
            keptBeforeCurrent += beforeCurrent ? 1 : 0;
        }
    }
    const auto removed = static_cast<int>(order_.size() - kept.size());
    if (removed == 0) {
        return 0;
    }
    if (currentIndex_ >= 0) {
        currentIndex_ = currentLeaves ? keptBeforeCurrent - 1 : keptBeforeCurrent;
    }
    order_ = std::move(kept);
    count_.store(static_cast<int>(order_.size()), std::memory_order_release);
    return removed;
}

bool BackgroundList::Contains(const std::filesystem::path& path) const {
    if (!IsBuilt()) {
        return false;
    }
    std::shared_lock lock(entriesMutex_);
    if (changed_) {
        return FindLocked(Native(path)).has_value();
    }
    const StringView wanted = Native(path);
    const auto count = static_cast<std::size_t>(Count());
    for (std::size_t i = 0; i < count; ++i) {
        if (StoredPath(i) == wanted) {
            return true;
        }
    }
    return false;
}

std::vector<std::filesystem::path> BackgroundList::Under(const std::filesystem::path& folder, bool subtree) const {
    std::vector<std::filesystem::path> found;
    if (!IsBuilt()) {
        return found;
    }
    const auto prefix = FolderPrefix(folder);
    std::shared_lock lock(entriesMutex_);
    const auto count = static_cast<std::size_t>(Count());
    for (std::size_t i = 0; i < count; ++i) {
        const StringView path = StoredPath(changed_ || IsShuffled() ? order_[i] : i);
        if (path.size() > prefix.size() && path.starts_with(prefix) &&
            (subtree || path.find(std::filesystem::path::preferred_separator, prefix.size()) == StringView::npos)) {
            found.emplace_back(path);
        }
    }
    return found;
}

} // namespace zarvo
