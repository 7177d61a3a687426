#include "host/FolderWatchRig.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::test {
namespace {

// A FIFO named like a picture never joins, even once a writer has opened and
// closed it; a link to a picture joins at once, since nothing writes it.
TEST(FolderWatchSpecialFilesTest, AFifoNeverJoinsALinkDoes) {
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
// when it can be read again. Root reads any folder, so there it cannot be shown.
TEST(FolderWatchSpecialFilesTest, AnUnreadableFolderLeavesUntilItCanBeReadAgain) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads a folder whatever its mode";
    }
    FolderWatchRig rig;
    FolderWatchRig::Write(rig / "a.jpg");
    rig.Start();
    ASSERT_EQ(::chmod(rig.folder().c_str(), 0), 0);
    const bool left = rig.UntilGone(rig / "a.jpg");
    ::chmod(rig.folder().c_str(), 0755);
    ASSERT_TRUE(left);
    ASSERT_TRUE(rig.UntilHas(rig / "a.jpg"));
    EXPECT_EQ(rig.lost(), (std::vector<std::filesystem::path>{rig.folder()}));
}

} // namespace
} // namespace zarvo::test
