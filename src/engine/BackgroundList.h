#pragma once

#include "common/Text.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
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
// A million paths cost milliseconds: the paths sit in large blocks of native
// path characters (lossless, whatever the bytes of a Linux name), each entry
// is one offset into them, and the shuffled order is an index permutation.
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

    // Heap bytes held for the paths and the order (the object itself aside).
    std::size_t MemoryUsage() const;
    // Paths appended, counted or not (building thread, or after the hand-over).
    std::size_t AppendedCount() const { return offsets_.size(); }

private:
    static constexpr std::size_t kBlockChars = std::size_t{1} << 18;

    bool Reserve(std::size_t chars);
    StringView StoredPath(std::size_t stored) const;
    std::optional<Entry> EntryAt(int index) const;
    std::optional<Entry> MoveLocked(int index);

    // Each path ends with a terminating zero. An offset is the block number
    // in its upper 32 bits and the position in the block in its lower ones.
    std::vector<std::unique_ptr<Char[]>> blocks_;
    std::size_t blockCapacity_ = 0;
    std::size_t blockUsed_ = 0;
    std::size_t blockCharsTotal_ = 0;
    std::vector<std::uint64_t> offsets_;
    // Shuffled: the playing order as indexes into offsets_.
    std::vector<std::uint32_t> order_;

    std::atomic<int> count_{0};
    std::atomic<bool> shuffled_{false};
    std::atomic<std::uint32_t> seed_{0};
    std::atomic<bool> built_{false};
    std::atomic<bool> cancelRequested_{false};

    mutable std::mutex positionMutex_;
    int currentIndex_ = -1;
};

} // namespace zarvo
