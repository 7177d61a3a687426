/*
 * Checks the Windows folder watcher against real file operations in a temporary folder. Each table
 * case first makes its starting files. It then starts the watcher with an EventLog sink and
 * applies its steps one at a time. After each step it waits, in order, for that step's expected
 * changes, using the log's cursor. Separate tests cover a file held open by its writer, an
 * overflow of the system's change buffer that must produce a Rescan, and the limit on watched
 * folders, which is read through Count and Unwatched before and after Stop.
 */
#include "platform/win32/Win32FolderWatcher.h"

#include "host/HeardEvents.h"
#include "host/TempDir.h"
#include "host/UnderWine.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zarvo {
namespace {

namespace fs = std::filesystem;
using Change = FolderWatcher::Change;
using Event = FolderWatcher::Event;

// Every event the sink heard, in order; a test waits for the ones it expects.
class EventLog : public test::HeardEvents {
public:
    // Waits for the event to come after the one waited for last.
    testing::AssertionResult Next(Change change, const fs::path& path) {
        std::unique_lock lock(mutex_);
        // found starts at the cursor, so an event matched by an earlier Next is never matched
        // again. The predicate rescans from the cursor on every wake, since any number of events
        // may have arrived between notifications.
        std::size_t found = cursor_;
        // With a predicate, wait_for returns true as soon as a match exists, possibly at once, and
        // false only when kSafetyNet passes with none.
        const bool came = changed_.wait_for(lock, kSafetyNet, [&] {
            for (found = cursor_; found < events_.size(); ++found) {
                if (events_[found].change == change && events_[found].path == path) {
                    return true;
                }
            }
            return false;
        });
        if (!came) {
            return testing::AssertionFailure() << "no " << Name(change) << " " << path.string() << " after event "
                                               << cursor_ << " of " << Describe();
        }
        // The cursor moves just past the match, not to the end of the log, so events that arrived
        // after it can still be waited for. For example, with the log [Gone a, FileReady b] and
        // the cursor at 0, Next(Gone a) sets the cursor to 1, and Next(FileReady b) still
        // succeeds. Events before a match that were never asked for are passed over for good.
        cursor_ = found + 1;
        return testing::AssertionSuccess();
    }

