#pragma once

#include "platform/UserInterface.h"

namespace zarvo {

// Message boxes, the folder and save pickers and opening a path, with Qt's
// own dialogs. A message box asked for on a worker thread is shown by the
// user-interface thread while the worker waits for the answer.
class QtUserInterface : public UserInterface {
public:
    int ShowMessage(DialogWindow* owner, WStringView text, WStringView caption, unsigned flags) override;
    std::optional<WString> BrowseForFolder(DialogWindow* owner, WStringView title) override;
    std::optional<WString> AskSaveFile(DialogWindow* owner, const SaveFileRequest& request) override;
    bool OpenPath(WStringView path) override;

private:
    int ShowMessageHere(DialogWindow* owner, WStringView text, WStringView caption, unsigned flags);
};

} // namespace zarvo
