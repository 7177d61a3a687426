// A FIFO, a socket or a device named like a picture never holds a thread:
// the scan does not collect it, and the loader and the copies refuse it at
// once, given by its path or through a link. Each case runs on a thread of
// its own, so a fault shows as a failure rather than a test that never ends.
#include "engine/BackgroundList.h"
#include "engine/ImageScan.h"
#include "host/TempDir.h"
#include "platform/linux/files/PosixDirectoryReader.h"
#include "platform/linux/files/PosixFileOps.h"
#include "platform/linux/images/ImageLoader.h"
#include "unit/linux/DesktopTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace zarvo {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class NotRegularFilesTest : public ::testing::Test {
protected:
    NotRegularFilesTest() {
        desktoptest::WriteWholeFile(dir_ / "a-picture.bmp", desktoptest::BmpBytes(desktoptest::Picture{1, 1, {0}}));
        EXPECT_EQ(::mkfifo((dir_ / "b.jpg").c_str(), 0600), 0);
        listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = (dir_ / "c.jpg").native();
        EXPECT_LT(socketPath.size(), sizeof address.sun_path);
        socketPath.copy(address.sun_path, std::min(socketPath.size(), sizeof address.sun_path - 1));
        EXPECT_EQ(::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        fs::create_symlink("/dev/zero", dir_ / "d.jpg");
        fs::create_symlink(dir_ / "b.jpg", dir_ / "e.bmp");
    }
    ~NotRegularFilesTest() override { ::close(listener_); }

    // Runs what on a thread and waits for it a generous while. A thread
    // still waiting in the FIFO's open is let go by a writer, so that the
    // test ends either way.
    void WithinDeadline(const std::string& what, const std::function<void()>& call) {
        auto done = std::async(std::launch::async, call);
        if (done.wait_for(10s) != std::future_status::ready) {
            ADD_FAILURE() << what << " waited on a file that is not a regular file";
            const int writer = ::open((dir_ / "b.jpg").c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) {
                ::close(writer);
            }
        }
        done.get();
    }

    std::vector<fs::path> NotRegular() const {
        return {dir_ / "b.jpg", dir_ / "c.jpg", dir_ / "d.jpg", dir_ / "e.bmp", "/dev/null", "/dev/zero"};
    }

    test::TempDir dir_;
    int listener_ = -1;
};

TEST_F(NotRegularFilesTest, ScanCollectsOnlyTheRegularPicture) {
    WithinDeadline("the scan", [&] {
        PosixDirectoryReader reader;
        BackgroundList list;
        ImageScan(reader).ScanPath(list, dir_.path(), false);
        list.FinishBuilding();
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.At(0), dir_ / "a-picture.bmp");
    });
}

TEST_F(NotRegularFilesTest, LoaderAndCopyRefuseThemAtOnce) {
    const DecodePlan plan{[](int width, int height) -> std::optional<PictureRegion> {
                              return PictureRegion{0, 0, width, height, width, height};
                          },
                          std::size_t{1} << 24, std::int64_t{1} << 24};
    for (const fs::path& file : NotRegular()) {
        WithinDeadline("loading " + file.native(), [&] { EXPECT_FALSE(ImageLoader::Load(file, plan)) << file; });
        const fs::path copy = dir_ / "copy";
        WithinDeadline("copying " + file.native(),
                       [&] { EXPECT_FALSE(PosixFileOps().CopyToNewFile(file, copy)) << file; });
        EXPECT_FALSE(fs::exists(copy)) << file;
    }
    // The regular picture beside them is read as ever.
    EXPECT_TRUE(ImageLoader::Load(dir_ / "a-picture.bmp", plan));
}

} // namespace
} // namespace zarvo
