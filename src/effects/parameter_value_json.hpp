#pragma once

// JSON form of parameter values ({"Float": 2.5}) and parameter maps: writers,
// the generic-value form, and the general reader for stored documents.

#include <string>
#include <string_view>

#include "effects/lin_rgba.hpp"
#include "effects/parameter_value.hpp"
#include "json/error.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "util/result.hpp"

namespace glowmere::effects {

// The field tables the readers read with (and docs/records.md prints).
const json::RecordTable<LinRgba>& record_table(json::TypeTag<LinRgba>);
const json::RecordTable<ColorStop>& record_table(json::TypeTag<ColorStop>);
// A stored parameter value: {"<kind>": data}.
json::VariantDescription describe_parameter_value();
std::string json_type_text(json::TypeTag<ParameterValue>);

// Writes the single-key object at the writer's position (LinRgba channels as
// their f32 text: 0.1f is written 0.1).
void serialize_parameter_value_pretty(json::Writer& w, const ParameterValue& value);
// A parameter map as one object, members in the map's iteration order.
void serialize_parameter_map(json::Writer& w, const ParameterMap& map);

std::string parameter_value_to_compact_json(const ParameterValue& value);
std::string parameter_value_to_pretty_json(const ParameterValue& value);

// Generic-value form: LinRgba channels widened to f64 first (0.1f becomes
// 0.10000000149011612), keys in byte order.
json::Value parameter_value_to_json_value(const ParameterValue& value);
json::Value parameter_map_to_json_value(const ParameterMap& map);

// General reader (stored documents): exactly one member naming the variant.
json::Result<ParameterValue> visit_parameter_value(const json::Value& value);
// An object of id -> value; a later member with the same id replaces an
// earlier one.
json::Result<ParameterMap> deserialize_parameter_map(const json::Value& value);

// Whole-text forms; the error is "<fault> at line L column C".
util::Result<ParameterValue> parse_parameter_value_document(std::string_view text);
util::Result<ParameterMap> parse_parameter_map(std::string_view text);

}  // namespace glowmere::effects
