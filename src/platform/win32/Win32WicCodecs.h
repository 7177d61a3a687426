#pragma once

#include "engine/PictureFormats.h"

namespace zarvo {

// Which of WebP and AVIF the installed WIC codecs decode: Windows itself
// reads neither, each comes with an optional codec of its own.
class Win32WicCodecs {
public:
    static PictureFormats Decodable();
};

} // namespace zarvo
