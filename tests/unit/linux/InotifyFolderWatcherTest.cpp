/*
 * Drives the folder watcher through real file-system changes in temporary folders and checks, in
 * order, the events its sink hears. Heard gathers those events under a lock on the watcher's
 * thread and lets the test's thread wait for them within a bound. Each wait returns the index just
 * past its match, and the next wait starts there, so later expectations must follow earlier ones.
 * The cases cover renames, moves, links, FIFOs, sub-folders, the listed folder vanishing and
 * returning, the watch limit, permissions and mounts.
 */
#include "platform/FolderWatcher.h"

#include "host/HeardEvents.h"
#include "host/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::test {
namespace {

namespace fs = std::filesystem;
using Change = FolderWatcher::Change;
using Event = FolderWatcher::Event;

// The sink's events, heard on the watcher's thread and awaited on the test's.
class Heard : public HeardEvents {
public:
    // Waits until the events heard from index from on hold the expected ones
    // in this order, others between them allowed; the index past the last.
    std::optional<std::size_t> Await(const std::vector<Event>& expected, std::size_t from) {
        // The predicate runs under the lock once before waiting and again each time changed_ wakes
        // the wait. If kSafetyNet passes first, end stays empty and the caller's assertion fails,
        // showing Describe().
        std::unique_lock lock(mutex_);
        std::optional<std::size_t> end;
        changed_.wait_for(lock, kSafetyNet, [&] {
            std::size_t next = from;
            for (const Event& event : expected) {
                // This is a subsequence search. For heard events [Gone a, X, FileReady b] and
                // expected [Gone a, FileReady b] from 0, next matches at 0 and becomes 1, skips X
                // at 1, matches at 2 and ends at 3.
                while (next < events_.size() && !Same(events_[next], event)) {
                    ++next;
                }
                // An expected event not heard yet means keep waiting. The search restarts from
                // from on the next wake, so events that arrive later are still found.
                if (next == events_.size()) {
                    return false;
                }
                ++next;
            }
            end = next;
            return true;
        });
        return end;
    }

    // Waits for any one of the events, from index from on.
    std::optional<std::size_t> AwaitOneOf(const std::vector<Event>& options, std::size_t from) {
        std::unique_lock lock(mutex_);
        std::optional<std::size_t> end;
        changed_.wait_for(lock, kSafetyNet, [&] {
            // Events that match no option are skipped, and only the first match counts; the result
            // is its index plus one.
            for (std::size_t i = from; i < events_.size(); ++i) {
                if (std::any_of(options.begin(), options.end(), [&](const Event& e) { return Same(events_[i], e); })) {
                    end = i + 1;
                    return true;
                }
            }
            return false;
        });
        return end;
    }

