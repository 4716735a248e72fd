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
inline constexpr std::string_view kEmptyInteger = "cannot parse integer from empty string";
inline constexpr std::string_view kInvalidDigit = "invalid digit found in string";
inline constexpr std::string_view kIntegerTooLarge = "number too large to fit in target type";
inline constexpr std::string_view kEmptyFloat = "cannot parse float from empty string";
inline constexpr std::string_view kInvalidFloat = "invalid float literal";

// An unsigned integer up to `max`: a JSON integer in 0..max (no fraction, no
// exponent), or a string of an optional '+' and decimal digits, nothing else.
util::Result<std::uint64_t> read_lenient_unsigned(const json::Value& v, std::uint64_t max);

// A double: any JSON number, or a string in decimal notation (optional sign,
// digits with optional fraction and exponent) or one of the words inf,
// infinity, nan in any case with an optional sign. Nothing is trimmed.
util::Result<double> read_lenient_double(const json::Value& v);

// The text parsers on their own (the string branch of the two readers).
util::Result<std::uint64_t> parse_unsigned_text(std::string_view text, std::uint64_t max);
util::Result<double> parse_double_text(std::string_view text);

}  // namespace glowmere::mcp
