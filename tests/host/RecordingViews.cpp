/*
 * Each view method first calls Touch, which counts every call and, separately, calls made from any
 * thread other than the one that built the object. After that, the method keeps its argument in
 * the public records or bumps a counter.
 */
#include "host/RecordingViews.h"

#include "engine/BackgroundList.h"

namespace zarvo::test {

// The building thread is taken as the user-interface thread.
RecordingViews::RecordingViews() : owner_(std::this_thread::get_id()) {}

// const so that the const DirectoryItems counts as well; the counters are mutable atomics.
void RecordingViews::Touch() const {
    ++calls_;
    if (std::this_thread::get_id() != owner_) {
        ++foreignCalls_;
    }
}

void RecordingViews::SetStateText(WStringView text) {
    Touch();
    stateTexts.emplace_back(text);
}

void RecordingViews::SetCurrentName(WStringView name) {
    Touch();
    currentNames.emplace_back(name);
}

void RecordingViews::BringToFront() {
    Touch();
    ++broughtToFront;
}

std::vector<WString> RecordingViews::DirectoryItems() const {
    Touch();
    return directories;
}

void RecordingViews::ServiceAbort() {
    Touch();
    ++serviceAborts;
    // Runs after the abort is counted, and only when a test set it.
    if (onServiceAbort) {
        onServiceAbort();
    }
}

void RecordingViews::ShowCentered() {
    Touch();
    loadingVisible = true;
    ++loadingShown;
}

void RecordingViews::Hide() {
    Touch();
    loadingVisible = false;
    ++loadingHidden;
}

void RecordingViews::SetProgressText(WStringView text) {
    Touch();
    progressTexts.emplace_back(text);
}

DialogWindow* RecordingViews::BoxOwner() {
    Touch();
    return boxOwner;
}

void RecordingViews::AddRows(const BackgroundList& list, int first, int count) {
    Touch();
    ++rowPosts;
    // Adds texts for indices first through first + count - 1, and a missing text adds an empty
    // string; a count of 0 adds nothing.
    for (int k = first; k < first + count; ++k) {
        rows.push_back(list.TextAt(k).value_or(WString()));
    }
}

void RecordingViews::ResetRows(const BackgroundList& list) {
    Touch();
    // Then AddRows counts again, so each reset raises rowPosts by 2.
    ++rowPosts;
    rows.clear();
    AddRows(list, 0, list.Count());
}

void RecordingViews::SelectRow(int index) {
    Touch();
    selectedRows.push_back(index);
}

} // namespace zarvo::test
