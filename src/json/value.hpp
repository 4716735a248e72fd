#pragma once

// A JSON tree. Parsed trees keep everything the text said: object members in
// order (duplicates too), the number kind (integer vs float) and its text, and
// where each value starts and ends. Trees built in memory (event payloads,
// generic values) use the same type; `set` keeps their keys sorted.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/error.hpp"

namespace glowmere::json {

enum class Kind : std::uint8_t { Null, Bool, Integer, Float, String, Array, Object };

// "null", "boolean", "integer", "float", "string", "array", "object".
std::string_view kind_name(Kind kind);

class Value;
struct Member;
using Array = std::vector<Value>;
using Object = std::vector<Member>;

class Value {
public:
    Value() = default;  // null

    // --- building ---
    static Value null();
    static Value boolean(bool b);
    static Value integer(std::int64_t i);
    static Value unsigned_integer(std::uint64_t u);
    static Value floating(double d);  // kind Float, also for whole numbers
    static Value string(std::string s);
    static Value array();  // empty
    static Value array(Array items);
    static Value object();  // empty; fill with set()

    // Array: appends an element.
    void push_back(Value v);
    // Object built in memory: inserts `key` at its byte-order place, or
    // replaces the value of an existing member. Returns the stored value.
    Value& set(std::string key, Value v);

    // --- inspecting ---
    Kind kind() const noexcept { return kind_; }
    bool is_null() const noexcept { return kind_ == Kind::Null; }
    bool is_bool() const noexcept { return kind_ == Kind::Bool; }
    bool is_integer() const noexcept { return kind_ == Kind::Integer; }
    bool is_float() const noexcept { return kind_ == Kind::Float; }
    bool is_number() const noexcept { return kind_ == Kind::Integer || kind_ == Kind::Float; }
    bool is_string() const noexcept { return kind_ == Kind::String; }
    bool is_array() const noexcept { return kind_ == Kind::Array; }
    bool is_object() const noexcept { return kind_ == Kind::Object; }

    // Preconditions: the matching kind.
    bool as_bool() const noexcept { return scalar_.b; }
    const std::string& as_string() const;
    const Array& items() const;
    Array& items();
    const Object& members() const;
    Object& members();

    // Integers: a value below zero is held as i64, any other as u64.
    bool is_negative_integer() const noexcept { return kind_ == Kind::Integer && negative_; }
    std::optional<std::uint64_t> as_u64() const noexcept;  // integers in 0..2^64-1
    std::optional<std::int64_t> as_i64() const noexcept;   // integers in i64 range
    double as_f64() const noexcept;                        // any number (0 otherwise)

    // Numbers as written in the text (empty for numbers built in memory).
    std::string_view number_text() const noexcept;

    // First member named `key` of an object (nullptr if none or not an object).
    const Value* find(std::string_view key) const noexcept;

    // Where the value's first and last byte stand (0:0 when built in memory).
    Position begin() const noexcept { return begin_; }
    Position end() const noexcept { return end_; }
    void set_span(Position begin, Position end) noexcept { begin_ = begin; end_ = end; }

    // Same kind and contents; positions and number texts are ignored,
    // members are compared in order.
    friend bool operator==(const Value& a, const Value& b);

private:
    friend class Parser;

    Kind kind_ = Kind::Null;
    bool negative_ = false;
    union Scalar {
        bool b;
        std::uint64_t u;
        std::int64_t i;
        double d;
    } scalar_{.u = 0};
    Position begin_;
    Position end_;
    // String contents, number text, elements or members.
    std::variant<std::monostate, std::string, Array, Object> heavy_;
};

struct Member {
    std::string key;
    Position key_end;  // the key's closing quote
    Value value;
    friend bool operator==(const Member& a, const Member& b) {
        return a.key == b.key && a.value == b.value;
    }
};

// Defined here, where Member is complete.
inline Value Value::null() { return Value(); }
inline const std::string& Value::as_string() const { return std::get<std::string>(heavy_); }
inline const Array& Value::items() const { return std::get<Array>(heavy_); }
inline Array& Value::items() { return std::get<Array>(heavy_); }
inline const Object& Value::members() const { return std::get<Object>(heavy_); }
inline Object& Value::members() { return std::get<Object>(heavy_); }

}  // namespace glowmere::json
