/*
 * Exercises the Win32 dialog host on real windows. Templates are built into modeless and modal
 * dialogs. System messages must reach a DialogHandler as portable Message values. The host's
 * message loop, idle hook, key filter, task dispatcher, popup menus and message boxes are driven
 * and checked. RecordingHandler is the handler the tests share: it logs lifecycle and notification
 * messages, and each test can plug in its own reaction through onMessage. Several tests post
 * dispatcher tasks that must run inside a nested loop (a message box, a menu or a modal dialog),
 * which shows the host services its tasks there as well.
 */
#include "platform/win32/Win32DialogHost.h"
#include "host/ResizeExpectations.h"
#include "platform/win32/Win32DialogWindow.h"
#include "platform/win32/Win32HyperLink.h"
#include "platform/win32/Win32UserInterface.h"
#include "platform/win32/WinText.h"
#include "ui/AccessibleNames.h"
#include "ui/ControlIds.h"
#include "ui/DialogTemplate.h"
#include "ui/Messages.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zarvo {
namespace {

// Records what reaches it; optional reactions stand in for a dialog's behaviour.
class RecordingHandler : public DialogHandler {
public:
    // Only the four message kinds the tests count are logged. After that, onMessage decides if it
    // is set. Without it, InitDialog is answered with result 1 and every other message is reported
    // unhandled, which leaves it to the host.
    bool HandleMessage(DialogWindow& window, const Message& message, std::intptr_t* result) override {
        if (message.code == msg::InitDialog || message.code == msg::Command || message.code == msg::Destroy ||
            message.code == msg::Notify) {
            seen.push_back(message);
        }
        // A plugged-in reaction replaces the default entirely, so it must set *result for
        // InitDialog itself.
        if (onMessage) {
            return onMessage(window, message, result);
        }
        if (message.code == msg::InitDialog) {
            *result = 1;
            return true;
        }
        return false;
    }
    // This checks only wParam, so any message whose wParam equals the space key is altered.
    // Returning false leaves the outcome to the host's filter, which the space bar test checks.
    bool PreTranslate(Message& message) override {
        // The main dialog's way: the space bar does nothing.
        if (message.wParam == key::Space) {
            message.wParam = 0;
        }
        return false;
    }
    // Counts recorded messages with the given code. Codes outside the four logged kinds always
    // give zero.
    int Count(unsigned code) const {
        int count = 0;
        for (const Message& message : seen) {
            count += message.code == code ? 1 : 0;
        }
        return count;
    }

    // Stored by value in arrival order. Tests later read only codes and command ids from them.
    std::vector<Message> seen;
    // When set, it decides both the return value and *result for every message.
    std::function<bool(DialogWindow&, const Message&, std::intptr_t*)> onMessage;
};

// The buffer holds 64 characters, so a longer class name would be cut short. The standard class
// names compared here fit.
std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// Maps a template control kind to the window class its created control must have. All button-like
// kinds share the Button class, and any kind not listed falls back to Static.
std::wstring ExpectedClass(ControlKind kind) {
    switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    case ControlKind::GroupBox:
        return L"Button";
    case ControlKind::ListBox:
        return L"ListBox";
    case ControlKind::ComboBox:
        return L"ComboBox";
    case ControlKind::Edit:
        return L"Edit";
    case ControlKind::UpDown:
        return UPDOWN_CLASSW;
    case ControlKind::ListView:
        return WC_LISTVIEWW;
    default:
        return L"Static";
    }
}

// Uses static_cast, so it relies on the host handing out Win32DialogWindow objects. A null
// argument would be dereferenced.
HWND HandleOf(DialogWindow* window) {
    return static_cast<Win32DialogWindow*>(window)->Handle();
}

class Win32DialogHostTest : public ::testing::Test {
protected:
    // Registers the common control classes once for the suite, before any template with an
    // up-down, list view or tooltip is built.
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&controls);
    }
    // Both are fresh in every test, because gtest constructs the fixture anew for each TEST_F.
    Win32DialogHost host;
    RecordingHandler handler;
};

