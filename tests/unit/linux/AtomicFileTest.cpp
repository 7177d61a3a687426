#include "platform/linux/settings/AtomicFile.h"

#include "host/FileBytes.h"
#include "host/TempDir.h"
#include "platform/linux/desktops/ProcessRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

unsigned ModeOf(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? static_cast<unsigned>(info.st_mode & 07777) : 0;
}

// Sets the process's umask for one test and puts the old one back.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t old_;
};

// A writer killed after writing a longer content leaves its temporary file:
// the next one neither takes it up nor keeps its tail.
TEST(AtomicFile, AShorterWriteOverAStaleTemporaryFileKeepsNoOldBytes) {
    TempDir dir;
    WriteWholeFile(dir / ".target.tmp", "a much longer content left by a killed writer");
    ASSERT_EQ(AtomicFile::Replace(dir / "target", "short", 0600, FolderRule::UsersOwn), 0);
    EXPECT_EQ(ReadWholeFile(dir / "target"), "short");
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<fs::path>{".target.tmp", "target"}));
}

TEST(AtomicFile, TheFileGetsItsModeWhateverTheUmaskAndTheFileBefore) {
    struct Case {
        const char* what;
        mode_t umask;
        unsigned modeBefore; // 0: no file before
        unsigned mode;
    };
    const Case cases[] = {
        {"umask 077 cuts nothing off 0644", 077, 0, 0644},
        {"umask 022", 022, 0, 0600},
        {"a 0600 file becomes 0644", 022, 0600, 0644},
        {"a 0644 file becomes 0600", 0, 0644, 0600},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.modeBefore != 0) {
            WriteWholeFile(dir / "target", "before");
            ASSERT_EQ(::chmod((dir / "target").c_str(), c.modeBefore), 0) << c.what;
        }
        const ScopedUmask mask(c.umask);
        ASSERT_EQ(AtomicFile::Replace(dir / "target", "content", c.mode, FolderRule::UsersOwn), 0) << c.what;
        EXPECT_EQ(ModeOf(dir / "target"), c.mode) << c.what;
    }
}

// The rename fails when the target is a folder that holds a file: the folder
// stays as it was and no temporary file is left beside it.
TEST(AtomicFile, AFailedWriteLeavesNoTemporaryFile) {
    TempDir dir;
    fs::create_directory(dir / "target");
    WriteWholeFile(dir / "target" / "inside", "kept");
    EXPECT_NE(AtomicFile::Replace(dir / "target", "content", 0600, FolderRule::UsersOwn), 0);
    EXPECT_EQ(NamesIn(dir.path()), std::vector<fs::path>{"target"});
    EXPECT_EQ(ReadWholeFile(dir / "target" / "inside"), "kept");
}

TEST(AtomicFile, ACopyIsStreamedFromAnOpenFile) {
    TempDir dir;
    std::string picture(200000, '\0');
    for (std::size_t k = 0; k < picture.size(); ++k) {
        picture[k] = static_cast<char>(k * 7);
    }
    WriteWholeFile(dir / "source", picture);
    const int source = ::open((dir / "source").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(source, 0);
    EXPECT_EQ(AtomicFile::ReplaceFrom(source, dir / "copy", 0640, FolderRule::UsersOwn), 0);
    ::close(source);
    EXPECT_EQ(ReadWholeFile(dir / "copy"), picture);
    EXPECT_EQ(ModeOf(dir / "copy"), 0640u);
}

// Whatever holds the name, the create fails and nothing is written through it.
TEST(AtomicFile, AnExclusiveCreateRefusesEveryNameThatIsTaken) {
    TempDir dir;
    WriteWholeFile(dir / "victim", "victim");
    WriteWholeFile(dir / "file", "file");
    fs::create_symlink(dir / "victim", dir / "link");
    fs::create_symlink(dir / "created", dir / "dangling");
    fs::create_directory(dir / "folder");
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (const char* taken : {"file", "link", "dangling", "folder"}) {
        EXPECT_EQ(AtomicFile::CreateExclusive(folder, taken), -EEXIST) << taken;
    }
    const int fd = AtomicFile::CreateExclusive(folder, "free");
    EXPECT_GE(fd, 0);
    ::close(fd);
    ::close(folder);
    EXPECT_EQ(ReadWholeFile(dir / "victim"), "victim");
    EXPECT_EQ(ReadWholeFile(dir / "file"), "file");
    EXPECT_FALSE(fs::exists(dir / "created"));
    EXPECT_EQ(ModeOf(dir / "free"), 0600u);
}

// Every file and link below a folder, with what it holds or points at.
std::map<fs::path, std::string> Contents(const fs::path& folder) {
    std::map<fs::path, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path name = entry.path().lexically_relative(folder);
        if (entry.is_symlink()) {
            found[name] = "link to " + fs::read_symlink(entry.path()).native();
        } else if (entry.is_regular_file()) {
            found[name] = ReadWholeFile(entry.path());
        } else {
            found[name] = "folder";
        }
    }
    return found;
}

