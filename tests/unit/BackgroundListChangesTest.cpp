/*
 * Checks how a finished background list takes pictures added and removed after the scan has handed
 * it over. Build appends paths, makes them count, shuffles with seed 7 when asked, and finishes
 * building; Order reads the list back entry by entry. New pictures are expected once each, at the
 * end of an unshuffled list and among the unplayed rest of a shuffled one. Removals take whole
 * folders and every duplicate while the current index stays with its picture. Before
 * FinishBuilding neither Add nor Remove changes anything, and one test reads on a second thread
 * while the main one adds and removes.
 */
#include "engine/BackgroundList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// "d/a.jpg" with this platform's separator.
fs::path P(const std::string& folder, const std::string& name) {
    // The / operator puts in the platform's preferred separator, so the tests compare paths rather
    // than strings.
    return fs::path(folder) / name;
}

// A failed Append ends only this helper and not the calling test, because ASSERT_TRUE returns from
// the function it is in.
void Build(BackgroundList& list, const std::vector<fs::path>& paths, bool shuffled = false) {
    for (const auto& path : paths) {
        ASSERT_TRUE(list.Append(path));
    }
    // UpdateCount makes the appended paths count, since Count and the moves see only counted ones;
    // FinishBuilding comes last, and only after it do Add and Remove act.
    list.UpdateCount();
    if (shuffled) {
        list.Shuffle(7);
    }
    list.FinishBuilding();
}

// At(i) is dereferenced unchecked: every index below Count is expected to hold an entry.
std::vector<fs::path> Order(const BackgroundList& list) {
    std::vector<fs::path> order;
    for (int i = 0; i < list.Count(); ++i) {
        order.push_back(*list.At(i));
    }
    return order;
}

TEST(BackgroundListChangesTest, ByNameNewPicturesGoToTheEndOnceEach) {
    BackgroundList list;
    Build(list, {P("w", "a.jpg"), P("w", "b.jpg")});
    // Add returns how many of the given paths were new, here one.
    EXPECT_EQ(list.Add({P("w", "c.jpg")}), 0 + 1);
    // Next makes entry 0 current, so the following Add must leave the position at 0.
    list.Next();
    // Already there, or twice in one step: taken once.
    EXPECT_EQ(list.Add({P("w", "a.jpg"), P("w", "e.jpg"), P("w", "d.jpg"), P("w", "e.jpg")}), 2);
    // Of a, e, d, e only e and d are new, so the count is 2 and they follow c in the order given,
    // the second e dropped.
    EXPECT_EQ(Order(list), (std::vector<fs::path>{P("w", "a.jpg"), P("w", "b.jpg"), P("w", "c.jpg"), P("w", "e.jpg"),
                                                  P("w", "d.jpg")}));
    EXPECT_EQ(list.CurrentIndex(), 0);
    EXPECT_TRUE(list.Contains(P("w", "d.jpg")));
    EXPECT_FALSE(list.Contains(P("w", "z.jpg")));
}

TEST(BackgroundListChangesTest, ShuffledNewPicturesComeUpLaterInThisRound) {
    std::vector<fs::path> paths;
    for (int i = 0; i < 100; ++i) {
        paths.push_back(P("w", std::to_string(i) + ".jpg"));
    }
    BackgroundList list;
    Build(list, paths, true);
    // Index 40 is current, so entries 0 to 40, 41 of them, count as played in this round.
    ASSERT_TRUE(list.SetCurrentIndex(40));
    const std::vector<fs::path> before = Order(list);
    std::vector<fs::path> added;
    for (int i = 0; i < 50; ++i) {
        added.push_back(P("new", std::to_string(i) + ".jpg"));
    }
    // Fifty new pictures go in with the position kept at 40, giving 150 entries.
    EXPECT_EQ(list.Add(added), 50);
    const std::vector<fs::path> after = Order(list);
    ASSERT_EQ(after.size(), 150u);
    EXPECT_EQ(list.CurrentIndex(), 40);
    // What was played stays as it was; the old ones keep their order.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 41, after.begin()));
    std::vector<fs::path> old;
    // The old pictures are those in folder w; picked out of the new order they must match the
    // whole order from before.
    std::copy_if(after.begin(), after.end(), std::back_inserter(old),
                 [](const fs::path& p) { return p.parent_path() == fs::path("w"); });
    EXPECT_EQ(old, before);
    // Spread among the rest of the round, not all at its end.
    const auto firstNew =
        std::find_if(after.begin(), after.end(), [](const fs::path& p) { return p.parent_path() == fs::path("new"); });
    EXPECT_LT(firstNew - after.begin(), 140);
}

