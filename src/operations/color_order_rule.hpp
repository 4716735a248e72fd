#pragma once

// A fixture's colour order names one channel per colour of its LED type; an
// empty order means the type's own order. A longer or shorter one would send
// channels the LEDs do not have, so it is refused before anything is stored.

#include <cstdint>
#include <vector>

#include "project/led_fixture.hpp"

namespace glowmere::operations {

constexpr bool color_order_fits(project::LedType type, const std::vector<std::uint8_t>& color_order) {
    return color_order.empty() || color_order.size() == project::led_type_channel_count(type);
}

}  // namespace glowmere::operations
