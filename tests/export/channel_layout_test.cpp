/*
 * Checks how LED spans are placed on DMX universes of 512 channels, from channel ranges to
 * finished universe blocks, and how colour order and missing frames are handled. A span's universe
 * and address fix where it starts relative to a base universe, and its align flag decides whether
 * an LED may straddle two universes. The layout tests then copy frame bytes to those places,
 * taking the source bytes in span order. The last tests reorder channels within each LED and pad
 * universes that have too few frames.
 */
#include "export/channel_layout.hpp"

#include <gtest/gtest.h>

#include "export/sinks.hpp"

namespace glowmere::exports {
namespace {

using testing::Bytes;
using testing::bytes_of;
using testing::slice;
using Ranges = std::vector<ChannelRange>;

// Universe and address sit side by side with the same type, so a swapped pair would compile; the
// address counts from 1.
ExportChannelSpan span(std::uint64_t leds, std::uint64_t channels, std::uint16_t universe, std::uint16_t address,
                       bool align) {
    return {leds, channels, universe, address, align};
}

TEST(ChannelPlacement, Ranges) {
    struct Case {
        const char* name;
        ExportChannelSpan span;
        std::uint16_t base;
        Ranges ranges;
    };
    // Ranges are half open and count channels from the start of the base universe. Without align
    // an LED that would cross a multiple of 512 moves to the next universe: 170 RGB LEDs fill 0 to
    // 510, and LED 171 goes to 512. With align the channels run on without a gap. The start is
    // (universe - base) x 512 + address - 1, so universe 5, address 3 and base 3 give 1026.
    const Case cases[] = {
        {"171 RGB, no align", span(171, 3, 1, 1, false), 1, {{0, 510}, {512, 515}}},
        {"171 RGB, align", span(171, 3, 1, 1, true), 1, {{0, 513}}},
        {"RGBW from address 510", span(1, 4, 1, 510, false), 1, {{512, 516}}},
        {"RGBW fills universes exactly", span(200, 4, 0, 1, false), 0, {{0, 800}}},
        {"two universes up", span(2, 3, 5, 3, false), 3, {{1026, 1032}}},
        {"below the base counts as the base", span(1, 3, 1, 1, false), 4, {{0, 3}}},
        {"address 0 counts as 1", span(1, 3, 0, 0, false), 0, {{0, 3}}},
        {"no LEDs", span(0, 3, 1, 1, false), 1, {}},
        {"341 RGB", span(341, 3, 0, 1, false), 0, {{0, 510}, {512, 1022}, {1024, 1027}}},
    };
    for (const auto& c : cases) EXPECT_EQ(dmx_channel_ranges(c.span, c.base), c.ranges) << c.name;
}

TEST(ChannelPlacement, AlignedEndIsWhereTheRangesEnd) {
    // aligned_end must agree with the ranges built without align. The LED counts lie around what
    // one universe holds: 256 LEDs of two channels, 170 of three, 128 of four, 102 of five. The
    // addresses near 512 make even the first LED move on.
    for (std::uint64_t channels : {2u, 3u, 4u, 5u})
        for (std::uint16_t address : {1, 2, 100, 509, 510, 511, 512})
            for (std::uint64_t leds : {1u, 2u, 101u, 102u, 127u, 128u, 129u, 170u, 171u, 256u, 1000u}) {
                const auto ranges = dmx_channel_ranges(span(leds, channels, 0, address, false), 0);
                ASSERT_FALSE(ranges.empty());
                EXPECT_EQ(aligned_end(address - 1u, leds, channels), ranges.back().end)
                    << channels << " " << address << " " << leds;
            }
    // With no LEDs there are no ranges to compare with, so this case stands apart: the end is the
    // start itself.
    EXPECT_EQ(aligned_end(7, 0, 3), 7u);
}

TEST(ChannelPlacement, FoldedUniverses) {
    EXPECT_EQ(fold_channel_ranges(Ranges{{0, 510}, {512, 515}}, 1), (std::vector<std::uint16_t>{1, 2}));
    // Channel 512 is the last one in {0, 513} and already belongs to the second universe, hence 3
    // and 4.
    EXPECT_EQ(fold_channel_ranges(Ranges{{0, 513}}, 3), (std::vector<std::uint16_t>{3, 4}));
    // Each range reports its own universes, so two ranges in the same universe list it twice.
    EXPECT_EQ(fold_channel_ranges(Ranges{{0, 10}, {20, 30}}, 1), (std::vector<std::uint16_t>{1, 1}));
    // Universe numbers are 16 bits wide and wrap: the one after 65535 is 0. The end 1024 is
    // exclusive and adds no third universe.
    EXPECT_EQ(fold_channel_ranges(Ranges{{0, 1024}}, 65535), (std::vector<std::uint16_t>{65535, 0}));
    EXPECT_TRUE(fold_channel_ranges(Ranges{}, 1).empty());
}

Bytes ramp(std::size_t n) {
    Bytes b(n);
    // The values run from 1 to 251, so a zero in the output can only be filling. The period of 251
    // does not divide 512, so bytes that land one universe off show up as a mismatch.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i % 251 + 1);
    return b;
}

TEST(UniverseLayout, StripOf171WithoutAlign) {
    const std::vector<ExportChannelSpan> spans{span(171, 3, 1, 1, false)};
    const Bytes frame = ramp(513);
    const auto laid = collect_export_universes({frame}, spans);
    EXPECT_EQ(laid.base_universe, 1);
    EXPECT_EQ(laid.block_count, 2u);
    ASSERT_EQ(laid.frames.size(), 1u);
    const Bytes& out = laid.frames[0];
    // Blocks are written whole: two universes of 512 channels, though only 513 bytes carry data.
    ASSERT_EQ(out.size(), 1024u);
    EXPECT_EQ(slice(out, 0, 510), slice(frame, 0, 510));
    EXPECT_EQ(slice(out, 510, 2), Bytes(2, 0));           // channels 511 and 512 of universe 1
    EXPECT_EQ(slice(out, 512, 3), slice(frame, 510, 3));  // channels 1 to 3 of universe 2
    EXPECT_EQ(slice(out, 515, 509), Bytes(509, 0));
}

TEST(UniverseLayout, StripOf171WithAlign) {
    const std::vector<ExportChannelSpan> spans{span(171, 3, 1, 1, true)};
    // The same 513 bytes as in the test without align; here source and output positions stay equal
    // across the universe border.
    const Bytes frame = ramp(513);
    const auto laid = collect_export_universes({frame}, spans);
    EXPECT_EQ(laid.block_count, 2u);
    const Bytes& out = laid.frames[0];
    EXPECT_EQ(out[510], frame[510]);  // red and green: the last two channels of universe 1
    EXPECT_EQ(out[511], frame[511]);
    EXPECT_EQ(out[512], frame[512]);  // blue: the first channel of universe 2
}

TEST(UniverseLayout, GapUniverseBetweenFixtures) {
    // The spans stand in reverse universe order on purpose: the first six bytes belong to the
    // first span and so go to universe 5, while the lowest universe, 3, becomes the base. The
    // count covers 3 to 5 including the gap.
    const std::vector<ExportChannelSpan> spans{span(2, 3, 5, 1, false), span(2, 3, 3, 1, false)};
    const auto laid = collect_export_universes({bytes_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})}, spans);
    EXPECT_EQ(laid.base_universe, 3);
    EXPECT_EQ(laid.block_count, 3u);
    const Bytes& out = laid.frames[0];
    EXPECT_EQ(slice(out, 0, 6), bytes_of({7, 8, 9, 10, 11, 12}));  // universe 3: the second span
    EXPECT_EQ(slice(out, 512, 512), Bytes(512, 0));                // universe 4 is empty
    EXPECT_EQ(slice(out, 1024, 6), bytes_of({1, 2, 3, 4, 5, 6}));  // universe 5
}

