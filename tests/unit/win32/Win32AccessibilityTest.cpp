// What a screen reader finds in the settings windows on Windows: a name for
// every control the keyboard reaches, without the blanks that pad captions on
// screen, radio buttons that are radio buttons, and the tab order of the template.
#include "host/TabOrderExpectations.h"
#include "platform/win32/Win32AccessibleName.h"
#include "platform/win32/Win32DialogHost.h"
#include "platform/win32/Win32DialogWindow.h"
#include "platform/win32/WinText.h"
#include "ui/AccessibleNames.h"
#include "ui/ControlIds.h"
#include "ui/DialogTemplate.h"
#include "ui/Messages.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <oleacc.h>

#include <cstdio>
#include <string>
#include <vector>

namespace zarvo {
namespace {

// A dialog without behaviour of its own.
class QuietHandler : public DialogHandler {
public:
    bool HandleMessage(DialogWindow&, const Message& message, std::intptr_t* result) override {
        if (message.code == msg::InitDialog) {
            *result = 1;
            return true;
        }
        return false;
    }
    bool PreTranslate(Message&) override { return false; }
};

HWND HandleOf(DialogWindow* window) {
    return static_cast<Win32DialogWindow*>(window)->Handle();
}

std::wstring TextOf(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// The name a screen reader gets for the control, through the accessibility
// objects of the system (with the annotations the host made), or the
// control's own text where the system offers no such object.
std::wstring SpokenName(HWND control) {
    IAccessible* object = nullptr;
    std::wstring name;
    if (SUCCEEDED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                             reinterpret_cast<void**>(&object))) &&
        object != nullptr) {
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        BSTR got = nullptr;
        if (object->get_accName(self, &got) == S_OK && got != nullptr) {
            name.assign(got, SysStringLen(got));
        }
        SysFreeString(got);
        object->Release();
    }
    return name;
}

int FirstButton(int dialogId) {
    return dialogId == idd::Main ? idc::StartButton : idc::SetWallpaperButton;
}

bool Padded(const std::wstring& text) {
    return !text.empty() && (text.front() == L' ' || text.back() == L' ');
}

// Every control the keyboard can reach, as the dialog manager finds them with Tab.
std::vector<int> TabWalk(HWND dialog) {
    std::vector<int> ids;
    const HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    for (HWND at = first; at != nullptr;) {
        ids.push_back(GetDlgCtrlID(at));
        at = GetNextDlgTabItem(dialog, at, FALSE);
        if (at == first || ids.size() > 100) {
            break;
        }
    }
    return ids;
}

class Win32AccessibilityTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&controls);
    }
    // The program opens COM on its user-interface thread before any window.
    void SetUp() override { comOpened_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
    void TearDown() override {
        if (comOpened_) {
            CoUninitialize();
        }
    }
    Win32DialogHost host;
    QuietHandler handler;
    bool comOpened_ = false;
};

TEST_F(Win32AccessibilityTest, EveryControlTheKeyboardReachesHasANameWithoutPadding) {
    for (int dialogId : {idd::Main, idd::BackgroundsList}) {
        SCOPED_TRACE(dialogId);
        DialogWindow* window = host.CreateModeless(dialogId, handler, nullptr);
        ASSERT_NE(window, nullptr);
        if (dialogId == idd::Main) {
            // What the main dialog puts on its glyph and picture buttons at start.
            window->SetItemText(idc::ManageArrow, u"\u25BC");
            window->SetItemIcon(idc::PauseButton, idi::Pause, -1);
            window->SetCheck(idc::ByNameRadio, true);
        }
        // Where the system keeps no annotations (Wine), a screen reader hears the
        // controls' own texts; only the picture buttons' can be checked there.
        const HWND probe = GetDlgItem(HandleOf(window), FirstButton(dialogId));
        AnnotateAccessibleName(probe, L"probe");
        const bool annotations = SpokenName(probe) == L"probe";
        AnnotateAccessibleName(probe, {});
        if (!annotations) {
            std::printf("this system keeps no accessibility annotations: padded captions are not checked\n");
        }
        const DialogTemplate& dialog = *FindDialogTemplate(dialogId);
        for (const ControlTemplate& control : dialog.controls) {
            HWND item = GetDlgItem(HandleOf(window), control.id);
            const bool focusable = control.id != idc::Static &&
                                   ((GetWindowLongW(item, GWL_STYLE) & WS_TABSTOP) != 0 ||
                                    control.kind == ControlKind::RadioButton || control.kind == ControlKind::UpDown);
            if (!focusable) {
                continue;
            }
            SCOPED_TRACE(control.id);
            const std::wstring expected = ToWide(AccessibleName(dialogId, control.id, control.text));
            EXPECT_FALSE(expected.empty());
            EXPECT_FALSE(Padded(expected));
            // A picture button's own text is its name; others may be annotated.
            if ((GetWindowLongW(item, GWL_STYLE) & BS_ICON) != 0 &&
                (control.kind == ControlKind::PushButton || control.kind == ControlKind::DefaultPushButton)) {
                EXPECT_EQ(TextOf(item), expected);
            }
            if (annotations) {
                EXPECT_EQ(SpokenName(item), expected);
            }
        }
        window->Destroy();
    }
}

