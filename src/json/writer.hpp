#pragma once

// JSON writers in two layouts that differ only in whitespace:
//   Compact  — no whitespace at all (front-end results and events);
//   Indented — two blanks per level, each member/element on its own line,
//              "key": value, empty [] and {} in place, no final newline.
// Records are written key by key in declared order:
//   Writer w(out, Layout::Indented);
//   w.begin_object();
//   w.member("id", device.id).member("port", device.port);
//   w.key("export_konfiguration"); write_value(w, device.export_konfiguration);
//   w.end_object();
// `value(const Value&)` writes a tree with object keys in byte order.
// Type-directed writing: write_value(Writer&, const T&) for bool, integers,
// float (f32 text), double (f64 text), texts, std::optional (null when empty),
// std::vector (array), string-keyed maps (object, in the map's iteration
// order), Value; records add their own overload in their
// namespace (found by argument-dependent lookup).

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "json/value.hpp"

namespace glowmere::json {

enum class Layout { Compact, Indented };

// Appends `s` as a JSON string (quotes included): " and \ escaped, \b \f \n
// \r \t, other controls below 0x20 as \u00xx, everything else unchanged.
void append_quoted(std::string& out, std::string_view s);

class Writer {
public:
    // `depth` is the nesting level the written value stands at (an indented
    // sequence inside a project file continues at that level).
    Writer(std::string& out, Layout layout, int depth = 0);

    Writer& begin_object();
    Writer& end_object();
    Writer& begin_array();
    Writer& end_array();
    Writer& key(std::string_view k);

    Writer& null();
    Writer& boolean(bool b);
    Writer& integer(std::int64_t i);
    Writer& unsigned_integer(std::uint64_t u);
    Writer& f64(double d);  // null when not finite
    Writer& f32(float f);   // the f32's shortest text; null when not finite
    Writer& string(std::string_view s);
    Writer& value(const Value& v);  // object keys in byte order

    template <class T>
    Writer& member(std::string_view k, const T& v);

    Layout layout() const { return layout_; }
    std::string& out() { return out_; }

private:
    struct Level {
        bool empty = true;
    };
    void before_value();
    void newline(std::size_t depth);
    void close(char bracket);

    std::string& out_;
    Layout layout_;
    std::size_t base_depth_;
    std::vector<Level> levels_;
    bool after_key_ = false;
};

// --- type-directed writing ---
inline void write_value(Writer& w, bool b) { w.boolean(b); }
inline void write_value(Writer& w, double d) { w.f64(d); }
inline void write_value(Writer& w, float f) { w.f32(f); }
inline void write_value(Writer& w, std::string_view s) { w.string(s); }
inline void write_value(Writer& w, const std::string& s) { w.string(s); }
inline void write_value(Writer& w, const char* s) { w.string(s); }
inline void write_value(Writer& w, const Value& v) { w.value(v); }
template <std::integral I>
requires(!std::same_as<I, bool>) void write_value(Writer& w, I i) {
    if constexpr (std::is_signed_v<I>) w.integer(static_cast<std::int64_t>(i));
    else w.unsigned_integer(static_cast<std::uint64_t>(i));
}
template <class T>
void write_value(Writer& w, const std::optional<T>& v) {
    if (v) write_value(w, *v);
    else w.null();
}
template <class T>
void write_value(Writer& w, const std::vector<T>& items) {
    w.begin_array();
    for (const auto& item : items) write_value(w, item);
    w.end_array();
}

template <class MapT>
void write_map(Writer& w, const MapT& map) {
    w.begin_object();
    for (const auto& [k, v] : map) {
        w.key(k);
        write_value(w, v);
    }
    w.end_object();
}
template <class T, class C, class A>
void write_value(Writer& w, const std::map<std::string, T, C, A>& map) {
    write_map(w, map);
}
template <class T, class H, class E, class A>
void write_value(Writer& w, const std::unordered_map<std::string, T, H, E, A>& map) {
    write_map(w, map);
}

template <class T>
Writer& Writer::member(std::string_view k, const T& v) {
    key(k);
    write_value(*this, v);
    return *this;
}

// Whole texts.
std::string to_text(const Value& v, Layout layout);
template <class T>
std::string to_json_text(const T& v, Layout layout) {
    std::string out;
    Writer w(out, layout);
    write_value(w, v);
    return out;
}

}  // namespace glowmere::json