// For each known template this checks the caption, that there are at least as many child windows
// as template controls, each identified control's class, and the text of the kinds that carry
// template text.
TEST_F(Win32DialogHostTest, EveryTemplateBuildsWithItsControlsAndClasses) {
    for (int id : {idd::About, idd::Main, idd::Loading, idd::BackgroundsList, idd::Options}) {
        SCOPED_TRACE(id);
        const DialogTemplate* dialog = FindDialogTemplate(id);
        ASSERT_NE(dialog, nullptr);
        RecordingHandler recorder;
        // Each template gets its own recorder, so the InitDialog and Destroy counts belong to that
        // dialog alone.
        DialogWindow* window = host.CreateModeless(id, recorder, nullptr);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(recorder.Count(msg::InitDialog), 1);
        wchar_t title[64] = {};
        GetWindowTextW(HandleOf(window), title, 64);
        EXPECT_EQ(std::wstring(title), ToWide(WString(dialog->caption)));
        int children = 0;
        // Walks the direct children in sibling order. The check below is "at least", so children
        // beyond the template's own are allowed.
        for (HWND child = GetWindow(HandleOf(window), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            ++children;
        }
        EXPECT_GE(children, static_cast<int>(dialog->controls.size()));
        for (const ControlTemplate& control : dialog->controls) {
            // Controls with id -1 share that id, so GetDlgItem cannot find them one by one and
            // they are skipped.
            if (control.id == -1) {
                continue;
            }
            SCOPED_TRACE(control.id);
            HWND item = GetDlgItem(HandleOf(window), control.id);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(ClassOf(item), ExpectedClass(control.kind));
            // List, combo, up-down and edit controls are left out of the text comparison.
            if (control.kind != ControlKind::ListBox && control.kind != ControlKind::ComboBox &&
                control.kind != ControlKind::UpDown && control.kind != ControlKind::Edit) {
                // A picture button draws no text: its text is the name a screen reader says.
                const bool picture = ClassOf(item) == L"Button" && (GetWindowLongW(item, GWL_STYLE) & BS_ICON) != 0;
                EXPECT_EQ(window->ItemText(control.id),
                          picture ? AccessibleName(id, control.id, control.text) : WString(control.text));
            }
        }
        // Destroy must deliver exactly one Destroy message to this dialog's handler.
        window->Destroy();
        EXPECT_EQ(recorder.Count(msg::Destroy), 1);
    }
}

// A sent click, a posted click and a posted Cancel must reach the handler as commands in that
// order. On Cancel the handler destroys the dialog and asks for quit code 2, which RunMessageLoop
// must return.
TEST_F(Win32DialogHostTest, CommandsReachTheHandlerAndTheLoopEndsWithTheQuitCode) {
    handler.onMessage = [&](DialogWindow& window, const Message& message, std::intptr_t* result) {
        if (message.code == msg::InitDialog) {
            *result = 1;
            return true;
        }
        if (message.code == msg::Command && CommandId(message) == cmd::Cancel) {
            window.Destroy();
            host.PostQuit(2);
            return true;
        }
        return false;
    };
    DialogWindow* window = host.CreateModeless(idd::Main, handler, nullptr);
    ASSERT_NE(window, nullptr);
    const HWND dialog = HandleOf(window);
    // The first click is sent and the next two are posted, so the expected order is Start, Next,
    // Cancel.
    SendMessageW(GetDlgItem(dialog, idc::StartButton), BM_CLICK, 0, 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(idc::NextButton, BN_CLICKED), 0);
    // Cancel is posted with notification code 0. BN_CLICKED is itself 0, so this command must also
    // read as Clicked in the check below.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmd::Cancel, 0), 0);
    EXPECT_EQ(host.RunMessageLoop(), 2);
    // The handler's Destroy inside the Cancel command must have destroyed the real window.
    EXPECT_FALSE(IsWindow(dialog));
    std::vector<int> commands;
    for (const Message& message : handler.seen) {
        if (message.code == msg::Command) {
            commands.push_back(CommandId(message));
            EXPECT_EQ(CommandCode(message), notify::Clicked);
        }
    }
    EXPECT_EQ(commands, (std::vector<int>{idc::StartButton, idc::NextButton, cmd::Cancel}));
    EXPECT_EQ(handler.Count(msg::Destroy), 1);
}

// A wake from sleep and an unlock of the session reach the windows without an
// owner as one portable message; going to sleep and locking do not.
TEST_F(Win32DialogHostTest, AWakeAndAnUnlockReachTheWindowWithoutOwnerAsSessionResumed) {
    // Counts SessionResumed separately for the ownerless main dialog and for the owned loading
    // dialog.
    int resumed = 0;
    handler.onMessage = [&](DialogWindow&, const Message& message, std::intptr_t* result) {
        resumed += message.code == msg::SessionResumed ? 1 : 0;
        *result = message.code == msg::InitDialog ? 1 : 0;
        return message.code == msg::InitDialog;
    };
    RecordingHandler ownedHandler;
    int ownedResumed = 0;
    ownedHandler.onMessage = [&](DialogWindow&, const Message& message, std::intptr_t* result) {
        ownedResumed += message.code == msg::SessionResumed ? 1 : 0;
        *result = message.code == msg::InitDialog ? 1 : 0;
        return message.code == msg::InitDialog;
    };
    DialogWindow* window = host.CreateModeless(idd::Main, handler, nullptr);
    ASSERT_NE(window, nullptr);
    // Passing window as the owner makes this the owned case, which must never see SessionResumed.
    DialogWindow* owned = host.CreateModeless(idd::Loading, ownedHandler, window);
    ASSERT_NE(owned, nullptr);
    const struct {
        UINT message;
        WPARAM wParam;
        int resumed;
    } cases[] = {
        {WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 1},
        {WM_POWERBROADCAST, PBT_APMSUSPEND, 0},
        {WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 1},
        {WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.message << " " << c.wParam);
        resumed = 0;
        // Each case is sent to both windows and then posted once more to the ownerless one. A
        // resuming case must therefore count twice for it: once sent, once posted.
        for (DialogWindow* to : {window, owned}) {
            SendMessageW(HandleOf(to), c.message, c.wParam, 0);
        }
        PostMessageW(HandleOf(window), c.message, c.wParam, 0);
        MSG queued{};
        // Drains the queue without the host's loop, dispatching the posted copy by hand.
        while (PeekMessageW(&queued, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            DispatchMessageW(&queued);
        }
        // ownedResumed is never reset, so zero here means zero across every case run so far.
        EXPECT_EQ(resumed, 2 * c.resumed);
        EXPECT_EQ(ownedResumed, 0);
    }
    owned->Destroy();
    window->Destroy();
}

// Set by the timer callback so the idle hook stops counting once the loop is being ended. It is a
// global because a TIMERPROC gets no context pointer.
bool g_idleTimerFired = false;

// Kills its own timer so it fires once, then ends the running loop through the thread's quit
// message.
void CALLBACK EndLoopOnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    g_idleTimerFired = true;
    PostQuitMessage(0);
}

TEST_F(Win32DialogHostTest, IdleHandlersRunWhenTheQueueEmptiesButNotForMouseMovesOrPaint) {
    // Returning true asks the host to call again. With askAgainUntil 3, the calls that raise idle
    // to 1 and 2 return true and the third returns false: three calls. With 0, the first call
    // already returns false: one call.
    struct IdleCounter : RecordingHandler {
        bool OnIdle() override {
            if (g_idleTimerFired) {
                return false; // the timer that ends the loop is not the case's message
            }
            ++idle;
            return idle < askAgainUntil;
        }
        int idle = 0;
        int askAgainUntil = 0;
    } counter;
    DialogWindow* window = host.CreateModeless(idd::Main, counter, nullptr);
    ASSERT_NE(window, nullptr);
    const HWND dialog = HandleOf(window);
    struct Case {
        UINT message;
        int askAgainUntil;
        int idleCalls;
    } cases[] = {
        {WM_USER + 7, 0, 1},                                                            // any other message: once
        {WM_MOUSEMOVE, 0, 0}, {WM_NCMOUSEMOVE, 0, 0}, {WM_PAINT, 0, 0}, {0x0118, 0, 0}, // the caret's blink
        {WM_USER + 7, 3, 3}, // called again while it asks for more
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Discards anything left over from creation or from the previous case, so only the case's
        // message can lead to idling.
        MSG stale{};
        while (PeekMessageW(&stale, nullptr, 0, 0, PM_REMOVE)) {
        }
        counter.idle = 0;
        counter.askAgainUntil = c.askAgainUntil;
        g_idleTimerFired = false;
        // A timer's message comes only once the queue is empty, so the loop
        // has decided about idling for the case's message before it ends.
        SetTimer(nullptr, 0, 200, &EndLoopOnTimer);
        PostMessageW(dialog, c.message, 0, 0);
        // Returns when the timer callback posts quit. The exit code is not checked here.
        host.RunMessageLoop();
        EXPECT_EQ(counter.idle, c.idleCalls);
    }
    window->Destroy();
}

// If the handler destroys the dialog while it initialises, CreateModeless must return null. The
// Destroy message still reaches the handler exactly once. An unknown template id must also give
// null.
TEST_F(Win32DialogHostTest, DestroyedDuringInitialisationGivesNoWindow) {
    handler.onMessage = [](DialogWindow& window, const Message& message, std::intptr_t*) {
        if (message.code == msg::InitDialog) {
            window.Destroy();
            return true;
        }
        return false;
    };
    EXPECT_EQ(host.CreateModeless(idd::Main, handler, nullptr), nullptr);
    EXPECT_EQ(handler.Count(msg::Destroy), 1);
    EXPECT_EQ(host.CreateModeless(4242, handler, nullptr), nullptr); // no such template
}

// Calls the host's filter directly on hand-built messages aimed at the Start button, with no loop
// running.
TEST_F(Win32DialogHostTest, SpaceBarIsDroppedByTheFilterOtherKeysPass) {
    DialogWindow* window = host.CreateModeless(idd::Main, handler, nullptr);
    ASSERT_NE(window, nullptr);
    const HWND button = GetDlgItem(HandleOf(window), idc::StartButton);
    struct Case {
        UINT message;
        WPARAM key;
        bool taken;
    } cases[] = {{WM_KEYDOWN, VK_SPACE, true}, {WM_KEYUP, VK_SPACE, true}, {WM_CHAR, L' ', true}};
    for (const Case& c : cases) {
        // Fields in order: window, message, wParam, lParam, time, point.
        MSG message{button, c.message, c.key, 0, 0, {}};
        EXPECT_EQ(host.PreTranslate(message), c.taken) << c.message;
    }
    // A letter must keep its key code through the filter. The return value for it is not checked.
    MSG letter{button, WM_KEYDOWN, 'A', 0, 0, {}};
    host.PreTranslate(letter);
    EXPECT_EQ(letter.wParam, static_cast<WPARAM>('A'));
    window->Destroy();
}

// Each setter is read back through the matching getter, which checks that the host passes values
// to the real controls.
TEST_F(Win32DialogHostTest, ControlsKeepWhatTheyAreGiven) {
    DialogWindow* window = host.CreateModeless(idd::Main, handler, nullptr);
    ASSERT_NE(window, nullptr);
    DialogWindow& w = *window;

    w.SetItemText(idc::StateText, u"Stopped");
    EXPECT_EQ(w.ItemText(idc::StateText), u"Stopped");
    w.ShowItem(idc::DirectoryListBox, false);
    EXPECT_FALSE(w.IsItemVisible(idc::DirectoryListBox));
    w.ShowItem(idc::DirectoryListBox, true);
    EXPECT_TRUE(w.IsItemVisible(idc::DirectoryListBox));
    w.EnableItem(idc::RunOnLoginCheck, false);
    EXPECT_FALSE(w.IsItemEnabled(idc::RunOnLoginCheck));
    w.SetCheck(idc::SubDirectoriesCheck, true);
    EXPECT_TRUE(w.IsChecked(idc::SubDirectoriesCheck));
    w.SetCheck(idc::SubDirectoriesCheck, false);
    EXPECT_FALSE(w.IsChecked(idc::SubDirectoriesCheck));

    // The list box keeps the order given, although its style asks for sorting.
    w.ListInsert(idc::DirectoryListBox, -1, u"C:\\b");
    w.ListInsert(idc::DirectoryListBox, -1, u"C:\\a");
    // -1 appends and 0 inserts at the front: b, then b a, then c b a. Index 2 is therefore "C:\a",
    // and after deleting index 0 the front is "C:\b".
    w.ListInsert(idc::DirectoryListBox, 0, u"C:\\c");
    EXPECT_EQ(w.ListCount(idc::DirectoryListBox), 3);
    EXPECT_EQ(w.ListText(idc::DirectoryListBox, 0), u"C:\\c");
    EXPECT_EQ(w.ListText(idc::DirectoryListBox, 2), u"C:\\a");
    // A list with no selection reports -1.
    EXPECT_EQ(w.ListSelection(idc::DirectoryListBox), -1);
    w.ListSetSelection(idc::DirectoryListBox, 1);
    EXPECT_EQ(w.ListSelection(idc::DirectoryListBox), 1);
    w.ListDelete(idc::DirectoryListBox, 0);
    EXPECT_EQ(w.ListText(idc::DirectoryListBox, 0), u"C:\\b");
    w.ListReset(idc::DirectoryListBox);
    EXPECT_EQ(w.ListCount(idc::DirectoryListBox), 0);

    for (const char16_t* text : {u" Center", u" Tile", u" Stretch"}) {
        // Inserting at the current count appends, so the three texts keep this order at indexes 0
        // to 2.
        w.ComboInsert(idc::PositionCombo, w.ComboCount(idc::PositionCombo), text);
    }
    EXPECT_EQ(w.ComboCount(idc::PositionCombo), 3);
    w.ComboSetSelection(idc::PositionCombo, 2);
    EXPECT_EQ(w.ComboSelection(idc::PositionCombo), 2);
    // Index 4 does not exist in a three-item combo, and asking for it must leave no selection
    // (-1).
    w.ComboSetSelection(idc::PositionCombo, 4);
    EXPECT_EQ(w.ComboSelection(idc::PositionCombo), -1);

    // The range 0 to 999 lets 998 stand, and the buddy edit then shows it as text.
    w.UpDownSetRange(idc::HoursUpDown, 0, 999);
    w.UpDownSetPos(idc::HoursUpDown, 998);
    EXPECT_EQ(w.UpDownPos(idc::HoursUpDown), 998);
    EXPECT_EQ(w.ItemText(idc::HoursEdit), u"998"); // the buddy shows the number
    w.EditSetLimit(idc::HoursEdit, 3);
    // Read back with the raw message so the limit is checked on the edit control itself.
    EXPECT_EQ(SendDlgItemMessageW(HandleOf(window), idc::HoursEdit, EM_GETLIMITTEXT, 0, 0), 3);

    // With an empty face name the request must succeed. With an unknown face name SetItemFont must
    // report failure.
    EXPECT_TRUE(w.SetItemFont(idc::StartButton, FontRequest{u"", 0, 17, 8}));
    EXPECT_FALSE(w.SetItemFont(idc::ManageArrow, FontRequest{u"No Such Face Zarvo", 10, 0, 0}));
    w.AddTip(idc::DirectoryListBox, u"Double click to open directory.");
    w.AddTip(idc::AddButton, u"Add background directory.");
    HWND tips = nullptr;
    // Looks for a tooltip window on this thread that has an owner. Both AddTip calls must have
    // gone into that one window: it is owned by the dialog, holds two tools and has a maximum tip
    // width of 400.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND found, LPARAM data) {
            if (ClassOf(found) == TOOLTIPS_CLASSW && GetWindow(found, GW_OWNER) != nullptr) {
                *reinterpret_cast<HWND*>(data) = found;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&tips));
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(GetWindow(tips, GW_OWNER), HandleOf(window));
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(tips, TTM_GETMAXTIPWIDTH, 0, 0), 400);
    w.SetItemIcon(idc::NextButton, 999, -1); // a missing icon changes nothing and fails nothing
    window->Destroy();
}

