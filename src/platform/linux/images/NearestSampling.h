#pragma once

#include <cstdint>

namespace zarvo {

// Which of the length picture lines from start the i-th of count output lines
// takes: the one nearest to its centre. Every decoder reduces this way, so a
// picture looks the same whatever its format.
inline std::int64_t NearestLine(std::int64_t start, std::int64_t length, int count, int i) {
    return start + (2 * std::int64_t{i} + 1) * length / (2 * std::int64_t{count});
}

} // namespace zarvo
