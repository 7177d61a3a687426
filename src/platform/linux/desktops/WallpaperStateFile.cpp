/*
 * Keeps the last wallpaper and its position in one file: a header line, then the position in
 * decimal on the next line, then the path's own bytes to the end of the file. Load accepts only
 * what Save writes under that header.
 */
#include "platform/linux/desktops/WallpaperStateFile.h"

#include "common/PathText.h"
#include "platform/linux/session/StateFolder.h"
#include "platform/linux/settings/AtomicFile.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace zarvo {

namespace {

constexpr char kHeader[] = "zarvo-wallpaper 1\n";

} // namespace

bool WallpaperStateFile::Save(const std::filesystem::path& image, int position) const {
    // An empty file path means no state is kept, so Save fails at once.
    if (file_.empty() || !StateFolder::Prepare(file_.parent_path())) {
        return false;
    }
    const std::string content = kHeader + std::to_string(position) + '\n' + image.native();
    return AtomicFile::Replace(file_, content, 0600, FolderRule::Private) == 0;
}

bool WallpaperStateFile::Load(WString* image, std::uint32_t* position) const {
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string_view header = kHeader;
    if (text.compare(0, header.size(), header) != 0) {
        return false;
    }
    // The path is everything after the second newline, so a path holding a newline survives:
    // "zarvo-wallpaper 1\n3\n/pics/a.png" loads position 3 and "/pics/a.png".
    const auto end = text.find('\n', header.size());
    if (end == std::string::npos) {
        return false;
    }
    const std::string number = text.substr(header.size(), end - header.size());
    char* stop = nullptr;
    const long value = std::strtol(number.c_str(), &stop, 10);
    // An empty line or one like "3x" is rejected.
    if (number.empty() || *stop != '\0') {
        return false;
    }
    *position = static_cast<std::uint32_t>(value);
    *image = PathToText(std::filesystem::path(text.substr(end + 1)));
    return true;
}

} // namespace zarvo
