#pragma once

#include "common/ScreenLayout.h"
#include "platform/linux/images/RgbImage.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace zarvo {

// One picture of a whole layout of screens: each screen's own picture laid
// out at the position on that screen's area, the rest black. Only one
// screen's picture is decoded at a time.
class LayoutCanvas {
public:
    // images[i] goes on screens[i], the images taken again from the first
    // when there are fewer; bounds is the area the canvas covers, in the
    // screens' coordinates. Nothing when a picture cannot be decoded; the
    // index of the screen it was for is then in *failed.
    static std::optional<RgbImage> Make(const std::vector<std::filesystem::path>& images,
                                        const std::vector<ScreenArea>& screens, const LayoutBounds& bounds,
                                        int position, std::size_t* failed = nullptr);
};

} // namespace zarvo
