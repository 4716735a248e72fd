/*
 * Renders the calmer effects: solid color, color fade, breathing, gradient and rainbow. The first
 * three work out a single pixel from the time and parameters and fill the whole span with it. The
 * gradient and rainbow instead compute a value per LED from its strip position, optionally folded
 * around the middle, plus a shift that grows with time. The rainbow passes its loop to a vector
 * routine chosen by what the processor supports. No effect here carries state from frame to frame.
 */
#include "effects/builtin/steady_effects.hpp"

#include <algorithm>
#include <cmath>

#include "effects/builtin/effect_math.hpp"
#include "effects/builtin/rainbow_lanes.hpp"
#include "effects/color.hpp"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"  // the AVX vectors never cross a call
#endif

namespace glowmere::effects::builtin {

// ---- volltonfarbe ----------------------------------------------------------

namespace {
constexpr RgbaDefault kSolidColor{1.0, 0.0, 0.0, 1.0};
}

std::vector<ParameterDefinition> SolidColorEffect::make_parameters() {
    // The one parameter of this file that is given no group.
    return {color_param("farbe", "Color", "The color applied to all LEDs", std::nullopt, kSolidColor, true)};
}

void SolidColorEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params,
                                    std::span<LinRgba> out, LedRange range) const {
    const LinRgba color = read_color(params, "farbe", kSolidColor);
    // Time is not used, so the frame changes only with the parameter.
    fill_span(out, led_span(ctx, out, range), color);
}

// ---- farbwechsel -----------------------------------------------------------

namespace {
constexpr RgbaDefault kFadeA{1.0, 0.0, 0.0, 1.0};
constexpr RgbaDefault kFadeB{0.0, 1.0, 0.0, 1.0};
constexpr RgbaDefault kFadeC{0.0, 0.0, 1.0, 1.0};
constexpr double kFadeSpeed = 0.5;
}  // namespace

std::vector<ParameterDefinition> ColorFadeEffect::make_parameters() {
    return {
        color_param("farbe_a", "Color 1", "First color", "Colors", kFadeA, true),
        color_param("farbe_b", "Color 2", "Second color", "Colors", kFadeB, true),
        color_param("farbe_c", "Color 3", "Third color", "Colors", kFadeC, true),
        float_param("geschwindigkeit", "Speed", "How fast colors change", "Animation", kFadeSpeed, 0.05, 3.0, 0.05,
                    true),
    };
}

void ColorFadeEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params,
                                   std::span<LinRgba> out, LedRange range) const {
    const LinRgba colors[3] = {read_color(params, "farbe_a", kFadeA), read_color(params, "farbe_b", kFadeB),
                               read_color(params, "farbe_c", kFadeC)};
    const double speed = read_f64(params, "geschwindigkeit", kFadeSpeed);
    // One unit per color change, wrapped after three, so a full cycle takes 3 / speed seconds: 6
    // at the default 0.5.
    const double x = std::fmod(speed * ctx.time, 3.0);
    const std::size_t k = saturating_cast<std::size_t>(std::floor(x));
    const float f = static_cast<float>(rem1(x));
    // Cosine easing on each change, in f32 with the f32 value of pi.
    const float t = clamp_unit((1.0f - std::cos(f * 3.1415927f)) * 0.5f);
    // The third color blends back into the first, which closes the loop without a jump. At speed
    // 0.5 and time 3, x is 1.5, so k is 1 and t 0.5: halfway from the second color to the third.
    // The modulo also keeps both indices inside the array.
    const LinRgba pixel = lerp(colors[k % 3], colors[(k + 1) % 3], t);
    fill_span(out, led_span(ctx, out, range), pixel);
}

// ---- atmen -----------------------------------------------------------------

namespace {
constexpr RgbaDefault kBreathColor{0.0, 0.5, 1.0, 1.0};
constexpr double kBreathSpeed = 1.0;
constexpr double kBreathMin = 0.05;
}  // namespace

std::vector<ParameterDefinition> BreathingEffect::make_parameters() {
    return {
        color_param("farbe", "Color", "Base color of the breathing effect", "Color", kBreathColor, true),
        float_param("geschwindigkeit", "Speed", "Breathing rate \u2013 how fast the pulsing is", "Animation",
                    kBreathSpeed, 0.1, 5.0, 0.1, true),
        float_param("min_helligkeit", "Minimum Brightness", "Lowest brightness \u2013 prevents complete switch-off",
                    "Brightness", kBreathMin, 0.0, 0.5, 0.01, true),
    };
}

void BreathingEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params,
                                   std::span<LinRgba> out, LedRange range) const {
    const LinRgba c = read_color(params, "farbe", kBreathColor);
    const double speed = read_f64(params, "geschwindigkeit", kBreathSpeed);
    const double m = read_f64(params, "min_helligkeit", kBreathMin);
    // The factor 2 pi makes speed a count of breaths per second.
    const double s = std::sin(speed * ctx.time * kPi * 2.0);
    // Maps the sine from -1..1 to m..1. With m = 0.05 the level runs from 0.05 through 0.525 at
    // the midpoint up to 1.
    const float level = static_cast<float>(m + (1.0 - m) * (s * 0.5 + 0.5));
    // The white channel dims along with red, green and blue; alpha and ct pass through unscaled.
    const LinRgba pixel{
        clamp_unit(c.r * level), clamp_unit(c.g * level), clamp_unit(c.b * level), c.a, clamp_unit(c.w * level), c.ct};
    fill_span(out, led_span(ctx, out, range), pixel);
}

