/*
 * Checks the background list as the scan builds it and the changer reads it. Moves wrap around,
 * sets are formed for several screens, and out-of-range indexes are refused, as is any move or
 * read before FinishBuilding. The shuffle is checked against a slow reference built on
 * ClassicRandom, odd and very long paths against lossless storage, and Clear, along with moves
 * from several threads at once. Fill appends and counts names without finishing, so each test
 * chooses when to hand the list over and whether to shuffle first.
 */
#include "engine/BackgroundList.h"

#include "common/PathText.h"
#include "engine/ClassicRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// Builds a finished list of the given names, in scan order.
void Fill(BackgroundList& list, const std::vector<std::string>& names) {
    for (const auto& name : names) {
        ASSERT_TRUE(list.Append(fs::path(name)));
    }
    list.UpdateCount();
}

std::vector<std::string> Order(const BackgroundList& list) {
    std::vector<std::string> order;
    for (int i = 0; i < list.Count(); ++i) {
        order.push_back(list.At(i)->string());
    }
    return order;
}

// -100 is outside every index the list gives, -1 included, so an empty result never equals an
// expected index.
int IndexOf(const std::optional<BackgroundList::Entry>& entry) {
    return entry ? entry->index : -100;
}

TEST(ClassicRandomTest, GivesTheCRuntimeSequence) {
    ClassicRandom random(1);
    // Ten draws from seed 1 must come out in exactly this order.
    for (const int expected : {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}) {
        EXPECT_EQ(random.Draw(), expected);
    }
    // The state wraps modulo 2^32 and only bits 16 to 30 come out: these
    // seeds reach states with bit 31 set (the third draw of the first, the
    // first of the second).
    ClassicRandom high(0xFFFFFFFFu);
    for (const int expected : {35, 29739, 3374, 11141, 31308, 7870}) {
        EXPECT_EQ(high.Draw(), expected);
    }
    ClassicRandom mixed(0x12345678u);
    for (const int expected : {13289, 23359, 19469, 24737, 23446, 14229}) {
        EXPECT_EQ(mixed.Draw(), expected);
    }
}

TEST(BackgroundListTest, NextAndPreviousWrapAround) {
    BackgroundList list;
    Fill(list, {"a", "b", "c"});
    list.FinishBuilding();
    // Before the first Next the position is -1 and there is no current entry.
    EXPECT_EQ(list.CurrentIndex(), -1);
    EXPECT_FALSE(list.Current());
    std::vector<int> seen;
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) {
        const auto entry = list.Next();
        ASSERT_TRUE(entry);
        seen.push_back(entry->index);
        paths.push_back(entry->path.string());
    }
    // Four Nexts over three entries wrap from index 2 back to 0.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(paths, (std::vector<std::string>{"a", "b", "c", "a"}));
    // Previous from index 0 wraps to the last, index 2, and makes it current; one more Previous
    // gives 1.
    EXPECT_EQ(list.Previous()->path, fs::path("c"));
    EXPECT_EQ(list.CurrentIndex(), 2);
    EXPECT_EQ(list.Current()->path, fs::path("c"));
    EXPECT_EQ(IndexOf(list.Previous()), 1);
}

TEST(BackgroundListTest, PreviousBeforeAnyNextGivesTheLast) {
    BackgroundList list;
    Fill(list, {"a", "b", "c"});
    list.FinishBuilding();
    // From -1, Previous goes to the last entry, index 2.
    EXPECT_EQ(IndexOf(list.Previous()), 2);
}

TEST(BackgroundListTest, SingleEntryIsAlwaysCurrent) {
    BackgroundList list;
    Fill(list, {"only"});
    list.FinishBuilding();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.Next()->path, fs::path("only"));
        EXPECT_EQ(list.Previous()->path, fs::path("only"));
    }
}

std::string Names(const std::vector<BackgroundList::Entry>& set) {
    std::string names;
    for (const auto& entry : set) {
        names += entry.path.string();
    }
    return names;
}

