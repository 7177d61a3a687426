#include "engine/ChangeScheduler.h"

#include "engine/ViewUpdates.h"
#include "engine/WorkerMessageBoxes.h"
#include "host/JobRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <thread>

namespace zarvo {
namespace {

using test::Ascii;
using namespace std::chrono_literals;

constexpr WStringView kRefused = u"You don't have required privilege to change your wallpaper.";

class ChangeSchedulerTest : public ::testing::Test {
protected:
    void Make(int hours, int minutes, int images = 3, bool perScreen = false) {
        std::vector<std::string> names;
        for (int i = 0; i < images; ++i) {
            names.push_back("image" + std::to_string(i) + ".jpg");
        }
        paths_ = rig_.MakeImages("pictures", names);
        for (const auto& path : paths_) {
            list_.Append(TextToPath(path));
        }
        list_.UpdateCount();
        list_.FinishBuilding();
        boxes_ = std::make_unique<WorkerMessageBoxes>(
            rig_.dispatcher, rig_.ui, [this] { return updates_->HasEnded() || scheduler_->IsStopRequested(); });
        commandBoxes_ = std::make_unique<WorkerMessageBoxes>(
            rig_.dispatcher, rig_.ui, [this] { return updates_->HasEnded() || scheduler_->IsShutDown(); });
        ChangeScheduler::Services services{list_,
                                           rig_.applier,
                                           *boxes_,
                                           *commandBoxes_,
                                           rig_.clock,
                                           updates_,
                                           [this] {
                                               boxes_->Interrupt();
                                               commandBoxes_->Interrupt();
                                           },
                                           {}};
        services.perScreen = perScreen;
        services.onPrepared = [this] {
            std::lock_guard lock(preparedMutex_);
            ++preparedCount_;
            preparedChanged_.notify_all();
        };
        scheduler_ = std::make_unique<ChangeScheduler>(std::move(services), ChangeCountdown{hours, minutes, 0},
                                                       position::Center);
    }

    // A change the user asks for: queued by ask, made on the scheduler's
    // own thread, whose result it waits for; then the posted updates are
    // served. False when nothing was queued or the desktop refused.
    bool Made(const std::function<bool(ChangeScheduler::ChangeDone)>& ask) {
        auto result = std::make_shared<std::promise<bool>>();
        std::future<bool> made = result->get_future();
        if (!ask([result](bool shown) { result->set_value(shown); })) {
            return false;
        }
        const auto guard = std::chrono::steady_clock::now() + 30s;
        while (made.wait_for(1ms) != std::future_status::ready) {
            // A refusal's box needs the user-interface thread.
            rig_.dispatcher.RunPending();
            if (std::chrono::steady_clock::now() > guard) {
                ADD_FAILURE() << "the change was never made";
                return false;
            }
        }
        rig_.dispatcher.RunPending();
        return made.get();
    }
    bool Next() {
        return Made([this](auto done) { return scheduler_->ShowNextBackground(done); });
    }
    bool Previous() {
        return Made([this](auto done) { return scheduler_->ShowPreviousBackground(done); });
    }
    bool Row(int row) {
        return Made([this, row](auto done) { return scheduler_->ShowBackgroundAt(row, done); });
    }
    bool Position(WallpaperPosition position) {
        return Made([this, position](auto done) {
            scheduler_->SetPosition(position, done);
            return true;
        });
    }

    // The scan's end: the first background applied, the countdown handed
    // over, and its first tick worked and shown.
    void HandOver() {
        const auto first = list_.Next();
        ASSERT_TRUE(rig_.applier.ApplyWallpaper(first->Text(), scheduler_->Position()));
        const std::size_t sleeps = rig_.clock.SleepsBegun();
        ASSERT_TRUE(scheduler_->HandOver());
        Settle(sleeps);
    }

    // Waits until the changer has worked a tick and sleeps again, then serves the posted updates.
    void Settle(std::size_t sleepsBefore) {
        ASSERT_TRUE(rig_.clock.AwaitSleeps(sleepsBefore + 1));
        rig_.dispatcher.RunPending();
    }

