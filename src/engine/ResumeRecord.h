#pragma once

#include "engine/BackgroundList.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

class FileOps;

// Where the change stopped: the picture last shown and the order it was
// shown in. With the Resume setting on, every picture shown is recorded, and
// the next Start (after a Stop, a restart or a new login) goes on with the
// picture after it.
struct ResumePoint {
    // The Sort setting the order came from: 0 by name, 1 shuffled.
    std::uint32_t sort = 0;
    // The shuffle's seed; 0 by name.
    std::uint32_t seed = 0;
    // The scan that made the order: how many paths, and their hash in scan
    // order (BackgroundList::ScanOrderHash).
    std::uint32_t count = 0;
    std::uint64_t hash = 0;
    // The picture shown: its place in the playing order and its path.
    std::uint32_t index = 0;
    std::filesystem::path path;

    bool operator==(const ResumePoint&) const = default;
};

// The record is state of the program's own, not a setting: a file in its
// state folder, never in the registry nor exported. It is one small text
// file, UTF-8, lines ending in a line feed:
//
//   zarvo-resume 1
//   sort <0 or 1>
//   seed <decimal>
//   count <decimal, at least 1>
//   hash <16 lowercase hexadecimal digits>
//   index <decimal, below count>
//   path <the path, to the end of the file, no line feed after it>
//
// It is read strictly: anything else (a line missing, out of order or out of
// range, a sign, a space too many) is no record, and the Start goes as if
// there were none.
class ResumeRecord {
public:
    static constexpr char FileName[] = "resume";

    // folder answers the state folder at each use (empty: none to be had).
    ResumeRecord(FileOps& files, std::function<std::filesystem::path()> folder);

    std::optional<ResumePoint> Load() const;
    // Replaces the record in one step; false when it could not be written.
    bool Save(const ResumePoint& point) const;
    // The record is gone afterwards (a missing one is no failure).
    bool Remove() const;

    static std::string Format(const ResumePoint& point);
    static std::optional<ResumePoint> Parse(std::string_view text);

    // The recorded shuffle's seed when a new scan found the same paths in the
    // same order (count and hash in scan order), so that shuffling with it
    // gives the recorded order again; empty otherwise: a new shuffle.
    static std::optional<std::uint32_t> SeedToKeep(const std::optional<ResumePoint>& point, int count,
                                                   std::uint64_t scanOrderHash);
    // The index in list (settled, with scanOrderHash its ScanOrderHash) of
    // the picture a Start shows first, going on from point:
    // - none, or a record that does not fit: 0, the start as without one;
    // - shuffled: the place after the recorded one when the list was
    //   shuffled with SeedToKeep's seed, so in the recorded order; else 0;
    // - by name: the place after the recorded path, found again; when that
    //   picture is gone, the place it had, which is where the pictures after
    //   it moved up to (0 past the end, as Next goes round). That is exact
    //   when nothing but that picture changed; otherwise a fair guess.
    static int FirstIndex(const BackgroundList& list, std::uint64_t scanOrderHash,
                          const std::optional<ResumePoint>& point);

private:
    std::filesystem::path File() const;

    FileOps& files_;
    std::function<std::filesystem::path()> folder_;
};

} // namespace zarvo
