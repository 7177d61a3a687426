#pragma once

#include <cstdint>

namespace zarvo {

// The seeded generator of the classic C runtime (Microsoft's rand()). The
// shuffled order of the backgrounds depends on its exact sequence, so it is
// written out here rather than left to whatever std::rand the platform has.
class ClassicRandom {
public:
    static constexpr int kMax = 32767;

    explicit ClassicRandom(std::uint32_t seed) : state_(seed) {}

    // 0 to kMax.
    int Draw();

private:
    std::uint32_t state_;
};

} // namespace zarvo
