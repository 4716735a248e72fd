#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace glowmere::util {

// Float to integer without undefined behaviour: truncates toward zero, NaN
// gives 0, and anything outside the target's range (infinities included)
// clamps to its limits. Use it for every number that comes from outside.
template <std::integral To, std::floating_point From>
requires(!std::same_as<To, bool>) constexpr To saturating_cast(From value) {
    if (value != value) return 0;  // NaN
    using Limits = std::numeric_limits<To>;
    // 2^digits is exact in every floating type, unlike max() itself.
    constexpr From upper_exclusive = [] {
        From bound = 1;
        for (int i = 0; i < Limits::digits; ++i) bound *= 2;
        return bound;
    }();
    if (value >= upper_exclusive) return Limits::max();
    if constexpr (std::is_signed_v<To>) {
        if (value <= -upper_exclusive) return Limits::min();  // min() == -2^digits
    } else {
        if (value <= -1) return 0;
    }
    return static_cast<To>(value);
}

// Double to float without undefined behaviour: a magnitude beyond the
// float's range gives the infinity of its sign, NaN stays NaN.
constexpr float narrow_to_float(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax) return std::numeric_limits<float>::infinity();
    if (value < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

}  // namespace glowmere::util
