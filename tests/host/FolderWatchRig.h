#pragma once

#include "common/Clock.h"
#include "engine/BackgroundList.h"
#include "engine/FolderWatch.h"
#include "engine/ImageScan.h"
#include "host/TempDir.h"
#include "platform/DirectoryReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zarvo::test {

// A running change's list of a real folder, kept up to date by the real
// watcher of this platform on its own thread, as the scan job runs it.
class FolderWatchRig {
public:
    explicit FolderWatchRig(bool subtree = false, bool shuffled = false,
                            std::size_t watchLimit = std::numeric_limits<std::size_t>::max())
        : folder_(dir_ / "pictures") {
        std::filesystem::create_directories(folder_);
        subtree_ = subtree;
        shuffled_ = shuffled;
        watchLimit_ = watchLimit;
    }

    ~FolderWatchRig() {
        if (watch_) {
            watch_->RequestStop();
        }
        if (runner_.joinable()) {
            runner_.join();
        }
    }

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return folder_ / name; }
    std::filesystem::path Outside(const std::string& name) const { return dir_ / name; }
    BackgroundList& list() { return list_; }
    FolderWatch& watch() { return *watch_; }
    int changes() const { return changes_.load(); }
    std::vector<std::filesystem::path> lost() {
        std::lock_guard lock(mutex_);
        return lost_;
    }

    // Scans the folder as a Start does, hands the list over and starts
    // watching; the folder is listed with a separator at its end when asked.
    void Start(bool trailingSeparator = false) {
        const std::filesystem::path listed = trailingSeparator ? folder_ / "" : folder_;
        ImageScan(*reader_).ScanPath(list_, listed, subtree_);
        list_.UpdateCount();
        if (shuffled_) {
            list_.Shuffle(1);
        }
        list_.FinishBuilding();
        auto watcher = reader_->Watcher(watchLimit_);
        ASSERT_NE(watcher, nullptr);
        FolderWatch::Services services{list_,
                                       *reader_,
                                       SystemClock(),
                                       PictureExtensions{},
                                       subtree_,
                                       [this] { ++changes_; },
                                       [this](const std::filesystem::path& folder) {
                                           std::lock_guard lock(mutex_);
                                           lost_.push_back(folder);
                                       }};
        watch_ = std::make_unique<FolderWatch>(std::move(services), std::move(watcher));
        runner_ = std::thread([this, listed] { watch_->Run({listed}); });
        ASSERT_TRUE(watch_->WaitUntilWatching(std::chrono::seconds(60)));
    }

    // Waits, step by step of the watch, until the list is as the test expects.
    bool Until(const std::function<bool(const BackgroundList&)>& settled) {
        for (;;) {
            const std::uint64_t steps = watch_->Steps();
            if (settled(list_)) {
                return true;
            }
            // A safety net only: a step comes as soon as the file system tells.
            if (!watch_->WaitForStepAfter(steps, std::chrono::seconds(30))) {
                return settled(list_);
            }
        }
    }
    bool UntilHas(const std::filesystem::path& path) {
        return Until([&](const BackgroundList& list) { return list.Contains(path); });
    }
    bool UntilGone(const std::filesystem::path& path) {
        return Until([&](const BackgroundList& list) { return !list.Contains(path); });
    }

    // The paths in playing order.
    std::vector<std::filesystem::path> Order() const {
        std::vector<std::filesystem::path> order;
        for (int i = 0; i < list_.Count(); ++i) {
            order.push_back(*list_.At(i));
        }
        return order;
    }

    static void Write(const std::filesystem::path& path, const std::string& bytes = "picture") {
        std::ofstream(path, std::ios::binary) << bytes;
    }

private:
    TempDir dir_;
    std::filesystem::path folder_;
    bool subtree_ = false;
    bool shuffled_ = false;
    std::size_t watchLimit_ = 0;
    std::unique_ptr<DirectoryReader> reader_ = CreateDirectoryReader();
    BackgroundList list_;
    std::unique_ptr<FolderWatch> watch_;
    std::thread runner_;
    std::atomic<int> changes_{0};
    std::mutex mutex_;
    std::vector<std::filesystem::path> lost_;
};

} // namespace zarvo::test
