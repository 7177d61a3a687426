#include "engine/ImageScan.h"

#include "common/PathText.h"

namespace zarvo {

namespace {

constexpr auto kSeparator = std::filesystem::path::preferred_separator;

constexpr ImageScan::Char Lower(ImageScan::Char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<ImageScan::Char>(c + ('a' - 'A')) : c;
}

bool EndsWithNoCase(ImageScan::StringView name, std::string_view lowerSuffix) {
    if (name.size() < lowerSuffix.size()) {
        return false;
    }
    const auto tail = name.substr(name.size() - lowerSuffix.size());
    for (std::size_t i = 0; i < lowerSuffix.size(); ++i) {
        if (Lower(tail[i]) != static_cast<ImageScan::Char>(lowerSuffix[i])) {
            return false;
        }
    }
    return true;
}

bool IsDotOrDotDot(ImageScan::StringView name) {
    return (name.size() == 1 && name[0] == '.') || (name.size() == 2 && name[0] == '.' && name[1] == '.');
}

} // namespace

bool ImageScan::IsImageName(StringView name, const PictureExtensions& extensions) {
    for (const std::string_view extension : extensions.All()) {
        if (EndsWithNoCase(name, extension)) {
            return true;
        }
    }
    return false;
}

void ImageScan::ScanDirectory(BackgroundList& list, WStringView directory, bool includeSubdirs) {
    ScanPath(list, TextToPath(directory), includeSubdirs, nullptr);
}

void ImageScan::ScanDirectoryWithProgress(BackgroundList& list, WStringView directory, bool includeSubdirs,
                                          const ProgressSink& progress) {
    ScanPath(list, TextToPath(directory), includeSubdirs, progress ? &progress : nullptr);
}

void ImageScan::ScanPath(BackgroundList& list, const std::filesystem::path& directory, bool includeSubdirs,
                         const ProgressSink* progress) {
    // An empty path would name the current directory (or on Windows, with
    // the separator added, the root of the current drive).
    if (directory.empty()) {
        return;
    }
    Walk walk{list, progress, includeSubdirs, directory.native(), {}};
    // One trailing separator goes, so that a root ("/" or "C:\") still
    // yields paths with a single separator after it.
    if (walk.prefix.back() == kSeparator) {
        walk.prefix.pop_back();
    }
    walk.prefix.push_back(kSeparator);
    ScanLevel(walk);
}

void ImageScan::ScanLevel(Walk& walk) {
    const auto listing = reader_.Open(walk.prefix);
    if (!listing) {
        return;
    }
    // Links can reach one directory by any number of paths (or lead back up
    // into the walk itself); it is read at the first and passed over after.
    if (listing->IsKernelFileSystem()) {
        return;
    }
    if (const auto identity = listing->Identity(); identity && !walk.entered.insert(*identity).second) {
        return;
    }

    DirectoryReader::Entry entry;
    bool cancelled = false;
    while (listing->Next(entry)) {
        if (walk.list.IsCancelRequested()) {
            cancelled = true;
            break;
        }
        if (!entry.isDirectory) {
            if (walk.progress) {
                (*walk.progress)(entry.name);
            }
            if (!entry.isSpecial && IsImageName(entry.name, extensions_)) {
                walk.list.Append(walk.prefix, entry.name);
            }
        } else if (walk.includeSubdirs && !IsDotOrDotDot(entry.name)) {
            const std::size_t length = walk.prefix.size();
            walk.prefix.append(entry.name);
            walk.prefix.push_back(kSeparator);
            ScanLevel(walk);
            walk.prefix.resize(length);
        }
    }
    if (!cancelled) {
        walk.list.UpdateCount();
    }
}

} // namespace zarvo