    void Tick() {
        ASSERT_TRUE(rig_.clock.Tick());
        rig_.dispatcher.RunPending();
    }

    void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            Tick();
        }
    }

    // StopChanger must not need the clock or the user-interface thread to
    // return; if it did, this would wait forever, so it fails after a long guard instead.
    void Stop() {
        auto stopped = std::async(std::launch::async, [this] { scheduler_->StopChanger(); });
        ASSERT_EQ(stopped.wait_for(30s), std::future_status::ready) << "StopChanger is stuck";
    }

    // What the main dialog does on Pause.
    void Pause() {
        Stop();
        rig_.views.SetStateText(u"00 : 00 : 00");
    }

    void Resume() {
        ASSERT_TRUE(Next());
        const std::size_t sleeps = rig_.clock.SleepsBegun();
        ASSERT_TRUE(scheduler_->StartChanger(ChangerStart::Resume, resumeInterval_));
        Settle(sleeps);
    }

    // Waits, without serving it, until something more than posted tasks has been posted.
    void AwaitPost(std::size_t posted) {
        const auto guard = std::chrono::steady_clock::now() + 30s;
        while (rig_.dispatcher.PostedCount() == posted) {
            ASSERT_LT(std::chrono::steady_clock::now(), guard) << "nothing was posted";
            std::this_thread::yield();
        }
    }

    std::string Shown() const { return Ascii(rig_.views.stateTexts.back()); }
    std::filesystem::path Applied() const { return rig_.desktop.Changes().back().image; }
    std::filesystem::path Image(int index) const { return TextToPath(paths_[index]); }
    std::string Name(int index) const { return "image" + std::to_string(index) + ".jpg"; }

    // Waits until the scheduler holds its count-th prepared change.
    bool AwaitPrepared(int count) {
        std::unique_lock lock(preparedMutex_);
        return preparedChanged_.wait_for(lock, 30s, [&] { return preparedCount_ >= count; });
    }

    test::JobRig rig_;
    std::mutex preparedMutex_;
    std::condition_variable preparedChanged_;
    int preparedCount_ = 0;
    BackgroundList list_;
    std::shared_ptr<ViewUpdates> updates_ = ViewUpdates::Create(rig_.dispatcher, rig_.views.Views(), rig_.clock);
    std::vector<WString> paths_;
    ChangeCountdown resumeInterval_;
    std::unique_ptr<WorkerMessageBoxes> boxes_;
    std::unique_ptr<WorkerMessageBoxes> commandBoxes_;
    std::unique_ptr<ChangeScheduler> scheduler_;
};

struct CycleCase {
    int hours;
    int minutes;
    const char* first;
    const char* atChange;
    int period;
};

class ChangeSchedulerCycleTest : public ChangeSchedulerTest, public ::testing::WithParamInterface<CycleCase> {};

// Two whole intervals, tick by tick, through the real thread.
TEST_P(ChangeSchedulerCycleTest, ShowsEveryTickAndChangesEveryIntervalPlusOneTick) {
    const CycleCase& c = GetParam();
    Make(c.hours, c.minutes);
    HandOver();
    ASSERT_EQ(rig_.views.stateTexts.size(), 1u);
    EXPECT_EQ(Shown(), c.first);
    const std::size_t asleep = rig_.clock.SleepsBegun();
    for (int tick = 2; tick <= 2 * c.period; ++tick) {
        Tick();
        ASSERT_EQ(rig_.views.stateTexts.size(), static_cast<std::size_t>(tick));
        // The hand-over's own apply is the first change.
        ASSERT_EQ(rig_.desktop.ChangeCount(), 1u + tick / c.period) << "tick " << tick;
        if (tick % c.period == c.period - 1) {
            EXPECT_EQ(Shown(), "00 : 00 : 00");
        }
        if (tick % c.period == 0) {
            EXPECT_EQ(Shown(), c.atChange);
        }
    }
    // The timed changes follow the list after the first background, each shown.
    const auto changes = rig_.desktop.Changes();
    EXPECT_EQ(changes[1].image, Image(1));
    EXPECT_EQ(changes[2].image, Image(2));
    EXPECT_EQ(rig_.views.selectedRows, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Ascii(rig_.views.currentNames.back()), Name(2));
    EXPECT_EQ(rig_.views.broughtToFront, 1);
    EXPECT_EQ(rig_.clock.SleepsBegun(), asleep + 2)
        << "the changer wakes for the two changes only; the seconds between are the window's own";
}

