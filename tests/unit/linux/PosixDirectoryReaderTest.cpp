/*
 * These are tests of PosixDirectoryReader. Each test gets a fresh folder under the system
 * temporary directory and fills it with files, directories, links, FIFOs or a socket. It then
 * reads the folder back through List, which opens the path with a trailing slash and drains Next
 * into parallel vectors. The checks cover the sort order of names, the directory and special
 * flags, the identity of a directory reached through a link, recognition of kernel file systems,
 * and that a missing path or a plain file yields no listing.
 */
#include "platform/linux/files/PosixDirectoryReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace zarvo {
namespace {

namespace fs = std::filesystem;

class PosixDirectoryReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        // Two random values are joined into the folder name so that runs at the same time are
        // unlikely to share a folder.
        root_ = fs::temp_directory_path() / ("zarvo-reader-" + std::to_string(seed()) + std::to_string(seed()));
        fs::create_directories(root_);
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Writes a single zero byte; only the existence of a regular file matters to the tests.
    void Touch(const std::string& name) { std::ofstream(root_ / name).put('\0'); }

    // The three vectors run in step: index i of each describes the same entry, in the order Next
    // gave it.
    struct Listed {
        std::vector<std::string> names;
        std::vector<bool> directories;
        std::vector<bool> special;
    };

    Listed List(const fs::path& directory) {
        Listed listed;
        // When Open returns null, the loop never runs and Listed stays empty, which the last test
        // relies on.
        auto listing = reader_.Open(directory.native() + "/");
        // One Entry is reused across every Next call and copied field by field into Listed.
        DirectoryReader::Entry entry;
        while (listing && listing->Next(entry)) {
            listed.names.emplace_back(entry.name);
            listed.directories.push_back(entry.isDirectory);
            listed.special.push_back(entry.isSpecial);
        }
        return listed;
    }

    fs::path root_;
    PosixDirectoryReader reader_;
};

TEST_F(PosixDirectoryReaderTest, SortsByUpperCasedNameThenByBytes) {
    // Upper-casing, as NTFS does, puts "_" (after "Z") behind letters, and
    // names equal but for case in byte order.
    const std::vector<std::string> names = {"b", "_x", "x", "A", "a_", "aB", "Z", "X", "1"};
    for (const auto& name : names) {
        Touch(name);
    }
    // Upper-cased, "aB" becomes "AB" and "a_" becomes "A_"; 'B' (0x42) is below '_' (0x5F), so
    // "aB" comes first. "X" and "x" upper-case alike, and the byte tie-break puts 'X' (0x58)
    // before 'x' (0x78).
    EXPECT_EQ(List(root_).names, (std::vector<std::string>{"1", "A", "aB", "a_", "b", "X", "x", "Z", "_x"}));
}

