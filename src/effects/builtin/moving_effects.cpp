/*
 * Computes five moving patterns along a strip from each LED's 1-D position and the clock. Each
 * render_range reads its parameters with the same constants that make_parameters lists as
 * defaults, derives a phase or head position from ctx.time, and then loops over the LEDs. The
 * first four walk the bounds from strip_span and write a scaled colour or a blend; the plasma
 * works in blocks through for_each_strip_block and writes hues. Motion comes from ctx.time alone,
 * with no position stored between frames, so a skipped frame does not slow a pattern down.
 */
#include "effects/builtin/moving_effects.hpp"

#include <cmath>

#include "effects/builtin/effect_math.hpp"
#include "effects/builtin/fast_trig.hpp"
#include "effects/color.hpp"

namespace glowmere::effects::builtin {

// ---- welle -----------------------------------------------------------------

namespace {
// These constants feed both the parameter list and the fallbacks in render_range, so a changed
// default stays the same in both places.
constexpr RgbaDefault kWaveColor{0.0, 0.5, 1.0, 1.0};
constexpr double kWaveSpeed = 1.0;
constexpr double kWaveFrequency = 2.0;
constexpr double kWaveMin = 0.0;
}  // namespace

std::vector<ParameterDefinition> WaveEffect::make_parameters() {
    return {
        color_param("farbe", "Color", "Color of the wave", "Colors", kWaveColor, true),
        float_param("geschwindigkeit", "Speed", "How fast the wave moves", "Animation", kWaveSpeed, 0.1, 10.0, 0.1,
                    true),
        float_param("frequenz", "Frequency", "Number of wave crests across the strip", "Pattern", kWaveFrequency, 0.5,
                    10.0, 0.5, true),
        float_param("min_helligkeit", "Min Brightness", "Minimum brightness in the wave trough", "Colors", kWaveMin,
                    0.0, 0.5, 0.05, true),
    };
}

void WaveEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                              LedRange range) const {
    const LinRgba c = read_color(params, "farbe", kWaveColor);
    const double speed = read_f64(params, "geschwindigkeit", kWaveSpeed);
    const double k = read_f64(params, "frequenz", kWaveFrequency);
    const float m = static_cast<float>(read_f64(params, "min_helligkeit", kWaveMin));
    // One unit of ctx.time at speed 1 is one full period. A crest therefore moves 1 / frequenz of
    // the strip in that time, half the strip at the default of 2.
    const double phase = speed * ctx.time * kTwoPi;
    const auto positions = strip_positions(ctx);
    // The index i addresses positions and out alike, so out is laid out from the start of the
    // strip and not from the start of the range.
    const auto [first, n] = strip_span(ctx, out, range);
    for (std::size_t i = first; i < n; ++i) {
        const double p = positions[i];
        float v = static_cast<float>(std::sin(p * k * kTwoPi - phase) * 0.5 + 0.5);
        // Squeezes 0 to 1 into m to 1, so the trough rises while the crest stays at full
        // brightness: with m = 0.2, a value of 0.5 becomes 0.6.
        v = v * (1.0f - m) + m;
        out[i] = rgb_pixel(c.r * v, c.g * v, c.b * v);
    }
}

// ---- farbjagd --------------------------------------------------------------

namespace {
constexpr RgbaDefault kChaseA{1.0, 0.0, 0.0, 1.0};
constexpr RgbaDefault kChaseB{0.0, 0.0, 1.0, 1.0};
constexpr double kChaseSpeed = 1.0;
constexpr std::int64_t kChaseSegments = 3;
}  // namespace

std::vector<ParameterDefinition> ColorChaseEffect::make_parameters() {
    return {
        color_param("farbe_a", "Color A", "First color of the alternating pattern", "Colors", kChaseA, true),
        color_param("farbe_b", "Color B", "Second color of the alternating pattern", "Colors", kChaseB, true),
        float_param("geschwindigkeit", "Speed", "How fast the color segments move across the strip", "Animation",
                    kChaseSpeed, 0.1, 10.0, 0.1, true),
        integer_param("segmente", "Segments", "Number of visible color transitions across the whole strip", "Pattern",
                      kChaseSegments, 1, 20, 1, true),
    };
}

void ColorChaseEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params,
                                    std::span<LinRgba> out, LedRange range) const {
    const LinRgba a = read_color(params, "farbe_a", kChaseA);
    const LinRgba b = read_color(params, "farbe_b", kChaseB);
    const double speed = read_f64(params, "geschwindigkeit", kChaseSpeed);
    // An Integer or a Float value serves (param_get_f64 widens integers).
    const double segments = read_f64(params, "segmente", double(kChaseSegments));
    // The shift is added to the position, so the bands move toward lower positions, at speed /
    // segments of the strip per unit of time.
    const double shift = speed * ctx.time;
    const auto positions = strip_positions(ctx);
    const auto [first, n] = strip_span(ctx, out, range);
    for (std::size_t i = first; i < n; ++i) {
        // The cosine below repeats with every whole step of y, so removing whole turns leaves the
        // colour the same and keeps its argument small as time grows.
        const double y = rem1(double(positions[i]) * segments + shift);
        // y = 0 gives a factor of 1, y = 0.25 gives 0.5 and y = 0.5 gives 0, so the two colours
        // fade into each other without hard edges. The clamp holds the factor within 0 to 1.
        const float m = clamp_unit(static_cast<float>(std::cos(y * kPi * 2.0) * 0.5 + 0.5));
        out[i] = lerp(a, b, m);
    }
}

