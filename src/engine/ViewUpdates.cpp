/*
 * Carries a scan job's updates from any thread to its windows, on the user-interface thread,
 * through the dispatcher. Each posted closure holds a shared reference to this object and checks
 * the ended flag again when it runs, so End drops whatever is still queued. Progress texts and
 * countdowns pass through a LatestValue under the mutex, and a delivery is posted only when Offer
 * accepts. The countdown's seconds are then timed on the user-interface thread for the current run
 * only. Changes carry increasing tickets, so an older one never replaces a newer one on screen.
 */
#include "engine/ViewUpdates.h"

#include "engine/BackgroundList.h"
#include "platform/Dispatcher.h"

#include <algorithm>
#include <chrono>

namespace zarvo {

namespace {

constexpr Clock::Duration kSecond = std::chrono::seconds(1);

} // namespace

// Built with new rather than make_shared because the constructor is private. The shared ownership
// is required: every post captures shared_from_this.
std::shared_ptr<ViewUpdates> ViewUpdates::Create(Dispatcher& dispatcher, const JobViews& views, const Clock& clock) {
    return std::shared_ptr<ViewUpdates>(new ViewUpdates(dispatcher, views, clock));
}

ViewUpdates::ViewUpdates(Dispatcher& dispatcher, const JobViews& views, const Clock& clock)
    : dispatcher_(dispatcher), clock_(clock), views_(views) {}

JobViews ViewUpdates::Views() const {
    return HasEnded() ? JobViews{} : views_;
}

void ViewUpdates::End() {
    // The flag is set before the views are cleared. Every delivery tests HasEnded before it
    // touches views_.
    ended_.store(true, std::memory_order_release);
    views_ = JobViews{};
}

void ViewUpdates::Post(std::function<void(const JobViews&)> update) {
    if (HasEnded()) {
        return;
    }
    dispatcher_.Post([self = shared_from_this(), update = std::move(update)] {
        if (!self->HasEnded()) {
            update(self->views_);
        }
    });
}

void ViewUpdates::PostProgress(WString text) {
    {
        std::lock_guard lock(mutex_);
        // When Offer refuses, no second post is made. The delivery already queued takes the newest
        // text.
        if (HasEnded() || !progress_.Offer(std::move(text))) {
            return;
        }
    }
    dispatcher_.Post([self = shared_from_this()] { self->DeliverProgress(); });
}

void ViewUpdates::DeliverProgress() {
    std::optional<WString> text;
    {
        std::lock_guard lock(mutex_);
        // Take runs under the lock, but the window call runs outside it, so a worker offering text
        // never waits on the label.
        text = progress_.Take();
    }
    if (text && !HasEnded()) {
        views_.loading->SetProgressText(*text);
    }
}

void ViewUpdates::BeginRun(std::uint64_t run) {
    std::lock_guard lock(mutex_);
    // Run numbers start above 0, since 0 means no run. PostCountdown and the timed seconds act
    // only for the run set here.
    activeRun_ = run;
}

void ViewUpdates::EndRun() {
    std::lock_guard lock(mutex_);
    activeRun_ = 0;
    // Dropping the pending countdown leaves DeliverCountdown nothing to show. A chain of seconds
    // already running stops, because IsCountingRun fails for 0.
    countdown_.Drop();
}

void ViewUpdates::SetCountdownSeen(bool seen) {
    countdownSeen_.store(seen, std::memory_order_release);
}

void ViewUpdates::PostCountdown(std::uint64_t run, const ChangeCountdown& left, Clock::Duration at) {
    {
        std::lock_guard lock(mutex_);
        // A countdown from a run other than the active one is refused before it is queued.
        if (run != activeRun_ || HasEnded() || !countdown_.Offer(PendingCountdown{run, left, at})) {
            return;
        }
    }
    dispatcher_.Post([self = shared_from_this()] { self->DeliverCountdown(); });
}

void ViewUpdates::DeliverCountdown() {
    std::optional<PendingCountdown> pending;
    {
        std::lock_guard lock(mutex_);
        pending = countdown_.Take();
        // A countdown of a run that has ended since is not shown.
        if (pending && pending->run != activeRun_) {
            pending.reset();
        }
    }
    if (!pending || HasEnded()) {
        return;
    }
    // Raising chain makes every timer set for the previous countdown find a different chain and do
    // nothing, so one chain of seconds runs at a time.
    counting_ = Counting{pending->run, pending->left, pending->at, counting_.chain + 1};
    ShowCountdownSecond();
}

bool ViewUpdates::IsCountingRun(std::uint64_t run) {
    std::lock_guard lock(mutex_);
    return run != 0 && run == activeRun_;
}

void ViewUpdates::ShowCountdownSecond() {
    // Unseen, nothing is shown and no timer is set, so the chain stops here. SetCountdownSeen
    // posts nothing, so the seconds come back only with the next DeliverCountdown.
    if (HasEnded() || !IsCountingRun(counting_.run) || !countdownSeen_.load(std::memory_order_acquire)) {
        return;
    }
    const std::int64_t total = counting_.left.TotalSeconds();
    // Whole seconds since at, kept within 0..total. For example, with at = 100 s, total = 300 and
    // now = 102.7 s, passed is 2 and After(2) is shown.
    const std::int64_t passed = std::clamp<std::int64_t>((clock_.Now() - counting_.at) / kSecond, 0, total);
    views_.main->SetStateText(counting_.left.After(passed).Text());
    // At zero the changer takes over: it makes the change and posts the next countdown.
    if (passed >= total) {
        return;
    }
    // Set for the clock's next second, so the seconds keep to the clock
    // however late a timer went off; one that goes off early shows the same
    // second again and sets itself once more.
    const Clock::Duration next = counting_.at + (passed + 1) * kSecond;
    // Continuing the example: next = 100 s + 3 s = 103 s, so the timer is set 0.3 s ahead.
    dispatcher_.PostAfter(next - clock_.Now(), [self = shared_from_this(), chain = counting_.chain] {
        if (chain == self->counting_.chain) {
            self->ShowCountdownSecond();
        }
    });
}

void ViewUpdates::PostChange(int index, WString fileName) {
    std::uint64_t ticket;
    {
        std::lock_guard lock(mutex_);
        // Tickets are taken under the lock in call order, even after the end. A delivery made
        // after the end does nothing.
        ticket = ++lastTicket_;
    }
    if (HasEnded()) {
        return;
    }
    dispatcher_.Post([self = shared_from_this(), ticket, index, name = std::move(fileName)] {
        self->DeliverChange(ticket, index, name);
    });
}

void ViewUpdates::DeliverChange(std::uint64_t ticket, int index, const WString& fileName) {
    {
        std::lock_guard lock(mutex_);
        // If tickets 5 and 6 are posted and 6 arrives first, shownTicket_ becomes 6 and 5 is
        // dropped.
        if (ticket < shownTicket_) {
            return;
        }
        shownTicket_ = ticket;
    }
    if (HasEnded()) {
        return;
    }
    // The backgrounds list view may be absent; the main view is used without a check.
    if (views_.list != nullptr) {
        views_.list->SelectRow(index);
    }
    views_.main->SetCurrentName(fileName);
}

void ViewUpdates::PostRows(const BackgroundList& list, int first, int count) {
    // The list belongs to the job, which lives until it has ended; an update
    // that comes after the end is dropped before it reads the list.
    Post([&list, first, count](const JobViews& views) {
        if (views.list != nullptr) {
            views.list->AddRows(list, first, count);
        }
    });
}

void ViewUpdates::PostRowsChanged(const BackgroundList& list) {
    Post([&list](const JobViews& views) {
        if (views.list != nullptr) {
            views.list->ResetRows(list);
            // A negative index means no current background, so nothing is selected.
            if (const int current = list.CurrentIndex(); current >= 0) {
                views.list->SelectRow(current);
            }
        }
    });
}

} // namespace zarvo
