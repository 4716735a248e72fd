/*
 * Renders ring waves on a matrix and an audio-driven pattern on a strip. The ring effect first
 * computes its source points for the frame, then sums their waves over small blocks of LEDs and
 * turns each sum into a hue and brightness. The music effect scales the three audio levels, shapes
 * them into bands along the strip and adds their colors. Both work from the frame's context and
 * parameters alone and keep no state between calls.
 */
#include "effects/builtin/ring_music_effects.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effects/builtin/effect_math.hpp"
#include "effects/builtin/fast_trig.hpp"
#include "effects/color.hpp"

namespace glowmere::effects::builtin {

// ---- ringwellen2d ----------------------------------------------------------

namespace {

// Frequencies are in radians per unit of speed-scaled time, phases in radians.
struct RingSource {
    double x_frequency, y_frequency, x_phase, y_phase, ring_phase;
};

// Fixed Lissajous paths of the (up to) six sources.
constexpr RingSource kRingSources[6] = {
    {0.21, 0.15, 0.0, 0.0, 0.0}, {0.15, 0.24, 2.1, 1.47, 2.1}, {0.18, 0.21, 4.2, 2.94, 4.2},
    {0.24, 0.12, 1.0, 0.7, 1.0}, {0.12, 0.18, 3.3, 2.31, 3.3}, {0.09, 0.27, 5.1, 3.57, 5.1},
};

constexpr std::int64_t kDefaultSources = 3;

}  // namespace

std::vector<ParameterDefinition> RingWaves2dEffect::make_parameters() {
    return {
        float_param("geschwindigkeit", "Speed", "Animation speed", "Animation", 1.0, 0.1, 5.0, 0.1, true),
        integer_param("quellen", "Ring Sources", "Number of active wave points (1\u20136)", "Pattern", kDefaultSources,
                      1, 6, 1, false),
        float_param("schaerfe", "Sharpness", "Ring width / wavelength", "Pattern", 5.0, 1.0, 10.0, 0.5, true),
        float_param("farbversatz", "Color Offset", "Base hue (0\u2013360\u00b0)", "Colors", 180.0, 0.0, 360.0, 1.0,
                    true, "\u00b0"),
    };
}

void RingWaves2dEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params,
                                     std::span<LinRgba> out, LedRange range) const {
    const double t = read_f64(params, "geschwindigkeit", 1.0) * ctx.time;
    // The clamp keeps the source loops inside the six-element arrays and the later division by n
    // away from zero, whatever value is stored.
    const std::int64_t count =
        std::clamp<std::int64_t>(param_get_i64(params, "quellen").value_or(kDefaultSources), 1, 6);
    const auto sharpness = param_get_f64(params, "schaerfe");
    // Radians of wave per unit of distance. The fallback 30 is 6 times the default sharpness of 5,
    // which puts rings about 0.21 apart (2 pi / 30).
    const double k = sharpness ? 6.0 * *sharpness : 30.0;
    // The base hue drifts by 25 degrees per unit of scaled time.
    const double hue_offset = read_f64(params, "farbversatz", 180.0) + 25.0 * t;
    const double n = static_cast<double>(count);

    // Source positions and ring phases for this frame.
    const double five_t = 5.0 * t;
    // Only the first count entries are filled, so later loops must stop at count too.
    double sx[6], sy[6], ring[6];
    for (std::int64_t s = 0; s < count; ++s) {
        const RingSource& src = kRingSources[s];
        // The swing of 0.42 around 0.5 keeps a source between 0.08 and 0.92 on both axes.
        sx[s] = 0.5 + 0.42 * std::sin(src.x_frequency * t + src.x_phase);
        sy[s] = 0.5 + 0.42 * std::cos(src.y_frequency * t + src.y_phase);
        ring[s] = src.ring_phase;
    }

    // Source by source over blocks of LEDs: the sines of neighbouring LEDs
    // are independent and overlap in the pipeline.
    constexpr std::size_t kBlock = 16;
    for_each_xy_block<kBlock>(
        ctx, out, range, [&](std::size_t first, std::size_t m, const double* xs, const double* ys) {
            // Has to start at zero for each block, since the sources add into it.
            double crests[kBlock] = {};
            double wave[kBlock];
            for (std::int64_t s = 0; s < count; ++s) {
                for (std::size_t j = 0; j < m; ++j) {
                    const double dx = xs[j] - sx[s];
                    const double dy = ys[j] - sy[s];
                    // Subtracting the time term makes the rings travel outwards from their source.
                    wave[j] = k * std::sqrt(dx * dx + dy * dy) - five_t + ring[s];
                }
                for (std::size_t j = 0; j < m; ++j) wave[j] = fast_sin(wave[j]);
                for (std::size_t j = 0; j < m; ++j) {
                    // Only crests count; a trough adds 0 (no branch to mispredict).
                    const double crest = wave[j] > 0.0 ? wave[j] : 0.0;
                    // The crest to the power 1.5, which narrows the rings: a sine of 0.25 adds
                    // just 0.125, a full crest still adds 1.
                    crests[j] += crest * std::sqrt(crest);
                }
            }
            for (std::size_t j = 0; j < m; ++j) {
                // The mean over the sources with a gain of 1.8. One full crest out of three
                // sources gives 0.6; the clamp catches stronger overlaps.
                const double v = clamp_unit(1.8 * (crests[j] / n));
                double hue = fmod_small_divisor(120.0 * v + hue_offset + 360.0, 360.0);
                // A remainder can keep the sign of its input, so a strongly negative offset is
                // lifted back into the color circle.
                if (hue < 0.0) hue += 360.0;
                // Squaring v leaves the gaps between rings dark. For v = 0.6 with the default
                // offset at time 0, the hue is 252, the saturation 0.88 and the value 0.36.
                out[first + j] =
                    hsv_to_rgb(static_cast<float>(hue), static_cast<float>(0.7 + 0.3 * v), static_cast<float>(v * v));
            }
        });
}

