#pragma once

// The parameter header of a Lua effect script: a first line holding
// "@params:" and a JSON array of parameter definitions, for example
//   -- @params: [{"id":"speed","name":"Speed","param_type":{...},"automatable":true}]
// and the start values it gives a new slot.

#include <string_view>
#include <vector>

#include "effects/parameter_definition.hpp"
#include "effects/parameter_value.hpp"

namespace glowmere::effects {

// The definitions of the script's first line (up to the first line feed, a
// closing carriage return dropped): whatever follows the first "@params:"
// there, trimmed, read as a JSON array. A script without the marker, or with
// a list that does not read, declares no parameters; that is not an error.
std::vector<ParameterDefinition> read_script_parameter_header(std::string_view source);

// Each definition's default as a start value, in list order (a later id
// replaces an earlier one). Colours get no white and a neutral colour
// temperature; palettes, points and curves get no start value.
ParameterMap parameter_start_values(const std::vector<ParameterDefinition>& definitions);

}  // namespace glowmere::effects
