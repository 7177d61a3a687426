/*
 * Tests for the directory list kept behind the list box, run against a fixture's registry, dialog
 * window and scripted user interface. Each test seeds the stored Dirs values through Store, drives
 * one DirectoryList action such as add, move, remove, clear or open, and then checks three things
 * together: the list box, the stored values read back by StoredEntries, and the message boxes the
 * scripted interface recorded. The later tests damage the stored values, open a second session on
 * the same store, or leave a change half done, and expect each load or change to bring the list
 * box and Count back into agreement.
 */
#include "host/SettingsFixture.h"
#include "settings/RegData.h"

namespace zarvo::test {
namespace {

// Every list box query and selection in these tests goes to this one control.
constexpr int ListBox = idc::DirectoryListBox;

// Adds two helpers to SettingsFixture: one writes a stored list, the other reads it back in stored
// order, so each test can compare the list box with what was stored.
class DirectoryListTest : public SettingsFixture {
protected:
    // A stored list of the given entries, loaded into the list box.
    void Store(const std::vector<WString>& entries) {
        AppSettings settings;
        // Settings have to load first, with 0 meaning success, so that the Dirs key exists before
        // its values are overwritten.
        ASSERT_EQ(store.LoadOrCreateSettings(settings), 0u);
        // The list box is emptied first so LoadDirectories fills it from the stored values alone
        // and not on top of earlier items.
        window.ListReset(ListBox);
        registry.SetDword(keys::Dirs, u"Count", static_cast<std::uint32_t>(entries.size()));
        // Value "0" is removed before writing, so an empty list leaves no earlier "0" behind; any
        // non-empty list writes "0" again in the loop below.
        registry.DeleteValue(keys::Dirs, u"0");
        for (std::size_t i = 0; i < entries.size(); ++i) {
            registry.SetString(keys::Dirs, ToDecimal(static_cast<std::int64_t>(i)), entries[i]);
        }
        // The list is loaded only after Count and every numbered value are in place, so the box
        // shows exactly the given entries.
        list.LoadDirectories();
        // Records are cleared so each test sees only the boxes and dialogs its own steps produce.
        ui.ClearRecords();
    }

    std::vector<WString> StoredEntries() {
        std::vector<WString> stored;
        const std::uint32_t count = registry.Dword(keys::Dirs, u"Count");
        // The cap of 100 keeps a damaged Count such as 0xFFFFFFFF from turning this read into
        // billions of lookups.
        for (std::uint32_t i = 0; i < count && i < 100; ++i) {
            stored.push_back(registry.String(keys::Dirs, ToDecimal(i)));
        }
        return stored;
    }
};

// An empty list stays empty and Count stays 0; no entry is added in its place.
TEST_F(DirectoryListTest, StoredCountZeroGivesAnEmptyList) {
    Store({});
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(registry.Dword(keys::Dirs, u"Count"), 0u);
}

TEST_F(DirectoryListTest, AddAppendsAndRefusesDuplicatesIgnoringCase) {
    Store({u"/pics/a", u"/pics/b", u"/pics/c"});
    ui.QueueFolder(u"/pics/new");
    list.AddDirectory();
    // The new folder goes to the next free position: three stored entries, so it is written as "3"
    // and Count becomes 4.
    EXPECT_EQ(registry.Dword(keys::Dirs, u"Count"), 4u);
    EXPECT_EQ(registry.String(keys::Dirs, u"3"), u"/pics/new");
    EXPECT_EQ(Entries().back(), u"/pics/new");
    EXPECT_EQ(ui.FolderTitles(), std::vector<WString>{u"Please select target directory:"});

    // Duplicates are found without regard to case, so "/PICS/B" matches the stored "/pics/b";
    // nothing is added and only the warning box appears.
    ui.QueueFolder(u"/PICS/B");
    list.AddDirectory();
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, u"Directory already listed!");
    EXPECT_EQ(ui.Boxes()[0].flags, mb::IconWarning);
    EXPECT_EQ(ui.Boxes()[0].owner, &window);