// ---- licht_zur_musik -------------------------------------------------------

namespace {
constexpr RgbaDefault kBassColor{1.0, 0.0, 0.2, 1.0};
constexpr RgbaDefault kMidsColor{0.0, 1.0, 0.4, 1.0};
constexpr RgbaDefault kHighsColor{0.0, 0.3, 1.0, 1.0};
}  // namespace

std::vector<ParameterDefinition> LightToMusicEffect::make_parameters() {
    return {
        float_param("geschwindigkeit", "Speed", "Base speed of the animations", "Animation", 1.0, 0.1, 5.0, 0.1, true),
        float_param("empfindlichkeit", "Sensitivity", "Sensitivity of the audio reaction", "Audio", 5.0, 0.5, 100.0,
                    0.5, true),
        color_param("bass_farbe", "Bass Color", "Color for low frequencies", "Color", kBassColor, true),
        color_param("mitten_farbe", "Mids Color", "Color for mid frequencies", "Color", kMidsColor, true),
        color_param("hoehen_farbe", "Highs Color", "Color for high frequencies", "Color", kHighsColor, true),
    };
}

void LightToMusicEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params,
                                      std::span<LinRgba> out, LedRange range) const {
    // Computed in f32 throughout.
    const float t = static_cast<float>(read_f64(params, "geschwindigkeit", 1.0)) * static_cast<float>(ctx.time);
    const float sensitivity = static_cast<float>(read_f64(params, "empfindlichkeit", 5.0));
    const LinRgba bass_color = read_color(params, "bass_farbe", kBassColor);
    const LinRgba mids_color = read_color(params, "mitten_farbe", kMidsColor);
    const LinRgba highs_color = read_color(params, "hoehen_farbe", kHighsColor);

    // Without audio these stay zero, every band below comes out zero and the strip is black.
    float bass = 0.0f, mids = 0.0f, highs = 0.0f, flash = 0.0f;
    if (ctx.audio) {
        // Capped so that a high sensitivity saturates a band: a level of 0.3 at sensitivity 5
        // gives 1, not 1.5.
        bass = std::fmin(ctx.audio->bass * sensitivity, 1.0f);
        mids = std::fmin(ctx.audio->mids * sensitivity, 1.0f);
        highs = std::fmin(ctx.audio->highs * sensitivity, 1.0f);
        // Added equally to red, green and blue, so a beat lifts the whole strip towards white.
        flash = ctx.audio->beat ? 0.6f : 0.0f;
    }

    const std::size_t led_count = ctx.led_count;
    // Leaves before the division by the LED count; the output is untouched.
    if (led_count == 0) return;
    const float total = static_cast<float>(led_count);
    const float four_pi = 4.0f * 3.14159265f;
    const float bass_speed = (3.0f * bass + 1.0f) * t;
    const float mids_shift = 4.0f * t;
    const float highs_shift = 8.0f * t;
    // By index only: p runs over the LED count, the loop stops at the output's end too.
    const auto [first, n] = led_span(ctx, out, range);
    for (std::size_t i = first; i < n; ++i) {
        // Taken from the index in the whole strip, not in the range, so separately rendered ranges
        // line up.
        const float p = static_cast<float>(i) / total;
        // Distance from the middle: 0 at the center, 1 at index 0 and close to 1 at the other end.
        const float q = 2.0f * std::fabs(p - 0.5f);
        // Bass is strongest in the middle and gone from q = 2/3 outwards; the ripple scales it
        // between 0.4 and 1.
        const float lb = clamp_unit((1.0f - 1.5f * q) * bass * (0.3f * std::sin(four_pi * (q - bass_speed)) + 0.7f));
        // Mids form a band on either side of the middle, peaking at q = 0.4 and reaching zero at
        // 0.15 and 0.65.
        const float lm = clamp_unit(clamp_unit(1.0f - 4.0f * std::fabs(q - 0.4f)) * mids *
                                    (0.3f * std::sin(20.0f * p + mids_shift) + 0.7f));
        // Highs grow towards the ends, and their ripple goes all the way down to zero.
        const float lh = clamp_unit(q * highs * (0.5f * std::sin(40.0f * p + highs_shift) + 0.5f));
        out[i] = rgb_pixel(clamp_unit(bass_color.r * lb + mids_color.r * lm + highs_color.r * lh + flash),
                           clamp_unit(bass_color.g * lb + mids_color.g * lm + highs_color.g * lh + flash),
                           clamp_unit(bass_color.b * lb + mids_color.b * lm + highs_color.b * lh + flash));
    }
}

}  // namespace glowmere::effects::builtin
