#include "control/rest_query.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "util/ascii.hpp"
#include "util/saturating_cast.hpp"
#include "util/url.hpp"

namespace glowmere::control {
namespace {

std::string form_decode(std::string_view text) {
    std::string spaced(text);
    for (char& c : spaced)
        if (c == '+') c = ' ';
    return util::percent_decode(spaced);
}

// The value of the one pair named `name`, or the rejection.
util::Result<std::string> single_field(std::optional<std::string_view> query, std::string_view name) {
    std::optional<std::string> found;
    for (auto& [key, value] : parse_form_query(query.value_or(std::string_view{}))) {
        if (key != name) continue;
        if (found) return util::Err(std::string(kQueryRejectionPrefix) + "duplicate field `" + std::string(name) + "`");
        found = std::move(value);
    }
    if (!found) return util::Err(std::string(kQueryRejectionPrefix) + "missing field `" + std::string(name) + "`");
    return std::move(*found);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal syntax: digits [ '.' digits ] | '.' digits, then [ e [sign] digits ].
bool is_decimal_literal(std::string_view s) {
    std::size_t i = 0, mantissa_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++mantissa_digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++mantissa_digits;
    }
    if (mantissa_digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < s.size() && is_digit(s[i])) ++i, ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    return i == s.size();
}

// For a literal too large or too small for a double: does its magnitude lie
// above one? (The first significant digit's place plus the exponent.)
bool magnitude_above_one(std::string_view s) {
    long long place = 0;  // digits before the point, counted from the first significant one
    bool seen_point = false, seen_significant = false;
    std::size_t i = 0;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            seen_point = true;
            continue;
        }
        if (!seen_significant && s[i] == '0') {
            if (seen_point) --place;
            continue;
        }
        seen_significant = true;
        if (!seen_point) ++place;
    }
    if (!seen_significant) return false;
    long long exponent = 0;
    if (i < s.size()) {
        ++i;
        bool negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
        for (; i < s.size(); ++i) {
            exponent = std::min<long long>(exponent * 10 + (s[i] - '0'), 1'000'000'000LL);
        }
        if (negative) exponent = -exponent;
    }
    return place + exponent > 0;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_form_query(std::string_view query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        if (eq == std::string_view::npos)
            pairs.emplace_back(form_decode(pair), std::string());
        else
            pairs.emplace_back(form_decode(pair.substr(0, eq)), form_decode(pair.substr(eq + 1)));
    }
    return pairs;
}

util::Result<std::uint64_t> parse_u64_text(std::string_view text) {
    if (text.empty()) return util::Err(std::string("cannot parse integer from empty string"));
    std::string_view digits = text;
    if (digits.front() == '+') {
        digits.remove_prefix(1);
        if (digits.empty()) return util::Err(std::string("invalid digit found in string"));
    }
    std::uint64_t value = 0;
    bool overflow = false;
    for (const char c : digits) {
        if (!is_digit(c)) return util::Err(std::string("invalid digit found in string"));
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
        if (!overflow) value = value * 10 + digit;
    }
    if (overflow) return util::Err(std::string("number too large to fit in target type"));
    return value;
}

util::Result<float> parse_f32_text(std::string_view text) {
    if (text.empty()) return util::Err(std::string("cannot parse float from empty string"));
    std::string_view body = text;
    bool negative = false;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    const float sign = negative ? -1.0f : 1.0f;
    if (util::equals_ascii_lower(body, "inf") || util::equals_ascii_lower(body, "infinity"))
        return sign * std::numeric_limits<float>::infinity();
    if (util::equals_ascii_lower(body, "nan")) return std::copysign(std::numeric_limits<float>::quiet_NaN(), sign);
    if (!is_decimal_literal(body)) return util::Err(std::string("invalid float literal"));

    float value = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec == std::errc() && end == body.data() + body.size()) return sign * value;
    // Out of the float's range: fall back to the double, then to the sign of
    // the magnitude, which decides between infinity and zero.
    double wide = 0;
    const auto [wide_end, wide_ec] = std::from_chars(body.data(), body.data() + body.size(), wide);
    if (wide_ec == std::errc() && wide_end == body.data() + body.size()) return sign * util::narrow_to_float(wide);
    return magnitude_above_one(body) ? sign * std::numeric_limits<float>::infinity() : sign * 0.0f;
}

util::Result<std::uint64_t> query_u64(std::optional<std::string_view> query, std::string_view name) {
    auto field = single_field(query, name);
    if (!field) return util::Err(std::move(field).error());
    auto value = parse_u64_text(*field);
    if (!value) return util::Err(std::string(kQueryRejectionPrefix) + value.error());
    return *value;
}

util::Result<float> query_f32(std::optional<std::string_view> query, std::string_view name) {
    auto field = single_field(query, name);
    if (!field) return util::Err(std::move(field).error());
    auto value = parse_f32_text(*field);
    if (!value) return util::Err(std::string(kQueryRejectionPrefix) + value.error());
    return *value;
}

}  // namespace glowmere::control