// ---- komet -----------------------------------------------------------------

namespace {
constexpr RgbaDefault kCometColor{0.0, 0.8, 1.0, 1.0};
constexpr double kCometSpeed = 1.5;
constexpr double kCometTail = 0.4;
}  // namespace

std::vector<ParameterDefinition> CometEffect::make_parameters() {
    return {
        color_param("farbe", "Color", "Color of the comet", "Colors", kCometColor, true),
        float_param("geschwindigkeit", "Speed", "Flight speed of the comet", "Animation", kCometSpeed, 0.2, 8.0, 0.1,
                    true),
        float_param("schweif", "Tail", "Length of the tail", "Pattern", kCometTail, 0.05, 0.9, 0.05, true),
        bool_param("umkehren", "Reverse Direction", "Comet flies in the opposite direction", "Animation", false, false),
    };
}

void CometEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                               LedRange range) const {
    const LinRgba c = read_color(params, "farbe", kCometColor);
    const double speed = read_f64(params, "geschwindigkeit", kCometSpeed);
    // The tail sets both the fade and the length of a pass. With the defaults the head covers 1.4
    // strip lengths at 0.75 per unit of time, so a pass takes about 1.87 units. It is also a
    // divisor below and must stay above zero; the listed minimum is 0.05.
    const double tail = read_f64(params, "schweif", kCometTail);
    const bool reverse = read_bool(params, "umkehren");
    // The head runs to 1 + tail so the tail leaves the strip before the next pass.
    const double head = std::fmod(speed * ctx.time * 0.5, 1.0 + tail);
    const auto positions = strip_positions(ctx);
    const auto [first, n] = strip_span(ctx, out, range);
    for (std::size_t i = first; i < n; ++i) {
        const double p = positions[i];
        // The distance by which the head has passed this LED, negative while the head is still on
        // its way. Reversing mirrors the position and leaves the rest of the formula alone.
        const double d = head - (reverse ? 1.0 - p : p);
        float v = 0.0f;
        // Behind the head the light falls with the square of the distance: with a tail of 0.4, d =
        // 0.2 gives 0.5 * 0.5 = 0.25, and d = 0.4 gives 0.
        if (0.0 <= d && d <= tail) {
            const double fall = 1.0 - d / tail;
            v = static_cast<float>(fall * fall);
        } else if (-0.02 <= d && d < 0.0) {
            // A short ramp ahead of the head softens its front edge: d = -0.01 gives 0.5 and d =
            // -0.02 gives 0. It meets the tail's value of 1 at d = 0, so there is no step.
            v = static_cast<float>(std::fmax(0.0, 1.0 + 50.0 * d));
        }
        out[i] = rgb_pixel(c.r * v, c.g * v, c.b * v);
    }
}

// ---- scanner ---------------------------------------------------------------

namespace {
constexpr RgbaDefault kScannerColor{1.0, 0.0, 0.0, 1.0};
constexpr double kScannerSpeed = 1.0;
constexpr double kScannerWidth = 0.15;
constexpr double kScannerTrail = 0.3;
}  // namespace

std::vector<ParameterDefinition> ScannerEffect::make_parameters() {
    return {
        color_param("farbe", "Color", "Color of the glowing dot", "Colors", kScannerColor, true),
        float_param("geschwindigkeit", "Speed", "How fast the dot moves", "Animation", kScannerSpeed, 0.1, 5.0, 0.1,
                    true),
        float_param("breite", "Width", "Width of the glowing dot", "Pattern", kScannerWidth, 0.02, 0.5, 0.01, true),
        float_param("track", "Trail", "Length of the trailing glow", "Pattern", kScannerTrail, 0.0, 0.8, 0.05, true),
    };
}

void ScannerEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                                 LedRange range) const {
    const LinRgba c = read_color(params, "farbe", kScannerColor);
    const double speed = read_f64(params, "geschwindigkeit", kScannerSpeed);
    const double width = read_f64(params, "breite", kScannerWidth);
    const double trail = read_f64(params, "track", kScannerTrail);
    // The sine makes the dot slow down at both ends and turn smoothly. At speed 1 a full swing
    // there and back takes 4 pi, about 12.6 units of time.
    const double centre = clamp_unit(std::sin(speed * ctx.time * 0.5) * 0.5 + 0.5);
    // A trail of zero turns the glow off, which also keeps it from being used as a divisor below.
    const bool has_glow = !(trail <= 0.0);
    const auto positions = strip_positions(ctx);
    const auto [first, n] = strip_span(ctx, out, range);
    for (std::size_t i = first; i < n; ++i) {
        // The distance has no sign, so the light is the same on both sides of the dot whichever
        // way it moves.
        const double d = std::fabs(double(positions[i]) - centre);
        // fmax/fmin ignore a NaN operand, so a NaN core falls back to the glow.
        const double core = std::fmax(0.0, 1.0 - std::fmin(1.0, d / width));
        // The glow is 0.5 out to width and then fades to 0 at width + trail. With the defaults
        // 0.15 and 0.3, d = 0.3 gives (1 - 0.15 / 0.3) * 0.5 = 0.25.
        const double glow =
            has_glow ? std::fmax(0.0, 1.0 - std::fmin(1.0, std::fmax(0.0, d - width) / trail)) * 0.5 : 0.0;
        // Taking the larger value instead of the sum keeps v at 1 or below. The core wins up to
        // half the width, where both are 0.5, so the change from one to the other shows no step.
        const float v = static_cast<float>(std::fmax(core, glow));
        out[i] = rgb_pixel(c.r * v, c.g * v, c.b * v);
    }
}

// ---- plasma ----------------------------------------------------------------

namespace {
constexpr double kPlasmaSpeed = 1.0;
constexpr double kPlasmaScale = 1.0;
constexpr double kPlasmaSaturation = 1.0;
constexpr double kPlasmaBrightness = 1.0;
}  // namespace

std::vector<ParameterDefinition> PlasmaEffect::make_parameters() {
    return {
        float_param("geschwindigkeit", "Speed", "Animation speed", "Animation", kPlasmaSpeed, 0.1, 5.0, 0.1, true),
        float_param("skala", "Scale", "Size of the plasma pattern", "Pattern", kPlasmaScale, 0.2, 5.0, 0.1, true),
        float_param("saettigung", "Saturation", "Color saturation of the plasma", "Colors", kPlasmaSaturation, 0.0, 1.0,
                    0.05, true),
        float_param("helligkeit", "Brightness", "Overall brightness", "Colors", kPlasmaBrightness, 0.1, 1.0, 0.05,
                    true),
    };
}

void PlasmaEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                                LedRange range) const {
    const double speed = read_f64(params, "geschwindigkeit", kPlasmaSpeed);
    const double scale = read_f64(params, "skala", kPlasmaScale);
    const float sat = static_cast<float>(read_f64(params, "saettigung", kPlasmaSaturation));
    const float bri = static_cast<float>(read_f64(params, "helligkeit", kPlasmaBrightness));
    const double t = speed * ctx.time;
    const double k1 = 1.3 * t;
    const double k2 = 0.7 * t;
    const double k3 = 1.1 * t;
    // Depends on time alone, so one cosine serves the whole range.
    const double k4 = std::cos(0.4 * t);
    // Stage by stage over blocks of LEDs, so independent sines overlap.
    constexpr std::size_t kBlock = 16;
    for_each_strip_block<kBlock>(ctx, out, range, [&](std::size_t first, std::size_t m, const double* ps) {
        // 6.28 and 3.14 are the pattern's two-digit constants, not 2 pi and pi.
        double s1[kBlock], s2[kBlock], s3[kBlock];
        for (std::size_t j = 0; j < m; ++j) s1[j] = fast_sin(ps[j] * scale * 6.28 + k1);
        // 2.0 * 3.14 gives the same spacing as the first wave; the two differ by their clocks k1
        // and k2, so they drift against each other.
        for (std::size_t j = 0; j < m; ++j) s2[j] = fast_sin(2.0 * (ps[j] * scale * 3.14) + k2);
        for (std::size_t j = 0; j < m; ++j) s3[j] = fast_sin(ps[j] * scale * 4.0 + k3);
        // Feeds the third wave through a second sine, which bends its shape. It overwrites s3 in
        // place, so it must follow the loop above and run once.
        for (std::size_t j = 0; j < m; ++j) s3[j] = fast_sin(s3[j] + k4);
        for (std::size_t j = 0; j < m; ++j) {
            // Three sines within -1 to 1 sum to -3 to 3, which this maps to 0 to 1: values of 1,
            // 0.5 and 0 give 4.5 / 6 = 0.75, a hue of 270. As u is not negative, one remainder is
            // enough below.
            const double u = (s3[j] + (s2[j] + s1[j]) + 3.0) / 6.0;
            const float h = static_cast<float>(fmod_small_divisor(u * 360.0, 360.0));
            out[first + j] = hsv_to_rgb(h, sat, bri);
        }
    });
}

}  // namespace glowmere::effects::builtin