// The list view gets a row count and a source callback instead of stored items, so its text for a
// row must come from the source.
TEST_F(Win32DialogHostTest, VirtualListDrawsAMillionRowsFromItsSource) {
    DialogWindow* window = host.CreateModeless(idd::BackgroundsList, handler, nullptr);
    ASSERT_NE(window, nullptr);
    window->ListViewSetColumns(idc::BackgroundsListView, {{u"#", 40}, {u"Name", 130}, {u"Path", 168}});
    window->ListViewSetRowSource(idc::BackgroundsListView, [](int row, int column) {
        // Column 0 counts from one, so row 999999 reads "row 1000000". Every other column reads
        // "column".
        return column == 0 ? WString(u"row ") + FromWide(std::to_wstring(row + 1)) : WString(u"column");
    });
    window->ListViewSetRowCount(idc::BackgroundsListView, 1000000);
    EXPECT_EQ(window->ListViewRowCount(idc::BackgroundsListView), 1000000);

    wchar_t text[64] = {};
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = 64;
    // Reads the last row's text with the raw list view message, bypassing the host's getters.
    SendDlgItemMessageW(HandleOf(window), idc::BackgroundsListView, LVM_GETITEMTEXTW, 999999,
                        reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(std::wstring(text), L"row 1000000");

    // No selection mark exists before one is set: -1.
    EXPECT_EQ(window->ListViewSelectionMark(idc::BackgroundsListView), -1);
    // Selecting a row and setting the mark are separate calls, and each is checked on its own. Row
    // 0 must stay unselected.
    window->ListViewSetRowSelected(idc::BackgroundsListView, 500000, true);
    window->ListViewSetSelectionMark(idc::BackgroundsListView, 500000);
    EXPECT_TRUE(window->ListViewIsRowSelected(idc::BackgroundsListView, 500000));
    EXPECT_FALSE(window->ListViewIsRowSelected(idc::BackgroundsListView, 0));
    EXPECT_EQ(window->ListViewSelectionMark(idc::BackgroundsListView), 500000);
    window->ListViewSetRowSelected(idc::BackgroundsListView, 500000, false);
    EXPECT_FALSE(window->ListViewIsRowSelected(idc::BackgroundsListView, 500000));
    window->Destroy();
}

TEST_F(Win32DialogHostTest, ListColumnsFitTheirWidestTextAndTheLastReachesTheEdge) {
    DialogWindow* window = host.CreateModeless(idd::BackgroundsList, handler, nullptr);
    ASSERT_NE(window, nullptr);
    // The third column carries the extra flag, and it is the one expected to stretch to the right
    // edge.
    window->ListViewSetColumns(idc::BackgroundsListView, {{u"#", 40}, {u"Name", 130}, {u"Path", 168, true}});
    const HWND list = GetDlgItem(HandleOf(window), idc::BackgroundsListView);
    const auto width = [list](int column) {
        return static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
    };
    const auto pathReachesTheEdge = [&] {
        RECT client{};
        GetClientRect(list, &client);
        // True only when the three column widths add up exactly to the list's client width.
        return width(0) + width(1) + width(2) == client.right;
    };
    // Fitting never narrows: the column keeps its width of 40 when the text needs less.
    window->ListViewFitColumn(idc::BackgroundsListView, 0, u"0"); // narrower than the column: it stays
    EXPECT_EQ(width(0), 40);
    window->ListViewFitColumn(idc::BackgroundsListView, 0, u"0000000000");
    // The fitted width must be strictly greater than the measured string width, leaving room
    // around the text.
    EXPECT_GT(width(0),
              static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(L"0000000000"))));
    EXPECT_TRUE(pathReachesTheEdge());
    RECT frame{};
    GetWindowRect(HandleOf(window), &frame);
    // Growing the dialog by 120 pixels must make the last column follow the new client width.
    SetWindowPos(HandleOf(window), nullptr, 0, 0, frame.right - frame.left + 120, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(pathReachesTheEdge());
    window->Destroy();
}

