// The sixteen timeline edit tools as one table: the sequence loaded before
// (none, or the small show below), the call, and the answer with what the
// loaded sequence looks like afterwards.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/timeline/sequence.hpp"
#include "engine/timeline/sequence_json.hpp"
#include "mcp/tool_call_support.hpp"
#include "mcp/tool_effect_definitions.hpp"
#include "operations/playback_operations.hpp"
#include "operations/sequence_operations.hpp"

using namespace glowmere;
using engine::Sequence;
using glowmere::testing::LoopEnv;

namespace {

// 10 s; tracks t1 (index 0) and t2 (index 1); s1 on t1 from 0 to 4000 with a
// keyframe of "speed" at 1000; s2 from 2000 to 6000 with no track id but
// track number 1; the marker m1 at 500.
Sequence small_show() {
    // The ids are fixed literals because the rows below name them in their arguments and answers.
    // The failing rows use 'nope', which matches none of them.
    Sequence s;
    s.id = "seq";
    s.label = "Show";
    s.duration_ms = 10000;
    // The index counts from 0 but the id and name count from 1, so i = 1 gives t2, "Track 2" and
    // index 1. That is why the rows that pass track_id "t2" expect track number 1.
    for (std::uint32_t i = 0; i < 2; ++i) {
        engine::Track t;
        t.id = "t" + std::to_string(i + 1);
        t.index = i;
        t.name = "Track " + std::to_string(i + 1);
        t.color = "#6366f1";
        s.tracks.push_back(t);
    }
    engine::SequenceSegment s1;
    s1.id = "s1";
    s1.label = "one";
    s1.effect_definition = mcp::mcp_builtin_effect_definition("regenbogen");
    s1.end_ms = 4000;
    s1.track_id = "t1";
    s1.color = "#6366f1";
    engine::Keyframe k;
    k.time_ms = 1000;
    k.value = 1.0;
    // The one key sits at 1000 with value 1.0. The keyframe rows aim at that time to replace or
    // remove it, and at 1500 to miss it.
    s1.automations.push_back({"speed", {k}});
    // Copying s1 hands s2 its effect definition and colour, and also its track id and keyframes.
    // Those last two must be undone below: remove_track on t1 has to leave s2 in place, and
    // clear_automation on s2 has to find no "speed".
    engine::SequenceSegment s2 = s1;
    s2.id = "s2";
    s2.label = "two";
    s2.start_ms = 2000;
    s2.end_ms = 6000;
    s2.track = 1;
    s2.track_id.reset();
    s2.automations.clear();
    s.segments = {s1, s2};
    engine::SequenceMarker m;
    // 500 lies between the 100 and 900 that the add_marker rows use, so one new marker has to land
    // before m1 and the other after it.
    m.id = "m1";
    m.time_ms = 500;
    m.label = "Intro";
    m.color = "#f59e0b";
    s.markers.push_back(m);
    return s;
}

// The loaded sequence as the render loop reports it; none without one.
std::optional<Sequence> loaded(LoopEnv& loop) {
    boost::asio::io_context io;
    // The services go in as a parameter, not a capture. Parameters are kept in the coroutine
    // frame, while captures would live in the lambda object, a temporary that is gone before
    // io.run() resumes the coroutine.
    auto future = boost::asio::co_spawn(
        io,
        [](operations::ServicesHandle s) -> boost::asio::awaitable<std::optional<std::optional<Sequence>>> {
            auto query = operations::playback_snapshot(std::move(s));
            auto snapshot = co_await std::move(query);
            // A failed snapshot and a loop without a sequence both end as an empty inner optional.
            // The outer one is filled on both paths, which the dereference at the end of this
            // function relies on.
            if (!snapshot || !snapshot->sequence) co_return std::optional<Sequence>{};
            // The result is a copy of its own, so a value taken before a tool call can be compared
            // with one taken after it.
            co_return std::optional<Sequence>(engine::clone_sequence(*snapshot->sequence));
        }(loop.env.services),
        boost::asio::use_future);
    // Runs the coroutine on this thread and returns when no work is left, so the future is ready
    // and get() does not wait on another thread.
    io.run();
    return std::move(*future.get());
}

// Finds a segment by id, the first one if ids repeat. The pointer leads into s.segments and is
// valid only while that sequence lives unchanged. The removal rows expect nullptr as the answer
// for a missing id.
const engine::SequenceSegment* segment(const Sequence& s, std::string_view id) {
    for (const auto& seg : s.segments)
        if (seg.id == id) return &seg;
    return nullptr;
}
// The same lookup for tracks, with the same limit on how long the pointer may be used.
const engine::Track* track(const Sequence& s, std::string_view id) {
    for (const auto& t : s.tracks)
        if (t.id == id) return &t;
    return nullptr;
}

using Check = std::function<void(const Sequence&, const std::string& new_id)>;

// Rows are filled in by position. A plain failure can stop after `true`, but a success with a
// check has to spell out both flags as false to reach the last field.
struct Row {
    const char* tool;
    bool show_loaded;  // the small show, or nothing loaded
    std::string arguments;
    std::string answer;  // "<new id>" stands for the id the tool made
    bool fails = false;  // `answer` is then the error text (code -32602)
    // Read only when `fails` is set. It serves the "Invalid JSON: " row, which pins down the start
    // of the message and leaves the rest open.
    bool answer_is_prefix = false;
    // Gets the sequence as it is after the call, and the new id, or an empty string when the
    // answer has no "<new id>" in it. Left null, it is skipped.
    Check check = nullptr;  // on success; a failure must leave the show as it was
};

// Expected for edits that need a loaded sequence when there is none. create_sequence is the way
// out of that state, so its rows succeed without a show.
const std::string kNoSequence = "Keine Sequenz geladen. Zuerst create_sequence aufrufen.";

// Some rows hold two faults at once and so fix the order of the checks. With the easings "bad" and
// "worse" the fade-in is reported, and a broken value_json is reported before a bad easing.
// Changing that order in a tool changes the answer expected here.
std::vector<Row> rows() {
    return {
        {"create_sequence", false, R"({"label": "Live", "duration_ms": "60000", "bpm": 120})",
         "Created sequence '<new id>'", false, false,
         [](const Sequence& s, const std::string& id) {
             EXPECT_EQ(s.id, id);
             EXPECT_EQ(s.label, "Live");
             // The duration was sent as the string "60000", so whole numbers are accepted in
             // quotes as well.
             EXPECT_EQ(s.duration_ms, 60000u);
             EXPECT_EQ(s.bpm, 120.0);
             ASSERT_EQ(s.tracks.size(), 1u);
             EXPECT_EQ(s.tracks[0].name, "Track 1");
             EXPECT_EQ(s.tracks[0].color, "#6366f1");
             EXPECT_TRUE(s.segments.empty());
             EXPECT_TRUE(s.markers.empty());
         }},
        {"create_sequence", true, R"({"label": "", "duration_ms": 0})", "Created sequence '<new id>'", false, false,
         [](const Sequence& s, const std::string& id) {
             // Creating over a loaded show replaces it: s1 and s2 are gone and the two tracks
             // become one. An empty label and a duration of 0 are both accepted.
             EXPECT_EQ(s.id, id);
             EXPECT_TRUE(s.segments.empty());
             EXPECT_EQ(s.tracks.size(), 1u);
         }},
        {"create_sequence", false, R"({"label": "x", "duration_ms": 1, "bpm": "nan"})", "bpm must be a finite number",
         true},
        {"update_sequence_meta", true, "{}", "Sequence metadata updated", false, false,
         [](const Sequence& s, const std::string&) { EXPECT_EQ(s.label, "Show"); }},
        {"update_sequence_meta", true,
         R"({"label": "New", "bpm": "128", "loop_active": true, "loop_crossfade_ms": 10000})",
         "Sequence metadata updated", false, false,
         [](const Sequence& s, const std::string&) {
             // The bpm arrives in quotes. The crossfade asked for is 10000, exactly the length of
             // the show, and ends as 0 without failing the call, so the other fields still take
             // effect.
             EXPECT_EQ(s.label, "New");
             EXPECT_EQ(s.bpm, 128.0);
             EXPECT_TRUE(s.loop_active);
             EXPECT_EQ(s.loop_crossfade_ms, 0u);  // not below the duration
         }},
        {"update_sequence_meta", true, R"({"bpm": "-Infinity"})", "bpm must be a finite number", true},
        {"update_sequence_meta", false, R"({"label": "x"})", kNoSequence, true},
        {"add_track", true, R"({"name": "Lights"})", "Added track '<new id>'", false, false,
         [](const Sequence& s, const std::string& id) {
             // The show has the tracks 0 and 1, so the new one is appended with index 2. The size
             // is asserted first because the lines below index into the list.
             ASSERT_EQ(s.tracks.size(), 3u);
             EXPECT_EQ(s.tracks[2].id, id);
             EXPECT_EQ(s.tracks[2].index, 2u);
             EXPECT_EQ(s.tracks[2].name, "Lights");
             EXPECT_EQ(s.tracks[2].color, "#6366f1");
             EXPECT_TRUE(s.tracks[2].target_fixture_ids.empty());
         }},
        {"add_track", false, R"({"name": "Lights"})", kNoSequence, true},
        {"remove_track", true, R"({"track_id": "t1"})", "Removed track 't1'", false, false,
         [](const Sequence& s, const std::string&) {
             // s1 goes along with the track because its track_id is t1.
             EXPECT_EQ(track(s, "t1"), nullptr);
             EXPECT_EQ(segment(s, "s1"), nullptr);
             EXPECT_NE(segment(s, "s2"), nullptr);  // no track id: it stays
         }},
        {"remove_track", true, R"({"track_id": "nope"})", "Track 'nope' nicht gefunden", true},
        {"update_track", true, R"({"track_id": "t2", "mute": true, "color": "#000000", "target_fixture_ids": ["f"]})",
         "Updated track 't2'", false, false,
         [](const Sequence& s, const std::string&) {
             // Only mute, colour and fixtures were sent. Solo and the name must come through
             // untouched, which shows that missing fields are left alone and not reset.
             const auto* t = track(s, "t2");
             ASSERT_NE(t, nullptr);
             EXPECT_TRUE(t->mute);
             EXPECT_FALSE(t->solo);
             EXPECT_EQ(t->color, "#000000");
             EXPECT_EQ(t->name, "Track 2");
             EXPECT_EQ(t->target_fixture_ids, (std::vector<std::string>{"f"}));
         }},
        {"add_segment", true,
         R"({"effect_id": "feuer", "start_ms": 0, "end_ms": "12000", "opacity": 1.7, "target_fixture_ids": []})",
         "Added segment '<new id>'", false, false,
         [](const Sequence& s, const std::string& id) {
             const auto* seg = segment(s, id);
             ASSERT_NE(seg, nullptr);
             // With no label in the call, the effect id is used as the label.
             EXPECT_EQ(seg->label, "feuer");
             // 1.7 is brought down to the upper limit of 1.0, and the call still succeeds.
             EXPECT_EQ(seg->opacity, 1.0);
             // An empty fixture list is stored as no list at all, not as a list with nothing in
             // it.
             EXPECT_FALSE(seg->target_fixture_ids.has_value());
             EXPECT_EQ(seg->color, "#6366f1");
             // Without a track_id the segment goes to track number 0, and no id is filled in for
             // it.
             EXPECT_EQ(seg->track, 0u);
             EXPECT_FALSE(seg->track_id.has_value());
             EXPECT_EQ(seg->blend_mode, engine::BlendMode::Normal);
             EXPECT_EQ(seg->transition.fade_in_ms, 0u);
             EXPECT_EQ(seg->effect_definition.metadata.description, "Built-in effect: feuer");
             EXPECT_EQ(s.duration_ms, 12000u);  // raised to the segment's end
         }},
        {"add_segment", true,
         R"({"effect_id": "gibtsnicht", "start_ms": 100, "end_ms": 200, "opacity": -0.2, "track_id": "t2", "label": "L", "color": "#111111", "target_fixture_ids": ["f1"]})",
         "Added segment '<new id>'", false, false,
         [](const Sequence& s, const std::string& id) {
             // The counterpart of the row above, with the optional fields given. The opacity of
             // -0.2 is raised to 0.0, track number 1 is taken from the index of t2, and an end of
             // 200 lies within the 10000 ms, so the duration stays.
             const auto* seg = segment(s, id);
             ASSERT_NE(seg, nullptr);
             EXPECT_EQ(seg->label, "L");
             EXPECT_EQ(seg->opacity, 0.0);
             EXPECT_EQ(seg->track, 1u);
             EXPECT_EQ(seg->track_id, "t2");
             EXPECT_EQ(seg->color, "#111111");
             EXPECT_EQ(seg->target_fixture_ids, (std::vector<std::string>{"f1"}));
             EXPECT_EQ(s.duration_ms, 10000u);
         }},
        {"add_segment", true, R"({"effect_id": "feuer", "start_ms": 0, "end_ms": 10, "opacity": "NaN"})",
         "Added segment '<new id>'", false, false,
         [](const Sequence& s, const std::string& id) { EXPECT_EQ(segment(s, id)->opacity, 0.0); }},
        {"add_segment", true, R"({"effect_id": "feuer", "start_ms": 0, "end_ms": 10, "track_id": "nope"})",
         "Track 'nope' nicht gefunden", true},
        {"remove_segment", true, R"({"segment_id": "s1"})", "Removed segment 's1'", false, false,
         [](const Sequence& s, const std::string&) {
             EXPECT_EQ(segment(s, "s1"), nullptr);
             EXPECT_EQ(s.segments.size(), 1u);
         }},
        {"remove_segment", true, R"({"segment_id": "nope"})", "Segment 'nope' nicht gefunden", true},
        {"move_segment", true, R"({"segment_id": "s2", "start_ms": 7000})", "end_ms darf nicht vor start_ms liegen",
         true},
        {"move_segment", true, R"({"segment_id": "s2", "start_ms": 6000})", "Moved segment 's2'", false, false,
         [](const Sequence& s, const std::string&) { EXPECT_EQ(segment(s, "s2")->start_ms, 6000u); }},
        {"move_segment", true, R"({"segment_id": "s1", "end_ms": 20000, "track_id": "t2"})", "Moved segment 's1'",
         false, false,
         [](const Sequence& s, const std::string&) {
             // Times left out of the call keep their value, which decides the two s2 rows above. A
             // start of 7000 lies past the kept end of 6000 and is refused, while a start of 6000
             // equals it and gives a segment of zero length.
             const auto* seg = segment(s, "s1");
             EXPECT_EQ(seg->end_ms, 20000u);
             EXPECT_EQ(seg->track_id, "t2");
             // The track number follows the id: t2 has index 1. If only the id changed, the two
             // fields would point to different tracks.
             EXPECT_EQ(seg->track, 1u);
             // Moving an end past the duration raises it, from 10000 to 20000 here, just as adding
             // a segment does.
             EXPECT_EQ(s.duration_ms, 20000u);
         }},
        {"update_segment", true, R"({"segment_id": "s1", "blend_mode": "normal"})", "Unknown blend mode: 'normal'",
         true},
        {"update_segment", false, R"({"segment_id": "s1", "blend_mode": "Normal"})", kNoSequence, true},
        {"update_segment", true,
         R"({"segment_id": "s1", "label": "L", "blend_mode": "Screen", "opacity": "nan", "target_fixture_ids": [], "loop_dauer_ms": 0})",
         "Updated segment 's1'", false, false,
         [](const Sequence& s, const std::string&) {
             const auto* seg = segment(s, "s1");
             EXPECT_EQ(seg->label, "L");
             EXPECT_EQ(seg->blend_mode, engine::BlendMode::Screen);
             EXPECT_EQ(seg->opacity, 0.0);  // NaN never reaches the sequence
             // For an update, too, an empty list means no list, and a loop_dauer_ms of 0 ends as
             // an absent value, not a stored zero.
             EXPECT_FALSE(seg->target_fixture_ids.has_value());
             EXPECT_FALSE(seg->loop_dauer_ms.has_value());
         }},
        {"update_segment", true, R"({"segment_id": "s1", "opacity": 0.25, "loop_dauer_ms": 500})",
         "Updated segment 's1'", false, false,
         [](const Sequence& s, const std::string&) {
             // 0.25 is within 0 to 1 and is kept as it is. The blend mode was not sent and stays
             // Normal.
             EXPECT_EQ(segment(s, "s1")->opacity, 0.25);
             EXPECT_EQ(segment(s, "s1")->loop_dauer_ms, 500u);
             EXPECT_EQ(segment(s, "s1")->blend_mode, engine::BlendMode::Normal);
         }},
        {"set_segment_static_parameter", true,
         R"({"segment_id": "s1", "parameter_id": "speed", "value_json": "{\"Integer\": 4}"})",
         "Set static parameter 'speed' on segment 's1'", false, false,
         [](const Sequence& s, const std::string&) {
             // value_json is JSON text inside a JSON string, an object whose key names the type.
             // {"Integer": 4} must become a 64-bit integer and not the float 4.0.
             EXPECT_EQ(segment(s, "s1")->parameter.at("speed"), effects::ParameterValue(std::int64_t{4}));
         }},
        {"set_segment_static_parameter", true,
         R"({"segment_id": "s1", "parameter_id": "speed", "value_json": "{\"Bogus\": 4}"})",
         "Unbekannter Parameterwert-Typ: 'Bogus'. Erlaubt: Integer, Float, Boolean, Color, Enum, Point2D", true},
        {"set_segment_static_parameter", true,
         R"({"segment_id": "nope", "parameter_id": "speed", "value_json": "{\"Float\": 4}"})",
         "Segment 'nope' nicht gefunden", true},
        {"set_segment_transition", true, R"({"segment_id": "s1", "fade_in_easing": "bad", "fade_out_easing": "worse"})",
         "Unknown easing function: 'bad'", true},
        {"set_segment_transition", true, R"({"segment_id": "s1", "fade_out_easing": "linear"})",
         "Unknown easing function: 'linear'", true},
        {"set_segment_transition", true, R"({"segment_id": "s1", "fade_in_ms": 500, "fade_out_easing": "EaseInCubic"})",
         "Set transition on segment 's1'", false, false,
         [](const Sequence& s, const std::string&) {
             // Fields left out end as 0 ms and Linear here. Easing names are matched with their
             // case: the row above has "linear" refused, though Linear is a valid value.
             const auto& t = segment(s, "s1")->transition;
             EXPECT_EQ(t.fade_in_ms, 500u);
             EXPECT_EQ(t.fade_out_ms, 0u);
             EXPECT_EQ(t.fade_in_easing, engine::Easing::Linear);
             EXPECT_EQ(t.fade_out_easing, engine::Easing::EaseInCubic);
         }},
        {"add_keyframe", true,
         R"({"segment_id": "s1", "parameter_id": "speed", "time_ms": 1000, "value_json": "{\"Float\"", "easing": "bad"})",
         "Invalid JSON: ", true, true},
        {"add_keyframe", true,
         R"({"segment_id": "s1", "parameter_id": "speed", "time_ms": 1000, "value_json": "3", "easing": "bad"})",
         "Parameterwert muss ein JSON-Objekt sein", true},
        {"add_keyframe", true,
         R"({"segment_id": "s1", "parameter_id": "speed", "time_ms": 1000, "value_json": "{\"Float\": 3}", "easing": "bad"})",
         "Unknown easing function: 'bad'", true},
        {"add_keyframe", true,
         R"({"segment_id": "s1", "parameter_id": "speed", "time_ms": "1000", "value_json": "{\"Float\": 3}"})",
         "Added keyframe at 1000ms to 'speed'", false, false,
         [](const Sequence& s, const std::string&) {
             // The show already has a key at 1000, so adding one at that time overwrites it. The
             // list stays at one entry and its value goes from 1.0 to 3.0.
             const auto& keys = segment(s, "s1")->automations.at(0).keyframes;
             ASSERT_EQ(keys.size(), 1u);  // replaced
             EXPECT_EQ(keys[0].value, effects::ParameterValue(3.0));
             EXPECT_EQ(keys[0].easing, engine::Easing::Linear);
             EXPECT_FALSE(keys[0].interp.has_value());
         }},
        {"add_keyframe", true,
         R"({"segment_id": "s2", "parameter_id": "hue", "time_ms": 500, "value_json": "{\"Float\": 3}", "easing": "EaseIn"})",
         "Added keyframe at 500ms to 'hue'", false, false,
         [](const Sequence& s, const std::string&) {
             // s2 starts without automations, so the first keyframe for "hue" has to create one.
             const auto& automations = segment(s, "s2")->automations;
             ASSERT_EQ(automations.size(), 1u);  // made for it
             EXPECT_EQ(automations[0].parameter_id, "hue");
             EXPECT_EQ(automations[0].keyframes.at(0).easing, engine::Easing::EaseIn);
         }},
        {"remove_keyframe", true, R"({"segment_id": "s1", "parameter_id": "speed", "time_ms": "1000"})",
         "Removed keyframe at 1000ms", false, false,
         [](const Sequence& s, const std::string&) {
             // Removing the last key keeps the automation with an empty list. Only
             // clear_automation takes the automation itself away, as its row below shows.
             ASSERT_EQ(segment(s, "s1")->automations.size(), 1u);  // stays, empty
             EXPECT_TRUE(segment(s, "s1")->automations[0].keyframes.empty());
         }},
        {"remove_keyframe", true, R"({"segment_id": "s1", "parameter_id": "speed", "time_ms": 1500})",
         "Kein Keyframe bei 1500ms", true},
        {"remove_keyframe", true, R"({"segment_id": "s1", "parameter_id": "nope", "time_ms": 1000})",
         "Automation 'nope' nicht gefunden", true},
        {"clear_automation", true, R"({"segment_id": "s1", "parameter_id": "speed"})", "Cleared automation 'speed'",
         false, false,
         [](const Sequence& s, const std::string&) { EXPECT_TRUE(segment(s, "s1")->automations.empty()); }},
        {"clear_automation", true, R"({"segment_id": "s2", "parameter_id": "speed"})",
         "Automation 'speed' nicht gefunden", true},
        {"add_marker", true, R"({"time_ms": 100, "label": "Go"})", "Added marker '<new id>'", false, false,
         [](const Sequence& s, const std::string& id) {
             // At 100 the new marker comes before m1 at 500, so it must be first in the list
             // although it was added last.
             ASSERT_EQ(s.markers.size(), 2u);
             EXPECT_EQ(s.markers[0].id, id);  // sorted by time
             EXPECT_EQ(s.markers[0].label, "Go");
             EXPECT_EQ(s.markers[0].color, "#f59e0b");
             EXPECT_EQ(s.markers[0].kind, engine::MarkerKind::Cue);
         }},
        {"add_marker", true, R"({"time_ms": 900, "label": "B", "kind": "LoopEnd", "color": "#123456"})",
         "Added marker '<new id>'", false, false,
         [](const Sequence& s, const std::string& id) {
             // 900 comes after m1, so this one is second. Kinds are matched with their case, and
             // the rows below refuse "cue" even with no sequence loaded, so the kind is checked
             // before the sequence is looked for.
             EXPECT_EQ(s.markers.at(1).id, id);
             EXPECT_EQ(s.markers[1].kind, engine::MarkerKind::LoopEnd);
             EXPECT_EQ(s.markers[1].color, "#123456");
         }},
        {"add_marker", true, R"({"time_ms": 100, "label": "Go", "kind": "cue"})", "Unknown marker kind: 'cue'", true},
        {"add_marker", false, R"({"time_ms": 100, "label": "Go", "kind": "cue"})", "Unknown marker kind: 'cue'", true},
        {"remove_marker", true, R"({"marker_id": "m1"})", "Removed marker 'm1'", false, false,
         [](const Sequence& s, const std::string&) { EXPECT_TRUE(s.markers.empty()); }},
        {"remove_marker", true, R"({"marker_id": "nope"})", "Marker 'nope' nicht gefunden", true},
    };
}

}  // namespace

