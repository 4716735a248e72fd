#pragma once

// Small pieces shared by the built-in effects: the arithmetic helpers their
// formulas are written in, parameter reading with defaults, and the LED loop
// bounds. Everything is inline because it runs once per LED.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <string_view>

#include "effects/effect.hpp"
#include "effects/lin_rgba.hpp"
#include "effects/parameter_definition.hpp"
#include "effects/parameter_getters.hpp"
#include "effects/parameter_value.hpp"
#include "effects/render_context.hpp"
#include "util/saturating_cast.hpp"
#include "util/unit_interval.hpp"

namespace glowmere::effects::builtin {

using util::saturating_cast;

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;

// What an unlit LED shows.
inline constexpr LinRgba kDarkPixel{0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f};

// x - floor(x), in [0, 1).
inline double fract(double x) { return x - std::floor(x); }

// x - trunc(x): the remainder by 1 with the sign of x.
inline double rem1(double x) { return x - std::trunc(x); }

// The deterministic hash noise of the random-looking effects: the same input
// always gives the same value in [0, 1), so frames can be rendered in any order.
inline double sine_hash(double x) { return fract(43758.5453 * std::sin(12.9898 * x + 78.233)); }

// std::fmod(a, m) for a divisor m with few significant bits (360, 3, 2),
// bit for bit, without the slow library call in the common range: the
// quotient is cut toward zero, and q * m is exact, so a - q * m is the exact
// remainder once q is right.
inline double fmod_small_divisor(double a, double m) {
    const double q = std::trunc(a / m);
    if (!(std::fabs(q) < 0x1p40)) return std::fmod(a, m);  // NaN, infinities, huge values
    double r = a - q * m;
    // The rounded division can be one off; step back into the remainder's range.
    if (a >= 0.0) {
        if (r < 0.0) r = a - (q - 1.0) * m;
        else if (r >= m) r = a - (q + 1.0) * m;
    } else {
        if (r > 0.0) r = a - (q + 1.0) * m;
        else if (r <= -m) r = a - (q - 1.0) * m;
    }
    return r == 0.0 ? std::copysign(0.0, a) : r;
}

using util::clamp_unit;

// Channel-wise mix of all six channels in f32.
inline LinRgba lerp(const LinRgba& a, const LinRgba& b, float t) {
    return LinRgba{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                   a.a + (b.a - a.a) * t, a.w + (b.w - a.w) * t, a.ct + (b.ct - a.ct) * t};
}

// An opaque colour without white, as most effects write it.
inline LinRgba rgb_pixel(float r, float g, float b) { return LinRgba{r, g, b, 1.0f, 0.0f, 0.5f}; }

// A definition's colour default as the pixel it stands for.
inline LinRgba color_from_default(const RgbaDefault& c) {
    return LinRgba{static_cast<float>(c[0]),
                   static_cast<float>(c[1]),
                   static_cast<float>(c[2]),
                   static_cast<float>(c[3]),
                   0.0f,
                   0.5f};
}

// Parameter reads with the effect's own default for a missing or mistyped value.
inline double read_f64(const ParameterMap& params, std::string_view id, double fallback) {
    return param_get_f64(params, id).value_or(fallback);
}
inline LinRgba read_color(const ParameterMap& params, std::string_view id, const RgbaDefault& fallback) {
    if (auto c = param_get_color(params, id)) return *c;
    return color_from_default(fallback);
}
inline bool read_bool(const ParameterMap& params, std::string_view id) {
    return param_get_bool(params, id).value_or(false);
}

// Number of LEDs a render writes: below both the LED count and the output length.
inline std::size_t render_count(const effects::RenderContext& ctx, std::span<const LinRgba> out) {
    return std::min(ctx.led_count, out.size());
}

// The LEDs [first, end) one range render writes.
struct IndexSpan {
    std::size_t first = 0;
    std::size_t end = 0;
};

inline IndexSpan clip(std::size_t count, const LedRange& range) {
    const std::size_t end = std::min(count, range.end);
    return {std::min(range.first, end), end};
}

// The range's LEDs below both the LED count and the output length.
inline IndexSpan led_span(const effects::RenderContext& ctx, std::span<const LinRgba> out, const LedRange& range) {
    return clip(render_count(ctx, out), range);
}

inline void fill_span(std::span<LinRgba> out, IndexSpan span, const LinRgba& colour) {
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(span.first),
              out.begin() + static_cast<std::ptrdiff_t>(span.end), colour);
}

