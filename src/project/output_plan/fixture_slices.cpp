/*
 * Turns one fixture into engine slices, one for each range the universe split yields.
 * universe_split_input gathers the numbers the split needs, split_universes works out the ranges,
 * and fixture_slice adds colour order, mapper and direction to each. Because the split input is
 * separate, the ranges can also be computed without making any mapper.
 */
#include "project/output_plan/fixture_slices.hpp"

#include "project/output_plan/fixture_geometry_of.hpp"
#include "project/output_plan/universe_split.hpp"
#include "util/log.hpp"
#include "util/log_targets.hpp"

namespace glowmere::project {

engine::FixtureSlice fixture_slice(const LedFixture& fixture, std::size_t pixel_start, std::size_t pixel_count,
                                   std::size_t skip_channels, std::uint16_t start_address) {
    engine::FixtureSlice slice;
    // Fills the geometry base of the slice; the output fields follow one by one.
    static_cast<engine::FixtureGeometry&>(slice) = fixture_geometry_of(fixture, pixel_start, pixel_count);
    slice.color_order = fixture.color_order;
    slice.mapper = engine::create_fixture_mapper(fixture.led_type, fixture.color_temperature_kelvin);
    slice.skip_channels = skip_channels;
    slice.start_address = start_address;
    slice.reverse = fixture.reverse;
    return slice;
}

// The values are positional and must keep the member order of UniverseSplitInput. channel_align is
// the argument, not the fixture's own field, so a caller decides which applies.
UniverseSplitInput universe_split_input(const LedFixture& fixture, std::size_t pixel_base, bool channel_align) {
    return {channels_per_led(fixture.led_type),
            fixture.universe,
            fixture.start_address,
            fixture.led_count,
            pixel_base,
            channel_align,
            fixture.reverse};
}

std::vector<UniverseSlice> split_fixture_universes(const LedFixture& fixture, std::size_t pixel_base,
                                                   bool channel_align) {
    const unsigned c = channels_per_led(fixture.led_type);
    const auto ranges = split_universes(universe_split_input(fixture, pixel_base, channel_align));
    // From address 1, 170 RGB LEDs take 510 channels and fit one universe; 171 take 513 and need a
    // second, which is logged.
    if (ranges.size() >= 2) {
        log::info(util::kDeviceCommandsLogTarget,
                  "Fixture '{}' ({}, {} LEDs, {} ch/LED) exceeds universe {} from addr {} \u2192 split across "
                  "multiple universes{}",
                  fixture.name, led_type_name(fixture.led_type), fixture.led_count, c, fixture.universe,
                  fixture.start_address, channel_align ? " (channel-aligned)" : "");
    }
    std::vector<UniverseSlice> result;
    result.reserve(ranges.size());
    // The address and the channels to skip come from the range and not from the fixture, whose
    // start address describes only where its first universe begins.
    for (const auto& p : ranges) {
        result.emplace_back(p.universe,
                            fixture_slice(fixture, p.pixel_start, p.pixel_count, p.skip_channels, p.start_address));
    }
    return result;
}

}  // namespace glowmere::project
