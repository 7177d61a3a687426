#pragma once

#include "common/Text.h"
#include "engine/JobViews.h"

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
    static std::shared_ptr<ViewUpdates> Create(Dispatcher& dispatcher, const JobViews& views);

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
    // The countdown text of one run of the changer: dropped when that run is
    // no longer the current one by the time it arrives, so a late tick never
    // overwrites what Pause shows.
    void PostCountdown(std::uint64_t run, WString text);
    void BeginRun(std::uint64_t run);
    void EndRun();
    // The list selection and the current name after a successful change.
    void PostChange(int index, WString fileName);
    // Rows for the backgrounds list, in playing order.
    void PostRows(const BackgroundList& list, int first, int count);

private:
    ViewUpdates(Dispatcher& dispatcher, const JobViews& views);

    void DeliverProgress();
    void DeliverCountdown();
    void DeliverChange(std::uint64_t ticket, int index, const WString& fileName);

    Dispatcher& dispatcher_;
    JobViews views_; // user-interface thread only
    std::atomic<bool> ended_{false};

    std::mutex mutex_;
    std::optional<WString> pendingProgress_;
    bool progressPosted_ = false;
    std::optional<WString> pendingCountdown_;
    std::uint64_t pendingCountdownRun_ = 0;
    bool countdownPosted_ = false;
    std::uint64_t activeRun_ = 0; // 0: no changer counts
    std::uint64_t lastTicket_ = 0;
    std::uint64_t shownTicket_ = 0;
};

} // namespace zarvo
