#pragma once

// A step of the output plan: lays one fixture over as many 512-channel
// universes as it needs and makes one FixtureSlice (with its own channel
// mapper) per universe touched.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/output/fixture_mapper.hpp"
#include "project/led_fixture.hpp"
#include "project/output_plan/universe_split.hpp"

namespace glowmere::project {

using UniverseSlice = std::pair<std::uint16_t, engine::FixtureSlice>;

// The slice of `fixture` that writes `pixel_count` LEDs from `pixel_start`,
// with its own channel mapper and the fixture's colour order and shape.
engine::FixtureSlice fixture_slice(const LedFixture& fixture, std::size_t pixel_start, std::size_t pixel_count,
                                   std::size_t skip_channels, std::uint16_t start_address);

// The universe split of `fixture`'s LEDs from frame index `pixel_base`.
UniverseSplitInput universe_split_input(const LedFixture& fixture, std::size_t pixel_base, bool channel_align);

// Never fails. Logs one INFO line (target "device_commands") when the fixture
// needs more than one universe.
std::vector<UniverseSlice> split_fixture_universes(const LedFixture& fixture, std::size_t pixel_base,
                                                   bool channel_align);

}  // namespace glowmere::project