    // Ignores the cursor and searches every event heard so far, so it tells whether a change was
    // reported at all, not whether it came after the last one waited for.
    bool Saw(Change change, const fs::path& path) const {
        std::lock_guard lock(mutex_);
        for (const auto& event : events_) {
            if (event.change == change && event.path == path) {
                return true;
            }
        }
        return false;
    }

private:
    // Index of the first event the next call of Next may match; only Next moves it.
    std::size_t cursor_ = 0;
};

// CREATE_ALWAYS makes or truncates the file, OPEN_EXISTING rewrites one that is already there, and
// neither shares the file while it is open. A failing ASSERT inside this void helper returns only
// from Write, so the calling test carries on.
void Write(const fs::path& file, DWORD disposition = CREATE_ALWAYS) {
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << file.string() << ": " << GetLastError();
    const char bytes[] = "not really a picture";
    DWORD written = 0;
    // sizeof includes the terminating null, so 21 bytes are written.
    EXPECT_TRUE(WriteFile(handle, bytes, sizeof(bytes), &written, nullptr));
    // Closing at once ends the write, so a watcher that waits for a file to be free can report it.
    CloseHandle(handle);
}

enum class Op { Write, Rewrite, Move, Delete, MakeFolder, RemoveFolder };

// Paths are relative to the test's temporary folder.
struct Action {
    Op op;
    const char* path;
    // Only Move reads this, as the destination relative to the root; every other op leaves it
    // null.
    const char* to = nullptr;
};

// Each op is one Win32 call checked with EXPECT, so a failed operation is reported with its
// GetLastError code while the test still goes on to its waits.
void Apply(const fs::path& root, const Action& action) {
    const fs::path path = root / action.path;
    switch (action.op) {
    case Op::Write:
        Write(path);
        return;
    case Op::Rewrite:
        // OPEN_EXISTING fails when the file is absent, so Rewrite applies only to a file made
        // earlier.
        Write(path, OPEN_EXISTING);
        return;
    case Op::Move:
        // MoveFileW also moves folders, which the cases use to move sub-folders in and to rename
        // the listed folder away and back.
        EXPECT_TRUE(MoveFileW(path.c_str(), (root / action.to).c_str())) << action.path << ": " << GetLastError();
        return;
    case Op::Delete:
        EXPECT_TRUE(DeleteFileW(path.c_str())) << action.path << ": " << GetLastError();
        return;
    case Op::MakeFolder:
        EXPECT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << action.path << ": " << GetLastError();
        return;
    case Op::RemoveFolder:
        EXPECT_TRUE(RemoveDirectoryW(path.c_str())) << action.path << ": " << GetLastError();
        return;
    }
}

struct Expected {
    Change change;
    const char* path;
};

// Each step's events are waited for in order before the next step is taken.
struct Step {
    std::vector<Action> actions;
    std::vector<Expected> expected;
};

struct WatchCase {
    const char* name;
    bool subtree;
    // Made before the watcher starts; the listed folder is "listed" unless said otherwise.
    std::vector<Action> before;
    std::vector<Step> steps;
    const char* listed = "listed";
    // What Wine's ReadDirectoryChangesW (made of inotify) does not tell, where
    // Windows does: the case is skipped under Wine.
    const char* notUnderWine = nullptr;
};

class Win32FolderWatcherChanges : public testing::TestWithParam<WatchCase> {};

TEST_P(Win32FolderWatcherChanges, ReportsWhatHappened) {
    const WatchCase& test = GetParam();
    if (test.notUnderWine != nullptr && test::UnderWine()) {
        GTEST_SKIP() << "Wine does not tell this: " << test.notUnderWine;
    }
    test::TempDir root;
    // A sibling of the watched folder, used as the source or destination of moves that cross the
    // watched boundary.
    ASSERT_TRUE(CreateDirectoryW((root / "outside").c_str(), nullptr));
    for (const auto& action : test.before) {
        Apply(root.path(), action);
    }
    EventLog log;
    // The argument is the watched-folder limit, as the limit tests show; 10 is well above the
    // single folder listed here.
    Win32FolderWatcher watcher(10);
    // The watcher starts only after the before actions, so they form its initial state rather than
    // events to wait for.
    watcher.Start({root / test.listed}, test.subtree, log.Sink());
    for (const auto& step : test.steps) {
        for (const auto& action : step.actions) {
            Apply(root.path(), action);
        }
        for (const auto& expected : step.expected) {
            // ASSERT stops at the first missing event, because the later expectations of a case
            // build on the earlier ones.
            ASSERT_TRUE(log.Next(expected.change, root / expected.path));
        }
    }
}

// Fields in order are name, subtree, before, steps, and optionally listed and notUnderWine.
// ListedFolderMissingAtStart watches later/listed, which no before action creates, so the watcher
// must notice it once both folders are made.
const WatchCase kWatchCases[] = {
    {"RenameWithinTheFolder",
     false,
     {{Op::MakeFolder, "listed"}, {Op::Write, "listed/a.jpg"}},
     {{{{Op::Move, "listed/a.jpg", "listed/b.jpg"}},
       {{Change::Gone, "listed/a.jpg"}, {Change::FileReady, "listed/b.jpg"}}}}},
    {"MoveInFromOutside",
     false,
     {{Op::MakeFolder, "listed"}, {Op::Write, "outside/c.jpg"}},
     {{{{Op::Move, "outside/c.jpg", "listed/c.jpg"}}, {{Change::FileReady, "listed/c.jpg"}}}}},
    {"MoveOutOfTheFolder",
     false,
     {{Op::MakeFolder, "listed"}, {Op::Write, "listed/c.jpg"}},
     {{{{Op::Move, "listed/c.jpg", "outside/c.jpg"}}, {{Change::Gone, "listed/c.jpg"}}}}},
    {"Remove",
     false,
     {{Op::MakeFolder, "listed"}, {Op::Write, "listed/d.jpg"}},
     {{{{Op::Delete, "listed/d.jpg"}}, {{Change::Gone, "listed/d.jpg"}}}}},
    {"RewriteInPlace",
     false,
     {{Op::MakeFolder, "listed"}, {Op::Write, "listed/e.jpg"}},
     {{{{Op::Rewrite, "listed/e.jpg"}}, {{Change::FileReady, "listed/e.jpg"}}}}},
    {"NewSubFolderAndAFileInIt",
     true,
     {{Op::MakeFolder, "listed"}},
     {{{{Op::MakeFolder, "listed/sub"}, {Op::Write, "listed/sub/f.jpg"}},
       {{Change::FolderArrived, "listed/sub"}, {Change::FileReady, "listed/sub/f.jpg"}}}}},
    {"SubFolderMovedIn",
     true,
     {{Op::MakeFolder, "listed"}, {Op::MakeFolder, "outside/sub"}, {Op::Write, "outside/sub/g.jpg"}},
     {{{{Op::Move, "outside/sub", "listed/sub"}}, {{Change::FolderArrived, "listed/sub"}}}}},
    {"SubFolderEmptiedAndRemoved",
     true,
     {{Op::MakeFolder, "listed"}},
     {{{{Op::MakeFolder, "listed/sub"}, {Op::Write, "listed/sub/h.jpg"}},
       {{Change::FolderArrived, "listed/sub"}, {Change::FileReady, "listed/sub/h.jpg"}}},
      {{{Op::Delete, "listed/sub/h.jpg"}, {Op::RemoveFolder, "listed/sub"}},
       {{Change::Gone, "listed/sub/h.jpg"}, {Change::Gone, "listed/sub"}}}}},
    {"ChangesInASubFolderThatWasThereBefore",
     true,
     {{Op::MakeFolder, "listed"}, {Op::MakeFolder, "listed/sub"}, {Op::Write, "listed/sub/old.jpg"}},
     {{{{Op::Write, "listed/sub/new.jpg"}, {Op::Delete, "listed/sub/old.jpg"}},
       {{Change::FileReady, "listed/sub/new.jpg"}, {Change::Gone, "listed/sub/old.jpg"}}}},
     "listed",
     "Wine 8 reports changes in the sub-folders made after the watch began, none in those that were there "
     "before it"},
    {"ListedFolderDeletedAndMadeAgain",
     true,
     {{Op::MakeFolder, "listed"}},
     {{{{Op::RemoveFolder, "listed"}}, {{Change::Gone, "listed"}}},
      {{{Op::MakeFolder, "listed"}}, {{Change::FolderArrived, "listed"}}},
      {{{Op::Write, "listed/i.jpg"}}, {{Change::FileReady, "listed/i.jpg"}}}},
     "listed",
     "Wine 8 leaves a deleted folder in place while the watcher's handle on it is open, and tells neither that "
     "handle nor its parent's, where Windows ends the read on it (the folder's deletion pending)"},
    {"ListedFolderRenamedAwayAndBack",
     true,
     {{Op::MakeFolder, "listed"}},
     {{{{Op::Move, "listed", "outside/listed"}}, {{Change::Gone, "listed"}}},
      {{{Op::Move, "outside/listed", "listed"}}, {{Change::FolderArrived, "listed"}}},
      {{{Op::Write, "listed/j.jpg"}}, {{Change::FileReady, "listed/j.jpg"}}}}},
    {"ListedFolderMissingAtStart",
     true,
     {},
     {{{{Op::MakeFolder, "later"}, {Op::MakeFolder, "later/listed"}}, {{Change::FolderArrived, "later/listed"}}},
      {{{Op::Write, "later/listed/k.jpg"}}, {{Change::FileReady, "later/listed/k.jpg"}}}},
     "later/listed"},
};

// The generator turns each case's name into the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Win32FolderWatcher, Win32FolderWatcherChanges, testing::ValuesIn(kWatchCases),
                         [](const testing::TestParamInfo<WatchCase>& param) { return std::string(param.param.name); });

