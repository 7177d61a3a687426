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
#include "ui/ControlIds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace zarvo::test {
namespace {

// Steps per run when ZARVO_SOAK_STEPS is unset or empty.
constexpr int kDefaultSteps = 300;
constexpr int kFolders = 4;

// A set, non-empty ZARVO_SOAK_SEED is read as a decimal number (text with no digits gives 0);
// otherwise each run takes a fresh random seed.
std::uint32_t Seed() {
    if (const char* text = std::getenv("ZARVO_SOAK_SEED"); text != nullptr && *text != '\0') {
        return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
    }
    return std::random_device{}();
}

int Steps() {
    const char* text = std::getenv("ZARVO_SOAK_STEPS");
    // atoi gives 0 for text that is no number, and then no steps run.
    return text != nullptr && *text != '\0' ? std::atoi(text) : kDefaultSteps;
}

class MainDlgSoak : public ::testing::Test, protected ProgramRig {
protected:
    struct Step {
        const char* name;
        std::function<void()> run;
    };

    // The dialog goes first, while the host and services it was made with still exist.
    ~MainDlgSoak() override { dialog.reset(); }

    // Builds a new dialog on the rig's services, starting on its own one time in four, and shows
    // it as a modeless window whose pointer the steps click on.
    void Open() {
        dialog = std::make_unique<CMainDlg>(services);
        dialog->AutoStart = Chance(4);
        window = static_cast<RecordDialogWindow*>(host.CreateModeless(idd::Main, *dialog, nullptr));
        ASSERT_NE(window, nullptr);
    }

    // A uniform pick from 0 to count - 1.
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    bool Chance(int oneIn) { return Pick(oneIn) == 0; }
    // Clicks go only where a person could click: items both visible and enabled.
    bool Usable(int id) const { return window->IsItemVisible(id) && window->IsItemEnabled(id); }
    std::string FolderName(int index) const { return "f" + std::to_string(index); }

    void MakeFolder(int index) {
        // Three images, a text file and one image in a sub-folder, so the sub-folder flag changes
        // what a scan finds.
        rig.MakeImages(FolderName(index), {"a.jpg", "b.bmp", "c.jpeg", "notes.txt"});
        rig.MakeImages(FolderName(index) + "/sub", {"d.jpg"});
    }

    RecordDialogWindow* Live(int templateId) const {
        RecordDialogWindow* found = host.LastWindowOf(templateId);
        // The last window of a kind may already be closed; only a live one is returned.
        return found != nullptr && host.IsAlive(found) ? found : nullptr;
    }

    void Click(int id) {
        if (Usable(id)) {
            host.Click(*window, id);
        }
    }

    void ClickSelected(int id) {
        if (window->ListCount(idc::DirectoryListBox) > 0) {
            // The pick runs from -1 to the last row, so -1 is passed one time in count + 1.
            window->ListSetSelection(idc::DirectoryListBox, Pick(window->ListCount(idc::DirectoryListBox) + 1) - 1);
        }
        Click(id);
    }

    void AddFolder() {
        // One pick in five is the folder picker cancelled.
        const int which = Pick(kFolders + 1);
        // The folder answer is queued before the click that asks for it.
        rig.ui.QueueFolder(which == kFolders ? std::nullopt : std::optional<WString>(rig.Folder(FolderName(which))));
        Click(idc::AddButton);
    }

    void ChangeInterval(int edit, int upDown, int highest) {
        if (Usable(edit)) {
            // The position goes from 0 to highest (59 for minutes, 2 for hours), then the
            // edit-change notice is sent for the dialog to take it up.
            window->UpDownSetPos(upDown, Pick(highest + 1));
            host.Click(*window, edit, notify::EditChange);
        }
    }

