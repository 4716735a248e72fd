#include "json/value.hpp"

#include <algorithm>
#include <limits>

namespace glowmere::json {

std::string_view kind_name(Kind kind) {
    switch (kind) {
        case Kind::Null: return "null";
        case Kind::Bool: return "boolean";
        case Kind::Integer: return "integer";
        case Kind::Float: return "float";
        case Kind::String: return "string";
        case Kind::Array: return "array";
        case Kind::Object: return "object";
    }
    return "?";
}

Value Value::boolean(bool b) {
    Value v;
    v.kind_ = Kind::Bool;
    v.scalar_.b = b;
    return v;
}

Value Value::integer(std::int64_t i) {
    Value v;
    v.kind_ = Kind::Integer;
    if (i < 0) {
        v.negative_ = true;
        v.scalar_.i = i;
    } else {
        v.scalar_.u = static_cast<std::uint64_t>(i);
    }
    return v;
}

Value Value::unsigned_integer(std::uint64_t u) {
    Value v;
    v.kind_ = Kind::Integer;
    v.scalar_.u = u;
    return v;
}

Value Value::floating(double d) {
    Value v;
    v.kind_ = Kind::Float;
    v.scalar_.d = d;
    return v;
}

Value Value::string(std::string s) {
    Value v;
    v.kind_ = Kind::String;
    v.heavy_ = std::move(s);
    return v;
}

Value Value::array() { return array(Array{}); }

Value Value::array(Array items) {
    Value v;
    v.kind_ = Kind::Array;
    v.heavy_ = std::move(items);
    return v;
}

Value Value::object() {
    Value v;
    v.kind_ = Kind::Object;
    v.heavy_ = Object{};
    return v;
}

void Value::push_back(Value v) { items().push_back(std::move(v)); }

Value& Value::set(std::string key, Value v) {
    Object& m = members();
    auto it = std::lower_bound(m.begin(), m.end(), key,
                               [](const Member& a, const std::string& k) { return a.key < k; });
    if (it != m.end() && it->key == key) {
        it->value = std::move(v);
        return it->value;
    }
    it = m.insert(it, Member{std::move(key), Position{}, std::move(v)});
    return it->value;
}

std::optional<std::uint64_t> Value::as_u64() const noexcept {
    if (kind_ != Kind::Integer || negative_) return std::nullopt;
    return scalar_.u;
}

std::optional<std::int64_t> Value::as_i64() const noexcept {
    if (kind_ != Kind::Integer) return std::nullopt;
    if (negative_) return scalar_.i;
    if (scalar_.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(scalar_.u);
}

double Value::as_f64() const noexcept {
    switch (kind_) {
        case Kind::Float: return scalar_.d;
        case Kind::Integer: return negative_ ? static_cast<double>(scalar_.i) : static_cast<double>(scalar_.u);
        default: return 0.0;
    }
}

std::string_view Value::number_text() const noexcept {
    if (!is_number()) return {};
    if (const auto* s = std::get_if<std::string>(&heavy_)) return *s;
    return {};
}

const Value* Value::find(std::string_view key) const noexcept {
    if (kind_ != Kind::Object) return nullptr;
    for (const Member& m : members())
        if (m.key == key) return &m.value;
    return nullptr;
}

bool operator==(const Value& a, const Value& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case Kind::Null: return true;
        case Kind::Bool: return a.scalar_.b == b.scalar_.b;
        case Kind::Integer: return a.negative_ == b.negative_ && a.scalar_.u == b.scalar_.u;
        case Kind::Float: return a.scalar_.d == b.scalar_.d;
        case Kind::String: return a.as_string() == b.as_string();
        case Kind::Array: return a.items() == b.items();
        case Kind::Object: return a.members() == b.members();
    }
    return false;
}

}  // namespace glowmere::json
