#pragma once

// hsv_to_rgb over a run of hues, several lanes per instruction. Each lane does
// the same IEEE operations as the scalar function (add, subtract, multiply,
// divide, compare and select round the same way, and the target has no fused
// multiply-add), so every pixel comes out bit for bit as hsv_to_rgb would
// write it. Hues the subtraction cannot wrap (|h| >= 360, NaN) are rare and
// go through the scalar function. Vectors come in by const reference, as in
// fmod_lanes.hpp, so no ABI note is printed for the 32-byte ones.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "effects/color.hpp"
#include "effects/lin_rgba.hpp"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // inlined only: no call returns an AVX vector
#endif

namespace glowmere::effects {

namespace lanes {

using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));
using F8 = float __attribute__((vector_size(32)));
using I8 = std::int32_t __attribute__((vector_size(32)));

template <class F>
[[gnu::always_inline]] inline F splat_f(float v) {
    return F{} + v;
}

template <class F, class I>
[[gnu::always_inline]] inline F abs_f(const F& x) {
    return (F)((I)x & 0x7fffffff);
}

template <class F>
struct Rgb {
    F r, g, b;
};

// The colour of a vector of hues with saturation and value already clamped;
// |h| < 360 on every lane the caller keeps.
template <class F, class I>
[[gnu::always_inline]] inline Rgb<F> hsv_lanes(const F& h, const F& sat, const F& val) {
    // The first remainder by 360 is h itself here.
    const F shifted = h + 360.0f;
    const F wrapped = shifted >= 720.0f ? shifted - 720.0f : shifted >= 360.0f ? shifted - 360.0f : shifted;
    const F hp = wrapped / 60.0f;
    const F c = sat * val;
    const F m = val - c;
    const F zero = splat_f<F>(0.0f);
    const F x0 = c * (1.0f - abs_f<F, I>(hp - 1.0f));
    const F x2 = c * (1.0f - abs_f<F, I>((hp - 2.0f) - 1.0f));
    const F x4 = c * (1.0f - abs_f<F, I>((hp - 4.0f) - 1.0f));
    const I s1 = hp < 1.0f, s2 = hp < 2.0f, s3 = hp < 3.0f, s4 = hp < 4.0f, s5 = hp < 5.0f;
    const F r = s1 ? c : s2 ? x0 : s4 ? zero : s5 ? x4 : c;
    const F g = s1 ? x0 : s3 ? c : s4 ? x2 : zero;
    const F b = s2 ? zero : s3 ? x2 : s5 ? c : x4;
    return {r + m, g + m, b + m};
}

// out[i] = hsv_to_rgb(hues[i], s, v) for i < n, sizeof(F) / 4 lanes at a time.
template <class F, class I>
[[gnu::always_inline]] inline void hsv_run_lanes(const float* hues, std::size_t n, float s, float v, LinRgba* out) {
    constexpr std::size_t kLanes = sizeof(F) / sizeof(float);
    const float sat_c = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    const float val_c = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    const F sat = splat_f<F>(sat_c), val = splat_f<F>(val_c);
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        F h;
        std::memcpy(&h, hues + i, sizeof h);
        const I plain = abs_f<F, I>(h) < 360.0f;  // false for NaN
        const Rgb<F> c = hsv_lanes<F, I>(h, sat, val);
        for (std::size_t j = 0; j < kLanes; ++j) {
            out[i + j] = plain[j] ? LinRgba{c.r[j], c.g[j], c.b[j], 1.0f, 0.0f, 0.5f} : hsv_to_rgb(hues[i + j], s, v);
        }
    }
    for (; i < n; ++i) out[i] = hsv_to_rgb(hues[i], s, v);
}

}  // namespace lanes

// out[i] = hsv_to_rgb(hues[i], s, v) for i < min(hues.size(), out.size()).
inline void hsv_to_rgb_run(std::span<const float> hues, float s, float v, std::span<LinRgba> out) {
    const std::size_t n = hues.size() < out.size() ? hues.size() : out.size();
    lanes::hsv_run_lanes<lanes::F4, lanes::I4>(hues.data(), n, s, v, out.data());
}

}  // namespace glowmere::effects

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