INSTANTIATE_TEST_SUITE_P(Intervals, ChangeSchedulerCycleTest,
                         ::testing::Values(CycleCase{0, 0, "00 : 00 : 29", "00 : 00 : 30", 31},
                                           CycleCase{0, 1, "00 : 00 : 59", "00 : 01 : 00", 61},
                                           CycleCase{1, 0, "00 : 59 : 59", "01 : 00 : 00", 3601}));

// Nobody sees the countdown: the changer wakes once an interval, for the
// change, and posts no text; once seen, the time left is shown at once and
// then every second.
TEST_P(ChangeSchedulerCycleTest, UnseenSleepsUntilTheChangeAndShowsTheTimeAtOnceWhenSeen) {
    const CycleCase& c = GetParam();
    Make(c.hours, c.minutes);
    scheduler_->SetCountdownSeen(false);
    HandOver();
    const std::size_t asleep = rig_.clock.SleepsBegun();
    // The first tick comes at once, so the change is due period - 1 seconds after the hand-over.
    for (int second = 1; second < c.period - 1; ++second) {
        rig_.clock.Advance(1s);
    }
    EXPECT_EQ(rig_.desktop.ChangeCount(), 1u);
    rig_.clock.Advance(1s);
    ASSERT_TRUE(rig_.clock.AwaitSleeps(asleep + 1));
    rig_.dispatcher.RunPending();
    EXPECT_EQ(rig_.desktop.ChangeCount(), 2u);
    EXPECT_EQ(rig_.clock.SleepsBegun(), asleep + 1) << "one wake-up for the whole interval";
    EXPECT_TRUE(rig_.views.stateTexts.empty());
    EXPECT_EQ(Ascii(rig_.views.currentNames.back()), Name(1)) << "the change is shown all the same";

    const std::size_t beforeSeen = rig_.clock.SleepsBegun();
    scheduler_->SetCountdownSeen(true);
    Settle(beforeSeen);
    EXPECT_EQ(Shown(), c.atChange);
    Tick();
    EXPECT_EQ(Shown(), c.first);
}

// What the user sees and does while the window comes and goes: the seconds
// stay on the clock, Next acts at once, and a pause keeps the time really left.
TEST_F(ChangeSchedulerTest, UnseenCountdownKeepsTheClocksSecondsAndObeysCommandsAtOnce) {
    Make(0, 1, 5);
    resumeInterval_ = ChangeCountdown{0, 1, 0};
    scheduler_->SetCountdownSeen(false);
    HandOver();
    rig_.clock.Advance(20500ms);
    EXPECT_EQ(scheduler_->SecondsLeft(), 39) << "unseen, the time left still follows the clock";
    EXPECT_TRUE(Next());
    EXPECT_EQ(Applied(), Image(1));

    std::size_t sleeps = rig_.clock.SleepsBegun();
    scheduler_->SetCountdownSeen(true);
    Settle(sleeps);
    EXPECT_EQ(Shown(), "00 : 00 : 39") << "59 at the hand-over, 20 whole seconds since";
    sleeps = rig_.clock.SleepsBegun();
    rig_.clock.Advance(499ms);
    rig_.dispatcher.RunPending();
    EXPECT_EQ(Shown(), "00 : 00 : 39");
    rig_.clock.Advance(1ms);
    rig_.dispatcher.RunPending();
    EXPECT_EQ(Shown(), "00 : 00 : 38") << "the next second comes on the clock's second";
    EXPECT_EQ(rig_.clock.SleepsBegun(), sleeps) << "shown by the user-interface thread, the changer sleeping on";

    scheduler_->SetCountdownSeen(false);
    rig_.clock.Advance(10s);
    EXPECT_EQ(scheduler_->SecondsLeft(), 28);
    const std::size_t texts = rig_.views.stateTexts.size();
    Pause();
    EXPECT_EQ(scheduler_->Countdown(), (ChangeCountdown{0, 0, 28}));
    EXPECT_EQ(scheduler_->SecondsLeft(), 28) << "paused, the time kept";
    EXPECT_EQ(rig_.views.stateTexts.size(), texts + 1) << "only the pause text";

    scheduler_->SetCountdownSeen(true);
    Resume();
    EXPECT_EQ(Applied(), Image(2));
    EXPECT_EQ(Shown(), "00 : 00 : 27");
}

