#include "engine/ClassicRandom.h"

namespace zarvo {

int ClassicRandom::Draw() {
    // Unsigned arithmetic wraps modulo 2^32, as the C runtime's generator state does.
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFFu);
}

} // namespace zarvo
