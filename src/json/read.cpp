/*
 * Reads typed values out of a parsed tree and words the errors when a value does not fit. Apart
 * from the plain copy into a Value, the read_value overloads here check the kind first, report a
 * mismatch through invalid_type, and write their output last. The integer overloads pass their
 * type's limits to read_unsigned or read_signed, where a number outside them becomes an
 * invalid_value error. Both error makers take their wording from describe_found and their place
 * from fault_position.
 */
#include "json/read.hpp"

#include <limits>

#include "json/number_format.hpp"

namespace glowmere::json {
namespace {

// A text as a quoted, escaped literal ("abc", "a\"b"), as error messages show it.
void append_debug_string(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (char ch : s) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and
        // be taken for control characters below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case '\t': out.append("\\t"); break;
            case '\0': out.append("\\0"); break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out.append("\\u{");
                    if (c >= 0x10) out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0xF]);
                    out.push_back('}');
                } else {
                    // Bytes from 0x80 up pass unchanged, so UTF-8 sequences stay whole.
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

void append_integer(std::string& out, const Value& v) {
    // The sign picks the accessor that can hold the number, since its result is dereferenced
    // without a test: -1 fits only the signed one, 2^64 - 1 only the unsigned one.
    if (v.is_negative_integer()) append_i64(out, *v.as_i64());
    else append_u64(out, *v.as_u64());
}

}  // namespace

std::string describe_found(const Value& v) {
    std::string out;
    switch (v.kind()) {
        case Kind::Null: out = "null"; break;
        case Kind::Bool: out = v.as_bool() ? "boolean `true`" : "boolean `false`"; break;
        case Kind::Integer:
            out = "integer `";
            append_integer(out, v);
            out.push_back('`');
            break;
        case Kind::Float:
            out = "floating point `";
            // append_f64 keeps the ".0" of whole floats, so a 1.0 given for an integer field is
            // shown as 1.0 and not as a puzzling 1.
            append_f64(out, v.as_f64());
            out.push_back('`');
            break;
        case Kind::String:
            out = "string ";
            append_debug_string(out, v.as_string());
            break;
        case Kind::Array: out = "sequence"; break;
        case Kind::Object: out = "map"; break;
    }
    return out;
}

Position fault_position(const Value& v) { return (v.is_array() || v.is_object()) ? v.begin() : v.end(); }

Error invalid_type(const Value& found, std::string_view expected) {
    std::string message = "invalid type: ";
    message += describe_found(found);
    message += ", expected ";
    message += expected;
    return Error{std::move(message), fault_position(found)};
}

Error invalid_value(const Value& found, std::string_view expected) {
    std::string message = "invalid value: ";
    message += describe_found(found);
    message += ", expected ";
    message += expected;
    return Error{std::move(message), fault_position(found)};
}

Result<std::uint64_t> read_unsigned(const Value& v, std::uint64_t max, std::string_view expected) {
    // A float such as 1.0 fails here as a wrong type, before its value is looked at.
    if (!v.is_integer()) return util::Err(invalid_type(v, expected));
    const auto u = v.as_u64();
    // Negative numbers have no unsigned form and end here too: -1 and 256 are both invalid values
    // for a u8.
    if (!u || *u > max) return util::Err(invalid_value(v, expected));
    return *u;
}

Result<std::int64_t> read_signed(const Value& v, std::int64_t min, std::int64_t max, std::string_view expected) {
    if (!v.is_integer()) return util::Err(invalid_type(v, expected));
    const auto i = v.as_i64();
    // An integer above the int64 range has no signed form, so the empty result is tested before
    // the bounds.
    if (!i || *i < min || *i > max) return util::Err(invalid_value(v, expected));
    return *i;
}

namespace {
template <class U>
Status read_unsigned_into(const Value& v, U& out, std::string_view expected) {
    // The limit comes from the type of out, so the cast below cannot lose bits. On failure out
    // keeps its old value.
    auto r = read_unsigned(v, std::numeric_limits<U>::max(), expected);
    if (!r) return util::Err(std::move(r).error());
    out = static_cast<U>(*r);
    return ok();
}
template <class I>
Status read_signed_into(const Value& v, I& out, std::string_view expected) {
    auto r = read_signed(v, std::numeric_limits<I>::min(), std::numeric_limits<I>::max(), expected);
    if (!r) return util::Err(std::move(r).error());
    out = static_cast<I>(*r);
    return ok();
}
}  // namespace

Status read_value(const Value& v, bool& out) {
    if (!v.is_bool()) return util::Err(invalid_type(v, "a boolean"));
    out = v.as_bool();
    return ok();
}

Status read_value(const Value& v, std::string& out) {
    if (!v.is_string()) return util::Err(invalid_type(v, "a string"));
    out = v.as_string();
    return ok();
}

Status read_value(const Value& v, std::uint8_t& out) { return read_unsigned_into(v, out, "u8"); }
Status read_value(const Value& v, std::uint16_t& out) { return read_unsigned_into(v, out, "u16"); }
Status read_value(const Value& v, std::uint32_t& out) { return read_unsigned_into(v, out, "u32"); }
Status read_value(const Value& v, std::uint64_t& out) { return read_unsigned_into(v, out, "u64"); }
// Same range as the u64 overload; the errors name the type differently.
Status read_usize(const Value& v, std::uint64_t& out) { return read_unsigned_into(v, out, "usize"); }
Status read_value(const Value& v, std::int32_t& out) { return read_signed_into(v, out, "i32"); }
Status read_value(const Value& v, std::int64_t& out) { return read_signed_into(v, out, "i64"); }

Status read_value(const Value& v, float& out) {
    if (!v.is_number()) return util::Err(invalid_type(v, "f32"));
    // Beyond the f32 range the value saturates to infinity (the plain
    // conversion would be undefined there).
    const double d = v.as_f64();
    constexpr double kMax = std::numeric_limits<float>::max();
    if (d > kMax || d < -kMax) {
        // Between the largest float and this edge, rounding to nearest still gives the largest
        // float, so 3.40282351e38 becomes that, while 1e39 becomes infinity. The edge itself is a
        // tie and goes to infinity.
        const double rounded_edge = 3.4028235677973366e38;  // halfway to the next power
        if (d >= rounded_edge || d <= -rounded_edge)
            out = d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        else out = d > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    } else {
        // In range, precision may be lost without an error: 0.1 becomes a neighbouring float.
        out = static_cast<float>(d);
    }
    return ok();
}

Status read_value(const Value& v, double& out) {
    if (!v.is_number()) return util::Err(invalid_type(v, "f64"));
    out = v.as_f64();
    return ok();
}

Status read_value(const Value& v, Value& out) {
    out = v;
    return ok();
}

}  // namespace glowmere::json
