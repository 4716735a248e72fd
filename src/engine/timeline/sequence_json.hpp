#pragma once

// JSON form of a timeline document (Sequence with its tracks, markers and
// soundtrack; segments as in segment_json.hpp).
//
// Reading: keys matched exactly in any order, unknown keys skipped at every
// level, a repeated key or a missing required key fails the whole read with
// the JSON reader's text; unsigned integers are strict (1000.0 and 1e3 are
// refused). Nothing partial is ever returned.
// Writing: the indented form lists every member in declared order with absent
// optionals as null ("bpm" always as a float, 120.0); the generic-value form
// has the same members with keys in byte order.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/timeline/sequence.hpp"
#include "json/error.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "util/result.hpp"

namespace glowmere::engine {

// The field tables the readers read with (and docs/records.md prints).
const json::RecordTable<Track>& record_table(json::TypeTag<Track>);
const json::RecordTable<SequenceMarker>& record_table(json::TypeTag<SequenceMarker>);
const json::RecordTable<Soundtrack>& record_table(json::TypeTag<Soundtrack>);
const json::RecordTable<Sequence>& record_table(json::TypeTag<Sequence>);
inline std::span<const std::string_view> enum_names(json::TypeTag<MarkerKind>) { return kMarkerKindNames; }

json::Status read_value(const json::Value& v, MarkerKind& out);
json::Status read_value(const json::Value& v, Track& out);
json::Status read_value(const json::Value& v, SequenceMarker& out);
json::Status read_value(const json::Value& v, Soundtrack& out);
json::Status read_value(const json::Value& v, Sequence& out);

// One sequence from a parsed tree (an element of a project's "sequences", a
// show cue's "sequence") or from a whole text.
json::Result<Sequence> deserialize_sequence(const json::Value& value);
json::Result<Sequence> deserialize_sequence(std::string_view text);
// The same as deserialize_sequence on a parsed tree.
json::Result<Sequence> visit_sequence_map(const json::Value& value);
// A JSON array of sequences, read element by element; the first bad element fails the list.
json::Result<std::vector<Sequence>> visit_sequence_list(const json::Value& value);

// One JSON object, optionally surrounded by whitespace; the error is
// "<fault> at line L column C".
util::Result<Sequence> parse_sequence_json(std::string_view text);

// Writes the sequence at the writer's position and depth.
void serialize_sequence(json::Writer& w, const Sequence& sequence);
// The whole indented text (no final newline).
std::string serialize_sequence_pretty(const Sequence& sequence);

json::Value track_to_json_value(const Track& track);
json::Value marker_to_json_value(const SequenceMarker& marker);
json::Value soundtrack_to_json_value(const Soundtrack& soundtrack);
json::Value sequence_to_json_value(const Sequence& sequence);

}  // namespace glowmere::engine