    void UseBackgroundsList() {
        // Clicks RemoveButton; if a backgrounds list window is then alive, a row (or -1) is marked
        // and one of its three actions pressed.
        Click(idc::RemoveButton);
        RecordDialogWindow* list = Live(idd::BackgroundsList);
        if (list == nullptr) {
            return;
        }
        const int rows = list->ListViewRowCount(idc::BackgroundsListView);
        list->ListViewSetSelectionMark(idc::BackgroundsListView, Pick(rows + 1) - 1);
        const int actions[] = {idc::SetWallpaperButton, idc::PreviewButton, cmd::Close};
        host.Click(*list, actions[Pick(3)]);
    }

    void CancelScan() {
        if (RecordDialogWindow* loading = Live(idd::Loading)) {
            // Cancelled either through its button or through the window's own cancel command.
            host.Click(*loading, Chance(2) ? idc::LoadingCancel : cmd::Cancel);
        }
    }

    void FinishScan() {
        // Waits only while a scan job exists and runs, until it stops scanning; posted work is run
        // after, so its results reach the dialog.
        if (dialog->Running() && dialog->job() != nullptr) {
            ScanJob& job = dialog->job()->job();
            EXPECT_TRUE(host.manualDispatcher().RunUntil([&] { return !job.IsScanning(); }));
        }
        host.RunPending();
    }

    void ChooseFromManageMenu(int item) {
        // The menu item is chosen ahead, then the arrow or the label that opens the menu is
        // clicked.
        host.ChooseMenuItem(item);
        host.Click(*window, Chance(2) ? idc::ManageArrow : idc::ManageLabel);
    }

    void Export() {
        rig.ui.QueueSaveFile(PathToText(rig.dir / "settings.reg"));
        ChooseFromManageMenu(idm::Export);
    }

    void CloseAndStartAgain() {
        // Four ways to close: Cancel, OK, the end-session query and Clear from the manage menu.
        const int ways[] = {cmd::Cancel, cmd::Ok, msg::QueryEndSession, idm::Clear};
        const int way = ways[Pick(4)];
        if (way == msg::QueryEndSession) {
            host.Send(*window, {msg::QueryEndSession, 0, 0});
            host.RunPending();
        } else if (way == idm::Clear) {
            ChooseFromManageMenu(idm::Clear);
        } else {
            host.Click(*window, way);
        }
        // The session went on, or the settings were kept: closed by its box.
        if (host.IsAlive(window)) {
            host.Click(*window, cmd::Cancel);
        }
        // Once closed, no window and no tray icon may remain, and after the dialog is destroyed
        // nothing may wait on the desktop.
        EXPECT_FALSE(host.IsAlive(window));
        EXPECT_EQ(host.trayIcons(), 0u);
        dialog.reset();
        EXPECT_EQ(rig.desktop.Waiting(), 0u);
        Open();
    }

