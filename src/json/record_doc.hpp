#pragma once

// What the record reference (docs/records.md) says about a value read from
// JSON, derived from the C++ type a field table reads into, so the reference
// and the reader share one source.
//
//   bool, string, u8 … u64, i32, i64, f32, f64; "T or null" for
//   std::optional<T>, "array of T", "object of T" (string keys); a record
//   with a table links to its entry, an enumeration lists its names.
//
// A record type names its table, an enumeration its names, any other type
// its text, with a function found next to the type (argument-dependent):
//
//   const json::RecordTable<Track>& record_table(json::TypeTag<Track>);
//   std::span<const std::string_view> enum_names(json::TypeTag<MarkerKind>);
//   std::string json_type_text(json::TypeTag<Tangent>);

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "json/writer.hpp"

namespace glowmere::json {

template <class T>
struct TypeTag {};
template <class T>
inline constexpr TypeTag<T> type_tag{};

template <class Rec>
struct RecordTable;

// "[`Track`](#track)": a link to a record's (or variant's) entry.
std::string record_link(std::string_view name);
// "`A`", "`A` or `B`", "`A`, `B` or `C`".
std::string names_text(std::span<const std::string_view> names);
// "`text`".
std::string code_text(std::string_view text);

namespace detail {
template <class T>
struct IsOptionalType : std::false_type {};
template <class T>
struct IsOptionalType<std::optional<T>> : std::true_type {};
template <class T>
struct IsVectorType : std::false_type {};
template <class T, class A>
struct IsVectorType<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsStdArray : std::false_type {};
template <class T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};
template <class T, class H, class E, class A>
struct IsStringMap<std::unordered_map<std::string, T, H, E, A>> : std::true_type {};
}  // namespace detail

template <class T>
concept HasRecordTable = requires {
    record_table(TypeTag<T>{});
};
template <class T>
concept HasEnumNames = requires {
    enum_names(TypeTag<T>{});
};
template <class T>
concept HasTypeText = requires {
    json_type_text(TypeTag<T>{});
};

// The type's text in the reference; empty where the type names none (the
// reference's test refuses an empty type).
template <class T>
std::string type_text() {
    if constexpr (std::is_same_v<T, bool>) {
        return "bool";
    } else if constexpr (std::is_same_v<T, std::string>) {
        return "string";
    } else if constexpr (std::is_same_v<T, Value>) {
        return "any JSON value";
    } else if constexpr (std::is_integral_v<T>) {
        return std::string(std::is_signed_v<T> ? "i" : "u").append(std::to_string(sizeof(T) * 8));
    } else if constexpr (std::is_same_v<T, float>) {
        return "f32";
    } else if constexpr (std::is_same_v<T, double>) {
        return "f64";
    } else if constexpr (detail::IsOptionalType<T>::value) {
        return type_text<typename T::value_type>().append(" or null");
    } else if constexpr (detail::IsVectorType<T>::value) {
        return std::string("array of ").append(type_text<typename T::value_type>());
    } else if constexpr (detail::IsStdArray<T>::value) {
        return std::string("array of ")
            .append(std::to_string(std::tuple_size_v<T>))
            .append(" ")
            .append(type_text<typename T::value_type>());
    } else if constexpr (detail::IsStringMap<T>::value) {
        return std::string("object of ").append(type_text<typename T::mapped_type>());
    } else if constexpr (HasRecordTable<T>) {
        return record_link(record_table(TypeTag<T>{}).name);
    } else if constexpr (HasEnumNames<T>) {
        return std::string("string: ").append(names_text(enum_names(TypeTag<T>{})));
    } else if constexpr (HasTypeText<T>) {
        return json_type_text(TypeTag<T>{});
    } else {
        return {};
    }
}

// A field's default as the reference prints it ("`false`", "`[]`",
// "`Normal`"), from the value a record starts with.
template <class T>
std::string default_text(const T& value) {
    if constexpr (detail::IsOptionalType<T>::value) {
        return value ? default_text(*value) : "`null`";
    } else if constexpr (detail::IsVectorType<T>::value || detail::IsStringMap<T>::value) {
        if (value.empty()) return detail::IsVectorType<T>::value ? "`[]`" : "`{}`";
        return "not empty";
    } else if constexpr (HasEnumNames<T>) {
        const auto names = enum_names(TypeTag<T>{});
        const auto index = static_cast<std::size_t>(value);
        return index < names.size() ? code_text(names[index]) : std::string();
    } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string> ||
                         requires(Writer & w) { write_value(w, value); }) {
        return code_text(to_json_text(value, Layout::Compact));
    } else if constexpr (HasRecordTable<T>) {
        return "every field at its default";
    } else {
        return {};
    }
}

struct FieldDescription {
    std::string key;
    std::string alias;  // a second key accepted for the same field; empty when none
    std::string type;
    bool required = true;
    std::string default_value;  // for a field that may be left out: what it then is
};

struct RecordDescription {
    std::string name;
    std::vector<FieldDescription> fields;
};

// A value written as one of several named forms (a tagged value), described
// next to its reader from the names the reader matches.
struct VariantDescription {
    struct Variant {
        std::string name;
        std::string data;  // the type of what the variant carries
    };
    std::string name;
    std::string form;  // how a variant is written, one sentence
    std::vector<Variant> variants;
};

}  // namespace glowmere::json
