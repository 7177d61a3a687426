// Changes the directory list through the program's own code on the user's
// registry (the settings file under $XDG_CONFIG_HOME on Linux), without end, for the
// test that kills it at random moments.
//
//   dirlist_churn LOG SEED
//
// It starts as the program does (settings loaded, or made on a first start),
// then adds, removes, moves and clears entries picked from SEED, writing each
// list to LOG (dirlist_churn_log.h) before and after the change that makes it.

#include "dirlist_churn_log.h"
#include "platform/PlatformFactory.h"
#include "platform/UserInterface.h"
#include "settings/DirectoryList.h"
#include "settings/RegistryKey.h"
#include "settings/SettingsStore.h"
#include "ui/ControlIds.h"
#include "ui/RecordDialogWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

using namespace zarvo;

namespace {

// The user who picks the folder the churn wants and answers Yes to Clear.
class ChurnUser : public UserInterface {
public:
    WString nextFolder;

    int ShowMessage(DialogWindow*, WStringView, WStringView, unsigned) override { return answer::Yes; }
    std::optional<WString> BrowseForFolder(DialogWindow*, WStringView) override { return nextFolder; }
    std::optional<WString> AskSaveFile(DialogWindow*, const SaveFileRequest&) override { return std::nullopt; }
    bool OpenPath(WStringView) override { return false; }
};

bool Write(std::FILE* log, const std::string& line) {
    // Flushed at once: a line in the log is a line the kill cannot take back.
    return std::fputs(line.c_str(), log) >= 0 && std::fflush(log) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dirlist_churn LOG SEED\n");
        return 1;
    }
    std::FILE* log = std::fopen(argv[1], "ab");
    if (log == nullptr) {
        return 2;
    }
    const unsigned seed = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    std::mt19937 random(seed);

    const auto registry = CreateUserRegistry();
    const auto system = CreateSystemInfo();
    RecordDialogWindow window;
    ChurnUser user;
    RegistryKey key(*registry);
    DirectoryList list(window, key, user, *system);
    SettingsStore store(key, list, u"dirlist_churn");
    AppSettings settings;
    store.LoadOrCreateSettings(settings);

    const auto items = [&] {
        std::vector<WString> entries;
        for (int i = 0; i < list.Size(); ++i) {
            entries.push_back(list.At(i));
        }
        return entries;
    };
    if (!Write(log, churn::Line("start", items()))) {
        return 2;
    }
    for (unsigned step = 0;; ++step) {
        std::vector<WString> expected = items();
        const int size = static_cast<int>(expected.size());
        const int pick = static_cast<int>(random() % 100);
        const int selected = size == 0 ? -1 : static_cast<int>(random() % static_cast<unsigned>(size));
        window.ListSetSelection(idc::DirectoryListBox, selected);
        // Lists of a few entries, where every kind of change has something to do.
        enum { Add, Remove, Up, Down, Clear } change;
        if (size < 3 || (size < 8 && pick < 30)) {
            change = Add;
        } else if (pick < 55) {
            change = Remove;
        } else if (pick < 75) {
            change = Up;
        } else if (pick < 95) {
            change = Down;
        } else {
            change = Clear;
        }
        switch (change) {
        case Add:
            user.nextFolder = u"/pictures/" + ToDecimal(seed) + u"-" + ToDecimal(step);
            expected.push_back(user.nextFolder);
            break;
        case Remove:
            expected.erase(expected.begin() + selected);
            break;
        case Up:
            if (selected > 0) {
                std::swap(expected[selected - 1], expected[selected]);
            }
            break;
        case Down:
            if (selected < size - 1) {
                std::swap(expected[selected], expected[selected + 1]);
            }
            break;
        case Clear:
            expected.clear();
            break;
        }
        if (!Write(log, churn::Line("next", expected))) {
            return 2;
        }
        switch (change) {
        case Add:
            list.AddDirectory();
            break;
        case Remove:
            list.RemoveSelectedDirectory();
            break;
        case Up:
            list.MoveDirectoryUp();
            break;
        case Down:
            list.MoveDirectoryDown();
            break;
        case Clear:
            list.ClearDirectories();
            break;
        }
        if (items() != expected) {
            std::fprintf(stderr, "dirlist_churn: step %u did not make the list it should\n", step);
            return 3;
        }
        if (!Write(log, churn::Line("done", expected))) {
            return 2;
        }
    }
}