    ui.QueueFolder(u"/pics/b/"); // a trailing separator makes another entry
    list.AddDirectory();
    EXPECT_EQ(Entries().size(), 5u);

    // A folder dialog that returns nothing changes neither the list box nor the stored values.
    ui.QueueFolder(std::nullopt); // cancelled
    list.AddDirectory();
    EXPECT_EQ(Entries().size(), 5u);
    EXPECT_EQ(StoredEntries(), Entries());
}

TEST_F(DirectoryListTest, MovesKeepTheSelectionAndRewriteValuesInPlace) {
    Store({u"a", u"b", u"c"});
    // The selected "b" at index 1 moves up to index 0, and the selection goes with it.
    window.ListSetSelection(ListBox, 1);
    list.MoveDirectoryUp();
    EXPECT_EQ(Entries(), (std::vector<WString>{u"b", u"a", u"c"}));
    EXPECT_EQ(window.ListSelection(ListBox), 0);
    EXPECT_EQ(StoredEntries(), Entries());

    // Index 1 now holds "a"; moving it down puts it at 2 and the selection follows it there, while
    // Count stays 3 because moves only rewrite values.
    window.ListSetSelection(ListBox, 1);
    list.MoveDirectoryDown();
    EXPECT_EQ(Entries(), (std::vector<WString>{u"b", u"c", u"a"}));
    EXPECT_EQ(window.ListSelection(ListBox), 2);
    EXPECT_EQ(StoredEntries(), Entries());
    EXPECT_EQ(registry.Dword(keys::Dirs, u"Count"), 3u);
}

TEST_F(DirectoryListTest, MovesThatCannotMoveChangeNothing) {
    Store({u"a", u"b", u"c"});
    // Any save rewrites value "0", so the marker is still there only if no case below wrote
    // anything.
    registry.SetString(keys::Dirs, u"0", u"marker"); // would be overwritten by any save
    const struct {
        int selection;
        bool up;
    } cases[] = {{0, true}, {2, false}, {-1, true}, {-1, false}};
    for (const auto& c : cases) {
        window.ListSetSelection(ListBox, c.selection);
        c.up ? list.MoveDirectoryUp() : list.MoveDirectoryDown();
        EXPECT_EQ(Entries(), (std::vector<WString>{u"a", u"b", u"c"}));
        EXPECT_EQ(registry.String(keys::Dirs, u"0"), u"marker");
    }
}

// Removing "b" at index 1 leaves "a" and "c" stored as "0" and "1", deletes "2" and clears the
// selection; the key's own default value stays untouched.
TEST_F(DirectoryListTest, RemoveRebuildsTheStoredList) {
    Store({u"a", u"b", u"c"});
    window.ListSetSelection(ListBox, 1);
    list.RemoveSelectedDirectory();
    EXPECT_EQ(Entries(), (std::vector<WString>{u"a", u"c"}));
    EXPECT_EQ(StoredEntries(), Entries());
    EXPECT_FALSE(registry.HasValue(keys::Dirs, u"2"));
    EXPECT_EQ(registry.String(keys::Dirs, u""), u"(Default)");
    EXPECT_EQ(window.ListSelection(ListBox), -1);

    list.RemoveSelectedDirectory(); // nothing selected: nothing removed, no message
    EXPECT_EQ(Entries().size(), 2u);
    EXPECT_TRUE(ui.Boxes().empty());

    // Two removals at index 0 empty the list, after which Count is 0 and no value "0" is left, yet
    // the default value remains.
    window.ListSetSelection(ListBox, 0);
    list.RemoveSelectedDirectory();
    window.ListSetSelection(ListBox, 0);
    list.RemoveSelectedDirectory();
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(registry.Dword(keys::Dirs, u"Count"), 0u);
    EXPECT_FALSE(registry.HasValue(keys::Dirs, u"0"));
    EXPECT_TRUE(registry.HasValue(keys::Dirs, u""));
}

TEST_F(DirectoryListTest, ClearAsksFirst) {
    Store({u"a", u"b"});
    // The first answer is No, so both entries stay and the one box is the yes/no question.
    ui.QueueAnswer(answer::No);
    list.ClearDirectories();
    EXPECT_EQ(Entries().size(), 2u);
    EXPECT_EQ(StoredEntries().size(), 2u);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, u"Are you sure you want to remove all directories?");
    EXPECT_EQ(ui.Boxes()[0].flags, mb::IconQuestion | mb::YesNo);

