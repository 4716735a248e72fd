#pragma once

// The pure geometry of laying one fixture's LEDs over consecutive 512-channel
// DMX universes, a step of the output plan. `split_fixture_universes`
// (fixture_slices.hpp) turns these ranges into the slices the render loop
// writes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace glowmere::project {

// The part of one fixture that lies in one universe.
struct UniverseSliceRange {
    std::uint16_t universe = 0;
    std::size_t pixel_start = 0;    // frame index of the slice's lowest-numbered LED
    std::size_t pixel_count = 0;    // LEDs written, a straddling LED included
    std::size_t skip_channels = 0;  // leading channels of LED 0 already sent in the previous universe
    std::uint16_t start_address = 1;
    friend bool operator==(const UniverseSliceRange&, const UniverseSliceRange&) = default;
};

struct UniverseSplitInput {
    unsigned channels_per_led = 3;
    std::uint16_t universe = 0;
    std::uint16_t start_address = 1;
    std::uint64_t led_count = 0;
    std::size_t pixel_base = 0;
    bool channel_align = false;  // true: an LED may straddle a universe boundary
    bool reverse = false;        // pixel_start counted from the fixture's end
};

// Slices in the order the fixture's channels run. Universe numbers saturate at
// 65535; at most one slice is placed past that point, since every further one
// would land on universe 65535 again and an absurd LED count must not make the
// list grow without bound.
std::vector<UniverseSliceRange> split_universes(const UniverseSplitInput& in);

}  // namespace glowmere::project
