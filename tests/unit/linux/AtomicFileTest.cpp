#include "platform/linux/AtomicFile.h"

#include "host/FileBytes.h"
#include "host/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zarvo::test {
namespace {

namespace fs = std::filesystem;

constexpr char kTemp[] = ".target.tmp";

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
// the next one's shorter content must not keep the old tail.
TEST(AtomicFile, AShorterWriteOverAStaleTemporaryFileKeepsNoOldBytes) {
    TempDir dir;
    WriteWholeFile(dir / kTemp, "a much longer content left by a killed writer");
    ASSERT_EQ(AtomicFile::Replace(dir / "target", "short", 0600, kTemp), 0);
    EXPECT_EQ(ReadWholeFile(dir / "target"), "short");
    EXPECT_FALSE(fs::exists(dir / kTemp));
}

TEST(AtomicFile, TheFileGetsItsModeWhateverTheUmaskAndALeftoverSay) {
    struct Case {
        const char* what;
        mode_t umask;
        unsigned leftoverMode; // 0: no leftover temporary file
        unsigned mode;
    };
    const Case cases[] = {
        {"umask 077 cuts nothing off 0644", 077, 0, 0644},
        {"umask 022", 022, 0, 0600},
        {"a leftover 0600 file becomes 0644", 022, 0600, 0644},
        {"a leftover 0644 file becomes 0600", 0, 0644, 0600},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.leftoverMode != 0) {
            WriteWholeFile(dir / kTemp, "leftover");
            ASSERT_EQ(::chmod((dir / kTemp).c_str(), c.leftoverMode), 0) << c.what;
        }
        const ScopedUmask mask(c.umask);
        ASSERT_EQ(AtomicFile::Replace(dir / "target", "content", c.mode, kTemp), 0) << c.what;
        EXPECT_EQ(ModeOf(dir / "target"), c.mode) << c.what;
    }
}

// The rename fails when the target is a folder that holds a file: the folder
// stays as it was and no temporary file is left beside it.
TEST(AtomicFile, AFailedWriteLeavesNoTemporaryFile) {
    TempDir dir;
    fs::create_directory(dir / "target");
    WriteWholeFile(dir / "target" / "inside", "kept");
    EXPECT_NE(AtomicFile::Replace(dir / "target", "content", 0600, kTemp), 0);
    EXPECT_FALSE(fs::exists(dir / kTemp));
    EXPECT_EQ(ReadWholeFile(dir / "target" / "inside"), "kept");
}

} // namespace
} // namespace zarvo::test
