#pragma once

// A device's fixtures placed on the 2-D canvas, for effects that render over
// the canvas in an export: each placed fixture's rectangle relative to the
// bounds of all placed fixtures plus the padding.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "project/led_fixture.hpp"
#include "project/led_layout.hpp"

namespace glowmere::exports {

struct CanvasFixtureLayout {
    std::uint64_t pixel_offset = 0;  // the renderer matches fixtures by it
    std::uint64_t width = 0;         // matrix_breite for a matrix, led_count for a strip
    std::uint64_t height = 0;        // ceil(led_count ÷ matrix_breite) for a matrix, 1 for a strip
    std::uint64_t led_count = 0;
    std::int32_t x = 0;  // relative to the layout's origin
    std::int32_t y = 0;
    std::uint16_t rotation = 0;  // degrees, as stored
    protocol::MatrixStart matrix_start = protocol::MatrixStart::ObenLinks;
    bool matrix_serpentin = false;
    bool matrix_vertikal = false;
    friend bool operator==(const CanvasFixtureLayout&, const CanvasFixtureLayout&) = default;
};

struct CanvasLayout {
    std::vector<CanvasFixtureLayout> fixtures;  // placed fixtures, in fixture order
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    friend bool operator==(const CanvasLayout&, const CanvasLayout&) = default;
};

struct PlacedSize {
    std::string id;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

struct CanvasBounds {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::int64_t origin_x = 0;  // smallest x less the padding
    std::int64_t origin_y = 0;
    friend bool operator==(const CanvasBounds&, const CanvasBounds&) = default;
};

// The bounds of the fixtures that have a placement (a quarter turn swaps a
// fixture's width and height) with the padding on every side; none when no
// fixture is placed. Sizes are at least 1 and clamp at the 32-bit range.
std::optional<CanvasBounds> canvas_bounds(const project::CanvasConfig& canvas, std::span<const PlacedSize> fixtures);

// None without a canvas or when no fixture of the list is placed on it.
std::optional<CanvasLayout> build_canvas_layout(const std::optional<project::CanvasConfig>& canvas,
                                                std::span<const project::LedFixture> fixtures);

}  // namespace glowmere::exports