TEST(Win32FolderWatcher, AFileHeldOpenByItsWriterIsReadyOnlyOnceClosed) {
    test::TempDir root;
    EventLog log;
    Win32FolderWatcher watcher(10);
    watcher.Start({root.path()}, false, log.Sink());

    // A writer that lets others read, as a copying program does.
    const fs::path held = root / "held.jpg";
    const HANDLE writer =
        CreateFileW(held.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE) << GetLastError();
    const char half[] = "the first half";
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(writer, half, sizeof(half), &written, nullptr));

    // A file made after it and ready while it is still held tells that the
    // held one has been looked at and not reported.
    Write(root / "marker.jpg");
    EXPECT_TRUE(log.Next(Change::FileReady, root / "marker.jpg"));
    // Saw rather than Next, since no FileReady for held.jpg may have come at any point so far.
    EXPECT_FALSE(log.Saw(Change::FileReady, held)) << log.Describe();

    // Nothing is written now: the close alone may tell nothing, and the file is tried again until it is free.
    CloseHandle(writer);
    EXPECT_TRUE(log.Next(Change::FileReady, held));
}

TEST(Win32FolderWatcher, ChangesBeyondTheSystemsBufferAskForARescan) {
    test::TempDir root;
    EventLog log;
    // The first call of the sink holds the watcher's thread, so that the
    // system has to keep what comes next until its buffer overflows.
    std::promise<void> release;
    // A shared_future can be captured by copies of the sink and waited on from the watcher's
    // thread.
    const std::shared_future<void> released = release.get_future().share();
    bool first = true;
    Win32FolderWatcher watcher(10);
    // first is read and cleared with std::exchange, so only the first call blocks on released.
    // Every batch is recorded before any blocking, so the log still sees first.jpg.
    watcher.Start({root.path()}, false, [&, record = log.Sink()](std::vector<Event> events) {
        record(std::move(events));
        if (std::exchange(first, false)) {
            released.wait();
        }
    });
    Write(root / "first.jpg");
    // Once first.jpg is logged, the watcher's thread is in or about to enter the blocking wait, so
    // the writes below pile up in the system.
    ASSERT_TRUE(log.Next(Change::FileReady, root / "first.jpg"));

    // Each record holds its name: these are well beyond the 64 KiB the watcher reads at once.
    const std::string longName(120, 'x');
    // Each name has about 127 UTF-16 units, roughly 254 bytes plus the record header. At least one
    // record per file across 600 files comes to more than 150 KiB, over twice the 64 KiB read at
    // once.
    for (int file = 0; file < 600; ++file) {
        Write(root / (longName + std::to_string(file) + ".jpg"));
    }
    release.set_value();
    // The overflow is reported as one Rescan of the listed folder, not as changes to single files.
    EXPECT_TRUE(log.Next(Change::Rescan, root.path()));
}

