#pragma once

#include "platform/DialogHost.h"
#include "ui/ControlIds.h"
#include "ui/Messages.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace zarvo {

// A dialog's behaviour as a message map: entries are tried in the order they
// were added, and the first that matches handles the message.
class Dialog : public DialogHandler {
public:
    bool HandleMessage(DialogWindow& window, const Message& message, std::intptr_t* result) override;

    // The window while it exists; null before msg::InitDialog and after msg::Destroy.
    DialogWindow* window() const { return window_; }

protected:
    // A handler answers the message's result.
    using Handler = std::function<std::intptr_t(const Message&)>;

    void OnMessage(unsigned code, Handler handler);
    // A command from a control or a menu with exactly this notification code.
    void OnCommand(int id, int code, Handler handler);
    void OnCommand(std::initializer_list<int> ids, int code, Handler handler);
    // A command with any notification code.
    void OnAnyCommand(int id, Handler handler);
    void OnNotify(int id, int code, Handler handler);
    // An entry with its own test, for messages whose number is known only at run time.
    void OnMatch(std::function<bool(const Message&)> matches, Handler handler);

private:
    struct Entry {
        std::function<bool(const Message&)> matches;
        Handler handler;
    };
    std::vector<Entry> entries_;
    DialogWindow* window_ = nullptr;
};

} // namespace zarvo