// Each row runs in four steps: load the show if asked, take a copy, call the tool, take another
// copy. A failure must leave both copies alike and announce nothing. A success must give the exact
// answer, announce one replacement and pass the row's own check.
TEST(TimelineTools, Table) {
    for (const Row& row : rows()) {
        // Puts the tool and its arguments into the failure messages of this round; without it they
        // would not tell which row went wrong.
        SCOPED_TRACE(std::string(row.tool) + " " + row.arguments);
        // A new render loop for every row, so no edit carries over and the order of the rows does
        // not matter. Its destructor stops and joins the thread when the round ends, also after
        // `continue`.
        LoopEnv loop;
        if (row.show_loaded) {
            // Loads the show through the operation and not through a tool. The event counts below,
            // 0 or 1, hold only as long as this step announces no "sequence-replaced" itself.
            ASSERT_TRUE(operations::set_sequence(*loop.env.services, small_show()).ok());
        }
        const auto before = loaded(loop);
        auto outcome = loop.call(row.tool, row.arguments);
        const auto after = loaded(loop);
        const auto replaced = loop.shell->events_named("sequence-replaced").size();
        if (row.fails) {
            // A failed ASSERT here leaves the whole test, so the remaining rows do not run, while
            // a failed EXPECT lets the table go on.
            ASSERT_FALSE(outcome.ok());
            // -32602 is the JSON-RPC code for invalid parameters.
            EXPECT_EQ(outcome.error().code, -32602);
            if (row.answer_is_prefix)
                EXPECT_TRUE(outcome.error().message.starts_with(row.answer)) << outcome.error().message;
            else EXPECT_EQ(outcome.error().message, row.answer);
            EXPECT_EQ(replaced, 0u);
            ASSERT_EQ(before.has_value(), after.has_value());
            if (before) {
                // Comparing the written-out form covers what the serializer writes in one step,
                // and a mismatch is shown as a line by line difference.
                EXPECT_EQ(engine::serialize_sequence_pretty(*before), engine::serialize_sequence_pretty(*after));
            }
            continue;
        }
        ASSERT_TRUE(outcome.ok()) << outcome.error().message;
        std::string new_id;
        const auto placeholder = row.answer.find("<new id>");
        if (placeholder != std::string::npos) {
            // The text before the placeholder is the same in the real answer, so its position
            // carries over. For "Created sequence '<new id>'" it is 18, and the 36 characters from
            // there are the id.
            new_id = outcome->substr(placeholder, 36);
            EXPECT_EQ(new_id.size(), 36u);
            // A UUID is grouped 8-4-4-4-12, so the version digit comes after 8 + 1 + 4 + 1 = 14
            // characters.
            EXPECT_EQ(new_id[14], '4');  // version 4
        }
        std::string expected = row.answer;
        // 8 is the length of "<new id>". With the real id put in, the whole answer is compared,
        // closing quote included.
        if (placeholder != std::string::npos) expected.replace(placeholder, 8, new_id);
        EXPECT_EQ(*outcome, expected);
        EXPECT_EQ(replaced, 1u);
        ASSERT_TRUE(after.has_value());
        // An ASSERT that fails inside a check returns only from that lambda, so the loop still
        // goes on to the next row.
        if (row.check) row.check(*after, new_id);
    }
}

// Trouble with the render loop must reach the caller as -32603, the JSON-RPC code for an internal
// error, and not as the -32602 the table expects for bad input.
TEST(TimelineTools, MachineryFailuresPassThrough) {
    auto none = glowmere::testing::QueueEnv::without_render_loop();
    auto missing = none.call("add_marker", R"({"time_ms": 1, "label": "x"})");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), (mcp::ToolError{-32603, "Render loop not started"}));

    // A queue with a single slot. Its receiver stays alive in `full` but is never read, so the
    // slot stays taken once it is filled.
    glowmere::testing::QueueEnv full(1);
    auto filler = *full.env.services->render.sender();
    ASSERT_TRUE(engine::try_send_render_command(filler, engine::PlaySequence{}).sent());
    // create_sequence needs nothing loaded and the arguments are valid, so the full queue is what
    // makes it fail. The call returns an error at once and does not wait for room.
    auto refused = full.call("create_sequence", R"({"label": "x", "duration_ms": 1})");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), (mcp::ToolError{-32603, "Send failed: no available capacity"}));
}
