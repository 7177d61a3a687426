#include "engine/ViewUpdates.h"

#include "platform/Dispatcher.h"

namespace zarvo {

std::shared_ptr<ViewUpdates> ViewUpdates::Create(Dispatcher& dispatcher, const JobViews& views) {
    return std::shared_ptr<ViewUpdates>(new ViewUpdates(dispatcher, views));
}

ViewUpdates::ViewUpdates(Dispatcher& dispatcher, const JobViews& views) : dispatcher_(dispatcher), views_(views) {}

JobViews ViewUpdates::Views() const {
    return HasEnded() ? JobViews{} : views_;
}

void ViewUpdates::End() {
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
        pendingProgress_ = std::move(text);
        if (progressPosted_ || HasEnded()) {
            return;
        }
        progressPosted_ = true;
    }
    dispatcher_.Post([self = shared_from_this()] { self->DeliverProgress(); });
}

void ViewUpdates::DeliverProgress() {
    std::optional<WString> text;
    {
        std::lock_guard lock(mutex_);
        text.swap(pendingProgress_);
        progressPosted_ = false;
    }
    if (text && !HasEnded()) {
        views_.loading->SetProgressText(*text);
    }
}

void ViewUpdates::BeginRun(std::uint64_t run) {
    std::lock_guard lock(mutex_);
    activeRun_ = run;
}

void ViewUpdates::EndRun() {
    std::lock_guard lock(mutex_);
    activeRun_ = 0;
    pendingCountdown_.reset();
}

void ViewUpdates::PostCountdown(std::uint64_t run, WString text) {
    {
        std::lock_guard lock(mutex_);
        if (run != activeRun_) {
            return;
        }
        pendingCountdown_ = std::move(text);
        pendingCountdownRun_ = run;
        if (countdownPosted_ || HasEnded()) {
            return;
        }
        countdownPosted_ = true;
    }
    dispatcher_.Post([self = shared_from_this()] { self->DeliverCountdown(); });
}

void ViewUpdates::DeliverCountdown() {
    std::optional<WString> text;
    {
        std::lock_guard lock(mutex_);
        countdownPosted_ = false;
        if (pendingCountdownRun_ == activeRun_) {
            text.swap(pendingCountdown_);
        }
        pendingCountdown_.reset();
    }
    if (text && !HasEnded()) {
        views_.main->SetStateText(*text);
    }
}

void ViewUpdates::PostChange(int index, WString fileName) {
    std::uint64_t ticket;
    {
        std::lock_guard lock(mutex_);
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
        if (ticket < shownTicket_) {
            return;
        }
        shownTicket_ = ticket;
    }
    if (HasEnded()) {
        return;
    }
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

} // namespace zarvo