    // Looks at every event heard since the start, not only those past some index, so a path told
    // at any earlier step also counts as heard.
    bool AnyAt(const fs::path& path) const {
        std::lock_guard lock(mutex_);
        return std::any_of(events_.begin(), events_.end(), [&](const Event& e) { return e.path == path; });
    }
};

// The content does not matter: the stream opens, writes and closes within this statement, so the
// watcher sees a complete write and close.
void WriteFile(const fs::path& path) {
    std::ofstream(path, std::ios::binary) << "picture";
}

// Paths of the cases are relative to the listed folder, "" for itself.
fs::path At(const fs::path& root, const std::string& relative) {
    return relative.empty() ? root : root / relative;
}

using Action = std::function<void(const fs::path& root, const fs::path& outside)>;

// One action and what must follow it; the relative names are resolved against the listed folder
// when the step runs.
struct Step {
    Action act;
    std::vector<std::pair<Change, std::string>> expected;
    // Nothing is heard of these, once the expected events are.
    std::vector<std::string> unheard = {};
};

// subtree goes to Start as whether sub-folders are watched; with listedExists false the listed
// folder is not made before watching begins.
struct Case {
    const char* what;
    bool subtree;
    bool listedExists;
    Action before;
    std::vector<Step> steps;
};

// The before action for cases that need nothing prepared.
void Nothing(const fs::path&, const fs::path&) {}

// Each case lists a folder, with a folder outside it to move things from and
// to, and waits at each step for what the watcher tells, in that order.
TEST(InotifyFolderWatcherTest, TellsWhatChangesInTheListedFolders) {
    const std::vector<Case> cases = {
        {"a file renamed",
         true,
         true,
         [](auto& root, auto&) { WriteFile(root / "a.jpg"); },
         {{[](auto& root, auto&) { fs::rename(root / "a.jpg", root / "b.jpg"); },
           {{Change::Gone, "a.jpg"}, {Change::FileReady, "b.jpg"}}}}},
        {"a file moved in",
         true,
         true,
         [](auto&, auto& outside) { WriteFile(outside / "c.jpg"); },
         {{[](auto& root, auto& outside) { fs::rename(outside / "c.jpg", root / "c.jpg"); },
           {{Change::FileReady, "c.jpg"}}}}},
        {"a file removed",
         true,
         true,
         [](auto& root, auto&) { WriteFile(root / "d.jpg"); },
         {{[](auto& root, auto&) { fs::remove(root / "d.jpg"); }, {{Change::Gone, "d.jpg"}}}}},
        {"a file rewritten",
         true,
         true,
         [](auto& root, auto&) { WriteFile(root / "e.jpg"); },
         {{[](auto& root, auto&) { WriteFile(root / "e.jpg"); }, {{Change::FileReady, "e.jpg"}}}}},
        {"links made to complete files",
         true,
         true,
         [](auto&, auto& outside) { WriteFile(outside / "f.jpg"); },
         {{[](auto& root, auto& outside) {
               // Both links point at a file already complete outside, so each is expected to be
               // told ready without any later write to it.
               fs::create_hard_link(outside / "f.jpg", root / "hard.jpg");
               fs::create_symlink(outside / "f.jpg", root / "soft.jpg");
           },
           {{Change::FileReady, "hard.jpg"}, {Change::FileReady, "soft.jpg"}}}}},
        {"a FIFO written to",
         true,
         true,
         Nothing,
         {{[](auto& root, auto&) {
               // The FIFO is written to and closed, yet pipe.jpg must appear in no event; the step
               // waits for marker.jpg, which is written after it.
               ASSERT_EQ(::mkfifo((root / "pipe.jpg").c_str(), 0600), 0);
               // Read and write: the open does not wait for a reader.
               const int fd = ::open((root / "pipe.jpg").c_str(), O_RDWR);
               ASSERT_GE(fd, 0);
               ASSERT_EQ(::write(fd, "x", 1), 1);
               ::close(fd);
               WriteFile(root / "marker.jpg");
           },
           {{Change::FileReady, "marker.jpg"}},
           {"pipe.jpg"}}}},
        {"a sub-folder made with a file in it",
         true,
         true,
         Nothing,
         {{[](auto& root, auto&) {
               // first.jpg may be written before the new folder is watched, so only the folder's
               // arrival is required; later.jpg in the next step shows the sub-folder is watched.
               fs::create_directory(root / "sub");
               WriteFile(root / "sub" / "first.jpg");
           },
           {{Change::FolderArrived, "sub"}}},
          {[](auto& root, auto&) { WriteFile(root / "sub" / "later.jpg"); }, {{Change::FileReady, "sub/later.jpg"}}}}},
        {"a tree moved in",
         true,
         true,
         [](auto&, auto& outside) { fs::create_directories(outside / "tree" / "deep"); },
         {{[](auto& root, auto& outside) { fs::rename(outside / "tree", root / "tree"); },
           {{Change::FolderArrived, "tree"}}},
          {[](auto& root, auto&) { WriteFile(root / "tree" / "deep" / "later.jpg"); },
           {{Change::FileReady, "tree/deep/later.jpg"}}}}},
        {"a tree moved away",
         true,
         true,
         [](auto& root, auto&) { fs::create_directories(root / "away" / "deep"); },
         {{[](auto& root, auto& outside) { fs::rename(root / "away", outside / "away"); }, {{Change::Gone, "away"}}},
          {[](auto& root, auto& outside) {
               // x.jpg lands in the tree now outside the listed folder and must stay unheard;
               // marker.jpg gives the step something to wait for after it.
               WriteFile(outside / "away" / "deep" / "x.jpg");
               WriteFile(root / "marker.jpg");
           },
           {{Change::FileReady, "marker.jpg"}},
           {"away/deep/x.jpg"}}}},
        {"a folder linked in, and a link back up",
         true,
         true,
         [](auto& root, auto& outside) {
             // link points outside, and up inside real points back at root, a loop of symbolic
             // links; the case only finishes if the watcher does not go round that loop without
             // end.
             fs::create_directory(outside / "real");
             fs::create_directory_symlink(outside / "real", root / "link");
             fs::create_directory_symlink(root, root / "link" / "up");
         },
         {{[](auto&, auto& outside) { WriteFile(outside / "real" / "x.jpg"); }, {{Change::FileReady, "link/x.jpg"}}},
          {[](auto&, auto& outside) { fs::remove_all(outside / "real"); }, {{Change::Gone, "link"}}}}},
        {"sub-folders left out",
         false,
         true,
         [](auto& root, auto&) { fs::create_directory(root / "sub"); },
         {{[](auto& root, auto&) {
               // With subtree false, neither the file in the existing sub-folder nor the new
               // folder is told; only the listed folder's own marker.jpg is.
               WriteFile(root / "sub" / "x.jpg");
               fs::create_directory(root / "new");
               WriteFile(root / "marker.jpg");
           },
           {{Change::FileReady, "marker.jpg"}},
           {"sub/x.jpg", "new"}}}},
        {"the listed folder deleted and made again",
         true,
         true,
         [](auto& root, auto&) { WriteFile(root / "a.jpg"); },
         {{[](auto& root, auto&) { fs::remove_all(root); }, {{Change::Gone, "a.jpg"}, {Change::Gone, ""}}},
          {[](auto& root, auto&) { fs::create_directory(root); }, {{Change::FolderArrived, ""}}},
          {[](auto& root, auto&) { WriteFile(root / "b.jpg"); }, {{Change::FileReady, "b.jpg"}}}}},
        {"the listed folder renamed away and back",
         true,
         true,
         Nothing,
         {{[](auto& root, auto& outside) { fs::rename(root, outside / "moved"); }, {{Change::Gone, ""}}},
          {[](auto& root, auto& outside) {
               // A file written while the folder is away is not told on its own when the folder
               // comes back; only FolderArrived for the listed folder itself is expected.
               WriteFile(outside / "moved" / "x.jpg");
               fs::rename(outside / "moved", root);
           },
           {{Change::FolderArrived, ""}},
           {"x.jpg"}}}},
        {"the listed folder missing at the start",
         true,
         false,
         Nothing,
         {{[](auto& root, auto&) { fs::create_directories(root); }, {{Change::FolderArrived, ""}}},
          {[](auto& root, auto&) { WriteFile(root / "a.jpg"); }, {{Change::FileReady, "a.jpg"}}}}},
    };
    // Each case gets fresh folders and a fresh watcher, so events from one case cannot satisfy
    // another case's waits.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        TempDir temp;
        // Two levels down, so that a missing one waits on a missing parent too.
        const fs::path root = temp / "listed" / "pictures";
        const fs::path outside = temp / "outside";
        fs::create_directory(outside);
        if (row.listedExists) {
            fs::create_directories(root);
        }
        // Runs before Start, so whatever it makes is already there when watching begins.
        row.before(root, outside);
        Heard heard;
        const auto watcher = CreateFolderWatcher();
        watcher->Start({root}, row.subtree, heard.Sink());
        // Carried from step to step, so each step's events must be heard after the ones matched
        // for the step before.
        std::size_t from = 0;
        for (const Step& step : row.steps) {
            step.act(root, outside);
            std::vector<Event> expected;
            // Turns each relative name into a full path; "" stands for the listed folder itself,
            // because At returns root for it.
            for (const auto& [change, relative] : step.expected) {
                expected.push_back({change, At(root, relative)});
            }
            const auto end = heard.Await(expected, from);
            ASSERT_TRUE(end.has_value()) << heard.Describe();
            from = *end;
            // Checked only once the expected events have arrived, so each unheard path relies on
            // the expected event being told after anything the path would have caused.
            for (const std::string& relative : step.unheard) {
                EXPECT_FALSE(heard.AnyAt(At(root, relative))) << relative << "\n" << heard.Describe();
            }
        }
    }
}