    // Run after every step: the Start button's text must match Running, no loading or list window
    // may outlive a stop, and every message box must carry the caption.
    void CheckAgreement() {
        ASSERT_TRUE(host.IsAlive(window));
        EXPECT_EQ(window->ItemText(idc::StartButton), dialog->Running() ? u"Stop" : u"Start");
        if (!dialog->Running()) {
            EXPECT_EQ(Live(idd::Loading), nullptr);
            EXPECT_EQ(Live(idd::BackgroundsList), nullptr);
        }
        for (const auto& box : rig.ui.Boxes()) {
            EXPECT_EQ(box.caption, texts::Caption);
            // Faults, never an outcome of what a person does.
            EXPECT_NE(box.text, texts::SettingsWriteFailed);
            EXPECT_NE(box.text, u"You don't have required privilege to change your wallpaper.");
        }
        // Records are cleared so each step checks only the boxes it raised.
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
    // The seed is printed and stored as a test property so a failed run can be repeated.
    RecordProperty("seed", std::to_string(seed));
    random.seed(seed);

    for (int i = 0; i < kFolders; ++i) {
        MakeFolder(i);
    }
    Open();

    // Each step is picked with equal chance per entry, so an entry listed twice comes up twice as
    // often.
    const std::vector<Step> table{
        {"start or stop", [&] { Click(idc::StartButton); }},
        {"pause or resume", [&] { Click(idc::PauseButton); }},
        {"next", [&] { Click(idc::NextButton); }},
        {"previous", [&] { Click(idc::PreviousButton); }},
        {"backgrounds list", [&] { UseBackgroundsList(); }},
        {"open image or folder", [&] { Click(Chance(2) ? idc::OpenImageButton : idc::OpenDirectoryButton); }},
        {"sort", [&] { Click(Chance(2) ? idc::ByNameRadio : idc::ShuffleRadio); }},
        {"flag",
         [&] {
             Click(std::vector<int>{idc::RunOnLoginCheck, idc::HideLoadingCheck,
                                    idc::SubDirectoriesCheck}[static_cast<std::size_t>(Pick(3))]);
         }},
        {"position",
         [&] {
             if (Usable(idc::PositionCombo)) {
                 window->ComboSetSelection(idc::PositionCombo, Pick(window->ComboCount(idc::PositionCombo)));
                 host.Click(*window, idc::PositionCombo, notify::ComboSelChange);
             }
         }},
        {"minutes", [&] { ChangeInterval(idc::MinutesEdit, idc::MinutesUpDown, 59); }},
        {"hours", [&] { ChangeInterval(idc::HoursEdit, idc::HoursUpDown, 2); }},
        // Folders are added twice as often as removed or cleared, so that
        // the list is seldom empty and most Starts run.
        {"add folder", [&] { AddFolder(); }},
        {"add folder", [&] { AddFolder(); }},
        {"remove folder", [&] { ClickSelected(idc::RemoveButton); }},
        {"move folder", [&] { ClickSelected(Chance(2) ? idc::MoveUpButton : idc::MoveDownButton); }},
        {"clear folders", [&] { Click(idc::ClearListButton); }},
        {"folder gone on disk or back",
         [&] {
             const int which = Pick(kFolders);
             std::error_code error;
             // Toggles a folder on disk: removed if there, made again if not; the error_code keeps
             // a failed removal from throwing.
             if (std::filesystem::exists(rig.dir / FolderName(which))) {
                 std::filesystem::remove_all(rig.dir / FolderName(which), error);
             } else {
                 MakeFolder(which);
             }
         }},
        {"clock runs",
         [&] {
             // One to 40 seconds pass, then pending work runs so anything due by then happens.
             rig.clock.Advance(std::chrono::seconds(1 + Pick(40)));
             host.RunPending();
         }},
        {"posted updates", [&] { host.RunPending(); }},
        {"export", [&] { Export(); }},
        {"scan finishes", [&] { FinishScan(); }},
        {"scan cancelled", [&] { CancelScan(); }},
        {"hide and back from the tray",
         [&] {
             Click(idc::HideButton);
             // The tray message carries the button-up in its last parameter, as a click on the
             // tray icon would.
             host.Send(*window, {dialog->trayMessage(), 0, static_cast<std::intptr_t>(msg::LButtonUp)});
         }},
        {"close and start again", [&] { CloseAndStartAgain(); }},
    };

    // The run stops at the first failure, so the trace names the step that broke.
    for (int step = 0; step < steps && !HasFailure(); ++step) {
        const Step& chosen = table[static_cast<std::size_t>(Pick(static_cast<int>(table.size())))];
        SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step) + ": " + chosen.name);
        // Every question of this step gets the same answer, Yes or No.
        rig.ui.SetUnscriptedAnswer(Chance(2) ? answer::Yes : answer::No);
        chosen.run();
        CheckAgreement();
    }
    // The last dialog is closed and destroyed, and nothing may be left waiting on the desktop.
    host.Click(*window, cmd::Cancel);
    dialog.reset();
    EXPECT_EQ(rig.desktop.Waiting(), 0u);
}

} // namespace
} // namespace zarvo::test
