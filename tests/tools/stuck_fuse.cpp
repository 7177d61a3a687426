// A file system whose pictures never open: one folder with a.jpg in it,
// listed and described at once, whose open waits for ever. It stands for a
// network share whose server stopped answering, the case where no program
// can get its thread back from the kernel.
//   stuck_fuse MOUNTPOINT
// Runs in the foreground until it is killed (unmount first: fusermount3 -u -z
// MOUNTPOINT). Prints "open PATH" on standard output, flushed, as each open
// arrives, so a test can wait for the moment a thread is stuck.
#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kPicture[] = "/a.jpg";
constexpr off_t kPictureBytes = 4096;

int GetAttr(const char* path, struct stat* info, fuse_file_info*) {
    std::memset(info, 0, sizeof *info);
    if (std::strcmp(path, "/") == 0) {
        info->st_mode = S_IFDIR | 0755;
        info->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, kPicture) == 0) {
        info->st_mode = S_IFREG | 0644;
        info->st_nlink = 1;
        info->st_size = kPictureBytes;
        return 0;
    }
    return -ENOENT;
}

int ReadDirectory(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
    if (std::strcmp(path, "/") != 0) {
        return -ENOENT;
    }
    struct stat picture {};
    picture.st_mode = S_IFREG | 0644;
    fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, kPicture + 1, &picture, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

std::mutex gOutput;

int Open(const char* path, fuse_file_info*) {
    {
        const std::lock_guard lock(gOutput);
        std::printf("open %s\n", path);
        std::fflush(stdout);
    }
    // Never answers: the thread that asked waits in the kernel until this
    // process ends.
    for (;;) {
        ::pause();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MOUNTPOINT\n", argv[0]);
        return 64;
    }
    fuse_operations operations{};
    operations.getattr = GetAttr;
    operations.readdir = ReadDirectory;
    operations.open = Open;
    // Foreground, and a thread per request: the listing and the look-ups go
    // on being answered while opens hang.
    char* arguments[] = {
        argv[0], const_cast<char*>("-f"), const_cast<char*>("-o"), const_cast<char*>("fsname=stuck_fuse"), argv[1],
        nullptr};
    return fuse_main(5, arguments, &operations, nullptr);
}