TEST_F(ChangeSchedulerTest, PauseKeepsTheTimeShownAndResumeGoesOnFromIt) {
    Make(1, 0);
    resumeInterval_ = ChangeCountdown{1, 0, 0};
    HandOver();
    // 00 : 59 : 59 on the first tick; 00 : 12 : 34 is 47 minutes 25 seconds later.
    Ticks(47 * 60 + 25);
    ASSERT_EQ(Shown(), "00 : 12 : 34");

    // The changer sleeps in its second; the pause wakes it without advancing the clock.
    const std::size_t changesBefore = rig_.desktop.ChangeCount();
    Pause();
    EXPECT_FALSE(scheduler_->IsCounting());
    EXPECT_EQ(scheduler_->Countdown(), (ChangeCountdown{0, 12, 34}));
    rig_.dispatcher.RunPending();
    EXPECT_EQ(Shown(), "00 : 00 : 00");

    Resume();
    EXPECT_EQ(rig_.desktop.ChangeCount(), changesBefore + 1) << "resume applies the next background at once";
    EXPECT_EQ(Applied(), Image(1));
    EXPECT_EQ(Shown(), "00 : 12 : 33");
    Ticks(12 * 60 + 33);
    EXPECT_EQ(Shown(), "00 : 00 : 00");
    Tick();
    EXPECT_EQ(Shown(), "01 : 00 : 00");
    EXPECT_EQ(Applied(), Image(2));
    Tick();
    EXPECT_EQ(Shown(), "00 : 59 : 59");
}

TEST_F(ChangeSchedulerTest, ResumeCountsTheMainDialogsIntervalAfterTheTimeLeft) {
    Make(0, 1);
    resumeInterval_ = ChangeCountdown{0, 2, 0};
    HandOver();
    Ticks(9);
    ASSERT_EQ(Shown(), "00 : 00 : 50");
    Pause();
    Resume();
    EXPECT_EQ(Shown(), "00 : 00 : 49");
    Ticks(50);
    EXPECT_EQ(Shown(), "00 : 02 : 00");
}

TEST_F(ChangeSchedulerTest, TickPostedBeforePauseNeverOverwritesThePauseText) {
    Make(0, 1);
    HandOver();
    // The tick is worked and its text posted, but not yet served.
    ASSERT_TRUE(rig_.clock.Tick());
    ASSERT_GT(rig_.dispatcher.PendingCount(), 0u);
    Pause();
    rig_.dispatcher.RunPending();
    EXPECT_EQ(Shown(), "00 : 00 : 00");
    // The time left is what that tick counted, though it never reached the window.
    EXPECT_EQ(scheduler_->Countdown(), (ChangeCountdown{0, 0, 58}));
}

