#pragma once

#include "platform/UserInterface.h"

namespace zarvo {

// Message boxes, the folder and save pickers and the shell's "open".
class Win32UserInterface : public UserInterface {
public:
    int ShowMessage(DialogWindow* owner, WStringView text, WStringView caption, unsigned flags) override;
    std::optional<WString> BrowseForFolder(DialogWindow* owner, WStringView title) override;
    std::optional<WString> AskSaveFile(DialogWindow* owner, const SaveFileRequest& request) override;
    bool OpenPath(WStringView path) override;
};

} // namespace zarvo
