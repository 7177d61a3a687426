#include "engine/BackgroundList.h"

#include "common/PathText.h"
#include "engine/ClassicRandom.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <ctime>

namespace zarvo {

namespace {

constexpr std::uint64_t kPositionMask = 0xFFFFFFFFu;

} // namespace

WString BackgroundList::Entry::Text() const {
    return PathToText(path);
}

WString BackgroundList::Entry::FileName() const {
    return FileNameOf(Text());
}

void BackgroundList::Clear() {
    if (IsBuilt()) {
        return;
    }
    blocks_.clear();
    blocks_.shrink_to_fit();
    blockCapacity_ = 0;
    blockUsed_ = 0;
    blockCharsTotal_ = 0;
    offsets_.clear();
    offsets_.shrink_to_fit();
    order_.clear();
    order_.shrink_to_fit();
    count_.store(0, std::memory_order_release);
    shuffled_.store(false, std::memory_order_release);
}

bool BackgroundList::Reserve(std::size_t chars) {
    if (blockCapacity_ - blockUsed_ >= chars) {
        return true;
    }
    // A block is addressed by 32 bits on either side of an offset.
    if (chars > kPositionMask || blocks_.size() >= kPositionMask) {
        return false;
    }
    // Blocks rather than one growing buffer: no copy on growth and no
    // doubling slack, so the paths cost their own size plus a sliver.
    const std::size_t size = std::max(kBlockChars, chars);
    blocks_.push_back(std::make_unique_for_overwrite<Char[]>(size));
    blockCapacity_ = size;
    blockUsed_ = 0;
    blockCharsTotal_ += size;
    return true;
}

bool BackgroundList::Append(StringView prefix, StringView name) {
    if (IsBuilt() || offsets_.size() >= static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    // A path is read back up to its terminating zero, so one that holds a
    // zero would come back cut short.
    if (prefix.find(Char{}) != StringView::npos || name.find(Char{}) != StringView::npos) {
        return false;
    }
    const std::size_t length = prefix.size() + name.size();
    if (!Reserve(length + 1)) {
        return false;
    }
    Char* out = blocks_.back().get() + blockUsed_;
    if (!prefix.empty()) {
        std::memcpy(out, prefix.data(), prefix.size() * sizeof(Char));
    }
    if (!name.empty()) {
        std::memcpy(out + prefix.size(), name.data(), name.size() * sizeof(Char));
    }
    out[length] = Char{};
    offsets_.push_back((static_cast<std::uint64_t>(blocks_.size() - 1) << 32) | blockUsed_);
    blockUsed_ += length + 1;
    return true;
}

bool BackgroundList::Append(const std::filesystem::path& path) {
    return Append(StringView(path.native()), {});
}

void BackgroundList::UpdateCount() {
    if (IsBuilt()) {
        return;
    }
    count_.store(static_cast<int>(offsets_.size()), std::memory_order_release);
}

void BackgroundList::Shuffle() {
    // The low 32 bits of the seconds since 1970, as the original seeds.
    Shuffle(static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr))));
}

void BackgroundList::Shuffle(std::uint32_t seed) {
    if (IsBuilt() || IsShuffled()) {
        return;
    }
    const auto n = static_cast<std::uint32_t>(Count());
    ClassicRandom random(seed);

    // Each pass takes the k-th of the entries not taken yet, in scan order.
    // A Fenwick tree over "still there" marks finds it in log n steps, where
    // removing from a list would cost n.
    std::vector<std::uint32_t> tree(static_cast<std::size_t>(n) + 1);
    for (std::uint32_t i = 1; i <= n; ++i) {
        tree[i] = i & (0u - i);
    }
    const std::uint32_t top = std::bit_floor(n);

    order_.clear();
    order_.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t k = static_cast<std::uint32_t>(random.Draw()) % (n - i);
        std::uint32_t pos = 0;
        for (std::uint32_t step = top; step != 0; step >>= 1) {
            const std::uint32_t next = pos + step;
            if (next <= n && tree[next] <= k) {
                pos = next;
                k -= tree[next];
            }
        }
        // pos entries lie before the chosen one, so pos is its 0-based index.
        order_.push_back(pos);
        for (std::uint32_t j = pos + 1; j <= n; j += j & (0u - j)) {
            --tree[j];
        }
    }
    shuffled_.store(true, std::memory_order_release);
}

void BackgroundList::FinishBuilding() {
    built_.store(true, std::memory_order_release);
}

BackgroundList::StringView BackgroundList::StoredPath(std::size_t stored) const {
    const std::uint64_t offset = offsets_[stored];
    return StringView(blocks_[offset >> 32].get() + (offset & kPositionMask));
}

std::optional<BackgroundList::Entry> BackgroundList::EntryAt(int index) const {
    if (!IsBuilt() || index < 0 || index >= Count()) {
        return std::nullopt;
    }
    const auto i = static_cast<std::size_t>(index);
    const std::size_t stored = IsShuffled() ? order_[i] : i;
    return Entry{index, std::filesystem::path(StoredPath(stored))};
}

std::optional<std::filesystem::path> BackgroundList::At(int index) const {
    auto entry = EntryAt(index);
    if (!entry) {
        return std::nullopt;
    }
    return std::move(entry->path);
}

std::optional<WString> BackgroundList::TextAt(int index) const {
    const auto entry = EntryAt(index);
    if (!entry) {
        return std::nullopt;
    }
    return entry->Text();
}

std::optional<BackgroundList::Entry> BackgroundList::MoveLocked(int index) {
    auto entry = EntryAt(index);
    if (entry) {
        currentIndex_ = index;
    }
    return entry;
}

std::optional<BackgroundList::Entry> BackgroundList::Next() {
    if (!IsBuilt()) {
        return std::nullopt;
    }
    std::lock_guard lock(positionMutex_);
    const int next = currentIndex_ + 1;
    return MoveLocked(next >= Count() ? 0 : next);
}

std::optional<BackgroundList::Entry> BackgroundList::Previous() {
    if (!IsBuilt()) {
        return std::nullopt;
    }
    std::lock_guard lock(positionMutex_);
    return MoveLocked(currentIndex_ <= 0 ? Count() - 1 : currentIndex_ - 1);
}

std::optional<BackgroundList::Entry> BackgroundList::Current() const {
    if (!IsBuilt()) {
        return std::nullopt;
    }
    std::lock_guard lock(positionMutex_);
    return EntryAt(currentIndex_);
}

int BackgroundList::CurrentIndex() const {
    std::lock_guard lock(positionMutex_);
    return currentIndex_;
}

bool BackgroundList::SetCurrentIndex(int index) {
    if (!IsBuilt() || index < -1 || index >= Count()) {
        return false;
    }
    std::lock_guard lock(positionMutex_);
    currentIndex_ = index;
    return true;
}

std::optional<BackgroundList::Entry> BackgroundList::NextAfter(int index) {
    if (!IsBuilt() || index < -1 || index >= Count()) {
        return std::nullopt;
    }
    std::lock_guard lock(positionMutex_);
    currentIndex_ = index;
    const int next = currentIndex_ + 1;
    return MoveLocked(next >= Count() ? 0 : next);
}

std::size_t BackgroundList::MemoryUsage() const {
    return blockCharsTotal_ * sizeof(Char) + blocks_.capacity() * sizeof(blocks_[0]) +
           offsets_.capacity() * sizeof(offsets_[0]) + order_.capacity() * sizeof(order_[0]);
}

} // namespace zarvo