TEST(BackgroundListChangesTest, RemovedPicturesLeaveAndThePositionStaysWithItsPicture) {
    const std::vector<fs::path> all = {P("w", "a.jpg"), P(P("w", "sub").string(), "b.jpg"), P("w", "c.jpg"),
                                       P("w2", "d.jpg"), P("w", "e.jpg")};
    // Each case starts from the five paths in scan order, makes entry current current, removes the
    // given paths or folders, and expects the order left, the new current index and the file name
    // the next Next gives, null when nothing is left.
    struct Case {
        const char* what;
        int current;
        std::vector<fs::path> removed;
        std::vector<fs::path> left;
        int currentAfter;
        const char* nextAfter;
    };
    const fs::path sub = P("w", "sub");
    // With entry 2, c, current: removing a moves c to index 1 and Next gives d; removing c itself
    // leaves index 1 on b, so Next still gives d; removing d leaves the index at 2 and Next gives
    // e. Removing w takes a, sub/b, c and e but not d in w2.
    const Case cases[] = {
        {"one before the current", 2, {all[0]}, {all[1], all[2], all[3], all[4]}, 1, "d.jpg"},
        {"the current itself", 2, {all[2]}, {all[0], all[1], all[3], all[4]}, 1, "d.jpg"},
        {"one after the current", 2, {all[3]}, {all[0], all[1], all[2], all[4]}, 2, "e.jpg"},
        // A folder takes its sub-folders with it, but not a folder whose name merely begins the same.
        {"a folder", 3, {fs::path("w")}, {all[3]}, 0, "d.jpg"},
        {"a sub-folder", 0, {sub}, {all[0], all[2], all[3], all[4]}, 0, "c.jpg"},
        {"nothing there", 1, {P("w", "x.jpg"), fs::path("v")}, all, 1, "c.jpg"},
        {"everything", 4, {fs::path("w"), fs::path("w2")}, {}, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BackgroundList list;
        Build(list, all);
        ASSERT_TRUE(list.SetCurrentIndex(c.current));
        // The expected count is the difference in sizes, so the case that removes nothing expects
        // 0.
        EXPECT_EQ(list.Remove(c.removed), static_cast<int>(all.size() - c.left.size()));
        EXPECT_EQ(Order(list), c.left);
        EXPECT_EQ(list.CurrentIndex(), c.currentAfter);
        const auto next = list.Next();
        // With everything removed the index is -1 and Next gives nothing.
        if (c.nextAfter == nullptr) {
            EXPECT_FALSE(next);
        } else {
            ASSERT_TRUE(next);
            EXPECT_EQ(next->path.filename(), fs::path(c.nextAfter));
        }
    }
}

// Folders listed inside one another put their common pictures in twice:
// a picture that goes leaves with every entry of it.
TEST(BackgroundListChangesTest, APictureListedTwiceLeavesWhole) {
    BackgroundList list;
    Build(list, {P("w", "a.jpg"), P("w", "b.jpg"), P("w", "a.jpg")});
    // a.jpg was appended twice, so removing it once reports 2 entries gone.
    EXPECT_EQ(list.Remove({P("w", "a.jpg")}), 2);
    EXPECT_EQ(Order(list), (std::vector<fs::path>{P("w", "b.jpg")}));
    EXPECT_FALSE(list.Contains(P("w", "a.jpg")));
}

TEST(BackgroundListChangesTest, UnderTellsAFoldersOwnPicturesOrItsWholeTree) {
    BackgroundList list;
    const fs::path sub = P("w", "sub");
    Build(list, {P("w", "a.jpg"), P(sub.string(), "b.jpg"), P("w2", "c.jpg")});
    // false gives only the folder's own pictures; true adds those of its sub-folders in list
    // order; a folder with nothing under it gives an empty vector.
    EXPECT_EQ(list.Under(fs::path("w"), false), (std::vector<fs::path>{P("w", "a.jpg")}));
    EXPECT_EQ(list.Under(fs::path("w"), true), (std::vector<fs::path>{P("w", "a.jpg"), P(sub.string(), "b.jpg")}));
    EXPECT_TRUE(list.Under(fs::path("x"), true).empty());
}

// Thousands in and out, again and again: the path index grows and is made
// afresh without losing a picture, and a path that left can come back.
TEST(BackgroundListChangesTest, ManyChangesKeepTheIndexWhole) {
    BackgroundList list;
    // Built shuffled from one picture, so every later Add goes into a shuffled list.
    Build(list, {P("w", "first.jpg")}, true);
    std::vector<fs::path> batch;
    for (int i = 0; i < 5000; ++i) {
        batch.push_back(P("w", std::to_string(i) + ".jpg"));
    }
    // Three rounds of adding and removing the same 5000 paths, then one more Add: every path must
    // be found again, so a removed path can come back.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(list.Add(batch), 5000);
        EXPECT_EQ(list.Count(), 5001);
        EXPECT_EQ(list.Remove(batch), 5000);
        EXPECT_EQ(list.Count(), 1);
    }
    EXPECT_EQ(list.Add(batch), 5000);
    for (const auto& path : batch) {
        ASSERT_TRUE(list.Contains(path)) << path;
    }
    EXPECT_TRUE(list.Contains(P("w", "first.jpg")));
}

