#pragma once

// A stored fixture's shape as the engine records it, made in one place for
// the output plan's slices and canvas cells.

#include <cstddef>

#include "engine/output/fixture_geometry.hpp"
#include "project/led_fixture.hpp"

namespace glowmere::project {

// `pixel_count` LEDs from `pixel_start`, wired as the fixture is.
engine::FixtureGeometry fixture_geometry_of(const LedFixture& fixture, std::size_t pixel_start,
                                            std::size_t pixel_count);

}  // namespace glowmere::project
