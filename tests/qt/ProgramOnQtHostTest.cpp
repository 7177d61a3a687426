// The program's main dialog on the Qt host, driven through its widgets against
// the real registry of a temporary folder and real image folders.

#include "app/ProgramServices.h"
#include "engine/ScanJob.h"
#include "host/JobRig.h"
#include "host/ProgramRig.h"
#include "host/TestRegistry.h"
#include "platform/DirectoryReader.h"
#include "platform/InstanceGuard.h"
#include "platform/qt/QtDialogHost.h"
#include "platform/qt/QtDialogWindow.h"
#include "platform/qt/QtUserInterface.h"
#include "qt/QtWait.h"
#include "settings/SettingsKeys.h"
#include "ui/CMainDlg.h"
#include "ui/ControlIds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace zarvo::test {
namespace {

// Compared with the texts of the message boxes shown, to count how often Stop asked it.
constexpr char16_t kRestoreQuestion[] = u"Do you want to restore your old wallpaper's settings.";

// Member order matters: services holds references to registry, rig, guard, reader and host, all
// declared before it, and members are destroyed in reverse order after the destructor body runs.
class ProgramOnQtHostTest : public ::testing::Test {
protected:
    // The window is destroyed before the dialog handler it calls, and deferred deletes are
    // delivered so that window becomes null. ScanJob::WaitForEndedJobs runs before members such as
    // rig and registry are destroyed.
    ~ProgramOnQtHostTest() override {
        if (!window.isNull()) {
            window->Destroy();
        }
        dialog.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ScanJob::WaitForEndedJobs();
    }

    // Opens the main dialog modeless over the fixture's services, or over others such as
    // withBoxes, and waits until the window is exposed so that clicks reach it.
    void Open(ProgramServices* with = nullptr) {
        dialog = std::make_unique<CMainDlg>(with != nullptr ? *with : services);
        window = dynamic_cast<QtDialogWindow*>(host.CreateModeless(idd::Main, *dialog, nullptr));
        ASSERT_FALSE(window.isNull());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    }

    // Controls are found by object name, which is the control id in decimal, e.g. a control with
    // id 1001 is looked up as "1001".
    template <typename Widget = QWidget> Widget* Control(int id) {
        return window->findChild<Widget*>(QString::number(id));
    }

    // The test fails rather than clicks when the control is missing or disabled.
    void Click(int id) {
        QWidget* widget = Control(id);
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isEnabled());
        QTest::mouseClick(widget, Qt::LeftButton);
    }

    // Looks for a button first, then a line edit, then a label.
    QString Text(int id) {
        if (auto* button = Control<QAbstractButton>(id)) {
            return button->text();
        }
        if (auto* edit = Control<QLineEdit>(id)) {
            return edit->text();
        }
        return Control<QLabel>(id)->text();
    }

    JobRig rig;
    TestRegistry registry;
    std::unique_ptr<DirectoryReader> reader = CreateDirectoryReader();
    FirstInstance guard;
    QtDialogHost host;
    // Message boxes and folder pickers go to rig.ui, which gives the answers a test queues before
    // each question.
    ProgramServices services{
        registry.registry(), *rig.system, guard, rig.desktop, *rig.files, *reader, rig.ui, host, rig.clock};
    std::unique_ptr<CMainDlg> dialog;
    QPointer<QtDialogWindow> window;
};

