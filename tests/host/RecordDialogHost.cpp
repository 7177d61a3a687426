/*
 * Dialogs are recorded instead of shown. Each window made is an Entry holding the window, handler,
 * owner and template id, and it stays in windows_ for the host's whole life with an alive flag.
 * Handlers hear messages only through Send, which drops messages for unknown or destroyed windows.
 * Click, Notify, Key and Minimize therefore all end up as Send calls. Modal runs, the message
 * loop, tray icons and popup menus play out from values set beforehand: whileModal_,
 * whileLooping_, modalResult_, quitCodes_, menuChoices_ and trayAvailable_.
 */
#include "host/RecordDialogHost.h"

#include "ui/DialogTemplate.h"
#include "ui/WindowStyles.h"

namespace zarvo::test {

// A window's own Destroy goes through the host, which destroys its owned windows and delivers the
// Destroy message. Font setting fails for faces listed in failingFaces_.
class RecordDialogHost::Window : public RecordDialogWindow {
public:
    explicit Window(RecordDialogHost& host) : host_(host) {}
    void Destroy() override { host_.DestroyWindow(*this); }
    bool SetItemFont(int id, const FontRequest& font) override {
        if (host_.failingFaces_.count(font.face) != 0) {
            return false;
        }
        return RecordDialogWindow::SetItemFont(id, font);
    }
    // Calls the base Destroy directly, so the host can mark the record without re-entering
    // DestroyWindow.
    void MarkDestroyed() { RecordDialogWindow::Destroy(); }
    // A real host tells the dialog when it is shown or hidden.
    void Show(ShowCommand command) override {
        const bool wasVisible = IsVisible();
        RecordDialogWindow::Show(command);
        // ShowWindow is sent only on a real change of visibility; hiding an already hidden window
        // sends nothing.
        if (IsVisible() != wasVisible) {
            host_.Send(*this, {msg::ShowWindow, IsVisible() ? 1u : 0u, 0});
        }
    }

private:
    RecordDialogHost& host_;
};

struct RecordDialogHost::Entry {
    std::unique_ptr<Window> window;
    DialogHandler* handler = nullptr;
    DialogWindow* owner = nullptr;
    int templateId = 0;
    // An entry stays in windows_ after destruction, so window pointers the test holds remain valid
    // and WindowsOf still lists it.
    bool alive = true;
};

RecordDialogHost::RecordDialogHost() = default;
RecordDialogHost::~RecordDialogHost() = default;

// Linear search by address over every entry, live or destroyed.
RecordDialogHost::Entry* RecordDialogHost::Find(const DialogWindow* window) const {
    for (const auto& entry : windows_) {
        if (entry->window.get() == window) {
            return entry.get();
        }
    }
    return nullptr;
}

RecordDialogHost::Window* RecordDialogHost::Make(int templateId, DialogHandler& handler, DialogWindow* owner) {
    const DialogTemplate* found = FindDialogTemplate(templateId);
    if (found == nullptr) {
        return nullptr;
    }
    auto entry = std::make_unique<Entry>();
    entry->window = std::make_unique<Window>(*this);
    entry->handler = &handler;
    entry->owner = owner;
    entry->templateId = templateId;
    Window& window = *entry->window;
    for (const ControlTemplate& control : found->controls) {
        // Controls with id -1 take no text, visibility or enabled state from the template.
        if (control.id == -1) {
            continue;
        }
        window.SetItemText(control.id, control.text);
        window.ShowItem(control.id, (control.style & ws::Visible) != 0);
        window.EnableItem(control.id, (control.style & ws::Disabled) == 0);
    }
    windows_.push_back(std::move(entry));
    Send(window, {msg::InitDialog, 0, 0});
    // A handler may destroy its window while handling InitDialog, and the caller then gets
    // nullptr.
    return IsAlive(&window) ? &window : nullptr;
}

DialogWindow* RecordDialogHost::CreateModeless(int templateId, DialogHandler& handler, DialogWindow* owner) {
    return Make(templateId, handler, owner);
}

int RecordDialogHost::RunModal(int templateId, DialogHandler& handler, DialogWindow* owner) {
    // The request is recorded before the template is looked up, so an unknown template still
    // appears in modals_.
    modals_.push_back({templateId, owner});
    Window* window = Make(templateId, handler, owner);
    if (window == nullptr) {
        return -1;
    }
    // The callback plays the user while the dialog is open. After it the window is destroyed and
    // modalResult_ is returned.
    if (whileModal_) {
        whileModal_(*window);
    }
    DestroyWindow(*window);
    return modalResult_;
}

int RecordDialogHost::RunMessageLoop() {
    if (whileLooping_) {
        whileLooping_();
    }
    dispatcher_.RunPending();
    // Returns the first recorded quit code, or -1 when there is none.
    return quitCodes_.empty() ? -1 : quitCodes_.front();
}

unsigned RecordDialogHost::RegisterMessage(WStringView name) {
    const auto found = registered_.find(WString(name));
    if (found != registered_.end()) {
        return found->second;
    }
    // Numbers start at 0xC000 and rise by one per new name, so the second distinct name gets
    // 0xC001. A repeated name gets its first number back.
    const unsigned number = 0xC000u + static_cast<unsigned>(registered_.size());
    registered_.emplace(WString(name), number);
    return number;
}

bool RecordDialogHost::TrayAdd(DialogWindow& owner, unsigned, int, WStringView) {
    // Every attempt is counted, including those that fail because the tray is marked unavailable.
    ++trayAdds_;
    if (!trayAvailable_) {
        return false;
    }
    trayIcons_.insert(&owner);
    return true;
}

void RecordDialogHost::TrayDelete(DialogWindow& owner) {
    trayIcons_.erase(&owner);
}

void RecordDialogHost::TrackPopupMenu(DialogWindow& owner, const std::vector<MenuItem>& items, ScreenPoint at) {
    menus_.push_back({&owner, items, at});
    if (!menuChoices_.empty()) {
        const int choice = menuChoices_.front();
        menuChoices_.pop_front();
        // Choices are used up one per menu. A zero choice dismisses the menu without a command,
        // and with no choices left nothing is clicked.
        if (choice != 0) {
            Click(owner, choice);
        }
    }
}

std::intptr_t RecordDialogHost::Send(DialogWindow& window, const Message& message) {
    Entry* entry = Find(&window);
    // Messages to unknown or destroyed windows are dropped and yield 0.
    if (entry == nullptr || !entry->alive) {
        return 0;
    }
    std::intptr_t result = 0;
    entry->handler->HandleMessage(window, message, &result);
    return result;
}

void RecordDialogHost::Minimize(RecordDialogWindow& window, bool minimized) {
    window.SetMinimized(minimized);
    Send(window, {msg::Size, minimized ? msg::SizeMinimized : 0, 0});
}

std::intptr_t RecordDialogHost::Click(DialogWindow& window, int id, int code) {
    return Send(window, {msg::Command, MakeCommand(id, code), 0});
}

std::intptr_t RecordDialogHost::Notify(DialogWindow& window, int id, int code) {
    NotifyHeader header;
    header.id = static_cast<std::uintptr_t>(id);
    header.code = static_cast<unsigned>(code);
    // The header lives in this call's frame, so its address is valid only during the handler's
    // call.
    return Send(window, {msg::Notify, static_cast<std::uintptr_t>(id), reinterpret_cast<std::intptr_t>(&header)});
}

Message RecordDialogHost::Key(DialogWindow& window, unsigned keyCode) {
    Message message{msg::KeyDown, keyCode, 0};
    for (const auto& entry : windows_) {
        // Each live handler, in creation order, may claim the key first. Only an unclaimed key is
        // sent to window.
        if (entry->alive && entry->handler->PreTranslate(message)) {
            return message;
        }
    }
    Send(window, message);
    return message;
}

void RecordDialogHost::DestroyWindow(Window& window) {
    Entry* entry = Find(&window);
    if (entry == nullptr || !entry->alive) {
        return;
    }
    // The windows it owns go first, as on the real hosts.
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        // Reading windows_ by index stays valid even if a handler adds windows during the nested
        // calls.
        if (windows_[i]->alive && windows_[i]->owner == &window) {
            DestroyWindow(*windows_[i]->window);
        }
    }
    // The handler hears Destroy while the entry is still alive. Once alive is false, the
    // ShowWindow caused by the hide below is dropped by Send.
    Send(window, {msg::Destroy, 0, 0});
    entry->alive = false;
    window.MarkDestroyed();
    window.Show(ShowCommand::Hide);
    if (active_ == &window) {
        active_ = nullptr;
    }
}

// Destroyed windows are included in creation order, so LastWindowOf gives the latest window made
// from the template, alive or not.
std::vector<RecordDialogWindow*> RecordDialogHost::WindowsOf(int templateId) const {
    std::vector<RecordDialogWindow*> found;
    for (const auto& entry : windows_) {
        if (entry->templateId == templateId) {
            found.push_back(entry->window.get());
        }
    }
    return found;
}

RecordDialogWindow* RecordDialogHost::LastWindowOf(int templateId) const {
    const auto found = WindowsOf(templateId);
    return found.empty() ? nullptr : found.back();
}

bool RecordDialogHost::IsAlive(const DialogWindow* window) const {
    const Entry* entry = Find(window);
    return entry != nullptr && entry->alive;
}

} // namespace zarvo::test
