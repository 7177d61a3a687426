#pragma once

#include <cstdint>

namespace zarvo {

// The main dialog's copy of the persisted settings. Values are kept as stored:
// nothing clamps them into their ranges when they are read.
struct AppSettings {
    std::uint32_t SubDir = 1;
    std::uint32_t Loading = 0;
    std::uint32_t Sort = 0;
    std::uint32_t Position = 0;
    std::uint32_t Minutes = 3;
    std::uint32_t Hours = 0;
    std::uint32_t RunOnLogin = 0;
};

} // namespace zarvo
