/*
 * Turns a JSON number or a quoted one into a C++ number, handing strings to the util parsers,
 * whose errors pass through unchanged.
 */
#include "mcp/lenient_number.hpp"

#include "util/number_text.hpp"

namespace glowmere::mcp {

util::Result<std::uint64_t> read_lenient_unsigned(const json::Value& v, std::uint64_t max) {
    if (v.is_string()) return util::parse_unsigned_text(v.as_string(), max);
    // A number that is negative, fractional or above max falls through to the generic error.
    if (v.is_integer() && !v.is_negative_integer()) {
        const auto value = v.as_u64();
        if (value && *value <= max) return *value;
    }
    return util::Err(std::string(kNotStringOrNumber));
}

util::Result<double> read_lenient_double(const json::Value& v) {
    if (v.is_number()) return v.as_f64();
    if (v.is_string()) return util::parse_double_text(v.as_string());
    return util::Err(std::string(kNotStringOrNumber));
}

}  // namespace glowmere::mcp
