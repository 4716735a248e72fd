#pragma once

// A JSON tree. Parsed trees keep everything the text said: object members in
// order (duplicates too), the number kind (integer vs float) and its text, and
// where each value starts and ends. Trees built in memory (event payloads,
// generic values) use the same type; `set` keeps their keys sorted.
//
// A value is 16 bytes. A parsed tree lives in one document (json/document.hpp):
// its nodes sit in a single arena sized exactly for the text, its strings and
// number texts are views of the document's copy of the text, and positions
// are worked out from byte offsets only when asked for. So reading a document
// costs a fixed, small multiple of its size however tiny its values are.
// Copying a parsed value (or any part of it) shares the document instead of
// copying the subtree; the document lives as long as any value refers to it.

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/error.hpp"

namespace glowmere::json {

enum class Kind : std::uint8_t { Null, Bool, Integer, Float, String, Array, Object };

// "null", "boolean", "integer", "float", "string", "array", "object".
std::string_view kind_name(Kind kind);

class Value;
struct Member;
namespace detail {
class Document;
}

// Containers built in memory.
using Array = std::vector<Value>;
using Object = std::vector<Member>;
// The elements and members of any array or object, in text order.
using Items = std::span<const Value>;
using Members = std::span<const Member>;

class Value {
public:
    Value() noexcept : kind_(Kind::Null), form_(Form::Built), flags_(0), spare_(0), a_(0), p_{.u = 0} {}
    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value();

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
    // The containers for changing in place. A parsed value is first turned
    // into one built in memory (its elements still share the document).
    Array& mutable_items();
    Object& mutable_members();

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
    bool as_bool() const noexcept { return node().p_.b; }
    std::string_view as_string() const noexcept;
    Items items() const noexcept;
    Members members() const noexcept;

    // Integers: a value below zero is held as i64, any other as u64.
    bool is_negative_integer() const noexcept { return kind_ == Kind::Integer && (node().flags_ & kNegative) != 0; }
    std::optional<std::uint64_t> as_u64() const noexcept;  // integers in 0..2^64-1
    std::optional<std::int64_t> as_i64() const noexcept;   // integers in i64 range
    double as_f64() const noexcept;                        // any number (0 otherwise)

    // Numbers as written in the text (empty for numbers built in memory).
    std::string_view number_text() const;

    // First member named `key` of an object (nullptr if none or not an object).
    const Value* find(std::string_view key) const noexcept;

    // Where the value's first and last byte stand (0:0 when built in memory).
    Position begin() const;
    Position end() const;

    // Same kind and contents; positions and number texts are ignored,
    // members are compared in order.
    friend bool operator==(const Value& a, const Value& b);

private:
    friend class Parser;

    // Built: owns its string or container (scalars inline).
    // Parsed: a node inside a document's arena; owns nothing.
    // Shared: a reference to a parsed node that keeps its document alive.
    enum class Form : std::uint8_t { Built, Parsed, Shared };
    static constexpr std::uint8_t kNegative = 1;  // integer below zero
    static constexpr std::uint8_t kDecoded = 2;   // string with escapes: text in the document's pool

    // The value itself, or the node a shared value refers to.
    const Value& node() const noexcept;
    // Built copy of a parsed or shared value (children shared, not copied).
    void make_built();
    void release() noexcept;
    void copy_from(const Value& other);
    // Byte offsets in the document's text where this parsed node starts and
    // ends (the closing quote or bracket, the last digit).
    std::uint32_t text_begin(std::string_view text) const;
    std::uint32_t text_end(std::string_view text) const;

    Kind kind_;
    Form form_;
    std::uint8_t flags_;
    std::uint8_t spare_;
    // Parsed: byte offset of the first byte (strings: their length).
    // Shared: the node's place in the document's arena, in 8-byte words.
    std::uint32_t a_;
    union Payload {
        bool b;
        std::uint64_t u;
        std::int64_t i;
        double d;
        std::string* str;       // Built String
        Array* arr;             // Built Array
        Object* obj;            // Built Object
        const char* text;       // Parsed String
        const void* block;      // Parsed Array / Object: count, end offset, elements
        detail::Document* doc;  // Shared
    } p_;
};

// An object member's key: a string, parsed or built.
class Key {
public:
    Key() = default;
    explicit Key(std::string text) : text_(Value::string(std::move(text))) {}

    std::string_view view() const noexcept { return text_.as_string(); }
    operator std::string_view() const noexcept { return view(); }  // NOLINT: a key reads as its text
    std::string str() const { return std::string(view()); }
    int compare(std::string_view other) const noexcept { return view().compare(other); }
    bool empty() const noexcept { return view().empty(); }
    std::size_t size() const noexcept { return view().size(); }

    // The key's closing quote (0:0 when built in memory).
    Position end() const { return text_.end(); }

    friend bool operator==(const Key& a, const Key& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const Key& a, std::string_view b) noexcept { return a.view() == b; }
    friend std::strong_ordering operator<=>(const Key& a, const Key& b) noexcept { return a.view() <=> b.view(); }
    friend std::strong_ordering operator<=>(const Key& a, std::string_view b) noexcept { return a.view() <=> b; }

private:
    friend class Parser;
    Value text_;
};

struct Member {
    Key key;
    Value value;
    Position key_end() const { return key.end(); }  // the key's closing quote
    friend bool operator==(const Member& a, const Member& b) { return a.key == b.key && a.value == b.value; }
};

static_assert(sizeof(Value) == 16, "a value is two words");
static_assert(sizeof(Member) == 32, "a member is a key and a value");

inline Value Value::null() { return Value(); }

}  // namespace glowmere::json
