#pragma once

#include <cmath>

#include "effects/lin_rgba.hpp"

namespace glowmere::effects {

// HSV to a pixel, all in f32: hue in degrees (any value, wrapped into
// [0, 360) with negative hues counted backwards), saturation and value
// clamped to [0, 1]. The result has a = 1, w = 0, ct = 0.5. Inline because
// effects call it once per LED.
inline LinRgba hsv_to_rgb(float h, float s, float v) {
    // fmod keeps the sign of the dividend; adding 360 brings negatives round.
    const float hp = std::fmod(std::fmod(h, 360.0f) + 360.0f, 360.0f) / 60.0f;
    // Written as comparisons so NaN passes through unchanged.
    const float sat = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    const float val = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    const float c = sat * val;
    const float x = c * (1.0f - std::fabs(std::fmod(hp, 2.0f) - 1.0f));
    const float m = val - c;
    float r, g, b;
    if (hp < 1.0f) {
        r = c, g = x, b = 0.0f;
    } else if (hp < 2.0f) {
        r = x, g = c, b = 0.0f;
    } else if (hp < 3.0f) {
        r = 0.0f, g = c, b = x;
    } else if (hp < 4.0f) {
        r = 0.0f, g = x, b = c;
    } else if (hp < 5.0f) {
        r = x, g = 0.0f, b = c;
    } else {
        r = c, g = 0.0f, b = x;
    }
    return LinRgba{r + m, g + m, b + m, 1.0f, 0.0f, 0.5f};
}

}  // namespace glowmere::effects
