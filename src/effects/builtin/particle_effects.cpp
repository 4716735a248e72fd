/*
 * Renders three strip patterns, sparks, drops and fire, from hashed noise of time and LED
 * position. A render call reads its parameters, derives the terms shared by the whole frame, then
 * fills the output from the LEDs' positions, clipped to the requested range. Nothing is kept
 * between calls and no pixel depends on its neighbours, so a frame can be rendered in separate
 * ranges. Sparks and fire overwrite each pixel once, while drops clear the span first and then add
 * light to it.
 */
#include "effects/builtin/particle_effects.hpp"

#include <algorithm>
#include <cmath>

#include "effects/builtin/effect_math.hpp"

namespace glowmere::effects::builtin {

// ---- funken ----------------------------------------------------------------

namespace {
// Passed both to the parameter definition and to the read in render_range; sharing one constant
// keeps the two defaults equal.
constexpr RgbaDefault kSparkColor{1.0, 1.0, 1.0, 1.0};
constexpr RgbaDefault kSparkBackground{0.0, 0.0, 0.0, 1.0};
constexpr double kSparkDensity = 0.3;
constexpr double kSparkSpeed = 3.0;
}  // namespace

std::vector<ParameterDefinition> SparksEffect::make_parameters() {
    return {
        color_param("farbe", "Color", "Color of the sparks", "Colors", kSparkColor, true),
        float_param("dichte", "Density", "How many sparks are visible at once", "Pattern", kSparkDensity, 0.05, 1.0,
                    0.05, true),
        float_param("geschwindigkeit", "Speed", "How fast the sparks change", "Animation", kSparkSpeed, 0.5, 20.0, 0.5,
                    true),
        color_param("hintergrund", "Background", "Background color between the sparks", "Colors", kSparkBackground,
                    true),
    };
}

void SparksEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                                LedRange range) const {
    const LinRgba spark = read_color(params, "farbe", kSparkColor);
    const double density = read_f64(params, "dichte", kSparkDensity);
    const double speed = read_f64(params, "geschwindigkeit", kSparkSpeed);
    const LinRgba background = read_color(params, "hintergrund", kSparkBackground);
    const double x = speed * ctx.time;
    // Time is cut into numbered steps and frac is the progress within one. At speed 3 and time
    // 0.5, x is 1.5, so step is 1 and frac 0.5.
    const double step = std::floor(x);
    const double frac = rem1(x);
    const double s0 = step * 17.31;
    // Must equal the s0 of the following step: an LED's "next" decision then becomes its "now"
    // decision, and the brightness doesn't jump where two steps meet.
    const double s1 = (step + 1.0) * 17.31;
    // Brightness by (spark now, spark next step): off, fading in, fading out,
    // on. A table instead of branches: the hash makes them unpredictable.
    const float levels[4] = {0.0f, clamp_unit(static_cast<float>(frac)), clamp_unit(static_cast<float>(1.0 - frac)),
                             1.0f};
    const auto positions = strip_positions(ctx);
    const auto [first, n] = strip_span(ctx, out, range);
    for (std::size_t i = first; i < n; ++i) {
        const double q = double(positions[i]) * 100.0;
        // The 2 and the 1 are the bits of the index into levels: a spark now but not next gives 2,
        // fading out, and a spark in both gives 3, fully on.
        const int now = density > sine_hash(s0 + q) ? 2 : 0;
        const int next = density > sine_hash(q + s1) ? 1 : 0;
        out[i] = lerp(background, spark, levels[now + next]);
    }
}

// ---- tropfen ---------------------------------------------------------------

namespace {
constexpr RgbaDefault kDropColor{0.2, 0.5, 1.0, 1.0};
constexpr double kDropRate = 3.0;
constexpr double kDropFade = 2.0;
constexpr double kDropSize = 0.05;
// Has to match the factor 20.0 in the period below. Twenty slots firing once per 20 / rate seconds
// average rate drops per second: at rate 4 the period is 5 s, and 20 / 5 is 4.
constexpr int kDropSlots = 20;
}  // namespace

std::vector<ParameterDefinition> DropsEffect::make_parameters() {
    return {
        color_param("farbe", "Color", "Color of the drops", "Colors", kDropColor, true),
        float_param("rate", "Rate", "How many drops fall per second", "Animation", kDropRate, 0.5, 15.0, 0.5, true,
                    "Hz"),
        float_param("verblassen", "Fade", "How fast the drops fade", "Animation", kDropFade, 0.5, 8.0, 0.5, true),
        float_param("groesse", "Size", "Radius of each drop", "Pattern", kDropSize, 0.01, 0.2, 0.01, true),
    };
}

void DropsEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                               LedRange range) const {
    const LinRgba c = read_color(params, "farbe", kDropColor);
    const double rate = read_f64(params, "rate", kDropRate);
    const double size = read_f64(params, "groesse", kDropSize);
    const auto fade_rate = param_get_f64(params, "verblassen");
    // Seconds until a drop is dark. The fallback 0.5 is 1 / kDropFade, so the two change together.
    const double life = fade_rate ? 1.0 / *fade_rate : 0.5;
    const double time = ctx.time;

    const auto positions = strip_positions(ctx);
    const IndexSpan span = strip_span(ctx, out, range);
    // The drops are added to what the buffer holds, so it has to start dark.
    fill_span(out, span, kDarkPixel);

    // Each slot fires once per period at a hashed phase and place.
    const double period = (1.0 / rate) * 20.0;
    for (int k = 0; k < kDropSlots; ++k) {
        const double offset = sine_hash(k * 7.13) / rate;
        // The slot's latest firing at or before now. With period 10, offset 0.25 and time 12,
        // floor(1.175) is 1, so start is 10.25 and age 1.75.
        const double start = std::floor((time - offset) / period) * period + offset;
        const double age = time - start;
        if (age < 0.0 || age > life) continue;
        // Hashing start along with the slot holds the place fixed while a drop fades and picks a
        // new one at the next firing.
        const double centre = sine_hash(k * 5.71 + start * 31.37);
        const double remaining = 1.0 - age / life;
        // Squared, so the light falls quickly at first: halfway through its life a drop is down to
        // a quarter.
        const float fade = static_cast<float>(remaining * remaining);
        for (std::size_t i = span.first; i < span.end; ++i) {
            const double d = std::fabs(double(positions[i]) - centre);
            // Passing this test means size is above zero, so the division below is sound; a NaN
            // size is skipped as well.
            if (!(size > d)) continue;
            const float weight = static_cast<float>(1.0 - d / size) * fade;
            LinRgba& px = out[i];
            // Overlapping drops add up, capped at full brightness per channel.
            px.r = std::fmin(px.r + c.r * weight, 1.0f);
            px.g = std::fmin(px.g + c.g * weight, 1.0f);
            px.b = std::fmin(px.b + c.b * weight, 1.0f);
            px.a = 1.0f;
        }
    }
}

// ---- feuer -----------------------------------------------------------------

namespace {
constexpr double kFireIntensity = 0.7;
constexpr double kFireSpeed = 1.0;

// The hash noise without its addend, as the fire pattern uses it.
inline double fire_noise(double x) { return fract(43758.5453 * std::sin(x * 12.9898)); }
}  // namespace

std::vector<ParameterDefinition> FireEffect::make_parameters() {
    return {
        float_param("intensitaet", "Intensity",
                    "Overall brightness of the fire \u2013 higher values mean a brighter fire", "Fire", kFireIntensity,
                    0.1, 1.0, 0.05, true),
        float_param("geschwindigkeit", "Speed", "How fast the fire flickers", "Animation", kFireSpeed, 0.1, 5.0, 0.1,
                    true),
    };
}

void FireEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                              LedRange range) const {
    const double intensity = read_f64(params, "intensitaet", kFireIntensity);
    const double t = read_f64(params, "geschwindigkeit", kFireSpeed) * ctx.time;
    const double t2 = 2.0 * t;
    const double t05 = 0.5 * t;
    const auto positions = strip_positions(ctx);
    const auto [first, n] = strip_span(ctx, out, range);
    for (std::size_t i = first; i < n; ++i) {
        const double p = positions[i];
        // Two noises at different position and time scales, each halved so that their sum keeps
        // the range of one.
        const double na = 0.5 * fire_noise(4.0 * p + t2);
        const double nb = 0.5 * fire_noise(2.0 * p + t05);
        const double noise = nb + na;
        const double height = 1.0 - 0.6 * p;  // brightest at position 0
        // The channels switch on at rising noise levels: red from 0, green above 0.3, blue above
        // 0.7. With intensity 1, noise 0.8 and position 0 the pixel is 1.0, 0.75, 0.2. Height is
        // applied after the clamp, so it still dims a saturated channel.
        const double r = clamp_unit((intensity * noise) * 1.5) * height;
        const double g = clamp_unit((std::fmax(0.0, noise - 0.3) * intensity) * 1.5) * height;
        const double b = clamp_unit((std::fmax(0.0, noise - 0.7) * intensity) * 2.0) * height;
        out[i] = rgb_pixel(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    }
}

}  // namespace glowmere::effects::builtin
