/*
 * Computes four families of 2-D colour patterns from each LED's position and the clock. Each
 * render_range reads its parameters once, with fallbacks equal to the listed defaults, works out
 * what depends on time alone, and then hands a lambda to for_each_xy or, for the plasma, to
 * for_each_xy_block. The lambda turns a position into a hue, a blend of two colours or a fixed
 * colour and writes it to out. Phases are recomputed from ctx.time on each call and nothing is
 * stored between calls, so the ranges of a frame do not depend on each other.
 */
#include "effects/builtin/matrix_effects.hpp"

#include <cmath>
#include <cstdint>

#include "effects/builtin/effect_math.hpp"
#include "effects/builtin/fast_trig.hpp"
#include "effects/color.hpp"

namespace glowmere::effects::builtin {

namespace {

// The `modus` parameter (a Float) cut toward zero: 0, 1 and 2 pick the first
// three patterns, every other number the fourth.
int pattern_number(const ParameterMap& params) {
    // For example 2.9 gives 2, -0.5 gives 0, and -1 or 7 gives 3. A plain cast of a number beyond
    // the int32 range would be undefined; the saturated one lands outside 0 to 2 and picks the
    // fourth pattern.
    const std::int32_t m = saturating_cast<std::int32_t>(read_f64(params, "modus", 0.0));
    return (m >= 0 && m <= 2) ? m : 3;
}

// The speed multiplies the time, so a lower limit of 0.0 lets the test pattern and the rainbow
// stand still, while the plasma's range starts at 0.1.
ParameterDefinition speed_param(double min) {
    return float_param("geschwindigkeit", "Speed", "Animation speed", "Animation", 1.0, min, 5.0, 0.1, true);
}

// The value is read back by pattern_number, so the numbers in the description must stay in step
// with the switch cases of the effect that uses it.
ParameterDefinition mode_param(std::string_view description) {
    return float_param("modus", "Mode", description, "Pattern", 0.0, 0.0, 3.0, 1.0, false);
}

// Hue in degrees wrapped into [0, 360) with the truncated remainder.
inline double wrap_hue(double h) { return fmod_small_divisor(fmod_small_divisor(h, 360.0) + 360.0, 360.0); }

}  // namespace

// ---- matrix_test -----------------------------------------------------------

std::vector<ParameterDefinition> MatrixTestEffect::make_parameters() {
    return {speed_param(0.0), mode_param("0=Quadrants, 1=Diagonal, 2=Circles, 3=Grid")};
}

void MatrixTestEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params,
                                    std::span<LinRgba> out, LedRange range) const {
    const double t = ctx.time * read_f64(params, "geschwindigkeit", 1.0);
    // Maps the sine from [-1, 1] to [0, 1] for the grid. At 1 the odd cells are full green and the
    // even ones full red; at 0 the odd cells are dark and the even ones blue.
    const float pulse = static_cast<float>(0.5 * std::sin(2.0 * t) + 0.5);
    const LinRgba odd_cell = rgb_pixel(0.0f, pulse, 0.0f);
    const LinRgba even_cell = rgb_pixel(pulse, 0.0f, 1.0f - pulse);
    switch (pattern_number(params)) {
        case 0:
            for_each_xy(ctx, out, range, [&](std::size_t i, double x, double y) {
                static constexpr LinRgba kQuadrants[4] = {
                    {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f},   // top left: red
                    {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.5f},   // top right: green
                    {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.5f},   // bottom left: blue
                    {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.5f}};  // bottom right: yellow
                // The right half adds 1 and the lower half adds 2: (0.7, 0.2) gives index 1, and
                // the exact centre gives 3. On a strip y is 0.5, so just the two bottom colours
                // appear.
                out[i] = kQuadrants[(x >= 0.5 ? 1 : 0) + (y >= 0.5 ? 2 : 0)];
            });
            break;
        case 1:
            for_each_xy(ctx, out, range, [&](std::size_t i, double x, double y) {
                // Corner to corner is one turn of the colour wheel. The middle at t = 1 gives 180
                // + 60 = 240 degrees. One truncated remainder is enough while the sum is not
                // negative, as it keeps the sign of its input.
                const double hue = fmod_small_divisor((x + y) * 0.5 * 360.0 + 60.0 * t, 360.0);
                out[i] = hsv_to_rgb(static_cast<float>(hue), 1.0f, 1.0f);
            });
            break;
        case 2:
            for_each_xy(ctx, out, range, [&](std::size_t i, double x, double y) {
                const double dx = x - 0.5;
                const double dy = y - 0.5;
                // Hue repeats every 0.25 of distance (360 / 1440), and subtracting the time moves
                // the rings outward. The centre at t = 1 gives -90, which wrap_hue lifts to 270; a
                // single remainder would leave it negative.
                const double hue = wrap_hue(1440.0 * std::sqrt(dx * dx + dy * dy) - 90.0 * t);
                out[i] = hsv_to_rgb(static_cast<float>(hue), 1.0f, 1.0f);
            });
            break;
        default:
            for_each_xy(ctx, out, range, [&](std::size_t i, double x, double y) {
                // Cuts the unit square into an 8 by 8 checkerboard: (0.3, 0.7) falls in cell 2, 5,
                // whose sum 7 is odd. The 64-bit type keeps the sum of two saturated int32 values
                // from overflowing, and comparing with != 0 also catches a negative odd sum, whose
                // remainder is -1.
                const std::int64_t gx = saturating_cast<std::int32_t>(std::floor(8.0 * x));
                const std::int64_t gy = saturating_cast<std::int32_t>(std::floor(8.0 * y));
                out[i] = (gx + gy) % 2 != 0 ? odd_cell : even_cell;
            });
            break;
    }
}

