/*
 * Runs ImageScan over real temporary folders and two fake readers, checking which files it takes
 * and in what order. The fixture makes a fresh folder per test, fills it with files and
 * directories by name, scans into a BackgroundList and reads the list back as root-relative paths
 * with "/" after FinishBuilding. Where the platform decides the order of names, the expected order
 * is taken from the same DirectoryReader the scan uses, so it holds on any file system. The tests
 * cover extensions, placement of sub-directory contents, missing inputs, separators, progress
 * calls, links and loops, and cancelling partway.
 */
#include "engine/ImageScan.h"

#include "common/PathText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace zarvo {
namespace {

namespace fs = std::filesystem;

class ImageScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        // Two random values make the folder name, so tests running at the same time get separate
        // folders.
        root_ = fs::temp_directory_path() / ("zarvo-scan-" + std::to_string(seed()) + std::to_string(seed()));
        fs::create_directories(root_);
    }

    void TearDown() override {
        std::error_code ignored;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(root_, ignored);
    }

    // Empty files; a name ending in "/" makes a directory.
    void Make(const std::vector<std::string>& names) {
        for (const auto& name : names) {
            const fs::path path = root_ / fs::path(name);
            if (name.back() == '/') {
                fs::create_directories(path);
            } else {
                // The parent is made first, so a nested name such as "sub/deep.bmp" needs no
                // separate directory entry in the list.
                fs::create_directories(path.parent_path());
                std::ofstream(path).put('\0');
            }
        }
    }

    // Paths relative to the root, with "/" between names, in list order.
    std::vector<std::string> Found(BackgroundList& list) const {
        // Count and At are read only after FinishBuilding; as the cancel tests show, entries
        // appended past the last complete directory are not among them.
        list.FinishBuilding();
        std::vector<std::string> found;
        for (int i = 0; i < list.Count(); ++i) {
            // generic_string puts "/" between names on every platform, so each expectation is
            // written once.
            found.push_back(list.At(i)->lexically_relative(root_).generic_string());
        }
        return found;
    }

    std::vector<std::string> Scan(bool includeSubdirs, const fs::path& directory = {}) {
        BackgroundList list;
        // An empty directory argument means the fixture's root.
        scan_.ScanPath(list, directory.empty() ? root_ : directory, includeSubdirs);
        return Found(list);
    }

    // The names of one directory as this platform's reader lists them.
    std::vector<std::string> ReaderOrder(const fs::path& directory) {
        std::vector<std::string> names;
        // Open takes the directory with a trailing separator; a null listing, as for a missing
        // directory, ends the loop with no names.
        auto listing = reader_->Open(directory.native() + fs::path::preferred_separator);
        DirectoryReader::Entry entry;
        while (listing && listing->Next(entry)) {
            names.push_back(fs::path(entry.name).generic_string());
        }
        return names;
    }

    static std::vector<std::string> Sorted(std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root_;
    // reader_ is declared before scan_, so it is built first and scan_ can hold a reference to it.
    std::unique_ptr<DirectoryReader> reader_ = CreateDirectoryReader();
    ImageScan scan_{*reader_};
};

// Only .jpg, .jpeg and .bmp count, in any case, including names that are nothing but the
// extension; .jpe, .gif, "a.jpg.txt", no extension and a bare "jpg" do not, and a directory named
// "x.jpg" is no image.
TEST_F(ImageScanTest, CollectsImagesByTheirExtensionInAnyCase) {
    Make({"PHOTO.JPG", "a.Jpeg", "b.BMP", "c.jpeg", ".jpg", ".hidden.jpg", "a.jpe", "a.jpg.txt", "a.gif", "noext",
          "jpg", "x.bmpx", "x.jpg/", "y.jpg/in.jpg", "sub/deep.bmp"});
    const std::vector<std::string> flat = {".hidden.jpg", ".jpg", "PHOTO.JPG", "a.Jpeg", "b.BMP", "c.jpeg"};
    // Sorted because a flat scan keeps the reader's order, which differs between file systems.
    EXPECT_EQ(Sorted(Scan(false)), flat);

    std::vector<std::string> deep = flat;
    deep.push_back("sub/deep.bmp");
    deep.push_back("y.jpg/in.jpg");
    // Only the recursive scan enters "sub" and the directory "y.jpg", whose "in.jpg" then counts.
    EXPECT_EQ(Sorted(Scan(true)), Sorted(deep));
}

