/*
 * Builds timeline values for tests: small helpers fill in a segment, track, keyframe or sequence
 * with fixed defaults, and full_sequence combines them into one large sample. The helpers check
 * nothing, so tests can also create values that make no sense on a real timeline, such as a
 * segment that ends before it starts. read_fixture loads the golden text such values are compared
 * with.
 */
#pragma once

// Sequences and segments for the timeline tests, and the sequence held by
// the golden files in tests/fixtures/timeline/, written out field by field.

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "engine/timeline/sequence.hpp"

namespace glowmere::timeline_test {

using namespace glowmere::engine;

// Reads in binary mode, so line endings arrive unchanged, and drops trailing newlines so that the
// text can match output written without one. A file that cannot be opened yields an empty string
// rather than an error.
inline std::string read_fixture(const std::string& name) {
    std::ifstream in(std::string(GLOWMERE_FIXTURES_DIR) + "/timeline/" + name, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The built-in "regenbogen" definition with every optional absent.
inline effects::EffectDefinition rainbow_definition() {
    // Timestamps and versions are fixed text, so the same definition comes out on every run.
    effects::EffectDefinition d;
    d.hfx_version = "1.0";
    d.id = "regenbogen";
    d.metadata.name = "Rainbow";
    d.metadata.author.name = "Glowmere";
    d.metadata.description = "Animated rainbow gradient";
    d.metadata.version = "1.0.0";
    d.metadata.created_at = "2024-01-01T00:00:00+00:00";
    d.metadata.updated_at = "2024-01-01T00:00:00+00:00";
    d.computation = effects::BuiltInComputation{"regenbogen"};
    d.capabilities.category = effects::EffectCategory::Animated;
    d.capabilities.animated = true;
    return d;
}

// A built-in definition naming `effect_id` (unknown ids fail to instantiate).
inline effects::EffectDefinition builtin_definition(std::string effect_id) {
    auto d = rainbow_definition();
    // Copied here and moved on the next line; the other way round, the id would be read from a
    // moved-from string.
    d.id = effect_id;
    d.computation = effects::BuiltInComputation{std::move(effect_id)};
    return d;
}

inline SequenceSegment segment(std::string id, std::uint64_t start, std::uint64_t end, std::uint32_t track = 0) {
    SequenceSegment s;
    s.id = std::move(id);
    // Taken from s.id because the parameter was moved from on the line above; track does the same
    // for its name.
    s.label = s.id;
    s.effect_definition = rainbow_definition();
    s.start_ms = start;
    s.end_ms = end;
    s.track = track;
    s.color = "#6366f1";
    return s;
}

inline Track track(std::string id, std::uint32_t index, FixtureIdList fixtures = {}) {
    Track t;
    t.id = std::move(id);
    t.index = index;
    t.name = t.id;
    t.color = "#6366f1";
    t.target_fixture_ids = std::move(fixtures);
    return t;
}

inline Sequence sequence(std::uint64_t duration_ms, std::vector<SequenceSegment> segments = {}) {
    Sequence s;
    s.id = "seq";
    s.label = "Sequence";
    s.duration_ms = duration_ms;
    s.segments = std::move(segments);
    return s;
}

inline Keyframe keyframe(std::uint64_t time_ms, effects::ParameterValue value, Easing easing = Easing::Linear) {
    Keyframe k;
    k.time_ms = time_ms;
    k.value = std::move(value);
    k.easing = easing;
    return k;
}

// sequence_full_indented.json
inline Sequence full_sequence() {
    // Many values are picked at the edges: quotes inside the label, an opacity above 1, the
    // largest 32-bit track index, a marker behind the end. A change to any field has to be matched
    // in the golden file.
    Sequence s;
    s.id = "seq-1";
    s.label = "Show \"Eins\"";
    s.duration_ms = 10000;
    s.bpm = 120.0;

    SequenceSegment a = segment("seg-a", 0, 4000, 1);
    a.label = "Rainbow";
    a.blend_mode = BlendMode::Additive;
    a.opacity = 1.0;
    a.transition = {500, 250, Easing::EaseIn, Easing::EaseInOutCubic};
    // The static value stays next to the "speed" automation below, so both ways of setting one
    // parameter are present at once.
    a.parameter.emplace("speed", 2.5);
    Keyframe k1 = keyframe(1000, 1.0, Easing::EaseOut);
    k1.interp = KeyframeInterp::Bezier;
    k1.out_tangent = Tangent{0.25, 0.1};
    k1.in_tangent = Tangent{-0.25, -0.1};
    // The first keyframe keeps the default interpolation and has no tangents set, while the second
    // has Bezier and both tangents.
    a.automations.push_back({"speed", {keyframe(0, 0.5), k1}});
    a.color = "#ff0000";
    a.target_fixture_ids = FixtureIdList{"F1"};
    a.loop_dauer_ms = 2000;
    // Names "track-2" while the numeric track is 1, an index that neither track below has, so the
    // two references stay distinguishable.
    a.track_id = "track-2";

    // Starts at 5000 and ends at 1000; such a segment is kept as it is, not swapped or dropped.
    SequenceSegment b = segment("seg-b", 5000, 1000, 0);
    b.label = "Fire";
    b.opacity = 2.5;

    s.segments = {a, b};
    s.loop_active = true;
    s.loop_crossfade_ms = 2000;
    Track strips = track("track-2", 4294967295u, {"F1", "F2"});
    strips.name = "Strips";
    strips.color = "#22c55e";
    strips.mute = strips.solo = strips.lock = strips.expanded = true;
    strips.height_override = 80;
    Track main = track("track-1", 0);
    main.name = "Main";
    s.tracks = {main, strips};
    // The marker at 12000 lies beyond the 10000 ms duration and stands before the one at 1000, so
    // the list order is not time order.
    s.markers = {{"m-2", 12000, "After the end", "#00ff00", MarkerKind::LoopEnd},
                 {"m-1", 1000, "Drop", "#ff00ff", MarkerKind::Cue}};
    s.soundtrack = Soundtrack{"/music/show.mp3", "Show", 250, 180000, true};
    return s;
}

}  // namespace glowmere::timeline_test