// ---- plasma2d --------------------------------------------------------------

std::vector<ParameterDefinition> Plasma2dEffect::make_parameters() {
    return {
        speed_param(0.1),
        float_param("skala", "Scale", "Size of the pattern", "Pattern", 2.0, 0.5, 8.0, 0.1, true),
        float_param("komplexitaet", "Complexity", "Number of overlaid waves", "Pattern", 1.0, 0.0, 1.0, 0.05, true),
        float_param("saettigung", "Saturation", "Color saturation", "Colors", 1.0, 0.0, 1.0, 0.05, true),
        float_param("helligkeit", "Brightness", "Overall brightness", "Colors", 1.0, 0.1, 1.0, 0.05, true),
    };
}

void Plasma2dEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                                  LedRange range) const {
    const double t = read_f64(params, "geschwindigkeit", 1.0) * ctx.time;
    const double c = read_f64(params, "skala", 2.0);
    const double k = read_f64(params, "komplexitaet", 1.0);
    const float sat = static_cast<float>(read_f64(params, "saettigung", 1.0));
    const float bri = static_cast<float>(read_f64(params, "helligkeit", 1.0));
    const double t13 = 1.3 * t, t09 = 0.9 * t, t07 = 0.7 * t, t15 = 1.5 * t, t05 = 0.5 * t, t03 = 0.3 * t,
                 t08 = 0.8 * t;
    // Four waves swing by 1 and two by k, so for k of 0 or more their sum lies within plus or
    // minus 4 + 2k. Adding offset and dividing by span maps that to 0 to 1: with k = 1, a sum of 3
    // gives (3 + 6) / 12 = 0.75, a hue of 270. A wave added or reweighted below needs a matching
    // change here.
    const double offset = 2.0 * k + 4.0;
    const double span = 2.0 * offset;
    // The two waves that depend on y alone are kept while y repeats (a row of
    // a matrix): same values, fewer sines. The other waves run stage by stage
    // over blocks of LEDs so that independent sines overlap in the pipeline.
    double last_w = std::nan("");
    double row_s2 = 0.0, row_cos = 0.0, row_dw = 0.0;
    constexpr std::size_t kBlock = 16;
    // The scratch arrays hold kBlock entries and the loops run to m, so m must not exceed kBlock.
    // The LED at place j in the block is written to out[first + j].
    for_each_xy_block<kBlock>(ctx, out, range,
                              [&](std::size_t first, std::size_t m, const double* xs, const double* ys) {
                                  double u[kBlock], w[kBlock], rho[kBlock], s1[kBlock], s2[kBlock], s3[kBlock],
                                      s4[kBlock], s5[kBlock], s6[kBlock];
                                  for (std::size_t j = 0; j < m; ++j) {
                                      u[j] = xs[j] * c;
                                      w[j] = ys[j] * c;
                                      // last_w starts as NaN, which equals nothing, so the first
                                      // LED always fills the row values, even when a range begins
                                      // in the middle of a row. It lives outside the lambda so
                                      // that a row can go on across blocks. Positions in another
                                      // order cost more sines but give the same colours.
                                      if (!(w[j] == last_w)) {
                                          row_s2 = fast_sin(2.5 * w[j] + t09);
                                          row_cos = fast_cos(3.0 * w[j] + t);
                                          row_dw = w[j] / c - 0.5;
                                          last_w = w[j];
                                      }
                                      s2[j] = row_s2;
                                      s5[j] = k * row_cos;
                                      // Dividing by c undoes the scaling, so the rings around the
                                      // centre keep their spacing when skala changes. It also
                                      // means c must not be zero; the listed minimum is 0.5.
                                      const double du = u[j] / c - 0.5;
                                      rho[j] = std::sqrt(du * du + row_dw * row_dw);  // distance from the centre
                                  }
                                  for (std::size_t j = 0; j < m; ++j) s1[j] = fast_sin(2.5 * u[j] + t13);
                                  for (std::size_t j = 0; j < m; ++j) s3[j] = fast_sin(1.8 * (u[j] + w[j]) + t07);
                                  for (std::size_t j = 0; j < m; ++j) s4[j] = fast_sin(8.0 * rho[j] - t15);
                                  // s5 already holds k times the row's cosine from the first loop,
                                  // so this has to run after it. s6 is built the same way in the
                                  // two loops below.
                                  for (std::size_t j = 0; j < m; ++j) s5[j] *= fast_sin(1.5 * u[j] - 2.0 * w[j] + t05);
                                  for (std::size_t j = 0; j < m; ++j) s6[j] = k * fast_sin(2.0 * u[j] - t03);
                                  for (std::size_t j = 0; j < m; ++j) s6[j] *= fast_cos(4.0 * rho[j] + t08);
                                  for (std::size_t j = 0; j < m; ++j) {
                                      const double sum = s1[j] + s2[j] + s3[j] + s4[j] + s5[j] + s6[j] + offset;
                                      // The offset keeps the sum from going negative, so one
                                      // remainder is enough; it turns a full 360 into 0.
                                      const double hue = fmod_small_divisor(sum / span * 360.0, 360.0);
                                      out[first + j] = hsv_to_rgb(static_cast<float>(hue), sat, bri);
                                  }
                              });
}

