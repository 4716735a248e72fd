/*
 * Walks a fixture's LEDs from one universe to the next and emits a range for each universe that
 * takes at least part of an LED. The outer loop advances the universe, the inner loop fills it LED
 * by LED, and `carry` takes a straddling LED's already placed channels across the boundary.
 */
#include "project/output_plan/universe_split.hpp"

#include <limits>

namespace glowmere::project {
namespace {

constexpr unsigned kUniverseChannels = 512;

std::uint16_t next_universe(std::uint16_t u) {
    return u == std::numeric_limits<std::uint16_t>::max() ? u : static_cast<std::uint16_t>(u + 1);
}

}  // namespace

std::vector<UniverseSliceRange> split_universes(const UniverseSplitInput& in) {
    std::vector<UniverseSliceRange> slices;
    const std::uint64_t n = in.led_count;
    const unsigned c = in.channels_per_led == 0 ? 1 : in.channels_per_led;
    if (n == 0) return slices;

    std::uint16_t u = in.universe;
    unsigned a = in.start_address;
    std::uint64_t i = 0;     // next LED not yet finished
    unsigned carry = 0;      // channels of LED i already placed in earlier universes
    bool saturated = false;  // a slice was already placed past universe 65535

    while (i < n) {
        // An address outside 1..512 skips the universe it names: universe 4, address 513 starts at
        // universe 5, address 1.
        if (a < 1 || a > kUniverseChannels) {
            if (u == std::numeric_limits<std::uint16_t>::max()) saturated = true;
            u = next_universe(u);
            a = 1;
        }
        unsigned room = kUniverseChannels + 1 - a;
        const std::uint64_t first = i;
        const unsigned skip = carry;
        std::uint64_t k = 0;
        while (true) {
            const unsigned need = c - carry;
            if (need <= room) {
                room -= need;
                carry = 0;
                ++i;
                ++k;
                if (i == n || room == 0) break;
            } else {
                // With 3 channels per LED from address 1, 170 LEDs leave room for 2 channels. With
                // `channel_align`, LED 170 counts here and again in the next slice, which skips 2
                // channels; otherwise it moves over whole.
                if (in.channel_align) {
                    carry += room;
                    ++k;
                }
                break;
            }
        }
        if (k > 0) {
            UniverseSliceRange slice;
            slice.universe = u;
            // In reverse, 300 LEDs split 170 and 130 start at base + 130, then at base + 0.
            slice.pixel_start =
                static_cast<std::size_t>(in.reverse ? in.pixel_base + (n - (first + k)) : in.pixel_base + first);
            slice.pixel_count = static_cast<std::size_t>(k);
            slice.skip_channels = skip;
            slice.start_address = static_cast<std::uint16_t>(a);
            slices.push_back(slice);
            if (saturated) break;
        }
        if (u == std::numeric_limits<std::uint16_t>::max()) saturated = true;
        u = next_universe(u);
        a = 1;
    }
    return slices;
}

}  // namespace glowmere::project
