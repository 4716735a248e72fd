/*
 * Pins down the path from a colour to output bytes with values worked out by hand. It starts with
 * the gamma table and the rounding of a single channel, goes on to the mappers for each LED type,
 * and ends with the two functions that walk slices and place the bytes. A DMX universe is filled
 * at each slice's own address and cut at 512 channels, while the payload form simply appends. Most
 * slice tests use kProbe, whose three distinct bytes show order, skipping and cuts directly.
 */
#include "engine/output/fixture_mapper.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace glowmere::engine {
namespace {

using engine::LedType;
using Bytes = std::vector<std::uint8_t>;

// The defaults mean no white and a ct of 0.5, which counts as no own temperature, so an RGBCCT
// mapper then uses its kelvin value.
LinRgba rgba(float r, float g, float b, float a, float w = 0.0f, float ct = 0.5f) { return {r, g, b, a, w, ct}; }

// A colour whose gamma-corrected RGB bytes are 12, 56, 137 (table entries 64, 128, 192).
const LinRgba kProbe = rgba(64.0f / 255, 128.0f / 255, 192.0f / 255, 1.0f);

// The start address counts from 1; the other settings keep their defaults until a test changes
// them.
FixtureSlice rgb_slice(std::size_t pixel_start, std::size_t pixel_count, std::uint16_t start_address) {
    FixtureSlice slice;
    slice.mapper = create_fixture_mapper(LedType::RGB, 0);
    slice.pixel_start = pixel_start;
    slice.pixel_count = pixel_count;
    slice.start_address = start_address;
    return slice;
}

TEST(GammaTable, TellingEntries) {
    const auto& table = gamma_table();
    // The low end is flat because of rounding: 255 * (14/255)^2.2 is about 0.43 and gives 0, while
    // index 15 comes out just above 0.5 and gives 1.
    for (int i = 0; i <= 14; ++i) EXPECT_EQ(table[i], 0) << i;
    const std::pair<int, int> entries[] = {{15, 1}, {32, 3}, {64, 12}, {128, 56}, {192, 137}, {254, 253}, {255, 255}};
    for (auto [index, value] : entries) EXPECT_EQ(table[index], value) << index;
    // The table may repeat values but must not fall, or a brighter input could come out darker.
    for (int i = 1; i < 256; ++i) EXPECT_LE(table[i - 1], table[i]);
}

TEST(QuantizeChannel, ClampsRoundsAndLooksUp) {
    const std::pair<float, int> cases[] = {{-0.5f, 0},
                                           {0.0f, 0},
                                           {0.5f, 56},
                                           {1.0f, 255},
                                           {2.0f, 255},
                                           {0.06f, 1},
                                           {std::numeric_limits<float>::infinity(), 255}};
    for (auto [v, expected] : cases) EXPECT_EQ(quantize_channel(v), expected) << v;
    EXPECT_EQ(quantize_channel(std::nanf("")), 0);
}

// The rounding rule written out: the float product, then halves up in double.
std::uint8_t rule_byte(float v) {
    // Both comparisons are false for NaN, so it falls through to 0 without a test of its own.
    const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
    // The sum is done in double because a float sum could itself round up: the largest float below
    // 0.5 plus 0.5f gives 1.0f, which would move the index from 0 to 1.
    return gamma_table()[static_cast<unsigned>(static_cast<double>(c * 255.0f) + 0.5)];
}

// Values where rounding is decided: every product landing on k + 0.5 and
// its float neighbours, then a spread of floats across [0, 1] (every 9,973rd).
std::vector<float> rounding_probes() {
    std::vector<float> probes;
    for (int k = 0; k < 255; ++k) {
        const float tie = (static_cast<float>(k) + 0.5f) / 255.0f;
        float v = tie;
        // Three steps down from the tie, then seven values going up, cover the tie with three
        // neighbours on each side.
        for (int step = 0; step < 3; ++step) v = std::nextafter(v, 0.0f);
        for (int step = 0; step < 7; ++step, v = std::nextafter(v, 2.0f)) probes.push_back(v);
    }
    // 0x3f800000 is the bit pattern of 1.0f. Non-negative floats sort like their bit patterns, so
    // counting the bits up walks from 0 towards 1, with many samples among the very small values.
    for (std::uint32_t bits = 0; bits <= 0x3f800000u; bits += 9973) {
        float v;
        std::memcpy(&v, &bits, sizeof v);
        probes.push_back(v);
    }
    return probes;
}

TEST(QuantizeChannel, EveryPathFollowsTheRoundingRule) {
    const auto probes = rounding_probes();
    // The four-lane paths: RGBW, and RGBCCT at 2700 K (all white is warm).
    const auto rgbw = create_fixture_mapper(LedType::RGBW, 0);
    const auto warm_cold = create_fixture_mapper(LedType::RGBCCT, 2700);
    for (const float v : probes) {
        const std::uint8_t expected = rule_byte(v);
        // ASSERT stops at the first bad value instead of reporting thousands, and hexfloat prints
        // that value exactly.
        ASSERT_EQ(quantize_channel(v), expected) << std::hexfloat << v;
        std::array<std::uint8_t, 4> bytes{};
        // With an alpha of 1 the colour channels keep v unchanged, so each lane has to round
        // exactly as the single-channel function does.
        rgbw->map(rgba(v, v, v, 1.0f, v), bytes);
        ASSERT_EQ(bytes, (std::array<std::uint8_t, 4>{expected, expected, expected, expected})) << std::hexfloat << v;
        std::array<std::uint8_t, 5> five{};
        warm_cold->map(rgba(v, v, v, 1.0f, v), five);
        ASSERT_EQ(five, (std::array<std::uint8_t, 5>{expected, expected, expected, expected, 0})) << std::hexfloat << v;
    }
}

// The kelvin belongs to the fixture and the ct to the colour. The length of the expected bytes
// also serves as the channel count.
struct MapperCase {
    const char* name;
    LedType type;
    std::uint16_t kelvin;
    LinRgba colour;
    Bytes expected;
};

TEST(FixtureMapper, WorkedExamples) {
    // Alpha scales the colour before gamma: at half intensity, 1 * 0.5 becomes index 128 and byte
    // 56, and 0.5 * 0.5 becomes index 64 and byte 12. The second CCT byte skips the gamma table: a
    // ct of 0.25 gives 63.75, rounded to 64.
    const MapperCase cases[] = {
        {"rgb", LedType::RGB, 0, rgba(1, 0.5f, 0, 1), {255, 56, 0}},
        {"rgb half intensity", LedType::RGB, 0, rgba(1, 0.5f, 0, 0.5f), {56, 12, 0}},
        {"rgbw white", LedType::RGBW, 0, rgba(0, 0, 0, 1, 1), {0, 0, 0, 255}},
        {"cct fixture 6500K, no own ct", LedType::RGBCCT, 6500, rgba(0, 0, 0, 1, 1, 0.5f), {0, 0, 0, 0, 255}},
        {"own ct warm", LedType::RGBCCT, 6500, rgba(0, 0, 0, 1, 1, 0.0f), {0, 0, 0, 255, 0}},
        {"2700K, ct within 0.01 of 0.5", LedType::RGBCCT, 2700, rgba(0, 0, 0, 1, 1, 0.505f), {0, 0, 0, 255, 0}},
        {"10000K limited to cold", LedType::RGBCCT, 10000, rgba(0, 0, 0, 1, 1, 0.5f), {0, 0, 0, 0, 255}},
        {"NaN ct takes the kelvin", LedType::RGBCCT, 2700, rgba(0, 0, 0, 1, 1, std::nanf("")), {0, 0, 0, 255, 0}},
        {"brightness white", LedType::CCT, 0, rgba(1, 1, 1, 1, 0, 0.5f), {255, 128}},
        // luma 0.2126 → index 54 → 255 * (54/255)^2.2 = 8.38
        {"brightness red", LedType::CCT, 0, rgba(1, 0, 0, 1, 0, 0.5f), {8, 0}},
        {"brightness black", LedType::CCT, 0, rgba(0, 0, 0, 1, 0, 0.5f), {0, 128}},
        {"brightness own ct is linear", LedType::CCT, 0, rgba(0, 0, 0, 1, 1, 0.25f), {255, 64}},
    };
    for (const auto& c : cases) {
        auto mapper = create_fixture_mapper(c.type, c.kelvin);
        EXPECT_EQ(mapper->to_vec(c.colour), c.expected) << c.name;
        std::array<std::uint8_t, 5> area{};
        // The area has room for the largest LED type, so map must report as many bytes as to_vec
        // returned.
        EXPECT_EQ(mapper->map(c.colour, area), c.expected.size()) << c.name;
    }
}

TEST(FixtureMapper, ChannelCountsAndNames) {
    EXPECT_EQ(create_fixture_mapper(LedType::RGB, 0)->channel_count(), 3u);
    EXPECT_EQ(create_fixture_mapper(LedType::RGBW, 0)->channel_count(), 4u);
    EXPECT_EQ(create_fixture_mapper(LedType::CCT, 0)->channel_count(), 2u);
    auto warm_cold = create_fixture_mapper(LedType::RGBCCT, 4000);
    EXPECT_EQ(warm_cold->channel_count(), 5u);
    // The names follow the byte order of the output, with warm white before cold white.
    EXPECT_EQ(warm_cold->channel_names(),
              (std::vector<std::string>{"Red", "Green", "Blue", "Warm White", "Cold White"}));
    EXPECT_EQ(warm_cold->to_vec(kProbe).size(), 5u);
    EXPECT_EQ(create_fixture_mapper(LedType::CCT, 0)->channel_names(),
              (std::vector<std::string>{"Brightness", "Color Temperature"}));
}

// Only two of the four bytes are offered. The mapper fills those, returns 2 rather than its five
// channels, and leaves the nines behind them alone.
TEST(FixtureMapper, ShortAreaIsNeverOverrun) {
    std::array<std::uint8_t, 4> area{9, 9, 9, 9};
    auto mapper = create_fixture_mapper(LedType::RGBCCT, 4000);
    EXPECT_EQ(mapper->map(kProbe, std::span<std::uint8_t>(area).first(2)), 2u);
    EXPECT_EQ(area, (std::array<std::uint8_t, 4>{12, 56, 9, 9}));
}

TEST(MapFixturesToDmx, ColourOrderPermutes) {
    std::vector<LinRgba> pixels{kProbe};
    auto slice = rgb_slice(0, 1, 1);
    slice.color_order = {1, 0, 2};
    DmxUniverse universe{};
    map_fixtures_to_dmx(std::span(&slice, 1), pixels, universe);
    // An order entry names the source channel for its position, so {1, 0, 2} sends green first.
    // The trailing 0 shows that one LED takes three bytes and no more.
    EXPECT_EQ(Bytes(universe.begin(), universe.begin() + 4), (Bytes{56, 12, 137, 0}));
}

TEST(MapFixturesToDmx, ColourOrderOfAnotherLengthStaysWithinTheLed) {
    // Two LEDs; whatever the order, each LED occupies exactly its channel count.
    struct Case {
        LedType type;
        std::vector<std::uint8_t> order;
        Bytes first_led;
    };
    const LinRgba colour = rgba(64.0f / 255, 128.0f / 255, 192.0f / 255, 1.0f, 1.0f, 0.0f);  // warm white full
    const Case cases[] = {
        // groups [R,G] [B,WW] [CW]: G R | WW B | 0 (CW's group has no index 1) — cut at 5 bytes
        {LedType::RGBCCT, {1, 0}, {56, 12, 255, 137, 0}},
        // one group of 3; entries past the channel count are ignored
        {LedType::RGB, {2, 1, 0, 3, 4, 5, 6}, {137, 56, 12}},
        // an index outside the LED gives 0
        {LedType::RGB, {0, 200, 1}, {12, 0, 56}},
    };
    for (const auto& c : cases) {
        FixtureSlice slice = rgb_slice(0, 2, 1);
        slice.mapper = create_fixture_mapper(c.type, 4000);
        slice.color_order = c.order;
        DmxUniverse universe{};
        // The temporary vector lives until the end of this statement, which is long enough because
        // the mapping is finished when the call returns.
        map_fixtures_to_dmx(std::span(&slice, 1), std::vector<LinRgba>{colour, colour}, universe);
        const std::size_t k = c.first_led.size();
        EXPECT_EQ(Bytes(universe.begin(), universe.begin() + k), c.first_led);
        // The second LED must start right after the first, so a wrong byte count in one LED would
        // shift this comparison.
        EXPECT_EQ(Bytes(universe.begin() + k, universe.begin() + 2 * k), c.first_led);
        EXPECT_TRUE(std::all_of(universe.begin() + 2 * k, universe.end(), [](auto b) { return b == 0; }));
    }
}

// Address 511 leaves room for two bytes, so the probe's red and green are written, while its blue
// and the whole white LED are dropped.
TEST(MapFixturesToDmx, BytesPastChannel512AreDropped) {
    std::vector<LinRgba> pixels{kProbe, rgba(1, 1, 1, 1)};
    auto slice = rgb_slice(0, 2, 511);
    DmxUniverse universe{};
    map_fixtures_to_dmx(std::span(&slice, 1), pixels, universe);
    EXPECT_EQ(universe[509], 0);
    EXPECT_EQ(universe[510], 12);
    EXPECT_EQ(universe[511], 56);
    // Two bytes are set and 510 are zero, which also rules out that dropped bytes wrap round to
    // the start.
    EXPECT_EQ(std::count(universe.begin(), universe.end(), 0), 510);
}

TEST(MapFixturesToDmx, SkipChannelsDropsTheFirstLedsLeadingBytes) {
    std::vector<LinRgba> pixels{kProbe, rgba(1, 1, 1, 1), rgba(1, 0, 0, 1)};
    auto slice = rgb_slice(0, 3, 5);
    slice.skip_channels = 2;
    DmxUniverse universe{};
    map_fixtures_to_dmx(std::span(&slice, 1), pixels, universe);
    // Skipped bytes leave no gap. Address 5 is offset 4, where the probe's remaining blue, 137,
    // lands, and the white LED follows at offset 5. Offset 3 lies before the slice and stays 0.
    EXPECT_EQ(Bytes(universe.begin() + 3, universe.begin() + 12), (Bytes{0, 137, 255, 255, 255, 255, 0, 0, 0}));

    // skip_channels covering the whole LED drops it entirely
    slice.skip_channels = 3;
    // Cleared first, so that bytes from the previous call can't pass for output of this one.
    universe.fill(0);
    map_fixtures_to_dmx(std::span(&slice, 1), pixels, universe);
    EXPECT_EQ(Bytes(universe.begin() + 4, universe.begin() + 11), (Bytes{255, 255, 255, 255, 0, 0, 0}));
}

TEST(MapFixturesToDmx, PixelRangeIsCutToTheBufferAndReversed) {
    std::vector<LinRgba> pixels{rgba(0, 0, 0, 1), kProbe, rgba(1, 1, 1, 1)};
    auto slice = rgb_slice(1, 5, 1);  // only pixels 1 and 2 exist
    DmxUniverse universe{};
    map_fixtures_to_dmx(std::span(&slice, 1), pixels, universe);
    EXPECT_EQ(Bytes(universe.begin(), universe.begin() + 7), (Bytes{12, 56, 137, 255, 255, 255, 0}));

    // Reversal works on the cut range, so pixel 2 is sent first and then pixel 1; the three
    // requested pixels that don't exist leave no hole in front.
    slice.reverse = true;
    universe.fill(0);
    map_fixtures_to_dmx(std::span(&slice, 1), pixels, universe);
    EXPECT_EQ(Bytes(universe.begin(), universe.begin() + 7), (Bytes{255, 255, 255, 12, 56, 137, 0}));

    slice.pixel_start = 3;  // starts past the buffer: writes nothing
    universe.fill(0);
    map_fixtures_to_dmx(std::span(&slice, 1), pixels, universe);
    EXPECT_TRUE(std::all_of(universe.begin(), universe.end(), [](auto b) { return b == 0; }));
}

// Each slice is placed by its own address and doesn't continue where the previous one ended:
// address 100 begins at offset 99.
TEST(MapFixturesToDmx, SlicesWriteAtTheirOwnAddressesAndStartAddressZeroIsOne) {
    std::vector<LinRgba> pixels{kProbe, rgba(1, 1, 1, 1)};
    FixtureSlice slices[2] = {rgb_slice(0, 1, 0), rgb_slice(1, 1, 100)};
    DmxUniverse universe{};
    map_fixtures_to_dmx(slices, pixels, universe);
    EXPECT_EQ(Bytes(universe.begin(), universe.begin() + 3), (Bytes{12, 56, 137}));
    EXPECT_EQ(Bytes(universe.begin() + 99, universe.begin() + 102), (Bytes{255, 255, 255}));
}

// The addresses 1 and 400 have no effect here; the second slice follows the first directly.
TEST(AppendFixtureBytes, GathersWithoutAddressingOrLimit) {
    std::vector<LinRgba> pixels(200, kProbe);
    FixtureSlice slices[2] = {rgb_slice(0, 2, 1), rgb_slice(2, 198, 400)};
    slices[0].reverse = true;
    slices[0].skip_channels = 1;
    std::vector<std::uint8_t> out;
    append_fixture_bytes(slices, pixels, out);
    // The first slice gives two LEDs less one skipped byte, 5 bytes, and the second gives 198 * 3
    // = 594.
    ASSERT_EQ(out.size(), 2u + 3u + 198u * 3u);  // well past 512 bytes
    // All pixels have the same colour, so the reversal can't be seen in the bytes. The skip
    // removes the red of the first LED sent.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), (Bytes{56, 137, 12, 56, 137}));
}

}  // namespace
}  // namespace glowmere::engine