TEST(UniverseLayout, ShortFramesAndOverlaps) {
    // The second span's bytes run past the frame: it is left out, the third still lands.
    const std::vector<ExportChannelSpan> spans{span(1, 3, 0, 1, false), span(2, 3, 0, 10, false),
                                               span(1, 3, 0, 2, false)};
    // The spans read source bytes 0 to 3, 3 to 9 and 9 to 12, each starting where the one before
    // ends, whether or not that one could be copied.
    const FrameLayout layout = plan_frame_layout(spans);
    // Filled with a non-zero value to show that laying out a frame also clears channels no span
    // writes; without that, a reused buffer would keep bytes of the frame before.
    Bytes out(layout.frame_bytes(), 0xEE);
    lay_out_frame(layout, bytes_of({1, 2, 3, 4, 5, 6, 7, 8}), out);
    EXPECT_EQ(slice(out, 0, 5), bytes_of({1, 2, 3, 0, 0}));  // spans 2 and 3 do not fit the 8 bytes
    lay_out_frame(layout, ramp(12), out);
    // The third span (address 2) overwrites the first one's channels 2 and 3.
    EXPECT_EQ(slice(out, 0, 4), bytes_of({1, 10, 11, 12}));
    EXPECT_EQ(slice(out, 9, 6), bytes_of({4, 5, 6, 7, 8, 9}));

    // Even without spans the result has one dark universe, numbered 0, rather than no block.
    const auto none = collect_export_universes({Bytes{}}, std::vector<ExportChannelSpan>{});
    EXPECT_EQ(none.base_universe, 0);
    EXPECT_EQ(none.block_count, 1u);
    EXPECT_EQ(none.frames.at(0), Bytes(512, 0));
}