// A worker thread posts 100 tasks and then a quit task. The loop on this thread must run them in
// posting order and return exit code 5.
TEST_F(Win32DialogHostTest, PostedTasksRunInOrderFromAnyThread) {
    std::vector<int> ran;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            host.dispatcher().Post([&ran, i] { ran.push_back(i); });
        }
        host.dispatcher().Post([&] { host.PostQuit(5); });
    });
    EXPECT_EQ(host.RunMessageLoop(), 5);
    // Joined after the loop ends. The loop cannot end before the worker has posted the quit task.
    worker.join();
    ASSERT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
    }
}

// Timed tasks run in the order they fall due, never before their time, and
// also while a modal loop (here a message box) waits.
TEST_F(Win32DialogHostTest, TimedTasksRunWhenDueInTheirOrderInAnyLoop) {
    using namespace std::chrono_literals;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::pair<int, std::chrono::steady_clock::duration>> ran;
    // Posted in the order 120, 40, 80 ms. They must run sorted by delay, each no earlier than its
    // delay after start.
    for (const int ms : {120, 40, 80}) {
        host.dispatcher().PostAfter(std::chrono::milliseconds(ms), [&ran, &start, ms] {
            ran.emplace_back(ms, std::chrono::steady_clock::now() - start);
        });
    }
    // The quit task at 200 ms falls due after all three.
    host.dispatcher().PostAfter(200ms, [&] { host.PostQuit(3); });
    EXPECT_EQ(host.RunMessageLoop(), 3);
    ASSERT_EQ(ran.size(), 3u);
    for (std::size_t i = 0; i < ran.size(); ++i) {
        // Entry i must be the task of (i + 1) times 40 ms: 40, then 80, then 120.
        EXPECT_EQ(ran[i].first, 40 * static_cast<int>(i + 1));
        EXPECT_GE(ran[i].second, std::chrono::milliseconds(ran[i].first));
    }

    // The second half blocks in a message box's own loop. A timed task due after 50 ms must still
    // run there, find the box by its title and click OK.
    Win32UserInterface ui;
    bool answered = false;
    host.dispatcher().PostAfter(50ms, [&] {
        HWND box = FindWindowW(L"#32770", L"Zarvo Timed Test");
        answered = box != nullptr;
        if (box != nullptr) {
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
    });
    // ShowMessage returns only once the box is closed, so answered shows the task ran inside its
    // loop.
    EXPECT_EQ(ui.ShowMessage(nullptr, u"Waiting", u"Zarvo Timed Test", 0), 1);
    EXPECT_TRUE(answered);
}

// The answer task reposts itself until the box exists, giving up after 100000 tries. It then
// checks the box's text and answers No, and ShowMessage must return that answer.
TEST_F(Win32DialogHostTest, TasksRunWhileAMessageBoxWaitsForItsAnswer) {
    Win32UserInterface ui;
    DialogWindow* owner = host.CreateModeless(idd::Main, handler, nullptr);
    ASSERT_NE(owner, nullptr);
    int tries = 0;
    bool answered = false;
    // Keeps looking for the box from inside its own loop, then answers it.
    std::function<void()> answer = [&] {
        HWND box = FindWindowW(L"#32770", L"Zarvo Host Test");
        if (box != nullptr) {
            wchar_t text[64] = {};
            GetDlgItemTextW(box, 0xFFFF, text, 64);
            EXPECT_EQ(std::wstring(text), L"Is it there?");
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
            answered = true;
        } else if (++tries < 100000) {
            // Reposting instead of looping lets the box's loop run between tries, so the box gets
            // the chance to appear.
            host.dispatcher().Post(answer);
        }
    };
    host.dispatcher().Post(answer);
    // The main dialog owns the box. The call blocks in the box's loop until the posted answer
    // closes it.
    EXPECT_EQ(ui.ShowMessage(owner, u"Is it there?", u"Zarvo Host Test", 0x4 | 0x20), 7);
    EXPECT_TRUE(answered);
    owner->Destroy();
}

} // namespace
} // namespace zarvo

