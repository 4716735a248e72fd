#pragma once

namespace glowmere::effects {

// One pixel colour as every effect renders it: red, green, blue, intensity,
// white and colour temperature (0 warm .. 1 cold).
struct LinRgba {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
    float w = 0.0f;
    float ct = 0.5f;

    friend bool operator==(const LinRgba&, const LinRgba&) = default;
};

// The value every output buffer is filled with before an effect renders.
inline constexpr LinRgba kBlankPixel{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f};

}  // namespace glowmere::effects
