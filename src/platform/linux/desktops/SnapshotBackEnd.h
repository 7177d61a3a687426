#pragma once

#include "platform/Desktop.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

// A Linux wallpaper back end that can read back, in the desktop's own terms,
// everything its SetWallpaper changes, and put such a state back.
class SnapshotBackEnd : public Desktop {
public:
    bool SetWallpaper(const std::filesystem::path& image, int position) override {
        return Apply(image, position) == SetOutcome::Set;
    }
    SetOutcome Apply(const std::filesystem::path& image, int position) override = 0;

    // Whether the back end reads the picture with the program's own decoders
    // (every format they know, turned upright), rather than handing the file
    // to a desktop that reads it.
    virtual bool DecodesPictures() const { return false; }
    // A desktop that shows different pictures on its screens only as one
    // picture spanned over all of them: it takes the picture of the whole
    // layout, composed for it.
    virtual bool SpansPictures() const { return false; }
    virtual SetOutcome ApplySpanned(const std::filesystem::path& /*layoutPicture*/) { return SetOutcome::Refused; }
    // Tells snapshots of different desktops apart.
    virtual std::string Name() const = 0;
    // The whole state SetWallpaper would change, as the desktop holds it now.
    // A picture that exists only on the screen is saved as a file into
    // folder. Nothing when the desktop cannot be read.
    virtual std::optional<std::string> Capture(const std::filesystem::path& folder) = 0;
    // What tells the state on show now from any other, cheaper than a
    // capture where it can be.
    virtual std::optional<std::string> Mark() { return Capture({}); }
    // Puts a captured state back, changing nothing else. A picture the
    // capture saved is read from folder only, whatever the state names:
    // the state is kept in a file, and a file can be tampered with.
    virtual bool Put(std::string_view state, const std::filesystem::path& folder) = 0;
};

} // namespace zarvo
