#include "host/FolderWatchRig.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::test {
namespace {

// A FIFO named like a picture never joins, even once a writer has opened and
// closed it; a link to a picture joins at once, since nothing writes it.
TEST(FolderWatchFifoAndAccessTest, AFifoNeverJoinsALinkDoes) {
    FolderWatchRig rig;
    FolderWatchRig::Write(rig / "a.jpg");
    FolderWatchRig::Write(rig.Outside("target.jpg"));
    rig.Start();
    ASSERT_EQ(::mkfifo((rig / "pipe.jpg").c_str(), 0600), 0);
    // Read and write: the open does not wait for a reader.
    const int fd = ::open((rig / "pipe.jpg").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
    std::filesystem::create_symlink(rig.Outside("target.jpg"), rig / "link.jpg");
    ASSERT_TRUE(rig.UntilHas(rig / "link.jpg"));
    FolderWatchRig::Write(rig / "marker.jpg");
    ASSERT_TRUE(rig.UntilHas(rig / "marker.jpg"));
    EXPECT_FALSE(rig.list().Contains(rig / "pipe.jpg"));
}

// A listed folder made unreadable leaves with its pictures and comes back
// when it can be read again. Root reads any folder: as root, the case runs in
// a process of its own that has become nobody first.
bool UnreadableFolderLeavesAndComesBack() {
    FolderWatchRig rig;
    FolderWatchRig::Write(rig / "a.jpg");
    rig.Start();
    if (::chmod(rig.folder().c_str(), 0) != 0) {
        return false;
    }
    const bool left = rig.UntilGone(rig / "a.jpg");
    ::chmod(rig.folder().c_str(), 0755);
    return left && rig.UntilHas(rig / "a.jpg") && rig.lost() == std::vector<std::filesystem::path>{rig.folder()};
}

TEST(FolderWatchFifoAndAccessTest, AnUnreadableFolderLeavesUntilItCanBeReadAgain) {
    if (::geteuid() != 0) {
        EXPECT_TRUE(UnreadableFolderLeavesAndComesBack());
        return;
    }
    // A fresh process, not a fork of this one with its threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr gid_t kNobody = 65534;
    EXPECT_EXIT(
        {
            const bool nobody = ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
                                ::setresuid(kNobody, kNobody, kNobody) == 0;
            std::_Exit(nobody && UnreadableFolderLeavesAndComesBack() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace zarvo::test