TEST_F(ImageScanTest, SubDirectoryContentsStandWhereTheSubDirectoryStands) {
    Make({"a.jpg", "m/", "m/m1.jpg", "m/n/n1.jpg", "m/m2.jpg", "z.jpg", "b.jpg"});
    // Expected from the reader's own order of each directory.
    std::vector<std::string> expected;
    // Each directory is walked in the reader's order and a sub-directory's images are spliced in
    // where its name stands, depth first.
    for (const auto& name : ReaderOrder(root_)) {
        if (name != "m") {
            expected.push_back(name);
            continue;
        }
        for (const auto& inner : ReaderOrder(root_ / "m")) {
            // "n" holds only "n1.jpg", so that one path takes its place.
            if (inner == "n") {
                expected.push_back("m/n/n1.jpg");
            } else {
                expected.push_back("m/" + inner);
            }
        }
    }
    // Six images in all (a, m1, n1, m2, z, b), so the expectation was built in full before it is
    // compared.
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(Scan(true), expected);
}

// "aB.jpg" comes before "a_.jpg", which fits comparing letters as capitals: 'B' is 0x42, below '_'
// at 0x5F, while 'b' at 0x62 would sort after it; the directory "c" stands among the files by its
// own name.
TEST_F(ImageScanTest, ByNameIsTheOrderOfNamesWithoutRegardToCase) {
    if (fs::path::preferred_separator != '/') {
        GTEST_SKIP() << "Windows keeps its file system's order";
    }
    Make({"b.jpg", "A.jpg", "c/", "c/x.jpg", "a_.jpg", "aB.jpg", "Z.jpg"});
    EXPECT_EQ(Scan(true), (std::vector<std::string>{"A.jpg", "aB.jpg", "a_.jpg", "b.jpg", "c/x.jpg", "Z.jpg"}));
}

TEST_F(ImageScanTest, MissingDirectoriesAndFilesAddNothing) {
    Make({"file.jpg"});
    // A missing directory, a file given as the directory and a path under a missing one each give
    // an empty result.
    for (const fs::path& path : {root_ / "missing", root_ / "file.jpg", root_ / "missing" / "deeper"}) {
        SCOPED_TRACE(path.string());
        EXPECT_TRUE(Scan(true, path).empty());
    }
    BackgroundList list;
    // Empty text appends nothing at all, not just nothing counted, as AppendedCount shows.
    scan_.ScanDirectory(list, u"", true);
    EXPECT_EQ(list.AppendedCount(), 0u);
}

TEST_F(ImageScanTest, TrailingSeparatorIsRemovedOnce) {
    Make({"a.jpg", "s/b.jpg"});
    // The text handed in already ends in a separator; the paths found must still have exactly one
    // between the root and each name.
    const WString withSeparator = PathToText(root_) + PathSeparator();
    BackgroundList list;
    scan_.ScanDirectory(list, withSeparator, true);
    list.FinishBuilding();
    ASSERT_EQ(list.Count(), 2);
    std::vector<fs::path::string_type> paths = {list.At(0)->native(), list.At(1)->native()};
    // Sorted, as the two entries may come back in either order.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths[0], (root_ / "a.jpg").native());
    EXPECT_EQ(paths[1], (root_ / "s" / "b.jpg").native());
}

// Stands in for a drive root full of images, which a test machine cannot offer.
class RootReader : public DirectoryReader {
public:
    // Records every path asked for; only the first Open returns a listing, so any further
    // directory the scan opened would show up as a second record with nothing in it.
    std::unique_ptr<Listing> Open(const String& directoryWithSeparator) override {
        opened.push_back(directoryWithSeparator);
        if (opened.size() > 1) {
            return nullptr;
        }
        class OneEntry : public Listing {
        public:
            bool Next(Entry& entry) override {
                if (done_) {
                    return false;
                }
                done_ = true;
                entry.name = name_;
                entry.isDirectory = false;
                return true;
            }
            std::optional<DirectoryIdentity> Identity() override { return std::nullopt; }

        private:
            String name_ = fs::path("first.jpg").native();
            bool done_ = false;
        };
        return std::make_unique<OneEntry>();
    }
    std::vector<String> opened;
};

TEST(ImageScanRootTest, RootKeepsASingleSeparator) {
    const auto separator = fs::path::preferred_separator;
    // A drive root already ends in its separator: "/" here, "C:\" on Windows.
    const fs::path::string_type root = separator == '/' ? fs::path("/").native() : fs::path("C:\\").native();
    RootReader reader;
    ImageScan scan(reader);
    BackgroundList list;
    scan.ScanPath(list, fs::path(root), false);
    list.FinishBuilding();
    // One open only: the scan is flat and the root holds a single file; the path opened must be
    // the root unchanged, and "first.jpg" is joined to it with no second separator.
    ASSERT_EQ(reader.opened.size(), 1u);
    EXPECT_EQ(reader.opened[0], root);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.At(0)->native(), root + fs::path("first.jpg").native());
}

