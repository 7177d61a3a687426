#pragma once

#include "host/ManualDispatcher.h"
#include "platform/DialogHost.h"
#include "ui/Messages.h"
#include "ui/RecordDialogWindow.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace zarvo::test {

// A DialogHost whose windows are records: dialogs are made from the real
// templates, their handlers get the messages a real host would send, and the
// test plays the person at the mouse. Tray icons and menus are recorded; a
// chosen menu item comes from the script.
class RecordDialogHost : public DialogHost {
public:
    class Window;

    struct Menu {
        DialogWindow* owner;
        std::vector<MenuItem> items;
        ScreenPoint at;
    };
    struct Modal {
        int templateId;
        DialogWindow* owner;
    };

    RecordDialogHost();
    ~RecordDialogHost() override;

    DialogWindow* CreateModeless(int templateId, DialogHandler& handler, DialogWindow* owner) override;
    int RunModal(int templateId, DialogHandler& handler, DialogWindow* owner) override;
    // Runs the loop's action and the posted tasks, then answers the first exit code posted (-1 without one).
    int RunMessageLoop() override;
    void PostQuit(int exitCode) override { quitCodes_.push_back(exitCode); }
    DialogWindow* ActiveWindow() override { return active_; }
    bool CanMinimize() const override { return canMinimize_; }
    unsigned RegisterMessage(WStringView name) override;
    bool TrayAdd(DialogWindow& owner, unsigned callbackMessage, int iconId, WStringView tip) override;
    void TrayDelete(DialogWindow& owner) override;
    void TrackPopupMenu(DialogWindow& owner, const std::vector<MenuItem>& items, ScreenPoint at) override;
    ScreenPoint CursorPos() override { return cursor_; }
    Dispatcher& dispatcher() override { return dispatcher_; }

    // ---- The test's side ----

    // Sends a message to a live window's handler; the handled result, or 0.
    std::intptr_t Send(DialogWindow& window, const Message& message);
    std::intptr_t Click(DialogWindow& window, int id, int code = notify::Clicked);
    // The user minimises the window or restores it from the taskbar.
    void Minimize(RecordDialogWindow& window, bool minimized);
    std::intptr_t Notify(DialogWindow& window, int id, int code);
    // A key message through the thread's filters first, as the loop would.
    Message Key(DialogWindow& window, unsigned keyCode);
    // The item the next popup menu answers with (0: none chosen).
    void ChooseMenuItem(int id) { menuChoices_.push_back(id); }
    void SetModalResult(int result) { modalResult_ = result; }
    // Runs once the message loop starts, as the events of a session would.
    void WhileLooping(std::function<void()> action) { whileLooping_ = std::move(action); }
    // Runs while the next modal dialogs are open, after their initialisation.
    void WhileModal(std::function<void(DialogWindow&)> action) { whileModal_ = std::move(action); }
    void SetActiveWindow(DialogWindow* window) { active_ = window; }
    void SetCursor(ScreenPoint at) { cursor_ = at; }
    // Whether a notification area takes icons (as on a desktop without a tray, when false).
    void SetTrayAvailable(bool available) { trayAvailable_ = available; }
    // Whether minimised windows have a place to go (not on Wayland, when false).
    void SetCanMinimize(bool can) { canMinimize_ = can; }
    // Fonts of these faces cannot be made.
    void FailFont(const WString& face) { failingFaces_.insert(face); }
    std::size_t RunPending() { return dispatcher_.RunPending(); }

    // The windows made from a template, live or destroyed, oldest first.
    std::vector<RecordDialogWindow*> WindowsOf(int templateId) const;
    RecordDialogWindow* LastWindowOf(int templateId) const;
    bool IsAlive(const DialogWindow* window) const;
    const std::vector<Menu>& menus() const { return menus_; }
    const std::vector<Modal>& modals() const { return modals_; }
    const std::vector<int>& quitCodes() const { return quitCodes_; }
    int trayAdds() const { return trayAdds_; }
    std::size_t trayIcons() const { return trayIcons_.size(); }
    ManualDispatcher& manualDispatcher() { return dispatcher_; }

private:
    struct Entry;
    Entry* Find(const DialogWindow* window) const;
    Window* Make(int templateId, DialogHandler& handler, DialogWindow* owner);
    void DestroyWindow(Window& window);

    std::vector<std::unique_ptr<Entry>> windows_;
    std::vector<int> quitCodes_;
    std::map<WString, unsigned> registered_;
    std::set<const DialogWindow*> trayIcons_;
    int trayAdds_ = 0;
    bool trayAvailable_ = true;
    bool canMinimize_ = true;
    std::vector<Menu> menus_;
    std::deque<int> menuChoices_;
    std::vector<Modal> modals_;
    int modalResult_ = 1;
    std::function<void(DialogWindow&)> whileModal_;
    std::function<void()> whileLooping_;
    DialogWindow* active_ = nullptr;
    ScreenPoint cursor_;
    std::set<WString> failingFaces_;
    ManualDispatcher dispatcher_;
};

} // namespace zarvo::test
