/*
 * Shows a worker's message box by posting it to the dispatcher and blocking the worker on a
 * condition variable until the posted call records an answer or Interrupt marks the request
 * abandoned. The mutex, condition variable and pending list sit in a Shared block reached through
 * shared_ptr, so a posted call that runs late still finds them.
 */
#include "engine/WorkerMessageBoxes.h"

#include "platform/Dispatcher.h"

#include <algorithm>

namespace zarvo {

WorkerMessageBoxes::WorkerMessageBoxes(Dispatcher& dispatcher, UserInterface& ui, std::function<bool()> giveUp)
    : dispatcher_(dispatcher), ui_(ui), giveUp_(std::move(giveUp)), shared_(std::make_shared<Shared>()) {}

int WorkerMessageBoxes::ShowMessage(DialogWindow* owner, WStringView text, WStringView caption, unsigned flags) {
    auto request = std::make_shared<Request>();
    {
        // Registered in the same step as the test, so an Interrupt either
        // comes before the test or finds the request to abandon.
        std::lock_guard lock(shared_->mutex);
        if (giveUp_()) {
            return answer::Ok;
        }
        shared_->pending.push_back(request);
    }
    // Text and caption are copied into the call, since the worker may have returned, and its views
    // gone, before the call runs.
    dispatcher_.Post(
        [shared = shared_, request, &ui = ui_, owner, boxText = WString(text), boxCaption = WString(caption), flags] {
            {
                std::lock_guard lock(shared->mutex);
                if (request->abandoned) {
                    return;
                }
            }
            // Shown outside the lock, so Interrupt can abandon the request while the box is open;
            // the worker then returns answer::Ok and this answer lands in a request only the
            // posted call still holds.
            const int answer = ui.ShowMessage(owner, boxText, boxCaption, flags);
            {
                std::lock_guard lock(shared->mutex);
                request->answered = true;
                request->answer = answer;
            }
            shared->changed.notify_all();
        });
    std::unique_lock lock(shared_->mutex);
    shared_->changed.wait(lock, [&] { return request->answered || request->abandoned; });
    std::erase(shared_->pending, request);
    // Answered is tested first: a box closed just before an Interrupt still gives its real answer.
    return request->answered ? request->answer : answer::Ok;
}

std::optional<WString> WorkerMessageBoxes::BrowseForFolder(DialogWindow*, WStringView) {
    return std::nullopt;
}

std::optional<WString> WorkerMessageBoxes::AskSaveFile(DialogWindow*, const SaveFileRequest&) {
    return std::nullopt;
}

bool WorkerMessageBoxes::OpenPath(WStringView) {
    return false;
}

void WorkerMessageBoxes::Interrupt() {
    {
        std::lock_guard lock(shared_->mutex);
        if (!giveUp_()) {
            return;
        }
        for (auto& request : shared_->pending) {
            request->abandoned = true;
        }
    }
    shared_->changed.notify_all();
}

} // namespace zarvo
