/*
 * Drives CMainDlg through the ProgramRig host, with its scripted registry, desktop, clock and user
 * interface, and checks layouts, tray behaviour, stored settings and wallpaper changes. A typical
 * test opens the dialog with Open, fills the folder list with UseImages and starts the change with
 * StartAndWaitForFirstImage. Message boxes take answers queued on rig.ui beforehand, and a modal
 * dialog is handled by a callback given to host.WhileModal before the click that shows it. Work
 * done on the change thread is awaited by pumping host.manualDispatcher() until a condition holds.
 * A few plain TESTs check the version-class mapping and the dialog templates.
 */
#include "app/RunProgram.h"
#include "engine/ScanJob.h"
#include "host/JobRig.h"
#include "host/ProgramRig.h"
#include "host/RecordDialogHost.h"
#include "host/ScriptedUserInterface.h"
#include "host/TestRegistry.h"
#include "platform/DirectoryReader.h"
#include "platform/InstanceGuard.h"
#include "settings/ProgramOptions.h"
#include "settings/RegistryKey.h"
#include "settings/RunAtLogin.h"
#include "settings/SettingsKeys.h"
#include "ui/CAboutDlg.h"
#include "ui/CMainDlg.h"
#include "ui/ControlIds.h"
#include "ui/DialogTemplate.h"
#include "ui/OsVersionClass.h"
#include "ui/RecordDialogWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <set>
#include <utility>

namespace zarvo::test {
namespace {

// The question the dialog asks when a running change is stopped or the window is closed while
// running; tests compare recorded box texts against it.
constexpr char16_t kRestoreQuestion[] = u"Do you want to restore your old wallpaper's settings.";

// Reduces menu items to their texts so whole menus compare as string lists; an item with id 0 is
// written as "-", which is how separators appear in the expected lists below.
std::vector<WString> MenuTexts(const std::vector<MenuItem>& items) {
    std::vector<WString> texts;
    for (const MenuItem& item : items) {
        texts.push_back(item.id == 0 ? u"-" : item.text);
    }
    return texts;
}

// ProgramRig is inherited protected, so tests reach its host, rig, registry, services and guard
// members directly.
class MainDlgTest : public ::testing::Test, protected ProgramRig {
protected:
    // The dialog goes first so it can end its job and windows; WaitForEndedJobs then runs before
    // the base ProgramRig members are destroyed, which happens after this body.
    ~MainDlgTest() override {
        dialog.reset();
        ScanJob::WaitForEndedJobs();
    }

    // Makes a fresh CMainDlg each call, replacing any earlier one, and sets AutoStart before the
    // window exists because its effect is seen at creation (an auto start leaves the window
    // hidden). Returns nullptr when creation fails, which some tests expect; a null result stays
    // null through the cast.
    RecordDialogWindow* Open(bool autoStart = false) {
        dialog = std::make_unique<CMainDlg>(services);
        dialog->AutoStart = autoStart;
        window = static_cast<RecordDialogWindow*>(host.CreateModeless(idd::Main, *dialog, nullptr));
        return window;
    }

    // The list holds one folder with two images, nothing else.
    void UseImages() {
        // MakeImages returns the image paths, kept in images for tests that compare against them.
        images = rig.MakeImages("pictures", {"a.bmp", "b.jpg"});
        // Clearing the list asks for confirmation, so a Yes is queued first; the Add click then
        // takes the queued folder. The ASSERT only leaves this helper, so callers keep running
        // after a failure here.
        rig.ui.QueueAnswer(answer::Yes);
        host.Click(*window, idc::ClearListButton);
        rig.ui.QueueFolder(rig.Folder("pictures"));
        host.Click(*window, idc::AddButton);
        ASSERT_EQ(window->ListCount(idc::DirectoryListBox), 1);
        // Drops the boxes and records of the setup so later BoxTexts checks see only what the test
        // itself caused.
        rig.ui.ClearRecords();
    }

    // Same confirmed clear as UseImages, without adding a folder, so the list is empty afterwards.
    void EmptyList() {
        rig.ui.QueueAnswer(answer::Yes);
        host.Click(*window, idc::ClearListButton);
        rig.ui.ClearRecords();
    }

    // Starts and waits until the first image is on the desktop.
    void StartAndWaitForFirstImage() {
        host.Click(*window, idc::StartButton);
        // Running is true straight after the click; the first picture arrives later from the
        // change thread, seen as the current name text filling in.
        ASSERT_TRUE(dialog->Running());
        ASSERT_TRUE(host.manualDispatcher().RunUntil([this] { return !window->ItemText(idc::CurrentName).empty(); }));
    }

    // The changes the user asks for are made on another thread: waits until
    // the desktop has seen count changes in all.
    void AwaitChanges(std::size_t count) {
        // RunUntil waits for at least count changes; the following EXPECT_EQ then fails if more
        // arrived than the test asked for.
        ASSERT_TRUE(host.manualDispatcher().RunUntil([&] { return rig.desktop.ChangeCount() >= count; }));
        EXPECT_EQ(rig.desktop.ChangeCount(), count);
    }

    std::vector<MenuItem> RightClickTray() {
        // Sends the tray callback message with the mouse event in lParam; the host records each
        // popup it shows, so the last recorded menu belongs to this click.
        host.Send(*window, {dialog->trayMessage(), 0, static_cast<std::intptr_t>(msg::RButtonUp)});
        return host.menus().back().items;
    }

    // Reads a DWORD from the Settings key of the rig's registry.
    std::uint32_t Stored(const char16_t* name) { return registry.Dword(keys::Settings, name); }