namespace zarvo {
namespace {

// A task queued before TrackPopupMenu runs inside the menu's loop. It reads the five entries and
// then picks Next with the keyboard, and that choice must reach the owner as its only command.
TEST_F(Win32DialogHostTest, PopupMenuHoldsItsItemsAndTheChosenOneReachesTheOwner) {
    DialogWindow* owner = host.CreateModeless(idd::Main, handler, nullptr);
    ASSERT_NE(owner, nullptr);
    const HWND dialog = HandleOf(owner);
    struct Seen {
        UINT type;
        UINT id;
        std::wstring text;
    };
    std::vector<Seen> seen;
    int tries = 0;
    // Runs inside the menu's own loop: reads the open menu, then walks to
    // "Next" with the arrow keys (the separator is skipped) and takes it.
    std::function<void()> readAndChoose = [&] {
        // The menu window may not exist or be visible yet, so the task reposts itself, up to
        // 100000 tries.
        HWND popup = FindWindowW(L"#32768", nullptr);
        if (popup == nullptr || !IsWindowVisible(popup)) {
            if (++tries < 100000) {
                host.dispatcher().Post(readAndChoose);
            }
            return;
        }
        // Asks the menu window for its menu handle so the items can be read as the host built
        // them.
        const auto menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = {};
            MENUITEMINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
            info.dwTypeData = text;
            info.cch = 64;
            GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
            // The separator must come back with an empty string and id 0.
            seen.push_back({info.fType, info.wID, text});
        }
        for (WPARAM key : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}) {
            PostMessageW(dialog, WM_KEYDOWN, key, 1);
        }
    };
    host.dispatcher().Post(readAndChoose);
    // Blocks in the menu's loop until an item is chosen. The entry with id 0 and empty text must
    // become a separator.
    host.TrackPopupMenu(
        *owner,
        {{idc::StartButton, u"Stop"}, {idc::PauseButton, u"Pause"}, {0, u""}, {idc::NextButton, u"Next"}, {2, u"Exit"}},
        {20, 20});

