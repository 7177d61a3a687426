// The main dialog driven by random steps, as a restless person would: every
// command in any order, folders coming and going on disk, the clock running,
// scans finished or cancelled, the program closed and started again. Run
// under the sanitizers it finds races and uses after the end; the steps
// themselves check that the dialog's state and its windows agree.
//
// ZARVO_SOAK_SEED repeats a run; ZARVO_SOAK_STEPS makes it longer (a few
// hundred by default; 10,000 and more by hand).
#include "common/PathText.h"
#include "engine/ScanJob.h"
#include "host/ProgramRig.h"
#include "settings/SettingsKeys.h"
#include "ui/CMainDlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace zarvo::test {
namespace {

constexpr int kDefaultSteps = 300;
constexpr int kFolders = 4;
constexpr int kLoadingDialog = 202;
constexpr int kBackgroundsList = 210;
constexpr int kExportItem = 32781;
constexpr int kClearItem = 32780;

std::uint32_t Seed() {
    if (const char* text = std::getenv("ZARVO_SOAK_SEED"); text != nullptr && *text != '\0') {
        return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
    }
    return std::random_device{}();
}

int Steps() {
    const char* text = std::getenv("ZARVO_SOAK_STEPS");
    return text != nullptr && *text != '\0' ? std::atoi(text) : kDefaultSteps;
}

class MainDlgSoak : public ::testing::Test, protected ProgramRig {
protected:
    struct Step {
        const char* name;
        std::function<void()> run;
    };

    ~MainDlgSoak() override { dialog.reset(); }

    void Open() {
        dialog = std::make_unique<CMainDlg>(services);
        dialog->AutoStart = Chance(4);
        window = static_cast<RecordDialogWindow*>(host.CreateModeless(idd::Main, *dialog, nullptr));
        ASSERT_NE(window, nullptr);
    }

    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    bool Chance(int oneIn) { return Pick(oneIn) == 0; }
    bool Usable(int id) const { return window->IsItemVisible(id) && window->IsItemEnabled(id); }
    std::string FolderName(int index) const { return "f" + std::to_string(index); }

    void MakeFolder(int index) {
        rig.MakeImages(FolderName(index), {"a.jpg", "b.bmp", "c.jpeg", "notes.txt"});
        rig.MakeImages(FolderName(index) + "/sub", {"d.jpg"});
    }

    RecordDialogWindow* Live(int templateId) const {
        RecordDialogWindow* found = host.LastWindowOf(templateId);
        return found != nullptr && host.IsAlive(found) ? found : nullptr;
    }

    void Click(int id) {
        if (Usable(id)) {
            host.Click(*window, id);
        }
    }

    void ClickSelected(int id) {
        if (window->ListCount(1030) > 0) {
            window->ListSetSelection(1030, Pick(window->ListCount(1030) + 1) - 1);
        }
        Click(id);
    }

    void AddFolder() {
        // One pick in five is the folder picker cancelled.
        const int which = Pick(kFolders + 1);
        rig.ui.QueueFolder(which == kFolders ? std::nullopt : std::optional<WString>(rig.Folder(FolderName(which))));
        Click(1000);
    }

    void ChangeInterval(int edit, int upDown, int highest) {
        if (Usable(edit)) {
            window->UpDownSetPos(upDown, Pick(highest + 1));
            host.Click(*window, edit, notify::EditChange);
        }
    }

    void UseBackgroundsList() {
        Click(1002);
        RecordDialogWindow* list = Live(kBackgroundsList);
        if (list == nullptr) {
            return;
        }
        const int rows = list->ListViewRowCount(1024);
        list->ListViewSetSelectionMark(1024, Pick(rows + 1) - 1);
        const int actions[] = {1026, 1028, cmd::Close};
        host.Click(*list, actions[Pick(3)]);
    }

    void CancelScan() {
        if (RecordDialogWindow* loading = Live(kLoadingDialog)) {
            host.Click(*loading, Chance(2) ? 1017 : cmd::Cancel);
        }
    }

    void FinishScan() {
        if (dialog->Running() && dialog->job() != nullptr) {
            ScanJob& job = dialog->job()->job();
            EXPECT_TRUE(host.manualDispatcher().RunUntil([&] { return !job.IsScanning(); }));
        }
        host.RunPending();
    }

    void ChooseFromManageMenu(int item) {
        host.ChooseMenuItem(item);
        host.Click(*window, Chance(2) ? 1037 : 1038);
    }

    void Export() {
        rig.ui.QueueSaveFile(PathToText(rig.dir / "settings.reg"));
        ChooseFromManageMenu(kExportItem);
    }

