/*
 * Builds the extension list a scan collects and the label that names those extensions.
 */
#include "engine/PictureFormats.h"

namespace zarvo {

PictureExtensions::PictureExtensions(bool moreFormats, const PictureFormats& decodable) {
    if (!moreFormats) {
        return;
    }
    // The six slots hold the three defaults plus at most three added names.
    names_[count_++] = ".png";
    if (decodable.webp) {
        names_[count_++] = ".webp";
    }
    if (decodable.avif) {
        names_[count_++] = ".avif";
    }
}

WString PictureExtensions::FilesLabel() const {
    WString label = u"Files:";
    std::string_view separator = " ";
    for (const std::string_view name : All()) {
        label += FromAscii(separator);
        label += FromAscii(name);
        separator = ", ";
    }
    return label;
}

} // namespace zarvo