// limit goes to the constructor. Names in missing are listed but never created. watched is the
// expected Count, and unwatched lists the folders expected to be left over, in order.
struct LimitCase {
    const char* name;
    std::size_t limit;
    std::vector<const char*> listed;
    std::vector<const char*> missing;
    std::size_t watched;
    std::vector<const char*> unwatched;
};

class Win32FolderWatcherLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(Win32FolderWatcherLimit, CountsTheFoldersItWatches) {
    const LimitCase& test = GetParam();
    test::TempDir root;
    std::vector<fs::path> listed;
    for (const char* name : test.listed) {
        listed.push_back(root / name);
        // A listed name that appears in missing is not created, so it is absent when the watcher
        // starts.
        if (std::find(test.missing.begin(), test.missing.end(), name) == test.missing.end()) {
            ASSERT_TRUE(CreateDirectoryW(listed.back().c_str(), nullptr));
        }
    }
    std::vector<fs::path> unwatched;
    for (const char* name : test.unwatched) {
        unwatched.push_back(root / name);
    }
    EventLog log;
    Win32FolderWatcher watcher(test.limit);
    watcher.Start(listed, true, log.Sink());

    const auto counts = watcher.Count();
    EXPECT_EQ(counts.watched, test.watched);
    EXPECT_EQ(counts.unwatched, unwatched.size());
    // Unwatched is compared as a whole vector, so both the folders left over and their order must
    // match.
    EXPECT_EQ(watcher.Unwatched(), unwatched);

    // After Stop the watched count falls to zero and the unwatched list is cleared.
    watcher.Stop();
    EXPECT_EQ(watcher.Count().watched, 0u);
    EXPECT_TRUE(watcher.Unwatched().empty());
}

// BeyondTheLimit has limit 1 with a and b both present: a is watched and b is left over, giving 1
// and {b}. In MissingFolderIsWaitedFor, b does not exist, so only a counts as watched and nothing
// is left over.
const LimitCase kLimitCases[] = {
    {"BeyondTheLimit", 1, {"a", "b"}, {}, 1, {"b"}},
    {"WithinTheLimit", 2, {"a", "b"}, {}, 2, {}},
    // A missing folder is waited for: neither watched nor left to the caller.
    {"MissingFolderIsWaitedFor", 2, {"a", "b"}, {"b"}, 1, {}},
};

INSTANTIATE_TEST_SUITE_P(Win32FolderWatcher, Win32FolderWatcherLimit, testing::ValuesIn(kLimitCases),
                         [](const testing::TestParamInfo<LimitCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace zarvo
