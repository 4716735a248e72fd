#pragma once

// The canvas layout: each placed fixture's cell, relative to a canvas sized
// to the placed fixtures with the padding around them. The live output lays
// out the whole rig by it, an export each device on its own.

#include <cstdint>
#include <optional>
#include <span>

#include "engine/output/output_config.hpp"
#include "project/canvas_bounds.hpp"
#include "project/led_fixture.hpp"
#include "project/led_layout.hpp"
#include "util/result.hpp"

namespace glowmere::project {

// How many rows a matrix whose last row is not full covers: the live layout
// counts its full rows only, an export counts the started row too.
enum class MatrixRows : std::uint8_t { Full, Started };

// "Canvas-Layout zu gross: <w> x <h> (hoechstens 2147483647 je Seite)" when a
// side does not fit the signed 32-bit coordinates (a canvas side must).
util::Status check_canvas_size(const std::optional<CanvasBounds>& bounds);

// One cell per fixture the canvas places, in the order given: a matrix
// `matrix_breite` wide, a strip one row of its LEDs, each at its stored pixel
// offset. None when the canvas places none of them; a canvas too large for
// the coordinates is refused (check_canvas_size).
util::Result<std::optional<engine::CanvasLayout>> build_canvas_layout(const CanvasConfig& canvas,
                                                                      std::span<const LedFixture* const> fixtures,
                                                                      MatrixRows rows);

}  // namespace glowmere::project
