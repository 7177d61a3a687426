/*
 * Tests ResumeRecord, which turns a ResumePoint into fixed line-based text and back, and keeps
 * that text in a file inside a state folder returned by a callback. Format writes a version line
 * followed by sort, seed, count, hash, index and path in that order. Parse accepts only that exact
 * shape and returns no value for anything else. Save, Load and Remove work on the file named
 * ResumeRecord::FileName; when the callback returns an empty path, nothing is stored.
 */
#include "engine/ResumeRecord.h"

#include "common/PathText.h"
#include "host/TempDir.h"
#include "platform/FileOps.h"
#include "platform/PlatformFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zarvo {
namespace {

// The seed is above 2^31, the hash starts with a zero nibble, and the path holds a space and a
// non-ASCII letter, so sign handling, zero padding and text conversion are all exercised.
const ResumePoint kPoint{1, 4000000000u, 12, 0x0123456789abcdefu, 11, TextToPath(u"pictures/Zoë 1.jpg")};

// The hash is written as sixteen lowercase hex digits, and the path line has no trailing line
// feed.
constexpr char kText[] = "zarvo-resume 1\n"
                         "sort 1\n"
                         "seed 4000000000\n"
                         "count 12\n"
                         "hash 0123456789abcdef\n"
                         "index 11\n"
                         "path pictures/Zo\xC3\xAB 1.jpg";

TEST(ResumeRecordTest, FormatsAndParsesTheDocumentedLines) {
    EXPECT_EQ(ResumeRecord::Format(kPoint), kText);
    EXPECT_EQ(ResumeRecord::Parse(kText), kPoint);
    // The path runs to the end of the file, whatever it holds.
    ResumePoint odd = kPoint;
    odd.path = TextToPath(u"a\nb ");
    // The path is everything after "path ", so an embedded line feed and a trailing space
    // round-trip unchanged.
    EXPECT_EQ(ResumeRecord::Parse(ResumeRecord::Format(odd)), odd);
}

TEST(ResumeRecordTest, AnythingMalformedIsNoRecord) {
    const std::string good = kText;
    const auto with = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Each text differs from the good one in one way. The cases are: a wrong version, no path
    // line, a path line without its space, a sort of 2, a sort with a sign or a double space,
    // swapped lines, and a seed past 32 bits or negative. Also rejected: a count of 0 or with a
    // trailing space, a hash that is not sixteen lowercase hex digits, an index equal to count, a
    // carriage return, or a missing index line.
    const std::string cases[] = {
        "",
        "zarvo-resume 2\n" + good.substr(good.find('\n') + 1),
        good.substr(0, good.find("path ")),
        with("path pictures", "path"),
        with("sort 1", "sort 2"),
        with("sort 1", "sort +1"),
        with("sort 1", "sort  1"),
        with("sort 1\nseed 4000000000", "seed 4000000000\nsort 1"),
        with("seed 4000000000", "seed 4294967296"),
        with("seed 4000000000", "seed -1"),
        with("count 12", "count 0"),
        with("count 12", "count 12 "),
        with("hash 0123456789abcdef", "hash 123456789abcdef"),
        with("hash 0123456789abcdef", "hash 0123456789ABCDEF"),
        with("hash 0123456789abcdef", "hash 0x23456789abcdef"),
        with("index 11", "index 12"),
        with("index 11\n", "index 11\r\n"),
        with("index 11\n", ""),
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(ResumeRecord::Parse(text), std::nullopt) << text;
    }
}

TEST(ResumeRecordTest, SavedReplacesLoadsAndIsRemoved) {
    test::TempDir dir;
    const auto folder = dir / "state";
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    const auto files = CreateFileOps();
    const ResumeRecord record(*files, [&folder] { return folder; });

    // With no file yet, Load gives nothing and Remove counts the absent file as success.
    EXPECT_EQ(record.Load(), std::nullopt);
    EXPECT_TRUE(record.Remove()) << "none there is no failure";
    ResumePoint first = kPoint;
    first.path = dir / "a.jpg";
    ASSERT_TRUE(record.Save(first));
    // The second Save replaces the first. Only the record file is left in the folder afterwards.
    ASSERT_TRUE(record.Save(kPoint));
    EXPECT_EQ(record.Load(), kPoint);
    EXPECT_EQ(test::NamesIn(folder), std::vector<std::filesystem::path>{ResumeRecord::FileName}) << "no temporary left";
    EXPECT_TRUE(record.Remove());
    EXPECT_EQ(record.Load(), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    // Without a state folder there is nothing to keep and nothing to read.
    const ResumeRecord nowhere(*files, [] { return std::filesystem::path(); });
    // An empty state folder path makes Save fail, Load give nothing and Remove succeed.
    EXPECT_FALSE(nowhere.Save(kPoint));
    EXPECT_EQ(nowhere.Load(), std::nullopt);
    EXPECT_TRUE(nowhere.Remove());
}

} // namespace
} // namespace zarvo
