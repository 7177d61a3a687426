// Drives the running Windows program from outside, the way a person would,
// through window messages only. One step per run; exit code 0 when the step
// holds, 1 when it does not (with a line saying why), 2 for a bad call.
//
//   driver main-visible SECONDS          the main dialog exists and is visible
//   driver main-hidden SECONDS           the main dialog exists and is hidden
//   driver no-main SECONDS               no main dialog exists (any more)
//   driver command ID                    posts WM_COMMAND ID (BN_CLICKED) to the main dialog
//   driver tray MOUSE                    posts the tray icon's callback with that mouse message
//   driver about TEXT SECONDS            waits for the About box, checks that its first line is TEXT,
//                                        closes it with a click and waits until it is gone
//   driver text ID                       prints the text of a control of the main dialog
//   driver wait-text ID TEXT SECONDS     waits until that text begins with TEXT ("!TEXT": does not)
//   driver answer TEXT BUTTON SECONDS    waits for a message box whose text has TEXT, presses BUTTON
//   driver wait-value KEY NAME TEXT SECONDS   waits until HKCU\KEY's value NAME holds TEXT
//   driver values KEY NAME...            prints NAME=DATA of HKCU\KEY, fails when one is missing
//   driver change ID KEY NAME SECONDS    posts command ID, then waits until HKCU\KEY's value NAME
//                                        differs from what it was before; ID "menu:N" chooses
//                                        from the tray menu as tray-menu N does
//   driver make-bmp PATH RED GREEN BLUE  writes a small one-colour picture
//   driver tray-menu DOWNS SECONDS       right-clicks the tray icon, waits for the menu, presses the
//                                        down arrow DOWNS times and Enter, and waits until it closes
//   driver list TITLE ID ROWS SECONDS    waits for the dialog TITLE, checks that its list view ID
//                                        holds ROWS rows, closes it and waits until it is hidden
//   driver end-session                   sends the main dialog the end-of-session query and checks that
//                                        its answer lets the session end
//   driver browse-folder NAME SECONDS    waits for the folder browser, opens the top folder of its
//                                        tree, types NAME to select the folder of that name in it
//                                        and presses OK, then waits until the browser is gone
//   driver list-box ID                   prints the entries of a list box of the main dialog
//   driver save-as PATH SECONDS          waits for a save dialog, types PATH as the file name and
//                                        presses Save, then waits until the dialog is gone
//   driver select ID INDEX               selects item INDEX of the main dialog's combo box ID and tells
//                                        the dialog, as a person's choice would
//   driver screen SECONDS X,Y=COLOR...   waits until the screen shows each COLOR (RRGGBB, or "desktop"
//                                        for the desktop's background colour) at its point
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kTitle[] = L"Zarvo Desktop";

struct Found {
    bool wantBox;
    std::vector<HWND> windows;
};

BOOL CALLBACK Collect(HWND window, LPARAM data) {
    auto* found = reinterpret_cast<Found*>(data);
    wchar_t name[64] = {};
    wchar_t title[128] = {};
    GetClassNameW(window, name, 64);
    GetWindowTextW(window, title, 128);
    if (std::wcscmp(name, L"#32770") != 0 || std::wcscmp(title, kTitle) != 0) {
        return TRUE;
    }
    // The main dialog has the Start button; a message box has its text as control 0xFFFF.
    const bool isBox = GetDlgItem(window, 0xFFFF) != nullptr;
    const bool isMain = GetDlgItem(window, 1109) != nullptr;
    if ((found->wantBox && isBox) || (!found->wantBox && isMain)) {
        found->windows.push_back(window);
    }
    return TRUE;
}

std::vector<HWND> Find(bool box) {
    Found found{box, {}};
    EnumWindows(&Collect, reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

HWND MainDialog() {
    const auto found = Find(false);
    return found.empty() ? nullptr : found.front();
}

std::wstring ItemText(HWND window, int id) {
    wchar_t text[1024] = {};
    GetDlgItemTextW(window, id, text, 1024);
    return text;
}

// Polls until the check holds or the time is up; not a speed check.
template <typename Check> bool WaitFor(double seconds, Check check) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    do {
        if (check()) {
            return true;
        }
        Sleep(100);
    } while (GetTickCount64() < end);
    return check();
}

bool ReadValue(const std::wstring& key, const std::wstring& name, std::wstring* data) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
        return false;
    }
    DWORD type = 0;
    BYTE bytes[4096] = {};
    DWORD size = sizeof bytes - sizeof(wchar_t);
    const LONG status = RegQueryValueExW(opened, name.c_str(), nullptr, &type, bytes, &size);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS) {
        return false;
    }
    if (type == REG_DWORD) {
        DWORD number = 0;
        std::memcpy(&number, bytes, sizeof number);
        *data = std::to_wstring(number);
    } else {
        *data = reinterpret_cast<const wchar_t*>(bytes);
    }
    return true;
}

