#include "host/FolderWatchRig.h"
#include "host/UnderWine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace zarvo::test {
namespace {

namespace fs = std::filesystem;

TEST(FolderWatchTest, PicturesThatArriveJoinAtTheEndAndThoseThatGoLeave) {
    FolderWatchRig rig;
    FolderWatchRig::Write(rig / "a.jpg");
    FolderWatchRig::Write(rig / "b.jpg");
    rig.Start();
    ASSERT_EQ(rig.list().Count(), 2);
    rig.list().Next();

    FolderWatchRig::Write(rig / "c.jpg");
    ASSERT_TRUE(rig.UntilHas(rig / "c.jpg"));
    // Moved in from outside the folder.
    FolderWatchRig::Write(rig.Outside("d.jpg"));
    fs::rename(rig.Outside("d.jpg"), rig / "d.jpg");
    ASSERT_TRUE(rig.UntilHas(rig / "d.jpg"));
    // Renamed in place: the old name leaves, the new one joins at the end.
    fs::rename(rig / "a.jpg", rig / "z.jpg");
    ASSERT_TRUE(rig.UntilHas(rig / "z.jpg"));
    ASSERT_TRUE(rig.UntilGone(rig / "a.jpg"));
    fs::remove(rig / "b.jpg");
    ASSERT_TRUE(rig.UntilGone(rig / "b.jpg"));
    // Not a picture: never joins, as the later picture's arrival shows.
    FolderWatchRig::Write(rig / "notes.txt");
    FolderWatchRig::Write(rig / "e.jpg");
    ASSERT_TRUE(rig.UntilHas(rig / "e.jpg"));

    EXPECT_EQ(rig.Order(), (std::vector<fs::path>{rig / "c.jpg", rig / "d.jpg", rig / "z.jpg", rig / "e.jpg"}));
    EXPECT_GT(rig.changes(), 0);
    EXPECT_TRUE(rig.lost().empty());
}

TEST(FolderWatchTest, APictureJoinsOnlyOnceItsWriterHasClosedIt) {
    FolderWatchRig rig;
    FolderWatchRig::Write(rig / "a.jpg");
    rig.Start();
    {
        std::ofstream slow(rig / "slow.jpg", std::ios::binary);
        slow << "half of it";
        slow.flush();
        // A picture written whole after it is taken while the slow one is open.
        FolderWatchRig::Write(rig / "marker.jpg");
        ASSERT_TRUE(rig.UntilHas(rig / "marker.jpg"));
        EXPECT_FALSE(rig.list().Contains(rig / "slow.jpg"));
        slow << " and the rest";
    }
    ASSERT_TRUE(rig.UntilHas(rig / "slow.jpg"));
}

TEST(FolderWatchTest, ShuffledArrivalsComeAfterTheCurrentPicture) {
    FolderWatchRig rig(false, true);
    for (int i = 0; i < 20; ++i) {
        FolderWatchRig::Write(rig / ("p" + std::to_string(i) + ".jpg"));
    }
    rig.Start();
    ASSERT_TRUE(rig.list().SetCurrentIndex(9));
    const auto current = rig.list().Current()->path;
    for (int i = 0; i < 5; ++i) {
        FolderWatchRig::Write(rig / ("new" + std::to_string(i) + ".jpg"));
    }
    ASSERT_TRUE(rig.Until([](const BackgroundList& list) { return list.Count() == 25; }));
    EXPECT_EQ(rig.list().Current()->path, current);
    const auto order = rig.Order();
    for (int i = 0; i < 5; ++i) {
        const auto at = std::find(order.begin(), order.end(), rig / ("new" + std::to_string(i) + ".jpg"));
        EXPECT_GT(at - order.begin(), 9);
    }
}

TEST(FolderWatchTest, SubFoldersJoinWithTheirPicturesOnlyWhenIncluded) {
    for (const bool subtree : {true, false}) {
        SCOPED_TRACE(subtree ? "sub-folders included" : "sub-folders left out");
        FolderWatchRig rig(subtree);
        FolderWatchRig::Write(rig / "a.jpg");
        fs::create_directories(rig / "old");
        FolderWatchRig::Write(rig / "old" / "o.jpg");
        rig.Start();
        // A sub-folder made with a picture in it at once, then one more.
        fs::create_directories(rig / "new" / "deeper");
        FolderWatchRig::Write(rig / "new" / "deeper" / "n.jpg");
        FolderWatchRig::Write(rig / "old" / "o2.jpg");
        FolderWatchRig::Write(rig / "marker.jpg");
        ASSERT_TRUE(rig.UntilHas(rig / "marker.jpg"));
        if (subtree) {
            ASSERT_TRUE(rig.UntilHas(rig / "new" / "deeper" / "n.jpg"));
            if (!UnderWine()) {
                ASSERT_TRUE(rig.UntilHas(rig / "old" / "o2.jpg"));
            }
            FolderWatchRig::Write(rig / "new" / "deeper" / "later.jpg");
            ASSERT_TRUE(rig.UntilHas(rig / "new" / "deeper" / "later.jpg"));
            // A sub-folder deleted takes its pictures with it.
            fs::remove_all(rig / "new");
            ASSERT_TRUE(rig.UntilGone(rig / "new" / "deeper" / "n.jpg"));
            EXPECT_FALSE(rig.list().Contains(rig / "new" / "deeper" / "later.jpg"));
            EXPECT_TRUE(rig.lost().empty());
        } else {
            EXPECT_EQ(rig.Order(), (std::vector<fs::path>{rig / "a.jpg", rig / "marker.jpg"}));
        }
    }
}

TEST(FolderWatchTest, AListedFolderThatGoesAndComesBackIsToldOnce) {
    FolderWatchRig rig(true);
    FolderWatchRig::Write(rig / "a.jpg");
    // As a hand-edited settings file may name it: its pictures are still its own.
    rig.Start(true);
    for (int round = 0; round < (UnderWine() ? 0 : 2); ++round) {
        SCOPED_TRACE(round);
        fs::remove_all(rig.folder());
        ASSERT_TRUE(rig.Until([](const BackgroundList& list) { return list.Count() == 0; }));
        EXPECT_FALSE(rig.list().Next());
        fs::create_directories(rig / "sub");
        FolderWatchRig::Write(rig / "sub" / "back.jpg");
        ASSERT_TRUE(rig.UntilHas(rig / "sub" / "back.jpg"));
        FolderWatchRig::Write(rig / "later.jpg");
        ASSERT_TRUE(rig.UntilHas(rig / "later.jpg"));
    }
    // Renamed away, it is gone as well; renamed back, it is there again.
    fs::rename(rig.folder(), rig.Outside("elsewhere"));
    ASSERT_TRUE(rig.Until([&](const BackgroundList& list) { return list.Count() == 0 && !rig.lost().empty(); }));
    fs::rename(rig.Outside("elsewhere"), rig.folder());
    ASSERT_TRUE(rig.Until([](const BackgroundList& list) { return list.Count() > 0; }));
    EXPECT_EQ(rig.lost(), (std::vector<fs::path>{rig.folder()}));
}

// Beyond the watch limit, the folders left unwatched are read again before
// each change instead.
TEST(FolderWatchTest, FoldersBeyondTheWatchLimitAreReadAgainBeforeEachChange) {
    if constexpr (fs::path::preferred_separator == L'\\') {
        GTEST_SKIP() << "one handle watches a listed folder's whole tree here";
    }
    FolderWatchRig rig(true, false, 1);
    fs::create_directories(rig / "s1");
    fs::create_directories(rig / "s2");
    FolderWatchRig::Write(rig / "s1" / "a.jpg");
    rig.Start();
    const FolderWatcher::Counts counts = rig.watch().Count();
    EXPECT_EQ(counts.watched, 1u);
    EXPECT_EQ(counts.unwatched, 2u);

    FolderWatchRig::Write(rig / "s1" / "new.jpg");
    FolderWatchRig::Write(rig / "s2" / "new.jpg");
    fs::remove(rig / "s1" / "a.jpg");
    rig.watch().CatchUp();
    EXPECT_EQ(rig.Order(), (std::vector<fs::path>{rig / "s1" / "new.jpg", rig / "s2" / "new.jpg"}));
    // The watched listed folder itself is still told at once.
    FolderWatchRig::Write(rig / "top.jpg");
    ASSERT_TRUE(rig.UntilHas(rig / "top.jpg"));
}

} // namespace
} // namespace zarvo::test