// The normalised 1-D positions (empty when the context has none).
inline std::span<const float> strip_positions(const effects::RenderContext& ctx) {
    return ctx.positions_1d ? std::span<const float>(*ctx.positions_1d) : std::span<const float>();
}

// The 2-D positions (empty for a strip).
inline std::span<const effects::Position2D> matrix_positions(const effects::RenderContext& ctx) {
    return ctx.positions ? std::span<const effects::Position2D>(*ctx.positions)
                         : std::span<const effects::Position2D>();
}

// Loop bound of an effect that reads the 1-D positions: it also stops at the
// end of the position list.
inline std::size_t strip_count(const effects::RenderContext& ctx, std::span<const LinRgba> out) {
    return std::min(render_count(ctx, out), strip_positions(ctx).size());
}

// The range's LEDs an effect that reads the 1-D positions writes.
inline IndexSpan strip_span(const effects::RenderContext& ctx, std::span<const LinRgba> out, const LedRange& range) {
    return clip(strip_count(ctx, out), range);
}

// Calls f(i, x, y) for every LED the render writes: (x, y) from the 2-D list
// when the context has one, else the 1-D position with y = 0.5. Stops at the
// end of the list it reads.
template <class F>
inline void for_each_xy(const effects::RenderContext& ctx, std::span<const LinRgba> out, const LedRange& range, F&& f) {
    const std::size_t n = render_count(ctx, out);
    const auto grid = matrix_positions(ctx);
    if (!grid.empty()) {
        const auto [first, m] = clip(std::min(n, grid.size()), range);
        for (std::size_t i = first; i < m; ++i) f(i, double(grid[i].x), double(grid[i].y));
        return;
    }
    const auto line = strip_positions(ctx);
    const auto [first, m] = clip(std::min(n, line.size()), range);
    for (std::size_t i = first; i < m; ++i) f(i, double(line[i]), 0.5);
}

// Like for_each_xy, but hands the positions over in blocks of up to Block
// LEDs: f(first, count, xs, ys). Heavy per-LED work can then run stage by
// stage over a block, which keeps independent LEDs in flight together.
template <std::size_t Block, class F>
inline void for_each_xy_block(const effects::RenderContext& ctx, std::span<const LinRgba> out, const LedRange& range,
                              F&& f) {
    const std::size_t n = render_count(ctx, out);
    const auto grid = matrix_positions(ctx);
    const auto line = strip_positions(ctx);
    const auto [begin, m] = clip(std::min(n, grid.empty() ? line.size() : grid.size()), range);
    double xs[Block], ys[Block];
    for (std::size_t first = begin; first < m; first += Block) {
        const std::size_t count = std::min(Block, m - first);
        for (std::size_t j = 0; j < count; ++j) {
            if (grid.empty()) {
                xs[j] = line[first + j];
                ys[j] = 0.5;
            } else {
                xs[j] = grid[first + j].x;
                ys[j] = grid[first + j].y;
            }
        }
        f(first, count, xs, ys);
    }
}

// The strip form: f(first, count, ps) over blocks of the 1-D positions.
template <std::size_t Block, class F>
inline void for_each_strip_block(const effects::RenderContext& ctx, std::span<const LinRgba> out, const LedRange& range,
                                 F&& f) {
    const auto line = strip_positions(ctx);
    const auto [begin, m] = strip_span(ctx, out, range);
    double ps[Block];
    for (std::size_t first = begin; first < m; first += Block) {
        const std::size_t count = std::min(Block, m - first);
        for (std::size_t j = 0; j < count; ++j) ps[j] = line[first + j];
        f(first, count, ps);
    }
}

}  // namespace glowmere::effects::builtin
