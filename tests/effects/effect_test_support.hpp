#pragma once

// Helpers for the built-in effect pixel tests: contexts for strips and
// matrices, parameter maps, and a pixel comparison with tolerance.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effects/builtin/register_builtin_effects.hpp"
#include "effects/range_rendering.hpp"
#include "platform/worker_pool.hpp"
#include "effects/lin_rgba.hpp"
#include "effects/parameter_value.hpp"
#include "effects/render_context.hpp"

namespace glowmere::effects::testing {

inline constexpr double kPixelTolerance = 1e-6;

// A strip of n LEDs at i / (n - 1) (one LED at 0), as the engine lays it out.
inline effects::RenderContext strip_context(std::size_t n, double time = 0.0) {
    auto positions = std::make_shared<std::vector<float>>();
    for (std::size_t i = 0; i < n; ++i) {
        positions->push_back(n == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(n - 1));
    }
    effects::RenderContext ctx;
    ctx.positions_1d = std::move(positions);
    ctx.positions = std::make_shared<std::vector<effects::Position2D>>();
    ctx.led_count = n;
    ctx.time = time;
    return ctx;
}

// A strip whose LEDs sit at the given 1-D positions.
inline effects::RenderContext strip_at(std::vector<float> positions, double time = 0.0) {
    effects::RenderContext ctx;
    ctx.led_count = positions.size();
    ctx.positions_1d = std::make_shared<std::vector<float>>(std::move(positions));
    ctx.positions = std::make_shared<std::vector<effects::Position2D>>();
    ctx.time = time;
    return ctx;
}

// LEDs at the given 2-D positions (1-D positions i / (n - 1) as a strip would have).
inline effects::RenderContext matrix_at(std::vector<effects::Position2D> points, double time = 0.0) {
    effects::RenderContext ctx = strip_context(points.size(), time);
    ctx.positions = std::make_shared<std::vector<effects::Position2D>>(std::move(points));
    return ctx;
}

// A w x h grid, row by row, with x = col / (w - 1) and y = row / (h - 1).
inline effects::RenderContext grid_context(std::size_t w, std::size_t h, double time = 0.0) {
    std::vector<effects::Position2D> points;
    for (std::size_t row = 0; row < h; ++row) {
        for (std::size_t col = 0; col < w; ++col) {
            points.push_back({w == 1 ? 0.0f : float(col) / float(w - 1), h == 1 ? 0.0f : float(row) / float(h - 1)});
        }
    }
    effects::RenderContext ctx = matrix_at(std::move(points), time);
    ctx.matrix_breite = w;
    ctx.matrix_hoehe = h;
    return ctx;
}

inline ParameterMap params(std::initializer_list<std::pair<const char*, ParameterValue>> entries) {
    ParameterMap map;
    for (const auto& [id, value] : entries) insert_parameter_value(map, id, value);
    return map;
}

inline LinRgba rgb(float r, float g, float b) { return LinRgba{r, g, b, 1.0f, 0.0f, 0.5f}; }
inline LinRgba rgba(float r, float g, float b, float a, float w = 0.0f, float ct = 0.5f) {
    return LinRgba{r, g, b, a, w, ct};
}
inline constexpr LinRgba kDark{0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f};

// A value no effect ever writes, to see which entries were touched.
inline constexpr LinRgba kUntouched{-7.0f, -7.0f, -7.0f, -7.0f, -7.0f, -7.0f};

// Renders the registered effect `id` into a buffer of `size` entries (default:
// the LED count) prefilled with kUntouched.
inline std::vector<LinRgba> render_effect(std::string_view id, const effects::RenderContext& ctx,
                                          const ParameterMap& p = {}, std::size_t size = static_cast<std::size_t>(-1)) {
    std::vector<LinRgba> out(size == static_cast<std::size_t>(-1) ? ctx.led_count : size, kUntouched);
    for (const auto& e : builtin_effects()) {
        if (e.id == id) {
            const auto effect = e.make();
            // The same render in ranges of one LED and up, spread over workers,
            // must give the very same bits.
            auto ranged = out;
            effect->render(ctx, p, out);
            static platform::WorkerPool pool(3);
            effects::render_effect(*effect, ctx, p, ranged, pool, 2, 1);
            EXPECT_EQ(std::memcmp(out.data(), ranged.data(), out.size() * sizeof(LinRgba)), 0)
                << id << ": rendering in ranges changed the pixels";
            return out;
        }
    }
    ADD_FAILURE() << "no built-in effect " << id;
    return out;
}

inline ::testing::AssertionResult pixel_near(const LinRgba& actual, const LinRgba& expected,
                                             double tol = kPixelTolerance) {
    const float a[6] = {actual.r, actual.g, actual.b, actual.a, actual.w, actual.ct};
    const float e[6] = {expected.r, expected.g, expected.b, expected.a, expected.w, expected.ct};
    static const char* names[6] = {"r", "g", "b", "a", "w", "ct"};
    for (int k = 0; k < 6; ++k) {
        if (!(std::abs(double(a[k]) - double(e[k])) <= tol)) {
            return ::testing::AssertionFailure()
                   << "channel " << names[k] << ": got (" << actual.r << ", " << actual.g << ", " << actual.b << ", "
                   << actual.a << ", " << actual.w << ", " << actual.ct << "), expected (" << expected.r << ", "
                   << expected.g << ", " << expected.b << ", " << expected.a << ", " << expected.w << ", "
                   << expected.ct << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace glowmere::effects::testing
