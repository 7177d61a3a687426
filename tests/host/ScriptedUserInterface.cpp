/*
 * Each method takes the one mutex, so workers may call it. A request is recorded first and then
 * answered from the front of its queue, in the order queued. An empty queue gives a default: OK or
 * the unscripted answer for boxes, nothing chosen for pickers.
 */
#include "host/ScriptedUserInterface.h"

namespace zarvo::test {

int ScriptedUserInterface::ShowMessage(DialogWindow* owner, WStringView text, WStringView caption, unsigned flags) {
    std::lock_guard lock(mutex_);
    boxes_.push_back({owner, WString(text), WString(caption), flags});
    // A queued answer goes to the next box of any kind, whatever its flags.
    if (!answers_.empty()) {
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    // Unscripted boxes: OK for information, the set answer for questions.
    return (flags & 0xF) == mb::YesNo ? unscriptedAnswer_ : answer::Ok;
}

std::optional<WString> ScriptedUserInterface::BrowseForFolder(DialogWindow*, WStringView title) {
    std::lock_guard lock(mutex_);
    folderTitles_.emplace_back(title);
    // The title is recorded even when nothing is queued; a queued nullopt is used up and also
    // answers with no folder.
    if (folders_.empty()) {
        return std::nullopt;
    }
    auto folder = folders_.front();
    folders_.pop_front();
    return folder;
}

std::optional<WString> ScriptedUserInterface::AskSaveFile(DialogWindow*, const SaveFileRequest& request) {
    std::lock_guard lock(mutex_);
    saveRequests_.push_back(request);
    // A queued nullopt is used up and answers as a cancelled save.
    if (saveFiles_.empty()) {
        return std::nullopt;
    }
    auto file = saveFiles_.front();
    saveFiles_.pop_front();
    return file;
}

bool ScriptedUserInterface::OpenPath(WStringView path) {
    std::lock_guard lock(mutex_);
    // The path is recorded whether or not opening is allowed.
    opened_.emplace_back(path);
    return canOpen_;
}

void ScriptedUserInterface::QueueAnswer(int answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
}

void ScriptedUserInterface::QueueFolder(std::optional<WString> folder) {
    std::lock_guard lock(mutex_);
    folders_.push_back(std::move(folder));
}

void ScriptedUserInterface::QueueSaveFile(std::optional<WString> file) {
    std::lock_guard lock(mutex_);
    saveFiles_.push_back(std::move(file));
}

std::vector<ScriptedUserInterface::Box> ScriptedUserInterface::Boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
}

std::vector<WString> ScriptedUserInterface::BoxTexts() const {
    std::lock_guard lock(mutex_);
    std::vector<WString> texts;
    // Texts come out in the order the boxes were shown.
    for (const auto& box : boxes_) {
        texts.push_back(box.text);
    }
    return texts;
}

std::vector<WString> ScriptedUserInterface::OpenedPaths() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

std::vector<WString> ScriptedUserInterface::FolderTitles() const {
    std::lock_guard lock(mutex_);
    return folderTitles_;
}

std::vector<SaveFileRequest> ScriptedUserInterface::SaveRequests() const {
    std::lock_guard lock(mutex_);
    return saveRequests_;
}

void ScriptedUserInterface::SetUnscriptedAnswer(int answer) {
    std::lock_guard lock(mutex_);
    unscriptedAnswer_ = answer;
}

// Only the records are cleared; queued answers, folders and save files, the unscripted answer and
// the open flag stay.
void ScriptedUserInterface::ClearRecords() {
    std::lock_guard lock(mutex_);
    boxes_.clear();
    opened_.clear();
    folderTitles_.clear();
    saveRequests_.clear();
}

} // namespace zarvo::test
