/*
 * Appends numbers to a string as text that does not depend on the locale. append_float takes the
 * shortest scientific text from std::to_chars and strips it to bare digits and an exponent, and
 * lay_out puts the point back in plain or scientific form. append_f64 and append_f32 pass
 * different limits for that choice. Integers go straight through std::to_chars.
 */
#include "json/number_format.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace glowmere::json {
namespace {

// Lays out shortest digits `digits` (no point) with decimal exponent kk
// (value = 0.digits * 10^kk). `max_int_digits` / `min_kk` switch to
// scientific notation outside the plain range.
void lay_out(std::string& out, bool negative, std::string_view digits, int kk, int max_int_digits, int min_kk) {
    if (negative) out.push_back('-');
    const int n = static_cast<int>(digits.size());
    const int k = kk - n;  // exponent of the last digit
    // Whole numbers: 120.0 arrives as digits "12" with kk 3, so k is 1 and one zero is filled in
    // before ".0".
    if (k >= 0 && kk <= max_int_digits) {
        out.append(digits);
        out.append(static_cast<std::size_t>(k), '0');
        out.append(".0");
    } else if (kk > 0 && kk <= max_int_digits) {
        // The point falls inside the digits: "125" with kk 2 gives 12.5.
        out.append(digits.substr(0, static_cast<std::size_t>(kk)));
        out.push_back('.');
        out.append(digits.substr(static_cast<std::size_t>(kk)));
    } else if (kk > min_kk && kk <= 0) {
        // Digits "1" with kk -4 give 0.00001; with kk -5 the f64 limit is reached and 1e-6 is
        // written instead.
        out.append("0.");
        out.append(static_cast<std::size_t>(-kk), '0');
        out.append(digits);
    } else {
        out.push_back(digits[0]);
        if (n > 1) {
            out.push_back('.');
            out.append(digits.substr(1));
        }
        out.push_back('e');
        // kk assumes the point before the first digit, scientific form has it after that digit,
        // hence one less: "1" with kk 17 gives 1e16.
        append_i64(out, kk - 1);
    }
}

// Splits std::to_chars' shortest scientific text ("-1.25e+02") into sign,
// digits and the decimal exponent kk.
template <class F>
void append_float(std::string& out, F value, int max_int_digits, int min_kk) {
    // Infinity and NaN have no JSON form, and their to_chars text has no exponent to split off.
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    const auto e = text.find('e');
    std::string_view mantissa = text.substr(0, e);
    int exponent = 0;
    std::string_view exp_text = text.substr(e + 1);
    // std::from_chars accepts no leading plus sign, which to_chars writes for exponents from 0 up.
    if (!exp_text.empty() && exp_text[0] == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
    char digits[32];
    std::size_t n = 0;
    for (char c : mantissa)
        if (c != '.' && n < sizeof digits) digits[n++] = c;
    lay_out(out, negative, std::string_view(digits, n), exponent + 1, max_int_digits, min_kk);
}

}  // namespace

void append_f64(std::string& out, double d) { append_float(out, d, 16, -5); }
void append_f32(std::string& out, float f) { append_float(out, f, 13, -6); }

void append_i64(std::string& out, std::int64_t i) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, i);
    out.append(buf, res.ptr);
}

void append_u64(std::string& out, std::uint64_t u) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, u);
    out.append(buf, res.ptr);
}

std::string format_f64(double d) {
    std::string s;
    append_f64(s, d);
    return s;
}

std::string format_f32(float f) {
    std::string s;
    append_f32(s, f);
    return s;
}

}  // namespace glowmere::json