// Nothing is stored before opening, so the dialog shows the defaults and writes the minutes, 3, to
// the registry.
TEST_F(ProgramOnQtHostTest, FirstStartShowsTheDefaults) {
    Open();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Zarvo Desktop"));
    EXPECT_EQ(Control<QComboBox>(idc::PositionCombo)->currentText(), QStringLiteral(" Center"));
    EXPECT_TRUE(Control<QAbstractButton>(idc::ByNameRadio)->isChecked());
    EXPECT_FALSE(Control<QAbstractButton>(idc::ShuffleRadio)->isChecked());
    EXPECT_TRUE(Control<QAbstractButton>(idc::SubDirectoriesCheck)->isChecked());
    EXPECT_FALSE(Control<QAbstractButton>(idc::RunOnLoginCheck)->isChecked());
    EXPECT_EQ(Text(idc::HoursEdit), QStringLiteral("0"));
    EXPECT_EQ(Text(idc::MinutesEdit), QStringLiteral("3"));
    EXPECT_EQ(Text(idc::StateText), QStringLiteral("Stopped"));
    EXPECT_EQ(Text(idc::StartButton), QStringLiteral("Start"));
    EXPECT_FALSE(Control(idc::PauseButton)->isEnabled());
    EXPECT_TRUE(Control(idc::CurrentLabel)->isHidden());
    EXPECT_EQ(registry.Dword(keys::Settings, keys::Minutes), 3u);
}

TEST_F(ProgramOnQtHostTest, AddStartNextPauseStopAndClearEndToEnd) {
    const auto images = rig.MakeImages("pictures", {"a.bmp", "b.bmp", "c.bmp"});
    Open();
    // The answer is queued before the click, because the confirmation is asked during it.
    rig.ui.QueueAnswer(answer::Yes);
    Click(idc::ClearListButton); // Clear List, confirmed
    rig.ui.QueueFolder(rig.Folder("pictures"));
    Click(idc::AddButton); // Add
    auto* list = Control<QListWidget>(idc::DirectoryListBox);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text().toStdU16String(), rig.Folder("pictures"));
    EXPECT_EQ(registry.Dword(keys::Dirs, keys::Count), 1u);

    Click(idc::HideLoadingCheck); // Hide Loading, so no loading window stands in front
    Click(idc::StartButton);      // Start
    // ServeUntil keeps serving events until the current name shows, since the scan and the first
    // wallpaper change complete only while events are served.
    ASSERT_TRUE(ServeUntil([&] { return !Text(idc::CurrentName).isEmpty(); }));
    EXPECT_EQ(Text(idc::StartButton), QStringLiteral("Stop"));
    EXPECT_EQ(Text(idc::RemoveButton), QStringLiteral("BG List"));
    EXPECT_TRUE(list->isHidden());
    // Exactly one change, to the first image in name order, a.bmp.
    ASSERT_EQ(rig.desktop.ChangeCount(), 1u);
    EXPECT_EQ(PathToText(rig.desktop.Changes()[0].image), images[0]);
    EXPECT_EQ(Text(idc::CurrentName), QStringLiteral("a.bmp"));

    Click(idc::NextButton); // Next
    ASSERT_TRUE(ServeUntil([&] { return rig.desktop.ChangeCount() == 2; }));
    EXPECT_EQ(PathToText(rig.desktop.Changes()[1].image), images[1]);
    ASSERT_TRUE(ServeUntil([&] { return Text(idc::CurrentName) == QStringLiteral("b.bmp"); }));

    Click(idc::PauseButton); // Pause
    // While paused, the state text shows the timer as 00 : 00 : 00.
    ASSERT_TRUE(ServeUntil([&] { return Text(idc::StateText) == QStringLiteral("00 : 00 : 00"); }));

    rig.ui.QueueAnswer(answer::No);
    Click(idc::StartButton); // Stop, old wallpaper kept
    ASSERT_TRUE(ServeUntil([&] { return Text(idc::StateText) == QStringLiteral("Stopped"); }));
    EXPECT_EQ(Text(idc::StartButton), QStringLiteral("Start"));
    EXPECT_FALSE(list->isHidden());
    const auto texts = rig.ui.BoxTexts();
    // The restore question was asked exactly once, by Stop.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), WString(kRestoreQuestion)), 1);

    // Clear from the Manage menu: all settings go and the program ends with 2.
    rig.ui.QueueAnswer(answer::Yes); // clear everything
    rig.ui.QueueAnswer(answer::No);  // the restore question again, as nothing was restored
    window->DeliverCommand(idm::Clear, 0);
    // RunMessageLoop returns the program's exit code, 2 after Clear. The window is deleted later,
    // so deferred deletes are sent before checking that it is gone.
    EXPECT_EQ(host.RunMessageLoop(), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // Clear removed the whole settings key, not only its values.
    EXPECT_FALSE(registry.HasKey(keys::Settings));
}