// A set for each screen ends at the position and comes round the order;
// fewer backgrounds than screens repeat in order.
TEST(BackgroundListTest, SetsForScreensStepTheWholeSetAndComeRound) {
    // A step's letter picks the move, F takes its start from the digit after it, and the text
    // after the space is the names the set must give. Five names on two screens: NextSet gives ab
    // ending at 1, cd ending at 3, then e and a wrapped, ending at 0; PreviousSet then gives cd,
    // ab, and wraps to de.
    const struct {
        std::vector<std::string> names;
        int screens;
        std::vector<std::string> steps; // N: NextSet, P: PreviousSet, F<i>: SetFrom(i); then the set
    } cases[] = {
        {{"a", "b", "c", "d", "e"}, 2, {"N ab", "N cd", "N ea", "P cd", "P ab", "P de", "F3 de", "N ab"}},
        {{"a", "b", "c"}, 3, {"N abc", "N abc", "P abc", "F1 bca"}},
        {{"a"}, 3, {"N aaa", "P aaa", "F0 aaa"}},
        {{"a", "b"}, 3, {"N aba", "N bab", "P aba"}},
        {{"a", "b", "c"}, 1, {"P c", "N a", "N b", "F2 c", "N a"}},
        {{"a", "b", "c", "d"}, 2, {"P cd", "P ab"}},
    };
    for (const auto& c : cases) {
        BackgroundList list;
        Fill(list, c.names);
        // NextSet before FinishBuilding gives an empty set; after it CurrentSet stays empty until
        // the first move.
        EXPECT_TRUE(list.NextSet(c.screens).empty()) << "before the hand-over";
        list.FinishBuilding();
        EXPECT_TRUE(list.CurrentSet(c.screens).empty()) << "before the first move";
        for (const std::string& step : c.steps) {
            SCOPED_TRACE(std::to_string(c.names.size()) + " for " + std::to_string(c.screens) + ": " + step);
            const std::string expected = step.substr(step.find(' ') + 1);
            const auto set = step[0] == 'N'   ? list.NextSet(c.screens)
                             : step[0] == 'P' ? list.PreviousSet(c.screens)
                                              : list.SetFrom(step[1] - '0', c.screens);
            EXPECT_EQ(Names(set), expected);
            EXPECT_EQ(Names(list.CurrentSet(c.screens)), expected);
            // After each step the list's position is the index of the set's last entry.
            EXPECT_EQ(list.CurrentIndex(), set.back().index) << "the position is the end of the set";
        }
        // SetFrom one past the last index and a set for zero screens both give nothing.
        EXPECT_TRUE(list.SetFrom(static_cast<int>(c.names.size()), c.screens).empty());
        EXPECT_TRUE(list.NextSet(0).empty());
    }
}

TEST(BackgroundListTest, NextAfterMakesTheFollowingEntryCurrent) {
    BackgroundList list;
    Fill(list, {"a", "b", "c", "d"});
    list.FinishBuilding();
    for (int i = 0; i < 4; ++i) {
        // SetCurrentIndex(i - 1) then Next must land on i, and NextAfter(i - 1) must give the same
        // i and leave it current; for i = 0 both start from -1.
        ASSERT_TRUE(list.SetCurrentIndex(i - 1));
        EXPECT_EQ(IndexOf(list.Next()), i);
        EXPECT_EQ(IndexOf(list.NextAfter(i - 1)), i);
        EXPECT_EQ(list.CurrentIndex(), i);
    }
    // From the last entry the next one is the first.
    EXPECT_EQ(IndexOf(list.NextAfter(3)), 0);
}