    ASSERT_EQ(seen.size(), 5u);
    const std::vector<std::wstring> texts{L"Stop", L"Pause", L"", L"Next", L"Exit"};
    const std::vector<UINT> ids{idc::StartButton, idc::PauseButton, 0, idc::NextButton, 2};
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].type, i == 2 ? static_cast<UINT>(MFT_SEPARATOR) : static_cast<UINT>(MFT_STRING));
        EXPECT_EQ(seen[i].text, texts[i]);
        EXPECT_EQ(seen[i].id, ids[i]);
    }
    // The choice arrives as the owner's command once its loop runs again.
    host.dispatcher().Post([&] { host.PostQuit(0); });
    // Runs the loop until the quit task, so the chosen command can be delivered before it ends.
    host.RunMessageLoop();
    std::vector<int> commands;
    for (const Message& message : handler.seen) {
        if (message.code == msg::Command) {
            commands.push_back(CommandId(message));
        }
    }
    // Only Next may arrive as a command: reading the menu sends none.
    EXPECT_EQ(commands, std::vector<int>{idc::NextButton});
    owner->Destroy();
}

// From InitDialog the handler posts a task that ends the dialog with 42. RunModal must run that
// task in its own loop, return 42 and destroy the dialog once.
TEST_F(Win32DialogHostTest, ModalDialogRunsUntilEndModalAndTasksRunInItsLoop) {
    DialogWindow* modal = nullptr;
    handler.onMessage = [&](DialogWindow& window, const Message& message, std::intptr_t* result) {
        if (message.code == msg::InitDialog) {
            modal = &window;
            // modal is captured by reference and set just above, so the task finds the window when
            // it runs.
            host.dispatcher().Post([&] { modal->EndModal(42); });
            *result = 1;
            return true;
        }
        return false;
    };
    EXPECT_EQ(host.RunModal(idd::About, handler, nullptr), 42);
    EXPECT_EQ(handler.Count(msg::Destroy), 1);
}