// A file is told once its writer has closed it, never while it is written.
TEST(InotifyFolderWatcherTest, AFileIsReadyOnceItsWriterClosesIt) {
    TempDir temp;
    Heard heard;
    const auto watcher = CreateFolderWatcher();
    watcher->Start({temp.path()}, true, heard.Sink());

    // slow.jpg stays open for writing throughout quick.jpg's whole life, so it must not be told
    // ready while its descriptor is still open.
    const int slow = ::open((temp / "slow.jpg").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(slow, 0);
    ASSERT_EQ(::write(slow, "part", 4), 4);
    // Written whole after the slow one began: told after all the slow one's
    // events so far.
    WriteFile(temp / "quick.jpg");
    // quick.jpg is ready as soon as it is written; at that moment slow.jpg, still open, must have
    // no event at all.
    const auto quick = heard.Await({{Change::FileReady, temp / "quick.jpg"}}, 0);
    ASSERT_TRUE(quick.has_value()) << heard.Describe();
    EXPECT_FALSE(heard.AnyAt(temp / "slow.jpg")) << heard.Describe();

    // slow.jpg is told only after the close, and its wait starts past quick's index, so its event
    // must come after quick.jpg's.
    ASSERT_EQ(::write(slow, "rest", 4), 4);
    ::close(slow);
    EXPECT_TRUE(heard.Await({{Change::FileReady, temp / "slow.jpg"}}, *quick).has_value()) << heard.Describe();
}

// Breadth first: the folders nearest the listed one are watched, the others
// are told as the top-most ones left out.
TEST(InotifyFolderWatcherTest, FoldersBeyondTheWatchLimitAreToldUnwatched) {
    TempDir temp;
    fs::create_directories(temp / "a" / "c");
    fs::create_directories(temp / "b");
    Heard heard;
    // A limit of two watches on temp, with a and b under it and c under a. Breadth first, temp and
    // a take both watches. That leaves b on the first level and a/c on the second as the top-most
    // folders left out: 2 watched, 2 unwatched.
    const auto watcher = CreateFolderWatcher(2);
    watcher->Start({temp.path()}, true, heard.Sink());

    const FolderWatcher::Counts counts = watcher->Count();
    EXPECT_EQ(counts.watched, 2u);
    EXPECT_EQ(counts.unwatched, 2u);
    // Sorted so that the comparison does not depend on the order Unwatched returns.
    std::vector<fs::path> unwatched = watcher->Unwatched();
    std::sort(unwatched.begin(), unwatched.end());
    EXPECT_EQ(unwatched, (std::vector<fs::path>{temp / "a" / "c", temp / "b"}));
}

TEST(InotifyFolderWatcherTest, AFolderMadeUnreadableGoesAndComesBack) {
    // A process running as root can still open a folder with mode 0, so the folder would never
    // look unreadable.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads any folder";
    }
    TempDir temp;
    const fs::path locked = temp / "locked";
    fs::create_directory(locked);
    Heard heard;
    const auto watcher = CreateFolderWatcher();
    watcher->Start({temp.path()}, true, heard.Sink());

    // Mode 0 must be told as Gone; mode 0755 then brings the folder back as FolderArrived, which
    // is awaited only after the Gone event.
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    const auto gone = heard.Await({{Change::Gone, locked}}, 0);
    ASSERT_TRUE(gone.has_value()) << heard.Describe();
    ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
    EXPECT_TRUE(heard.Await({{Change::FolderArrived, locked}}, *gone).has_value()) << heard.Describe();
}