// The users a layout is made for: the one who writes, and someone else.
struct Users {
    uid_t writer;
    uid_t other;
};

// Hands a path to a user; nothing to do for the test's own.
void Own(const fs::path& path, uid_t user) {
    if (user != ::geteuid()) {
        ASSERT_EQ(::lchown(path.c_str(), user, user), 0) << path;
    }
}

void MakeFolder(const fs::path& folder, unsigned mode, uid_t user) {
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
    Own(folder, user);
}

void Link(const fs::path& to, const fs::path& at, uid_t user) {
    fs::create_symlink(to, at);
    Own(at, user);
}

// The names a write of the program's state has used for its temporary file
// (all fixed or foreseeable), and a guess at today's.
std::vector<std::string> PlantedNames(const std::string& target) {
    std::vector<std::string> names = {"." + target + ".tmp", target + ".tmp", "." + target + ".0000000000000000.tmp",
                                      target + ".zarvo-tmp"};
    for (pid_t pid = ::getpid(); pid < ::getpid() + 8; ++pid) {
        names.push_back(target + "." + std::to_string(pid) + ".tmp");
        names.push_back(target + "." + std::to_string(pid) + ".zarvo-tmp");
    }
    return names;
}

// Where a write is aimed, in a folder laid out for one case; "outside" holds
// everything that a write must not reach.
struct Layout {
    const char* what;
    FolderRule rule;
    bool written;
    bool needsAnotherUser;
    std::function<fs::path(const fs::path& root, const Users& users)> make;
};

const Layout kLayouts[] = {
    {"the state folder with links planted at the old temporary names and a guess", FolderRule::Private, true, false,
     [](const fs::path& root, const Users& users) {
         MakeFolder(root / "state", 0700, users.writer);
         for (const auto& name : PlantedNames("wallpaper-snapshot")) {
             Link(root / "outside" / "victim", root / "state" / name, users.writer);
         }
         Link(root / "outside" / "created", root / "state" / ".wallpaper-snapshot.1.tmp", users.writer);
         return root / "state" / "wallpaper-snapshot";
     }},
    {"the target is a link to a file outside", FolderRule::Private, true, false,
     [](const fs::path& root, const Users& users) {
         MakeFolder(root / "state", 0700, users.writer);
         Link(root / "outside" / "victim", root / "state" / "wallpaper-state", users.writer);
         return root / "state" / "wallpaper-state";
     }},
    {"the state folder is a link to a private folder elsewhere", FolderRule::Private, false, false,
     [](const fs::path& root, const Users& users) {
         MakeFolder(root / "outside" / "private", 0700, users.writer);
         Link(root / "outside" / "private", root / "state", users.writer);
         return root / "state" / "wallpaper-state";
     }},
    {"the state folder belongs to another user", FolderRule::Private, false, true,
     [](const fs::path& root, const Users& users) {
         MakeFolder(root / "outside" / "theirs", 0700, users.other);
         return root / "outside" / "theirs" / "wallpaper-state";
     }},
    {"the state folder is open to others", FolderRule::Private, false, false,
     [](const fs::path& root, const Users& users) {
         MakeFolder(root / "outside" / "open", 0755, users.writer);
         return root / "outside" / "open" / "wallpaper-state";
     }},
    {"the user's own folder reached through a link, with links planted beside the file", FolderRule::UsersOwn, true,
     false,
     [](const fs::path& root, const Users& users) {
         MakeFolder(root / "dotfiles", 0755, users.writer);
         Link(root / "dotfiles", root / "config", users.writer);
         for (const auto& name : PlantedNames("registry.reg")) {
             Link(root / "outside" / "victim", root / "dotfiles" / name, users.writer);
         }
         return root / "config" / "registry.reg";
     }},
};