    ui.QueueAnswer(answer::Yes);
    list.ClearDirectories();
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(registry.Dword(keys::Dirs, u"Count"), 0u);
    EXPECT_FALSE(registry.HasValue(keys::Dirs, u"0"));
    EXPECT_FALSE(registry.HasValue(keys::Dirs, u"1"));

    // Settings are reloaded into an empty list box after clearing, and the list stays empty, so no
    // default directory is restored.
    window.ListReset(ListBox);
    AppSettings settings;
    EXPECT_EQ(store.LoadOrCreateSettings(settings), 0u); // the next start does not bring the default back
    EXPECT_TRUE(Entries().empty());
}

TEST_F(DirectoryListTest, DoubleClickOpensOrExplains) {
    // The box from this call on an empty list is wiped by the next Store, which clears the
    // records.
    Store({});
    list.OpenSelectedDirectory();
    Store({u"/pics/a", u"/pics/b"});
    // Two entries but no selection: nothing is opened and this is the one box that remains.
    list.OpenSelectedDirectory();
    window.ListSetSelection(ListBox, 1);
    // With index 1 selected, only "/pics/b" is handed to the interface to open.
    list.OpenSelectedDirectory();
    EXPECT_EQ(ui.OpenedPaths(), std::vector<WString>{u"/pics/b"});
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, u"Please select a directory to open!");
}

TEST_F(DirectoryListTest, DoubleClickOnAnEmptyList) {
    Store({});
    list.OpenSelectedDirectory();
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, u"There is no directory to open!");
    EXPECT_EQ(ui.Boxes()[0].flags, mb::IconWarning);
}

// Each unusable value shows as an empty line in its own place, so entries after it keep their
// indices. Here position 1 holds a DWORD, 2 is missing, 3 has no terminator and 4 lies past what
// was stored, leaving only "a" whole.
TEST_F(DirectoryListTest, HostileStoredValuesKeepTheirPlaces) {
    Store({u"a", u"b", u"c", u"d"});
    window.ListReset(ListBox);
    registry.SetRaw(keys::Dirs, u"1", regtype::Dword, EncodeDword(5)); // not a string
    registry.DeleteValue(keys::Dirs, u"2");                            // missing
    registry.SetRaw(keys::Dirs, u"3", regtype::Sz, {'x', 0, 'y', 0});  // unterminated
    registry.SetDword(keys::Dirs, u"Count", 5);                        // one more than stored
    list.LoadDirectories();
    EXPECT_EQ(Entries(), (std::vector<WString>{u"a", u"", u"", u"", u""}));
}

TEST_F(DirectoryListTest, HugeCountIsBoundedAndRepaired) {
    Store({u"a", u"b"});
    window.ListReset(ListBox);
    // A Count of 0xFFFFFFFF is past the bound, so only the two values actually present are shown.
    registry.SetDword(keys::Dirs, u"Count", 0xFFFFFFFFu);
    // LoadDirectories returns the Count it found, not the number of entries it shows.
    EXPECT_EQ(list.LoadDirectories(), 0xFFFFFFFFu);
    EXPECT_EQ(Entries(), (std::vector<WString>{u"a", u"b"}));
    EXPECT_EQ(registry.Dword(keys::Dirs, u"Count"), 2u); // the list box and Count agree again

    // Once Count is repaired to 2, an add goes to position 2 and lands right after "b".
    ui.QueueFolder(u"c");
    list.AddDirectory();
    EXPECT_EQ(StoredEntries(), (std::vector<WString>{u"a", u"b", u"c"}));
}

