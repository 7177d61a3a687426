#include "engine/BackgroundList.h"

#include "common/PathText.h"
#include "engine/ClassicRandom.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <ctime>
#include <type_traits>

namespace zarvo {

namespace {

constexpr std::uint64_t kPositionMask = 0xFFFFFFFFu;

// The position of the k-th set bit (k from 0) of a word that has more than k.
// Branch-light bit counting: the machine's popcount instruction cannot be
// assumed, and a library call per draw would cost more than the search.
unsigned SelectBit(std::uint64_t word, unsigned k) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    std::uint64_t counts = word - ((word >> 1) & 0x5555555555555555u);
    counts = (counts & 0x3333333333333333u) + ((counts >> 2) & 0x3333333333333333u);
    counts = (counts + (counts >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    // Byte i of sums holds the number of set bits in bytes 0 to i.
    const std::uint64_t sums = counts * ones;
    unsigned shift = 0;
    unsigned before = 0;
    while (((sums >> shift) & 0xFFu) <= k) {
        before = static_cast<unsigned>((sums >> shift) & 0xFFu);
        shift += 8;
    }
    std::uint64_t byte = (word >> shift) & 0xFFu;
    for (unsigned skip = k - before; skip != 0; --skip) {
        byte &= byte - 1;
    }
    return shift + static_cast<unsigned>(std::countr_zero(byte));
}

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
    seed_.store(0, std::memory_order_release);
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
    return !IsBuilt() && Store(prefix, name);
}

bool BackgroundList::Store(StringView prefix, StringView name) {
    if (offsets_.size() >= static_cast<std::size_t>(INT_MAX)) {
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
    // The low 32 bits of the seconds since 1970, the seed the C runtime's time() gives.
    Shuffle(static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr))));
}

void BackgroundList::Shuffle(std::uint32_t seed) {
    if (IsBuilt() || IsShuffled()) {
        return;
    }
    const auto n = static_cast<std::uint32_t>(Count());
    ClassicRandom random(seed);

    // Each pass takes the k-th of the entries not taken yet, in scan order.
    // Removing it from a list would cost n steps; here the entries still
    // there are bits of 64-entry words, each word keeps its count, and a
    // Fenwick tree over groups of 8 words finds the group of the k-th entry
    // in log(n / 512) steps. The tree is small enough to stay in the
    // processor's first cache, which is what bounds the time per draw.
    constexpr std::uint32_t kWordsPerGroup = 8;
    const std::uint32_t words = (n + 63) / 64;
    const std::uint32_t groups = (words + kWordsPerGroup - 1) / kWordsPerGroup;
    std::vector<std::uint64_t> present(words, ~std::uint64_t{0});
    std::vector<std::uint8_t> wordCounts(std::size_t{groups} * kWordsPerGroup, 0);
    std::fill_n(wordCounts.begin(), words, std::uint8_t{64});
    if (n % 64 != 0) {
        present.back() = (std::uint64_t{1} << (n % 64)) - 1;
        wordCounts[words - 1] = static_cast<std::uint8_t>(n % 64);
    }
    const std::uint32_t top = std::bit_floor(groups);
    // Padded to 2 * top so the search may look past the last group without a
    // bounds test: a padding node is larger than any k and is never taken.
    std::vector<std::uint32_t> tree(std::max<std::size_t>(2 * std::size_t{top}, std::size_t{groups} + 1), UINT32_MAX);
    tree[0] = 0;
    for (std::uint32_t g = 1; g <= groups; ++g) {
        tree[g] = 0;
    }
    for (std::uint32_t g = 1; g <= groups; ++g) {
        for (std::uint32_t w = 0; w < kWordsPerGroup; ++w) {
            tree[g] += wordCounts[(g - 1) * kWordsPerGroup + w];
        }
        const std::uint32_t parent = g + (g & (0u - g));
        if (parent <= groups) {
            tree[parent] += tree[g];
        }
    }

    // A draw is at most 32767, so while more entries remain the k-th lies
    // among the first 32768 of them: in the groups before frontier, which
    // holds at least that many. The search starts from the power of two
    // that covers frontier instead of the whole tree, saving most steps.
    std::vector<std::uint32_t> groupCounts(groups);
    for (std::uint32_t g = 0; g < groups; ++g) {
        for (std::uint32_t w = 0; w < kWordsPerGroup; ++w) {
            groupCounts[g] += wordCounts[g * kWordsPerGroup + w];
        }
    }
    constexpr std::uint32_t kDraws = ClassicRandom::kMax + 1;
    std::uint32_t frontier = 0;
    std::uint32_t beforeFrontier = 0;

    order_.clear();
    order_.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        while (beforeFrontier < kDraws && frontier < groups) {
            beforeFrontier += groupCounts[frontier++];
        }
        std::uint32_t k = static_cast<std::uint32_t>(random.Draw()) % (n - i);
        std::uint32_t group = 0;
        for (std::uint32_t step = std::bit_floor(frontier); step != 0; step >>= 1) {
            // Arithmetic instead of a branch: which way each step goes is
            // as good as random, and a mispredicted branch per step would
            // cost more than the whole step.
            const std::uint32_t inFront = tree[group + step];
            const std::uint32_t take = 0u - static_cast<std::uint32_t>(inFront <= k);
            group += step & take;
            k -= inFront & take;
        }
        // group counts the groups before the one that holds the k-th entry.
        std::uint32_t word = group * kWordsPerGroup;
        while (k >= wordCounts[word]) {
            k -= wordCounts[word];
            ++word;
        }
        const unsigned bit = SelectBit(present[word], k);
        present[word] &= ~(std::uint64_t{1} << bit);
        --wordCounts[word];
        --groupCounts[group];
        --beforeFrontier;
        order_.push_back(word * 64 + bit);
        for (std::uint32_t j = group + 1; j <= groups; j += j & (0u - j)) {
            --tree[j];
        }
    }
    seed_.store(seed, std::memory_order_release);
    shuffled_.store(true, std::memory_order_release);
}

