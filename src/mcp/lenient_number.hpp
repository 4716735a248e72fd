#pragma once

// Numbers in tool arguments read leniently: assistants often quote numbers,
// so an integer field takes a JSON integer or a string holding one, and a
// decimal field any JSON number or a string holding one. The error texts are
// fixed; clients see them after "failed to deserialize parameters: ".

#include <cstdint>
#include <string>
#include <string_view>

#include "json/value.hpp"
#include "util/result.hpp"

namespace glowmere::mcp {

inline constexpr std::string_view kNotStringOrNumber = "data did not match any variant of untagged enum StringOrNum";

// An unsigned integer up to `max`: a JSON integer in 0..max (no fraction, no
// exponent), or a string of an optional '+' and decimal digits, nothing else.
util::Result<std::uint64_t> read_lenient_unsigned(const json::Value& v, std::uint64_t max);

// A double: any JSON number, or a string in decimal notation (optional sign,
// digits with optional fraction and exponent) or one of the words inf,
// infinity, nan in any case with an optional sign. Nothing is trimmed.
// Strings are read by util/number_text.hpp, which names the faults.
util::Result<double> read_lenient_double(const json::Value& v);

}  // namespace glowmere::mcp
