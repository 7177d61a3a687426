/*
 * Sends each message to the first registered entry whose test accepts it, and tracks the window
 * from msg::InitDialog to msg::Destroy. The On* helpers only build a test from an id and a
 * notification code, then append it with its handler through OnMatch, so the order of registration
 * is the order of matching. The chosen handler's answer goes to result, and the return value says
 * whether any entry took the message.
 */
#include "ui/Dialog.h"

namespace zarvo {

bool Dialog::HandleMessage(DialogWindow& window, const Message& message, std::intptr_t* result) {
    // This is set before the window check below, so the InitDialog message itself already reaches
    // the entries.
    if (message.code == msg::InitDialog) {
        window_ = &window;
    }
    // Before its start and after its end the dialog has no window to act on.
    if (window_ != &window) {
        return false;
    }
    bool handled = false;
    for (const Entry& entry : entries_) {
        if (entry.matches(message)) {
            std::intptr_t answer = entry.handler(message);
            if (result != nullptr) {
                *result = answer;
            }
            handled = true;
            // Only the first match runs: a later entry for the same message is never reached.
            break;
        }
    }
    // The window is cleared only after the entries have run, so handlers still see it while they
    // handle Destroy.
    if (message.code == msg::Destroy) {
        window_ = nullptr;
    }
    return handled;
}

void Dialog::OnMessage(unsigned code, Handler handler) {
    OnMatch([code](const Message& message) { return message.code == code; }, std::move(handler));
}

void Dialog::OnCommand(int id, int code, Handler handler) {
    OnMatch(
        [id, code](const Message& message) {
            // Both sides are 16 bits wide. A negative code such as -3 becomes 0xFFFD, which is
            // what CommandCode reads from the high word.
            return message.code == msg::Command && CommandId(message) == id &&
                   CommandCode(message) == static_cast<std::uint16_t>(code);
        },
        std::move(handler));
}

void Dialog::OnCommand(std::initializer_list<int> ids, int code, Handler handler) {
    // The ids are copied because an initializer_list's array ends with the call, while the test
    // lives as long as its entry.
    std::vector<int> list(ids);
    OnMatch(
        [list, code](const Message& message) {
            if (message.code != msg::Command || CommandCode(message) != static_cast<std::uint16_t>(code)) {
                return false;
            }
            for (int id : list) {
                if (CommandId(message) == id) {
                    return true;
                }
            }
            return false;
        },
        std::move(handler));
}

void Dialog::OnAnyCommand(int id, Handler handler) {
    OnMatch([id](const Message& message) { return message.code == msg::Command && CommandId(message) == id; },
            std::move(handler));
}

void Dialog::OnNotify(int id, int code, Handler handler) {
    OnMatch(
        [id, code](const Message& message) {
            // A zero lParam has no header behind it, so the test fails instead of reading through
            // it.
            if (message.code != msg::Notify || message.lParam == 0) {
                return false;
            }
            const auto* header = reinterpret_cast<const NotifyHeader*>(message.lParam);
            return static_cast<int>(header->id) == id && static_cast<int>(header->code) == code;
        },
        std::move(handler));
}

void Dialog::OnMatch(std::function<bool(const Message&)> matches, Handler handler) {
    entries_.push_back({std::move(matches), std::move(handler)});
}

} // namespace zarvo
