#pragma once

#include <windows.h>

#include <string>

namespace zarvo {

// A static text made into a link: only the part between <a> and </a> is drawn
// in the link colour, underlined, with the hand cursor, and a click on it
// opens the target through the shell. The rest of the control lets clicks
// through to the dialog. The object lives as long as its control.
class Win32HyperLink {
public:
    static void Attach(HWND control, std::wstring target, COLORREF colour, bool tipShowsTarget);

    // The parts of a text with tags: before, inside and after <a>...</a>
    // (either letter case). A text without tags is all link.
    struct Parts {
        std::wstring before;
        std::wstring link;
        std::wstring after;
    };
    static Parts Split(const std::wstring& text);

private:
    Win32HyperLink(HWND control, std::wstring target, COLORREF colour);
    ~Win32HyperLink();
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data);
    void ReadText();
    void Paint();
    bool OverLink(POINT client) const;
    void Open() const;

    HWND control_;
    std::wstring target_;
    COLORREF colour_;
    Parts parts_;
    RECT linkRect_{};
    HFONT underlined_ = nullptr;
    HWND tip_ = nullptr;
};

} // namespace zarvo
