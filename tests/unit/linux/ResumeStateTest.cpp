/*
 * Checks that a resume point saved through the main dialog's session becomes a file in a
 * zarvo-desktop folder under XDG_STATE_HOME, that the folder is owner-only, and that the point
 * loads back unchanged. It then checks that answering Yes to the Manage menu's Clear closes the
 * window, drops the settings key and deletes that file. The fixture points XDG_STATE_HOME into its
 * own temporary home before any dialog exists, so the record stays inside the test's folder.
 */
#include "engine/ResumeRecord.h"
#include "engine/ScanJob.h"
#include "host/ProgramRig.h"
#include "host/TempDir.h"
#include "host/linux/ScopedEnv.h"
#include "settings/SettingsKeys.h"
#include "ui/CMainDlg.h"
#include "ui/ControlIds.h"
#include "ui/RecordDialogWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace zarvo::test {
namespace {

// The record of where the change stopped lives in the program's private
// state folder, and the Manage menu's Clear takes it away with the settings.
class ResumeStateTest : public ::testing::Test, protected ProgramRig {
protected:
    ResumeStateTest() { env.Set("XDG_STATE_HOME", (home / "state").native()); }
    // The dialog is destroyed first and any scan jobs it ended are awaited, so no job thread
    // outlives env and home, which are destroyed after this body runs.
    ~ResumeStateTest() override {
        dialog.reset();
        ScanJob::WaitForEndedJobs();
    }

    TempDir home;
    ScopedEnv env;
    std::unique_ptr<CMainDlg> dialog;
};

TEST_F(ResumeStateTest, TheRecordIsKeptInThePrivateStateFolderAndClearRemovesIt) {
    dialog = std::make_unique<CMainDlg>(services);
    auto* window = static_cast<RecordDialogWindow*>(host.CreateModeless(idd::Main, *dialog, nullptr));
    ASSERT_NE(window, nullptr);

    // The fields are given by position; the test needs only a point that comes back equal from
    // Load after Save.
    const ResumePoint point{0, 0, 3, 42, 1, "/pictures/b.jpg"};
    ASSERT_TRUE(dialog->session().resume().Save(point));
    const auto folder = home / "state" / "zarvo-desktop";
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // Masking with 07777 keeps the permission and special bits, so 0700 means owner-only, with no
    // setuid, setgid or sticky bit.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / ResumeRecord::FileName));
    EXPECT_EQ(dialog->session().resume().Load(), point);

    // The answer and the menu choice are both set up before the click on the Manage label, so the
    // click can run Clear and take Yes without waiting on the test.
    rig.ui.QueueAnswer(answer::Yes);
    host.ChooseMenuItem(idm::Clear);
    host.Click(*window, idc::ManageLabel);
    EXPECT_FALSE(host.IsAlive(window));
    EXPECT_FALSE(registry.HasKey(keys::Settings));
    EXPECT_FALSE(std::filesystem::exists(folder / ResumeRecord::FileName));
}

} // namespace
} // namespace zarvo::test
