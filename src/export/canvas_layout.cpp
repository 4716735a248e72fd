/*
 * Finds the box around a canvas's placed fixtures and restates their positions relative to it.
 * build_canvas_layout first gathers entries at their stored canvas positions together with their
 * sizes, then asks canvas_bounds for the box, and finally shifts the entries by its origin. Sums
 * run in signed 64-bit numbers and are clamped only when narrowed to the result's 32-bit fields.
 */
#include "export/canvas_layout.hpp"

#include <algorithm>
#include <limits>

namespace glowmere::exports {
namespace {

// Beyond any coordinate sum we can represent; keeps the arithmetic below in range.
constexpr std::int64_t kExtentLimit = std::int64_t{1} << 40;

// The minimum is taken before the cast, so a huge unsigned value cannot turn negative.
std::int64_t extent(std::uint64_t v) { return static_cast<std::int64_t>(std::min<std::uint64_t>(v, kExtentLimit)); }

bool quarter_turn(std::uint16_t rotation) { return rotation % 360 == 90 || rotation % 360 == 270; }

// At least 1, so a fixture without LEDs and no padding still gives a canvas with a pixel.
std::uint32_t side(std::int64_t v) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 1, std::numeric_limits<std::uint32_t>::max()));
}

std::int32_t coordinate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Rounds up by testing the remainder, which cannot overflow: 10 LEDs at width 4 give 2 + 1 = 3
// rows.
std::pair<std::uint64_t, std::uint64_t> size_on_canvas(const project::LedFixture& f) {
    if (f.matrix_breite == 0) return {f.led_count, 1};
    return {f.matrix_breite, f.led_count / f.matrix_breite + (f.led_count % f.matrix_breite != 0)};
}

}  // namespace

std::optional<CanvasBounds> canvas_bounds(const project::CanvasConfig& canvas, std::span<const PlacedSize> fixtures) {
    bool any = false;
    std::int64_t min_x = 0, min_y = 0, max_right = 0, max_bottom = 0;
    for (const auto& f : fixtures) {
        const auto placed = canvas.platzierungen.find(f.id);
        if (placed == canvas.platzierungen.end()) continue;
        std::int64_t w = extent(f.width), h = extent(f.height);
        if (quarter_turn(placed->second.rotation)) std::swap(w, h);
        const std::int64_t x = placed->second.x, y = placed->second.y;
        // The first placed fixture sets the box; starting from the zeros would stretch it to the
        // canvas origin.
        if (!any) {
            min_x = x, min_y = y, max_right = x + w, max_bottom = y + h;
            any = true;
        } else {
            min_x = std::min(min_x, x), min_y = std::min(min_y, y);
            max_right = std::max(max_right, x + w), max_bottom = std::max(max_bottom, y + h);
        }
    }
    if (!any) return std::nullopt;
    const std::int64_t padding = canvas.polsterung;
    CanvasBounds bounds;
    // Fixtures spanning x 10 to 40 with padding 5 give width 30 + 10 = 40 and origin 5, so the
    // leftmost one ends up at x = 5.
    bounds.width = side(max_right - min_x + 2 * padding);
    bounds.height = side(max_bottom - min_y + 2 * padding);
    bounds.origin_x = min_x - padding;
    bounds.origin_y = min_y - padding;
    return bounds;
}

std::optional<CanvasLayout> build_canvas_layout(const std::optional<project::CanvasConfig>& canvas,
                                                std::span<const project::LedFixture> fixtures) {
    if (!canvas) return std::nullopt;
    CanvasLayout layout;
    std::vector<PlacedSize> sizes;
    for (const auto& f : fixtures) {
        const auto placed = canvas->platzierungen.find(f.id);
        if (placed == canvas->platzierungen.end()) continue;
        const auto [w, h] = size_on_canvas(f);
        // Sizes go in unrotated, because canvas_bounds does the quarter-turn swap itself.
        sizes.push_back({f.id, w, h});
        CanvasFixtureLayout entry;
        entry.pixel_offset = f.pixel_offset;
        entry.width = w;
        entry.height = h;
        entry.led_count = f.led_count;
        entry.x = placed->second.x;
        entry.y = placed->second.y;
        entry.rotation = placed->second.rotation;
        entry.matrix_start = f.matrix_start;
        entry.matrix_serpentin = f.matrix_serpentin;
        entry.matrix_vertikal = f.matrix_vertikal;
        layout.fixtures.push_back(entry);
    }
    const auto bounds = canvas_bounds(*canvas, sizes);
    if (!bounds) return std::nullopt;
    for (auto& entry : layout.fixtures) {
        entry.x = coordinate(entry.x - bounds->origin_x);
        entry.y = coordinate(entry.y - bounds->origin_y);
    }
    layout.width = bounds->width;
    layout.height = bounds->height;
    return layout;
}

}  // namespace glowmere::exports
