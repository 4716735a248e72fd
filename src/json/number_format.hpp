#pragma once

// Locale-proof number texts for the writers and for error messages.
//
// Floats are written in their shortest round-trip form (std::to_chars
// shortest digits), always recognisable as floats when read back:
//   - plain notation while the number has at most 16 integer digits (f32: 13)
//     and fewer than 5 zeros after the point (f32: 6), with ".0" on whole
//     numbers: 120.0, 0.1, -0.0, 0.00001, 1000000000000000.0;
//   - otherwise scientific with a lower-case "e", no "+" and no leading zeros
//     in the exponent: 1e16, 1e21, 1.5e-7, 1.7976931348623157e308.
// Non-finite values are written as null.

#include <cstdint>
#include <string>

namespace glowmere::json {

void append_f64(std::string& out, double d);
// The f32's own shortest text (0.1f -> "0.1"). Widen to double first where a
// value form asks for the f64 text (0.1f -> 0.10000000149011612).
void append_f32(std::string& out, float f);
void append_i64(std::string& out, std::int64_t i);
void append_u64(std::string& out, std::uint64_t u);

std::string format_f64(double d);
std::string format_f32(float f);

}  // namespace glowmere::json