    void CloseAndStartAgain() {
        const int ways[] = {cmd::Cancel, cmd::Ok, msg::QueryEndSession, kClearItem};
        const int way = ways[Pick(4)];
        if (way == msg::QueryEndSession) {
            host.Send(*window, {msg::QueryEndSession, 0, 0});
            host.RunPending();
        } else if (way == kClearItem) {
            ChooseFromManageMenu(kClearItem);
        } else {
            host.Click(*window, way);
        }
        // The session went on, or the settings were kept: closed by its box.
        if (host.IsAlive(window)) {
            host.Click(*window, cmd::Cancel);
        }
        EXPECT_FALSE(host.IsAlive(window));
        EXPECT_EQ(host.trayIcons(), 0u);
        dialog.reset();
        EXPECT_EQ(rig.desktop.Waiting(), 0u);
        Open();
    }

    void CheckAgreement() {
        ASSERT_TRUE(host.IsAlive(window));
        EXPECT_EQ(window->ItemText(1109), dialog->Running() ? u"Stop" : u"Start");
        if (!dialog->Running()) {
            EXPECT_EQ(Live(kLoadingDialog), nullptr);
            EXPECT_EQ(Live(kBackgroundsList), nullptr);
        }
        for (const auto& box : rig.ui.Boxes()) {
            EXPECT_EQ(box.caption, texts::Caption);
            // Faults, never an outcome of what a person does.
            EXPECT_NE(box.text, texts::SettingsWriteFailed);
            EXPECT_NE(box.text, u"You don't have required privilege to change your wallpaper.");
        }
        rig.ui.ClearRecords();
    }

    std::mt19937 random;
    std::unique_ptr<CMainDlg> dialog;
    RecordDialogWindow* window = nullptr;
};

TEST_F(MainDlgSoak, RandomStepsKeepTheDialogAndItsJobsSound) {
    const std::uint32_t seed = Seed();
    const int steps = Steps();
    std::cout << "soak seed " << seed << " (ZARVO_SOAK_SEED), " << steps << " steps (ZARVO_SOAK_STEPS)\n";
    RecordProperty("seed", std::to_string(seed));
    random.seed(seed);

    for (int i = 0; i < kFolders; ++i) {
        MakeFolder(i);
    }
    Open();

    const std::vector<Step> table{
        {"start or stop", [&] { Click(1109); }},
        {"pause or resume", [&] { Click(1117); }},
        {"next", [&] { Click(1119); }},
        {"previous", [&] { Click(1118); }},
        {"backgrounds list", [&] { UseBackgroundsList(); }},
        {"open image or folder", [&] { Click(Chance(2) ? 1126 : 1127); }},
        {"sort", [&] { Click(Chance(2) ? 4005 : 4006); }},
        {"flag",
         [&] {
             Click(std::vector<int>{1009, 1010, 1013}[static_cast<std::size_t>(Pick(3))]);
         }},
        {"position",
         [&] {
             if (Usable(1036)) {
                 window->ComboSetSelection(1036, Pick(window->ComboCount(1036)));
                 host.Click(*window, 1036, notify::ComboSelChange);
             }
         }},
        {"minutes", [&] { ChangeInterval(1111, 1114, 59); }},
        {"hours", [&] { ChangeInterval(1115, 1116, 2); }},
        // Folders are added twice as often as removed or cleared, so that
        // the list is seldom empty and most Starts run.
        {"add folder", [&] { AddFolder(); }},
        {"add folder", [&] { AddFolder(); }},
        {"remove folder", [&] { ClickSelected(1002); }},
        {"move folder", [&] { ClickSelected(Chance(2) ? 1031 : 1032); }},
        {"clear folders", [&] { Click(1003); }},
        {"folder gone on disk or back",
         [&] {
             const int which = Pick(kFolders);
             std::error_code error;
             if (std::filesystem::exists(rig.dir / FolderName(which))) {
                 std::filesystem::remove_all(rig.dir / FolderName(which), error);
             } else {
                 MakeFolder(which);
             }
         }},
        {"clock runs",
         [&] {
             rig.clock.Advance(std::chrono::seconds(1 + Pick(40)));
             host.RunPending();
         }},
        {"posted updates", [&] { host.RunPending(); }},
        {"export", [&] { Export(); }},
        {"scan finishes", [&] { FinishScan(); }},
        {"scan cancelled", [&] { CancelScan(); }},
        {"hide and back from the tray",
         [&] {
             Click(1113);
             host.Send(*window, {dialog->trayMessage(), 0, static_cast<std::intptr_t>(msg::LButtonUp)});
         }},
        {"close and start again", [&] { CloseAndStartAgain(); }},
    };

    for (int step = 0; step < steps && !HasFailure(); ++step) {
        const Step& chosen = table[static_cast<std::size_t>(Pick(static_cast<int>(table.size())))];
        SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step) + ": " + chosen.name);
        // Every question of this step gets the same answer, Yes or No.
        rig.ui.SetUnscriptedAnswer(Chance(2) ? answer::Yes : answer::No);
        chosen.run();
        CheckAgreement();
    }
    host.Click(*window, cmd::Cancel);
    dialog.reset();
    EXPECT_EQ(rig.desktop.Waiting(), 0u);
}

} // namespace
} // namespace zarvo::test
