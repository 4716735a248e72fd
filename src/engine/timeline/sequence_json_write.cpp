// Writers of the timeline document: the indented form and the generic-value form.

#include <cmath>
#include <string>

#include "engine/timeline/segment_json.hpp"
#include "engine/timeline/sequence_json.hpp"

namespace glowmere::engine {
namespace {

// Copies the view into an owned string, which lets the name of an enum value be stored in the
// tree.
json::Value string_value(std::string_view s) { return json::Value::string(std::string(s)); }

// JSON has no notation for NaN or infinity, so such a tempo becomes the same null as an absent
// one, and the two cannot be told apart in the output.
json::Value bpm_value(const std::optional<double>& bpm) {
    if (!bpm || !std::isfinite(*bpm)) return json::Value::null();
    return json::Value::floating(*bpm);
}

// The chain of calls fixes the member order in the text. A new Track field needs an entry here, in
// track_to_json_value and in the record table, otherwise one form loses it or the reader skips it.
void write_track(json::Writer& w, const Track& track) {
    w.begin_object()
        .member("id", track.id)
        .member("index", track.index)
        .member("name", track.name)
        .member("color", track.color)
        .member("mute", track.mute)
        .member("solo", track.solo)
        .member("lock", track.lock)
        .member("expanded", track.expanded)
        .member("height_override", track.height_override)
        .member("target_fixture_ids", track.target_fixture_ids)
        .end_object();
}

// The kind goes out as its name, not its number, because the reader matches it against
// kMarkerKindNames.
void write_marker(json::Writer& w, const SequenceMarker& marker) {
    w.begin_object()
        .member("id", marker.id)
        .member("time_ms", marker.time_ms)
        .member("label", marker.label)
        .member("color", marker.color)
        .member("kind", marker_kind_name(marker.kind))
        .end_object();
}

void write_soundtrack(json::Writer& w, const Soundtrack& soundtrack) {
    w.begin_object()
        .member("path", soundtrack.path)
        .member("name", soundtrack.name)
        .member("offset_ms", soundtrack.offset_ms)
        .member("duration_ms", soundtrack.duration_ms)
        .member("muted", soundtrack.muted)
        .end_object();
}

}  // namespace

// Opens and closes exactly one object, so it can also stand as an element or member value inside a
// larger document.
void serialize_sequence(json::Writer& w, const Sequence& sequence) {
    w.begin_object();
    w.member("id", sequence.id).member("label", sequence.label).member("duration_ms", sequence.duration_ms);
    // The key is written apart from the chain because a present and an absent tempo need different
    // calls. A value must follow the key on both paths.
    w.key("bpm");
    if (sequence.bpm) w.f64(*sequence.bpm);  // not finite: null
    else w.null();
    // List order is part of the data: segments on the same track are layered in this order by
    // collect_active_segments, so sorting them here would change the picture after reloading.
    w.key("segments").begin_array();
    for (const auto& segment : sequence.segments) serialize_segment(w, segment);
    w.end_array();
    w.member("loop_active", sequence.loop_active).member("loop_crossfade_ms", sequence.loop_crossfade_ms);
    w.key("tracks").begin_array();
    for (const auto& track : sequence.tracks) write_track(w, track);
    w.end_array();
    w.key("markers").begin_array();
    for (const auto& marker : sequence.markers) write_marker(w, marker);
    w.end_array();
    // The key is written even without a soundtrack, so the set of members stays the same for every
    // sequence.
    w.key("soundtrack");
    if (sequence.soundtrack) write_soundtrack(w, *sequence.soundtrack);
    else w.null();
    w.end_object();
}

// The writer puts its text into `out`, which is declared first and therefore outlives it.
std::string serialize_sequence_pretty(const Sequence& sequence) {
    std::string out;
    json::Writer w(out, json::Layout::Indented);
    serialize_sequence(w, sequence);
    return out;
}

// Tree counterpart of write_track with the same ten members. The order of the set calls does not
// show in the result, since this form keeps its keys in byte order.
json::Value track_to_json_value(const Track& track) {
    json::Value object = json::Value::object();
    object.set("id", json::Value::string(track.id));
    object.set("index", json::Value::unsigned_integer(track.index));
    object.set("name", json::Value::string(track.name));
    object.set("color", json::Value::string(track.color));
    object.set("mute", json::Value::boolean(track.mute));
    object.set("solo", json::Value::boolean(track.solo));
    object.set("lock", json::Value::boolean(track.lock));
    object.set("expanded", json::Value::boolean(track.expanded));
    // An absent height is stored as null instead of being dropped, which matches the indented
    // form.
    object.set("height_override",
               track.height_override ? json::Value::unsigned_integer(*track.height_override) : json::Value::null());
    // The array is completed before it is moved into the object; `ids` must not be used after
    // that.
    json::Value ids = json::Value::array();
    for (const auto& id : track.target_fixture_ids) ids.push_back(json::Value::string(id));
    object.set("target_fixture_ids", std::move(ids));
    return object;
}

json::Value marker_to_json_value(const SequenceMarker& marker) {
    json::Value object = json::Value::object();
    object.set("id", json::Value::string(marker.id));
    object.set("time_ms", json::Value::unsigned_integer(marker.time_ms));
    object.set("label", json::Value::string(marker.label));
    object.set("color", json::Value::string(marker.color));
    object.set("kind", string_value(marker_kind_name(marker.kind)));
    return object;
}

// Carries the same five members as write_soundtrack; the absent case is handled by
// sequence_to_json_value.
json::Value soundtrack_to_json_value(const Soundtrack& soundtrack) {
    json::Value object = json::Value::object();
    object.set("path", json::Value::string(soundtrack.path));
    object.set("name", json::Value::string(soundtrack.name));
    object.set("offset_ms", json::Value::unsigned_integer(soundtrack.offset_ms));
    object.set("duration_ms", json::Value::unsigned_integer(soundtrack.duration_ms));
    object.set("muted", json::Value::boolean(soundtrack.muted));
    return object;
}

// Builds the tree from the inside out: each track, marker and soundtrack becomes its own value and
// is then placed in the sequence object. Empty lists give empty arrays, not null.
json::Value sequence_to_json_value(const Sequence& sequence) {
    json::Value object = json::Value::object();
    object.set("id", json::Value::string(sequence.id));
    object.set("label", json::Value::string(sequence.label));
    object.set("duration_ms", json::Value::unsigned_integer(sequence.duration_ms));
    // The finite check has to happen here through bpm_value, whereas in serialize_sequence the
    // writer turns a non-finite number into null itself.
    object.set("bpm", bpm_value(sequence.bpm));
    object.set("segments", segments_to_json_value(sequence.segments));
    object.set("loop_active", json::Value::boolean(sequence.loop_active));
    object.set("loop_crossfade_ms", json::Value::unsigned_integer(sequence.loop_crossfade_ms));
    json::Value tracks = json::Value::array();
    for (const auto& track : sequence.tracks) tracks.push_back(track_to_json_value(track));
    object.set("tracks", std::move(tracks));
    json::Value markers = json::Value::array();
    for (const auto& marker : sequence.markers) markers.push_back(marker_to_json_value(marker));
    object.set("markers", std::move(markers));
    object.set("soundtrack",
               sequence.soundtrack ? soundtrack_to_json_value(*sequence.soundtrack) : json::Value::null());
    return object;
}

}  // namespace glowmere::engine
