#pragma once

#include "common/Clock.h"
#include "common/Text.h"
#include "engine/ChangeCountdown.h"
#include "engine/JobViews.h"
#include "engine/LatestValue.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zarvo {

class Dispatcher;

// A scan job's way to its windows from any thread. Updates from workers are
// posted to the user-interface thread and each is dropped there when the job
// has ended by then, so no thread touches a window after the job let go of
// it. Frequent updates are folded: while one delivery is pending, a newer
// text replaces the waiting one instead of queuing another, so a million
// files scanned never mean a million posts. Held by shared ownership: the
// posted deliveries keep it alive.
class ViewUpdates : public std::enable_shared_from_this<ViewUpdates> {
public:
    // clock: the one the changer counts by.
    static std::shared_ptr<ViewUpdates> Create(Dispatcher& dispatcher, const JobViews& views, const Clock& clock);

    // ---- User-interface thread ----

    // The views while the job lasts; all null once it has ended.
    JobViews Views() const;
    // Drops every pending and later update.
    void End();

    // ---- Any thread ----

    bool HasEnded() const noexcept { return ended_.load(std::memory_order_acquire); }
    // Runs update with the views on the user-interface thread, unless the job
    // has ended by then.
    void Post(std::function<void(const JobViews&)> update);
    // The loading dialog's progress text; only the latest one is shown.
    void PostProgress(WString text);
    // The countdown of one run of the changer: left at the clock's moment
    // at. Shown at once, and then once a second on the user-interface
    // thread's own timer, down to zero and for as long as the countdown is
    // seen, so the changer itself sleeps until its change is due. Dropped,
    // with the seconds after it, once that run is no longer the current one,
    // so a late second never overwrites what Pause shows.
    void PostCountdown(std::uint64_t run, const ChangeCountdown& left, Clock::Duration at);
    // Whether anyone can see the countdown; while nobody can, its seconds
    // are not shown and the user-interface thread's timer stays off.
    void SetCountdownSeen(bool seen);
    void BeginRun(std::uint64_t run);
    void EndRun();
    // The list selection and the current name after a successful change.
    void PostChange(int index, WString fileName);
    // Rows for the backgrounds list, in playing order.
    void PostRows(const BackgroundList& list, int first, int count);
    // The list has changed after its rows were posted: all of them afresh,
    // with the current background marked.
    void PostRowsChanged(const BackgroundList& list);

private:
    ViewUpdates(Dispatcher& dispatcher, const JobViews& views, const Clock& clock);

    void DeliverProgress();
    void DeliverCountdown();
    // Shows the second the clock is in and sets the timer for the next one.
    void ShowCountdownSecond();
    bool IsCountingRun(std::uint64_t run);
    void DeliverChange(std::uint64_t ticket, int index, const WString& fileName);

    Dispatcher& dispatcher_;
    const Clock& clock_;
    JobViews views_; // user-interface thread only
    std::atomic<bool> ended_{false};
    std::atomic<bool> countdownSeen_{true};

    // The countdown the user-interface thread's seconds count from; that
    // thread only. Each new one starts a new chain of timed seconds, and a
    // second of an older chain does nothing.
    struct Counting {
        std::uint64_t run = 0;
        ChangeCountdown left;
        Clock::Duration at{};
        std::uint64_t chain = 0;
    };
    Counting counting_;

    std::mutex mutex_;
    LatestValue<WString> progress_;
    struct PendingCountdown {
        std::uint64_t run = 0;
        ChangeCountdown left;
        Clock::Duration at{};
    };
    LatestValue<PendingCountdown> countdown_;
    std::uint64_t activeRun_ = 0; // 0: no changer counts
    std::uint64_t lastTicket_ = 0;
    std::uint64_t shownTicket_ = 0;
};

} // namespace zarvo