TEST_F(ChangeSchedulerTest, NextTwiceChangesTwiceAndLeavesTheCountdownRunning) {
    Make(0, 1, 5);
    HandOver();
    Ticks(4);
    ASSERT_EQ(Shown(), "00 : 00 : 55");
    EXPECT_TRUE(Next());
    EXPECT_TRUE(Next());
    EXPECT_EQ(Applied(), Image(2));
    EXPECT_EQ(rig_.views.selectedRows, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Ascii(rig_.views.currentNames.back()), Name(2));
    Tick();
    EXPECT_EQ(Shown(), "00 : 00 : 54");
    Ticks(55);
    EXPECT_EQ(Applied(), Image(3)) << "the timed change takes the entry after the last one shown";
    EXPECT_EQ(Shown(), "00 : 01 : 00");
}

TEST_F(ChangeSchedulerTest, PreviousWrapsToTheLastBackground) {
    Make(0, 1, 3);
    HandOver();
    EXPECT_TRUE(Previous());
    EXPECT_EQ(Applied(), Image(2));
    EXPECT_EQ(rig_.views.selectedRows.back(), 2);
}

TEST_F(ChangeSchedulerTest, ChangeAskedForIsNotUndoneByAnOlderTimedOne) {
    Make(0, 0, 4);
    HandOver();
    Ticks(29);
    // The timed change to entry 1 is made and posted, not yet served...
    ASSERT_TRUE(rig_.clock.Tick());
    ASSERT_EQ(Applied(), Image(1));
    // ...when Next shows entry 2.
    ASSERT_TRUE(Next());
    EXPECT_EQ(Ascii(rig_.views.currentNames.back()), Name(2));
    EXPECT_EQ(rig_.views.selectedRows.back(), 2);
}

