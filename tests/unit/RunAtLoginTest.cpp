/*
 * Tests RunAtLogin against the settings fixture's fake registry and user interface.
 * ToggleRunOnLogin flips AppSettings::RunOnLogin and writes or deletes the program's value under
 * the Run key; a failed write is reported in an error box owned by the window. ClearAllSettings
 * can first ask a yes/no question. It then deletes the program's keys and its Run value, but
 * leaves other programs' values under Run alone.
 */
#include "settings/RunAtLogin.h"
#include "host/SettingsFixture.h"

namespace zarvo::test {
namespace {

class RunAtLoginTest : public SettingsFixture {
protected:
    // Passes the fixture's registry, fake UI, window and program path, so each test chooses only
    // the settings object.
    void Toggle(AppSettings& settings) {
        RunAtLogin::ToggleRunOnLogin(settings, registry.registry(), ui, &window, programPath);
    }
};

TEST_F(RunAtLoginTest, CheckingWritesTheQuotedPathWithTheSwitch) {
    AppSettings settings;
    Toggle(settings);
    EXPECT_EQ(settings.RunOnLogin, 1u);
    // The stored command is the quoted program path followed by /s, the start switch the
    // command-line parser leaves as a plain run.
    EXPECT_EQ(registry.String(keys::Run, u"Zarvo Desktop"), u"\"" + programPath + u"\" /s");
    EXPECT_TRUE(store.ReadRunOnLogin());

    Toggle(settings);
    EXPECT_EQ(settings.RunOnLogin, 0u);
    EXPECT_FALSE(registry.HasValue(keys::Run, u"Zarvo Desktop"));
    // A successful toggle in either direction shows no box.
    EXPECT_TRUE(ui.Boxes().empty());
}

TEST_F(RunAtLoginTest, ClearingAnAlreadyRemovedValueReportsTheWriteFailure) {
    AppSettings settings;
    Toggle(settings);
    // Deleting the value behind the toggle's back makes the clearing write fail. The setting still
    // turns off, and the failure shows as one error box owned by the window.
    registry.DeleteValue(keys::Run, u"Zarvo Desktop");
    Toggle(settings);
    EXPECT_EQ(settings.RunOnLogin, 0u);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, texts::SettingsWriteFailed);
    EXPECT_EQ(ui.Boxes()[0].flags, mb::IconError);
    EXPECT_EQ(ui.Boxes()[0].owner, &window);
}

TEST_F(RunAtLoginTest, CheckingOverwritesAValueNamingAnotherPath) {
    // A value pointing to another install path does not read as checked. Checking then overwrites
    // it with CommandFor the current path.
    registry.SetString(keys::Run, u"Zarvo Desktop", u"\"/old/place/zarvo-desktop\" /s");
    AppSettings settings;
    settings.RunOnLogin = store.ReadRunOnLogin() ? 1 : 0;
    EXPECT_EQ(settings.RunOnLogin, 0u);
    Toggle(settings);
    EXPECT_EQ(registry.String(keys::Run, u"Zarvo Desktop"), RunAtLogin::CommandFor(programPath));
}

TEST_F(RunAtLoginTest, ClearAllSettingsAsksThenDeletesEverything) {
    AppSettings settings;
    ASSERT_EQ(store.LoadOrCreateSettings(settings), 0u);
    Toggle(settings);
    registry.SetString(keys::Run, u"Other Program", u"other");

    // Answering No returns false and leaves every key in place. The question box has a question
    // icon and Yes/No buttons.
    ui.QueueAnswer(answer::No);
    EXPECT_FALSE(RunAtLogin::ClearAllSettings(true, key, ui, &window));
    EXPECT_TRUE(registry.HasKey(keys::Dirs));
    EXPECT_EQ(ui.Boxes().back().text, u"Are you sure you want to clean all settings?");
    EXPECT_EQ(ui.Boxes().back().flags, mb::IconQuestion | mb::YesNo);

    ui.QueueAnswer(answer::Yes);
    EXPECT_TRUE(RunAtLogin::ClearAllSettings(true, key, ui, &window));
    EXPECT_FALSE(registry.HasKey(keys::Dirs));
    EXPECT_FALSE(registry.HasKey(keys::Settings));
    EXPECT_FALSE(registry.HasValue(keys::Run, u"Zarvo Desktop"));
    // Only this program's Run value goes; another program's value survives the clear.
    EXPECT_EQ(registry.String(keys::Run, u"Other Program"), u"other");
    registry.DeleteValue(keys::Run, u"Other Program");

    // The next start is a first start again.
    window.ListReset(idc::DirectoryListBox);
    // After a clear, loading creates defaults again: run at login is off, and the directory list
    // holds only the system's default background folder.
    AppSettings next;
    EXPECT_EQ(store.LoadOrCreateSettings(next), 0u);
    EXPECT_EQ(next.RunOnLogin, 0u);
    EXPECT_EQ(Entries(), std::vector<WString>{system->DefaultBackgroundDirectory()});
}

TEST_F(RunAtLoginTest, ClearWithoutAskingAsksNothing) {
    AppSettings settings;
    ASSERT_EQ(store.LoadOrCreateSettings(settings), 0u);
    // Passing false skips the question and clears at once.
    EXPECT_TRUE(RunAtLogin::ClearAllSettings(false, key, ui, &window));
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_FALSE(registry.HasKey(keys::Settings));
}

} // namespace
} // namespace zarvo::test