// Real message boxes: the restore question of Stop or of the close stands on
// screen when the session ends (as a signal ends it), in the program's loop.
class SessionEndOnQtHostTest : public ProgramOnQtHostTest, public ::testing::WithParamInterface<bool> {
protected:
    // Seeds the settings and a directory list holding one folder, stored as Count 1 and the string
    // value "0", so Start needs no Add.
    void StoreSettingsWithFolder(WStringView folder) {
        for (const char16_t* name : {keys::SubDir, keys::Sort, keys::Hours}) {
            registry.SetDword(keys::Settings, name, 0);
        }
        registry.SetDword(keys::Settings, keys::Loading, 0);
        registry.SetDword(keys::Settings, keys::Position, 2);
        registry.SetDword(keys::Settings, keys::Minutes, 3);
        registry.SetDword(keys::Dirs, keys::Count, 1);
        registry.SetString(keys::Dirs, u"0", folder);
    }

    // Real Qt message boxes replace rig.ui here, so the restore question stays on screen until
    // something closes it.
    QtUserInterface boxes;
    ProgramServices withBoxes{
        registry.registry(), *rig.system, guard, rig.desktop, *rig.files, *reader, boxes, host, rig.clock};
};

TEST_P(SessionEndOnQtHostTest, AnOpenRestoreQuestionGoesAndTheOldWallpaperComesBack) {
    const bool byClose = GetParam();
    // The desktop starts with old.bmp as its wallpaper, so its return can be checked as the last
    // change.
    const WString old = rig.MakeImages("old", {"old.bmp"})[0];
    rig.desktop.SetWallpaper(TextToPath(old), 2);
    rig.MakeImages("pictures", {"a.bmp", "b.bmp"});
    StoreSettingsWithFolder(rig.Folder("pictures"));
    Open(&withBoxes);
    Click(idc::StartButton); // Start
    ASSERT_TRUE(ServeUntil([&] { return rig.desktop.ChangeCount() == 2; }));

    QTimer whenAsked;
    // Polls every 10 ms for a modal message box and ends the session while one is open, stopping
    // the timer first so that EndSession is called only once.
    QObject::connect(&whenAsked, &QTimer::timeout, [&] {
        if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr) {
            whenAsked.stop();
            host.EndSession();
        }
    });
    whenAsked.start(10);
    // Posted with delay 0, so the Escape or Stop happens inside RunMessageLoop, where the
    // question's box can open and the timer can fire.
    QTimer::singleShot(0, window.data(), [&] {
        if (byClose) {
            QTest::keyClick(window.data(), Qt::Key_Escape);
        } else {
            Click(idc::StartButton); // Stop
        }
    });
    EXPECT_EQ(host.RunMessageLoop(), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    ASSERT_GE(rig.desktop.ChangeCount(), 3u);
    // A third change at least, and the last one puts back the old image, although nobody answered
    // the question.
    EXPECT_EQ(PathToText(rig.desktop.Changes().back().image), old);
}

// Names the two cases Close and Stop after the parameter.
INSTANTIATE_TEST_SUITE_P(StopOrClose, SessionEndOnQtHostTest, ::testing::Bool(),
                         [](const auto& tested) { return std::string(tested.param ? "Close" : "Stop"); });

TEST_F(ProgramOnQtHostTest, WithoutATrayHideMinimisesTheWindow) {
    // Expects a test session without a system tray and fails otherwise.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    Open();
    Click(idc::HideButton);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMinimized());
    // No tray icon was made for the window.
    EXPECT_EQ(host.TrayIconOf(*window), nullptr);
}

} // namespace
} // namespace zarvo::test