TEST_F(ChangeSchedulerTest, AChangeRunsOffTheAskingThreadAndShutdownWaitsForItAndDropsTheRest) {
    Make(0, 1, 4);
    HandOver();
    rig_.desktop.CloseDoor();
    std::promise<bool> first;
    std::promise<bool> second;
    // Asked for while the desktop is busy: the asking thread goes on at once.
    ASSERT_TRUE(scheduler_->ShowNextBackground([&](bool shown) { first.set_value(shown); }));
    ASSERT_TRUE(rig_.dispatcher.RunUntil([&] { return rig_.desktop.Waiting() == 1; }));
    ASSERT_TRUE(scheduler_->ShowNextBackground([&](bool shown) { second.set_value(shown); }));
    EXPECT_EQ(list_.CurrentIndex(), 2) << "the list moves on when asked";

    auto shutDown = std::async(std::launch::async, [this] { scheduler_->Shutdown(); });
    EXPECT_EQ(shutDown.wait_for(50ms), std::future_status::timeout) << "the change under way is waited for";
    rig_.desktop.OpenDoor();
    ASSERT_EQ(shutDown.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(first.get_future().get());
    EXPECT_FALSE(second.get_future().get()) << "a change still waiting is dropped";
    EXPECT_EQ(rig_.desktop.ChangeCount(), 2u);
    EXPECT_EQ(Applied(), Image(1));
    rig_.dispatcher.RunPending();
    EXPECT_EQ(rig_.views.selectedRows.back(), 1);
    EXPECT_FALSE(scheduler_->ShowNextBackground()) << "nothing is taken after the shutdown";
}

TEST_F(ChangeSchedulerTest, PositionChangeReappliesTheCurrentImageAndStays) {
    Make(0, 0);
    HandOver();
    const std::size_t selections = rig_.views.selectedRows.size();
    EXPECT_TRUE(Position(position::Fill));
    ASSERT_EQ(rig_.desktop.ChangeCount(), 2u);
    EXPECT_EQ(Applied(), Image(0));
    EXPECT_EQ(rig_.desktop.Changes().back().position, position::Fill);
    EXPECT_EQ(rig_.views.selectedRows.size(), selections) << "nothing else is updated";
    Ticks(30);
    EXPECT_EQ(Applied(), Image(1));
    EXPECT_EQ(rig_.desktop.Changes().back().position, position::Fill);
}

TEST_F(ChangeSchedulerTest, SetWallpaperFromRowAppliesThatRowOnly) {
    Make(0, 0, 4);
    HandOver();
    const struct {
        int row;
        bool applies;
    } cases[] = {{-2, false}, {-1, false}, {4, false}, {0, true}, {2, true}, {3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const std::size_t before = rig_.desktop.ChangeCount();
        const int indexBefore = list_.CurrentIndex();
        EXPECT_EQ(Row(c.row), c.applies);
        if (c.applies) {
            EXPECT_EQ(Applied(), Image(c.row));
            EXPECT_EQ(list_.CurrentIndex(), c.row);
            EXPECT_EQ(rig_.views.selectedRows.back(), c.row);
        } else {
            EXPECT_EQ(rig_.desktop.ChangeCount(), before);
            EXPECT_EQ(list_.CurrentIndex(), indexBefore);
        }
    }
    // The last row was set: the next timed change wraps to the first.
    Ticks(30);
    EXPECT_EQ(Applied(), Image(0));
}

// Each screen its own picture: a change takes the next pictures of the order,
// one per screen in the screens' order; Next, Previous and the countdown step
// the whole set; "Set Wallpaper" changes the one screen it is asked for; the
// name shown is the first screen's; a new position keeps every screen's picture.
TEST_F(ChangeSchedulerTest, EachScreenTakesItsOwnPictureAndEveryChangeStepsTheWholeSet) {
    rig_.desktop.SetScreens({{0, 0, 1920, 1080, "left"}, {1920, 0, 1080, 1920, "right"}});
    Make(0, 0, 5, true);
    const auto shown = [&] { return rig_.desktop.Changes().back().images; };
    const auto images = [&](std::initializer_list<int> indexes) {
        std::vector<std::filesystem::path> paths;
        for (const int index : indexes) {
            paths.push_back(Image(index));
        }
        return paths;
    };

    ASSERT_TRUE(scheduler_->ShowFirst(3));
    const std::size_t sleeps = rig_.clock.SleepsBegun();
    ASSERT_TRUE(scheduler_->HandOver());
    Settle(sleeps);
    EXPECT_EQ(shown(), images({3, 4}));
    EXPECT_EQ(rig_.views.currentNames.back(), FromAscii(Name(3)));
    EXPECT_EQ(list_.CurrentIndex(), 4);

    Ticks(30);
    EXPECT_EQ(shown(), images({0, 1})) << "the order comes round";
    ASSERT_TRUE(Next());
    EXPECT_EQ(shown(), images({2, 3}));
    EXPECT_EQ(rig_.views.currentNames.back(), FromAscii(Name(2)));
    ASSERT_TRUE(Previous());
    EXPECT_EQ(shown(), images({0, 1}));

    // The list window shows on the second screen: only that screen changes,
    // and the next change goes on after the chosen picture.
    ASSERT_TRUE(
        Made([this](auto done) { return scheduler_->ShowBackgroundAt(3, done, scheduler_->ScreenAt(2000, 500)); }));
    EXPECT_EQ(shown(), images({0, 3}));
    EXPECT_EQ(rig_.views.selectedRows.back(), 0) << "the first screen's picture is named";
    ASSERT_TRUE(Position(position::Fill));
    EXPECT_EQ(shown(), images({0, 3}));
    EXPECT_EQ(rig_.desktop.Changes().back().position, position::Fill);
    ASSERT_TRUE(Next());
    EXPECT_EQ(shown(), images({4, 0}));

    // A screen more: the set grows with it. Fewer pictures than screens repeat.
    rig_.desktop.SetScreens({{0, 0, 100, 100, {}}, {100, 0, 100, 100, {}}, {200, 0, 100, 100, {}}});
    ASSERT_TRUE(Next());
    EXPECT_EQ(shown(), images({1, 2, 3}));
    EXPECT_EQ(scheduler_->ShownSet().size(), 3u);

    // Screens that come and go: those that stay keep their pictures, a new
    // one takes the next at once, and the next change goes on after it.
    const auto screensChanged = [&] { return Made([this](auto done) { return scheduler_->ScreensChanged(done); }); };
    rig_.desktop.SetScreens({{0, 0, 100, 100, {}}});
    ASSERT_TRUE(screensChanged());
    EXPECT_EQ(Applied(), Image(1)) << "one screen left: one picture";
    rig_.desktop.SetScreens({{0, 0, 100, 100, {}}, {0, 100, 100, 100, {}}});
    ASSERT_TRUE(screensChanged());
    EXPECT_EQ(shown(), images({1, 4}));
    EXPECT_EQ(list_.CurrentIndex(), 4);
    ASSERT_TRUE(Next());
    EXPECT_EQ(shown(), images({0, 1}));
}

// The next timed change is prepared while the countdown runs, so that at zero
// (or at a Next that asks for the same) it is only handed over; after a change
// the user asks for the one after it is prepared, a new position is not shown
// from what was prepared for the old one, and Stop and Pause let go of what
// was prepared.
TEST_F(ChangeSchedulerTest, TheNextChangeIsPreparedAheadAndLetGoOnStop) {
    rig_.desktop.SetPreparing(true);
    Make(0, 0, 4);
    const auto prepared = [&](std::size_t count) {
        EXPECT_TRUE(AwaitPrepared(static_cast<int>(count)));
        const auto preparations = rig_.desktop.Preparations();
        return preparations.size() >= count ? preparations[count - 1].image : std::filesystem::path();
    };
    HandOver();
    EXPECT_EQ(prepared(1), Image(1));
    Ticks(30);
    EXPECT_EQ(Applied(), Image(1));
    EXPECT_TRUE(rig_.desktop.Changes().back().prepared);

    EXPECT_EQ(prepared(2), Image(2));
    ASSERT_TRUE(Next());
    EXPECT_EQ(Applied(), Image(2));
    EXPECT_TRUE(rig_.desktop.Changes().back().prepared) << "Next takes what the countdown would have";
    EXPECT_EQ(prepared(3), Image(3));

    ASSERT_TRUE(Position(position::Fill));
    EXPECT_EQ(prepared(4), Image(3)) << "prepared again for the new position";
    Ticks(31);
    EXPECT_EQ(Applied(), Image(3));
    EXPECT_EQ(rig_.desktop.Changes().back().position, position::Fill);
    EXPECT_TRUE(rig_.desktop.Changes().back().prepared);

    EXPECT_EQ(prepared(5), Image(0));
    Stop();
    EXPECT_EQ(rig_.desktop.PreparedHeld(), 0) << "nothing held while stopped";
}

// With one picture over the whole desktop nothing asks for the screens.
TEST_F(ChangeSchedulerTest, WithoutPicturesPerScreenEveryChangeIsOnePicture) {
    rig_.desktop.SetScreens({{0, 0, 100, 100, {}}, {100, 0, 100, 100, {}}});
    Make(0, 0, 3);
    HandOver();
    ASSERT_TRUE(Next());
    EXPECT_TRUE(rig_.desktop.Changes().back().images.empty());
    EXPECT_EQ(Applied(), Image(1));
    EXPECT_EQ(scheduler_->ScreenAt(150, 50), 0);
}

TEST_F(ChangeSchedulerTest, FailedChangeHoldsTheCountdownUntilTheBoxClosesAndSkipsTheEntry) {
    Make(0, 0, 3);
    HandOver();
    Ticks(29);
    ASSERT_EQ(Shown(), "00 : 00 : 00");
    rig_.desktop.SetRefusing(true);
    const std::size_t sleeps = rig_.clock.SleepsBegun();
    const std::size_t posted = rig_.dispatcher.PostedCount();
    rig_.clock.Advance(1s);
    // The box is on its way to the user-interface thread; until it is
    // answered there the changer does not go on to its next second.
    AwaitPost(posted);
    EXPECT_EQ(rig_.clock.SleepsBegun(), sleeps);
    ASSERT_TRUE(rig_.dispatcher.RunUntil([&] { return !rig_.ui.Boxes().empty(); }));
    EXPECT_EQ(rig_.ui.BoxTexts(), std::vector<WString>{WString(kRefused)});
    Settle(sleeps);
    EXPECT_EQ(Shown(), "00 : 00 : 30");
    EXPECT_EQ(rig_.views.selectedRows, std::vector<int>{0}) << "a failed change is not shown";
    rig_.desktop.SetRefusing(false);
    Ticks(31);
    EXPECT_EQ(Applied(), Image(2)) << "the failed entry is skipped";
}

TEST_F(ChangeSchedulerTest, StopWhileAFailureBoxWaitsReturnsAndTheBoxNeverComesLate) {
    Make(0, 0, 3);
    HandOver();
    Ticks(29);
    rig_.desktop.SetRefusing(true);
    const std::size_t posted = rig_.dispatcher.PostedCount();
    rig_.clock.Advance(1s);
    AwaitPost(posted);
    Stop();
    rig_.dispatcher.RunPending();
    EXPECT_TRUE(rig_.ui.Boxes().empty());
    EXPECT_EQ(scheduler_->Countdown(), (ChangeCountdown{0, 0, 30}));
}

TEST_F(ChangeSchedulerTest, HandOverStartsNothingAfterAStopOrWhileCounting) {
    Make(0, 1);
    list_.Next();
    scheduler_->StopChanger();
    EXPECT_FALSE(scheduler_->HandOver());
    EXPECT_FALSE(scheduler_->IsCounting());
    rig_.dispatcher.RunPending();
    EXPECT_TRUE(rig_.views.selectedRows.empty()) << "a stopped hand-over shows nothing";

    ASSERT_TRUE(scheduler_->StartChanger(ChangerStart::Fresh));
    EXPECT_FALSE(scheduler_->HandOver()) << "one countdown at a time";
    scheduler_->Shutdown();
    EXPECT_FALSE(scheduler_->IsCounting());
    EXPECT_FALSE(scheduler_->StartChanger(ChangerStart::Resume));
}

// Commands in random order against a changer whose clock runs freely on
// another thread, with refusals that send boxes through the queue. Run under
// the thread and address sanitizers.
TEST_F(ChangeSchedulerTest, RandomCommandsAgainstARunningChanger) {
    Make(0, 0, 5);
    HandOver();
    std::atomic<bool> done{false};
    std::thread ticker([&] {
        while (!done.load()) {
            rig_.clock.Advance(1s);
            std::this_thread::yield();
        }
    });
    std::mt19937 random(20240611);
    for (int i = 0; i < 800; ++i) {
        switch (random() % 7) {
        case 0:
            scheduler_->StartChanger(ChangerStart::Fresh);
            break;
        case 1:
            scheduler_->StopChanger();
            rig_.views.SetStateText(u"00 : 00 : 00");
            rig_.dispatcher.RunPending();
            ASSERT_EQ(Shown(), "00 : 00 : 00") << "a stopped changer's text arrived late";
            break;
        case 2:
            scheduler_->ShowNextBackground();
            scheduler_->StartChanger(ChangerStart::Resume, ChangeCountdown{0, 0, 0});
            break;
        case 3:
            scheduler_->ShowNextBackground();
            break;
        case 4:
            scheduler_->ShowPreviousBackground();
            break;
        case 5:
            scheduler_->SetPosition(static_cast<WallpaperPosition>(random() % 5));
            break;
        default:
            rig_.desktop.SetRefusing(random() % 3 == 0);
            break;
        }
        rig_.dispatcher.RunPending();
    }
    scheduler_->Shutdown();
    done = true;
    ticker.join();
    rig_.dispatcher.RunPending();
    EXPECT_FALSE(scheduler_->IsCounting());
    EXPECT_EQ(rig_.views.CallsFromOtherThreads(), 0);
    for (int row : rig_.views.selectedRows) {
        EXPECT_TRUE(row >= 0 && row < 5);
    }
}

} // namespace
} // namespace zarvo