TEST(BackgroundListTest, OutOfRangeIndexesAreRefused) {
    BackgroundList list;
    Fill(list, {"a", "b"});
    list.FinishBuilding();
    list.Next();
    // -1 is not among these because it is the valid state before the first move; each refusal
    // leaves the index at 0 from the Next above.
    for (const int bad : {-2, 2, 100, -1000000}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(list.SetCurrentIndex(bad));
        EXPECT_FALSE(list.NextAfter(bad));
        EXPECT_FALSE(list.At(bad));
        EXPECT_FALSE(list.TextAt(bad));
        EXPECT_EQ(list.CurrentIndex(), 0);
    }
    // -1 is the state before the first Next, so it is allowed.
    EXPECT_TRUE(list.SetCurrentIndex(-1));
    EXPECT_FALSE(list.Current());
}

TEST(BackgroundListTest, NothingMovesOrReadsBeforeTheHandOver) {
    BackgroundList list;
    Fill(list, {"a", "b"});
    // Count already gives 2 before the hand-over, yet every move and read below is refused.
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(list.Next());
    EXPECT_FALSE(list.Previous());
    EXPECT_FALSE(list.Current());
    EXPECT_FALSE(list.At(0));
    EXPECT_FALSE(list.SetCurrentIndex(0));
    EXPECT_EQ(list.CurrentIndex(), -1);
    list.FinishBuilding();
    // The first Next of the scan job still makes entry 0 current.
    EXPECT_EQ(IndexOf(list.Next()), 0);
    // Building after the hand-over changes nothing.
    EXPECT_FALSE(list.Append(fs::path("c")));
    list.UpdateCount();
    list.Shuffle(1);
    list.Clear();
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(list.IsShuffled());
    EXPECT_EQ(Order(list), (std::vector<std::string>{"a", "b"}));
}

TEST(BackgroundListTest, EmptyListGivesNothing) {
    BackgroundList list;
    list.UpdateCount();
    list.Shuffle(1);
    list.FinishBuilding();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Next());
    EXPECT_FALSE(list.Previous());
    EXPECT_FALSE(list.Current());
    EXPECT_FALSE(list.NextAfter(-1));
    EXPECT_EQ(list.CurrentIndex(), -1);
}

TEST(BackgroundListTest, OnlyCountedPathsArePlayed) {
    BackgroundList list;
    Fill(list, {"a", "b"});
    // Appended after the last complete directory, as when a scan is cancelled.
    ASSERT_TRUE(list.Append(fs::path("c")));
    // c was appended after UpdateCount, so Count stays 2 while AppendedCount is 3; NextAfter(1)
    // wraps to 0 instead of reaching c, and At(2) gives nothing.
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.AppendedCount(), 3u);
    list.FinishBuilding();
    EXPECT_EQ(IndexOf(list.NextAfter(1)), 0);
    EXPECT_FALSE(list.At(2));
}

TEST(BackgroundListTest, ShuffleWithSeedOneGivesTheClassicOrder) {
    BackgroundList list;
    Fill(list, {"A", "B", "C", "D", "E"});
    list.Shuffle(1);
    list.FinishBuilding();
    EXPECT_TRUE(list.IsShuffled());
    // Seed 1 puts the five names as B E C A D; Next gives B and Previous from it wraps to D.
    EXPECT_EQ(Order(list), (std::vector<std::string>{"B", "E", "C", "A", "D"}));
    EXPECT_EQ(list.Next()->path, fs::path("B"));
    EXPECT_EQ(list.Previous()->path, fs::path("D"));
}

// The order that removing from a real list gives, written the slow way.
std::vector<int> NaiveShuffle(int n, std::uint32_t seed) {
    // Each pass takes the entry at the draw modulo the number still remaining and keeps the rest
    // in order: for five entries the first draw of seed 1, 41, gives 41 % 5 = 1, index 1 goes
    // first, and the second, 18467 % 4 = 3, picks 4 from 0, 2, 3, 4.
    std::vector<int> remaining(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        remaining[static_cast<std::size_t>(i)] = i;
    }
    ClassicRandom random(seed);
    std::vector<int> order;
    for (int i = 0; i < n; ++i) {
        // Taken modulo n - i, the number still remaining, so k is always a valid index.
        const auto k = static_cast<std::size_t>(random.Draw() % (n - i));
        order.push_back(remaining[k]);
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(k));
    }
    return order;
}

