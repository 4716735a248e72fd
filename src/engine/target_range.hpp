#pragma once

// The two views of a fixture that rendering works with: its contiguous range
// of the pixel buffer with its matrix shape, and its cell on the canvas.

#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/output_kinds.hpp"

namespace glowmere::engine {

// The canvas builder's input: a CanvasFixture without id and pixel start.
struct PlacedFixture {
    std::size_t breite = 0;
    std::size_t hoehe = 0;
    std::size_t led_count = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint16_t rotation = 0;
    protocol::MatrixStart matrix_start = protocol::MatrixStart::ObenLinks;
    bool matrix_serpentin = false;
    bool matrix_vertikal = false;

    friend bool operator==(const PlacedFixture&, const PlacedFixture&) = default;
};

// One target fixture resolved to a contiguous range of the pixel buffer.
struct TargetRange {
    std::string fixture_id;
    std::size_t pixel_start = 0;
    std::size_t pixel_count = 0;
    std::size_t matrix_breite = 0;
    bool matrix_serpentin = false;
    bool matrix_vertikal = false;
    protocol::MatrixStart matrix_start = protocol::MatrixStart::ObenLinks;
};

}  // namespace glowmere::engine
