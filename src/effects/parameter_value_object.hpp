#pragma once

// A parameter map given as one JSON object of parameter id → tagged value
// ({"speed": {"Float": 2}}), as the front end sends a script's initial values.

#include <string>

#include "effects/parameter_value.hpp"
#include "json/value.hpp"
#include "util/result.hpp"

namespace glowmere::effects {

struct ParameterObjectError {
    bool not_an_object = false;  // the value is no JSON object
    std::string value_error;     // otherwise: parse_parameter_value's text for the first bad entry
};

// Entries are read in byte order of their keys and the first bad one decides;
// a key given twice counts once, with its later value. Keys are not checked
// against any effect's parameters.
util::Result<ParameterMap, ParameterObjectError> read_parameter_value_object(const json::Value& value);

}  // namespace glowmere::effects