TEST_F(PosixDirectoryReaderTest, SortsNonAsciiNamesByUtf16UnitsAndKeepsInvalidBytes) {
    // "é" upper-cases to "É" (U+00C9), after every ASCII letter; "Ω" (U+03A9)
    // after that; a byte that is not UTF-8 survives unchanged.
    const std::string invalid = "\xff-raw";
    for (const std::string& name :
         std::vector<std::string>{"\xc3\xa9t\xc3\xa9", "\xc3\x89tang", "zoo", "\xce\xa9", invalid, "Apple"}) {
        Touch(name);
    }
    const auto listed = List(root_).names;
    ASSERT_EQ(listed.size(), 6u);
    EXPECT_EQ(listed[0], "Apple");
    EXPECT_EQ(listed[1], "zoo");
    EXPECT_EQ(listed[2], "\xc3\x89tang");
    EXPECT_EQ(listed[3], "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(listed[4], "\xce\xa9");
    EXPECT_EQ(listed[5], invalid);
}

TEST_F(PosixDirectoryReaderTest, TellsDirectoriesAndLinksToThemApart) {
    fs::create_directory(root_ / "dir");
    Touch("file");
    fs::create_directory_symlink(root_ / "dir", root_ / "link-dir");
    fs::create_symlink(root_ / "file", root_ / "link-file");
    fs::create_symlink(root_ / "gone", root_ / "link-dangling");
    const auto listed = List(root_);
    EXPECT_EQ(listed.names, (std::vector<std::string>{"dir", "file", "link-dangling", "link-dir", "link-file"}));
    // The link to "dir" is reported as a directory because its target is one; the dangling link
    // and the link to a file are not.
    EXPECT_EQ(listed.directories, (std::vector<bool>{true, false, false, true, false}));
}

TEST_F(PosixDirectoryReaderTest, TellsFifosDevicesAndSocketsApartWithoutOpeningThem) {
    // Opening the FIFO would wait for a writer; the listing and the links'
    // look-ups never open anything.
    Touch("file.jpg");
    ASSERT_EQ(::mkfifo((root_ / "fifo.jpg").c_str(), 0600), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (root_ / "socket.jpg").native();
    // sun_path has a fixed size; a strictly shorter path leaves room for the terminating zero that
    // the zero-initialised address already holds.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // "device.jpg" is a link to /dev/null, so its special flag can only come from the kind of the
    // link's target.
    fs::create_symlink("/dev/null", root_ / "device.jpg");
    fs::create_symlink(root_ / "fifo.jpg", root_ / "link-fifo.jpg");
    fs::create_symlink(root_ / "gone", root_ / "link-gone.jpg");
    // The listing is taken while the socket is still bound; the listener is closed only
    // afterwards.
    const auto listed = List(root_);
    ::close(listener);
    EXPECT_EQ(listed.names, (std::vector<std::string>{"device.jpg", "fifo.jpg", "file.jpg", "link-fifo.jpg",
                                                      "link-gone.jpg", "socket.jpg"}));
    // Every name ends in ".jpg", yet the flags follow each entry's kind; the dangling link counts
    // as neither special nor a directory.
    EXPECT_EQ(listed.special, (std::vector<bool>{true, true, false, true, false, true}));
    EXPECT_EQ(listed.directories, std::vector<bool>(6, false));
}

TEST_F(PosixDirectoryReaderTest, IdentityIsTheSameThroughALink) {
    fs::create_directory(root_ / "dir");
    fs::create_directory(root_ / "other");
    fs::create_directory_symlink(root_ / "dir", root_ / "link");
    const auto direct = reader_.Open((root_ / "dir").native() + "/")->Identity();
    const auto linked = reader_.Open((root_ / "link").native() + "/")->Identity();
    const auto other = reader_.Open((root_ / "other").native() + "/")->Identity();
    ASSERT_TRUE(direct && linked && other);
    EXPECT_EQ(*direct, *linked);
    EXPECT_NE(*direct, *other);
}

TEST_F(PosixDirectoryReaderTest, TellsTheKernelsFileSystemsFromRealOnes) {
    fs::create_directory(root_ / "dir");
    const struct {
        fs::path directory;
        bool kernel;
    } cases[] = {{root_ / "dir", false}, {"/proc", true}, {"/proc/self", true},
                 {"/sys", true},         {"/dev", true},  {"/etc", false}};
    for (const auto& c : cases) {
        const auto listing = reader_.Open(c.directory.native() + "/");
        if (listing == nullptr) {
            continue; // not mounted in this container
        }
        EXPECT_EQ(listing->IsKernelFileSystem(), c.kernel) << c.directory;
    }
}

TEST_F(PosixDirectoryReaderTest, MissingOrFileGivesNoListing) {
    Touch("file");
    EXPECT_EQ(reader_.Open((root_ / "missing").native() + "/"), nullptr);
    // A regular file opened with a trailing slash gives a null listing, just as a missing path
    // does.
    EXPECT_EQ(reader_.Open((root_ / "file").native() + "/"), nullptr);
    EXPECT_TRUE(List(root_ / "file").names.empty());
}

} // namespace
} // namespace zarvo