// The first visible dialog that has the control `id`, or null.
HWND VisibleDialogWith(int id) {
    for (HWND found = FindWindowW(L"#32770", nullptr); found != nullptr;
         found = FindWindowExW(nullptr, found, L"#32770", nullptr)) {
        if (IsWindowVisible(found) && GetDlgItem(found, id) != nullptr) {
            return found;
        }
    }
    return nullptr;
}

// Presses the dialog's OK button and waits until the dialog is gone.
bool PressOk(HWND dialog, double seconds) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    return WaitFor(seconds, [&] { return !IsWindow(dialog); });
}

// Right-clicks the tray icon, waits for the menu and picks an item with the
// keyboard; the menu's own loop reads every key message of the program's
// thread. Answers what went wrong, or null.
const wchar_t* ChooseFromTrayMenu(HWND main, long downs, double seconds) {
    const auto menuOpen = [] {
        HWND menu = FindWindowW(L"#32768", nullptr);
        return menu != nullptr && IsWindowVisible(menu);
    };
    PostMessageW(main, RegisterWindowMessageW(L"WM_TRAYICON"), 0, WM_RBUTTONUP);
    if (!WaitFor(seconds, menuOpen)) {
        return L"no menu";
    }
    const auto press = [main](WPARAM key) {
        PostMessageW(main, WM_KEYDOWN, key, 1);
        PostMessageW(main, WM_KEYUP, key, 1 | (3u << 30));
    };
    for (; downs > 0; --downs) {
        press(VK_DOWN);
    }
    press(VK_RETURN);
    return WaitFor(seconds, [&] { return !menuOpen(); }) ? nullptr : L"the menu stayed";
}

// Colours close enough for a picture that went through JPEG and scaling.
bool Near(COLORREF a, COLORREF b) {
    const auto apart = [](int x, int y) { return x > y ? x - y : y - x; };
    return apart(GetRValue(a), GetRValue(b)) < 48 && apart(GetGValue(a), GetGValue(b)) < 48 &&
           apart(GetBValue(a), GetBValue(b)) < 48;
}

