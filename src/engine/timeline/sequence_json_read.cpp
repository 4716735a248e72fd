// Readers of the timeline document and of its tracks, markers and soundtrack.

#include <utility>

#include "engine/timeline/segment_json.hpp"
#include "engine/timeline/sequence_json.hpp"
#include "json/read.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"

namespace glowmere::engine {
namespace {

using json::field;
using json::Presence;

}  // namespace

// Gives the reader the key, member and presence rule of each Track field. Entries without a
// Presence argument are the required ones, so a track must bring id, index, name and color, while
// the switches, the height and the fixture list may be left out. The keys have to stay equal to
// those in write_track and track_to_json_value. If one side alone is renamed, written files no
// longer read back: the new key is skipped as unknown and the old one counts as missing.
const json::RecordTable<Track>& record_table(json::TypeTag<Track>) {
    // A function-local static is built on the first call, with thread-safe initialisation, and the
    // returned reference stays valid for later reads.
    static const json::RecordTable<Track> table{
        "Track",
        {
            field("id", &Track::id),
            field("index", &Track::index),
            field("name", &Track::name),
            field("color", &Track::color),
            field("mute", &Track::mute, Presence::Default),
            field("solo", &Track::solo, Presence::Default),
            field("lock", &Track::lock, Presence::Default),
            field("expanded", &Track::expanded, Presence::Default),
            field("height_override", &Track::height_override, Presence::Optional),
            field("target_fixture_ids", &Track::target_fixture_ids, Presence::Default),
        }};
    return table;
}

// A marker has no optional parts: leaving out any of the five keys fails the marker and with it
// the sequence that holds it.
const json::RecordTable<SequenceMarker>& record_table(json::TypeTag<SequenceMarker>) {
    static const json::RecordTable<SequenceMarker> table{"SequenceMarker",
                                                         {
                                                             field("id", &SequenceMarker::id),
                                                             field("time_ms", &SequenceMarker::time_ms),
                                                             field("label", &SequenceMarker::label),
                                                             field("color", &SequenceMarker::color),
                                                             field("kind", &SequenceMarker::kind),
                                                         }};
    return table;
}

// Only path and name are required, so a soundtrack entry may omit its offset, length and mute
// state.
const json::RecordTable<Soundtrack>& record_table(json::TypeTag<Soundtrack>) {
    static const json::RecordTable<Soundtrack> table{
        "Soundtrack",
        {
            field("path", &Soundtrack::path),
            field("name", &Soundtrack::name),
            field("offset_ms", &Soundtrack::offset_ms, Presence::Default),
            field("duration_ms", &Soundtrack::duration_ms, Presence::Default),
            field("muted", &Soundtrack::muted, Presence::Default),
        }};
    return table;
}

// The top-level table, whose list and object members lead back to the readers of the nested types.
// "segments" and "loop_active" must be present, even if the list is empty, whereas a document
// without "tracks", "markers" or "soundtrack" is still accepted.
const json::RecordTable<Sequence>& record_table(json::TypeTag<Sequence>) {
    static const json::RecordTable<Sequence> table{
        "Sequence",
        {
            field("id", &Sequence::id),
            field("label", &Sequence::label),
            field("duration_ms", &Sequence::duration_ms),
            field("bpm", &Sequence::bpm, Presence::Optional),
            field("segments", &Sequence::segments),
            field("loop_active", &Sequence::loop_active),
            field("loop_crossfade_ms", &Sequence::loop_crossfade_ms, Presence::Default),
            field("tracks", &Sequence::tracks, Presence::Default),
            field("markers", &Sequence::markers, Presence::Default),
            field("soundtrack", &Sequence::soundtrack, Presence::Optional),
        }};
    return table;
}

json::Status read_value(const json::Value& v, MarkerKind& out) { return json::read_enum(v, out, kMarkerKindNames); }

// Fills a local track first and moves it to `out` only after the whole record was read, so a
// failure halfway leaves the caller's object as it was. The marker, soundtrack and sequence
// readers below follow the same pattern.
json::Status read_value(const json::Value& v, Track& out) {
    Track track;
    GLOWMERE_JSON_TRY(json::read_record(v, track, record_table(json::type_tag<Track>)));
    out = std::move(track);
    return json::ok();
}

json::Status read_value(const json::Value& v, SequenceMarker& out) {
    SequenceMarker marker;
    GLOWMERE_JSON_TRY(json::read_record(v, marker, record_table(json::type_tag<SequenceMarker>)));
    out = std::move(marker);
    return json::ok();
}

json::Status read_value(const json::Value& v, Soundtrack& out) {
    Soundtrack soundtrack;
    GLOWMERE_JSON_TRY(json::read_record(v, soundtrack, record_table(json::type_tag<Soundtrack>)));
    out = std::move(soundtrack);
    return json::ok();
}

json::Status read_value(const json::Value& v, Sequence& out) {
    Sequence sequence;
    GLOWMERE_JSON_TRY(json::read_record(v, sequence, record_table(json::type_tag<Sequence>)));
    out = std::move(sequence);
    return json::ok();
}

// An error returns early through the macro, so the local sequence is handed out only when it was
// read completely.
json::Result<Sequence> deserialize_sequence(const json::Value& value) {
    Sequence sequence;
    GLOWMERE_JSON_TRY(read_value(value, sequence));
    return sequence;
}

// Two stages can fail here: json::parse on malformed text, and the tree reader on well-formed JSON
// that does not fit the tables. Both report through the same error type.
json::Result<Sequence> deserialize_sequence(std::string_view text) {
    auto tree = json::parse(text);
    if (!tree) return util::Err(std::move(tree).error());
    return deserialize_sequence(*tree);
}

json::Result<Sequence> visit_sequence_map(const json::Value& value) { return deserialize_sequence(value); }

// The generic list reader depends on the read_value overload for Sequence above.
json::Result<std::vector<Sequence>> visit_sequence_list(const json::Value& value) {
    std::vector<Sequence> list;
    GLOWMERE_JSON_TRY(json::read_value(value, list));
    return list;
}

// Turns the structured JSON error into plain text for callers that work with util::Result.
util::Result<Sequence> parse_sequence_json(std::string_view text) {
    auto sequence = deserialize_sequence(text);
    if (!sequence) return util::Err(sequence.error().to_string());
    // The rvalue call moves the sequence out of the result instead of copying its lists.
    return std::move(sequence).value();
}

}  // namespace glowmere::engine
