#pragma once

// JSON form of parameter automations and their keyframes: readers (text and
// parsed tree read the same documents), the indented writer used inside a
// segment, and the generic-value form of the "sequence-replaced" payload.
// The optional keyframe members "interp", "out_tangent" and "in_tangent" are
// left out when absent, never written as null.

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
const json::RecordTable<Keyframe>& record_table(json::TypeTag<Keyframe>);
const json::RecordTable<ParameterAutomation>& record_table(json::TypeTag<ParameterAutomation>);
inline std::span<const std::string_view> enum_names(json::TypeTag<Easing>) { return kEasingNames; }
inline std::span<const std::string_view> enum_names(json::TypeTag<KeyframeInterp>) { return kKeyframeInterpNames; }
std::string json_type_text(json::TypeTag<Tangent>);

json::Status read_value(const json::Value& v, Easing& out);
json::Status read_value(const json::Value& v, KeyframeInterp& out);
// An array of exactly two numbers [x, y].
json::Status read_value(const json::Value& v, Tangent& out);
json::Status read_value(const json::Value& v, Keyframe& out);
json::Status read_value(const json::Value& v, ParameterAutomation& out);

// A segment's "automations" array, in document order (keyframes unsorted).
json::Result<std::vector<ParameterAutomation>> deserialize_automations(const json::Value& value);
json::Result<std::vector<ParameterAutomation>> deserialize_automations(std::string_view text);

// Keys in declared order: "parameter_id", "keyframes"; keyframe "time_ms",
// "value", "easing", then "interp", "out_tangent", "in_tangent" when present.
void serialize_keyframe(json::Writer& w, const Keyframe& keyframe);
void serialize_automations(json::Writer& w, std::span<const ParameterAutomation> automations);

json::Value keyframe_to_json_value(const Keyframe& keyframe);
// The "automations" member's value: an array of automation objects.
json::Value automations_to_json_value(std::span<const ParameterAutomation> automations);

// Adds `key`: "<easing name>" to an in-memory object.
void easing_to_json_value(json::Value& object, std::string key, Easing easing);

}  // namespace glowmere::engine
