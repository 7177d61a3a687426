// How long Stop (and Pause) takes while the change counts down on the real
// clock: the time from the call of StopChanger until it returns, with the
// changer caught at a random point of its second. Target: under 50 ms.
//
// Usage: stop-latency [rounds]   (default 20; about half a second each)

#include "common/Clock.h"
#include "common/PathText.h"
#include "engine/BackgroundList.h"
#include "engine/ChangeScheduler.h"
#include "engine/JobViews.h"
#include "engine/ViewUpdates.h"
#include "engine/WallpaperApplier.h"
#include "engine/WorkerMessageBoxes.h"
#include "platform/Desktop.h"
#include "platform/Dispatcher.h"
#include "platform/FileOps.h"
#include "platform/PlatformFactory.h"
#include "platform/UserInterface.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace zarvo;
using Watch = std::chrono::steady_clock;

// Takes every wallpaper without showing it: the bench measures the scheduler, not a desktop.
class QuietDesktop : public Desktop {
public:
    // Reports success for any path and position, so the applier counts every change as made while
    // nothing on screen changes.
    bool SetWallpaper(const std::filesystem::path&, int) override { return true; }
    bool GetWallpaper(WString*, std::uint32_t*) override { return false; }
};

// Answers every message with Ok and every folder, save or open request with nothing, so no call
// ever waits on a person.
class SilentUserInterface : public UserInterface {
public:
    int ShowMessage(DialogWindow*, WStringView, WStringView, unsigned) override { return answer::Ok; }
    std::optional<WString> BrowseForFolder(DialogWindow*, WStringView) override { return std::nullopt; }
    std::optional<WString> AskSaveFile(DialogWindow*, const SaveFileRequest&) override { return std::nullopt; }
    bool OpenPath(WStringView) override { return false; }
};

// One object with empty bodies stands for the main dialog, the loading dialog and the backgrounds
// list at once; BoxOwner gives no owner window.
class NoWindows : public MainDialogView, public LoadingView, public BackgroundsListView {
public:
    void SetStateText(WStringView) override {}
    void SetCurrentName(WStringView) override {}
    void BringToFront() override {}
    std::vector<WString> DirectoryItems() const override { return {}; }
    void ServiceAbort() override {}
    void ShowCentered() override {}
    void Hide() override {}
    void SetProgressText(WStringView) override {}
    DialogWindow* BoxOwner() override { return nullptr; }
    void AddRows(const BackgroundList&, int, int) override {}
    void ResetRows(const BackgroundList&) override {}
    void SelectRow(int) override {}
};

// The user-interface queue; the measuring thread serves it between rounds,
// never while it waits in StopChanger, as a real user-interface thread would not.
class QueueDispatcher : public Dispatcher {
public:
    void Post(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    // The bench shows no countdown: its seconds are never served.
    void PostAfter(Clock::Duration, std::function<void()>) override {}
    // Swaps the queue out under the lock and runs the tasks after releasing it: a task that posts
    // again lands in the next call, and no task runs while mutex_ is held.
    void RunPending() {
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard lock(mutex_);
            tasks.swap(tasks_);
        }
        for (auto& task : tasks) {
            task();
        }
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
};

} // namespace

int main(int argc, char** argv) {
    // At least one round, even for 0 or for text that atoi reads as 0, so millis is never empty
    // when it is printed.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    // The single entry of the list names this file, so it is written before the list is built and
    // removed once the scheduler is gone.
    const auto image = std::filesystem::temp_directory_path() / "zarvo-stop-latency.jpg";
    std::ofstream(image) << "image";

    QuietDesktop desktop;
    SilentUserInterface ui;
    auto system = CreateSystemInfo();
    auto files = CreateFileOps();
    WallpaperApplier applier(desktop, ui, *system, *files);
    QueueDispatcher dispatcher;
    NoWindows windows;
    auto views = ViewUpdates::Create(dispatcher, JobViews{&windows, &windows, &windows}, SystemClock());

    BackgroundList list;
    list.Append(image);
    list.UpdateCount();
    list.FinishBuilding();
    list.Next();

    // Declared before boxes so that the lambda given to boxes can ask the scheduler whether a stop
    // is requested; the null check covers the time before it is made and after the reset.
    std::unique_ptr<ChangeScheduler> scheduler;
    WorkerMessageBoxes boxes(dispatcher, ui, [&] { return scheduler && scheduler->IsStopRequested(); });
    scheduler = std::make_unique<ChangeScheduler>(
        ChangeScheduler::Services{list, applier, boxes, boxes, SystemClock(), views, [&] { boxes.Interrupt(); }, {}},
        ChangeCountdown{1, 0, 0}, 0);

    // Each round waits 100 to 900 ms, both included, so the stop catches the changer at a
    // different point of its second, clear of its very start and end.
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> into(100, 900);
    std::vector<double> millis;
    for (int round = 0; round < rounds; ++round) {
        scheduler->StartChanger(round == 0 ? ChangerStart::Fresh : ChangerStart::Resume, ChangeCountdown{1, 0, 0});
        std::this_thread::sleep_for(std::chrono::milliseconds(into(random)));
        // Only the StopChanger call is timed; the wait before it and the queue served after it
        // fall outside.
        const auto begin = Watch::now();
        scheduler->StopChanger();
        const auto end = Watch::now();
        millis.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
        dispatcher.RunPending();
    }
    // Reset here so the scheduler, which was given boxes, goes before it; left to scope, boxes,
    // declared later, would be destroyed first.
    scheduler.reset();
    std::filesystem::remove(image);

    // Sorted for the median and the maximum: with 20 rounds the median is millis[10], the eleventh
    // smallest, and the maximum is the last.
    std::sort(millis.begin(), millis.end());
    double sum = 0;
    for (double value : millis) {
        sum += value;
    }
    std::printf("stop-latency: %d stops while counting down on the real clock\n", rounds);
    std::printf("  median %.3f ms, mean %.3f ms, max %.3f ms (target: under 50 ms)\n", millis[millis.size() / 2],
                sum / static_cast<double>(millis.size()), millis.back());
    // Fails on the slowest stop, not the median: a single stop of 50 ms or more gives exit status
    // 1.
    return millis.back() < 50.0 ? 0 : 1;
}