// ---- regenbogen2d ----------------------------------------------------------

std::vector<ParameterDefinition> Rainbow2dEffect::make_parameters() {
    return {
        speed_param(0.0),
        mode_param("0=Diagonal, 1=Radial, 2=Spiral, 3=Diamond"),
        float_param("segmente", "Segments", "Number of rainbow repetitions", "Pattern", 1.0, 0.5, 5.0, 0.5, true),
    };
}

void Rainbow2dEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params,
                                   std::span<LinRgba> out, LedRange range) const {
    // At speed 1 the hue advances by half a turn, 180 degrees, per unit of ctx.time.
    const double base = ctx.time * read_f64(params, "geschwindigkeit", 1.0) * 0.5;
    const double segments = read_f64(params, "segmente", 1.0);
    const int mode = pattern_number(params);
    // Taking the distance function as a template argument gives each pattern its own loop, so the
    // mode is not tested again for each LED.
    auto paint = [&](auto distance) {
        for_each_xy(ctx, out, range, [&](std::size_t i, double x, double y) {
            // A distance of 0.75 with 2 segments and a base of 0.25 gives 1.75 turns, or 630
            // degrees, which wraps to 270.
            const double hue = wrap_hue((distance(x, y) * segments + base) * 360.0);
            out[i] = hsv_to_rgb(static_cast<float>(hue), 1.0f, 1.0f);
        });
    };
    switch (mode) {
        case 0: paint([](double x, double y) { return (x + y) * 0.5; }); break;
        case 1:
            paint([](double x, double y) {
                const double dx = x - 0.5, dy = y - 0.5;
                // A corner is about 0.7071 from the centre, so the factor brings the distance
                // there to just under 1, one rainbow per segment.
                return 1.414 * std::sqrt(dx * dx + dy * dy);
            });
            break;
        case 2:
            paint([](double x, double y) {
                const double dx = x - 0.5, dy = y - 0.5;
                // The angle divided by 2 pi lies in -0.5 to 0.5 and is shifted to 0 to 1 before it
                // is averaged with the doubled radius. The middle of the right edge gives (1.0 + 0
                // + 0.5) * 0.5 = 0.75.
                return (2.0 * std::sqrt(dx * dx + dy * dy) + std::atan2(dy, dx) / kTwoPi + 0.5) * 0.5;
            });
            break;
        default: paint([](double x, double y) { return std::fabs(x - 0.5) + std::fabs(y - 0.5); }); break;
    }
}

