#pragma once

// Decimal numbers read from text leniently, as the REST query and the MCP tool
// arguments accept them: an optional '+' and digits for an unsigned integer;
// an optional sign and digits with an optional point and exponent, or the
// words inf / infinity / nan in any case, for a floating-point number. Nothing
// is trimmed; out-of-range floating values become infinity or zero. The
// refusal texts are fixed: doors put their own prefix in front.

#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace glowmere::util {

inline constexpr std::string_view kEmptyInteger = "cannot parse integer from empty string";
inline constexpr std::string_view kInvalidDigit = "invalid digit found in string";
inline constexpr std::string_view kIntegerTooLarge = "number too large to fit in target type";
inline constexpr std::string_view kEmptyFloat = "cannot parse float from empty string";
inline constexpr std::string_view kInvalidFloat = "invalid float literal";

// An unsigned decimal integer up to `max`. Every byte is checked before the
// size: "99999x" is a bad digit, not a large number.
Result<std::uint64_t> parse_unsigned_text(std::string_view text, std::uint64_t max);

// A floating-point number of the type asked for (float or double), parsed
// straight into that type.
Result<float> parse_float_text(std::string_view text);
Result<double> parse_double_text(std::string_view text);

}  // namespace glowmere::util