TEST(BackgroundListChangesTest, NothingChangesBeforeTheHandOver) {
    BackgroundList list;
    // Appended and counted but never finished: Add and Remove both report 0 and the count stays 1.
    ASSERT_TRUE(list.Append(P("w", "a.jpg")));
    list.UpdateCount();
    EXPECT_EQ(list.Add({P("w", "b.jpg")}), 0);
    EXPECT_EQ(list.Remove({P("w", "a.jpg")}), 0);
    EXPECT_EQ(list.Count(), 1);
}

// Readers on other threads while pictures come and go: every read is
// whole (the thread sanitizer build checks the rest).
TEST(BackgroundListChangesTest, ReadersSeeWholePathsWhileTheListChanges) {
    BackgroundList list;
    std::vector<fs::path> base;
    for (int i = 0; i < 200; ++i) {
        base.push_back(P("w", "base" + std::to_string(i) + ".jpg"));
    }
    Build(list, base, true);
    std::atomic<bool> done{false};
    std::atomic<int> broken{0};
    // Next moves the position and TextAt reads the middle entry while the main thread changes the
    // list; a name not ending in .jpg or an empty text counts as broken.
    std::thread reader([&] {
        while (!done.load()) {
            if (const auto entry = list.Next()) {
                const std::string name = entry->path.filename().string();
                broken += name.ends_with(".jpg") ? 0 : 1;
            }
            const int count = list.Count();
            if (const auto text = list.TextAt(count / 2)) {
                broken += text->empty() ? 1 : 0;
            }
        }
    });
    for (int round = 0; round < 200; ++round) {
        std::vector<fs::path> batch;
        for (int i = 0; i < 20; ++i) {
            batch.push_back(P("n", std::to_string(round) + "-" + std::to_string(i) + ".jpg"));
        }
        list.Add(batch);
        // The first new path goes, then the whole folder n, so after every round only the 200 base
        // paths remain.
        list.Remove({batch.front(), fs::path("n")});
    }
    done = true;
    reader.join();
    EXPECT_EQ(broken.load(), 0);
    EXPECT_EQ(list.Count(), 200);
}

} // namespace
} // namespace zarvo
