#pragma once

#include "engine/JobViews.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace zarvo::test {

// The windows of a scan job as plain records. The thread that makes it plays
// the user-interface thread: a call from any other thread is counted as a
// fault, since only that thread may touch a window.
class RecordingViews : public MainDialogView, public LoadingView, public BackgroundsListView {
public:
    RecordingViews();

    JobViews Views() { return JobViews{this, this, this}; }

    // MainDialogView
    void SetStateText(WStringView text) override;
    void SetCurrentName(WStringView name) override;
    void BringToFront() override;
    std::vector<WString> DirectoryItems() const override;
    void ServiceAbort() override;

    // LoadingView
    void ShowCentered() override;
    void Hide() override;
    void SetProgressText(WStringView text) override;
    DialogWindow* BoxOwner() override;

    // BackgroundsListView
    void AddRows(const BackgroundList& list, int first, int count) override;
    void ResetRows(const BackgroundList& list) override;
    void SelectRow(int index) override;

    // What the main dialog's list box holds.
    std::vector<WString> directories;
    // What the main dialog does on the stop request (ends the job, as EnterStoppedState does).
    std::function<void()> onServiceAbort;
    // The owner the job's message boxes are to get.
    DialogWindow* boxOwner = nullptr;

    std::vector<WString> stateTexts;
    std::vector<WString> currentNames;
    std::vector<WString> progressTexts;
    std::vector<WString> rows;
    std::vector<int> selectedRows;
    int rowPosts = 0;
    int serviceAborts = 0;
    int broughtToFront = 0;
    bool loadingVisible = false;
    int loadingShown = 0;
    int loadingHidden = 0;

    int CallsFromOtherThreads() const { return foreignCalls_.load(); }
    // Every call so far, to tell whether anything reached a window after some point.
    int Calls() const { return calls_.load(); }

private:
    void Touch() const;

    std::thread::id owner_;
    mutable std::atomic<int> foreignCalls_{0};
    mutable std::atomic<int> calls_{0};
};

} // namespace zarvo::test