// Entries are named by their scan index, so the shuffled order reads back as numbers through stoi.
std::vector<int> ShuffledIndexes(int n, std::uint32_t seed) {
    BackgroundList list;
    for (int i = 0; i < n; ++i) {
        list.Append(fs::path(std::to_string(i)));
    }
    list.UpdateCount();
    list.Shuffle(seed);
    list.FinishBuilding();
    std::vector<int> order;
    for (int i = 0; i < n; ++i) {
        order.push_back(std::stoi(list.At(i)->string()));
    }
    return order;
}

TEST(BackgroundListTest, ShuffleMatchesRemovalFromAList) {
    struct Case {
        int n;
        std::uint32_t seed;
    };
    // Sizes around the powers of two of the tree, and beyond the generator's range.
    for (const Case c : {Case{1, 7}, Case{2, 1}, Case{7, 12345}, Case{64, 99}, Case{65, 0xFFFFFFFFu},
                         Case{1000, 1700000000u}, Case{40000, 3}}) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(ShuffledIndexes(c.n, c.seed), NaiveShuffle(c.n, c.seed));
    }
}

TEST(BackgroundListTest, SameSeedSameOrderAndTheTimeSeedIsUsed) {
    // The same seed must give the same order, and seeds 42 and 43 different ones.
    EXPECT_EQ(ShuffledIndexes(500, 42), ShuffledIndexes(500, 42));
    EXPECT_NE(ShuffledIndexes(500, 42), ShuffledIndexes(500, 43));

    // Seeded from the clock: equal to one of the seconds around the call.
    const auto before = static_cast<std::uint32_t>(std::time(nullptr));
    BackgroundList list;
    for (int i = 0; i < 200; ++i) {
        list.Append(fs::path(std::to_string(i)));
    }
    list.UpdateCount();
    list.Shuffle();
    list.FinishBuilding();
    const auto after = static_cast<std::uint32_t>(std::time(nullptr));
    std::vector<int> order;
    for (int i = 0; i < 200; ++i) {
        order.push_back(std::stoi(list.At(i)->string()));
    }
    bool matched = false;
    // Shuffle without a seed must match the reference for one of the whole seconds from before to
    // after the call, since the clock may tick between them.
    for (std::uint32_t seed = before; seed <= after; ++seed) {
        matched = matched || order == NaiveShuffle(200, seed);
    }
    EXPECT_TRUE(matched);
}

TEST(BackgroundListTest, BeyondTheGeneratorRangeDrawsPickOnlyAmongTheFirstRemaining) {
    constexpr int n = 50000;
    const auto order = ShuffledIndexes(n, 1);
    // Each draw is at most 32767, so pass i takes one of the first 32768
    // remaining entries; at most i entries are gone before it.
    for (int i = 0; i < n; ++i) {
        ASSERT_LE(order[static_cast<std::size_t>(i)], i + 32767) << "pass " << i;
    }
    // The last entry of the scan order cannot come before pass n - 32768.
    int lastAt = 0;
    for (int i = 0; i < n; ++i) {
        if (order[static_cast<std::size_t>(i)] == n - 1) {
            lastAt = i;
        }
    }
    // Pass i reaches the last remaining entry only when n - i - 1 is at most 32767, that is from
    // pass 50000 - 32768 = 17232 on.
    EXPECT_GE(lastAt, n - 32768);
    std::vector<bool> seen(n);
    for (const int index : order) {
        seen[static_cast<std::size_t>(index)] = true;
    }
    // Every index appears once: the shuffle neither loses nor repeats an entry.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), n);
}