// inotify tells nothing of a mount: the mount table does. Taken off, the
// folder under it is watched again, told either way.
TEST(InotifyFolderWatcherTest, AFileSystemMountedOnAFolderAndTakenOffIsReadAgain) {
    // Runs once with the mount on the listed folder itself and once on a sub-folder of it.
    for (const std::string relative : {"", "sub"}) {
        SCOPED_TRACE(relative.empty() ? "the listed folder" : "a sub-folder");
        TempDir temp;
        const fs::path folder = At(temp.path(), relative);
        fs::create_directories(folder);
        Heard heard;
        const auto watcher = CreateFolderWatcher();
        watcher->Start({temp.path()}, true, heard.Sink());

        // Mounting needs privileges the test may lack; GTEST_SKIP returns from the whole test, so
        // the second pass is skipped too.
        if (::mount("zarvo-test", folder.c_str(), "tmpfs", 0, nullptr) != 0) {
            GTEST_SKIP() << "no right to mount here";
        }
        // Detaches the mount when the scope ends, even if an assertion returns early; after the
        // umount below there is nothing left to detach, and the result is ignored.
        struct Unmount {
            const fs::path& folder;
            ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
        } unmount{folder};
        // The mount is told as a Rescan of the folder, and a file written on the new file system
        // must then be told ready.
        auto end = heard.Await({{Change::Rescan, folder}}, 0);
        ASSERT_TRUE(end.has_value()) << heard.Describe();
        WriteFile(folder / "on.jpg");
        end = heard.Await({{Change::FileReady, folder / "on.jpg"}}, *end);
        ASSERT_TRUE(end.has_value()) << heard.Describe();

        ASSERT_EQ(::umount(folder.c_str()), 0);
        // Taking the mount off may be told either as a Rescan or as the folder arriving again; the
        // file written next shows the folder underneath is watched once more.
        end = heard.AwaitOneOf({{Change::Rescan, folder}, {Change::FolderArrived, folder}}, *end);
        ASSERT_TRUE(end.has_value()) << heard.Describe();
        WriteFile(folder / "off.jpg");
        EXPECT_TRUE(heard.Await({{Change::FileReady, folder / "off.jpg"}}, *end).has_value()) << heard.Describe();
    }
}

} // namespace
} // namespace zarvo::test
