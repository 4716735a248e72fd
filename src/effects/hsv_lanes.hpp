#pragma once

// hsv_to_rgb over a run of hues, four lanes per instruction. Each lane does
// the same IEEE operations as the scalar function (add, subtract, multiply,
// divide, compare and select round the same way, and the target has no fused
// multiply-add), so every pixel comes out bit for bit as hsv_to_rgb would
// write it. Hues the subtraction cannot wrap (|h| >= 360, NaN) are rare and
// go through the scalar function.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "effects/color.hpp"
#include "effects/lin_rgba.hpp"

namespace glowmere::effects {

namespace lanes {

using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));

[[gnu::always_inline]] inline F4 splat4(float v) { return F4{v, v, v, v}; }

[[gnu::always_inline]] inline F4 abs4(F4 x) { return (F4)((I4)x & I4{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff}); }

// The colour of four hues with saturation and value already clamped.
struct Rgb4 {
    F4 r, g, b;
};

[[gnu::always_inline]] inline Rgb4 hsv4(F4 h, F4 sat, F4 val) {
    // |h| < 360 on every lane that gets here: the first remainder is h itself.
    const F4 shifted = h + splat4(360.0f);
    const F4 wrapped = shifted >= splat4(720.0f)   ? shifted - splat4(720.0f)
                       : shifted >= splat4(360.0f) ? shifted - splat4(360.0f)
                                                   : shifted;
    const F4 hp = wrapped / splat4(60.0f);
    const F4 c = sat * val;
    const F4 m = val - c;
    const F4 one = splat4(1.0f);
    const F4 zero = splat4(0.0f);
    const F4 x0 = c * (one - abs4(hp - one));
    const F4 x2 = c * (one - abs4((hp - splat4(2.0f)) - one));
    const F4 x4 = c * (one - abs4((hp - splat4(4.0f)) - one));
    const I4 s1 = hp < one, s2 = hp < splat4(2.0f), s3 = hp < splat4(3.0f), s4 = hp < splat4(4.0f),
             s5 = hp < splat4(5.0f);
    const F4 r = s1 ? c : s2 ? x0 : s4 ? zero : s5 ? x4 : c;
    const F4 g = s1 ? x0 : s3 ? c : s4 ? x2 : zero;
    const F4 b = s2 ? zero : s3 ? x2 : s5 ? c : x4;
    return {r + m, g + m, b + m};
}

}  // namespace lanes

// out[i] = hsv_to_rgb(hues[i], s, v) for i < min(hues.size(), out.size()).
inline void hsv_to_rgb_run(std::span<const float> hues, float s, float v, std::span<LinRgba> out) {
    using lanes::F4;
    using lanes::I4;
    const std::size_t n = hues.size() < out.size() ? hues.size() : out.size();
    const float sat_c = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    const float val_c = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    const F4 sat = lanes::splat4(sat_c), val = lanes::splat4(val_c);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        F4 h;
        std::memcpy(&h, hues.data() + i, sizeof h);
        const I4 plain = lanes::abs4(h) < lanes::splat4(360.0f);  // false for NaN
        const lanes::Rgb4 c = lanes::hsv4(h, sat, val);
        for (int j = 0; j < 4; ++j) {
            out[i + j] = plain[j] ? LinRgba{c.r[j], c.g[j], c.b[j], 1.0f, 0.0f, 0.5f}
                                  : hsv_to_rgb(hues[i + j], s, v);
        }
    }
    for (; i < n; ++i) out[i] = hsv_to_rgb(hues[i], s, v);
}

}  // namespace glowmere::effects