TEST(BackgroundListTest, PathsComeBackLosslessly) {
    BackgroundList list;
    const fs::path path = fs::path("dir") / fs::path("name with spaces.jpg");
    ASSERT_TRUE(list.Append(path));
    // Bytes that are not UTF-8 are kept as they are on Linux.
    const fs::path odd =
        fs::path(std::filesystem::path::string_type(1, static_cast<BackgroundList::Char>(0xE9))) / fs::path("x.jpg");
    ASSERT_TRUE(list.Append(odd));
    // A path of three zero characters is refused by Append.
    const std::filesystem::path::string_type withZero(3, BackgroundList::Char{});
    EXPECT_FALSE(list.Append(fs::path(withZero)));
    list.UpdateCount();
    list.FinishBuilding();
    EXPECT_EQ(*list.At(0), path);
    EXPECT_EQ(*list.At(1), odd);
    EXPECT_EQ(list.At(1)->native(), odd.native());
    // Next gives entry 0 here, so its text must equal TextAt(0).
    EXPECT_EQ(*list.TextAt(0), list.Next()->Text());
    // For the non-UTF-8 path TextAt gives what PathToText makes of it, while NativeAt gives the
    // native string unchanged.
    EXPECT_EQ(*list.TextAt(1), PathToText(odd));
    EXPECT_EQ(*list.NativeAt(1), odd.native());
    EXPECT_EQ(list.Current()->FileName(), u"name with spaces.jpg");
}

TEST(BackgroundListTest, LongPathsLargerThanABlock) {
    BackgroundList list;
    // 300000 characters, longer than one block by the test's name; the paths on either side must
    // still read back whole.
    const std::filesystem::path::string_type longName(300000, 'x');
    ASSERT_TRUE(list.Append(fs::path("short")));
    ASSERT_TRUE(list.Append(fs::path(longName)));
    ASSERT_TRUE(list.Append(fs::path("after")));
    list.UpdateCount();
    list.FinishBuilding();
    EXPECT_EQ(list.At(1)->native(), longName);
    EXPECT_EQ(*list.At(2), fs::path("after"));
}

TEST(BackgroundListTest, ClearStartsOverButKeepsTheCancelRequest) {
    BackgroundList list;
    Fill(list, {"a", "b"});
    // Clear empties the count and the appended count but keeps the cancel request, and the list
    // can be filled again after it.
    list.RequestCancel();
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.AppendedCount(), 0u);
    EXPECT_TRUE(list.IsCancelRequested());
    Fill(list, {"c"});
    list.FinishBuilding();
    EXPECT_EQ(Order(list), (std::vector<std::string>{"c"}));
}

TEST(BackgroundListTest, ConcurrentMovesAlwaysReadAValidEntry) {
    // Six threads make 3000 moves each over seven shuffled entries, taking Next, Previous,
    // NextAfter or Current by (t + i) % 4; NextAfter's argument runs over -1 to 6.
    constexpr int n = 7;
    BackgroundList list;
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        names.push_back("p" + std::to_string(i));
    }
    Fill(list, names);
    list.Shuffle(5);
    list.FinishBuilding();
    list.Next();

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3000; ++i) {
                std::optional<BackgroundList::Entry> entry;
                switch ((t + i) % 4) {
                case 0:
                    entry = list.Next();
                    break;
                case 1:
                    entry = list.Previous();
                    break;
                case 2:
                    entry = list.NextAfter((i % (n + 1)) - 1);
                    break;
                default:
                    entry = list.Current();
                    break;
                }
                // The path must be the one at the index returned with it.
                if (!entry || entry->index < 0 || entry->index >= n || *list.At(entry->index) != entry->path) {
                    mismatches.fetch_add(1);
                }
                // Read only to race with the moves of the other threads.
                list.CurrentIndex();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_GE(list.CurrentIndex(), 0);
    EXPECT_LT(list.CurrentIndex(), n);
}

} // namespace
} // namespace zarvo
