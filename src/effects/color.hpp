#pragma once

#include <cmath>

#include "effects/lin_rgba.hpp"

namespace glowmere::effects {

// HSV to a pixel, all in f32: hue in degrees (any value, wrapped into
// [0, 360) with negative hues counted backwards), saturation and value
// clamped to [0, 1]. The result has a = 1, w = 0, ct = 0.5. Inline because
// effects call it once per LED.
//
// The hue is wrapped as ((h mod 360) + 360) mod 360 with the truncated
// remainder. The remainders are done by exact subtraction where the operand
// range allows it (fmodf is slow and runs once per LED); the result is the
// same bit for bit.
inline LinRgba hsv_to_rgb(float h, float s, float v) {
    const float m360 = std::fabs(h) < 360.0f ? h : std::fmod(h, 360.0f);
    const float shifted = m360 + 360.0f;  // in [0, 720] after rounding
    const float wrapped = shifted >= 720.0f   ? shifted - 720.0f
                          : shifted >= 360.0f ? shifted - 360.0f
                                              : shifted;  // NaN stays NaN
    const float hp = wrapped / 60.0f;                     // [0, 6)
    // Written as comparisons so NaN passes through unchanged.
    const float sat = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    const float val = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    const float c = sat * val;
    const float m = val - c;
    // X = C (1 - |(h' mod 2) - 1|); the remainder by 2 per sector pair.
    auto ramp = [c](float rem2) { return c * (1.0f - std::fabs(rem2 - 1.0f)); };
    float r, g, b;
    if (hp < 1.0f) {
        r = c, g = ramp(hp), b = 0.0f;
    } else if (hp < 2.0f) {
        r = ramp(hp), g = c, b = 0.0f;
    } else if (hp < 3.0f) {
        r = 0.0f, g = c, b = ramp(hp - 2.0f);
    } else if (hp < 4.0f) {
        r = 0.0f, g = ramp(hp - 2.0f), b = c;
    } else if (hp < 5.0f) {
        r = ramp(hp - 4.0f), g = 0.0f, b = c;
    } else {
        r = c, g = 0.0f, b = ramp(hp - 4.0f);  // also takes NaN
    }
    return LinRgba{r + m, g + m, b + m, 1.0f, 0.0f, 0.5f};
}

}  // namespace glowmere::effects