ExportFixture fixture(LedType type, std::uint64_t leds) {
    ExportFixture f;
    f.led_type = type;
    f.led_count = leds;
    return f;
}

TEST(ColorOrder, Rewrites) {
    struct Case {
        Bytes order;
        Bytes out;
    };
    const Bytes rgb = bytes_of({10, 20, 30});
    // Each entry names the source channel for that output position. Positions past the end of a
    // short order keep their own channel, so {2, 1} gives 30, 20, 30. An index the LED does not
    // have gives 0, and an order longer than the LED makes the output longer, here four bytes from
    // three.
    const Case cases[] = {
        {{}, bytes_of({10, 20, 30})},
        {bytes_of({0, 1, 2}), bytes_of({10, 20, 30})},
        {bytes_of({1, 0, 2}), bytes_of({20, 10, 30})},
        {bytes_of({2, 1}), bytes_of({30, 20, 30})},
        {bytes_of({7, 0, 1}), bytes_of({0, 10, 20})},
        {bytes_of({2, 1, 0, 0}), bytes_of({30, 20, 10, 10})},
    };
    const std::vector<ExportFixture> fixtures{fixture(LedType::RGB, 1)};
    for (const auto& c : cases) {
        const std::vector<Bytes> orders{c.order};
        EXPECT_EQ(apply_color_order(rgb, fixtures, orders), c.out);
    }
}

TEST(ColorOrder, FixturesInTurn) {
    // Orders are paired with fixtures by index, so the fixture without LEDs still takes up one
    // order while it consumes no bytes. The RGBW LED therefore starts at byte 6.
    const std::vector<ExportFixture> fixtures{fixture(LedType::RGB, 2), fixture(LedType::RGBW, 0),
                                              fixture(LedType::RGBW, 1)};
    const Bytes frame = bytes_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(apply_color_order(frame, fixtures, std::vector<Bytes>{bytes_of({2, 1, 0}), {}, bytes_of({3, 2, 1, 0})}),
              bytes_of({3, 2, 1, 6, 5, 4, 10, 9, 8, 7}));
    // Fewer orders than fixtures: only the first fixtures are written.
    EXPECT_EQ(apply_color_order(frame, fixtures, std::vector<Bytes>{bytes_of({2, 1, 0})}),
              bytes_of({3, 2, 1, 6, 5, 4}));
    // An LED whose bytes run past the frame is left out.
    EXPECT_EQ(apply_color_order(bytes_of({1, 2, 3, 4}), fixtures, std::vector<Bytes>{{}, {}, {}}), bytes_of({1, 2, 3}));
}

TEST(UniversePadding, ShortListsGrowToTheFrameCount) {
    std::map<std::uint16_t, std::vector<DmxBlock>> universes;
    DmxBlock ones;
    ones.fill(1);
    universes[2] = std::vector<DmxBlock>(80, ones);
    universes[1] = std::vector<DmxBlock>(100, ones);
    // The result is sorted by universe number, not by the order of insertion. Universe 2 has 80
    // frames, so index 79 is its last real one and 80 to 99 are blank blocks.
    const auto padded = pad_universe_frames(universes, 100);
    ASSERT_EQ(padded.size(), 2u);
    EXPECT_EQ(padded[0].universe, 1);
    EXPECT_EQ(padded[1].universe, 2);
    ASSERT_EQ(padded[1].frames.size(), 100u);
    EXPECT_EQ(padded[1].frames[79], ones);
    EXPECT_EQ(padded[1].frames[80], DmxBlock{});
    EXPECT_EQ(padded[1].frames[99], DmxBlock{});
    EXPECT_EQ(pad_universe_frames(universes, 50)[0].frames.size(), 100u);  // longer lists stay
}

}  // namespace
}  // namespace glowmere::exports
