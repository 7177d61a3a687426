#pragma once

#include "platform/linux/images/RgbImage.h"

#include <functional>
#include <optional>

namespace zarvo {

// A photo decoded the right way up, as its EXIF orientation (1 to 8) says.
//
// The plan's choose is asked with the upright picture's size and answers in
// upright pixels; the decoder is handed the same region in stored pixels, and
// what it makes is turned upright afterwards.
//
// Memory: the decoder is done, and has given its working memory back, before
// the part is turned. Mirroring and turning half round happen in place; the
// four orientations that swap the sides need one more image of the part's size
// while it is turned. The part is what the plan allowed to be made, no more
// than the screen shows, so the turning never takes more than the decoding did
// beside it.
class Orientation {
public:
    using Decode = std::function<std::optional<RgbImage>(const DecodePlan&)>;

    // plan asked and answered in the upright picture, for a decoder of the stored one.
    static DecodePlan StoredPlan(const DecodePlan& plan, int orientation);
    // Turns a part decoded through StoredPlan the right way up.
    static RgbImage Upright(RgbImage stored, int orientation);
    // decode run with StoredPlan and its part turned upright.
    static std::optional<RgbImage> LoadOriented(int orientation, const DecodePlan& plan, const Decode& decode);
};

} // namespace zarvo
