/*
 * Keeps the chosen picture and its position in one small file: a version line, the position in
 * decimal on its own line, then the path's bytes up to the end of the file, so a path holding a
 * newline still comes back whole. Save writes that layout and Load parses it back.
 */
#include "platform/linux/WallpaperStateFile.h"

#include "common/PathText.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace zarvo {

namespace {

constexpr char kHeader[] = "zarvo-wallpaper 1\n";

} // namespace

bool WallpaperStateFile::Save(const std::filesystem::path& image, int position) const {
    if (file_.empty()) {
        return false;
    }
    std::error_code error;
    // The error is not checked here: a folder that cannot be made makes the stream below fail, and
    // Save returns false.
    std::filesystem::create_directories(file_.parent_path(), error);
    // Written aside and renamed over, so a reader never sees half a file.
    auto temporary = file_;
    // The process id in the name keeps two processes saving at once from writing into the same
    // aside file.
    temporary += "." + std::to_string(::getpid()) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << kHeader << position << '\n' << image.native();
        out.flush();
        if (!out) {
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    std::filesystem::rename(temporary, file_, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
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
    // Searched from just past the header, so this finds the end of the position line.
    const auto end = text.find('\n', header.size());
    if (end == std::string::npos) {
        return false;
    }
    // For the text "zarvo-wallpaper 1\n3\n/pics/a.png", number is "3" and the image is
    // "/pics/a.png".
    const std::string number = text.substr(header.size(), end - header.size());
    char* stop = nullptr;
    const long value = std::strtol(number.c_str(), &stop, 10);
    // An empty line, or one with anything after the digits, is not taken as a position.
    if (number.empty() || *stop != '\0') {
        return false;
    }
    *position = static_cast<std::uint32_t>(value);
    *image = PathToText(std::filesystem::path(text.substr(end + 1)));
    return true;
}

} // namespace zarvo
