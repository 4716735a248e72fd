#pragma once

// The JSON text reader: turns a whole document into a Value tree.
//
// - exactly one value, then only whitespace ("trailing characters" else);
// - whitespace is space, tab, LF and CR only;
// - strict numbers: an integer has neither fraction nor exponent (1500.0 and
//   1e3 are floats); integers cover the full u64 and i64 ranges, larger ones
//   are read as floats; a float beyond the f64 range is "number out of range";
// - strings must be valid UTF-8; \u escapes must pair surrogates;
// - nesting deeper than kMaxDepth arrays/objects is "recursion limit exceeded".
// Error texts and positions: see json/error.hpp.

#include <string_view>

#include "json/error.hpp"
#include "json/value.hpp"

namespace glowmere::json {

inline constexpr int kMaxDepth = 128;

Result<Value> parse(std::string_view text);

}  // namespace glowmere::json