// A raw WM_NOTIFY double click and a single click are both sent from the list view. Only the
// double click matches the handler's sender and code, so exactly one is counted.
TEST_F(Win32DialogHostTest, NotificationsReachTheHandlerWithTheirSenderAndCode) {
    int answered = 0;
    handler.onMessage = [&](DialogWindow&, const Message& message, std::intptr_t* result) {
        if (message.code == msg::Notify && message.lParam != 0) {
            // Reads lParam as the host's NotifyHeader. Its id and code must match the NMHDR that
            // was sent.
            const auto* header = reinterpret_cast<const NotifyHeader*>(message.lParam);
            if (header->id == idc::BackgroundsListView && static_cast<int>(header->code) == notify::DoubleClick) {
                ++answered;
                *result = 0;
                return true;
            }
        }
        return false;
    };
    DialogWindow* window = host.CreateModeless(idd::BackgroundsList, handler, nullptr);
    ASSERT_NE(window, nullptr);
    const HWND list = GetDlgItem(HandleOf(window), idc::BackgroundsListView);
    // NMHDR fields in order: sender window, control id, notification code.
    NMHDR header{list, idc::BackgroundsListView, static_cast<UINT>(NM_DBLCLK)};
    SendMessageW(HandleOf(window), WM_NOTIFY, idc::BackgroundsListView, reinterpret_cast<LPARAM>(&header));
    NMHDR other{list, idc::BackgroundsListView, static_cast<UINT>(NM_CLICK)};
    SendMessageW(HandleOf(window), WM_NOTIFY, idc::BackgroundsListView, reinterpret_cast<LPARAM>(&other));
    EXPECT_EQ(answered, 1);
    window->Destroy();
}

