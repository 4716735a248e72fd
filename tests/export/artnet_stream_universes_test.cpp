/*
 * Checks which DMX universes a stream records for a set of device channel spans, and how the
 * devices' frames are combined into them. Each device gets a frame layout of its own, and the plan
 * is made over all of them together. Its sources tie a 512-byte block of a device's frame to an
 * index in the plan's ascending universe list, and the merge fills one output block per list
 * entry.
 */
#include "export/artnet_stream_universes.hpp"

#include <gtest/gtest.h>

namespace glowmere::exports {
namespace {

using Spans = std::vector<ExportChannelSpan>;

ArtnetStreamPlan plan_of(const std::vector<Spans>& devices) {
    std::vector<FrameLayout> layouts;
    for (const auto& spans : devices) layouts.push_back(plan_frame_layout(spans));
    return plan_artnet_stream(layouts, devices);
}

TEST(ArtnetStreamUniverses, StraddlingTailDoesNotMakeAUniverse) {
    // 171 RGB LEDs with channel_align: the last LED's blue lies in universe 2,
    // but no LED begins there.
    EXPECT_EQ(plan_of({{{171, 3, 1, 1, true}}}).universes, (std::vector<std::uint16_t>{1}));
    // Without alignment a universe takes 170 whole RGB LEDs (510 channels), so LED 171 begins in
    // universe 2.
    EXPECT_EQ(plan_of({{{171, 3, 1, 1, false}}}).universes, (std::vector<std::uint16_t>{1, 2}));
    EXPECT_EQ(blocks_in_use(Spans{{172, 3, 1, 1, true}}, 1), (std::vector<std::uint64_t>{0, 1}));
}

TEST(ArtnetStreamUniverses, GapsAreNotRecorded) {
    const auto plan = plan_of({{{2, 3, 5, 1, false}, {2, 3, 3, 1, false}}});
    EXPECT_EQ(plan.universes, (std::vector<std::uint16_t>{3, 5}));
    ASSERT_EQ(plan.sources.size(), 2u);
    EXPECT_EQ(plan.sources[0].block, 0u);
    EXPECT_EQ(plan.sources[0].universe, 0u);
    // Blocks count from the lowest universe, 3, so universe 5 is block 5 - 3 = 2, yet entry 1 of
    // the list because 4 is left out.
    EXPECT_EQ(plan.sources[1].block, 2u);
    EXPECT_EQ(plan.sources[1].universe, 1u);
}

TEST(ArtnetStreamUniverses, DevicesOnTheSameUniverseAreMergedByOr) {
    const std::vector<Spans> devices{{{2, 3, 4, 1, false}}, {{1, 3, 2, 1, false}, {1, 3, 4, 2, false}}};
    const auto plan = plan_of(devices);
    EXPECT_EQ(plan.universes, (std::vector<std::uint16_t>{2, 4}));

    // Device 0: base 4, one block. Device 1: base 2, blocks for universes 2, 3, 4.
    std::vector<std::uint8_t> first(512, 0), second(3 * 512, 0);
    first[0] = 0x0F;
    first[1] = 0x01;
    second[0] = 0x77;         // universe 2
    second[512 + 5] = 0x55;   // universe 3: no LED begins there, not recorded
    second[1024 + 1] = 0xF0;  // universe 4, channel 2
    const std::vector<std::vector<std::uint8_t>> frames{first, second};
    std::vector<DmxBlock> out(plan.universes.size());
    out[0].fill(0xFF);  // stale contents are cleared
    merge_artnet_frame(plan, frames, out);
    EXPECT_EQ(out[0][0], 0x77);
    EXPECT_EQ(out[0][1], 0x00);
    EXPECT_EQ(out[1][0], 0x0F);
    // 0x01 from device 0 | 0xF0 from device 1.
    EXPECT_EQ(out[1][1], 0xF1);
}

TEST(ArtnetStreamUniverses, NoLedsNoUniverses) {
    EXPECT_TRUE(plan_of({{{0, 3, 1, 1, false}}}).universes.empty());
    EXPECT_TRUE(plan_of({}).universes.empty());
}

}  // namespace
}  // namespace glowmere::exports
