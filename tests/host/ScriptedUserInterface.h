#pragma once

#include "platform/UserInterface.h"

#include <deque>
#include <mutex>
#include <vector>

namespace zarvo::test {

// Stands in for the person in front of the screen: message boxes are recorded
// and answered from a script (OK, or Yes/No as queued), the folder and save
// pickers return queued choices, and opened paths are recorded.
class ScriptedUserInterface : public UserInterface {
public:
    struct Box {
        DialogWindow* owner;
        WString text;
        WString caption;
        unsigned flags;
    };

    int ShowMessage(DialogWindow* owner, WStringView text, WStringView caption, unsigned flags) override;
    std::optional<WString> BrowseForFolder(DialogWindow* owner, WStringView title) override;
    std::optional<WString> AskSaveFile(DialogWindow* owner, const SaveFileRequest& request) override;
    bool OpenPath(WStringView path) override;
    // Whether the desktop has a program to open files with (as without any viewer, when false).
    void SetCanOpen(bool canOpen) { canOpen_ = canOpen; }

    void QueueAnswer(int answer);
    // The answer to questions asked when no answer is queued (No at first).
    void SetUnscriptedAnswer(int answer);
    void QueueFolder(std::optional<WString> folder);
    void QueueSaveFile(std::optional<WString> file);

    std::vector<Box> Boxes() const;
    std::vector<WString> BoxTexts() const;
    std::vector<WString> OpenedPaths() const;
    std::vector<WString> FolderTitles() const;
    std::vector<SaveFileRequest> SaveRequests() const;
    void ClearRecords();

private:
    mutable std::mutex mutex_;
    std::deque<int> answers_;
    int unscriptedAnswer_ = answer::No;
    std::deque<std::optional<WString>> folders_;
    std::deque<std::optional<WString>> saveFiles_;
    std::vector<Box> boxes_;
    std::vector<WString> opened_;
    bool canOpen_ = true;
    std::vector<WString> folderTitles_;
    std::vector<SaveFileRequest> saveRequests_;
};

} // namespace zarvo::test
