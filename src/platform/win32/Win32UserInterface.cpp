/*
 * Carries out the platform's prompts through Win32 common dialogs and the shell. Each call blocks,
 * converting the program's text to wide strings on the way in and back on the way out. When one of
 * the host's dialogs is given as owner, the prompt is owned by that window. A cancelled or
 * unusable choice comes back as nullopt.
 */
#include "platform/win32/Win32UserInterface.h"

#include "platform/win32/Win32DialogWindow.h"
#include "platform/win32/WinText.h"

#include <commdlg.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

namespace zarvo {
namespace {

// A null owner, or any other kind of DialogWindow, gives a null handle, so the prompt has no
// owner.
HWND OwnerOf(DialogWindow* owner) {
    // Any window given here was made by the Win32 host.
    auto* window = dynamic_cast<Win32DialogWindow*>(owner);
    return window != nullptr ? window->Handle() : nullptr;
}

} // namespace

int Win32UserInterface::ShowMessage(DialogWindow* owner, WStringView text, WStringView caption, unsigned flags) {
    return MessageBoxW(OwnerOf(owner), ToWide(text).c_str(), ToWide(caption).c_str(), flags);
}

std::optional<WString> Win32UserInterface::BrowseForFolder(DialogWindow* owner, WStringView title) {
    const std::wstring heading = ToWide(title);
    wchar_t display[MAX_PATH] = {};
    BROWSEINFOW browse{};
    browse.hwndOwner = OwnerOf(owner);
    browse.pszDisplayName = display;
    browse.lpszTitle = heading.c_str();
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
    if (chosen == nullptr) {
        return std::nullopt;
    }
    wchar_t path[MAX_PATH] = {};
    const bool isPath = SHGetPathFromIDListW(chosen, path) != FALSE;
    CoTaskMemFree(chosen);
    // A chosen item that is not a file-system folder has no path and counts as no choice.
    if (!isPath || path[0] == L'\0') {
        return std::nullopt;
    }
    return FromWideBuffer(path, MAX_PATH);
}

std::optional<WString> Win32UserInterface::AskSaveFile(DialogWindow* owner, const SaveFileRequest& request) {
    // The filter is pairs of terminated texts, closed by an empty one.
    std::wstring filter = ToWide(request.filterName);
    filter.push_back(L'\0');
    filter += ToWide(request.filterPattern);
    filter.push_back(L'\0');
    filter.push_back(L'\0');
    const std::wstring extension = ToWide(request.defaultExtension);
    wchar_t file[MAX_PATH] = {};
    // lstrcpynW cuts a longer initial name to MAX_PATH - 1 characters and always writes a
    // terminator.
    lstrcpynW(file, ToWide(request.initialName).c_str(), MAX_PATH);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = OwnerOf(owner);
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    // The dialog adds the default extension when the typed name has none.
    dialog.lpstrDefExt = extension.c_str();
    dialog.Flags = OFN_HIDEREADONLY | OFN_FORCESHOWHIDDEN | OFN_EXPLORER | OFN_ENABLESIZING;
    if (request.overwritePrompt) {
        dialog.Flags |= OFN_OVERWRITEPROMPT;
    }
    // FALSE covers both a cancel and a failure.
    if (GetSaveFileNameW(&dialog) == FALSE) {
        return std::nullopt;
    }
    return FromWideBuffer(file, MAX_PATH);
}

bool Win32UserInterface::OpenPath(WStringView path) {
    // Above 32 is success; SE_ERR_NOASSOC and the like are at or below it.
    const auto result =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", ToWide(path).c_str(), nullptr, nullptr, SW_SHOW));
    // For example, SE_ERR_NOASSOC for a file type with no associated program gives false.
    return result > 32;
}

} // namespace zarvo