// The controls must start at their template places, converted from dialog units. The smallest
// tracking size must be the initial frame. After growing by 100 by 60 pixels, each control must
// sit where test::Grown predicts.
TEST_F(Win32DialogHostTest, ResizableDialogKeepsItsLayoutAndItsSmallestSize) {
    DialogWindow* window = host.CreateModeless(idd::BackgroundsList, handler, nullptr);
    ASSERT_NE(window, nullptr);
    const HWND dialog = HandleOf(window);
    const auto placeOf = [&](int id) {
        RECT place{};
        GetWindowRect(GetDlgItem(dialog, id), &place);
        // Maps the two corner points from screen to dialog client coordinates.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
        return ControlPlace{place.left, place.top, place.right, place.bottom};
    };
    // Made where the template says, in this dialog's units.
    std::vector<ControlPlace> before;
    for (const test::GrownControl& control : test::kBackgroundsListGrown) {
        const ControlPlace units = test::TemplatePlace(idd::BackgroundsList, control.id);
        RECT pixels{units.left, units.top, units.right, units.bottom};
        // Converts dialog units to pixels using this dialog's own metrics.
        MapDialogRect(dialog, &pixels);
        before.push_back(placeOf(control.id));
        EXPECT_EQ(before.back(), (ControlPlace{pixels.left, pixels.top, pixels.right, pixels.bottom})) << control.id;
    }
    RECT frame{};
    GetWindowRect(dialog, &frame);
    MINMAXINFO limits{};
    // Sent directly so the host's answer can be read. The minimum track size must equal the size
    // the dialog was created at.
    SendMessageW(dialog, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, frame.right - frame.left);
    EXPECT_EQ(limits.ptMinTrackSize.y, frame.bottom - frame.top);

    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left + 100, frame.bottom - frame.top + 60,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (std::size_t i = 0; i < before.size(); ++i) {
        // before was filled from the same list in the same order, so both share index i.
        const test::GrownControl& control = test::kBackgroundsListGrown[i];
        EXPECT_EQ(placeOf(control.id), test::Grown(before[i], control, 100, 60)) << control.id;
    }
    window->Destroy();
}

// With a matched tag pair, in either case, Split returns the text before, between and after the
// tags. Without tags, or with an unclosed one, the whole text (tags included) is the link and both
// sides are empty.
TEST(Win32HyperLinkTest, OnlyTheTaggedPartIsTheLink) {
    struct Case {
        std::wstring text, before, link, after;
    } cases[] = {
        {L"<a>Check for Update</a>", L"", L"Check for Update", L""},
        {L"Mail <A>me@example.org</A> now", L"Mail ", L"me@example.org", L" now"},
        {L"no tags at all", L"", L"no tags at all", L""},
        {L"<a>unclosed", L"", L"<a>unclosed", L""},
    };
    for (const Case& c : cases) {
        const Win32HyperLink::Parts parts = Win32HyperLink::Split(c.text);
        EXPECT_EQ(parts.before, c.before) << c.text;
        EXPECT_EQ(parts.link, c.link) << c.text;
        EXPECT_EQ(parts.after, c.after) << c.text;
    }
}

} // namespace
} // namespace zarvo
