#include "export/offline_renderer.hpp"

#include <gtest/gtest.h>

#include "export/export_rig.hpp"
#include "support/log_capture.hpp"
#include "util/log.hpp"

namespace glowmere::exports {
namespace {

using namespace testing;

// 0.5 of a channel after quantising and the gamma 2.2 table: round(127.5) = 128,
// 255 × (128 / 255)^2.2 = 55.9.
constexpr std::uint8_t kHalf = 56;

Bytes rgb_leds(std::size_t n, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Bytes out;
    out.reserve(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(r);
        out.push_back(g);
        out.push_back(b);
    }
    return out;
}

TEST(OfflineRenderer, SolidColourOnTwoLeds) {
    const auto frames = render_frames({device("d", {strip("a", 2)})}, sequence(1000, {solid("s", kRed, 0, 1000)}), 30);
    ASSERT_EQ(frames.size(), 30u);
    for (const auto& f : frames) EXPECT_EQ(f, rgb_leds(2, 255, 0, 0));
}

TEST(OfflineRenderer, FramesSampleTheTimelineAtTruncatedTimes) {
    // Red until 34 ms, then green: at 30 fps frame 1 (33 ms) is red, frame 2 (66 ms) green.
    const auto frames = render_frames({device("d", {strip("a", 1)})},
                                      sequence(100, {solid("r", kRed, 0, 34), solid("g", kGreen, 34, 100)}), 30);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1], rgb_leds(1, 255, 0, 0));
    EXPECT_EQ(frames[2], rgb_leds(1, 0, 255, 0));
}

TEST(OfflineRenderer, LoopCrossfadeIsFoldedIntoTheStart) {
    auto seq = sequence(10000, {solid("r", kRed, 0, 5000), solid("b", kBlue, 5000, 10000)});
    seq.loop_active = true;
    seq.loop_crossfade_ms = 2000;
    const auto frames = render_frames({device("d", {strip("a", 1)})}, seq, 10);
    ASSERT_EQ(frames.size(), 80u);                        // 8000 ms rendered
    EXPECT_EQ(frames[0], rgb_leds(1, 0, 0, 255));         // the sequence at 8000 ms alone
    EXPECT_EQ(frames[10], rgb_leds(1, kHalf, 0, kHalf));  // 1000 ms: half way
    EXPECT_EQ(frames[20], rgb_leds(1, 255, 0, 0));        // from 2000 ms on, no tail
    EXPECT_EQ(frames[79], rgb_leds(1, 0, 0, 255));
}

TEST(OfflineRenderer, TargetsPickTheirFixtures) {
    // Two strips on the exported device, one on another device.
    const std::vector<project::Device> rig{device("d", {strip("a", 1), strip("b", 1)}), device("e", {strip("c", 1)})};
    auto own = solid("own", kRed, 0, 100, 2);
    own.target_fixture_ids = engine::FixtureIdList{"b"};
    auto elsewhere = solid("else", kGreen, 0, 100, 1);
    elsewhere.target_fixture_ids = engine::FixtureIdList{"c"};
    const auto frames = render_frames(rig, sequence(100, {own, elsewhere}), 10);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0], (Bytes{0, 0, 0, 255, 0, 0}));

    // A track's targets by id win over those by number; the segment's own win over both.
    auto seq = sequence(100, {solid("t", kBlue, 0, 100, 7)});
    seq.segments[0].track_id = "track-x";
    engine::Track by_number;
    by_number.id = "track-y";
    by_number.index = 7;
    by_number.target_fixture_ids = {"a"};
    engine::Track by_id;
    by_id.id = "track-x";
    by_id.index = 3;
    by_id.target_fixture_ids = {"b"};
    seq.tracks = {by_number, by_id};
    EXPECT_EQ(render_frames(rig, seq, 10).at(0), (Bytes{0, 0, 0, 0, 0, 255}));
    seq.segments[0].target_fixture_ids = engine::FixtureIdList{"a"};
    EXPECT_EQ(render_frames(rig, seq, 10).at(0), (Bytes{0, 0, 255, 0, 0, 0}));
}

TEST(OfflineRenderer, EffectsThatCannotBeMadeAreLoggedEveryFrameAndSkipped) {
    log::ScopedCapture capture;
    auto broken = segment("broken", "gibt-es-nicht", 0, 100, 1);
    const auto frames =
        render_frames({device("d", {strip("a", 1)})}, sequence(100, {solid("s", kGreen, 0, 100, 0), broken}), 20);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], rgb_leds(1, 0, 255, 0));
    std::size_t lines = 0;
    for (const auto& r : capture.sink().records())
        if (r.message ==
            "Offline renderer: Effect instantiation for 'broken' failed: Unbekannter Built-in-Effekt: "
            "'gibt-es-nicht'")
            ++lines;
    EXPECT_EQ(lines, 2u);
}

