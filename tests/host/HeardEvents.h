#pragma once

#include "platform/FolderWatcher.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zarvo::test {

// Every event a folder watcher's sink heard, in order, heard on the
// watcher's thread and waited for on the test's. The tests of each
// platform's watcher add the ways they wait.
class HeardEvents {
public:
    using Change = FolderWatcher::Change;
    using Event = FolderWatcher::Event;

    // Not a time limit on the watcher: only a net, so that a missing event
    // fails the test instead of hanging it.
    static constexpr auto kSafetyNet = std::chrono::seconds(30);

    static const char* Name(Change change) {
        switch (change) {
        case Change::FileReady:
            return "FileReady";
        case Change::Gone:
            return "Gone";
        case Change::FolderArrived:
            return "FolderArrived";
        case Change::Rescan:
            return "Rescan";
        }
        return "?";
    }

    FolderWatcher::Sink Sink() {
        return [this](std::vector<Event> events) {
            {
                std::lock_guard lock(mutex_);
                for (auto& event : events) {
                    events_.push_back(std::move(event));
                }
            }
            changed_.notify_all();
        };
    }

    std::string Describe() const {
        std::lock_guard lock(mutex_);
        std::string text = std::to_string(events_.size()) + " heard:";
        for (const Event& event : events_) {
            text += std::string("\n  ") + Name(event.change) + " " + event.path.string();
        }
        return text;
    }

protected:
    static bool Same(const Event& a, const Event& b) { return a.change == b.change && a.path == b.path; }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};

} // namespace zarvo::test
