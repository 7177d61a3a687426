// Replaces one file the way the program writes its state, so that a test can
// do it as another user:
//
//   atomic_write private|users-own TARGET CONTENT
//   -> exit status 0, or the errno value the write ended with
#include "platform/linux/settings/AtomicFile.h"

#include <cstring>

int main(int argc, char** argv) {
    if (argc != 4) {
        return 255;
    }
    const auto rule = std::strcmp(argv[1], "private") == 0 ? zarvo::FolderRule::Private : zarvo::FolderRule::UsersOwn;
    const int result = zarvo::AtomicFile::Replace(argv[2], argv[3], 0600, rule);
    return result > 0 && result < 255 ? result : (result == 0 ? 0 : 254);
}
