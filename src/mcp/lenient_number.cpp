#include "mcp/lenient_number.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "util/ascii.hpp"

namespace glowmere::mcp {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Where the digits of a decimal literal stand, once its form was checked.
struct DecimalShape {
    bool all_zero = true;
    // Decimal exponent of the first non-zero digit (1 for "1", -1 for "0.1"),
    // saturated, to tell overflow from underflow when conversion is out of range.
    std::int64_t magnitude = 0;
};

// Checks `text` (no sign) against digits [. digits] [e [sign] digits], with at
// least one digit before or after the point.
bool decimal_shape(std::string_view text, DecimalShape& shape) {
    std::size_t i = 0;
    std::size_t mantissa_digits = 0;
    std::int64_t digits_before_point = 0;
    std::int64_t first_nonzero = -1;  // index among the mantissa digits
    while (i < text.size() && is_digit(text[i])) {
        if (text[i] != '0' && first_nonzero < 0) first_nonzero = static_cast<std::int64_t>(mantissa_digits);
        ++mantissa_digits;
        ++digits_before_point;
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) {
            if (text[i] != '0' && first_nonzero < 0) first_nonzero = static_cast<std::int64_t>(mantissa_digits);
            ++mantissa_digits;
            ++i;
        }
    }
    if (mantissa_digits == 0) return false;
    std::int64_t exponent = 0;
    if (i < text.size() && util::ascii_lower(text[i]) == 'e') {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        if (i == text.size()) return false;
        while (i < text.size() && is_digit(text[i])) {
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (negative) exponent = -exponent;
    }
    if (i != text.size()) return false;
    shape.all_zero = first_nonzero < 0;
    shape.magnitude = exponent + digits_before_point - (first_nonzero < 0 ? 0 : first_nonzero);
    return true;
}

}  // namespace

util::Result<std::uint64_t> parse_unsigned_text(std::string_view text, std::uint64_t max) {
    if (text.empty()) return util::Err(std::string(kEmptyInteger));
    std::string_view digits = text;
    if (digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return util::Err(std::string(kInvalidDigit));
    std::uint64_t value = 0;
    bool too_large = false;
    for (const char c : digits) {
        if (!is_digit(c)) return util::Err(std::string(kInvalidDigit));
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (!too_large && (value > (max - digit) / 10)) too_large = true;
        if (!too_large) value = value * 10 + digit;
    }
    // Every byte is checked first: "99999x" is a bad digit, not a large number.
    if (too_large) return util::Err(std::string(kIntegerTooLarge));
    return value;
}

util::Result<double> parse_double_text(std::string_view text) {
    if (text.empty()) return util::Err(std::string(kEmptyFloat));
    bool negative = false;
    std::string_view body = text;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    const double sign = negative ? -1.0 : 1.0;
    if (util::equals_ascii_lower(body, "inf") || util::equals_ascii_lower(body, "infinity"))
        return sign * std::numeric_limits<double>::infinity();
    if (util::equals_ascii_lower(body, "nan")) return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);

    DecimalShape shape;
    if (!decimal_shape(body, shape)) return util::Err(std::string(kInvalidFloat));
    double value = 0.0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        value = (!shape.all_zero && shape.magnitude > 0) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || end != body.data() + body.size()) {
        return util::Err(std::string(kInvalidFloat));
    }
    return sign * value;
}

util::Result<std::uint64_t> read_lenient_unsigned(const json::Value& v, std::uint64_t max) {
    if (v.is_string()) return parse_unsigned_text(v.as_string(), max);
    if (v.is_integer() && !v.is_negative_integer()) {
        const auto value = v.as_u64();
        if (value && *value <= max) return *value;
    }
    return util::Err(std::string(kNotStringOrNumber));
}

util::Result<double> read_lenient_double(const json::Value& v) {
    if (v.is_number()) return v.as_f64();
    if (v.is_string()) return parse_double_text(v.as_string());
    return util::Err(std::string(kNotStringOrNumber));
}

}  // namespace glowmere::mcp
