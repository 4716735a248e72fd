#pragma once

// The value parser for single values that arrive from the front end and the
// MCP tools, with its own (German) error texts.

#include "effects/parameter_value.hpp"
#include "json/value.hpp"
#include "util/result.hpp"

namespace glowmere::effects {

// Accepts {"Integer"|"Float"|"Boolean"|"Color"|"Enum"|"Point2D": ...}. The
// caller has already parsed the argument text and reports syntax faults itself.
util::Result<ParameterValue> parse_parameter_value(const json::Value& value);

}  // namespace glowmere::effects