TEST_F(Win32AccessibilityTest, ThePauseButtonIsNamedAfterWhatItDoesNow) {
    DialogWindow* window = host.CreateModeless(idd::Main, handler, nullptr);
    ASSERT_NE(window, nullptr);
    const HWND pause = GetDlgItem(HandleOf(window), idc::PauseButton);
    window->SetItemIcon(idc::PauseButton, idi::Resume, -1);
    EXPECT_EQ(TextOf(pause), L"Resume");
    window->SetItemIcon(idc::PauseButton, idi::Pause, -1);
    EXPECT_EQ(TextOf(pause), L"Pause");
    window->Destroy();
}

TEST_F(Win32AccessibilityTest, SortChoicesAreRadioButtonsWhoseCheckedOneIsTheTabStop) {
    DialogWindow* window = host.CreateModeless(idd::Main, handler, nullptr);
    ASSERT_NE(window, nullptr);
    const HWND dialog = HandleOf(window);
    const HWND byName = GetDlgItem(dialog, idc::ByNameRadio);
    const HWND shuffle = GetDlgItem(dialog, idc::ShuffleRadio);
    for (HWND radio : {byName, shuffle}) {
        // Not automatic: the dialog's handlers decide which is checked.
        EXPECT_EQ(GetWindowLongW(radio, GWL_STYLE) & BS_TYPEMASK, BS_RADIOBUTTON);
        EXPECT_EQ(SendMessageW(radio, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON, DLGC_RADIOBUTTON);
    }
    struct Case {
        int checked;
        HWND tabStop;
        HWND other;
    } cases[] = {{idc::ShuffleRadio, shuffle, byName}, {idc::ByNameRadio, byName, shuffle}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checked);
        window->SetCheck(idc::ByNameRadio, c.checked == idc::ByNameRadio);
        window->SetCheck(idc::ShuffleRadio, c.checked == idc::ShuffleRadio);
        EXPECT_NE(GetWindowLongW(c.tabStop, GWL_STYLE) & WS_TABSTOP, 0);
        EXPECT_EQ(GetWindowLongW(c.other, GWL_STYLE) & WS_TABSTOP, 0);
    }
    // An arrow key moves within the two (the platform's button then tells a
    // click where it does so; Wine does not); the handler alone checks one.
    SetFocus(byName);
    MSG down{byName, WM_KEYDOWN, VK_DOWN, 0, 0, {}};
    EXPECT_TRUE(host.PreTranslate(down));
    EXPECT_EQ(GetFocus(), shuffle);
    EXPECT_EQ(window->IsChecked(idc::ShuffleRadio), false);
    MSG again{shuffle, WM_KEYDOWN, VK_DOWN, 0, 0, {}};
    host.PreTranslate(again);
    EXPECT_EQ(GetFocus(), byName); // the group ends before "Run On Login"
    window->Destroy();
}

TEST_F(Win32AccessibilityTest, TabFollowsTheLayoutOfTheTemplate) {
    for (const test::TabOrder& c : test::ExpectedTabOrders(idc::ByNameRadio)) {
        SCOPED_TRACE(c.dialogId);
        DialogWindow* window = host.CreateModeless(c.dialogId, handler, nullptr);
        ASSERT_NE(window, nullptr);
        if (c.dialogId == idd::Main) {
            window->SetCheck(idc::ByNameRadio, true); // as the settings say at start
        }
        EXPECT_EQ(TabWalk(HandleOf(window)), c.order);
        window->Destroy();
    }
}

} // namespace
} // namespace zarvo
