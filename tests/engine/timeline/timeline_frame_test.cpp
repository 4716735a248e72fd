/*
 * Checks single timeline frames without a running render loop. A hand-built RenderLoopState is
 * either ticked through tick_sequence against a fake clock, or rendered at a fixed position
 * through render_playback_frame, and the result is read from state.pixels. Besides the pixels, the
 * tests look at heap allocation counts, captured log records and the notes that the paint effect
 * leaves in a RenderLog.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/render_loop_state.hpp"
#include "engine/render_loop_timeline.hpp"
#include "engine/timeline/timeline_frame.hpp"
#include "engine/timeline/timeline_playback.hpp"
#include "support/fake_clock.hpp"
#include "support/log_capture.hpp"
#include "support/allocation_counter.hpp"
#include "support/recording_shell.hpp"
#include "support/udp_receiver.hpp"
#include "timeline_samples.hpp"
#include "timeline_test_effects.hpp"
#include "util/log.hpp"

using namespace glowmere;
using namespace glowmere::engine;
using effects::LinRgba;

namespace {

FixtureSlice rgb_slice(std::string id, std::size_t start, std::size_t count) {
    FixtureSlice s;
    s.fixture_id = std::move(id);
    s.mapper = create_fixture_mapper(engine::LedType::RGB, 0);
    s.pixel_start = start;
    s.pixel_count = count;
    return s;
}

// A render thread's state built by hand, stepped directly.
struct DirectState {
    DirectState() {
        state.shell = std::make_shared<glowmere::testing::RecordingShell>();
        state.clock = clock;
        OutputConfig config;
        PlannedArtNetUniverse route;
        route.target = receiver.target();
        route.universe = 1;
        route.slices.push_back(rgb_slice("F1", 0, 4));
        route.slices.push_back(rgb_slice("F2", 4, 4));
        config.outputs.push_back(std::move(route));
        // The index has to be built before the next line moves config into the outputs; swapped,
        // it would be built from a moved-from config.
        state.fixtures = FixtureIndex(config);
        state.outputs->apply_config(std::move(config));
        // Has to agree with the slices above, 4 + 4 pixels, and with the size of both buffers
        // below.
        state.led_count = 8;
        state.pixels.assign(8, effects::kBlankPixel);
        state.canvas_scratch.assign(8, effects::kBlankPixel);
        state.timeline.registry = make_opaque_box<TimelineEffectRegistry>(timeline_test::paint_registry(nullptr));
    }
    glowmere::testing::UdpReceiver receiver;
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    // Declared last and so destroyed first, while the receiver and the clock it was set up with
    // still exist.
    RenderLoopState state;
};

}  // namespace

TEST(TimelineFrame, WarmStepsAllocateNothing) {
    DirectState direct;
    auto& state = direct.state;
    // A whole-canvas segment with a colour automation, a targeted one with an
    // override, and the loop crossfade (two renders per frame).
    auto canvas = timeline_test::paint("canvas", 0, 10000, {1, 0, 0, 1, 0, 0.5f}, 1);
    canvas.automations.push_back({"colour",
                                  {timeline_test::keyframe(0, LinRgba{0, 0, 0, 1, 0, 0.5f}),
                                   timeline_test::keyframe(10000, LinRgba{1, 1, 1, 1, 0, 0.5f}, Easing::EaseInOut)}});
    auto targeted = timeline_test::paint("targeted", 0, 10000, {0, 0, 1, 1, 0, 0.5f}, 0);
    targeted.target_fixture_ids = FixtureIdList{"F2"};
    targeted.blend_mode = BlendMode::Screen;
    // The 5000 ms fade-in is still running near the loop start but long over in the tail, which is
    // rendered from 8000 ms on, so the two renders of a frame take different weights.
    targeted.transition = {5000, 0, Easing::EaseIn, Easing::Linear};
    auto s = timeline_test::sequence(10000, {canvas, targeted});
    s.loop_active = true;
    s.loop_crossfade_ms = 2000;
    state.timeline.sequence = make_opaque_box<Sequence>(std::move(s));
    state.timeline.segment_overrides["targeted"].emplace("speed", 1.0);
    state.timeline.playback_state = PlaybackState::Running;

    // Warm-up: ten steps of 16 ms move the position by at most 160 ms and give each segment its
    // first render, so that one-time allocations fall before the count is taken.
    for (int i = 0; i < 10; ++i) {
        direct.clock->advance(std::chrono::milliseconds(16));
        tick_sequence(state);
    }
    // Both segments must have their cached runtime by now, otherwise the counted steps would
    // include building an effect.
    ASSERT_EQ(state.timeline.segment_cache.size(), 2u);
    ASSERT_LT(state.timeline.position_ms, 2000u);  // inside the crossfade window
    const long before = glowmere::testing::allocation_count();
    // Thirty more steps bring the total to at most 640 ms, well below 2000, so the counted frames
    // stay inside the crossfade and keep rendering twice.
    for (int i = 0; i < 30; ++i) {
        direct.clock->advance(std::chrono::milliseconds(16));
        tick_sequence(state);
    }
    EXPECT_EQ(glowmere::testing::allocation_count(), before);
    // Guards against a pass in which nothing was allocated only because nothing was drawn.
    EXPECT_NE(state.pixels[0], effects::kBlankPixel);
}

TEST(TimelineFrame, WithoutRegistryUncachedSegmentsContributeNothingQuietly) {
    DirectState direct;
    auto& state = direct.state;
    state.timeline.registry.reset();
    state.timeline.sequence = make_opaque_box<Sequence>(
        timeline_test::sequence(1000, {timeline_test::paint("a", 0, 1000, {1, 0, 0, 1, 0, 0.5f})}));
    // Installed before the render and checked for records of any level: a missing registry is no
    // error, unlike an effect that fails to instantiate.
    log::ScopedCapture capture;
    render_playback_frame(state.timeline, timeline_frame_inputs(state), state.canvas_scratch, 10, state.pixels);
    EXPECT_TRUE(capture.sink().records().empty());
    for (const auto& p : state.pixels) EXPECT_EQ(p, effects::kBlankPixel);
}

TEST(TimelineFrame, SegmentsGetTheAudioSnapshotAndTheirOwnLedCount) {
    DirectState direct;
    auto& state = direct.state;
    auto log = std::make_shared<timeline_test::RenderLog>();
    state.timeline.registry = make_opaque_box<TimelineEffectRegistry>(timeline_test::paint_registry(log));
    auto targeted = timeline_test::paint("t", 0, 1000, {0, 1, 0, 1, 0, 0.5f});
    // Both fixtures together cover 4 + 4 = 8 pixels, which is the LED count the effect must be
    // told. They are listed against pixel order, yet every pixel has to be painted.
    targeted.target_fixture_ids = FixtureIdList{"F2", "F1"};
    state.timeline.sequence = make_opaque_box<Sequence>(timeline_test::sequence(1000, {targeted}));
    state.frame_counter = 42;
    audio::AudioLevels levels;
    levels.bass = 0.5f;
    state.audio_snapshot = levels;
    // The position, 10 ms, is handed in directly, so neither the transport nor the clock takes
    // part in this frame.
    render_playback_frame(state.timeline, timeline_frame_inputs(state), state.canvas_scratch, 10, state.pixels);
    const auto notes = log->take();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].audio);
    EXPECT_EQ(notes[0].led_count, 8u);
    EXPECT_EQ(notes[0].frame, 42u);
    for (const auto& p : state.pixels) EXPECT_EQ(p, (LinRgba{0, 1, 0, 1, 0, 0.5f}));
}
