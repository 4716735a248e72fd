#pragma once

// Unsigned arithmetic that sticks at the maximum instead of wrapping: sizes
// and channel positions computed from device data before anything is checked.

#include <cstdint>
#include <limits>

namespace glowmere::exports {

inline constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();

constexpr std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) { return a > kSaturated - b ? kSaturated : a + b; }

constexpr std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
    return (a != 0 && b > kSaturated / a) ? kSaturated : a * b;
}

}  // namespace glowmere::exports
