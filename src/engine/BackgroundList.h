#pragma once

#include "common/Text.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <shared_mutex>
#include <string_view>
#include <vector>

namespace zarvo {

// The image paths of one scan in playing order, with the current position.
//
// One thread builds the list (Clear, Append, UpdateCount, Shuffle) while any
// thread may RequestCancel. FinishBuilding hands it over: from then on the
// paths and the order are fixed, and any thread may read them and move the
// position. Before the hand-over every read answers empty and the position
// stays at -1, so a Next pressed during the scan neither moves the position
// nor reads a half-built list; after it the building calls do nothing.
//
// After the hand-over the list can still change: Add and Remove take the
// pictures that arrive in or leave the watched folders, as one step each
// against every reader, moving the position along with its background.
//
// A million paths cost milliseconds: the paths sit in large blocks of native
// path characters (lossless, whatever the bytes of a Linux name), each entry
// is one offset into them, and the shuffled order is an index permutation.
// A removed path keeps its characters (a reader may still hold them); a path
// index for Add and Remove is made only with the first change.
class BackgroundList {
public:
    using Char = std::filesystem::path::value_type;
    using StringView = std::basic_string_view<Char>;

    // A position and the path read at it in the same indivisible step.
    struct Entry {
        int index = -1;
        std::filesystem::path path;

        WString Text() const;
        WString FileName() const;
    };

    BackgroundList() = default;
    BackgroundList(const BackgroundList&) = delete;
    BackgroundList& operator=(const BackgroundList&) = delete;

    // ---- Building (the scan's thread, before FinishBuilding) ----

    // Back to the freshly made state; only the cancel request survives.
    void Clear();
    // Adds prefix + name after the last path; the scan passes its directory
    // (with the separator) and the entry name, so no full path is built for
    // files that are passed over. False when the list cannot take more.
    bool Append(StringView prefix, StringView name);
    bool Append(const std::filesystem::path& path);
    // Makes every path appended so far part of the list. The scan calls it
    // each time a directory has been enumerated to its end, so paths of a
    // directory whose scan was cancelled are not played.
    void UpdateCount();
    // Puts the first Count() paths into the order the classic C runtime's
    // generator gives for this seed; the seed is the current time in whole
    // seconds unless given. Does nothing once shuffled.
    void Shuffle();
    void Shuffle(std::uint32_t seed);
    void FinishBuilding();
    // What a later scan compares to tell whether it found the same paths in
    // the same order: a 64-bit FNV-1a hash of the first Count() paths in scan
    // order, whatever the playing order. The building thread, or after the
    // hand-over.
    std::uint64_t ScanOrderHash() const;

    // ---- Any thread ----

    void RequestCancel() noexcept { cancelRequested_.store(true, std::memory_order_relaxed); }
    bool IsCancelRequested() const noexcept { return cancelRequested_.load(std::memory_order_relaxed); }
    // The number of backgrounds: paths appended up to the last UpdateCount.
    int Count() const noexcept { return count_.load(std::memory_order_acquire); }
    bool IsShuffled() const noexcept { return shuffled_.load(std::memory_order_acquire); }
    bool IsBuilt() const noexcept { return built_.load(std::memory_order_acquire); }
    // The seed of the shuffle; 0 until shuffled.
    std::uint32_t Seed() const noexcept { return seed_.load(std::memory_order_acquire); }

    // ---- After FinishBuilding; empty before it and for indexes outside 0 to Count() - 1 ----

    // The path at this place of the playing order; does not move the position.
    std::optional<std::filesystem::path> At(int index) const;
    std::optional<WString> TextAt(int index) const;
    // The stored characters themselves, without a copy; valid while the list lives.
    std::optional<StringView> NativeAt(int index) const;

    // After the last background comes the first again, before the first the
    // last. Previous with no current background yet gives the last one.
    std::optional<Entry> Next();
    std::optional<Entry> Previous();
    // Empty until the first Next.
    std::optional<Entry> Current() const;
    // -1 until the first Next.
    int CurrentIndex() const;
    // Takes -1 to Count() - 1; anything else is refused and changes nothing.
    bool SetCurrentIndex(int index);
    // SetCurrentIndex(index) and Next as one step, so no other move can come
    // between them; with index i - 1 this makes entry i current.
    std::optional<Entry> NextAfter(int index);

