#include "util/number_text.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "util/ascii.hpp"

namespace glowmere::util {
namespace {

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
    while (i < text.size() && is_ascii_digit(text[i])) {
        if (text[i] != '0' && first_nonzero < 0) first_nonzero = static_cast<std::int64_t>(mantissa_digits);
        ++mantissa_digits;
        ++digits_before_point;
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_ascii_digit(text[i])) {
            if (text[i] != '0' && first_nonzero < 0) first_nonzero = static_cast<std::int64_t>(mantissa_digits);
            ++mantissa_digits;
            ++i;
        }
    }
    if (mantissa_digits == 0) return false;
    std::int64_t exponent = 0;
    if (i < text.size() && ascii_lower(text[i]) == 'e') {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        if (i == text.size()) return false;
        while (i < text.size() && is_ascii_digit(text[i])) {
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

template <class Float>
Result<Float> parse_floating_text(std::string_view text) {
    if (text.empty()) return Err(std::string(kEmptyFloat));
    bool negative = false;
    std::string_view body = text;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    const Float sign = negative ? Float(-1) : Float(1);
    if (equals_ascii_lower(body, "inf") || equals_ascii_lower(body, "infinity"))
        return sign * std::numeric_limits<Float>::infinity();
    if (equals_ascii_lower(body, "nan")) return std::copysign(std::numeric_limits<Float>::quiet_NaN(), sign);

    DecimalShape shape;
    if (!decimal_shape(body, shape)) return Err(std::string(kInvalidFloat));
    Float value = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Out of the type's range: the magnitude decides between infinity and zero.
        value = (!shape.all_zero && shape.magnitude > 0) ? std::numeric_limits<Float>::infinity() : Float(0);
    } else if (ec != std::errc() || end != body.data() + body.size()) {
        return Err(std::string(kInvalidFloat));
    }
    return sign * value;
}

}  // namespace

Result<std::uint64_t> parse_unsigned_text(std::string_view text, std::uint64_t max) {
    if (text.empty()) return Err(std::string(kEmptyInteger));
    std::string_view digits = text;
    if (digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return Err(std::string(kInvalidDigit));
    std::uint64_t value = 0;
    bool too_large = false;
    for (const char c : digits) {
        if (!is_ascii_digit(c)) return Err(std::string(kInvalidDigit));
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // value * 10 + digit > max, without wrapping (a digit may exceed a small max).
        if (!too_large && (digit > max || value > (max - digit) / 10)) too_large = true;
        if (!too_large) value = value * 10 + digit;
    }
    if (too_large) return Err(std::string(kIntegerTooLarge));
    return value;
}

Result<float> parse_float_text(std::string_view text) { return parse_floating_text<float>(text); }
Result<double> parse_double_text(std::string_view text) { return parse_floating_text<double>(text); }

}  // namespace glowmere::util
