#pragma once

// Editing the canvas inside the LED layout. Values are stored as given (no
// clamping): sizes and positions are checked where they are used, when the
// output configuration is built from them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "project/led_layout.hpp"
#include "util/result.hpp"

namespace glowmere::project {

enum class CanvasEditError {
    NoCanvas,  // the layout has no canvas to place a fixture on
};

// Sets the given sizes on the canvas; a layout without one gets a new canvas
// of the given sizes, 100 x 100 with no padding where not given.
void set_canvas_size(LedLayout& layout, std::optional<std::uint32_t> breite, std::optional<std::uint32_t> hoehe,
                     std::optional<std::uint32_t> polsterung);

// Places the fixture (replacing an earlier placement; rotation 0 when not given).
util::Result<util::Unit, CanvasEditError> place_canvas_fixture(LedLayout& layout, std::string fixture_id,
                                                               std::int32_t x, std::int32_t y,
                                                               std::optional<std::uint16_t> rotation);

// Removes the fixture's placement; nothing happens when there is none.
void remove_canvas_fixture(LedLayout& layout, std::string_view fixture_id);

// Removes the whole canvas; preview positions and visibility stay.
void clear_canvas(LedLayout& layout);

}  // namespace glowmere::project
