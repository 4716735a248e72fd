/*
 * Runs the timeline through the render loop's command queue: tests send commands, run frames on
 * the test thread with a fake clock, then compare timeline state, pixels and emitted events.
 * Commands sent before a frame take effect in that frame, in the order sent, ahead of the playback
 * step and the render. The paint effect fills its pixels with one colour, so a pixel comparison
 * shows which segments were active and how they were blended. A shared RenderLog counts effect
 * instances and notes each render call. The last test calls the transport functions directly on a
 * bare TimelineState.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "effects/instantiate_effect.hpp"
#include "engine/render_loop.hpp"
#include "engine/timeline/sequence_edit.hpp"
#include "engine/timeline/timeline_playback.hpp"
#include "support/fake_clock.hpp"
#include "support/log_capture.hpp"
#include "support/recording_shell.hpp"
#include "support/render_loop_fixture.hpp"
#include "support/udp_receiver.hpp"
#include "timeline_samples.hpp"
#include "timeline_test_effects.hpp"
#include "util/log.hpp"

using namespace glowmere;
using namespace glowmere::engine;
using namespace std::chrono_literals;
using effects::LinRgba;
using timeline_test::paint;

namespace {

constexpr LinRgba kRed{1, 0, 0, 1, 0, 0.5f};
constexpr LinRgba kGreen{0, 1, 0, 1, 0, 0.5f};
constexpr LinRgba kBlue{0, 0, 1, 1, 0, 0.5f};
const LinRgba kBlank = effects::kBlankPixel;

// Drives the render loop frame by frame on the test thread with a fake clock.
class TimelinePlaybackTest : public glowmere::testing::RenderLoopFixture {
protected:
    // Each load builds a new registry, but all of them write to the fixture's one log, so instance
    // counts and notes add up across loads within a test.
    void load(Sequence sequence) {
        send(SetSequence{make_opaque_box<Sequence>(std::move(sequence)),
                         make_opaque_box<TimelineEffectRegistry>(timeline_test::paint_registry(log))});
    }
    void start_slot(std::string id, std::optional<FixtureIds> targets = std::nullopt) {
        // A null log keeps the live slot's effect out of the instance count and render notes that
        // tests read for segments.
        auto registry = timeline_test::paint_registry(nullptr);
        auto instance = effects::instantiate_effect(registry.effects, timeline_test::paint_definition());
        // A failed ASSERT leaves only this helper, not the calling test, which would carry on
        // without the slot.
        ASSERT_TRUE(instance.ok());
        send(StartEffect{std::move(id), "paint", std::move(targets), std::move(instance).value(), {}, {}});
    }
    // F1 on pixels 0-1 and F2 on 2-3 (Art-Net), F3 on 4-5 (TPM2.net): 6 LEDs.
    void apply_outputs() {
        send(ApplyDeviceConfig{glowmere::testing::three_fixture_outputs(receiver.target(), receiver.target())});
    }
    // Runs frames until the clock reads `at` at the next frame's start.
    void frame_at(platform::TimePoint at) {
        // The clock never goes back: if it already stands at or past the target, the frame simply
        // runs at the current time.
        if (clock->now() < at) clock->advance(at - clock->now());
        frames(1);
    }

    const TimelineState& tl() const { return loop->state().timeline; }
    const std::vector<LinRgba>& pixels() const { return loop->state().pixels; }
    std::vector<std::string> events(std::string_view name) const {
        std::vector<std::string> out;
        for (const auto& e : shell->events_named(name)) out.push_back(e.payload_json);
        return out;
    }
    std::string last_state() const {
        const auto all = events("sequence-state");
        // An empty string stands for no event so far, and cannot equal any output of state_json.
        return all.empty() ? "" : all.back();
    }
    PlaybackSnapshot snapshot() {
        std::promise<PlaybackSnapshot> promise;
        auto future = promise.get_future();
        send(GetPlaybackSnapshot{std::move(promise)});
        // The frame has to run before the future is read. The loop answers on this same thread, so
        // calling get() first would block forever.
        frames(1);
        return future.get();
    }

    std::shared_ptr<timeline_test::RenderLog> log = std::make_shared<timeline_test::RenderLog>();
    glowmere::testing::UdpReceiver receiver;
};

// Builds the exact payload text, so field order and spacing count. The ids argument is pasted in
// as it stands and must already be quoted and comma-separated, as in "b","a"; nothing is escaped.
std::string state_json(std::uint64_t position, std::uint64_t duration, std::string_view state, std::string_view ids,
                       bool loop_active, std::string_view id = "seq") {
    return "{\"position_ms\":" + std::to_string(position) + ",\"duration_ms\":" + std::to_string(duration) +
           ",\"state\":\"" + std::string(state) + "\",\"active_segment_ids\":[" + std::string(ids) +
           "],\"loop_active\":" + (loop_active ? "true" : "false") + ",\"sequence_id\":\"" + std::string(id) + "\"}";
}

bool all_pixels(const std::vector<LinRgba>& px, const LinRgba& colour) {
    // True for an empty vector as well, so it proves nothing about the canvas size; a test that
    // depends on the size has to check it separately.
    return std::all_of(px.begin(), px.end(), [&](const LinRgba& p) { return p == colour; });
}

}  // namespace

TEST_F(TimelinePlaybackTest, SequenceStateEveryFrameWhileLoaded) {
    frames(2);
    EXPECT_TRUE(events("sequence-state").empty());
    load(timeline_test::sequence(10000, {paint("low", 0, 5000, kRed, 0), paint("high", 0, 5000, kBlue, 3)}));
    frames(3);
    const auto all = events("sequence-state");
    ASSERT_EQ(all.size(), 3u);
    // Active ids are listed from the highest track down, so "high" on track 3 comes before "low"
    // on track 0, whatever their order in the sequence.
    for (const auto& payload : all) EXPECT_EQ(payload, state_json(0, 10000, "Stopped", R"("high","low")", false));
    // Stopped without seek or preview: the timeline frame stays cleared.
    EXPECT_TRUE(all_pixels(pixels(), kBlank));
    // A cleared frame does not even instantiate the effects of active segments.
    EXPECT_EQ(log->instances, 0);
}

TEST_F(TimelinePlaybackTest, PlayingStopsAtExactlyTheEndWithABlankFrame) {
    load(timeline_test::sequence(10000, {paint("all", 0, 10000, kRed)}));
    send(SetSequencePosition{9990});
    send(PlaySequence{});
    frames(1);
    EXPECT_EQ(tl().playback_state, PlaybackState::Running);
    // The first frame after play shows the start position itself, because no time has passed since
    // the play command was handled.
    EXPECT_EQ(tl().position_ms, 9990u);
    EXPECT_TRUE(all_pixels(pixels(), kRed));
    EXPECT_EQ(last_state(), state_json(9990, 10000, "Running", R"("all")", false));

    frames(1);  // 16 ms later: past the end
    // 9990 + 16 = 10006 is cut back to the duration, so the final position is exact whatever the
    // frame timing.
    EXPECT_EQ(tl().position_ms, 10000u);
    EXPECT_EQ(tl().playback_state, PlaybackState::Stopped);
    EXPECT_FALSE(tl().playback_clock.has_value());
    EXPECT_TRUE(all_pixels(pixels(), kBlank));
    // The segment ends at 10000 and is no longer listed at 10000: a segment's end is exclusive.
    EXPECT_EQ(last_state(), state_json(10000, 10000, "Stopped", "", false));

    // Playing again stops again at the next step.
    send(PlaySequence{});
    frames(1);
    EXPECT_EQ(tl().playback_state, PlaybackState::Stopped);
    // Play does not rewind. The position is still at the end, so the step in the same frame stops
    // playback again.
    EXPECT_EQ(tl().position_ms, 10000u);
}

TEST_F(TimelinePlaybackTest, LoopWrapsAndFadesTheTailIntoTheStart) {
    auto s = timeline_test::sequence(10000, {paint("start", 0, 1000, kRed), paint("tail", 8000, 10000, kBlue)});
    s.loop_active = true;
    s.loop_crossfade_ms = 2000;
    load(std::move(s));
    send(SetSequencePosition{7000});
    send(PlaySequence{});
    const auto t0 = clock->now();
    frames(1);
    EXPECT_EQ(tl().position_ms, 7000u);
    // At 7000 neither segment is active: "start" ended at 1000 and "tail" begins at 8000.
    EXPECT_TRUE(all_pixels(pixels(), kBlank));

    // The step that lands on 8150 wraps to 150: the tail at 8150 and the start
    // at 150 mixed with k = 150 / 2000 = 0.075.
    frame_at(t0 + 1150ms);
    EXPECT_EQ(tl().position_ms, 150u);
    const float k = 0.075f;
    // The mix runs from the tail's blue to the start's red: red 0.075, blue 1 - 0.075 = 0.925.
    // Channels on which both colours agree stay as they are.
    const LinRgba mixed{0.0f + (1.0f - 0.0f) * k, 0.0f, 1.0f + (0.0f - 1.0f) * k, 1.0f, 0.0f, 0.5f};
    EXPECT_TRUE(all_pixels(pixels(), mixed)) << pixels()[0].r << " " << pixels()[0].b;
    // Only segments at the wrapped position 150 are reported; the tail is drawn but not listed as
    // active.
    EXPECT_EQ(last_state(), state_json(150, 10000, "Running", R"("start")", true));

    // At t = C the start shows alone.
    frame_at(t0 + 1150ms + 1850ms);
    // 3000 ms after play the unwrapped position is 7000 + 3000 = 10000, and one loop pass is 10000
    // - 2000 = 8000 long, which leaves 2000. "start" is over by then, so the canvas is blank.
    EXPECT_EQ(tl().position_ms, 2000u);
    EXPECT_TRUE(all_pixels(pixels(), kBlank));
}

TEST_F(TimelinePlaybackTest, CrossfadeNotBelowTheDurationIsIgnored) {
    auto s = timeline_test::sequence(10000, {paint("all", 0, 10000, kRed)});
    s.loop_active = true;
    load(std::move(s));
    // Were it honoured, a crossfade as long as the sequence would leave a loop pass of 10000 -
    // 10000 = 0 ms.
    send(SetSequenceCrossfade{10000});  // stored unchecked
    send(SetSequencePosition{9990});
    send(PlaySequence{});
    const auto t0 = clock->now();
    frames(1);
    EXPECT_EQ(tl().sequence->loop_crossfade_ms, 10000u);
    // The previous frame has already moved the clock a little more than 16 ms, so nothing is added
    // here. The position counts whole milliseconds: 9990 + 16 = 10006, which wraps to 6.
    frame_at(t0 + 16ms);
    EXPECT_EQ(tl().position_ms, 6u);  // wrapped at the duration
    EXPECT_TRUE(all_pixels(pixels(), kRed));

    send(SetSequenceCrossfade{0});
    send(SetSequenceLoop{false});
    frames(1);
    EXPECT_EQ(tl().sequence->loop_crossfade_ms, 0u);
    EXPECT_FALSE(tl().sequence->loop_active);
}

TEST_F(TimelinePlaybackTest, SixtyStepsAtSixtyFramesAdvanceOneSecond) {
    load(timeline_test::sequence(100000));
    send(PlaySequence{});
    frames(1);
    const auto start = tl().position_ms;
    frames(60);
    // The fraction of a millisecond in each frame must carry over; cutting every step down to 16
    // ms would end at 60 * 16 = 960.
    EXPECT_EQ(tl().position_ms - start, 1000u);
}

TEST_F(TimelinePlaybackTest, PreviewOverrideFreezesWhatIsShownWithoutStoppingTheTransport) {
    // "late" runs past the 2000 ms duration on purpose: an override of 3000 is shown at min(3000,
    // 2000) = 2000, and only a segment still active there makes that visible.
    auto s = timeline_test::sequence(2000, {paint("late", 1990, 2500, kGreen), paint("early", 0, 500, kRed)});
    s.loop_active = true;
    s.loop_crossfade_ms = 1000;
    load(std::move(s));
    send(PlaySequence{});
    frames(1);
    const auto t0 = clock->now();
    send(SetPreviewOverride{3000});
    frames(5);
    // Shown at the smaller of override and duration; the position stands.
    EXPECT_TRUE(all_pixels(pixels(), kGreen));
    EXPECT_EQ(tl().position_ms, 0u);  // the override set in the next frame, before any advance
    // State events keep describing the transport at 0, not the override, hence "early" although
    // green is on screen.
    EXPECT_EQ(last_state(), state_json(0, 2000, "Running", R"("early")", true));

    // No crossfade is mixed in while an override stands.
    send(SetPreviewOverride{100});
    frames(1);
    // 100 ms lies inside the 1000 ms crossfade. Mixing in the tail at 1100, where no segment is
    // active, would have dimmed the red to a tenth.
    EXPECT_TRUE(all_pixels(pixels(), kRed));

    // Removed: the position jumps by the time that passed, wrapping with the loop.
    send(SetPreviewOverride{std::nullopt});
    frame_at(t0 + 1500ms);
    // 1516 ms since play; the loop wraps at 2000 - 1000 ms of crossfade.
    EXPECT_EQ(tl().position_ms, 516u);
}

TEST_F(TimelinePlaybackTest, SeekWhileStoppedShowsThatFrameUntilStop) {
    load(timeline_test::sequence(10000, {paint("mid", 4000, 6000, kRed)}));
    send(SetSequencePosition{5000});
    frames(3);
    EXPECT_TRUE(tl().seek);
    // The stopped timeline is drawn only because the seek flag is set; it persists over several
    // frames without further commands.
    EXPECT_TRUE(all_pixels(pixels(), kRed));
    EXPECT_EQ(last_state(), state_json(5000, 10000, "Stopped", R"("mid")", false));
    send(SetSequencePosition{99999});  // past the end: clamped
    frames(1);
    EXPECT_EQ(tl().position_ms, 10000u);
    send(SetSequencePosition{5000});
    // Both commands land in one frame and the later one wins: stop puts the position back to 0 and
    // clears the seek flag, so the 5000 is never shown.
    send(StopSequence{});
    frames(1);
    EXPECT_EQ(tl().position_ms, 0u);
    EXPECT_FALSE(tl().seek);
    EXPECT_TRUE(all_pixels(pixels(), kBlank));
}

TEST_F(TimelinePlaybackTest, WithoutSequenceSeekAndPauseStillAct) {
    send(SetSequencePosition{5000});
    send(PauseSequence{});
    send(PlaySequence{});  // ignored without a sequence
    send(SetSequenceLoop{true});
    frames(1);
    // With no sequence loaded the requested 5000 is not kept for later; the position is 0, while
    // the seek flag is set all the same.
    EXPECT_EQ(tl().position_ms, 0u);
    EXPECT_TRUE(tl().seek);
    EXPECT_EQ(tl().playback_state, PlaybackState::Paused);
    // A sequence loaded afterwards shows its frame at the position at once.
    load(timeline_test::sequence(1000, {paint("a", 0, 1000, kRed)}));
    frames(1);
    EXPECT_TRUE(all_pixels(pixels(), kRed));
    // The loop command sent before the load had no sequence to act on and is not applied to the
    // one loaded later.
    EXPECT_FALSE(tl().sequence->loop_active);
}

TEST_F(TimelinePlaybackTest, LiveSlotsYieldToTheTimeline) {
    start_slot("slot-0");
    start_slot("slot-1", FixtureIds{"F1"});  // replaces slot-0 without an event
    start_slot("slot-2", FixtureIds{"F2"});
    frames(1);
    EXPECT_TRUE(events("effekt-gestoppt").empty());
    // SetSequence stops every slot with one event each.
    load(timeline_test::sequence(10000, {paint("a", 0, 10000, kRed)}));
    frames(1);
    auto stopped = events("effekt-gestoppt");
    // The order in which the slots are stopped is not part of the check, so the events are sorted
    // before comparing.
    std::sort(stopped.begin(), stopped.end());
    EXPECT_EQ(stopped, (std::vector<std::string>{R"({"slot_id":"slot-1"})", R"({"slot_id":"slot-2"})"}));
    EXPECT_TRUE(loop->state().slots.empty());

    start_slot("slot-3");
    send(PlaySequence{});
    frames(1);
    EXPECT_EQ(events("effekt-gestoppt").back(), R"({"slot_id":"slot-3"})");
    EXPECT_TRUE(all_pixels(pixels(), kRed));

    // A live effect start stops playback, keeps the position, empties the cache.
    frames(10);
    // Commands are handled before the step, so the position read here is the one at which the live
    // effect stops playback, with no further advance.
    const auto position = tl().position_ms;
    start_slot("slot-4");
    frames(1);
    EXPECT_EQ(tl().playback_state, PlaybackState::Stopped);
    EXPECT_EQ(tl().position_ms, position);
    EXPECT_TRUE(tl().segment_cache.empty());
    // White is what the paint effect shows here when the slot is started without parameters of its
    // own, which sets it apart from the segment's red.
    EXPECT_TRUE(all_pixels(pixels(), LinRgba{1, 1, 1, 1, 0, 0.5f}));  // the slot renders
    // A seek takes the output back from the live slot, just as loading and playing do.
    send(SetSequencePosition{100});
    frames(1);
    EXPECT_EQ(events("effekt-gestoppt").back(), R"({"slot_id":"slot-4"})");
    // One event each for slots 1 to 4; slot-0, replaced by slot-1, never produced one.
    EXPECT_EQ(events("effekt-gestoppt").size(), 4u);
}

TEST_F(TimelinePlaybackTest, SetSequenceWhileRunningKeepsRunningWithThePositionClamped) {
    load(timeline_test::sequence(10000));
    send(SetSequencePosition{8000});
    send(PlaySequence{});
    // The loaded sequence has no segment "a" yet. The override is stored anyway, and the next
    // load, which does have an "a", must show red instead of green.
    send(SetSegmentParameter{"a", "colour", kGreen});
    frames(1);
    load(timeline_test::sequence(9000, {paint("a", 0, 9000, kRed)}));
    frames(1);
    EXPECT_EQ(tl().playback_state, PlaybackState::Running);
    EXPECT_EQ(tl().position_ms, 8016u);
    EXPECT_TRUE(tl().segment_overrides.empty());  // discarded with the old sequence
    EXPECT_TRUE(all_pixels(pixels(), kRed));
    // Clamped to the shorter sequence's end, where the same step stops.
    load(timeline_test::sequence(5000, {paint("a", 0, 5000, kRed)}));
    frames(1);
    EXPECT_EQ(tl().position_ms, 5000u);
    EXPECT_EQ(tl().playback_state, PlaybackState::Stopped);
    EXPECT_TRUE(all_pixels(pixels(), kBlank));
}

TEST_F(TimelinePlaybackTest, TargetsFollowSegmentThenTrackIdThenTrackIndex) {
    apply_outputs();
    // Targets are looked up in the order own list, track with the given id, track with the given
    // index, and finally the whole canvas. An empty list passes on to the next step, but a list
    // naming only unknown fixtures counts as a choice and leaves the segment dark.
    struct Case {
        const char* name;
        std::optional<FixtureIdList> own;
        std::optional<std::string> track_id;
        std::uint32_t track;
        std::vector<bool> lit;  // per pixel
    };
    const std::vector<Case> cases = {
        {"own targets win over the track's", FixtureIdList{"F3"}, std::nullopt, 0, {0, 0, 0, 0, 1, 1}},
        {"unknown own targets render nothing", FixtureIdList{"nope"}, std::nullopt, 0, {0, 0, 0, 0, 0, 0}},
        {"empty own list falls through", FixtureIdList{}, std::nullopt, 0, {1, 1, 0, 0, 0, 0}},
        {"track id without fixtures: the index", std::nullopt, "t1", 2, {0, 0, 1, 1, 0, 0}},
        {"track id before index", std::nullopt, "t2", 0, {0, 0, 1, 1, 0, 0}},
        {"unknown track id: the index", std::nullopt, "zz", 0, {1, 1, 0, 0, 0, 0}},
        {"later duplicate id wins", std::nullopt, "dup", 1, {0, 0, 0, 0, 1, 1}},
        {"no fixtures anywhere: whole canvas", std::nullopt, "t1", 1, {1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        auto seg = paint("s", 0, 1000, kRed, c.track);
        seg.target_fixture_ids = c.own;
        seg.track_id = c.track_id;
        auto s = timeline_test::sequence(1000, {seg});
        // Ids and indexes resolve differently: "t1" has no fixtures, so a segment with that id and
        // track 2 ends up on F2. The two "dup" tracks share an id, and the later one, on F3, is
        // used.
        s.tracks = {timeline_test::track("t0", 0, {"F1"}), timeline_test::track("t1", 1),
                    timeline_test::track("t2", 2, {"F2"}), timeline_test::track("dup", 7, {"F1"}),
                    timeline_test::track("dup", 8, {"F3"})};
        s.tracks[0].mute = true;  // editor flags change nothing
        s.tracks[2].solo = true;
        load(std::move(s));
        // The timeline is stopped, so a seek is needed to have anything drawn, even though the
        // position is already 0.
        send(SetSequencePosition{0});
        frames(1);
        // Fatal on purpose, since the loop below indexes six pixels.
        ASSERT_EQ(pixels().size(), 6u);
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(pixels()[i], c.lit[i] ? kRed : kBlank) << c.name << " pixel " << i;
    }
}

TEST_F(TimelinePlaybackTest, LayersBlendFromTheHighestTrackDown) {
    auto bottom = paint("bottom", 0, 1000, kRed, 1);
    auto top = paint("top", 0, 1000, kBlue, 0);
    // Additive at opacity 0.5 adds 0.5 * 1 to blue and leaves the red below untouched, giving red
    // 1 and blue 0.5.
    top.blend_mode = BlendMode::Additive;
    top.opacity = 0.5;
    auto hidden = paint("fading", 0, 1000, kGreen, 2);
    hidden.transition = {1000, 0, Easing::Linear, Easing::Linear};  // weight 0 at 0: still rendered
    load(timeline_test::sequence(1000, {top, bottom, hidden}));
    send(SetSequencePosition{0});
    frames(1);
    // Green at weight 0 leaves black; red replaces it; blue adds at half weight.
    const LinRgba expected{1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.5f};
    EXPECT_TRUE(all_pixels(pixels(), expected)) << pixels()[0].r << " " << pixels()[0].b;
    // Three render notes: the segment at weight 0 is rendered too, although it changes no pixel.
    EXPECT_EQ(log->take().size(), 3u);
}

TEST_F(TimelinePlaybackTest, SegmentTimeRunsFromItsStartAndLoops) {
    // 13500 is 3500 ms into both segments. With a 2000 ms loop that becomes 3500 mod 2000 = 1500
    // ms; without one it stays at 3500. Effects receive the time in seconds.
    auto looped = paint("looped", 10000, 20000, kRed);
    looped.loop_dauer_ms = 2000;
    auto plain = paint("plain", 10000, 20000, kRed, 1);
    plain.loop_dauer_ms = 0;  // 0 is no loop
    load(timeline_test::sequence(20000, {looped, plain}));
    send(SetSequencePosition{13500});
    frames(1);
    auto notes = log->take();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_DOUBLE_EQ(notes[0].time, 3.5);  // plain (track 1) lies below and renders first
    EXPECT_DOUBLE_EQ(notes[1].time, 1.5);
    EXPECT_EQ(notes[1].delta, 0.016666666666666666);
    // No device configuration was applied, so the segments get the fixture's whole canvas of 60
    // LEDs.
    EXPECT_EQ(notes[1].led_count, 60u);
}

TEST_F(TimelinePlaybackTest, AFailingSegmentLogsEveryFrameAndTheRestRenders) {
    // The broken segment sits on track 0, above "ok", so a blue canvas shows that it neither
    // covers nor clears the layer below.
    auto broken = paint("broken", 0, 1000, kRed, 0);
    broken.effect_definition = timeline_test::builtin_definition("nope");
    log::ScopedCapture capture;
    load(timeline_test::sequence(1000, {paint("ok", 0, 1000, kBlue, 1), broken}));
    send(SetSequencePosition{10});
    frames(3);
    std::vector<std::string> errors;
    for (const auto& r : capture.sink().records())
        if (r.level == log::Level::Error) errors.push_back(r.message);
    // One error for each of the three frames: a failed instantiation is not remembered but tried
    // again on the next frame.
    EXPECT_EQ(errors,
              std::vector<std::string>(3, "Failed to instantiate segment effect: Unbekannter Built-in-Effekt: 'nope'"));
    EXPECT_TRUE(all_pixels(pixels(), kBlue));
}

TEST_F(TimelinePlaybackTest, SegmentEffectsAreCachedUntilStop) {
    load(timeline_test::sequence(10000, {paint("a", 0, 10000, kRed)}));
    send(PlaySequence{});
    frames(5);
    send(PauseSequence{});
    frames(2);
    send(SetSequencePosition{500});
    frames(1);
    // Play, pause and seek all go on using the instance created for the first rendered frame.
    EXPECT_EQ(log->instances, 1);
    send(StopSequence{});
    // Stop clears the seek flag, so without this second seek nothing would be drawn and no new
    // instance created.
    send(SetSequencePosition{500});
    frames(1);
    EXPECT_EQ(log->instances, 2);
}

TEST_F(TimelinePlaybackTest, OverridesWinUntilTheNextLoad) {
    auto s = timeline_test::sequence(10000, {paint("a", 0, 10000, kRed)});
    // Three sources set the same parameter here: static red, automated blue and later an
    // overriding green. The colour on screen therefore tells which one won.
    s.segments[0].automations.push_back({"colour", {timeline_test::keyframe(0, kBlue)}});
    load(std::move(s));
    send(SetSequencePosition{100});
    frames(1);
    EXPECT_TRUE(all_pixels(pixels(), kBlue));  // the automation beats the static value
    send(SetSegmentParameter{"a", "colour", kGreen});
    send(SetSegmentParameter{"ghost", "colour", kRed});  // unknown id: stored, no effect
    frames(1);
    EXPECT_TRUE(all_pixels(pixels(), kGreen));
    // Edits keep the overrides.
    std::promise<SequenceEditReply> reply;
    // The reply's future is never taken, so this test does not look at the result of the edit,
    // only at what happens to the overrides.
    send(EditSequence{make_opaque_box<SequenceEdit>(SetSegmentTransition{"a", {}, {}, {}, {}}), std::move(reply)});
    frames(1);
    EXPECT_TRUE(all_pixels(pixels(), kGreen));
    // Two entries, one for "a" and one for "ghost": an id without a segment is kept as well.
    EXPECT_EQ(tl().segment_overrides.size(), 2u);
}

TEST_F(TimelinePlaybackTest, SnapshotCopiesTheSequenceAndTheActiveIds) {
    send(SetSequencePosition{700});
    auto empty = snapshot();
    EXPECT_FALSE(empty.sequence);
    EXPECT_TRUE(empty.active_segment_ids.empty());
    EXPECT_EQ(empty.position_ms, 0u);
    EXPECT_EQ(empty.state, PlaybackState::Stopped);

    auto s = timeline_test::sequence(
        10000, {paint("a", 0, 1000, kRed, 0), paint("b", 500, 900, kRed, 2), paint("c", 600, 2000, kRed, 1)});
    // Passed by copy, so that s can still be compared with the sequence in the snapshot below.
    load(s);
    send(SetSequencePosition{700});
    send(PauseSequence{});
    send(SetPreviewOverride{5000});  // the snapshot reports the position, not the override
    auto full = snapshot();
    ASSERT_TRUE(full.sequence);
    EXPECT_EQ(*full.sequence, s);
    // All three segments are active at 700, listed from the highest track down: b on 2, c on 1, a
    // on 0.
    EXPECT_EQ(full.active_segment_ids, (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(full.position_ms, 700u);
    EXPECT_EQ(full.state, PlaybackState::Paused);

    // A requester that stopped waiting: the reply is dropped, the loop goes on.
    {
        std::promise<PlaybackSnapshot> gone;
        send(GetPlaybackSnapshot{std::move(gone)});
    }
    frames(1);
}

TEST_F(TimelinePlaybackTest, StatusReportsWhatTheSnapshotWouldWithoutTheSequence) {
    const auto status = [this] {
        std::promise<PlaybackStatusSnapshot> promise;
        auto future = promise.get_future();
        send(GetPlaybackStatus{std::move(promise)});
        frames(1);
        return future.get();
    };
    send(SetSequencePosition{700});
    const auto empty = status();
    EXPECT_FALSE(empty.has_sequence);
    // Without a sequence the fields that would come from it read as zero, false or empty, and the
    // position is 0 despite the seek.
    EXPECT_EQ(empty.duration_ms, 0u);
    EXPECT_FALSE(empty.loop_active);
    EXPECT_TRUE(empty.active_segment_ids.empty());
    EXPECT_EQ(empty.position_ms, 0u);
    EXPECT_EQ(empty.state, PlaybackState::Stopped);

    auto s = timeline_test::sequence(
        10000, {paint("a", 0, 1000, kRed, 0), paint("b", 500, 900, kRed, 2), paint("c", 600, 2000, kRed, 1)});
    load(s);
    send(SetSequenceLoop{true});
    send(SetSequencePosition{700});
    send(PauseSequence{});
    send(SetPreviewOverride{5000});  // the position, not the override
    const auto full = status();
    EXPECT_TRUE(full.has_sequence);
    EXPECT_EQ(full.duration_ms, 10000u);
    // True through the loop command alone; the sequence was loaded with looping off.
    EXPECT_TRUE(full.loop_active);
    EXPECT_EQ(full.active_segment_ids, (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(full.position_ms, 700u);
    EXPECT_EQ(full.state, PlaybackState::Paused);

    {
        std::promise<PlaybackStatusSnapshot> gone;
        send(GetPlaybackStatus{std::move(gone)});
    }
    frames(1);
}

// Snapshot readers of one frame share one copy of the sequence, taken after
// every command of that frame, also those queued behind the readers.
TEST_F(TimelinePlaybackTest, SnapshotReadersOfOneFrameShareOneCopyOfTheSequence) {
    load(timeline_test::sequence(10000, {paint("a", 0, 1000, kRed)}));
    std::promise<PlaybackSnapshot> first_asked;
    std::promise<PlaybackSnapshot> second_asked;
    auto first = first_asked.get_future();
    auto second = second_asked.get_future();
    send(GetPlaybackSnapshot{std::move(first_asked)});
    send(GetPlaybackSnapshot{std::move(second_asked)});
    // Queued behind both readers, yet both must report 400: replies are filled in only once the
    // frame's commands have all been handled.
    send(SetSequencePosition{400});
    frames(1);
    const auto a = first.get();
    const auto b = second.get();
    ASSERT_NE(a.sequence, nullptr);
    // Compares the pointers, not the contents: both replies refer to the same copy.
    EXPECT_EQ(a.sequence, b.sequence);
    EXPECT_EQ(a.position_ms, 400u);
    EXPECT_EQ(b.position_ms, 400u);
    EXPECT_EQ(a.active_segment_ids, (std::vector<std::string>{"a"}));

    std::promise<PlaybackSnapshot> later_asked;
    auto later = later_asked.get_future();
    send(GetPlaybackSnapshot{std::move(later_asked)});
    frames(1);
    // The variable a still holds the first copy, so its address cannot have been reused and a
    // different pointer really means a new copy.
    EXPECT_NE(later.get().sequence, a.sequence);  // a new frame, a new copy
}

// The transport works on the timeline's own state, without a render loop.
TEST(TimelineTransport, AStartedLiveEffectStopsPlaybackKeepsThePositionAndReleasesTheSegments) {
    platform::FakeClock clock;
    TimelineState tl;
    load_sequence(tl, make_opaque_box<Sequence>(timeline_test::sequence(10000, {paint("a", 0, 10000, kRed)})),
                  make_opaque_box<TimelineEffectRegistry>(timeline_test::paint_registry(nullptr)));
    ASSERT_TRUE(play_sequence(tl, clock));
    clock.advance(std::chrono::milliseconds(250));
    // step_playback returns the position to draw, or nullopt when nothing is to be shown.
    ASSERT_EQ(step_playback(tl, clock), std::optional<std::uint64_t>(250));
    // An empty runtime is put in by hand, since no rendering takes place here that would fill the
    // cache.
    tl.segment_cache.emplace("a", SegmentRuntime{});
    seek_sequence(tl, 300, clock);

    yield_to_live_effect(tl);
    EXPECT_EQ(tl.playback_state, PlaybackState::Stopped);
    EXPECT_EQ(tl.position_ms, 300u);
    EXPECT_FALSE(tl.seek);
    EXPECT_TRUE(tl.segment_cache.empty());
    EXPECT_EQ(step_playback(tl, clock), std::nullopt);  // a stopped timeline shows a blank frame
}
