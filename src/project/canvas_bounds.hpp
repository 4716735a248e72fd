#pragma once

// The rectangle a group of placed fixtures covers on the canvas, with the
// canvas padding around it. The live output's layout (the whole rig) and an
// export's layout (one device) are both sized by it.

#include <cstdint>
#include <optional>
#include <span>

namespace glowmere::project {

// A fixture's cell on the canvas as placed: its unrotated size in LEDs.
struct PlacedCell {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint16_t rotation = 0;  // degrees as stored; 90 and 270 (mod 360) turn the cell sideways
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

struct CanvasBounds {
    std::int64_t origin_x = 0;  // smallest x less the padding: subtracted from every cell's x
    std::int64_t origin_y = 0;
    std::int64_t width = 1;  // at least 1
    std::int64_t height = 1;
};

// Beyond any canvas side the layouts accept (signed 32-bit coordinates).
inline constexpr std::int64_t kMaxCanvasSide = 2'147'483'647;

// None when no cell is placed. Sizes beyond kMaxCanvasSide are held just
// above it, so the sums cannot overflow and the caller can refuse them.
std::optional<CanvasBounds> canvas_bounds(std::span<const PlacedCell> cells, std::uint32_t padding);

}  // namespace glowmere::project
