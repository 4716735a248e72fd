#pragma once

// The value parser for single values that arrive from the front end and the
// MCP tools, with its own (German) error texts.

#include "effects/parameter_value.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "util/result.hpp"

namespace glowmere::effects {

// Accepts {"Integer"|"Float"|"Boolean"|"Color"|"Enum"|"Point2D": ...}. The
// caller has already parsed the argument text and reports syntax faults itself.
util::Result<ParameterValue> parse_parameter_value(const json::Value& value);

// The kinds parse_parameter_value reads, for the record reference.
json::VariantDescription describe_tagged_parameter_value();
// Names the value parse_parameter_value reads (a command argument's document type).
struct TaggedParameterValue {};
std::string json_type_text(json::TypeTag<TaggedParameterValue>);

}  // namespace glowmere::effects
