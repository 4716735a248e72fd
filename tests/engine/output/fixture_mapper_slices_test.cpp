// The per-slice mapping loops against the rule written out LED by LED and
// byte by byte (the mapper's own `map`, then colour order, skip and limit),
// over every LED type, colour order shape and edge of a universe.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/output/fixture_mapper.hpp"

namespace glowmere::engine {
namespace {

using engine::LedType;
using Bytes = std::vector<std::uint8_t>;

// The rule as the mapping Part states it, one byte at a time.
void reference_walk(const FixtureSlice& slice, std::span<const LinRgba> pixels, std::uint8_t* dest, std::size_t& pos,
                    std::size_t limit) {
    // Besides writing nothing, this return keeps the end computed next from falling below the
    // start.
    if (slice.pixel_start >= pixels.size()) return;
    // The range is cut to the buffer: start 350 and count 100 over 400 pixels leave 50 LEDs.
    const std::size_t end = std::min(slice.pixel_start + slice.pixel_count, pixels.size());
    for (std::size_t j = 0; slice.pixel_start + j < end; ++j) {
        // Reversing counts back from the cut end, so in that same example the first LED sent is
        // pixel 399, not 449.
        const std::size_t index = slice.reverse ? end - 1 - j : slice.pixel_start + j;
        std::array<std::uint8_t, kMaxLedChannels> raw{};
        const std::size_t k = slice.mapper->map(pixels[index], raw);
        Bytes bytes;
        if (slice.color_order.empty()) {
            bytes.assign(raw.begin(), raw.begin() + k);
        } else {
            const std::size_t group = slice.color_order.size();
            // The order is applied to one group of channels after another. With order {1, 0} on
            // five channels the groups start at 0, 2 and 4. The last holds a single channel, so
            // entry 1 yields 0 and entry 0 yields channel 4, six bytes in all before the cut to
            // five.
            for (std::size_t base = 0; base < k; base += group) {
                const std::size_t len = std::min(group, k - base);
                for (const auto e : slice.color_order) bytes.push_back(e < len ? raw[base + e] : 0);
            }
            bytes.resize(std::min(bytes.size(), k));  // never more than the LED's channels
        }
        // The skip applies only to the first LED sent, which is the last pixel when reversed. A
        // skip of 7 on a three-byte LED drops that LED and isn't carried over to the next.
        for (std::size_t b = j == 0 ? slice.skip_channels : 0; b < bytes.size(); ++b) {
            // Checked for each byte, so an LED can be cut in the middle: 200 RGB LEDs from channel
            // 1 fill 512 bytes with 170 whole LEDs and two bytes of the next.
            if (pos >= limit) return;
            dest[pos++] = bytes[b];
        }
    }
}

// Colours that reach every branch: out of range, NaN, own temperature or none.
std::vector<LinRgba> awkward_pixels(std::size_t n) {
    std::vector<LinRgba> pixels(n);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = {0.0f, 1.0f, -0.25f, 1.5f, nan, inf, 0.5f, 0.002f, 0.998f};
    for (std::size_t i = 0; i < n; ++i) {
        // 37 and 1001 have no common factor, so t differs for each of the 400 pixels used here and
        // stays within 0 to 1.
        const float t = static_cast<float>((i * 37) % 1001) / 1000.0f;
        LinRgba& p = pixels[i];
        // Of every four LEDs, one has a ct of exactly 0.5 and one has 0.505, close enough to count
        // as no own temperature. The other two take t.
        p = {t, 1.0f - t, t * t, 0.25f + 0.75f * t, 0.5f * t, (i % 4 == 0) ? 0.5f : (i % 4 == 1 ? 0.505f : t)};
        // The four strides are different primes, so the special values mostly hit different LEDs
        // and meet ordinary values in the other channels.
        if (i % 11 == 0) p.r = specials[(i / 11) % std::size(specials)];
        if (i % 13 == 0) p.a = specials[(i / 13) % std::size(specials)];
        if (i % 17 == 0) p.ct = specials[(i / 17) % std::size(specials)];
        if (i % 19 == 0) p.w = specials[(i / 19) % std::size(specials)];
    }
    return pixels;
}

// Start and count are in LEDs, skip is in bytes, and the start address counts DMX channels from 1.
struct SliceCase {
    const char* name;
    LedType type;
    std::vector<std::uint8_t> order;
    std::size_t pixel_start, pixel_count, skip;
    std::uint16_t start_address;
    bool reverse;
};

class SliceMappingTest : public ::testing::TestWithParam<SliceCase> {};

FixtureSlice make_slice(const SliceCase& c) {
    FixtureSlice slice;
    slice.mapper = create_fixture_mapper(c.type, 3500);
    slice.color_order = c.order;
    slice.pixel_start = c.pixel_start;
    slice.pixel_count = c.pixel_count;
    slice.skip_channels = c.skip;
    slice.start_address = c.start_address;
    slice.reverse = c.reverse;
    return slice;
}

TEST_P(SliceMappingTest, UniverseMatchesTheRuleByteForByte) {
    const auto& c = GetParam();
    const auto pixels = awkward_pixels(400);
    const FixtureSlice slice = make_slice(c);

    DmxUniverse expected{};
    // Addresses count from 1 and offsets from 0, so address 3 begins at offset 2. Address 0 is
    // treated like 1.
    std::size_t pos = c.start_address == 0 ? 0 : c.start_address - 1u;
    reference_walk(slice, pixels, expected.data(), pos, expected.size());

    DmxUniverse universe{};
    map_fixtures_to_dmx(std::span(&slice, 1), pixels, universe);
    // The whole universe is compared, so a stray byte before or after the slice fails the test
    // too.
    EXPECT_EQ(Bytes(universe.begin(), universe.end()), Bytes(expected.begin(), expected.end()));
}

// The payload path ignores the start address and has no 512-byte cut, so the reference walk starts
// at 0 with a limit above the largest case, 600 bytes.
TEST_P(SliceMappingTest, PayloadMatchesTheRuleByteForByte) {
    const auto& c = GetParam();
    const auto pixels = awkward_pixels(400);
    const FixtureSlice slice = make_slice(c);

    Bytes expected(4000, 0);
    std::size_t pos = 0;
    reference_walk(slice, pixels, expected.data(), pos, expected.size());
    // After the walk, pos is the number of bytes written.
    expected.resize(pos);
    expected.insert(expected.begin(), 0xAB);  // bytes already in the payload stay

    Bytes out{0xAB};
    out.reserve(4000);
    append_fixture_bytes(std::span(&slice, 1), pixels, out);
    EXPECT_EQ(out, expected);
}

// Many counts sit right at the edge of a universe: in rgb_skip_one, 171 LEDs give 513 bytes, and
// the one skipped makes exactly 512.
const SliceCase kCases[] = {
    {"rgb_whole_universe", LedType::RGB, {}, 0, 170, 0, 1, false},
    {"rgb_grb", LedType::RGB, {1, 0, 2}, 5, 170, 0, 1, false},
    {"rgb_reversed_grb", LedType::RGB, {1, 0, 2}, 30, 170, 0, 1, true},
    {"rgb_cut_at_512", LedType::RGB, {}, 0, 200, 0, 1, false},
    {"rgb_cut_mid_led", LedType::RGB, {2, 1, 0}, 0, 200, 0, 3, false},
    {"rgb_skip_one", LedType::RGB, {}, 10, 171, 1, 1, false},
    {"rgb_skip_two_ordered_reversed", LedType::RGB, {2, 0, 1}, 10, 171, 2, 1, true},
    {"rgb_skip_whole_led", LedType::RGB, {}, 10, 20, 3, 1, false},
    {"rgb_skip_more_than_led", LedType::RGB, {}, 10, 20, 7, 1, false},
    {"rgb_order_entry_outside", LedType::RGB, {0, 9, 1}, 0, 50, 0, 1, false},
    {"rgb_long_order", LedType::RGB, {2, 1, 0, 3, 4}, 0, 50, 0, 1, false},
    {"rgb_short_order", LedType::RGB, {1}, 0, 50, 1, 1, false},
    {"rgb_past_the_buffer", LedType::RGB, {}, 350, 100, 0, 1, false},
    {"rgb_past_the_buffer_reversed", LedType::RGB, {}, 350, 100, 0, 1, true},
    {"rgb_start_past_buffer", LedType::RGB, {}, 400, 10, 0, 1, false},
    {"rgb_start_address_zero", LedType::RGB, {}, 0, 10, 0, 0, false},
    {"rgb_start_address_512", LedType::RGB, {}, 0, 10, 0, 512, false},
    {"rgbw", LedType::RGBW, {}, 0, 128, 0, 1, false},
    {"rgbw_ordered_cut", LedType::RGBW, {3, 2, 1, 0}, 0, 130, 0, 7, false},
    {"rgbw_skip_three_reversed", LedType::RGBW, {1, 0, 2, 3}, 3, 129, 3, 1, true},
    {"rgbcct", LedType::RGBCCT, {}, 0, 103, 0, 1, false},
    {"rgbcct_ordered_skip", LedType::RGBCCT, {4, 3, 2, 1, 0}, 7, 103, 4, 1, false},
    {"rgbcct_pair_order", LedType::RGBCCT, {1, 0}, 0, 40, 0, 1, false},
    {"cct", LedType::CCT, {}, 0, 257, 0, 1, false},
    {"cct_swapped_reversed_skip", LedType::CCT, {1, 0}, 0, 257, 1, 2, true},
};

// The case names become part of the test names, so they must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SliceMappingTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glowmere::engine
