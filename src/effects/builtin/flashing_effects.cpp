/*
 * Three effects that switch LEDs between a full colour and the dark pixel, without fades. Each
 * declares its parameters in make_parameters() and reads them back in render_range() under the
 * same id strings, so an id must change in both places. The constants ahead of each effect serve
 * as declared default and as fallback for a missing value. Nothing is kept between frames: the
 * phase is rate times ctx.time, so separately rendered ranges of one frame agree, and a changed
 * rate shifts the phase at once.
 */
#include "effects/builtin/flashing_effects.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effects/builtin/effect_math.hpp"

namespace glowmere::effects::builtin {

// ---- blitz -----------------------------------------------------------------

namespace {
constexpr RgbaDefault kFlashColor{1.0, 1.0, 1.0, 1.0};
constexpr double kFlashFrequency = 5.0;
constexpr double kFlashDuty = 0.5;
}  // namespace

std::vector<ParameterDefinition> FlashEffect::make_parameters() {
    return {
        color_param("farbe", "Color", "Color of the flash", "Color", kFlashColor, true),
        float_param("frequenz", "Frequency", "Flash frequency in Hertz (flashes per second)", "Timing", kFlashFrequency,
                    1.0, 25.0, 0.5, true, "Hz"),
        float_param("tastverhaeltnis", "Duty Cycle",
                    "Fraction of on-time per period (0.1 = short flash, 0.9 = almost constant)", "Timing", kFlashDuty,
                    0.1, 0.9, 0.05, true),
    };
}

void FlashEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                               LedRange range) const {
    const LinRgba color = read_color(params, "farbe", kFlashColor);
    const double frequency = read_f64(params, "frequenz", kFlashFrequency);
    const double duty = read_f64(params, "tastverhaeltnis", kFlashDuty);
    // Position within the current period: at 5 Hz and 0.25 s the product is 1.25, leaving 0.25,
    // which is lit at duty 0.5; at 0.33 s it leaves 0.65, which is dark.
    const double frac = rem1(frequency * ctx.time);
    // Needs no positions, so it uses led_span and also works when the context has no 1-D list.
    fill_span(out, led_span(ctx, out, range), duty > frac ? color : kDarkPixel);
}

// ---- stroboskop ------------------------------------------------------------

namespace {
constexpr RgbaDefault kStrobeColor{1.0, 1.0, 1.0, 1.0};
constexpr double kStrobeFrequency = 5.0;
constexpr double kStrobeDuty = 0.3;

enum class StrobePattern { Full, Alternating, Random, Wave };

// The texts compared here must match the option values declared for "muster" below.
StrobePattern strobe_pattern(const ParameterMap& params) {
    const auto text = param_get_enum(params, "muster");
    if (!text) return StrobePattern::Full;
    if (*text == "alternierend") return StrobePattern::Alternating;
    if (*text == "zufall") return StrobePattern::Random;
    if (*text == "welle") return StrobePattern::Wave;
    return StrobePattern::Full;  // "voll" and any unknown text
}
}  // namespace

std::vector<ParameterDefinition> StrobeEffect::make_parameters() {
    return {
        color_param("farbe", "Color", "Flash color", "Colors", kStrobeColor, true),
        float_param("frequenz", "Frequency", "Flash frequency in Hz", "Animation", kStrobeFrequency, 0.5, 25.0, 0.5,
                    true, "Hz"),
        enum_param("muster", "Pattern", "Type of flash pattern", "Pattern", "voll",
                   {{"voll", "Full"}, {"alternierend", "Alternating"}, {"zufall", "Random"}, {"welle", "Wave"}}, false),
        float_param("tastverhaeltnis", "Duty Cycle", "On-time relative to the total period", "Animation", kStrobeDuty,
                    0.05, 0.9, 0.05, true),
    };
}

void StrobeEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                                LedRange range) const {
    const LinRgba color = read_color(params, "farbe", kStrobeColor);
    const double frequency = read_f64(params, "frequenz", kStrobeFrequency);
    const double duty = read_f64(params, "tastverhaeltnis", kStrobeDuty);
    const StrobePattern pattern = strobe_pattern(params);

    const double phase = frequency * ctx.time;
    const double frac = rem1(phase);
    const double cycle = std::floor(phase);
    // Constant for a whole period, so the random choice of LEDs holds through one flash and
    // changes with the next.
    const double seed = 13.7 * cycle;
    // Remainder with the dividend's sign: an odd negative cycle has parity -1.
    const std::int32_t parity = saturating_cast<std::int32_t>(cycle) % 2;
    const bool on = duty > frac;

    const auto positions = strip_positions(ctx);
    const auto [first, n] = strip_span(ctx, out, range);
    for (std::size_t i = first; i < n; ++i) {
        const double p = positions[i];
        bool lit;
        switch (pattern) {
            // Ignores the shared on state: each LED lags by half its position. The added 1.0 keeps
            // the sum positive for positions up to 1 and times from zero. With frac 0.2 and duty
            // 0.3, position 0.2 gives 0.1 and is lit, position 1 gives 0.7 and is dark.
            case StrobePattern::Wave: lit = duty > rem1(p * -0.5 + frac + 1.0); break;
            case StrobePattern::Random: lit = on && sine_hash(8.0 * p + seed) < 0.6; break;
            case StrobePattern::Alternating:
                // Bands a tenth of the strip wide take turns by cycle: position 0.37 lies in band
                // 3, whose remainder 1 matches odd cycles.
                lit = on && saturating_cast<std::int32_t>(std::floor(10.0 * p)) % 2 == parity;
                break;
            case StrobePattern::Full:
            default: lit = on; break;
        }
        out[i] = lit ? color : kDarkPixel;
    }
}

// ---- polizei ---------------------------------------------------------------

namespace {
constexpr RgbaDefault kPoliceLeft{0.0, 0.0, 1.0, 1.0};
constexpr RgbaDefault kPoliceRight{1.0, 0.0, 0.0, 1.0};
constexpr double kPoliceSpeed = 3.0;
}  // namespace

std::vector<ParameterDefinition> PoliceEffect::make_parameters() {
    return {
        color_param("farbe_a", "Color Left", "Color of the left half", "Colors", kPoliceLeft, true),
        color_param("farbe_b", "Color Right", "Color of the right half", "Colors", kPoliceRight, true),
        float_param("geschwindigkeit", "Speed", "Blink frequency", "Animation", kPoliceSpeed, 0.5, 10.0, 0.5, true),
    };
}

void PoliceEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                                LedRange range) const {
    const LinRgba a = read_color(params, "farbe_a", kPoliceLeft);
    const LinRgba b = read_color(params, "farbe_b", kPoliceRight);
    const double speed = read_f64(params, "geschwindigkeit", kPoliceSpeed);
    const double x = speed * ctx.time;
    const double f1 = rem1(x);
    const double f6 = rem1(6.0 * x);
    // Six short cycles fit in one period, each lit for its first 40 percent. At speed 3 and 0.18
    // s, x is 0.54 and f6 is 0.24, so the right colour shows.
    const bool burst = 0.4 > f6;
    // Three flashes per half period: left in the first half, right in the second.
    const LinRgba left = (0.5 > f1) && burst ? a : kDarkPixel;
    const LinRgba right = (f1 >= 0.5) && burst ? b : kDarkPixel;
    const auto positions = strip_positions(ctx);
    const auto [first, n] = strip_span(ctx, out, range);
    // Position 0.5 itself belongs to the right half. Without 1-D positions the span is empty and
    // nothing is written.
    for (std::size_t i = first; i < n; ++i) out[i] = positions[i] < 0.5f ? left : right;
}

}  // namespace glowmere::effects::builtin