    // ---- Sets: a background for each of n screens (n from 1) ----
    //
    // A set ends at the position: entries current - n + 1 to current, the
    // first screen's first, coming round from the last to the first again,
    // so fewer backgrounds than screens repeat in order. Empty before the
    // first move, and after n = 1 they are the moves above.

    std::vector<Entry> CurrentSet(int n) const;
    // The position moves on by n (with none yet, to the end of the first set).
    std::vector<Entry> NextSet(int n);
    // The position moves back by n (with none yet, to the last background).
    std::vector<Entry> PreviousSet(int n);
    // The set that begins at index, the position moving to its end, as one
    // step (NextAfter for sets).
    std::vector<Entry> SetFrom(int index, int n);
    // The set NextSet(n) would give now, the position left where it is.
    std::vector<Entry> PeekNextSet(int n) const;

    // ---- Changes after FinishBuilding (refused before it) ----

    // Adds each path not in the list yet. By name each goes after the last
    // background; shuffled, each takes a random place after the current one,
    // so it comes up in this round. Answers how many were added.
    int Add(const std::vector<std::filesystem::path>& paths);
    // Removes each path, and every path under it when it names a folder. The
    // position stays on its background, or when that one goes, on the one
    // before it, so that Next goes on where the order was. Answers how many
    // left the list.
    int Remove(const std::vector<std::filesystem::path>& paths);
    bool Contains(const std::filesystem::path& path) const;
    // The paths in the list that lie in folder: its own files, and with
    // subtree those of its sub-folders too.
    std::vector<std::filesystem::path> Under(const std::filesystem::path& folder, bool subtree) const;

    // Heap bytes held for the paths and the order (the object itself aside).
    std::size_t MemoryUsage() const;
    // Paths appended, counted or not (building thread, or after the hand-over).
    std::size_t AppendedCount() const { return offsets_.size(); }

private:
    static constexpr std::size_t kBlockChars = std::size_t{1} << 18;

    bool Reserve(std::size_t chars);
    // Copies the characters into the blocks; false when they cannot take them.
    bool Store(StringView prefix, StringView name);
    StringView StoredPath(std::size_t stored) const;
    // The first change: the order as indexes and the path index, from the
    // paths in play. Under the exclusive lock.
    void BeginChanges();
    std::optional<std::uint32_t> FindLocked(StringView path) const;
    // Marks every entry of the path; false when there is none.
    bool MarkLocked(StringView path, std::vector<bool>& marks) const;
    void IndexLocked(std::uint32_t stored);
    void UnindexLocked(StringView path);
    std::vector<std::uint32_t> PlacesForAdded(std::size_t added);
    std::optional<Entry> EntryAt(int index) const;
    std::optional<Entry> MoveLocked(int index);
    std::vector<Entry> SetEndingAt(int last, int n) const;
    std::vector<Entry> MoveSetLocked(int last, int n);
    int NextSetEndLocked(int n) const;

    // Each path ends with a terminating zero. An offset is the block number
    // in its upper 32 bits and the position in the block in its lower ones.
    std::vector<std::unique_ptr<Char[]>> blocks_;
    std::size_t blockCapacity_ = 0;
    std::size_t blockUsed_ = 0;
    std::size_t blockCharsTotal_ = 0;
    std::vector<std::uint64_t> offsets_;
    // Shuffled or changed: the playing order as indexes into offsets_.
    std::vector<std::uint32_t> order_;
    // Once changed, order_ holds the order whether shuffled or not; offsets_
    // then also holds removed paths, which order_ leaves out.
    bool changed_ = false;
    // Open addressing over offsets_ by path, made with the first change.
    std::vector<std::uint32_t> slots_;
    std::size_t slotsUsed_ = 0;
    std::mt19937 placeRandom_;
    // The order and the paths against the changes after the hand-over;
    // taken after positionMutex_ where both are held.
    mutable std::shared_mutex entriesMutex_;

    std::atomic<int> count_{0};
    std::atomic<bool> shuffled_{false};
    std::atomic<std::uint32_t> seed_{0};
    std::atomic<bool> built_{false};
    std::atomic<bool> cancelRequested_{false};

    mutable std::mutex positionMutex_;
    int currentIndex_ = -1;
};

} // namespace zarvo