TEST_F(ImageScanTest, ProgressNamesEveryFileButNoDirectory) {
    Make({"a.jpg", "notes.txt", "sub/c.bmp", "sub/inner/", "x.jpg/"});
    std::vector<std::string> names;
    // The sink receives the bare entry name, which is why "c.bmp" appears without "sub/".
    const ImageScan::ProgressSink sink = [&](ImageScan::StringView name) {
        names.push_back(fs::path(name).generic_string());
    };
    BackgroundList list;
    scan_.ScanDirectoryWithProgress(list, PathToText(root_), true, sink);
    // The sink hears every file, "notes.txt" included, but neither "sub", "inner" nor the
    // directory "x.jpg"; the list still holds only the images.
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{"a.jpg", "c.bmp", "notes.txt"}));
    EXPECT_EQ(Sorted(Found(list)), (std::vector<std::string>{"a.jpg", "sub/c.bmp"}));
}

TEST_F(ImageScanTest, LinksAreFollowedButNoDirectoryIsEnteredTwice) {
    Make({"a/x.jpg", "b/y.jpg", "b/inner/z.jpg"});
    try {
        fs::create_directory_symlink(root_, root_ / "a" / "up");
        fs::create_directory_symlink(root_ / "b", root_ / "a" / "side");
        fs::create_directory_symlink(root_ / "b", root_ / "b" / "inner" / "loop");
        fs::create_symlink(root_ / "a" / "x.jpg", root_ / "link.jpg");
    } catch (const fs::filesystem_error& error) {
        // Making links can fail for want of rights, so the test is skipped rather than failed.
        GTEST_SKIP() << "no links here: " << error.what();
    }
    // A link to a file is a file like any other; b is read where the first
    // path to it stands (through a/side) and nowhere after; the way up from a
    // reaches the root, whose a and b were both read already.
    const struct {
        const char* start;
        std::vector<std::string> found;
    } cases[] = {
        {"", {"a/side/inner/z.jpg", "a/side/y.jpg", "a/x.jpg", "link.jpg"}},
        {"a", {"a/side/inner/z.jpg", "a/side/y.jpg", "a/up/link.jpg", "a/x.jpg"}},
        {"b", {"b/inner/z.jpg", "b/y.jpg"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Scan(true, root_ / c.start), c.found) << "from " << c.start;
    }
}

TEST_F(ImageScanTest, LinkFanOutAndLinksIntoTheKernelEndAtOnce) {
    // 23 folders, each with an image and two links to the next one: 2^22 paths
    // lead to the last folder, 23 listings read it all.
    constexpr int kFolders = 23;
    std::vector<std::string> names;
    for (int i = 0; i < kFolders; ++i) {
        // Folders are numbered from 100 so every name has three digits and their text order is
        // also their number order.
        names.push_back("f" + std::to_string(100 + i) + "/" + std::to_string(i) + ".jpg");
    }
    Make(names);
    try {
        for (int i = 0; i + 1 < kFolders; ++i) {
            for (const char* link : {"l1", "l2"}) {
                // Folder f(100+i) gets two links, "l1" and "l2", to f(101+i), for i from 0 to 21.
                fs::create_directory_symlink(root_ / ("f" + std::to_string(101 + i)),
                                             root_ / ("f" + std::to_string(100 + i)) / link);
            }
        }
#ifndef _WIN32
        // Links into kernel file systems; the expectation below holds only the 23 numbered images,
        // so nothing may come through them.
        fs::create_directory_symlink("/proc", root_ / "f105" / "proc");
        fs::create_directory_symlink("/sys", root_ / "f110" / "sys");
        fs::create_directory_symlink("/dev", root_ / "f120" / "dev");
#endif
    } catch (const fs::filesystem_error& error) {
        GTEST_SKIP() << "no links here: " << error.what();
    }
    const auto started = std::chrono::steady_clock::now();
    const auto found = Scan(true);
    const auto took = std::chrono::steady_clock::now() - started;
    std::vector<std::string> files;
    for (const auto& path : found) {
        // Only file names are compared, since each image's path depends on which link route
        // reached its folder first.
        files.push_back(fs::path(path).filename().string());
    }
    std::vector<std::string> expected;
    for (int i = 0; i < kFolders; ++i) {
        expected.push_back(std::to_string(i) + ".jpg");
    }
    std::cout << "the scan took " << std::chrono::duration_cast<std::chrono::microseconds>(took).count()
              << " microseconds\n";
    EXPECT_EQ(Sorted(files), Sorted(expected));
    // Following every route would not end in a second, so this bound fails if a directory is read
    // more than once.
    EXPECT_LT(took, std::chrono::seconds(1));
}

TEST_F(ImageScanTest, DirectoryDeletedAfterItWasListedAddsNothing) {
    Make({"a.jpg", "b/in.jpg", "c.jpg"});
    // Deleting "b" must fall after the root listing named it and before the scan enters it, which
    // needs this listing order.
    if (ReaderOrder(root_) != std::vector<std::string>{"a.jpg", "b", "c.jpg"}) {
        GTEST_SKIP() << "this file system lists the names in another order";
    }
    const ImageScan::ProgressSink sink = [&](ImageScan::StringView name) {
        // "b" goes when "a.jpg" is reported, so its name was already listed but its contents are
        // gone; the scan goes on to "c.jpg".
        if (fs::path(name) == "a.jpg") {
            fs::remove_all(root_ / "b");
        }
    };
    BackgroundList list;
    scan_.ScanPath(list, root_, true, &sink);
    EXPECT_EQ(Found(list), (std::vector<std::string>{"a.jpg", "c.jpg"}));
}

TEST_F(ImageScanTest, CancelEndsEveryLevelAtItsNextEntry) {
    // A chain of 30 levels, each with an image before the next level and one after it.
    std::vector<std::string> names;
    std::string level;
    for (int depth = 0; depth < 30; ++depth) {
        names.push_back(level + "a" + std::to_string(depth) + ".jpg");
        names.push_back(level + "z" + std::to_string(depth) + ".jpg");
        // The prefix grows "d0/", "d0/d1/", and so on, so each level's images and next folder
        // share one path.
        level += "d" + std::to_string(depth) + "/";
    }
    Make(names);

    BackgroundList list;
    int examinedAfterCancel = 0;
    const ImageScan::ProgressSink sink = [&](ImageScan::StringView name) {
        // Counts any progress call after the cancel was set, which must stay zero.
        if (list.IsCancelRequested()) {
            ++examinedAfterCancel;
        }
        if (fs::path(name) == "a20.jpg") {
            list.RequestCancel();
        }
    };
    scan_.ScanPath(list, root_, true, &sink);
    EXPECT_TRUE(list.IsCancelRequested());
    EXPECT_EQ(examinedAfterCancel, 0);
    // The entry being examined when the cancel came is kept; nothing after it.
    EXPECT_EQ(list.AppendedCount(), 21u);
    EXPECT_EQ(list.Count(), 0) << "no directory was enumerated to its end";
}

TEST_F(ImageScanTest, CountKeepsTheLastCompleteDirectory) {
    Make({"done/a.jpg", "done/b.jpg", "done/sub/c.jpg", "cut/p.jpg", "cut/q.jpg", "cut/r.jpg"});
    BackgroundList list;
    scan_.ScanPath(list, root_ / "done", true);
    EXPECT_EQ(list.Count(), 3);

    // Cancels on the first file reported, whatever its name.
    const ImageScan::ProgressSink cancelAtFirst = [&](ImageScan::StringView) { list.RequestCancel(); };
    scan_.ScanPath(list, root_ / "cut", true, &cancelAtFirst);
    // "p.jpg" is the one entry appended after the three from "done", making four.
    EXPECT_EQ(list.AppendedCount(), 4u);
    // Count stays at the three from "done", since "cut" never completed.
    EXPECT_EQ(list.Count(), 3);
    // A later directory is not scanned at all once the cancel is set.
    scan_.ScanPath(list, root_ / "done", true);
    EXPECT_EQ(list.AppendedCount(), 4u);

    auto found = Found(list);
    ASSERT_EQ(found.size(), 3u);
    // FinishBuilding keeps only the complete directory, so "cut/p.jpg" is not found.
    EXPECT_EQ(Sorted(found), (std::vector<std::string>{"done/a.jpg", "done/b.jpg", "done/sub/c.jpg"}));
}

TEST_F(ImageScanTest, ScansOfSeveralDirectoriesFollowOneAnother) {
    Make({"one/1.jpg", "two/2.jpg", "two/sub/3.jpg"});
    BackgroundList list;
    scan_.ScanPath(list, root_ / "two", false);
    scan_.ScanPath(list, root_ / "one", true);
    // Scans append to the same list in call order; "two" is flat, so "two/sub/3.jpg" is left out.
    EXPECT_EQ(Found(list), (std::vector<std::string>{"two/2.jpg", "one/1.jpg"}));
}

} // namespace
} // namespace zarvo
