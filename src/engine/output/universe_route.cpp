/*
 * Writes one universe into the caller's kDmxUniverseSize bytes, clearing them first so that
 * channels no slice covers do not keep last frame's value.
 */
#include "engine/output/universe_route.hpp"

#include <algorithm>

namespace glowmere::engine {

void map_universe(std::uint8_t* channels, std::span<const FixtureSlice> slices, std::span<const LinRgba> pixels) {
    const std::span<std::uint8_t, kDmxUniverseSize> universe(channels, kDmxUniverseSize);
    std::fill(universe.begin(), universe.end(), std::uint8_t{0});
    map_fixtures_to_dmx(slices, pixels, universe);
}

}  // namespace glowmere::engine