void BackgroundList::FinishBuilding() {
    built_.store(true, std::memory_order_release);
}

std::uint64_t BackgroundList::ScanOrderHash() const {
    std::uint64_t hash = 0xCBF29CE484222325u;
    const auto mix = [&hash](std::uint64_t unit) {
        // Every byte of a path character, so UTF-16 units hash whole.
        for (std::size_t byte = 0; byte < sizeof(Char); ++byte) {
            hash = (hash ^ ((unit >> (8 * byte)) & 0xFFu)) * 0x100000001B3u;
        }
    };
    const auto count = static_cast<std::size_t>(Count());
    for (std::size_t i = 0; i < count; ++i) {
        for (const Char c : StoredPath(i)) {
            mix(static_cast<std::make_unsigned_t<Char>>(c));
        }
        // The terminator keeps "ab" + "c" apart from "a" + "bc".
        mix(0);
    }
    return hash;
}

BackgroundList::StringView BackgroundList::StoredPath(std::size_t stored) const {
    const std::uint64_t offset = offsets_[stored];
    return StringView(blocks_[offset >> 32].get() + (offset & kPositionMask));
}

std::optional<BackgroundList::StringView> BackgroundList::NativeAt(int index) const {
    if (!IsBuilt() || index < 0) {
        return std::nullopt;
    }
    std::shared_lock lock(entriesMutex_);
    if (index >= Count()) {
        return std::nullopt;
    }
    const auto i = static_cast<std::size_t>(index);
    // The characters stay where they are when the list changes: the view
    // outlives the lock.
    return StoredPath(changed_ || IsShuffled() ? order_[i] : i);
}

std::optional<BackgroundList::Entry> BackgroundList::EntryAt(int index) const {
    const auto native = NativeAt(index);
    if (!native) {
        return std::nullopt;
    }
    return Entry{index, std::filesystem::path(*native)};
}

std::optional<std::filesystem::path> BackgroundList::At(int index) const {
    auto entry = EntryAt(index);
    if (!entry) {
        return std::nullopt;
    }
    return std::move(entry->path);
}

