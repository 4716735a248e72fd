/*
 * Grows a rectangle over all cells in 64-bit arithmetic, then widens it by the padding on each
 * side. Sizes are capped before they are added to a position.
 */
#include "project/canvas_bounds.hpp"

#include <algorithm>
#include <utility>

namespace glowmere::project {
namespace {

bool turned_sideways(std::uint16_t rotation) { return rotation % 360 == 90 || rotation % 360 == 270; }

// Compared while still unsigned, so a huge value cannot turn negative in the cast.
std::int64_t bounded_extent(std::uint64_t v) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(v, static_cast<std::uint64_t>(kMaxCanvasSide) + 1));
}

}  // namespace

std::optional<CanvasBounds> canvas_bounds(std::span<const PlacedCell> cells, std::uint32_t padding) {
    if (cells.empty()) return std::nullopt;
    std::int64_t min_x = cells.front().x, min_y = cells.front().y;
    std::int64_t max_right = min_x, max_bottom = min_y;
    for (const auto& cell : cells) {
        auto w = bounded_extent(cell.width), h = bounded_extent(cell.height);
        // A 20 x 4 cell at (10, 5) turned by 90 covers 4 x 20; with padding 2 the result is origin
        // (8, 3), width 8, height 24.
        if (turned_sideways(cell.rotation)) std::swap(w, h);
        min_x = std::min<std::int64_t>(min_x, cell.x);
        min_y = std::min<std::int64_t>(min_y, cell.y);
        max_right = std::max<std::int64_t>(max_right, cell.x + w);
        max_bottom = std::max<std::int64_t>(max_bottom, cell.y + h);
    }
    const std::int64_t p = padding;
    CanvasBounds b;
    b.origin_x = min_x - p;
    b.origin_y = min_y - p;
    // Cells of zero size without padding would otherwise give a width of 0.
    b.width = std::max<std::int64_t>(max_right - min_x + 2 * p, 1);
    b.height = std::max<std::int64_t>(max_bottom - min_y + 2 * p, 1);
    return b;
}

}  // namespace glowmere::project
