#pragma once

#include "platform/UserInterface.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zarvo {

class Dispatcher;

// Message boxes asked for on a worker thread, shown on the user-interface
// thread. Some hosts can show a box only there; and a worker that showed one
// itself would keep a user-interface thread that waits for it (Pause, Stop)
// waiting until the box is closed. The worker waits for the box to close, so
// its work stands still meanwhile, but stops waiting as soon as giveUp says so;
// a box not shown by then never is.
class WorkerMessageBoxes : public UserInterface {
public:
    // giveUp is asked on the waiting worker and in Interrupt.
    WorkerMessageBoxes(Dispatcher& dispatcher, UserInterface& ui, std::function<bool()> giveUp);

    // Waits for the answer; answer::Ok when it gave up.
    int ShowMessage(DialogWindow* owner, WStringView text, WStringView caption, unsigned flags) override;
    // Workers have no pickers and open nothing: these answer nothing.
    std::optional<WString> BrowseForFolder(DialogWindow* owner, WStringView title) override;
    std::optional<WString> AskSaveFile(DialogWindow* owner, const SaveFileRequest& request) override;
    bool OpenPath(WStringView path) override;

    // Call after whatever giveUp looks at has changed: waiting workers whose
    // giveUp now holds return at once.
    void Interrupt();

private:
    struct Request {
        bool abandoned = false;
        bool answered = false;
        int answer = answer::Ok;
    };
    // Shared with the posted boxes, which may run after this object is gone.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::shared_ptr<Request>> pending;
    };

    Dispatcher& dispatcher_;
    UserInterface& ui_;
    std::function<bool()> giveUp_;
    std::shared_ptr<Shared> shared_;
};

} // namespace zarvo