std::optional<WString> BackgroundList::TextAt(int index) const {
    const auto native = NativeAt(index);
    if (!native) {
        return std::nullopt;
    }
    // Straight from the stored characters: a list view asks for many rows,
    // and a path object would first be split into its components.
    return NativeToText(*native);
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

std::vector<BackgroundList::Entry> BackgroundList::SetEndingAt(int last, int n) const {
    std::vector<Entry> set;
    const int count = Count();
    if (last < 0 || n < 1 || count <= 0) {
        return set;
    }
    set.reserve(static_cast<std::size_t>(n));
    for (int back = n - 1; back >= 0; --back) {
        auto entry = EntryAt(((last - back) % count + count) % count);
        if (!entry) {
            return {};
        }
        set.push_back(std::move(*entry));
    }
    return set;
}

std::vector<BackgroundList::Entry> BackgroundList::MoveSetLocked(int last, int n) {
    auto set = SetEndingAt(last, n);
    if (!set.empty()) {
        currentIndex_ = set.back().index;
    }
    return set;
}

std::vector<BackgroundList::Entry> BackgroundList::CurrentSet(int n) const {
    if (!IsBuilt()) {
        return {};
    }
    std::lock_guard lock(positionMutex_);
    return SetEndingAt(currentIndex_, n);
}

int BackgroundList::NextSetEndLocked(int n) const {
    // Read again under the lock: a change may have emptied the list since.
    const int count = Count();
    if (count <= 0) {
        return -1;
    }
    return currentIndex_ < 0 ? (n - 1) % count : (currentIndex_ % count + n % count) % count;
}

std::vector<BackgroundList::Entry> BackgroundList::NextSet(int n) {
    if (!IsBuilt() || n < 1 || Count() <= 0) {
        return {};
    }
    std::lock_guard lock(positionMutex_);
    return MoveSetLocked(NextSetEndLocked(n), n);
}

std::vector<BackgroundList::Entry> BackgroundList::PeekNextSet(int n) const {
    if (!IsBuilt() || n < 1 || Count() <= 0) {
        return {};
    }
    std::lock_guard lock(positionMutex_);
    return SetEndingAt(NextSetEndLocked(n), n);
}

std::vector<BackgroundList::Entry> BackgroundList::SetFrom(int index, int n) {
    if (!IsBuilt() || n < 1 || index < 0 || index >= Count()) {
        return {};
    }
    std::lock_guard lock(positionMutex_);
    const int count = Count();
    return index < count ? MoveSetLocked((index + (n - 1) % count) % count, n) : std::vector<Entry>{};
}

std::vector<BackgroundList::Entry> BackgroundList::PreviousSet(int n) {
    if (!IsBuilt() || n < 1 || Count() <= 0) {
        return {};
    }
    std::lock_guard lock(positionMutex_);
    const int count = Count();
    if (count <= 0) {
        return {};
    }
    return MoveSetLocked(currentIndex_ < 0 ? count - 1 : ((currentIndex_ - n) % count + count) % count, n);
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
    if (!IsBuilt()) {
        return false;
    }
    std::lock_guard lock(positionMutex_);
    if (index < -1 || index >= Count()) {
        return false;
    }
    currentIndex_ = index;
    return true;
}

std::optional<BackgroundList::Entry> BackgroundList::NextAfter(int index) {
    if (!IsBuilt()) {
        return std::nullopt;
    }
    std::lock_guard lock(positionMutex_);
    if (index < -1 || index >= Count()) {
        return std::nullopt;
    }
    currentIndex_ = index;
    const int next = currentIndex_ + 1;
    return MoveLocked(next >= Count() ? 0 : next);
}

std::size_t BackgroundList::MemoryUsage() const {
    std::shared_lock lock(entriesMutex_);
    return blockCharsTotal_ * sizeof(Char) + blocks_.capacity() * sizeof(blocks_[0]) +
           offsets_.capacity() * sizeof(offsets_[0]) + order_.capacity() * sizeof(order_[0]) +
           slots_.capacity() * sizeof(slots_[0]);
}

} // namespace zarvo