// A Count of exactly the bound is a list: every position is shown, the
// missing values as empty lines. One more is damage, cut back to what is there.
TEST_F(DirectoryListTest, CountBoundIsTenThousand) {
    // The two cases: a Count of 10000 shows 10000 lines, "a" and "b" followed by 9998 empty ones,
    // and keeps Count at 10000; a Count of 10001 is cut to the 2 stored values and Count is
    // rewritten to 2.
    const std::uint32_t bound = 10000;
    struct Case {
        std::uint32_t count;
        std::size_t shown;
        std::uint32_t storedAfter;
    };
    for (const Case& c : {Case{bound, bound, bound}, Case{bound + 1, 2, 2}}) {
        Store({u"a", u"b"});
        window.ListReset(ListBox);
        registry.SetDword(keys::Dirs, u"Count", c.count);
        EXPECT_EQ(list.LoadDirectories(), c.count);
        const auto shown = Entries();
        ASSERT_EQ(shown.size(), c.shown) << c.count;
        EXPECT_EQ(shown[0], u"a");
        EXPECT_EQ(shown[1], u"b");
        // When cut, the last line is "b"; at the bound it is one of the empty filler lines.
        EXPECT_EQ(shown.back(), c.shown == 2 ? u"b" : u"") << c.count;
        EXPECT_EQ(registry.Dword(keys::Dirs, u"Count"), c.storedAfter) << c.count;
    }
}

// Two sessions of one user, each with its own list box: every change is made
// on the list as stored, so neither loses what the other did.
TEST_F(DirectoryListTest, TwoSessionsKeepEachOthersChanges) {
    Store({u"/a", u"/b", u"/c"});
    // A second registry over the same store, standing for another session of the same user.
    const auto otherRegistry = registry.Another();
    RecordDialogWindow otherWindow;
    RegistryKey otherKey(*otherRegistry);
    // The second list has its own window and key but shares the scripted interface and system, so
    // its boxes are recorded in the same place.
    DirectoryList other(otherWindow, otherKey, ui, *system);
    other.LoadDirectories();
    const auto otherEntries = [&] { return otherWindow.Items(ListBox); };

    ui.QueueFolder(u"/new");
    list.AddDirectory();
    // Index 1 in the other box is "/b", and removing it takes "/b" out of the stored list while
    // keeping the "/new" the first session added; the other box is then reloaded to match.
    otherWindow.ListSetSelection(ListBox, 1); // "/b" in a list box without "/new"
    other.RemoveSelectedDirectory();
    EXPECT_EQ(StoredEntries(), (std::vector<WString>{u"/a", u"/c", u"/new"}));
    EXPECT_EQ(otherEntries(), StoredEntries());

    // The duplicate check is made against the stored list, so the other session refuses "/NEW"
    // even though its own box never held "/new".
    ui.QueueFolder(u"/NEW"); // listed by the other session only
    other.AddDirectory();
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, u"Directory already listed!");

    // The first box still shows /a,/b,/c,/new, so index 2 is "/c"; it moves up from its stored
    // place 1 to 0, and the box and selection follow the stored order.
    window.ListSetSelection(ListBox, 2); // "/c", which is at 1 by now
    list.MoveDirectoryUp();
    EXPECT_EQ(StoredEntries(), (std::vector<WString>{u"/c", u"/a", u"/new"}));
    EXPECT_EQ(Entries(), StoredEntries());
    EXPECT_EQ(window.ListSelection(ListBox), 0);

    window.ListSetSelection(ListBox, 2);
    list.RemoveSelectedDirectory();
    // "/new" is gone from the store, so neither move changes anything; the other box is reloaded
    // and its selection cleared.
    otherWindow.ListSetSelection(ListBox, 2); // "/new", gone by now: nothing moves
    other.MoveDirectoryDown();
    other.MoveDirectoryUp();
    EXPECT_EQ(StoredEntries(), (std::vector<WString>{u"/c", u"/a"}));
    EXPECT_EQ(otherEntries(), StoredEntries());
    EXPECT_EQ(otherWindow.ListSelection(ListBox), -1);

    // After the first session adds "/d" and moves "/c" down, the list is /a,/c,/d; refreshing
    // keeps "/a" selected at its new index 0.
    otherWindow.ListSetSelection(ListBox, 1); // "/a" stays selected where it goes
    ui.QueueFolder(u"/d");
    list.AddDirectory();
    window.ListSetSelection(ListBox, 0);
    list.MoveDirectoryDown();
    other.RefreshFromStored();
    EXPECT_EQ(otherEntries(), (std::vector<WString>{u"/a", u"/c", u"/d"}));
    EXPECT_EQ(otherWindow.ListSelection(ListBox), 0);
}

