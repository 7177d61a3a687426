#pragma once

#include "common/Text.h"

#include <vector>

namespace zarvo {

class BackgroundList;
class DialogWindow;

// The windows a scan job writes to, as the job sees them. Every call is made
// on the user-interface thread: worker threads reach these only through the
// job's posted updates, which are dropped once the job has ended.

// The main dialog.
class MainDialogView {
public:
    virtual ~MainDialogView() = default;

    // The state and countdown text (idc::StateText).
    virtual void SetStateText(WStringView text) = 0;
    // The name beside "Current BG:" (idc::CurrentName).
    virtual void SetCurrentName(WStringView name) = 0;
    virtual void BringToFront() = 0;
    // The items of the directory list box (idc::DirectoryListBox), in order.
    virtual std::vector<WString> DirectoryItems() const = 0;
    // The job's stop request: the main dialog stops the change without the
    // restore question, which ends the job. The job may be destroyed before
    // this returns.
    virtual void ServiceAbort() = 0;
};

// The loading dialog.
class LoadingView {
public:
    virtual ~LoadingView() = default;

    // Shows the dialog centred on its owner, or on the screen's work area
    // when the owner is hidden or minimised.
    virtual void ShowCentered() = 0;
    virtual void Hide() = 0;
    // The progress text (idc::LoadingName).
    virtual void SetProgressText(WStringView text) = 0;
    // The owner of the job's message boxes.
    virtual DialogWindow* BoxOwner() = 0;
};

// The backgrounds list dialog.
class BackgroundsListView {
public:
    virtual ~BackgroundsListView() = default;

    // Appends the rows first .. first + count - 1 of the list, in playing
    // order; rows are numbered from 1 across calls. The list is settled before
    // the first call and lives as long as the job, so a view can read its rows
    // on demand instead of copying them.
    virtual void AddRows(const BackgroundList& list, int first, int count) = 0;
    // The list changed after its rows were added (pictures arrived in or
    // left the watched folders): shows its Count() rows afresh.
    virtual void ResetRows(const BackgroundList& list) = 0;
    // Marks the row of the current background (0-based).
    virtual void SelectRow(int index) = 0;
};

// The three together, as one job uses them.
struct JobViews {
    MainDialogView* main = nullptr;
    LoadingView* loading = nullptr;
    BackgroundsListView* list = nullptr;
};

} // namespace zarvo