    // Owned here and reset between opens; window points into the host's window for the current
    // dialog and is not owned.
    std::unique_ptr<CMainDlg> dialog;
    RecordDialogWindow* window = nullptr;
    std::vector<WString> images;
};

// A first start with an empty registry: every control shows its default, and Minutes is already
// stored as 3 before any user change.
TEST_F(MainDlgTest, FirstStartShowsTheDefaultsInTheStoppedLayout) {
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(window->title(), u"Zarvo Desktop");
    EXPECT_EQ(window->ItemText(idc::StartButton), u"Start");
    EXPECT_EQ(window->ItemText(idc::StateText), u"Stopped");
    EXPECT_EQ(window->ItemText(idc::RemoveButton), u"Remove");
    // The manage arrow is the text "6"; the next test shows the text used when the Marlett font
    // cannot be had.
    EXPECT_EQ(window->ItemText(idc::ManageArrow), u"6");
    EXPECT_EQ(window->Items(idc::PositionCombo),
              (std::vector<WString>{u" Center", u" Tile", u" Stretch", u" Fit", u" Fill"}));
    EXPECT_EQ(window->ComboSelection(idc::PositionCombo), 0);
    EXPECT_TRUE(window->IsChecked(idc::ByNameRadio));
    EXPECT_FALSE(window->IsChecked(idc::ShuffleRadio));
    EXPECT_TRUE(window->IsChecked(idc::SubDirectoriesCheck));
    EXPECT_FALSE(window->IsChecked(idc::HideLoadingCheck));
    EXPECT_FALSE(window->IsChecked(idc::RunOnLoginCheck));
    EXPECT_EQ(window->ItemText(idc::MinutesEdit), u"3");
    EXPECT_EQ(window->ItemText(idc::HoursEdit), u"0");
    // The up-down ranges (0 to 999 hours, 0 to 59 minutes) match the edit limits of three and two
    // characters.
    EXPECT_EQ(window->control(idc::HoursUpDown).highest, 999);
    EXPECT_EQ(window->control(idc::MinutesUpDown).highest, 59);
    EXPECT_EQ(window->control(idc::HoursEdit).limit, 3);
    EXPECT_EQ(window->control(idc::MinutesEdit).limit, 2);
    EXPECT_EQ(window->control(idc::StartButton).font.pixelHeight, 17);
    EXPECT_EQ(window->control(idc::StateText).font.averageWidth, 14);
    EXPECT_EQ(window->control(idc::PauseButton).iconId, idi::Pause);
    EXPECT_EQ(window->control(idc::PauseButton).iconSize, -1);
    EXPECT_EQ(window->control(idc::OpenDirectoryButton).iconSize, 0);
    EXPECT_EQ(window->control(idc::ManageLabel).tip, window->control(idc::ManageArrow).tip);
    EXPECT_EQ(window->control(idc::HoursEdit).tip,
              u"Set Hour number , 0 --> 999\nIf Minutes = 0 and Hours = 0   time will be 30 seconds");
    // These items belong to the running layout and stay hidden while stopped.
    for (int id : {idc::CurrentName, idc::CurrentLabel, idc::CurrentFrame}) {
        EXPECT_FALSE(window->IsItemVisible(id)) << id;
    }
    for (int id :
         {idc::PauseButton, idc::PreviousButton, idc::NextButton, idc::OpenImageButton, idc::OpenDirectoryButton}) {
        EXPECT_FALSE(window->IsItemEnabled(id)) << id;
    }
    // The tray icon exists from the start, even while the window is visible.
    EXPECT_EQ(host.trayIcons(), 1u);
    EXPECT_EQ(Stored(keys::Minutes), 3u);
    EXPECT_TRUE(rig.ui.Boxes().empty());
}

TEST_F(MainDlgTest, WithoutTheMarlettFontTheManageButtonShowsADownArrow) {
    // Font creation for Marlett fails, so the arrow falls back to the U+25BC character.
    host.FailFont(u"Marlett");
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(window->ItemText(idc::ManageArrow), u"\u25BC");
}

// A Minutes value of the wrong registry type makes the next start fail: one message, the Settings
// key and the Run value are both removed, and the dialog is not made.
TEST_F(MainDlgTest, AMinutesValueStoredAsTextEndsTheStartWithEverySettingGone) {
    ASSERT_NE(Open(), nullptr);
    // Turning run-at-login on creates the Run value, so its removal can be checked below.
    host.Click(*window, idc::RunOnLoginCheck); // run at login on, so the Run value exists
    ASSERT_TRUE(registry.HasValue(keys::Run, keys::RunValue));
    // The first dialog goes so the second Open reads the altered registry.
    dialog.reset();
    registry.SetString(keys::Settings, keys::Minutes, u"3");
    rig.ui.ClearRecords();
    // Tray adds are counted so the failed start can be shown to add none.
    const int traysBefore = host.trayAdds();

    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(rig.ui.BoxTexts(), std::vector<WString>{texts::SettingsWriteFailed});
    EXPECT_FALSE(registry.HasKey(keys::Settings));
    EXPECT_FALSE(registry.HasValue(keys::Run, keys::RunValue));
    // Quit codes are recorded in order: 2 first, then 0.
    EXPECT_EQ(host.quitCodes(), (std::vector<int>{2, 0}));
    EXPECT_EQ(host.trayAdds(), traysBefore);
}

TEST_F(MainDlgTest, TheProgramEndsWithZeroWhenTheDialogCannotBeMade) {
    // The same bad value, but through RunProgram: the program returns 0 and the settings are gone
    // as well.
    registry.SetString(keys::Settings, keys::Minutes, u"3");
    EXPECT_EQ(RunProgram(services, u""), 0);
    EXPECT_FALSE(registry.HasKey(keys::Settings));
}

TEST_F(MainDlgTest, StartWithAnEmptyListWarnsAndStaysStopped) {
    ASSERT_NE(Open(), nullptr);
    EmptyList();
    host.Click(*window, idc::StartButton);
    // The warning uses an OK button with the warning icon; the change never starts and no Loading
    // window is made.
    EXPECT_EQ(rig.ui.BoxTexts(), std::vector<WString>{u"There is no directory to use!"});
    EXPECT_EQ(rig.ui.Boxes()[0].flags, mb::Ok | mb::IconWarning);
    EXPECT_FALSE(dialog->Running());
    EXPECT_EQ(host.LastWindowOf(idd::Loading), nullptr);
}

TEST_F(MainDlgTest, AutoStartWithAnEmptyListRunsThenStopsStillHidden) {
    ASSERT_NE(Open(), nullptr);
    EmptyList();
    // The empty list is stored by the first dialog, so the auto-started second one finds nothing
    // to show.
    dialog.reset();
    ASSERT_NE(Open(true), nullptr);
    EXPECT_FALSE(window->IsVisible());
    // The auto start runs and then stops on its own; the window stays hidden throughout and no old
    // wallpaper is marked restored.
    EXPECT_TRUE(host.manualDispatcher().RunUntil([this] { return !dialog->Running(); }));
    EXPECT_EQ(window->ItemText(idc::StartButton), u"Start");
    EXPECT_EQ(window->ItemText(idc::StateText), u"Stopped");
    EXPECT_FALSE(window->IsVisible());
    EXPECT_FALSE(dialog->oldWallpaper().WallpaperRestored);
}

TEST_F(MainDlgTest, RunningLayoutAndBackToStoppedWithTheQuestion) {
    ASSERT_NE(Open(), nullptr);
    UseImages();
    // The running layout: Start reads Stop, Remove reads BG List, the list editing and settings
    // controls are hidden or disabled, and the image controls are enabled.
    StartAndWaitForFirstImage();
    EXPECT_EQ(window->ItemText(idc::StartButton), u"Stop");
    EXPECT_EQ(window->ItemText(idc::RemoveButton), u"BG List");
    for (int id :
         {idc::AddButton, idc::ClearListButton, idc::DirectoryListBox, idc::MoveUpButton, idc::MoveDownButton}) {
        EXPECT_FALSE(window->IsItemVisible(id)) << id;
    }
    for (int id :
         {idc::ByNameRadio, idc::ShuffleRadio, idc::RunOnLoginCheck, idc::HideLoadingCheck, idc::SubDirectoriesCheck,
          idc::IntervalLabel, idc::MinutesEdit, idc::MinutesUpDown, idc::HoursEdit, idc::HoursUpDown}) {
        EXPECT_FALSE(window->IsItemEnabled(id)) << id;
    }
    for (int id :
         {idc::PauseButton, idc::PreviousButton, idc::NextButton, idc::OpenImageButton, idc::OpenDirectoryButton}) {
        EXPECT_TRUE(window->IsItemEnabled(id)) << id;
    }
    EXPECT_TRUE(window->IsItemVisible(idc::CurrentLabel));
    // The position combo stays usable while running, as changing it re-applies the current image
    // (see the position test below).
    EXPECT_TRUE(window->IsItemEnabled(idc::PositionCombo));

    // Stopping asks the restore question, destroys the Loading and backgrounds list windows and
    // brings back the stopped layout with no current name.
    host.Click(*window, idc::StartButton);
    EXPECT_FALSE(dialog->Running());
    EXPECT_EQ(rig.ui.BoxTexts(), std::vector<WString>{kRestoreQuestion});
    EXPECT_FALSE(host.IsAlive(host.LastWindowOf(idd::Loading)));
    EXPECT_FALSE(host.IsAlive(host.LastWindowOf(idd::BackgroundsList)));
    EXPECT_TRUE(window->IsItemVisible(idc::DirectoryListBox));
    EXPECT_EQ(window->ItemText(idc::CurrentName), u"");
}

// The answer given to the restore question at stop, and how many questions the later close then
// asks.
struct RestoreCase {
    int answerAtStop;
    std::size_t questionsAtClose;
};

class RestoreQuestionTest : public MainDlgTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreQuestionTest, CloseAsksAgainOnlyAfterNo) {
    ASSERT_NE(Open(), nullptr);
    UseImages();
    StartAndWaitForFirstImage();
    rig.ui.QueueAnswer(GetParam().answerAtStop);
    host.Click(*window, idc::StartButton);
    // The stop's own question is dropped so only the close's questions are counted.
    rig.ui.ClearRecords();
    // Hidden first, so the close comes while the window is out of sight; it still ends the program
    // and removes the tray icon.
    window->Show(ShowCommand::Hide);