// Writes the state through AtomicFile as writer; its result.
using Writer = std::function<int(const fs::path& target, FolderRule rule)>;

// Which layouts a run takes.
enum class Layouts { All, OwnOnly, AnotherUsersOnly };

void ExpectNothingWrittenOutside(const fs::path& root, const Users& users, Layouts which, const Writer& write) {
    for (const Layout& layout : kLayouts) {
        if ((which == Layouts::OwnOnly && layout.needsAnotherUser) ||
            (which == Layouts::AnotherUsersOnly && !layout.needsAnotherUser)) {
            continue;
        }
        SCOPED_TRACE(layout.what);
        const fs::path case_ = root / "case";
        fs::remove_all(case_);
        MakeFolder(case_, 0755, users.writer);
        MakeFolder(case_ / "outside", 0755, users.writer);
        WriteWholeFile(case_ / "outside" / "victim", "victim");
        Own(case_ / "outside" / "victim", users.writer);
        const fs::path target = layout.make(case_, users);
        const auto outsideBefore = Contents(case_ / "outside");
        const auto planted = Contents(target.parent_path());

        const int result = write(target, layout.rule);
        EXPECT_EQ(Contents(case_ / "outside"), outsideBefore);
        if (layout.written) {
            EXPECT_EQ(result, 0);
            EXPECT_FALSE(fs::is_symlink(target));
            EXPECT_EQ(ReadWholeFile(target), "state");
            // The links planted beside it are still there, and nothing else is.
            auto expected = planted;
            expected[target.filename()] = "state";
            EXPECT_EQ(Contents(target.parent_path()), expected);
        } else {
            EXPECT_NE(result, 0);
            EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
        }
    }
}

int WriteHere(const fs::path& target, FolderRule rule) {
    return AtomicFile::Replace(target, "state", 0600, rule);
}

// As whoever runs the tests, root or not.
TEST(AtomicFile, NothingIsWrittenOutsideTheStateFolderAsThisUser) {
    TempDir dir;
    ExpectNothingWrittenOutside(dir.path(), Users{::geteuid(), kNobody}, Layouts::OwnOnly, WriteHere);
}

// As root, a folder given to nobody is another user's.
TEST(AtomicFile, AStateFolderOfAnotherUserIsRefusedAsRoot) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    TempDir dir;
    ExpectNothingWrittenOutside(dir.path(), Users{::geteuid(), kNobody}, Layouts::AnotherUsersOnly, WriteHere);
}

// Root runs the writing tool as nobody, from a copy in a folder nobody can
// reach (the build folder may not be), against layouts made for nobody.
TEST(AtomicFile, NothingIsWrittenOutsideTheStateFolderAsAnotherUser) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the tests run as a user without root: the test as this user is the one as a user";
    }
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const fs::path tool = dir / "atomic_write";
    fs::copy_file(fs::path(ZARVO_TOOLS_DIR) / "atomic_write", tool);
    ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
    const std::vector<std::string> asNobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                               tool.native()};
    // Without arguments the tool only says it ran.
    const auto reached = ProcessRunner::Run(asNobody);
    if (reached.exitCode != 255) {
        GTEST_SKIP() << "nobody cannot run a program from " << dir.path() << " (setpriv missing, or "
                     << "the temporary folder is closed to others)";
    }
    fs::create_directory(dir / "cases");
    ASSERT_EQ(::chmod((dir / "cases").c_str(), 0755), 0);
    ExpectNothingWrittenOutside(
        dir / "cases", Users{kNobody, 0}, Layouts::All, [&](const fs::path& target, FolderRule rule) {
            auto argv = asNobody;
            argv.insert(argv.end(), {rule == FolderRule::Private ? "private" : "users-own", target.native(), "state"});
            return ProcessRunner::Run(argv).exitCode;
        });
}

} // namespace
} // namespace zarvo::test