// What a change killed half-way leaves is made whole by the next start: a
// rewrite in place finishes from the list stored before it, values left
// beyond Count go with the next change.
TEST_F(DirectoryListTest, ChangeCutShortIsFinishedLater) {
    Store({u"a", u"b", u"c"});
    // The pending list is the target order c,a,b with each entry in its stored encoding, written
    // one after another as a single binary value.
    std::vector<std::uint8_t> pending;
    for (const WString entry : {u"c", u"a", u"b"}) {
        const auto bytes = EncodeString(entry);
        pending.insert(pending.end(), bytes.begin(), bytes.end());
    }
    registry.SetRaw(keys::Settings, keys::PendingDirs, regtype::Binary, pending);
    registry.SetString(keys::Dirs, u"0", u"c"); // the first rewrite made, then the kill
    window.ListReset(ListBox);
    // Loading finishes the rewrite from the pending list, so values "1" and "2" become "a" and
    // "b", and then the pending value is deleted.
    list.LoadDirectories();
    EXPECT_EQ(Entries(), (std::vector<WString>{u"c", u"a", u"b"}));
    EXPECT_EQ(StoredEntries(), Entries());
    EXPECT_FALSE(registry.HasValue(keys::Settings, keys::PendingDirs));

    // A pending value that does not parse as a list is thrown away and the stored Count is used as
    // it stands, which shows only "c".
    registry.SetRaw(keys::Settings, keys::PendingDirs, regtype::Binary, {'x', 0, 'y'}); // not a list
    registry.SetDword(keys::Dirs, u"Count", 1); // a removal killed before its stale values went
    window.ListReset(ListBox);
    list.LoadDirectories();
    EXPECT_EQ(Entries(), std::vector<WString>{u"c"});
    EXPECT_FALSE(registry.HasValue(keys::Settings, keys::PendingDirs));
    // Values "1" and "2" outlived the cut Count; the add writes "d" over "1", and value "2" no
    // longer exists afterwards.
    ui.QueueFolder(u"d");
    list.AddDirectory();
    EXPECT_EQ(StoredEntries(), (std::vector<WString>{u"c", u"d"}));
    EXPECT_FALSE(registry.HasValue(keys::Dirs, u"2"));
}

TEST_F(DirectoryListTest, LongEntriesAreKeptAsStored) {
    // A path of 601 characters is shown whole and not cut down to some fixed length.
    const WString longPath = u"/" + WString(600, u'p');
    Store({longPath, u"/short"});
    EXPECT_EQ(Entries(), (std::vector<WString>{longPath, u"/short"}));
}

TEST_F(DirectoryListTest, MissingDirectoriesStayListed) {
    // Loading does not check that a directory exists; a missing path is listed like any other.
    Store({u"/no/such/directory"});
    EXPECT_EQ(Entries(), std::vector<WString>{u"/no/such/directory"});
}

} // namespace
} // namespace zarvo::test
