/*
 * Reads, writes and checks the resume record, and picks from it the picture a Start shows first.
 * Load and Save find the file through the folder callback at each call, so an empty folder makes
 * Load find nothing and Save fail. Format writes the lines in the order Parse demands. Parse takes
 * them one by one from the front of the text, and the path is whatever remains. SeedToKeep and
 * FirstIndex judge a parsed point against a freshly scanned list.
 */
#include "engine/ResumeRecord.h"

#include "common/PathText.h"
#include "platform/FileOps.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace zarvo {

namespace {

constexpr std::string_view kHeader = "zarvo-resume 1\n";
// Far more than any path needs: a larger file is no record of ours.
constexpr std::uintmax_t kMaxBytes = 64 * 1024;

// Takes "<name> <value>\n" from the front of text; the value, or empty when
// the line is not that.
std::optional<std::string_view> TakeLine(std::string_view& text, std::string_view name) {
    // A name that matches only as the start of a longer word, such as "sorted" for "sort", fails
    // the test for the space after it.
    if (text.size() <= name.size() || text.compare(0, name.size(), name) != 0 || text[name.size()] != ' ') {
        return std::nullopt;
    }
    const auto end = text.find('\n', name.size() + 1);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    // From "count 12\n" with name "count", the value is "12", and text then starts at the next
    // line.
    const std::string_view value = text.substr(name.size() + 1, end - name.size() - 1);
    text.remove_prefix(end + 1);
    return value;
}

// Digits only, the whole value, within the type.
template <typename Number> std::optional<Number> ParseNumber(std::string_view value, int base = 10) {
    if (value.empty() || value.front() == '+' || value.front() == '-') {
        return std::nullopt;
    }
    Number number{};
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number, base);
    // Trailing characters, as in "12x", or a value too large for Number, such as 4294967296 for a
    // 32-bit count, make the value no number.
    if (error != std::errc() || end != value.data() + value.size()) {
        return std::nullopt;
    }
    return number;
}

template <typename Number> std::optional<Number> TakeNumber(std::string_view& text, std::string_view name) {
    const auto value = TakeLine(text, name);
    return value ? ParseNumber<Number>(*value) : std::nullopt;
}

std::string Hex16(std::uint64_t value) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Fills from the last digit, four bits per step, so 255 gives fourteen zeros and then "ff".
    for (int i = 15; i >= 0; --i, value >>= 4) {
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xFu];
    }
    return text;
}

} // namespace

ResumeRecord::ResumeRecord(FileOps& files, std::function<std::filesystem::path()> folder)
    : files_(files), folder_(std::move(folder)) {}

std::filesystem::path ResumeRecord::File() const {
    const std::filesystem::path folder = folder_ ? folder_() : std::filesystem::path();
    return folder.empty() ? folder : folder / FileName;
}

std::optional<ResumePoint> ResumeRecord::Load() const {
    const std::filesystem::path file = File();
    std::error_code error;
    // An error from either query also counts as no record; file_size's error result is the largest
    // value, which is above the limit anyway.
    if (file.empty() || !std::filesystem::is_regular_file(file, error) ||
        std::filesystem::file_size(file, error) > kMaxBytes || error) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Parse(text);
}

bool ResumeRecord::Save(const ResumePoint& point) const {
    const std::filesystem::path file = File();
    return !file.empty() && files_.ReplaceStateFile(file, Format(point));
}

bool ResumeRecord::Remove() const {
    const std::filesystem::path file = File();
    std::error_code error;
    std::filesystem::remove(file, error);
    // Removing a missing file reports no error, and with no folder there is no record to remove,
    // so both count as success.
    return file.empty() || !error;
}

std::string ResumeRecord::Format(const ResumePoint& point) {
    std::string text(kHeader);
    text += "sort " + std::to_string(point.sort) + '\n';
    text += "seed " + std::to_string(point.seed) + '\n';
    text += "count " + std::to_string(point.count) + '\n';
    text += "hash " + Hex16(point.hash) + '\n';
    text += "index " + std::to_string(point.index) + '\n';
    text += "path " + ToUtf8(PathToText(point.path));
    return text;
}

std::optional<ResumePoint> ResumeRecord::Parse(std::string_view text) {
    if (text.compare(0, kHeader.size(), kHeader) != 0) {
        return std::nullopt;
    }
    text.remove_prefix(kHeader.size());
    ResumePoint point;
    const auto sort = TakeNumber<std::uint32_t>(text, "sort");
    const auto seed = TakeNumber<std::uint32_t>(text, "seed");
    const auto count = TakeNumber<std::uint32_t>(text, "count");
    const auto hashText = TakeLine(text, "hash");
    // from_chars also takes upper-case hex digits; they are refused so that only the form Format
    // writes is accepted.
    const auto hash = hashText && hashText->size() == 16 && hashText->find_first_of("ABCDEF") == std::string_view::npos
                          ? ParseNumber<std::uint64_t>(*hashText, 16)
                          : std::nullopt;
    const auto index = TakeNumber<std::uint32_t>(text, "index");
    constexpr std::string_view kPath = "path ";
    // The index must lie below the count, and a path line with at least one character after its
    // space must follow the index line.
    if (!sort || *sort > 1 || !seed || !count || *count == 0 || !hash || !index || *index >= *count ||
        text.size() <= kPath.size() || text.compare(0, kPath.size(), kPath) != 0) {
        return std::nullopt;
    }
    text.remove_prefix(kPath.size());
    point.sort = *sort;
    point.seed = *seed;
    point.count = *count;
    point.hash = *hash;
    point.index = *index;
    // The path runs to the end of the text, so a trailing line feed would become part of it.
    point.path = TextToPath(FromUtf8(text));
    return point;
}

std::optional<std::uint32_t> ResumeRecord::SeedToKeep(const std::optional<ResumePoint>& point, int count,
                                                      std::uint64_t scanOrderHash) {
    // Only a shuffled record of this exact scan keeps its seed; a negative count is refused before
    // the cast.
    if (!point || point->sort != 1 || count < 0 || point->count != static_cast<std::uint32_t>(count) ||
        point->hash != scanOrderHash) {
        return std::nullopt;
    }
    return point->seed;
}

int ResumeRecord::FirstIndex(const BackgroundList& list, std::uint64_t scanOrderHash,
                             const std::optional<ResumePoint>& point) {
    const int count = list.Count();
    if (!point || count == 0) {
        return 0;
    }
    // The place after wraps round: with count 5, a recorded index of 4 gives 0.
    const auto after = [count](std::int64_t index) { return static_cast<int>((index + 1) % count); };
    if (list.IsShuffled()) {
        // An empty SeedToKeep never equals the list's seed, so a new shuffle starts at 0.
        return SeedToKeep(point, count, scanOrderHash) == list.Seed() ? after(point->index) : 0;
    }
    // By name the playing order is the scan order: the path is looked for
    // whatever order recorded it, its old place is only worth something in
    // an order by name.
    const BackgroundList::StringView wanted = point->path.native();
    for (int i = 0; i < count; ++i) {
        if (list.NativeAt(i) == wanted) {
            return after(i);
        }
    }
    // A shuffled record whose path is gone gives no useful place, so only a by-name record reuses
    // its index.
    if (point->sort == 0 && point->index < static_cast<std::uint32_t>(count)) {
        return static_cast<int>(point->index);
    }
    return 0;
}

} // namespace zarvo
