/*
 * Steps the render loop by hand on the test's own thread and checks what comes out: state, events,
 * preview frames, log lines and allocation counts. Commands wait in the queue until frames() runs
 * the loop, which drains them before it renders; brightness() publishes a value that the next
 * frame picks up. An assertion on their effect therefore needs a frame in between. The clock is
 * fake, so time advances by exact frame intervals and expected counts follow from arithmetic: 60
 * intervals make one second at 60 fps. Slots run a solid-colour test effect, whose optional probe
 * records renders, parameters, context and release.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "engine/render_loop.hpp"
#include "support/log_capture.hpp"
#include "support/recording_shell.hpp"
#include "test_effect.hpp"
#include "support/allocation_counter.hpp"
#include "support/render_loop_fixture.hpp"
#include "support/udp_receiver.hpp"
#include "util/log.hpp"

using namespace glowmere;
using namespace glowmere::engine;
using namespace std::chrono_literals;
using effects::LinRgba;

namespace {

// Drives the loop frame by frame on the test thread with a fake clock.
class RenderLoopTest : public glowmere::testing::RenderLoopFixture {
protected:
    // Only queues the start; the slot exists once the next frame has drained it. Pass a probe to
    // observe the effect from outside, since the instance itself moves into the command.
    void start_solid(std::string id, LinRgba colour, std::optional<FixtureIds> targets = std::nullopt,
                     std::shared_ptr<engine_test::EffectProbe> probe = nullptr) {
        send(StartEffect{std::move(id), "test", std::move(targets), engine_test::solid_effect(colour, probe), {}, {}});
    }
    // Two Art-Net universes and one TPM2.net output, all to loopback receivers.
    void apply_outputs(std::optional<CanvasLayout> layout = std::nullopt) {
        // Route order matters to the monitor tests: the Art-Net universes are indices 0 and 1, the
        // TPM2.net output is index 2. Together they cover 6 LEDs.
        send(ApplyDeviceConfig{
            glowmere::testing::three_fixture_outputs(artnet_rx.target(), tpm2_rx.target(), std::move(layout))});
    }

    glowmere::testing::UdpReceiver artnet_rx;
    glowmere::testing::UdpReceiver tpm2_rx;
};

}  // namespace

// At 0.25 the three colour values and the fifth one, white, are scaled (0.8 becomes 0.2). The
// fourth and sixth values are not light levels and must come through unchanged.
TEST(MasterBrightness, ScalesColourAndWhiteAndLimits) {
    std::vector<LinRgba> px{{1.0f, 0.5f, 0.0f, 0.7f, 0.8f, 0.3f}};
    scale_pixels_by_brightness(px, 0.25f);
    EXPECT_EQ(px[0], (LinRgba{0.25f, 0.125f, 0.0f, 0.7f, 0.2f, 0.3f}));

    std::vector<LinRgba> hot{{3.0f, 0.5f, 0, 1, 0, 0.5f}};
    scale_pixels_by_brightness(hot, 1.0f);
    EXPECT_EQ(hot[0].r, 3.0f);  // untouched at full brightness
    // Below full brightness the result is also limited to 1: 3.0 x 0.99 = 2.97 becomes 1.0.
    scale_pixels_by_brightness(hot, 0.99f);
    EXPECT_EQ(hot[0].r, 1.0f);

    EXPECT_EQ(clamp_master_brightness(-0.5f), 0.0f);
    EXPECT_EQ(clamp_master_brightness(2.0f), 1.0f);
    // NaN compares false with everything, so a plain min/max clamp could let it through; it has to
    // end up as dark.
    EXPECT_EQ(clamp_master_brightness(NAN), 0.0f);
}

// The three rates are queued commands, so one frame handles them all in order and logs a line for
// each: 0 is raised to 1, 1000 is cut to 240, 120 stays. The pacer has to follow the last one.
TEST_F(RenderLoopTest, TargetFpsAndBrightnessAreClampedAndLogged) {
    log::ScopedCapture capture;
    send(SetTargetFps{0});
    send(SetTargetFps{1000});
    send(SetTargetFps{120});
    brightness(2.0f);
    frames(1);
    brightness(0.5f);
    frames(1);
    EXPECT_EQ(loop->state().target_fps, 120u);
    EXPECT_EQ(loop->pacer().interval(), frame_interval_for(120));
    EXPECT_EQ(loop->state().master_brightness, 0.5f);
    std::vector<std::string> lines;
    for (const auto& r : capture.sink().records()) lines.push_back(r.message);
    EXPECT_EQ(lines, (std::vector<std::string>{"Render loop target FPS: 1", "Render loop target FPS: 240",
                                               "Render loop target FPS: 120", "Master brightness: 100%",
                                               "Master brightness: 50%"}));
}

TEST_F(RenderLoopTest, BrightnessIsTheLatestValueAtTheTopOfEachFrame) {
    log::ScopedCapture capture;
    // However many values come between two frames, the frame takes the
    // latest and logs it once; none of them waits in the queue.
    for (int i = 1; i <= 1000; ++i) brightness(static_cast<float>(i % 4) * 0.25f);
    // Brightness takes no place in the queue, so a flood of values cannot crowd out commands.
    EXPECT_EQ(sender.queued(), 0u);
    frames(1);
    EXPECT_EQ(loop->state().master_brightness, 0.0f);  // 1000 % 4 == 0
    frames(3);                                         // nothing new: no line
    // Logging follows the publishing of a value, not a change in it: three frames without a new
    // value add no line, a repeated 0 adds one.
    brightness(0.0f);                                  // the same value again is logged again
    frames(1);
    std::vector<std::string> lines;
    for (const auto& r : capture.sink().records()) lines.push_back(r.message);
    EXPECT_EQ(lines, (std::vector<std::string>{"Master brightness: 0%", "Master brightness: 0%"}));
}

TEST_F(RenderLoopTest, IdleFramesTickAndReportStatsButSendNothing) {
    apply_outputs();
    // Preview and monitor are switched on so that their silence below comes from the missing slot
    // and not from a disabled channel.
    send(SetPreviewChannel{1});
    send(SetDmxMonitor{0});
    const auto t0 = clock->now();
    // Three seconds' worth of frames, yet two stats events: the 180th frame starts after 179
    // intervals, about 2.98 s, just before the third would be due.
    frames(180);
    // Frames keep the 60 fps cadence.
    EXPECT_EQ(clock->now() - t0, 180 * frame_interval_for(60));
    // Counts rendered frames, not ticks, so it stands still while no slot is active.
    EXPECT_EQ(loop->state().frame_counter, 0u);
    EXPECT_TRUE(shell->frames().empty());
    EXPECT_TRUE(shell->events_named("dmx-monitor").empty());
    EXPECT_FALSE(artnet_rx.receive(20).has_value());
    auto stats = shell->events_named("render-stats");
    ASSERT_EQ(stats.size(), 2u);  // at about 1 s and 2 s
    EXPECT_EQ(stats[1].payload_json, R"({"fps":60.0,"render_ms":0.0,"target_fps":60})");
}

TEST_F(RenderLoopTest, DmxMonitorEveryFourthFrameAcrossRouteKinds) {
    apply_outputs();
    start_solid("slot-1", {1, 0, 0, 1, 0, 0.5f});
    send(SetDmxMonitor{2});
    // One event per four frames, so 8 frames give 2.
    frames(8);
    auto events = shell->events_named("dmx-monitor");
    ASSERT_EQ(events.size(), 2u);
    auto payload = nlohmann::json::parse(events[0].payload_json);
    EXPECT_EQ(payload["index"], 2);
    EXPECT_EQ(payload["total"], 3);
    EXPECT_EQ(payload["universe"]["number"], 0);
    EXPECT_EQ(payload["universe"]["target_address"], tpm2_rx.target());
    auto data = payload["universe"]["dmx_data"];
    // The TPM2.net payload is 2 x 3 = 6 bytes, but the monitor pads it to a full 512 channels;
    // index 6 is the first padding byte.
    ASSERT_EQ(data.size(), 512u);
    EXPECT_EQ(data[0], 255);  // the TPM2.net payload: two red LEDs
    EXPECT_EQ(data[1], 0);
    EXPECT_EQ(data[3], 255);
    EXPECT_EQ(data[6], 0);

    send(SetDmxMonitor{0});
    frames(4);
    payload = nlohmann::json::parse(shell->events_named("dmx-monitor").back().payload_json);
    EXPECT_EQ(payload["universe"]["number"], 1);
    EXPECT_EQ(payload["universe"]["target_address"], artnet_rx.target());

    // An index past the last route is no error: the event still comes, with the real total and a
    // null universe, so a listener can tell that its selection is gone.
    send(SetDmxMonitor{5});
    frames(4);
    EXPECT_EQ(shell->events_named("dmx-monitor").back().payload_json, R"({"index":5,"total":3,"universe":null})");
}

TEST_F(RenderLoopTest, PreviewCarriesTheTimeSinceTheSlotStarted) {
    send(SetPreviewChannel{4});
    start_solid("slot-1", {0, 0, 1, 1, 0, 0.5f});
    frames(3);
    auto sent = shell->frames();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].data.size(), 16u + 3u * 60u);  // 60 LEDs before any output configuration
    // The time is a 64-bit little-endian number of milliseconds in bytes 8 to 15 of the 16-byte
    // header. Reading from the top byte down rebuilds it: 33 is stored as 33 followed by seven
    // zeros.
    auto time_of = [](const std::vector<std::uint8_t>& f) {
        std::uint64_t t = 0;
        for (int i = 7; i >= 0; --i) t = (t << 8) | f[8 + i];
        return t;
    };
    EXPECT_EQ(time_of(sent[0].data), 0u);
    EXPECT_EQ(time_of(sent[2].data), 33u);  // two intervals of 16.67 ms, truncated
    // Pixels follow the header as three bytes each, so 16 + 2 is the blue of the first LED.
    EXPECT_EQ(sent[0].data[16 + 2], 0xFF);
}

TEST_F(RenderLoopTest, BrightnessAppliesBeforePreviewAndOutput) {
    send(SetPreviewChannel{4});
    brightness(0.5f);
    start_solid("slot-1", {1, 1, 1, 1, 0, 0.5f});
    frames(1);
    // 1.0 x 0.5 x 255 = 127.5, cut to 127; rounding up would give 128.
    EXPECT_EQ(shell->frames().at(0).data[16], 127);
}

TEST_F(RenderLoopTest, DrainHandlesEveryQueuedMessageBeforeRendering) {
    auto probe = std::make_shared<engine_test::EffectProbe>();
    start_solid("slot-1", {1, 1, 1, 1, 0, 0.5f}, std::nullopt, probe);
    // With the StartEffect before them these make 256 messages, the queue's default capacity. The
    // names differ, so 255 stored parameters and a single render show that the whole queue was
    // drained before the first picture.
    for (int i = 0; i < 255; ++i)
        send(SetParameter{"slot-1", fmt::format("p{}", i), effects::ParameterValue{std::int64_t{i}}});
    frames(1);
    EXPECT_EQ(probe->last_params.size(), 255u);
    EXPECT_EQ(probe->renders.load(), 1);
}

TEST_F(RenderLoopTest, ActiveEffectsQueryAndAbandonedRequester) {
    start_solid("slot-1", {1, 1, 1, 1, 0, 0.5f}, FixtureIds{"F1"});
    std::promise<std::vector<ActiveEffectInfo>> abandoned;
    { auto dropped = abandoned.get_future(); }
    send(GetActiveEffects{std::move(abandoned)});
    std::promise<std::vector<ActiveEffectInfo>> asked;
    auto answer = asked.get_future();
    send(GetActiveEffects{std::move(asked)});
    frames(1);
    auto infos = answer.get();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].slot_id, "slot-1");
    EXPECT_EQ(infos[0].effect_id, "test");
    EXPECT_EQ(infos[0].target_fixture_ids, (FixtureIds{"F1"}));
    EXPECT_TRUE(infos[0].parameter.empty());
}

TEST_F(RenderLoopTest, AudioSnapshotFollowsTheSource) {
    log::ScopedCapture capture;
    auto cell = std::make_shared<audio::AudioLevelsCell>();
    cell->levels.volume = 0.5f;
    auto probe = std::make_shared<engine_test::EffectProbe>();
    start_solid("slot-1", {1, 1, 1, 1, 0, 0.5f}, std::nullopt, probe);
    send(SetAudioSource{cell});
    frames(1);
    ASSERT_TRUE(probe->last_context.audio.has_value());
    EXPECT_EQ(probe->last_context.audio->volume, 0.5f);

    {
        // The loop runs on this very thread, so a frame that waited for the cell could not finish.
        // It has to skip the update, and the effect sees 0.5 again instead of 0.9.
        std::lock_guard busy(cell->mutex);  // held by the analysis: the previous snapshot stays
        cell->levels.volume = 0.9f;
        frames(1);
    }
    EXPECT_EQ(probe->last_context.audio->volume, 0.5f);

    // Removing the source must clear the snapshot too, otherwise effects would go on reacting to
    // the last level heard.
    send(SetAudioSource{nullptr});
    frames(1);
    EXPECT_FALSE(probe->last_context.audio.has_value());
    EXPECT_TRUE(capture.sink().contains("Audio source set"));
    EXPECT_TRUE(capture.sink().contains("Audio source removed"));
}

TEST_F(RenderLoopTest, ApplyDeviceConfigResizesThePixelBuffer) {
    apply_outputs();
    frames(1);
    // The buffer shrinks from the 60 LEDs used before any configuration to the 6 of these outputs;
    // count and buffer size have to change together.
    EXPECT_EQ(loop->state().led_count, 6u);
    EXPECT_EQ(loop->state().pixels.size(), 6u);
    EXPECT_EQ(loop->state().outputs->route_count(), 3u);
}

TEST_F(RenderLoopTest, ShutdownReleasesEverythingAndDropsLaterQueries) {
    auto probe = std::make_shared<engine_test::EffectProbe>();
    start_solid("slot-1", {1, 1, 1, 1, 0, 0.5f}, std::nullopt, probe);
    frames(1);
    send(Shutdown{});
    std::promise<std::vector<ActiveEffectInfo>> late;
    auto answer = late.get_future();
    // Queued behind the Shutdown, so it is never answered. Its promise is destroyed with the
    // queue, and the waiting side gets a std::future_error instead of blocking forever.
    send(GetActiveEffects{std::move(late)});
    EXPECT_FALSE(loop->run_frame());
    EXPECT_EQ(probe->released.load(), 1);
    EXPECT_THROW(answer.get(), std::future_error);
    auto outcome = try_send_render_command(sender, PlaySequence{});
    EXPECT_EQ(outcome.status, QueueSendStatus::Closed);
    EXPECT_EQ(outcome.reason(), "channel closed");
    // Running a loop that has shut down stays harmless and reports the end again.
    EXPECT_FALSE(loop->run_frame());
}

TEST_F(RenderLoopTest, TimelineQueriesAnswerWithoutASequence) {
    std::promise<PlaybackSnapshot> asked;
    auto answer = asked.get_future();
    // With no sequence loaded the seek has nothing to move: the position below is 0, not 5000.
    send(SetSequencePosition{5000});
    send(GetPlaybackSnapshot{std::move(asked)});
    frames(1);
    auto snapshot = answer.get();
    EXPECT_EQ(snapshot.sequence, nullptr);
    EXPECT_TRUE(snapshot.active_segment_ids.empty());
    EXPECT_EQ(snapshot.position_ms, 0u);
    EXPECT_EQ(snapshot.state, PlaybackState::Stopped);
}

TEST_F(RenderLoopTest, WarmFramesAllocateNothing) {
    CanvasLayout layout;
    layout.breite = 4;
    layout.hoehe = 2;
    // F1 and F3 are placed on the canvas and F2 is not, which gives the three slots below
    // different paths through the renderer.
    layout.fixtures.push_back({{"F1", 0, 2, 0, false, false, engine::MatrixStart::ObenLinks}, 2, 1, 0, 0, 0});
    layout.fixtures.push_back({{"F3", 4, 2, 0, false, false, engine::MatrixStart::ObenLinks}, 2, 1, 0, 1, 90});
    apply_outputs(layout);
    // An all-LEDs slot on the canvas, a canvas-placed target and a strip target.
    start_solid("all", {0, 0, 1, 1, 0, 0.5f}, FixtureIds{});
    start_solid("placed", {1, 0, 0, 1, 0, 0.5f}, FixtureIds{"F1"});
    start_solid("strip", {0, 1, 0, 1, 0, 0.5f}, FixtureIds{"F2"});
    brightness(0.8f);
    frames(10);
    // Makes sure that all three slots are running; a slot that failed to start would make the zero
    // count meaningless.
    ASSERT_EQ(loop->state().slots.size(), 3u);
    const long before = glowmere::testing::allocation_count();
    // 10 + 30 frames take about 0.67 s, so the first stats event at 1 s stays out of the
    // measurement.
    frames(30);  // no event falls into these frames
    EXPECT_EQ(glowmere::testing::allocation_count(), before);
}

TEST_F(RenderLoopTest, ABrightnessChangingEveryFrameAllocatesNothing) {
    // A fader (or a flood) moving the brightness every frame: the loop takes
    // the value and writes its log line without allocating.
    struct CountingSink final : log::Sink {
        int lines = 0;
        void write(log::Level, std::string_view, std::string_view) override { ++lines; }
    };
    auto sink = std::make_shared<CountingSink>();
    log::install_sink(sink, log::Level::Info, true);
    apply_outputs();
    start_solid("slot-1", {1, 1, 1, 1, 0, 0.5f});
    frames(10);
    const int lines_before = sink->lines;
    const long before = glowmere::testing::allocation_count();
    for (int i = 0; i < 30; ++i) {
        brightness(i % 2 == 0 ? 0.25f : 0.75f);
        frames(1);
    }
    // Read before the sink is removed and before the checks, whose own allocations must not count.
    const long allocations = glowmere::testing::allocation_count() - before;
    log::remove_sink();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(sink->lines - lines_before, 30);
    // The last pass has i = 29, an odd number, hence 0.75.
    EXPECT_EQ(loop->state().master_brightness, 0.75f);
}

TEST_F(RenderLoopTest, PerformanceLineOnlyWithDebugLogging) {
    auto sink = std::make_shared<log::CaptureSink>();
    log::install_sink(sink, log::Level::Debug, true);
    apply_outputs();
    start_solid("slot-1", {1, 0, 0, 1, 0, 0.5f});
    // The 61st frame starts 60 intervals after the first, which completes the second and triggers
    // the line.
    frames(61);
    log::remove_sink();
    std::vector<std::string> perf;
    for (const auto& r : sink->records())
        if (r.message.rfind("[PERF]", 0) == 0) perf.push_back(r.message);
    ASSERT_EQ(perf.size(), 1u);
    // Fake time: every step takes 0 ms; 61 frames fall into the first second.
    EXPECT_EQ(perf[0],
              "[PERF] fps=61.0/60 frame=0.00ms | render=0.00 preview=0.00 output=0.00 | leds=6 artnet_uni=2 "
              "sacn_uni=0 udp=1");
}
