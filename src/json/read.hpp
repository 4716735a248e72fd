#pragma once

// Typed reading of values from a tree, with the reader's error texts:
//   "invalid type: <found>, expected <what>"   found: null, boolean `true`,
//       integer `5`, floating point `1.0`, string "abc", sequence, map
//   "invalid value: integer `n`, expected u8"  (integer out of range)
// Every reader writes its result only on success.
//
// read_value(v, out) is overloaded for bool ("a boolean"), std::string
// ("a string"), u8/u16/u32/u64 and i32/i64 (strict integers: 1.0 is refused),
// f32/f64 (any number), std::optional<T> (null -> none), std::vector<T>
// ("a sequence"), string-keyed maps ("a map", a later repeated key wins) and
// Value (a copy of the subtree). Records and enumerations add their own
// read_value overloads in their namespace; the containers find them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "json/error.hpp"
#include "json/value.hpp"

namespace glowmere::json {

// The "<found>" part of an invalid-type message.
std::string describe_found(const Value& v);
// Where a type or value fault of `v` is reported: a scalar's last byte, an
// array's or object's opening bracket.
Position fault_position(const Value& v);

Error invalid_type(const Value& found, std::string_view expected);
// "invalid value: integer `n`, expected <expected>" for an integer value.
Error invalid_value(const Value& found, std::string_view expected);

// Integers with an explicit expectation name ("usize", "u16", ...).
Result<std::uint64_t> read_unsigned(const Value& v, std::uint64_t max, std::string_view expected);
Result<std::int64_t> read_signed(const Value& v, std::int64_t min, std::int64_t max, std::string_view expected);

Status read_value(const Value& v, bool& out);
Status read_value(const Value& v, std::string& out);
Status read_value(const Value& v, std::uint8_t& out);   // "u8"
Status read_value(const Value& v, std::uint16_t& out);  // "u16"
Status read_value(const Value& v, std::uint32_t& out);  // "u32"
Status read_value(const Value& v, std::uint64_t& out);  // "u64"
Status read_value(const Value& v, std::int32_t& out);   // "i32"
Status read_value(const Value& v, std::int64_t& out);   // "i64"
Status read_value(const Value& v, float& out);          // "f32"
Status read_value(const Value& v, double& out);         // "f64"
Status read_value(const Value& v, Value& out);          // any value

// Unsigned 64-bit fields; their error texts name the type "usize".
Status read_usize(const Value& v, std::uint64_t& out);

template <class T>
Status read_value(const Value& v, std::optional<T>& out) {
    if (v.is_null()) {
        out.reset();
        return ok();
    }
    T inner{};
    GLOWMERE_JSON_TRY(read_value(v, inner));
    out = std::move(inner);
    return ok();
}

// A list whose elements `read_one(const Value&, T&)` reads; `out` changes
// only when every element was read.
template <class T, class ReadOne>
Status read_list(const Value& v, std::vector<T>& out, ReadOne read_one) {
    if (!v.is_array()) return util::Err(invalid_type(v, "a sequence"));
    std::vector<T> items;
    items.reserve(v.items().size());
    for (const Value& item : v.items()) {
        T x{};
        GLOWMERE_JSON_TRY(read_one(item, x));
        items.push_back(std::move(x));
    }
    out = std::move(items);
    return ok();
}

template <class T>
Status read_value(const Value& v, std::vector<T>& out) {
    return read_list(v, out, [](const Value& item, T& x) { return read_value(item, x); });
}

// Maps: every member in order; a later repeated key replaces the earlier value.
template <class MapT>
Status read_map(const Value& v, MapT& out) {
    if (!v.is_object()) return util::Err(invalid_type(v, "a map"));
    MapT map;
    for (const Member& m : v.members()) {
        typename MapT::mapped_type x{};
        GLOWMERE_JSON_TRY(read_value(m.value, x));
        map.insert_or_assign(m.key.str(), std::move(x));
    }
    out = std::move(map);
    return ok();
}
template <class T, class C, class A>
Status read_value(const Value& v, std::map<std::string, T, C, A>& out) {
    return read_map(v, out);
}
template <class T, class H, class E, class A>
Status read_value(const Value& v, std::unordered_map<std::string, T, H, E, A>& out) {
    return read_map(v, out);
}

}  // namespace glowmere::json