int Fail(const wchar_t* what, const std::wstring& detail = L"") {
    std::fwprintf(stdout, L"driver: %ls%ls\n", what, detail.c_str());
    return 1;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        return 2;
    }
    const std::wstring step = argv[1];
    const auto arg = [&](int index) { return index < argc ? std::wstring(argv[index]) : std::wstring(); };
    const auto seconds = [&](int index) { return index < argc ? std::wcstod(argv[index], nullptr) : 30.0; };

    if (step == L"main-visible" || step == L"main-hidden") {
        const bool visible = step == L"main-visible";
        const bool ok = WaitFor(seconds(2), [&] {
            HWND main = MainDialog();
            return main != nullptr && (IsWindowVisible(main) != FALSE) == visible;
        });
        return ok ? 0 : Fail(visible ? L"no visible main dialog" : L"no hidden main dialog");
    }
    if (step == L"main-iconic" || step == L"main-normal") {
        // Shown in the taskbar, minimised or not.
        const bool iconic = step == L"main-iconic";
        const bool ok = WaitFor(seconds(2), [&] {
            HWND main = MainDialog();
            return main != nullptr && IsWindowVisible(main) != FALSE && (IsIconic(main) != FALSE) == iconic;
        });
        return ok ? 0 : Fail(iconic ? L"no minimised main dialog" : L"no restored main dialog");
    }
    if (step == L"no-main") {
        return WaitFor(seconds(2), [] { return MainDialog() == nullptr; }) ? 0 : Fail(L"a main dialog exists");
    }
    if (step == L"command") {
        HWND main = MainDialog();
        if (main == nullptr) {
            return Fail(L"no main dialog");
        }
        PostMessageW(main, WM_COMMAND, MAKEWPARAM(std::wcstol(argv[2], nullptr, 10), BN_CLICKED), 0);
        return 0;
    }
    if (step == L"tray") {
        HWND main = MainDialog();
        if (main == nullptr) {
            return Fail(L"no main dialog");
        }
        const UINT callback = RegisterWindowMessageW(L"WM_TRAYICON");
        PostMessageW(main, callback, 0, std::wcstol(argv[2], nullptr, 0));
        return 0;
    }
    if (step == L"tray-menu") {
        HWND main = MainDialog();
        if (main == nullptr) {
            return Fail(L"no main dialog");
        }
        const wchar_t* failed = ChooseFromTrayMenu(main, std::wcstol(arg(2).c_str(), nullptr, 10), seconds(3));
        return failed == nullptr ? 0 : Fail(failed);
    }
    if (step == L"about") {
        HWND about = nullptr;
        const auto findAbout = [&] { return (about = VisibleDialogWith(1047)) != nullptr; };
        if (!WaitFor(seconds(3), findAbout)) {
            return Fail(L"no About box");
        }
        const std::wstring first = ItemText(about, 1047);
        if (first != arg(2)) {
            return Fail(L"the About box reads ", first);
        }
        // A click anywhere but on the links closes it.
        PostMessageW(about, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        return WaitFor(seconds(3), [&] { return !findAbout(); }) ? 0 : Fail(L"the About box stayed");
    }
    if (step == L"text") {
        HWND main = MainDialog();
        if (main == nullptr) {
            return Fail(L"no main dialog");
        }
        std::fwprintf(stdout, L"%ls\n", ItemText(main, std::wcstol(argv[2], nullptr, 10)).c_str());
        return 0;
    }
    if (step == L"wait-text") {
        const int id = std::wcstol(argv[2], nullptr, 10);
        const bool negated = arg(3).rfind(L"!", 0) == 0;
        const std::wstring want = negated ? arg(3).substr(1) : arg(3);
        std::wstring last;
        const bool ok = WaitFor(seconds(4), [&] {
            HWND main = MainDialog();
            if (main == nullptr) {
                last = L"(no main dialog)";
                return false;
            }
            last = ItemText(main, id);
            return (last.rfind(want, 0) == 0) != negated;
        });
        return ok ? 0 : Fail(L"text is ", last);
    }
    if (step == L"answer") {
        const std::wstring want = arg(2);
        const int button = std::wcstol(argv[3], nullptr, 10);
        HWND box = nullptr;
        std::wstring last;
        const bool ok = WaitFor(seconds(4), [&] {
            for (HWND found : Find(true)) {
                last = ItemText(found, 0xFFFF);
                if (last.find(want) != std::wstring::npos) {
                    box = found;
                    return true;
                }
            }
            return false;
        });
        if (!ok) {
            return Fail(L"no message box with that text; last seen: ", last);
        }
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        return 0;
    }
    if (step == L"wait-value") {
        std::wstring data;
        const std::wstring want = arg(4);
        const bool ok = WaitFor(
            seconds(5), [&] { return ReadValue(arg(2), arg(3), &data) && data.find(want) != std::wstring::npos; });
        return ok ? 0 : Fail(L"value is ", data);
    }
    if (step == L"change") {
        HWND main = MainDialog();
        if (main == nullptr) {
            return Fail(L"no main dialog");
        }
        std::wstring before;
        std::wstring now;
        ReadValue(arg(3), arg(4), &before);
        if (arg(2).rfind(L"menu:", 0) == 0) {
            if (const wchar_t* failed = ChooseFromTrayMenu(main, std::wcstol(arg(2).c_str() + 5, nullptr, 10), 3)) {
                return Fail(failed);
            }
        } else {
            PostMessageW(main, WM_COMMAND, MAKEWPARAM(std::wcstol(argv[2], nullptr, 10), BN_CLICKED), 0);
        }
        const bool ok = WaitFor(seconds(5), [&] { return ReadValue(arg(3), arg(4), &now) && now != before; });
        return ok ? 0 : Fail(L"value stayed ", before);
    }
    if (step == L"make-bmp") {
        // One colour, 24 bits; 4 x 4 pixels unless a size is given.
        const BYTE blue = static_cast<BYTE>(std::wcstol(arg(5).c_str(), nullptr, 10));
        const BYTE green = static_cast<BYTE>(std::wcstol(arg(4).c_str(), nullptr, 10));
        const BYTE red = static_cast<BYTE>(std::wcstol(arg(3).c_str(), nullptr, 10));
        const LONG width = argc > 6 ? std::wcstol(argv[6], nullptr, 10) : 4;
        const LONG height = argc > 7 ? std::wcstol(argv[7], nullptr, 10) : 4;
        const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
        BITMAPINFOHEADER info{};
        info.biSize = sizeof info;
        info.biWidth = width;
        info.biHeight = height;
        info.biPlanes = 1;
        info.biBitCount = 24;
        info.biSizeImage = stride * static_cast<DWORD>(height);
        BITMAPFILEHEADER file{};
        file.bfType = 0x4D42;
        file.bfOffBits = sizeof file + sizeof info;
        file.bfSize = file.bfOffBits + info.biSizeImage;
        std::vector<BYTE> row;
        for (LONG x = 0; x < width; ++x) {
            row.insert(row.end(), {blue, green, red});
        }
        row.resize(stride, 0);
        FILE* out = _wfopen(arg(2).c_str(), L"wb");
        if (out == nullptr) {
            return Fail(L"cannot write ", arg(2));
        }
        std::fwrite(&file, sizeof file, 1, out);
        std::fwrite(&info, sizeof info, 1, out);
        for (LONG y = 0; y < height; ++y) {
            std::fwrite(row.data(), 1, row.size(), out);
        }
        std::fclose(out);
        return 0;
    }
    if (step == L"wallpaper-pixel") {
        // The screen at X, Y shows the colour of the picture the wallpaper setting names.
        const int x = std::wcstol(arg(2).c_str(), nullptr, 10);
        const int y = std::wcstol(arg(3).c_str(), nullptr, 10);
        COLORREF want = CLR_INVALID;
        COLORREF seen = CLR_INVALID;
        const bool ok = WaitFor(seconds(4), [&] {
            std::wstring path;
            if (!ReadValue(L"Control Panel\\Desktop", L"Wallpaper", &path)) {
                return false;
            }
            FILE* in = _wfopen(path.c_str(), L"rb");
            if (in == nullptr) {
                return false;
            }
            BITMAPFILEHEADER file{};
            BYTE pixel[3] = {};
            const bool read = std::fread(&file, sizeof file, 1, in) == 1 &&
                              std::fseek(in, file.bfOffBits, SEEK_SET) == 0 && std::fread(pixel, 1, 3, in) == 3;
            std::fclose(in);
            if (!read) {
                return false;
            }
            want = RGB(pixel[2], pixel[1], pixel[0]);
            HDC screen = GetDC(nullptr);
            seen = GetPixel(screen, x, y);
            ReleaseDC(nullptr, screen);
            return seen == want;
        });
        wchar_t detail[64];
        std::swprintf(detail, 64, L"%06lx, not %06lx", static_cast<unsigned long>(seen),
                      static_cast<unsigned long>(want));
        return ok ? 0 : Fail(L"the screen shows ", detail);
    }
    if (step == L"list") {
        HWND dialog = nullptr;
        const int id = std::wcstol(arg(3).c_str(), nullptr, 10);
        const auto findList = [&] {
            dialog = FindWindowW(L"#32770", arg(2).c_str());
            return dialog != nullptr && IsWindowVisible(dialog) && GetDlgItem(dialog, id) != nullptr;
        };
        if (!WaitFor(seconds(5), findList)) {
            return Fail(L"no dialog ", arg(2));
        }
        const long want = std::wcstol(arg(4).c_str(), nullptr, 10);
        long rows = 0;
        WaitFor(seconds(5), [&] {
            rows = static_cast<long>(SendMessageW(GetDlgItem(dialog, id), LVM_GETITEMCOUNT, 0, 0));
            return rows == want;
        });
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        // The list is kept for the next time it is shown: hidden counts as closed.
        const bool closed = WaitFor(seconds(5), [&] { return !IsWindowVisible(dialog); });
        if (rows != want) {
            return Fail(L"rows: ", std::to_wstring(rows));
        }
        return closed ? 0 : Fail(L"the dialog stayed");
    }
    if (step == L"end-session") {
        HWND main = MainDialog();
        if (main == nullptr) {
            return Fail(L"no main dialog");
        }
        DWORD_PTR answer = 0;
        if (SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 30000, &answer) == 0) {
            return Fail(L"no answer");
        }
        return answer != 0 ? 0 : Fail(L"the answer keeps the session from ending");
    }
    if (step == L"browse-folder") {
        constexpr int kTree = 0x3741;
        constexpr int kEdit = 0x3745;
        HWND browser = nullptr;
        const auto findBrowser = [&] {
            browser = VisibleDialogWith(kTree);
            return browser != nullptr && GetDlgItem(browser, kEdit) != nullptr;
        };
        if (!WaitFor(seconds(3), findBrowser)) {
            return Fail(L"no folder browser");
        }
        // Typing into the tree selects the first folder whose name begins
        // with what was typed, as a person would find it.
        const HWND tree = GetDlgItem(browser, kTree);
        PostMessageW(tree, WM_KEYDOWN, VK_RIGHT, 1);
        for (const wchar_t c : arg(2)) {
            PostMessageW(tree, WM_CHAR, c, 1);
        }
        return PressOk(browser, seconds(3)) ? 0 : Fail(L"the folder browser stayed");
    }
    if (step == L"list-box") {
        HWND main = MainDialog();
        if (main == nullptr) {
            return Fail(L"no main dialog");
        }
        const int id = std::wcstol(arg(2).c_str(), nullptr, 10);
        const auto count = SendDlgItemMessageW(main, id, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            wchar_t text[1024] = {};
            if (SendDlgItemMessageW(main, id, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) < 1024) {
                SendDlgItemMessageW(main, id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            }
            std::fwprintf(stdout, L"%ls\n", text);
        }
        return 0;
    }
    if (step == L"save-as") {
        // The file name box of the Explorer-style dialog, or of the old one.
        constexpr int kFileNameCombo = 0x47c;
        constexpr int kFileNameEdit = 0x480;
        HWND dialog = nullptr;
        const auto findSave = [&] {
            dialog = VisibleDialogWith(kFileNameCombo);
            return dialog != nullptr || (dialog = VisibleDialogWith(kFileNameEdit)) != nullptr;
        };
        if (!WaitFor(seconds(3), findSave)) {
            return Fail(L"no save dialog");
        }
        const int nameBox = GetDlgItem(dialog, kFileNameCombo) != nullptr ? kFileNameCombo : kFileNameEdit;
        SetDlgItemTextW(dialog, nameBox, arg(2).c_str());
        return PressOk(dialog, seconds(3)) ? 0 : Fail(L"the save dialog stayed");
    }
    if (step == L"select") {
        HWND main = MainDialog();
        if (main == nullptr) {
            return Fail(L"no main dialog");
        }
        const int id = std::wcstol(arg(2).c_str(), nullptr, 10);
        HWND combo = GetDlgItem(main, id);
        if (SendMessageW(combo, CB_SETCURSEL, std::wcstol(arg(3).c_str(), nullptr, 10), 0) == CB_ERR) {
            return Fail(L"no such item in ", arg(2));
        }
        PostMessageW(main, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
        return 0;
    }
    if (step == L"screen") {
        struct Point {
            int x;
            int y;
            COLORREF want;
        };
        std::vector<Point> points;
        for (int index = 3; index < argc; ++index) {
            int x = 0;
            int y = 0;
            wchar_t color[16] = {};
            if (std::swscanf(argv[index], L"%d,%d=%15ls", &x, &y, color) != 3) {
                return 2;
            }
            const bool desktop = std::wcscmp(color, L"desktop") == 0;
            const unsigned long rgb = std::wcstoul(color, nullptr, 16);
            points.push_back(
                {x, y, desktop ? GetSysColor(COLOR_DESKTOP) : RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF)});
        }
        std::wstring wrong;
        const bool ok = WaitFor(seconds(2), [&] {
            wrong.clear();
            HDC screen = GetDC(nullptr);
            for (const Point& point : points) {
                const COLORREF seen = GetPixel(screen, point.x, point.y);
                if (!Near(seen, point.want)) {
                    wchar_t detail[64];
                    std::swprintf(detail, 64, L" %d,%d=%02x%02x%02x", point.x, point.y, GetRValue(seen),
                                  GetGValue(seen), GetBValue(seen));
                    wrong += detail;
                }
            }
            ReleaseDC(nullptr, screen);
            return wrong.empty();
        });
        return ok ? 0 : Fail(L"the screen shows", wrong);
    }
    if (step == L"values") {
        int missing = 0;
        for (int index = 3; index < argc; ++index) {
            std::wstring data;
            if (ReadValue(arg(2), argv[index], &data)) {
                std::fwprintf(stdout, L"%ls=%ls\n", argv[index], data.c_str());
            } else {
                std::fwprintf(stdout, L"%ls missing\n", argv[index]);
                ++missing;
            }
        }
        return missing == 0 ? 0 : 1;
    }
    return 2;
}