TEST(OfflineRenderer, EveryLedTypeGivesItsOwnChannels) {
    // Full red with full white and no temperature of its own (0.5).
    const LinRgba red_white{1, 0, 0, 1, 1, 0.5f};
    auto warm = strip("rgbcct", 1, 3, engine::LedType::RGBCCT);
    warm.color_temperature_kelvin = 2700;  // all of the white goes to the warm channel
    const std::vector<project::Device> rig{device("d", {strip("rgb", 1, 1), strip("rgbw", 1, 2, engine::LedType::RGBW),
                                                        warm, strip("cct", 1, 4, engine::LedType::CCT)})};
    const auto frames = render_frames(rig, sequence(100, {solid("s", red_white, 0, 100)}), 10);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (Bytes{255, 0, 0,          // RGB: the white has no channel
                                255, 0, 0, 255,     // RGBW
                                255, 0, 0, 255, 0,  // RGB, warm, cold
                                255, 0}));          // brightness from the white; no blue: warmest
}

TEST(OfflineRenderer, RenderingTwiceGivesTheSameBytes) {
    auto seq = sequence(2000, {segment("r", "regenbogen", 0, 2000, 1), segment("f", "feuer", 500, 1500, 0)});
    seq.segments[1].blend_mode = engine::BlendMode::Screen;
    const std::vector<project::Device> rig{device("d", {strip("a", 60), strip("b", 40, 2, engine::LedType::RGBW)})};
    const auto once = render_frames(rig, seq, 25);
    const auto again = render_frames(rig, seq, 25);
    ASSERT_EQ(once.size(), 50u);
    EXPECT_EQ(once, again);
    EXPECT_EQ(once[0].size(), 60u * 3 + 40 * 4);
}

TEST(OfflineRenderer, FramesSideBySideGiveTheBytesOfOneAfterAnother) {
    // Layers that wait together, a targeted one, a fade-in and the loop
    // crossfade (two timeline renders per frame at the start).
    auto seq = sequence(3000, {segment("r", "regenbogen", 0, 3000, 1), segment("f", "feuer", 400, 2600, 0),
                               solid("t", kGreen, 1000, 2000, 2)});
    seq.segments[1].blend_mode = engine::BlendMode::Screen;
    seq.segments[1].transition.fade_in_ms = 700;
    seq.segments[2].target_fixture_ids = engine::FixtureIdList{"b"};
    seq.loop_active = true;
    seq.loop_crossfade_ms = 500;
    const std::vector<project::Device> rig{device("d", {strip("a", 70), strip("b", 30, 2, engine::LedType::RGBW)})};
    const auto one_lane = render_frames(rig, seq, 30, 0, 1);
    ASSERT_EQ(one_lane.size(), 75u);
    for (const std::size_t lanes : {2u, 3u, 8u}) EXPECT_EQ(render_frames(rig, seq, 30, 0, lanes), one_lane) << lanes;
}

TEST(OfflineRenderer, OnlyBuiltInEffectsAreRenderedSideBySide) {
    const auto exported = export_device_of(device("d", {strip("a", 10)}));
    auto lanes_for = [&](const engine::Sequence& seq) {
        const auto plan = plan_offline_render(seq, exported.fixtures, 10);
        return OfflineRenderer(seq, builtin_registry(), {exported}, *plan, 10).frame_lanes();
    };
    auto seq = sequence(1000, {solid("s", kRed, 0, 1000)});
    EXPECT_GT(lanes_for(seq), 1u);
    // A script keeps its state from one frame to the next: it sees every frame in order.
    engine::SequenceSegment script = solid("lua", kRed, 0, 1000, 1);
    script.effect_definition.computation = effects::LuaComputation{"function render() end"};
    seq.segments.push_back(script);
    EXPECT_EQ(lanes_for(seq), 1u);
}

TEST(OfflineRenderer, CancelStopsAtTheNextFrame) {
    const auto exported = export_device_of(device("d", {strip("a", 2)}));
    const auto seq = sequence(1000, {solid("s", kRed, 0, 1000)});
    const auto plan = plan_offline_render(seq, exported.fixtures, 10);
    std::atomic<bool> cancel{false};
    OfflineRenderer renderer(seq, builtin_registry(), {exported}, *plan, 10, &cancel);
    std::vector<Bytes> out(1);
    EXPECT_TRUE(renderer.render(0, out));
    cancel = true;
    EXPECT_FALSE(renderer.render(1, out));
}

}  // namespace
}  // namespace glowmere::exports