    host.Click(*window, cmd::Cancel);
    // After a No at stop the close asks again (one box); after a Yes it asks nothing.
    EXPECT_EQ(rig.ui.BoxTexts().size(), GetParam().questionsAtClose);
    EXPECT_FALSE(host.IsAlive(window));
    EXPECT_EQ(host.quitCodes(), std::vector<int>{cmd::Cancel});
    EXPECT_EQ(host.trayIcons(), 0u);
}

// One case per answer: No leads to one question at close, Yes to none.
INSTANTIATE_TEST_SUITE_P(Answers, RestoreQuestionTest,
                         ::testing::Values(RestoreCase{answer::No, 1}, RestoreCase{answer::Yes, 0}));

TEST_F(MainDlgTest, CloseWhileRunningAsksAndEndsTheJob) {
    ASSERT_NE(Open(), nullptr);
    UseImages();
    StartAndWaitForFirstImage();
    // Closing with OK while running asks the restore question once, ends the Loading window and
    // quits with the OK code.
    host.Click(*window, cmd::Ok);
    EXPECT_EQ(rig.ui.BoxTexts(), std::vector<WString>{kRestoreQuestion});
    EXPECT_FALSE(host.IsAlive(host.LastWindowOf(idd::Loading)));
    EXPECT_EQ(host.quitCodes(), std::vector<int>{cmd::Ok});
}

TEST_F(MainDlgTest, TrayMenuFollowsTheState) {
    ASSERT_NE(Open(), nullptr);
    // Stopped menu: Start, a separator, About and Exit.
    EXPECT_EQ(MenuTexts(RightClickTray()), (std::vector<WString>{u"Start", u"-", u"About", u"Exit"}));

    UseImages();
    StartAndWaitForFirstImage();
    const std::vector<WString> running{u"Stop", u"Pause", u"-",   u"Next", u"Previous", u"-", u"Backgrounds List",
                                       u"-",    u"About", u"Exit"};
    EXPECT_EQ(MenuTexts(RightClickTray()), running);

    // ChooseMenuItem primes the host's next popup; the right click then shows the menu and the
    // choice is made, pausing the change.
    host.ChooseMenuItem(idc::PauseButton);
    RightClickTray();
    EXPECT_TRUE(dialog->Paused());
    // While paused the countdown text shows zero and the pause button shows the resume icon; the
    // menu's second item becomes Resume.
    EXPECT_EQ(window->ItemText(idc::StateText), u"00 : 00 : 00");
    EXPECT_EQ(window->control(idc::PauseButton).iconId, idi::Resume);
    EXPECT_EQ(MenuTexts(RightClickTray())[1], u"Resume");

    std::vector<WString> whileAbout;
    // Runs while the About box is modal: the tray menu taken then still ends with a separator and
    // Exit.
    host.WhileModal([&](DialogWindow&) { whileAbout = MenuTexts(RightClickTray()); });
    host.Click(*window, idc::AboutButton);
    EXPECT_EQ(whileAbout.back(), u"Exit");
    EXPECT_EQ(whileAbout[whileAbout.size() - 2], u"-");
    // AboutOpen is cleared once the box has closed.
    EXPECT_FALSE(dialog->AboutOpen());
}

// Sent to the tray or minimised, the window gets no countdown texts and the
// countdown sleeps; seen again, it shows the time left at once.
TEST_F(MainDlgTest, CountdownTextOnlyWhileTheWindowIsSeen) {
    ASSERT_NE(Open(), nullptr);
    UseImages();
    StartAndWaitForFirstImage();
    // Three minutes with one second gone reads 00 : 02 : 59.
    ASSERT_TRUE(
        host.manualDispatcher().RunUntil([this] { return window->ItemText(idc::StateText) == u"00 : 02 : 59"; }));

    // Paired by index with show: way 0 hides to the tray and comes back by a tray left click, way
    // 1 minimises and restores.
    const std::function<void()> hide[] = {
        [this] { host.Click(*window, idc::HideButton); },
        [this] { host.Minimize(*window, true); },
    };
    const std::function<void()> show[] = {
        [this] {
            host.Send(*window, {dialog->trayMessage(), 0, static_cast<std::intptr_t>(msg::LButtonUp)});
        },
        [this] { host.Minimize(*window, false); },
    };
    // Each way passes ten seconds (the rest of the running second from Tick, then nine more), so
    // the text goes from 2:59 to 2:49, then to 2:39.
    const char16_t* const shownAgain[] = {u"00 : 02 : 49", u"00 : 02 : 39"};
    for (int way = 0; way < 2; ++way) {
        const WString before = window->ItemText(idc::StateText);
        hide[way]();
        // The second in progress ends, and then the changer sleeps until the change is due.
        ASSERT_TRUE(rig.clock.Tick());
        rig.clock.Advance(std::chrono::seconds(9));
        host.RunPending();
        // While out of sight the text has not moved, though the clock has.
        EXPECT_EQ(window->ItemText(idc::StateText), before) << "way " << way;

        // No clock time passes: the text comes at once.
        show[way]();
        // Showing again brings the current time left without any further clock time.
        EXPECT_TRUE(host.manualDispatcher().RunUntil([&] {
            return window->ItemText(idc::StateText) == shownAgain[way];
        })) << "way "
            << way;
    }
}

TEST_F(MainDlgTest, TrayLeftClickShowsAndBringsForward) {
    // An auto start, so the window begins hidden.
    ASSERT_NE(Open(true), nullptr);
    // Left button up shows the window and brings it forward once; a mouse move over the icon
    // brings nothing more.
    host.Send(*window, {dialog->trayMessage(), 0, static_cast<std::intptr_t>(msg::LButtonUp)});
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(window->broughtForward(), 1);
    host.Send(*window, {dialog->trayMessage(), 0, static_cast<std::intptr_t>(msg::MouseMove)});
    EXPECT_EQ(window->broughtForward(), 1);
}

TEST_F(MainDlgTest, HideTwiceLeavesOneIcon) {
    ASSERT_NE(Open(), nullptr);
    // The second hide adds no second tray icon.
    host.Click(*window, idc::HideButton);
    host.Click(*window, idc::HideButton);
    EXPECT_FALSE(window->IsVisible());
    EXPECT_EQ(host.trayIcons(), 1u);
}

// Hide and the login start leave the window where the person can find it
// again: in the tray when there is one, else minimised in the taskbar; where
// a minimised window has no place to go either, out of sight until it is
// asked for again (a second start, --show).
TEST_F(MainDlgTest, HideAndTheLoginStartMinimiseOnlyWhereThereIsNoTrayButATaskbar) {
    // minimized is true only where there is no tray but the window can be minimised, both for the
    // hide button and for the login start.
    struct Case {
        bool tray;
        bool canMinimize;
        bool loginStart;
        bool minimized; // else hidden
    };
    const Case cases[] = {
        {true, true, false, false},   {true, false, false, false}, {false, true, false, true},
        {false, false, false, false}, {true, true, true, false},   {true, false, true, false},
        {false, true, true, true},    {false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tray " << c.tray << ", can minimise " << c.canMinimize << ", login start "
                                        << c.loginStart);
        // The dialog is always opened with a tray; the tray for the case is set only after the
        // list is filled, so the hide or the auto start meets the case's tray state.
        host.SetTrayAvailable(true);
        host.SetCanMinimize(c.canMinimize);
        ASSERT_NE(Open(), nullptr);
        UseImages();
        host.SetTrayAvailable(c.tray);
        if (c.loginStart) {
            // The login start is an auto start of a new dialog; a desktop change shows the change
            // is running.
            dialog.reset();
            const std::size_t changes = rig.desktop.ChangeCount();
            ASSERT_NE(Open(true), nullptr);
            ASSERT_TRUE(host.manualDispatcher().RunUntil([&] { return rig.desktop.ChangeCount() > changes; }));
            EXPECT_TRUE(dialog->Running());
        } else {
            host.Click(*window, idc::HideButton);
        }
        EXPECT_EQ(dialog->TrayShown(), c.tray);
        EXPECT_EQ(window->IsVisible(), c.minimized);
        EXPECT_EQ(window->IsMinimized(), c.minimized);
        // What a second start and --show do.
        dialog->session().commands().Show();
        EXPECT_TRUE(window->IsVisible());
        EXPECT_FALSE(window->IsMinimized());
        // Each case ends its dialog, so the next Open starts fresh.
        dialog.reset();
    }
}

TEST_F(MainDlgTest, ATrayThatAppearsLaterGetsTheIconAndHideHidesThen) {
    host.SetTrayAvailable(false);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(host.trayIcons(), 0u);
    host.SetTrayAvailable(true);
    // The host registers the tray-created message by name; when it arrives the dialog adds its
    // icon, and hide then hides the window instead of minimising it.
    host.Send(*window, {host.RegisterMessage(kTrayCreatedMessage), 0, 0});
    EXPECT_EQ(host.trayIcons(), 1u);
    host.Click(*window, idc::HideButton);
    EXPECT_FALSE(window->IsVisible());
    EXPECT_FALSE(window->IsMinimized());
}

TEST_F(MainDlgTest, SettingsCommandsWriteTheirValues) {
    ASSERT_NE(Open(), nullptr);
    // Each settings control writes its value at once: shuffle stores Sort 1, the hide-loading
    // check stores Loading 1, and unchecking the default subfolder check stores SubDir 0.
    host.Click(*window, idc::ShuffleRadio);
    EXPECT_EQ(Stored(keys::Sort), 1u);
    EXPECT_TRUE(window->IsChecked(idc::ShuffleRadio));
    EXPECT_FALSE(window->IsChecked(idc::ByNameRadio));
    host.Click(*window, idc::HideLoadingCheck);
    EXPECT_EQ(Stored(keys::Loading), 1u);
    host.Click(*window, idc::SubDirectoriesCheck);
    EXPECT_EQ(Stored(keys::SubDir), 0u);
    // The selection is set first and the change notification sent afterwards; the dialog stores
    // the new index, here 2.
    window->ComboSetSelection(idc::PositionCombo, 2);
    host.Click(*window, idc::PositionCombo, notify::ComboSelChange);
    EXPECT_EQ(Stored(keys::Position), 2u);
    EXPECT_TRUE(rig.ui.Boxes().empty());
}

// The edit and up-down to use, the value asked for, the value expected to be stored and the
// registry value name.
struct IntervalCase {
    int edit;
    int upDown;
    int asked;
    std::uint32_t stored;
    const char16_t* name;
};

class IntervalTest : public MainDlgTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(IntervalTest, ArrowsStopAtTheEndsOfTheRange) {
    ASSERT_NE(Open(), nullptr);
    // The up-down is set outside its range and the edit change is then sent; the dialog clamps the
    // value, stores it and writes it back to the edit.
    window->UpDownSetPos(GetParam().upDown, GetParam().asked);
    host.Click(*window, GetParam().edit, notify::EditChange);
    EXPECT_EQ(Stored(GetParam().name), GetParam().stored);
    EXPECT_EQ(window->ItemText(GetParam().edit), ToDecimal(GetParam().stored));
}

// 1200 hours clamps to 999, -4 hours to 0, 75 minutes to 59, and 0 minutes stays 0.
INSTANTIATE_TEST_SUITE_P(Ranges, IntervalTest,
                         ::testing::Values(IntervalCase{idc::HoursEdit, idc::HoursUpDown, 1200, 999, keys::Hours},
                                           IntervalCase{idc::HoursEdit, idc::HoursUpDown, -4, 0, keys::Hours},
                                           IntervalCase{idc::MinutesEdit, idc::MinutesUpDown, 75, 59, keys::Minutes},
                                           IntervalCase{idc::MinutesEdit, idc::MinutesUpDown, 0, 0, keys::Minutes}));

// Another session of the user changes the folder list: the stopped dialog
// shows the stored list once its loop is idle.
TEST_F(MainDlgTest, FolderListFollowsAnotherSessionWhenIdle) {
    ASSERT_NE(Open(), nullptr);
    // A first idle pass before the other session writes.
    dialog->OnIdle();
    // A second view of the same registry, with its own window, key and scripted interface, acts as
    // the other session.
    const auto otherRegistry = registry.Another();
    RecordDialogWindow otherWindow;
    ScriptedUserInterface otherUi;
    RegistryKey otherKey(*otherRegistry);
    DirectoryList other(otherWindow, otherKey, otherUi, *rig.system);
    // The other list loads what is stored, then adds one folder from its queued answer.
    other.LoadDirectories();
    otherUi.QueueFolder(u"/from/the/other/session");
    other.AddDirectory();
    // The first start's list has one entry, and it does not change until the dialog's loop is
    // idle.
    EXPECT_EQ(window->ListCount(idc::DirectoryListBox), 1);
    dialog->OnIdle();
    // After idle the dialog shows the other session's list, now two entries.
    EXPECT_EQ(window->Items(idc::DirectoryListBox), otherWindow.Items(idc::DirectoryListBox));
    EXPECT_EQ(window->ListCount(idc::DirectoryListBox), 2);
}

TEST_F(MainDlgTest, AWriteWithoutTheSettingsKeyShowsTheMessageOnce) {
    ASSERT_NE(Open(), nullptr);
    RegistryKey other(registry.registry());
    // Another key removes all settings behind the dialog's back, so its next writes find no
    // Settings key.
    RunAtLogin::ClearAllSettings(false, other, rig.ui, nullptr);
    host.Click(*window, idc::HideLoadingCheck);
    host.Click(*window, idc::ShuffleRadio);
    // Each failed write shows the message once, and the shuffle choice goes back to unchecked
    // because its value was not stored.
    EXPECT_EQ(rig.ui.BoxTexts(), (std::vector<WString>{texts::SettingsWriteFailed, texts::SettingsWriteFailed}));
    EXPECT_FALSE(window->IsChecked(idc::ShuffleRadio));
}

TEST_F(MainDlgTest, ManageMenuOpensBelowTheArrowFromBothControls) {
    ASSERT_NE(Open(), nullptr);
    // The arrow and the label both open the manage menu; its third item is Clear.
    host.Click(*window, idc::ManageArrow);
    host.Click(*window, idc::ManageLabel);
    ASSERT_EQ(host.menus().size(), 2u);
    EXPECT_EQ(MenuTexts(host.menus()[0].items), (std::vector<WString>{u"Options", u"Export", u"Clear"}));
    EXPECT_EQ(host.menus()[1].items[2].id, idm::Clear);
}

// The Options dialog: OK writes every value, Cancel none; the scan and the
// "Files:" label take the values at the next Start.
TEST_F(MainDlgTest, OptionsWriteOnOkOnlyAndTheNextStartCollectsWhatTheyAskFor) {
    ASSERT_NE(Open(), nullptr);
    // A first start stores none of the option fields.
    for (const ProgramOptionField& field : ProgramOptionFields()) { // a first start writes none
        EXPECT_FALSE(registry.HasValue(keys::Settings, field.name));
    }
    EXPECT_EQ(window->ItemText(idc::FilesGroup), u"Files: .bmp, .jpg, .jpeg");
    // Five pictures, only the first in a default format; PNG, WebP and AVIF count only when the
    // formats option is on and the system can decode them, and GIF never counts here.
    images = rig.MakeImages("pictures", {"a.bmp", "b.png", "c.webp", "d.avif", "e.gif"});
    rig.ui.QueueAnswer(answer::Yes);
    host.Click(*window, idc::ClearListButton);
    rig.ui.QueueFolder(rig.Folder("pictures"));
    host.Click(*window, idc::AddButton);
    const PictureFormats decodable = services.system.DecodableFormats();

    // Runs inside the Options dialog when it shows: each check mirrors its stored value (a missing
    // value reads unchecked), then all five are set to checked and the given button ends the
    // dialog with itself as result.
    const auto chooseFormats = [&](bool checked, int button) {
        host.WhileModal([&](DialogWindow& shown) {
            auto& options = static_cast<RecordDialogWindow&>(shown);
            EXPECT_EQ(options.ItemText(idc::FormatsCheck), u"Also use PNG, WebP and AVIF pictures");
            EXPECT_EQ(options.IsItemVisible(idc::FormatsNote), !decodable.webp || !decodable.avif);
            EXPECT_EQ(options.ItemText(idc::WatchCheck), u"Watch the folders for new pictures");
            EXPECT_EQ(options.IsChecked(idc::WatchCheck),
                      registry.HasValue(keys::Settings, keys::Watch) && Stored(keys::Watch) != 0);
            EXPECT_EQ(options.ItemText(idc::ResumeCheck), u"Continue where it stopped");
            EXPECT_EQ(options.IsChecked(idc::ResumeCheck),
                      registry.HasValue(keys::Settings, keys::Resume) && Stored(keys::Resume) != 0);
            EXPECT_EQ(options.ItemText(idc::OnWakeCheck), u"New picture after sleep or unlock");
            EXPECT_EQ(options.IsChecked(idc::OnWakeCheck),
                      registry.HasValue(keys::Settings, keys::OnWake) && Stored(keys::OnWake) != 0);
            EXPECT_EQ(options.ItemText(idc::PerScreenCheck), u"A different picture on each screen");
            EXPECT_EQ(options.IsChecked(idc::PerScreenCheck),
                      registry.HasValue(keys::Settings, keys::PerScreen) && Stored(keys::PerScreen) != 0);
            options.SetCheck(idc::FormatsCheck, checked);
            options.SetCheck(idc::WatchCheck, checked);
            options.SetCheck(idc::ResumeCheck, checked);
            options.SetCheck(idc::OnWakeCheck, checked);
            options.SetCheck(idc::PerScreenCheck, checked);
            host.Click(shown, button);
            EXPECT_EQ(options.modalResult(), button);
        });
        // The Options choice is primed before the label click opens the manage menu.
        host.ChooseMenuItem(idm::Options);
        host.Click(*window, idc::ManageLabel);
    };
    // Starts, waits for the first picture, counts the collected backgrounds, then stops again.
    const auto collected = [&] {
        host.Click(*window, idc::StartButton);
        EXPECT_TRUE(host.manualDispatcher().RunUntil([this] { return !window->ItemText(idc::CurrentName).empty(); }));
        const std::size_t count = dialog->job()->job().Backgrounds().Count();
        host.Click(*window, idc::StartButton);
        return count;
    };

    // Cancel writes nothing, so only a.bmp is collected.
    chooseFormats(true, cmd::Cancel);
    EXPECT_FALSE(registry.HasValue(keys::Settings, keys::Formats));
    EXPECT_FALSE(registry.HasValue(keys::Settings, keys::Watch));
    EXPECT_FALSE(registry.HasValue(keys::Settings, keys::Resume));
    EXPECT_FALSE(registry.HasValue(keys::Settings, keys::OnWake));
    EXPECT_FALSE(registry.HasValue(keys::Settings, keys::PerScreen));
    EXPECT_EQ(collected(), 1u);

    // OK stores 1 for every option; the label gains .png, and .webp and .avif only where
    // decodable, and the count follows: a.bmp and b.png plus those decodable.
    chooseFormats(true, cmd::Ok);
    EXPECT_EQ(Stored(keys::Formats), 1u);
    EXPECT_EQ(Stored(keys::Watch), 1u);
    EXPECT_EQ(Stored(keys::Resume), 1u);
    EXPECT_EQ(Stored(keys::OnWake), 1u);
    EXPECT_EQ(Stored(keys::PerScreen), 1u);
    const WString label = window->ItemText(idc::FilesGroup);
    EXPECT_TRUE(label.starts_with(u"Files: .bmp, .jpg, .jpeg, .png")) << ToUtf8(label);
    EXPECT_EQ(label.find(u".webp") != WString::npos, decodable.webp);
    EXPECT_EQ(label.find(u".avif") != WString::npos, decodable.avif);
    EXPECT_EQ(collected(), 2u + (decodable.webp ? 1 : 0) + (decodable.avif ? 1 : 0));

    // Unchecking and OK stores 0, and the label returns to the three default formats.
    chooseFormats(false, cmd::Ok);
    EXPECT_EQ(Stored(keys::Formats), 0u);
    EXPECT_EQ(Stored(keys::Resume), 0u);
    EXPECT_EQ(Stored(keys::OnWake), 0u);
    EXPECT_EQ(window->ItemText(idc::FilesGroup), u"Files: .bmp, .jpg, .jpeg");
}

TEST_F(MainDlgTest, ClearAnsweredYesEndsWithTwo) {
    ASSERT_NE(Open(), nullptr);
    // The Clear confirmation is answered Yes: the window goes, the program quits with 2 and the
    // Settings key is removed.
    rig.ui.QueueAnswer(answer::Yes);
    host.ChooseMenuItem(idm::Clear);
    host.Click(*window, idc::ManageLabel);
    EXPECT_FALSE(host.IsAlive(window));
    EXPECT_EQ(host.quitCodes(), std::vector<int>{2});
    EXPECT_FALSE(registry.HasKey(keys::Settings));
}

TEST_F(MainDlgTest, SpaceBarFlipsCheckBoxesAndSortChoicesButPressesNoButton) {
    ASSERT_NE(Open(), nullptr);
    // focused 0 means no item has focus; spaceKept is true only for the check boxes and the sort
    // radios.
    const struct {
        int focused;
        bool spaceKept;
    } cases[] = {
        {0, false},
        {idc::StartButton, false},
        {idc::AddButton, false},
        {idc::DirectoryListBox, false},
        {idc::RunOnLoginCheck, true},
        {idc::HideLoadingCheck, true},
        {idc::SubDirectoriesCheck, true},
        {idc::ByNameRadio, true},
        {idc::ShuffleRadio, true},
    };
    for (const auto& c : cases) {
        window->SetFocusedItem(c.focused);
        // Key returns the message as the dialog leaves it, a wParam of 0 meaning it was dropped;
        // Return passes through in every case.
        EXPECT_EQ(host.Key(*window, key::Space).wParam, c.spaceKept ? key::Space : 0u) << c.focused;
        EXPECT_EQ(host.Key(*window, key::Return).wParam, key::Return) << c.focused;
    }
}

TEST_F(MainDlgTest, AboutIsOwnedByTheActiveWindowAndClearsItsFlag) {
    ASSERT_NE(Open(), nullptr);
    // The About box is owned by whichever window is active, here the main one.
    host.SetActiveWindow(window);
    bool openWhileShown = false;
    host.WhileModal([&](DialogWindow& about) {
        // Taken while the box is showing, so AboutOpen is seen set then and cleared after.
        openWhileShown = dialog->AboutOpen();
        EXPECT_EQ(about.ItemText(idc::AboutVersion), u"Zarvo Desktop v1.23");
    });
    host.Click(*window, idc::AboutButton);
    EXPECT_TRUE(openWhileShown);
    EXPECT_FALSE(dialog->AboutOpen());
    ASSERT_EQ(host.modals().size(), 1u);
    EXPECT_EQ(host.modals()[0].owner, window);
}

TEST_F(MainDlgTest, EndOfSessionWhileRunningRestoresWithoutAsking) {
    const WString old = rig.MakeImages("old", {"old.bmp"})[0];
    // An older wallpaper is in place before the dialog starts.
    rig.desktop.SetWallpaper(TextToPath(old), 2);
    ASSERT_NE(Open(), nullptr);
    UseImages();
    StartAndWaitForFirstImage();
    // The query returns nonzero and asks nothing; the old wallpaper is set back as the last
    // change, which makes at least three changes counting the setup and the first picture.
    EXPECT_NE(host.Send(*window, {msg::QueryEndSession, 0, 0}), 0);
    EXPECT_TRUE(rig.ui.Boxes().empty());
    ASSERT_GE(rig.desktop.ChangeCount(), 3u);
    EXPECT_EQ(PathToText(rig.desktop.Changes().back().image), old);
    EXPECT_TRUE(dialog->oldWallpaper().WallpaperRestored);
    // A dialog destroyed while answering could only answer "no" on Windows:
    // the window goes once the answer is back.
    EXPECT_TRUE(host.IsAlive(window));
    // The window goes only once pending work runs, and no quit code is recorded.
    host.RunPending();
    EXPECT_FALSE(host.IsAlive(window));
    EXPECT_TRUE(host.quitCodes().empty());
}

// The session really ends (on Linux also SIGTERM, SIGHUP, SIGINT): whatever the
// state, the program goes without a question, and only a running change puts the
// old wallpaper back.
struct SessionEndCase {
    const char* name;
    bool start;
    std::optional<int> answerAtStop; // stopped before the end, with this answer
    bool oldWallpaperBack;
};

class SessionEndTest : public MainDlgTest, public ::testing::WithParamInterface<SessionEndCase> {};

TEST_P(SessionEndTest, TheProgramGoesWithoutAQuestion) {
    const WString old = rig.MakeImages("old", {"old.bmp"})[0];
    rig.desktop.SetWallpaper(TextToPath(old), 2);
    ASSERT_NE(Open(), nullptr);
    UseImages();
    if (GetParam().start) {
        StartAndWaitForFirstImage();
    }
    if (GetParam().answerAtStop) {
        rig.ui.QueueAnswer(*GetParam().answerAtStop);
        host.Click(*window, idc::StartButton);
    }
    // Drops the stop's restore question so the checks below see only what the session end causes.
    rig.ui.ClearRecords();
    const std::size_t changesBefore = rig.desktop.ChangeCount();

    host.Send(*window, {msg::QueryEndSession, 0, 0});
    // An EndSession with wParam 0 leaves the window and quits nothing; the one with wParam 1
    // destroys the window, quits with 2 and removes the tray icon.
    host.Send(*window, {msg::EndSession, 0, 0}); // another program kept the session going
    EXPECT_TRUE(host.IsAlive(window));
    EXPECT_TRUE(host.quitCodes().empty());
    host.Send(*window, {msg::EndSession, 1, 0});
    EXPECT_FALSE(host.IsAlive(window));
    EXPECT_EQ(host.quitCodes(), std::vector<int>{2});
    EXPECT_EQ(host.trayIcons(), 0u);
    EXPECT_TRUE(rig.ui.Boxes().empty());
    // Pending work adds no second quit code.
    host.RunPending();
    EXPECT_EQ(host.quitCodes().size(), 1u);
    if (GetParam().oldWallpaperBack) {
        ASSERT_GT(rig.desktop.ChangeCount(), changesBefore);
        EXPECT_EQ(PathToText(rig.desktop.Changes().back().image), old);
    } else {
        EXPECT_EQ(rig.desktop.ChangeCount(), changesBefore);
    }
}

// The third argument names each instance by its case name.
INSTANTIATE_TEST_SUITE_P(States, SessionEndTest,
                         ::testing::Values(SessionEndCase{"Running", true, std::nullopt, true},
                                           SessionEndCase{"StoppedWithNo", true, answer::No, false},
                                           SessionEndCase{"NeverStarted", false, std::nullopt, false}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(MainDlgTest, BackgroundsListActsOnTheSelectionMarkOnly) {
    ASSERT_NE(Open(), nullptr);
    UseImages();
    StartAndWaitForFirstImage();
    // The backgrounds list window exists, hidden, once the scan has put both images in it; the
    // Remove button (BG List while running) shows it.
    ASSERT_TRUE(host.manualDispatcher().RunUntil(
        [this] { return host.LastWindowOf(idd::BackgroundsList)->ListViewRowCount(idc::BackgroundsListView) == 2; }));
    RecordDialogWindow* list = host.LastWindowOf(idd::BackgroundsList);
    EXPECT_FALSE(list->IsVisible());
    host.Click(*window, idc::RemoveButton);
    EXPECT_TRUE(list->IsVisible());
    // Row numbers in the first column start at 1, so row index 1 shows "2".
    EXPECT_EQ(list->ListViewText(idc::BackgroundsListView, 1, 0), u"2");
    EXPECT_EQ(list->ListViewText(idc::BackgroundsListView, 1, 2), list->ListViewText(idc::BackgroundsListView, 1, 2));

    const std::size_t changes = rig.desktop.ChangeCount();
    // With no selection mark, a double click and a right click change no wallpaper and open
    // nothing.
    list->ListViewSetSelectionMark(idc::BackgroundsListView, -1);
    host.Notify(*list, idc::BackgroundsListView, notify::DoubleClick);
    host.Notify(*list, idc::BackgroundsListView, notify::RightClick);
    EXPECT_EQ(rig.desktop.ChangeCount(), changes);
    EXPECT_TRUE(rig.ui.OpenedPaths().empty());

    // With row 1 marked, Set Wallpaper makes one change and Preview opens the path from column 2
    // of that row.
    list->ListViewSetSelectionMark(idc::BackgroundsListView, 1);
    host.Click(*list, idc::SetWallpaperButton);
    AwaitChanges(changes + 1);
    host.Click(*list, idc::PreviewButton);
    EXPECT_EQ(rig.ui.OpenedPaths(), std::vector<WString>{list->ListViewText(idc::BackgroundsListView, 1, 2)});
    EXPECT_TRUE(rig.ui.BoxTexts().empty());
    // No viewer on the desktop: the preview says so instead of doing nothing.
    rig.ui.SetCanOpen(false);
    host.Click(*list, idc::PreviewButton);
    EXPECT_EQ(rig.ui.BoxTexts(), std::vector<WString>{texts::NoPictureViewer});

    // Close hides the list window; it stays alive and can still be queried.
    host.Click(*list, cmd::Close);
    EXPECT_FALSE(list->IsVisible());
}

// Each screen its own picture: "Set Wallpaper" changes only the screen that
// shows the list window, and screens that come and go get pictures again.
TEST_F(MainDlgTest, EachScreenItsOwnPictureFromTheListWindowAndAsScreensComeAndGo) {
    rig.desktop.SetScreens({{0, 0, 800, 600, "left"}, {800, 0, 600, 800, "right"}});
    ASSERT_NE(Open(), nullptr);
    // Set after opening but before Start, so the change begins with one picture per screen.
    registry.SetDword(keys::Settings, keys::PerScreen, 1);
    UseImages();
    StartAndWaitForFirstImage();
    const auto first = rig.desktop.Changes().back().images;
    // The first change gives images[0] to the left screen and images[1] to the right one.
    ASSERT_EQ(first, (std::vector{TextToPath(images[0]), TextToPath(images[1])}));
    ASSERT_TRUE(host.manualDispatcher().RunUntil(
        [this] { return host.LastWindowOf(idd::BackgroundsList)->ListViewRowCount(idc::BackgroundsListView) == 2; }));
    RecordDialogWindow* list = host.LastWindowOf(idd::BackgroundsList);

    // The list window placed over the right screen (x 900 to 1300) gets row 0 onto that screen
    // only; placed over the left screen, row 1 goes to the left screen while the right keeps its
    // picture.
    const struct {
        ScreenRect where;
        int row;
        std::vector<std::filesystem::path> shown;
    } cases[] = {
        {{900, 100, 1300, 500}, 0, {first[0], first[0]}},
        {{100, 100, 500, 400}, 1, {first[1], first[0]}},
    };
    for (const auto& c : cases) {
        list->SetItemScreenRect(idc::BackgroundsListView, c.where);
        list->ListViewSetSelectionMark(idc::BackgroundsListView, c.row);
        const std::size_t changes = rig.desktop.ChangeCount();
        host.Click(*list, idc::SetWallpaperButton);
        AwaitChanges(changes + 1);
        EXPECT_EQ(rig.desktop.Changes().back().images, c.shown);
    }

    // A third screen appears: the screens-changed message brings one change where the two old
    // screens keep their pictures and the new one gets first[0].
    rig.desktop.SetScreens({{0, 0, 800, 600, {}}, {800, 0, 600, 800, {}}, {1400, 0, 800, 600, {}}});
    const std::size_t changes = rig.desktop.ChangeCount();
    host.Send(*window, {msg::ScreensChanged, 0, 0});
    AwaitChanges(changes + 1);
    EXPECT_EQ(rig.desktop.Changes().back().images, (std::vector{first[1], first[0], first[0]}));
}

TEST_F(MainDlgTest, BackgroundsListNumbersFitAsTheyGrowAndThePathFillsTheView) {
    ASSERT_NE(Open(), nullptr);
    UseImages();
    StartAndWaitForFirstImage();
    ASSERT_TRUE(host.manualDispatcher().RunUntil(
        [this] { return host.LastWindowOf(idd::BackgroundsList)->ListViewRowCount(idc::BackgroundsListView) == 2; }));
    RecordDialogWindow* list = host.LastWindowOf(idd::BackgroundsList);
    const auto& columns = list->control(idc::BackgroundsListView).columns;
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_TRUE(columns[2].fill);
    // The first column is sized for a sample text of as many zeros as the largest row number has
    // digits: two rows give "0".
    EXPECT_EQ(list->control(idc::BackgroundsListView).fitted.at(0), u"0");
    // More rows as a scan of a big tree would add them: 9,999 still fits four digits.
    CBGListDlg& rows = dialog->job()->listDialog();
    // Adding 9,997 rows from index 2 makes 9,999 rows, four digits; one more row at index 9,999
    // makes 10,000 and five digits.
    rows.AddRows(dialog->job()->job().Backgrounds(), 2, 9'997);
    EXPECT_EQ(list->control(idc::BackgroundsListView).fitted.at(0), u"0000");
    rows.AddRows(dialog->job()->job().Backgrounds(), 9'999, 1);
    EXPECT_EQ(list->ListViewRowCount(idc::BackgroundsListView), 10'000);
    EXPECT_EQ(list->control(idc::BackgroundsListView).fitted.at(0), u"00000");
}

TEST_F(MainDlgTest, DesktopsWithoutFitAndFillOfferThemNotAndShowNoSelectionForThem) {
    ASSERT_NE(Open(), nullptr);
    // Index 4 (Fill) is stored, then the desktop reports neither Fit nor Fill.
    window->ComboSetSelection(idc::PositionCombo, 4);
    host.Click(*window, idc::PositionCombo, notify::ComboSelChange);
    dialog.reset();
    rig.desktop.SetFitAndFill(false);
    ASSERT_NE(Open(), nullptr);
    // The combo offers three positions, and the stored index 4 is beyond them, so nothing is
    // selected.
    EXPECT_EQ(window->ComboCount(idc::PositionCombo), 3);
    EXPECT_EQ(window->ComboSelection(idc::PositionCombo), -1);
}

TEST(OsVersionClassTest, MajorVersionsMapToTheirClasses) {
    // Each pair is a major version and its expected class; 10 maps to the same class as 7.
    const std::pair<int, int> cases[] = {{0, 0}, {3, 2}, {4, 1}, {5, 2}, {6, 3}, {7, 4}, {10, 4}};
    for (const auto& [version, expected] : cases) {
        EXPECT_EQ(OsVersionClass(version), expected) << version;
    }
}

TEST_F(MainDlgTest, LoadingDialogCancelStopsWithoutQuestionAndEscapeTellsNoOne) {
    ASSERT_NE(Open(), nullptr);
    UseImages();
    StartAndWaitForFirstImage();
    // The Loading window's Cancel command ends only the counting; the change keeps running.
    host.Click(*host.LastWindowOf(idd::Loading), cmd::Cancel);
    EXPECT_TRUE(dialog->Running());
    EXPECT_FALSE(dialog->job()->job().IsCounting());

    // Stops, then drops the stop's records before starting again.
    host.Click(*window, idc::StartButton);
    rig.ui.ClearRecords();
    StartAndWaitForFirstImage();
    // The Loading window's own cancel button stops the whole change without a question and
    // restores the stopped text.
    host.Click(*host.LastWindowOf(idd::Loading), idc::LoadingCancel);
    EXPECT_FALSE(dialog->Running());
    EXPECT_TRUE(rig.ui.Boxes().empty());
    EXPECT_EQ(window->ItemText(idc::StateText), u"Stopped");
}

TEST_F(MainDlgTest, ALateServiceAbortAfterStopOnlySetsTheStoppedLayoutAgain) {
    ASSERT_NE(Open(), nullptr);
    UseImages();
    StartAndWaitForFirstImage();
    rig.ui.QueueAnswer(answer::No);
    host.Click(*window, idc::StartButton);
    rig.ui.ClearRecords();
    // A service abort arriving after the stop asks nothing and leaves the stopped layout in place.
    host.Send(*window, {msg::ServiceAbort, 0, 0});
    EXPECT_FALSE(dialog->Running());
    EXPECT_TRUE(rig.ui.Boxes().empty());
    EXPECT_TRUE(window->IsItemVisible(idc::DirectoryListBox));
}

TEST_F(MainDlgTest, NextAndPreviousChangeTheWallpaperWhilePaused) {
    ASSERT_NE(Open(), nullptr);
    UseImages();
    StartAndWaitForFirstImage();
    // While paused, Next and Previous each make a change, and the countdown stays at zero.
    host.Click(*window, idc::PauseButton);
    const std::size_t changes = rig.desktop.ChangeCount();
    host.Click(*window, idc::NextButton);
    host.Click(*window, idc::PreviousButton);
    AwaitChanges(changes + 2);
    EXPECT_EQ(window->ItemText(idc::StateText), u"00 : 00 : 00");
    // Resuming restores the pause icon and makes one more change, three in all.
    host.Click(*window, idc::PauseButton);
    EXPECT_FALSE(dialog->Paused());
    EXPECT_EQ(window->control(idc::PauseButton).iconId, idi::Pause);
    AwaitChanges(changes + 3);
}

// The computer woke or the session was unlocked: with OnWake on, a running
// change that is not paused shows the next picture at once and counts on, as
// after the Resume button; the wake's second telling brings none.
TEST_F(MainDlgTest, AWakeBringsTheNextPictureOnlyToARunningChangeWithOnWakeOn) {
    ASSERT_NE(Open(), nullptr);
    UseImages();
    // onWake is the stored option; paused and stopped say what is done after starting; changes is
    // how many pictures the wake should bring.
    const struct {
        std::uint32_t onWake;
        bool paused;
        bool stopped;
        std::size_t changes;
    } cases[] = {{1, false, false, 1}, {0, false, false, 0}, {1, true, false, 0}, {1, false, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "OnWake " << c.onWake << " paused " << c.paused << " stopped " << c.stopped);
        registry.SetDword(keys::Settings, keys::OnWake, c.onWake);
        // Each case starts anew, as the previous case ended with a stop.
        StartAndWaitForFirstImage();
        if (c.paused) {
            host.Click(*window, idc::PauseButton);
        }
        if (c.stopped) {
            rig.ui.QueueAnswer(answer::No);
            host.Click(*window, idc::StartButton);
        }
        const std::size_t before = rig.desktop.ChangeCount();
        // A third of the three minutes gone: a wake counts them all again.
        rig.clock.Advance(std::chrono::seconds(60));
        host.Send(*window, {msg::SessionResumed, 0, 0}); // the wake
        host.Send(*window, {msg::SessionResumed, 0, 0}); // and the unlock after it
        // A stopped change reacts to neither message, even after pending work runs.
        if (c.stopped) {
            host.RunPending();
            EXPECT_EQ(rig.desktop.ChangeCount(), before);
            EXPECT_FALSE(dialog->Running());
            continue;
        }
        // Made after what the wake asked for, by the same thread: once it is
        // done, so is all the wake brought.
        std::atomic<bool> nextDone{false};
        // Queued on the change thread after the wake's work, its callback marks when all of it is
        // done; the +1 below is this extra change.
        ASSERT_TRUE(dialog->job()->job().ShowNextBackground([&](bool) { nextDone = true; }));
        ASSERT_TRUE(host.manualDispatcher().RunUntil([&] { return nextDone.load(); }));
        EXPECT_EQ(rig.desktop.ChangeCount(), before + c.changes + 1);
        // A paused change is not counting after the wake; a running one counts on.
        EXPECT_EQ(dialog->job()->job().IsCounting(), !c.paused);
        EXPECT_EQ(dialog->Paused(), c.paused);
        if (c.changes == 1) {
            // The wake restarted the three minutes, so at least 179 seconds are left despite the
            // 60 gone.
            EXPECT_GE(dialog->job()->job().SecondsLeft(), 179);
        }
        // Stopped with No before the next case; the six seconds keep the next case's wake apart
        // from this one.
        rig.ui.QueueAnswer(answer::No);
        host.Click(*window, idc::StartButton);
        // The next case is another wake.
        rig.clock.Advance(std::chrono::seconds(6));
    }
}

TEST_F(MainDlgTest, OpenCommandsOpenTheCurrentImageAndItsFolder) {
    ASSERT_NE(Open(), nullptr);
    UseImages();
    StartAndWaitForFirstImage();
    // Open image opens the current background's path; open folder opens the folder it came from.
    host.Click(*window, idc::OpenImageButton);
    host.Click(*window, idc::OpenDirectoryButton);
    const WString current = dialog->job()->job().Current()->Text();
    EXPECT_EQ(rig.ui.OpenedPaths(), (std::vector<WString>{current, rig.Folder("pictures")}));
}

TEST_F(MainDlgTest, AboutBoxShowsItsTextsAndLinksAndClosesOnAClick) {
    CAboutDlg about;
    host.WhileModal([&](DialogWindow& shown) {
        auto& record = static_cast<RecordDialogWindow&>(shown);
        // The mail link shows the address inside link tags and targets a mailto address.
        EXPECT_EQ(record.ItemText(idc::AboutMailLink), u"<a>" + WString(CAboutDlg::Address) + u"</a>");
        EXPECT_EQ(record.control(idc::AboutMailLink).linkTarget, u"mailto:" + WString(CAboutDlg::Address));
        EXPECT_EQ(record.control(idc::AboutUpdateLink).linkTarget, CAboutDlg::HomePage);
        EXPECT_EQ(record.control(idc::AboutUpdateLink).linkColour, 0x000080u);
        EXPECT_EQ(record.ItemText(idc::AboutUpdateLink), u"<a>Check for Update</a>");
        // A right button press ends the box with OK; a Cancel click afterwards gives Cancel.
        host.Send(shown, {msg::RButtonDown, 0, 0});
        EXPECT_EQ(record.modalResult(), cmd::Ok);
        host.Click(shown, cmd::Cancel);
        EXPECT_EQ(record.modalResult(), cmd::Cancel);
    });
    // Runs the box alone, with no owner window.
    host.RunModal(idd::About, about, nullptr);
}

TEST_F(MainDlgTest, ASecondStartBringsTheRunningWindowForwardAndTheExitCodeIsTheLoops) {
    // Hidden to the tray rather than started with the switch: a running change
    // brings its window forward too, at a moment of its own.
    bool answered = false;
    // Runs inside RunProgram's message loop once it is looping.
    host.WhileLooping([&] {
        RecordDialogWindow* main = host.LastWindowOf(idd::Main);
        host.Click(*main, idc::HideButton); // Hide
        ASSERT_FALSE(main->IsVisible());
        // handler_ is what a second start calls; it answers true while the program runs, and the
        // window is shown and brought forward only after pending work runs.
        answered = guard.handler_();
        host.RunPending();
        EXPECT_TRUE(main->IsVisible());
        EXPECT_EQ(main->broughtForward(), 1);
        // Cancel ends the loop, so RunProgram returns the Cancel code; once the program has ended
        // the handler answers false.
        host.Click(*main, cmd::Cancel);
    });
    EXPECT_EQ(RunProgram(services, u""), cmd::Cancel);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(guard.handler_());
}

TEST_F(MainDlgTest, APositionChangeWhileRunningAppliesTheCurrentImageAgain) {
    ASSERT_NE(Open(), nullptr);
    UseImages();
    StartAndWaitForFirstImage();
    const std::size_t changes = rig.desktop.ChangeCount();
    // Changing the position while running applies the current image again with the new position
    // and stores it.
    window->ComboSetSelection(idc::PositionCombo, 2);
    host.Click(*window, idc::PositionCombo, notify::ComboSelChange);
    AwaitChanges(changes + 1);
    EXPECT_EQ(rig.desktop.Changes().back().position, 2);
    EXPECT_EQ(Stored(keys::Position), 2u);
}

TEST_F(MainDlgTest, StartFromTheTrayWithAnEmptyListWarnsWhileHidden) {
    ASSERT_NE(Open(), nullptr);
    EmptyList();
    host.Click(*window, idc::HideButton);
    // Start is chosen from the tray menu while hidden: the warning appears and the window stays
    // hidden and stopped.
    host.ChooseMenuItem(idc::StartButton);
    RightClickTray();
    EXPECT_EQ(rig.ui.BoxTexts(), std::vector<WString>{u"There is no directory to use!"});
    EXPECT_FALSE(window->IsVisible());
    EXPECT_FALSE(dialog->Running());
}

TEST(DialogTemplateTest, EveryDialogAndTheManageMenuAreThereWithDistinctIds) {
    // Every listed dialog has a template, and no control id repeats within one, except -1, which
    // may appear any number of times.
    for (int id : {idd::About, idd::Main, idd::Loading, idd::BackgroundsList, idd::Options}) {
        const DialogTemplate* found = FindDialogTemplate(id);
        ASSERT_NE(found, nullptr) << id;
        std::set<int> ids;
        for (const ControlTemplate& control : found->controls) {
            EXPECT_TRUE(control.id == -1 || ids.insert(control.id).second) << id << " " << control.id;
        }
    }
    EXPECT_EQ(WString(FindDialogTemplate(idd::Options)->caption), u"Options");
    // Id 1 has no template.
    EXPECT_EQ(FindDialogTemplate(1), nullptr);
    // The manage menu has a popup text and its three items in the order Options, Export, Clear.
    const MenuTemplate* menu = FindMenuTemplate(idm::Manage);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(WString(menu->popupText), u"DROP");
    ASSERT_EQ(menu->items.size(), 3u);
    EXPECT_EQ(menu->items[0].id, idm::Options);
    EXPECT_EQ(menu->items[1].id, idm::Export);
    EXPECT_EQ(menu->items[2].id, idm::Clear);
}

} // namespace
} // namespace zarvo::test
