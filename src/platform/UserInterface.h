#pragma once

#include "common/Text.h"

#include <optional>

namespace zarvo {

class DialogWindow;

// Message box flags and answers, as Windows numbers them.
namespace mb {
constexpr unsigned Ok = 0x0;
constexpr unsigned YesNo = 0x4;
constexpr unsigned IconError = 0x10;
constexpr unsigned IconQuestion = 0x20;
constexpr unsigned IconWarning = 0x30;
constexpr unsigned IconInformation = 0x40;
} // namespace mb

namespace answer {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Yes = 6;
constexpr int No = 7;
} // namespace answer

struct SaveFileRequest {
    WString filterName;       // "Registration Files (*.reg)"
    WString filterPattern;    // "*.reg"
    WString defaultExtension; // "reg"
    WString initialName;      // CompactName
    bool overwritePrompt = true;
};

// The platform's own dialogs and the shell. Message boxes may be asked for from
// any thread; they block only the calling thread.
class UserInterface {
public:
    virtual ~UserInterface() = default;

    // owner may be null (a box without owner).
    virtual int ShowMessage(DialogWindow* owner, WStringView text, WStringView caption, unsigned flags) = 0;
    // The folder picker; nothing when the user cancels or the choice has no file-system path.
    virtual std::optional<WString> BrowseForFolder(DialogWindow* owner, WStringView title) = 0;
    virtual std::optional<WString> AskSaveFile(DialogWindow* owner, const SaveFileRequest& request) = 0;
    // Opens a file or folder with the desktop's default program ("open").
    // False when the desktop has no program to open it with.
    virtual bool OpenPath(WStringView path) = 0;
};

} // namespace zarvo
