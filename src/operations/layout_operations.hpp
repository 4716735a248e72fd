#pragma once

// The LED layout and its canvas, as the front end edits them. Changes stay in
// the layout store until the device configuration is applied. Every one
// fails with StatePoisoned; placing a fixture also with NoCanvas.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "operations/operation_error.hpp"
#include "operations/services.hpp"
#include "project/led_layout.hpp"

namespace glowmere::operations {

// Sets the given sizes, creating a 100 x 100 canvas without padding first
// when the layout has none.
OpStatus set_canvas_size(const Services& services, std::optional<std::uint32_t> breite,
                         std::optional<std::uint32_t> hoehe, std::optional<std::uint32_t> polsterung);

// Places the fixture, replacing its earlier placement; rotation 0 when none.
OpStatus place_canvas_fixture(const Services& services, std::string fixture_id, std::int32_t x, std::int32_t y,
                              std::optional<std::uint16_t> rotation);

OpStatus remove_canvas_fixture(const Services& services, std::string_view fixture_id);

// The layout keeps its preview positions and visibility.
OpStatus clear_canvas(const Services& services);

// A copy of the canvas; none when the layout has none.
OpResult<std::optional<project::CanvasConfig>> canvas_config(const Services& services);

// Replaces the whole layout, canvas included.
OpStatus set_led_layout(const Services& services, project::LedLayout layout);

}  // namespace glowmere::operations