// ---- welle2d ---------------------------------------------------------------

namespace {
// Used both as listed defaults and as read_color fallbacks, so the two cannot drift apart.
constexpr RgbaDefault kWave2dColor1{0.0, 0.5, 1.0, 1.0};
constexpr RgbaDefault kWave2dColor2{1.0, 0.0, 0.5, 1.0};
}  // namespace

std::vector<ParameterDefinition> Wave2dEffect::make_parameters() {
    return {
        float_param("geschwindigkeit", "Speed", "Wave speed", "Animation", 1.0, 0.0, 5.0, 0.1, true),
        mode_param("0=Ripple, 1=Cross, 2=Diagonal, 3=Twirl"),
        float_param("frequenz", "Frequency", "Wave density", "Pattern", 3.0, 1.0, 12.0, 0.5, true),
        color_param("farbe1", "Color 1", "First color", "Colors", kWave2dColor1, false),
        color_param("farbe2", "Color 2", "Second color", "Colors", kWave2dColor2, false),
    };
}

void Wave2dEffect::render_range(const effects::RenderContext& ctx, const ParameterMap& params, std::span<LinRgba> out,
                                LedRange range) const {
    const double phase = read_f64(params, "geschwindigkeit", 1.0) * ctx.time * kTwoPi;
    const double tf = kTwoPi * read_f64(params, "frequenz", 3.0);
    const int mode = pattern_number(params);
    const LinRgba c1 = read_color(params, "farbe1", kWave2dColor1);
    const LinRgba c2 = read_color(params, "farbe2", kWave2dColor2);
    auto paint = [&](auto wave) {
        for_each_xy(ctx, out, range, [&](std::size_t i, double x, double y) {
            // Maps a wave value of -1 to 1 onto a blend factor of 0 to 1, so 0.5 becomes 0.75. The
            // clamp holds the factor in range, so a new wave function should return values within
            // -1 to 1 or its peaks are cut flat.
            const float k = clamp_unit(static_cast<float>(0.5 * wave(x, y) + 0.5));
            out[i] = lerp(c1, c2, k);
        });
    };
    switch (mode) {
        case 0:  // ripple
            paint([&](double x, double y) {
                const double dx = x - 0.5, dy = y - 0.5;
                // Subtracting the phase sends the rings outward. At speed 1 and frequency 3 a
                // crest travels a third of the unit width per unit of time.
                return std::sin(tf * std::sqrt(dx * dx + dy * dy) - phase);
            });
            break;
        case 1:  // cross
            // Halving the sum keeps it within -1 to 1. The 0.7 makes the y wave run slower than
            // the x wave.
            paint(
                [&](double x, double y) { return (std::sin(tf * x - phase) + std::sin(tf * y - 0.7 * phase)) / 2.0; });
            break;
        case 2:  // diagonal; 1.414 is the pattern's constant, not sqrt(2)
            paint([&](double x, double y) { return std::sin(tf * (x + y) / 1.414 - phase); });
            break;
        default:  // twirl
            paint([&](double x, double y) {
                const double dx = x - 0.5, dy = y - 0.5;
                // The angle jumps by 2 pi across the line left of the centre. Doubled, that is two
                // whole turns, so the sine meets itself there and two arms form; a factor that is
                // not a whole number would leave a visible seam.
                return std::sin(2.0 * std::atan2(dy, dx) + tf * std::sqrt(dx * dx + dy * dy) - phase);
            });
            break;
    }
}

}  // namespace glowmere::effects::builtin
