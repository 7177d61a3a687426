/*
 * Supplies a DialogHandler for the dialog host tests that records every message it is given and
 * counts pre-translate and idle calls. A test can react to each message through onMessage, or set
 * swallowSpace so that wParam is cleared before translation.
 */
#pragma once

#include "platform/DialogHost.h"
#include "ui/Messages.h"

#include <functional>
#include <vector>

namespace zarvo::test {

// A dialog's behaviour for the host tests: it records every message and lets
// a test act on one as it arrives.
class RecordingHandler : public DialogHandler {
public:
    struct Seen {
        unsigned code;
        std::uintptr_t wParam;
        std::intptr_t lParam;
        int notifyCode; // of msg::Notify, read from its header
    };

    bool HandleMessage(DialogWindow& window, const Message& message, std::intptr_t* result) override {
        // For Notify, lParam must point at a NotifyHeader; every other message records 0 here.
        const int notifyCode = message.code == msg::Notify
                                   ? static_cast<int>(reinterpret_cast<const NotifyHeader*>(message.lParam)->code)
                                   : 0;
        seen.push_back({message.code, message.wParam, message.lParam, notifyCode});
        // Called after recording, so seen already holds this message when the test's callback
        // runs.
        if (onMessage) {
            onMessage(window, message);
        }
        *result = 0;
        // Every message counts as handled, with result 0.
        return true;
    }

    bool PreTranslate(Message& message) override {
        ++preTranslated;
        // Checks wParam on any message, whatever its code; clearing it changes only the key, and
        // returning false still lets the message go on.
        if (swallowSpace && message.wParam == key::Space) {
            message.wParam = 0;
        }
        return false;
    }

    bool OnIdle() override {
        ++idleCalls;
        return false;
    }

    std::vector<std::uintptr_t> Commands() const {
        std::vector<std::uintptr_t> commands;
        for (const Seen& s : seen) {
            if (s.code == msg::Command) {
                commands.push_back(s.wParam);
            }
        }
        return commands;
    }
    std::vector<unsigned> Codes() const {
        std::vector<unsigned> codes;
        for (const Seen& s : seen) {
            codes.push_back(s.code);
        }
        return codes;
    }

    std::vector<Seen> seen;
    int idleCalls = 0;
    std::function<void(DialogWindow&, const Message&)> onMessage;
    bool swallowSpace = false;
    int preTranslated = 0;
};

} // namespace zarvo::test
