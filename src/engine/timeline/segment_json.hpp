#pragma once

// JSON form of timeline segments and their transitions: readers (text and
// parsed tree read the same documents), the indented writer (all fifteen
// members in declared order, absent optionals as null) and the generic-value
// form (keys in byte order) of the "sequence-replaced" payload.

#include <span>
#include <string_view>
#include <vector>

#include "engine/timeline/sequence.hpp"
#include "json/error.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace glowmere::engine {

// The field tables the readers read with (and docs/records.md prints).
const json::RecordTable<SegmentTransition>& record_table(json::TypeTag<SegmentTransition>);
const json::RecordTable<SequenceSegment>& record_table(json::TypeTag<SequenceSegment>);
inline std::span<const std::string_view> enum_names(json::TypeTag<BlendMode>) { return kBlendModeNames; }

json::Status read_value(const json::Value& v, BlendMode& out);
json::Status read_value(const json::Value& v, SegmentTransition& out);
// "effekt_definition" is read as "effect_definition"; both in one object is a duplicate.
json::Status read_value(const json::Value& v, SequenceSegment& out);

json::Result<std::vector<SequenceSegment>> deserialize_segment_list(const json::Value& value);
json::Result<std::vector<SequenceSegment>> deserialize_segment_list(std::string_view text);
json::Result<SegmentTransition> deserialize_segment_transition(const json::Value& value);
json::Result<SegmentTransition> deserialize_segment_transition(std::string_view text);

void serialize_segment_transition(json::Writer& w, const SegmentTransition& transition);
// One element of the indented "segments" array, at the writer's depth.
void serialize_segment(json::Writer& w, const SequenceSegment& segment);

json::Value segment_transition_to_json_value(const SegmentTransition& transition);
json::Value segment_to_json_value(const SequenceSegment& segment);
json::Value segments_to_json_value(std::span<const SequenceSegment> segments);

}  // namespace glowmere::engine
