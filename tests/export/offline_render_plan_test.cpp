/*
 * Checks the plan made before an offline render: frame count, sample times, sizes of a frame, and
 * refused input. Two builders make fixtures and sequences for plan_offline_render, and
 * offline_frame_time then reads the times from the finished plan.
 */
#include "export/offline_render_plan.hpp"

#include <gtest/gtest.h>

namespace glowmere::exports {
namespace {

ExportFixture fixture(LedType type, std::uint64_t leds, std::uint64_t offset) {
    ExportFixture f;
    f.led_type = type;
    f.led_count = leds;
    f.pixel_offset = offset;
    return f;
}

engine::Sequence sequence(std::uint64_t duration, bool loop = false, std::uint64_t crossfade = 0) {
    engine::Sequence s;
    s.duration_ms = duration;
    s.loop_active = loop;
    s.loop_crossfade_ms = crossfade;
    return s;
}

const std::vector<ExportFixture> kTwoLeds{fixture(LedType::RGB, 2, 0)};

TEST(OfflineRenderPlan, FrameCountsAndTimes) {
    struct Case {
        std::uint64_t duration;
        std::uint32_t fps;
        std::uint64_t frames;
    };
    // The count is duration × fps / 1000 rounded up: 1001 ms at 30 fps is 30.03 and gives 31
    // frames, and 1 ms at 1 fps still gives one.
    const Case cases[] = {{1000, 30, 30}, {1001, 30, 31}, {10000, 24, 240}, {1, 1, 1}, {1000, 1, 1}, {1001, 1, 2}};
    for (const auto& c : cases) {
        const auto plan = plan_offline_render(sequence(c.duration), kTwoLeds, c.fps);
        ASSERT_TRUE(plan.ok()) << c.duration;
        EXPECT_EQ(plan->frame_count, c.frames) << c.duration << " @" << c.fps;
        EXPECT_EQ(plan->duration_ms, c.duration);
    }
    const auto plan = plan_offline_render(sequence(1000), kTwoLeds, 30);
    // Times are cut, not rounded: frame 2 falls at 66.67 ms and gives 66, frame 29 at 966.67 ms
    // and gives 966.
    const std::uint64_t times[] = {0, 33, 66, 100, 133};
    for (std::uint64_t i = 0; i < 5; ++i) EXPECT_EQ(offline_frame_time(*plan, i), times[i]) << i;
    EXPECT_EQ(offline_frame_time(*plan, 29), 966u);
}

TEST(OfflineRenderPlan, LoopCrossfadeIsFoldedIntoTheStart) {
    const auto folded = plan_offline_render(sequence(10000, true, 2000), kTwoLeds, 30);
    ASSERT_TRUE(folded.ok());
    EXPECT_TRUE(folded->crossfade);
    // 10000 ms less the 2000 ms crossfade; the frames are counted from this shorter length, 8 s ×
    // 30 = 240.
    EXPECT_EQ(folded->duration_ms, 8000u);
    EXPECT_EQ(folded->frame_count, 240u);
    EXPECT_EQ(folded->crossfade_ms, 2000u);

    // Crossfade as long as the sequence, none, or the loop off: the full duration.
    for (const auto& s : {sequence(10000, true, 10000), sequence(10000, true, 12000), sequence(10000, true, 0),
                          sequence(10000, false, 2000)}) {
        const auto plan = plan_offline_render(s, kTwoLeds, 30);
        ASSERT_TRUE(plan.ok());
        EXPECT_FALSE(plan->crossfade);
        EXPECT_EQ(plan->duration_ms, 10000u);
    }
}

TEST(OfflineRenderPlan, SizesOfTheFrame) {
    const std::vector<ExportFixture> fixtures{fixture(LedType::RGB, 10, 0), fixture(LedType::RGBW, 5, 10),
                                              fixture(LedType::RGBCCT, 2, 3), fixture(LedType::CCT, 4, 15)};
    const auto plan = plan_offline_render(sequence(100), fixtures, 10);
    ASSERT_TRUE(plan.ok());
    // Bytes per LED follow the type: RGB 3, RGBW 4, RGBCCT 5, CCT 2.
    EXPECT_EQ(plan->bytes_per_frame, 30u + 20 + 10 + 8);
    EXPECT_EQ(plan->total_leds, 21u);
    // The buffer reaches the highest offset + count, here 15 + 4. The RGBCCT pixels 3 and 4 lie
    // inside the first fixture's range, so they add to total_leds but not to the buffer.
    EXPECT_EQ(plan->buffer_leds, 19u);
}

TEST(OfflineRenderPlan, Refusals) {
    const std::vector<ExportFixture> no_leds{fixture(LedType::RGB, 0, 0), fixture(LedType::RGBW, 0, 0)};
    // The LED check comes first, however long the sequence.
    for (const auto& fixtures : {std::vector<ExportFixture>{}, no_leds}) {
        // Duration 0 is refused as well, so the message shows which check wins.
        const auto plan = plan_offline_render(sequence(0), fixtures, 30);
        ASSERT_FALSE(plan.ok());
        EXPECT_EQ(plan.error(), "No LEDs configured");
    }
    const auto empty = plan_offline_render(sequence(0), kTwoLeds, 30);
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error(), "Sequence has duration of 0");
}

}  // namespace
}  // namespace glowmere::exports