// ---- farbverlauf -----------------------------------------------------------

namespace {
constexpr RgbaDefault kGradientA{1.0, 0.0, 0.0, 1.0};
constexpr RgbaDefault kGradientB{0.0, 0.0, 1.0, 1.0};
// At zero the gradient stands still until a speed is set.
constexpr double kGradientSpeed = 0.0;
}  // namespace

std::vector<ParameterDefinition> ColorGradientEffect::make_parameters() {
    return {
        color_param("farbe_a", "Color A", "Start color of the gradient", "Colors", kGradientA, true),
        color_param("farbe_b", "Color B", "End color of the gradient", "Colors", kGradientB, true),
        float_param("geschwindigkeit", "Speed", "Animation speed (0 = static)", "Animation", kGradientSpeed, 0.0, 5.0,
                    0.1, true),
        bool_param("spiegel", "Mirror", "Mirrors the gradient symmetrically", "Pattern", false, false),
    };
}

// Turns each position into a blend factor, 0 for the first color and 1 for the second. The fold
// comes before the shift, so a mirrored gradient stays symmetric while it moves.
void ColorGradientEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params,
                                       std::span<LinRgba> out, LedRange range) const {
    const LinRgba a = read_color(params, "farbe_a", kGradientA);
    const LinRgba b = read_color(params, "farbe_b", kGradientB);
    const double speed = read_f64(params, "geschwindigkeit", kGradientSpeed);
    const bool mirror = read_bool(params, "spiegel");
    const bool moving = speed > 0.0;  // NaN and negative speeds keep it still
    const double shift = ctx.time * speed;
    const auto positions = strip_positions(ctx);
    const auto [first, n] = strip_span(ctx, out, range);
    for (std::size_t i = first; i < n; ++i) {
        double x = positions[i];
        // Folds the strip around its middle: 0 and 1 both map to 1, and 0.5 maps to 0. The first
        // color then sits in the center and the second at both ends.
        if (mirror) x = std::fabs(2.0 * x - 1.0);
        // Skipped when still, because the wrap would turn position 1 into 0 and give that end the
        // first color. While moving, x = 0.75 with a shift of 0.5 wraps to 0.25. The fabs keeps
        // the factor positive if the remainder is negative.
        if (moving) x = std::fabs(rem1(x + shift));
        out[i] = lerp(a, b, clamp_unit(static_cast<float>(x)));
    }
}

// ---- regenbogen ------------------------------------------------------------

namespace {
constexpr double kRainbowSpeed = 1.0;
constexpr double kRainbowSegments = 1.0;
}  // namespace

std::vector<ParameterDefinition> RainbowEffect::make_parameters() {
    return {
        float_param("geschwindigkeit", "Speed", "How fast the rainbow moves", "Animation", kRainbowSpeed, 0.1, 10.0,
                    0.1, true),
        float_param("segmente", "Segments", "Number of rainbow cycles across the entire LED run", "Pattern",
                    kRainbowSegments, 0.5, 5.0, 0.5, true),
        bool_param("spiegel", "Mirror", "Mirrors the pattern symmetrically around the center", "Pattern", false, false),
    };
}

namespace {

// The same in AVX registers where the processor has them: four doubles or
// eight floats per instruction, the same operations per lane (no FMA).
[[gnu::target("avx2")]] void rainbow_avx2(std::span<const float> positions, std::size_t first, std::size_t n,
                                          double segments, double shift, bool mirror, std::span<LinRgba> out) {
    // Hues are computed four doubles at a time and colors eight floats at a time. Call this only
    // after has_avx2 returned true, since other processors lack the instructions.
    rainbow_lanes<lanes::D4, lanes::L4, effects::lanes::F8, effects::lanes::I8>(positions, first, n, segments, shift,
                                                                                mirror, out);
}

void rainbow_sse(std::span<const float> positions, std::size_t first, std::size_t n, double segments, double shift,
                 bool mirror, std::span<LinRgba> out) {
    // The path for processors without AVX2: the same template with two doubles and four floats per
    // vector, so a change to the formula belongs in the template and reaches both.
    rainbow_lanes<lanes::D2, lanes::L2, effects::lanes::F4, effects::lanes::I4>(positions, first, n, segments, shift,
                                                                                mirror, out);
}

// The processor is queried on the first call and the answer is kept, so later frames only read a
// flag.
bool has_avx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

}  // namespace

// Hue is position times 360 times segments plus shift, taken modulo 360. At position 0.25 with 2
// segments and speed 1 after one second that is 180 + 60 = 240 degrees. Mirrored, the position
// becomes 0.5 and the hue 420, which wraps to 60.
void RainbowEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                                 LedRange range) const {
    const double speed = read_f64(params, "geschwindigkeit", kRainbowSpeed);
    const double segments = read_f64(params, "segmente", kRainbowSegments);
    const bool mirror = read_bool(params, "spiegel");
    // In degrees: speed 1 turns the hue by 60 per second, a full circle in 6 seconds.
    const double shift = speed * ctx.time * 60.0;
    const auto positions = strip_positions(ctx);
    const auto [first, n] = strip_span(ctx, out, range);
    // Both branches get the same arguments and do the same operations per LED, so the choice
    // affects speed and not the picture.
    if (has_avx2()) rainbow_avx2(positions, first, n, segments, shift, mirror, out);
    else rainbow_sse(positions, first, n, segments, shift, mirror, out);
}

}  // namespace glowmere::effects::builtin
