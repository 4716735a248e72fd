#pragma once

// The rainbow's per-LED work over vectors of any width, shared by the
// effect's SSE and AVX builds (and the tests that hold both to the scalar
// formula).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <span>

#include "effects/builtin/effect_math.hpp"
#include "effects/builtin/fmod_lanes.hpp"
#include "effects/hsv_lanes.hpp"
#include "effects/lin_rgba.hpp"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // inlined only: no call passes an AVX vector
#endif

namespace glowmere::effects::builtin {

// The float vector with as many lanes as D.
template <class D>
struct FloatsOf;
template <>
struct FloatsOf<lanes::D2> {
    using type = float __attribute__((vector_size(8)));
};
template <>
struct FloatsOf<lanes::D4> {
    using type = float __attribute__((vector_size(16)));
};

// The rainbow's LEDs [first, n): the hues of a block of LEDs a vector of D at
// a time, then its colours a vector of F at a time, with the same operations
// per LED as the scalar formula (bit for bit; huge and NaN hues take it).
template <class D, class L, class F, class I>
[[gnu::always_inline]] inline void rainbow_lanes(std::span<const float> positions, std::size_t first, std::size_t n,
                                                 double segments, double shift, bool mirror, std::span<LinRgba> out) {
    constexpr std::size_t kBlock = 64;
    constexpr std::size_t kLanes = sizeof(D) / sizeof(double);
    auto hue_of = [&](double x) {
        if (mirror) x = std::fabs(2.0 * x - 1.0);
        return fmod_small_divisor(x * 360.0 * segments + shift, 360.0);
    };
    float hues[kBlock];
    for (std::size_t base = first; base < n; base += kBlock) {
        const std::size_t count = std::min(kBlock, n - base);
        std::size_t j = 0;
        for (; j + kLanes <= count; j += kLanes) {
            D x;
            for (std::size_t k = 0; k < kLanes; ++k) x[k] = positions[base + j + k];
            if (mirror) x = lanes::abs_lanes<D, L>(2.0 * x - 1.0);
            const D a = x * 360.0 * segments + shift;
            L ok;
            const D r = lanes::fmod_small_divisor_lanes<D, L>(a, 360.0, ok);
            using H = typename FloatsOf<D>::type;
            const H h = __builtin_convertvector(r, H);  // the same rounding as static_cast<float>
            std::memcpy(hues + j, &h, sizeof h);
            for (std::size_t k = 0; k < kLanes; ++k)
                if (!ok[k]) hues[j + k] = static_cast<float>(fmod_small_divisor(a[k], 360.0));
        }
        for (; j < count; ++j) hues[j] = static_cast<float>(hue_of(positions[base + j]));
        effects::lanes::hsv_run_lanes<F, I>(hues, count, 1.0f, 1.0f, out.data() + base);
    }
}

}  // namespace glowmere::effects::builtin

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
