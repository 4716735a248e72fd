#pragma once

// The canvas layout of one exported device: where each of its placed
// fixtures sits on a canvas sized to that device's fixtures alone. The
// offline renderer positions LEDs by it when every fixture of the device is
// placed.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/output/fixture_kinds.hpp"
#include "project/led_fixture.hpp"
#include "project/led_layout.hpp"
#include "util/result.hpp"

namespace glowmere::exports {

struct CanvasFixtureLayout {
    std::uint64_t pixel_offset = 0;  // the fixture's; the offline renderer matches fixtures by it
    std::uint64_t width = 0;         // `matrix_breite` for a matrix, `led_count` for a strip
    std::uint64_t height = 0;        // ceil(led_count ÷ matrix_breite) for a matrix, 1 for a strip
    std::uint64_t led_count = 0;
    std::int32_t x = 0;  // relative to the layout's origin
    std::int32_t y = 0;
    std::uint16_t rotation = 0;  // degrees, as stored
    engine::MatrixStart matrix_start = engine::MatrixStart::ObenLinks;
    bool matrix_serpentin = false;
    bool matrix_vertikal = false;
    friend bool operator==(const CanvasFixtureLayout&, const CanvasFixtureLayout&) = default;
};

struct CanvasLayout {
    std::vector<CanvasFixtureLayout> fixtures;  // the placed fixtures, in fixture order
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    friend bool operator==(const CanvasLayout&, const CanvasLayout&) = default;
};

// None without a canvas or when none of the fixtures is placed on it. A
// canvas side beyond the signed 32-bit coordinates is refused with
// "Canvas-Layout zu gross: <w> x <h> (hoechstens 2147483647 je Seite)".
util::Result<std::optional<CanvasLayout>> build_canvas_layout(const std::optional<project::CanvasConfig>& canvas,
                                                              std::span<const project::LedFixture> fixtures);

}  // namespace glowmere::exports
