/*
 * Sends sequence edits to a running render loop and checks what they leave behind. Each edit
 * travels through the command channel with a promise for its reply, and the loop answers with
 * success or an error text. The fixture observes the outcome in two ways: from the
 * "sequence-replaced" events that the shell records, and from playback snapshots requested over
 * the same channel. Most tests create a sequence first, since the other edits are refused without
 * one. The tests rely on commands being handled in the order they were sent.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "effects/instantiate_effect.hpp"
#include "engine/render_loop.hpp"
#include "engine/timeline/sequence_edit.hpp"
#include "engine/timeline/sequence_json.hpp"
#include "json/reader.hpp"
#include "support/recording_shell.hpp"
#include "timeline_samples.hpp"
#include "timeline_test_effects.hpp"

using namespace glowmere;
using namespace glowmere::engine;
using namespace std::chrono_literals;
using timeline_test::keyframe;
using timeline_test::paint;

namespace {

constexpr effects::LinRgba kRed{1, 0, 0, 1, 0, 0.5f};

// Edits sent to the real render thread, as the timeline tools send them.
class SequenceEditTest : public ::testing::Test {
protected:
    SequenceEditTest() {
        // The loop gets the shell by shared pointer, so the fixture can read recorded events while
        // the render thread is still adding to them.
        auto started = start_render_loop(RenderLoopOptions{shell, nullptr, nullptr, nullptr});
        EXPECT_TRUE(started.ok());
        handle = std::move(started).value();
        send(SetTargetFps{240});
    }
    ~SequenceEditTest() override {
        // The shutdown command has to go out before the join, which would otherwise wait for a
        // loop that has no reason to end.
        send(Shutdown{});
        handle.thread.join();
    }

    // A fatal assertion leaves only this helper, not the test that called it.
    void send(RenderCommand command) { ASSERT_TRUE(try_send_render_command(handle.sender, std::move(command)).sent()); }

    // Sends one edit and waits for its reply; checks that a success emitted
    // exactly one "sequence-replaced" before the reply and a failure none.
    SequenceEditReply edit(SequenceEdit e) {
        // The count is taken before sending, so events of earlier edits do not disturb the check
        // after the reply.
        const std::size_t before = replaced_events().size();
        std::promise<SequenceEditReply> promise;
        auto reply = promise.get_future();
        send(EditSequence{make_opaque_box<SequenceEdit>(std::move(e)), std::move(promise)});
        EXPECT_EQ(reply.wait_for(5s), std::future_status::ready);
        SequenceEditReply result = reply.get();
        // No further waiting is needed: the event goes out before the reply, so once the reply is
        // here the number of events is settled.
        EXPECT_EQ(replaced_events().size(), before + (result.ok() ? 1 : 0));
        return result;
    }
    void expect_ok(SequenceEdit e) {
        auto r = edit(std::move(e));
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    }
    void expect_error(SequenceEdit e, const std::string& text) {
        // The whole sequence is fetched before and after the refused edit. An edit that changed
        // some fields and then failed would be caught, even with the right error text.
        const Sequence before = current();
        auto r = edit(std::move(e));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), text);
        EXPECT_EQ(current(), before);  // nothing changed
    }

    std::vector<std::string> replaced_events() const {
        std::vector<std::string> out;
        for (const auto& e : shell->events_named("sequence-replaced")) out.push_back(e.payload_json);
        return out;
    }
    // The sequence of the latest "sequence-replaced", read back from its JSON.
    Sequence replaced() const {
        const auto all = replaced_events();
        EXPECT_FALSE(all.empty());
        // The check above does not stop the function, so this return keeps back() from being
        // called on an empty vector.
        if (all.empty()) return {};
        auto tree = json::parse(all.back());
        EXPECT_TRUE(tree.ok());
        // The payload is an object with "sequence" as its single member.
        EXPECT_EQ(tree->members().size(), 1u);
        auto sequence = deserialize_sequence(*tree->find("sequence"));
        EXPECT_TRUE(sequence.ok()) << sequence.error().to_string();
        return sequence.ok() ? *sequence : Sequence{};
    }
    PlaybackSnapshot snapshot() {
        std::promise<PlaybackSnapshot> promise;
        auto future = promise.get_future();
        // The request takes its place behind commands already sent, so the snapshot shows their
        // effect. Tests use this to look at changes that have no reply of their own, such as a new
        // position.
        send(GetPlaybackSnapshot{std::move(promise)});
        EXPECT_EQ(future.wait_for(5s), std::future_status::ready);
        return future.get();
    }
    Sequence current() {
        auto s = snapshot();
        // Without a loaded sequence the pointer is empty and a default Sequence stands in.
        return s.sequence ? *s.sequence : Sequence{};
    }
    void load(Sequence sequence) {
        // The registry is tied to the shared log, through which a test can count the effect
        // instances that the render thread creates.
        send(SetSequence{make_opaque_box<Sequence>(std::move(sequence)),
                         make_opaque_box<TimelineEffectRegistry>(timeline_test::paint_registry(log))});
    }
    void create(std::uint64_t duration_ms = 10000) { expect_ok(CreateSequence{"seq", "Show", duration_ms, 120.0}); }

    // The destructor body joins the render thread before these members are destroyed, so the log
    // and shell remain valid for as long as the loop runs.
    std::shared_ptr<glowmere::testing::RecordingShell> shell = std::make_shared<glowmere::testing::RecordingShell>();
    std::shared_ptr<timeline_test::RenderLog> log = std::make_shared<timeline_test::RenderLog>();
    RenderLoopHandle handle;
};

bool is_uuid_v4(const std::string& id) {
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // One comparison covers both mistakes: a dash missing at one of the four positions and a
        // dash anywhere else.
        if (dash != (id[i] == '-')) return false;
        if (!dash && !((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f'))) return false;
    }
    // Index 14 is the first digit of the third group and holds the version. In 8-4-4-4-12 form the
    // groups before it take up 8 + 1 + 4 + 1 = 14 characters.
    return id[14] == '4';
}

SequenceSegment seg(std::string id, std::uint64_t start, std::uint64_t end, std::uint32_t track = 0) {
    return paint(std::move(id), start, end, kRed, track);
}

}  // namespace

TEST_F(SequenceEditTest, EveryEditButCreateNeedsALoadedSequence) {
    // The tracks, segments and markers named here do not exist either. The expected text shows
    // that the missing sequence is reported ahead of a missing target.
    const std::vector<SequenceEdit> edits = {
        UpdateSequenceMeta{},
        AddTrack{timeline_test::track("t", 0)},
        RemoveTrack{"t"},
        UpdateTrack{"t", {}, {}, {}, {}, {}, {}},
        AddSegment{seg("s", 0, 10)},
        RemoveSegment{"s"},
        MoveSegment{"s", {}, {}, {}},
        UpdateSegment{"s", {}, {}, {}, {}, {}, {}},
        SetSegmentStaticParameter{"s", "p", 1.0},
        SetSegmentTransition{"s", {}, {}, {}, {}},
        AddKeyframe{"s", "p", keyframe(0, 1.0)},
        RemoveKeyframe{"s", "p", 0},
        ClearAutomation{"s", "p"},
        AddMarker{{"m", 0, "M", "#fff", MarkerKind::Cue}},
        RemoveMarker{"m"},
    };
    for (const auto& e : edits) {
        auto r = edit(e);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Keine Sequenz geladen. Zuerst create_sequence aufrufen.");
    }
    // Refused edits emit nothing, so the event read after create() is the first one.
    EXPECT_TRUE(replaced_events().empty());

    create(10000);
    const Sequence s = replaced();
    EXPECT_EQ(s.id, "seq");
    EXPECT_EQ(s.label, "Show");
    EXPECT_EQ(s.duration_ms, 10000u);
    EXPECT_EQ(s.bpm, std::optional<double>(120.0));
    EXPECT_TRUE(s.segments.empty());
    EXPECT_TRUE(s.markers.empty());
    EXPECT_FALSE(s.soundtrack);
    EXPECT_FALSE(s.loop_active);
    EXPECT_EQ(s.loop_crossfade_ms, 0u);
    ASSERT_EQ(s.tracks.size(), 1u);
    const Track& t = s.tracks[0];
    // The id of the default track is generated, so only its form can be checked. It is then copied
    // into `expected`, which lets the remaining fields be compared as a whole.
    EXPECT_TRUE(is_uuid_v4(t.id)) << t.id;
    Track expected = timeline_test::track(t.id, 0);
    expected.name = "Track 1";
    EXPECT_EQ(t, expected);
    // The event carries the value form: keys in byte order.
    EXPECT_EQ(replaced_events().back().rfind(R"({"sequence":{"bpm":120.0,"duration_ms":10000,"id":"seq",)", 0), 0u);
    // The event and the loop's own state must describe the same sequence, which also shows that
    // the JSON form loses nothing here.
    EXPECT_EQ(current(), s);
}

TEST_F(SequenceEditTest, CreateReplacesTheSequenceAndRemovesLiveSlotsSilently) {
    auto registry = timeline_test::paint_registry(nullptr);
    auto instance = effects::instantiate_effect(registry.effects, timeline_test::paint_definition());
    ASSERT_TRUE(instance.ok());
    // This slot runs outside any sequence, and creating one clears it as well.
    send(StartEffect{"slot-1", "paint", std::nullopt, std::move(instance).value(), {}, {}});
    create();
    std::promise<std::vector<ActiveEffectInfo>> active;
    auto slots = active.get_future();
    send(GetActiveEffects{std::move(active)});
    EXPECT_TRUE(slots.get().empty());
    // The slot is gone, yet no stop event was sent for it.
    EXPECT_TRUE(shell->events_named("effekt-gestoppt").empty());

    // A running timeline goes on running, from position 0, over the new sequence.
    auto old = timeline_test::sequence(20000, {seg("a", 0, 20000)});
    old.markers.push_back({"m", 5, "M", "#fff", MarkerKind::Cue});
    load(old);
    send(SetSequencePosition{5000});
    send(PlaySequence{});
    send(SetSegmentParameter{"a", "colour", kRed});
    create(3000);
    const auto snap = snapshot();
    EXPECT_EQ(snap.state, PlaybackState::Running);
    // The position was 5000 before the edit. It cannot be expected to be exactly 0, because the
    // timeline keeps running between the reply and the snapshot, so a bound is used.
    EXPECT_LT(snap.position_ms, 1000u);
    ASSERT_TRUE(snap.sequence);
    EXPECT_TRUE(snap.sequence->segments.empty());
    EXPECT_TRUE(snap.sequence->markers.empty());
    EXPECT_EQ(snap.sequence->tracks.size(), 1u);
}

TEST_F(SequenceEditTest, MetaUpdatesKeepTheCrossfadeBelowTheDurationAndClampThePosition) {
    create(10000);
    // The fields are label, duration, tempo, loop flag and crossfade. Empty braces leave a field
    // as it is, so the duration stays 10000.
    expect_ok(UpdateSequenceMeta{"Renamed", {}, 90.5, true, 1500});
    Sequence s = replaced();
    EXPECT_EQ(s.label, "Renamed");
    EXPECT_EQ(s.bpm, std::optional<double>(90.5));
    EXPECT_TRUE(s.loop_active);
    EXPECT_EQ(s.loop_crossfade_ms, 1500u);

    send(SetSequencePosition{5000});
    // Shortening the sequence touches two other values: the crossfade of 1500 no longer fits below
    // 1000 and drops to 0, and the position of 5000 is pulled back to the new end.
    expect_ok(UpdateSequenceMeta{{}, 1000, {}, {}, {}});
    EXPECT_EQ(replaced().loop_crossfade_ms, 0u);  // not below the new duration
    EXPECT_EQ(replaced().bpm, std::optional<double>(90.5));
    EXPECT_EQ(snapshot().position_ms, 1000u);

    expect_ok(UpdateSequenceMeta{{}, {}, {}, {}, 1000});  // equal to the duration
    EXPECT_EQ(replaced().loop_crossfade_ms, 0u);
    // A duration of 0 is accepted, and the position follows it down to 0.
    expect_ok(UpdateSequenceMeta{{}, 0, {}, {}, {}});
    EXPECT_EQ(snapshot().position_ms, 0u);
}

TEST_F(SequenceEditTest, SegmentsAreAddedMovedUpdatedAndRemoved) {
    create(10000);
    // The given index 99 is not kept: the default track holds 0, so this one becomes 1.
    expect_ok(AddTrack{timeline_test::track("t-b", 99)});
    auto with_track = seg("b", 0, 500, 7);
    with_track.track_id = "t-b";
    expect_ok(AddSegment{with_track});
    EXPECT_EQ(replaced().segments[0].track, 1u);  // the track's index, not the given number

    // The segment ends at 20000, beyond the duration of 10000, and the sequence grows to fit it.
    auto far = seg("far", 1000, 20000);
    expect_ok(AddSegment{far});
    EXPECT_EQ(replaced().duration_ms, 20000u);
    expect_ok(RemoveSegment{"far"});
    EXPECT_EQ(replaced().duration_ms, 20000u);  // never shrinks here
    expect_error(RemoveSegment{"far"}, "Segment 'far' nicht gefunden");

    auto lost = seg("lost", 0, 10);
    lost.track_id = "nope";
    expect_error(AddSegment{lost}, "Track 'nope' nicht gefunden");
    expect_ok(AddSegment{seg("backwards", 900, 100)});  // times are not checked on add

    expect_ok(AddSegment{seg("m", 1000, 2000)});
    // The check combines new and kept times: only the start is given, and 2500 lies after the
    // existing end of 2000.
    expect_error(MoveSegment{"m", 2500, {}, {}}, "end_ms darf nicht vor start_ms liegen");
    expect_error(MoveSegment{"m", {}, {}, "nope"}, "Track 'nope' nicht gefunden");
    expect_error(MoveSegment{"ghost", 1, 2, {}}, "Segment 'ghost' nicht gefunden");
    expect_ok(MoveSegment{"m", 2000, {}, {}});  // start equal to end is accepted
    expect_ok(MoveSegment{"m", 3000, 30000, "t-b"});
    Sequence s = replaced();
    // Moving does not reorder the list. "m" was added last, so back() still finds it here and in
    // the checks below.
    const auto& moved = s.segments.back();
    EXPECT_EQ(moved.start_ms, 3000u);
    EXPECT_EQ(moved.end_ms, 30000u);
    EXPECT_EQ(moved.track_id, std::optional<std::string>("t-b"));
    EXPECT_EQ(moved.track, 1u);
    EXPECT_EQ(s.duration_ms, 30000u);

    // Opacity is clamped to the range 0 to 1 instead of being refused: 1.7 becomes 1.0 here, and
    // -3.0 becomes 0.0 further down.
    expect_ok(UpdateSegment{"m", "Label", "#123456", 1.7, BlendMode::Screen, 2000, FixtureIdList{"F1"}});
    s = replaced();
    EXPECT_EQ(s.segments.back().label, "Label");
    EXPECT_EQ(s.segments.back().color, "#123456");
    EXPECT_EQ(s.segments.back().opacity, 1.0);
    EXPECT_EQ(s.segments.back().blend_mode, BlendMode::Screen);
    EXPECT_EQ(s.segments.back().loop_dauer_ms, std::optional<std::uint64_t>(2000));
    EXPECT_EQ(s.segments.back().target_fixture_ids, std::optional<FixtureIdList>(FixtureIdList{"F1"}));
    // Empty braces mean "leave alone", so clearing needs a value of its own: 0 removes the loop
    // length and an empty list removes the fixture selection.
    expect_ok(UpdateSegment{"m", {}, {}, -3.0, {}, 0, FixtureIdList{}});
    s = replaced();
    EXPECT_EQ(s.segments.back().opacity, 0.0);
    EXPECT_FALSE(s.segments.back().loop_dauer_ms);
    EXPECT_FALSE(s.segments.back().target_fixture_ids);
    EXPECT_EQ(s.segments.back().label, "Label");
    expect_error(UpdateSegment{"ghost", {}, {}, {}, {}, {}, {}}, "Segment 'ghost' nicht gefunden");

    expect_ok(SetSegmentStaticParameter{"m", "speed", 2.5});
    // The second value replaces the first together with its type, from a double to an integer.
    expect_ok(SetSegmentStaticParameter{"m", "speed", std::int64_t{3}});
    EXPECT_EQ(replaced().segments.back().parameter.at("speed"), effects::ParameterValue(std::int64_t{3}));
    expect_error(SetSegmentStaticParameter{"ghost", "speed", 1.0}, "Segment 'ghost' nicht gefunden");

    expect_ok(SetSegmentTransition{"m", 100, {}, Easing::EaseIn, {}});
    // The two fields that were not given keep their earlier values, 0 and Linear.
    EXPECT_EQ(replaced().segments.back().transition, (SegmentTransition{100, 0, Easing::EaseIn, Easing::Linear}));
    const Sequence before = current();
    expect_ok(SetSegmentTransition{"m", {}, {}, {}, {}});  // no fields: still a success with an event
    EXPECT_EQ(replaced(), before);
    expect_error(SetSegmentTransition{"ghost", 1, {}, {}, {}}, "Segment 'ghost' nicht gefunden");
}

TEST_F(SequenceEditTest, TracksAreAddedUpdatedAndRemovedWithTheirSegments) {
    create(10000);
    const std::string first = replaced().tracks[0].id;
    auto a = timeline_test::track("dup", 42, {"F1"});
    a.name = "A";
    a.height_override = 40;
    expect_ok(AddTrack{a});
    // A second track with the same id is accepted. Both get their position as index, so the given
    // 42 and 0 turn into 1 and 2.
    auto b = timeline_test::track("dup", 0);
    b.name = "B";
    expect_ok(AddTrack{b});
    Sequence s = replaced();
    ASSERT_EQ(s.tracks.size(), 3u);
    EXPECT_EQ(s.tracks[1].index, 1u);
    EXPECT_EQ(s.tracks[2].index, 2u);
    EXPECT_EQ(s.tracks[1].height_override, std::optional<std::uint32_t>(40));

    // For a track an empty fixture list is stored as it is and replaces the earlier "F1".
    expect_ok(UpdateTrack{"dup", "Renamed", "#abc", true, true, true, FixtureIdList{}});
    s = replaced();
    EXPECT_EQ(s.tracks[1].name, "Renamed");
    EXPECT_EQ(s.tracks[1].color, "#abc");
    EXPECT_TRUE(s.tracks[1].mute && s.tracks[1].solo && s.tracks[1].lock);
    EXPECT_TRUE(s.tracks[1].target_fixture_ids.empty());
    EXPECT_EQ(s.tracks[1].index, 1u);
    EXPECT_EQ(s.tracks[2].name, "B");  // only the first with the id
    expect_error(UpdateTrack{"ghost", "x", {}, {}, {}, {}, {}}, "Track 'ghost' nicht gefunden");

    auto named = seg("named", 0, 10);
    named.track_id = "dup";
    expect_ok(AddSegment{named});
    expect_ok(AddSegment{seg("numbered", 0, 10, 1)});  // only the number of a "dup" track
    // Unlike an update, removal takes both "dup" tracks. Segments follow by track_id alone:
    // "named" goes with them, while "numbered" stays although its number is 1.
    expect_ok(RemoveTrack{"dup"});
    s = replaced();
    ASSERT_EQ(s.tracks.size(), 1u);
    EXPECT_EQ(s.tracks[0].id, first);
    ASSERT_EQ(s.segments.size(), 1u);
    EXPECT_EQ(s.segments[0].id, "numbered");
    expect_error(RemoveTrack{"dup"}, "Track 'dup' nicht gefunden");
}

TEST_F(SequenceEditTest, KeyframesStaySortedAndAutomationsAreCleared) {
    create(10000);
    expect_ok(AddSegment{seg("s", 0, 5000)});
    // The times arrive out of order, and the first call also creates the "speed" automation, as
    // the segment has none yet.
    for (std::uint64_t t : {3000u, 1000u, 2000u}) expect_ok(AddKeyframe{"s", "speed", keyframe(t, double(t))});
    expect_ok(AddKeyframe{"s", "speed", keyframe(1000, 7.0)});  // replaces the one at 1000
    Sequence s = replaced();
    ASSERT_EQ(s.segments[0].automations.size(), 1u);
    // This reference points into `s` and is valid only until `s` is assigned again below.
    const auto& keys = s.segments[0].automations[0].keyframes;
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], keyframe(1000, 7.0));
    EXPECT_EQ(keys[1].time_ms, 2000u);
    EXPECT_EQ(keys[2].time_ms, 3000u);

    expect_error(AddKeyframe{"ghost", "speed", keyframe(0, 1.0)}, "Segment 'ghost' nicht gefunden");
    // The three errors show how far the lookup got: the segment is missing, the automation is
    // missing, or the keyframe is missing at that exact time.
    expect_error(RemoveKeyframe{"s", "speed", 1234}, "Kein Keyframe bei 1234ms");
    expect_error(RemoveKeyframe{"s", "other", 1000}, "Automation 'other' nicht gefunden");
    expect_error(RemoveKeyframe{"ghost", "speed", 1000}, "Segment 'ghost' nicht gefunden");
    for (std::uint64_t t : {1000u, 2000u, 3000u}) expect_ok(RemoveKeyframe{"s", "speed", t});
    s = replaced();
    ASSERT_EQ(s.segments[0].automations.size(), 1u);  // left without keyframes
    EXPECT_TRUE(s.segments[0].automations[0].keyframes.empty());
    expect_error(RemoveKeyframe{"s", "speed", 3000}, "Kein Keyframe bei 3000ms");
    expect_ok(ClearAutomation{"s", "speed"});
    EXPECT_TRUE(replaced().segments[0].automations.empty());
    expect_error(ClearAutomation{"s", "speed"}, "Automation 'speed' nicht gefunden");
    expect_error(ClearAutomation{"ghost", "speed"}, "Segment 'ghost' nicht gefunden");
}

TEST_F(SequenceEditTest, MarkersAreKeptInTimeOrder) {
    create(10000);
    expect_ok(AddMarker{{"late", 5000, "L", "#1", MarkerKind::Section}});
    expect_ok(AddMarker{{"early", 1000, "E", "#2", MarkerKind::LoopStart}});
    expect_ok(AddMarker{{"same", 1000, "S", "#3", MarkerKind::Cue}});
    // 99999 lies far beyond the duration of 10000 and is accepted all the same.
    expect_ok(AddMarker{{"late", 99999, "Again", "#4", MarkerKind::LoopEnd}});  // ids are not checked
    Sequence s = replaced();
    std::vector<std::string> order;
    for (const auto& m : s.markers) order.push_back(m.id);
    // "same" has the time of "early" and was added after it, so equal times keep the order of
    // insertion.
    EXPECT_EQ(order, (std::vector<std::string>{"early", "same", "late", "late"}));
    // Removal takes every marker with the id, which brings the four down to two.
    expect_ok(RemoveMarker{"late"});
    EXPECT_EQ(replaced().markers.size(), 2u);
    expect_error(RemoveMarker{"late"}, "Marker 'late' nicht gefunden");
}

TEST_F(SequenceEditTest, SuccessfulEditsRebuildSegmentEffects) {
    load(timeline_test::sequence(10000, {seg("a", 0, 10000)}));
    send(PlaySequence{});
    // The render thread creates instances in its own time, so the count is polled: 500 tries of 2
    // ms are about one second.
    auto wait_for_instances = [&](int n) {
        for (int i = 0; i < 500; ++i) {
            {
                // The render thread writes the counter under the same mutex. The lock ends with
                // the inner block, so it is not held while this thread sleeps.
                std::lock_guard lock(log->mutex);
                if (log->instances >= n) return true;
            }
            std::this_thread::sleep_for(2ms);
        }
        return false;
    };
    ASSERT_TRUE(wait_for_instances(1));
    expect_error(RemoveSegment{"ghost"}, "Segment 'ghost' nicht gefunden");
    // No field changes, yet a second instance has to appear: success alone triggers the rebuild.
    expect_ok(SetSegmentTransition{"a", {}, {}, {}, {}});
    EXPECT_TRUE(wait_for_instances(2));
}

TEST_F(SequenceEditTest, AnEditWhoseRequesterLeftIsStillApplied) {
    create();
    {
        // No future is taken from this promise, so nobody can receive the reply.
        std::promise<SequenceEditReply> gone;
        send(EditSequence{make_opaque_box<SequenceEdit>(AddMarker{{"m", 1, "M", "#f", MarkerKind::Cue}}),
                          std::move(gone)});
    }
    // With no reply to wait for, the snapshot request serves as the signal: it is answered after
    // the edit sent before it.
    EXPECT_EQ(current().markers.size(), 1u);
    // One event comes from create() and one from the marker, so the unanswered edit is still
    // announced.
    EXPECT_EQ(replaced_events().size(), 2u);
}
