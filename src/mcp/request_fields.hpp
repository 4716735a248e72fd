#pragma once

// One declaration per tool request type gives both how a tools/call
// `arguments` object is read into the record and the JSON Schema listed as
// the tool's inputSchema, so the two can never disagree.
//
//   struct AddMarkerRequest {
//       static constexpr std::string_view kName = "AddMarkerRequest";
//       std::uint64_t time_ms = 0;
//       std::string label;
//       std::optional<std::string> color;
//       static const RequestFields<AddMarkerRequest>& fields();
//   };
//   const RequestFields<AddMarkerRequest>& AddMarkerRequest::fields() {
//       static const RequestFields<AddMarkerRequest> table{
//           millis("time_ms", &AddMarkerRequest::time_ms, "Time in milliseconds on the timeline."),
//           text("label", &AddMarkerRequest::label, "Marker label."),
//           optional_text("color", &AddMarkerRequest::color, "Hex color.", kDefaultNull),
//       };
//       return table;
//   }
//
// Reading: keys match field names exactly, other keys are skipped, the
// present keys are read in ascending byte order (a repeated key: the last
// one), then the absent required fields are reported in declared order.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"
#include "util/result.hpp"

namespace glowmere::mcp {

enum class FieldKind : std::uint8_t {
    Text,
    OptionalText,
    OptionalIdList,
    Flag,
    OptionalFlag,
    Millis,           // u64, lenient
    OptionalMillis,   // u64, lenient
    OptionalDecimal,  // f64, lenient
    U16,              // u16, lenient
    Count,            // u64 ("uint"), lenient
    OptionalCount,    // u64 ("uint"), strict
};

bool is_optional(FieldKind kind);

// Whether the property schema carries "default": null.
enum class DefaultNull : bool { No, Yes };
inline constexpr DefaultNull kDefaultNull = DefaultNull::Yes;

// A field's reader: stores the value in the record or returns the error text.
template <class Rec>
using FieldReader = std::function<util::Result<util::Unit>(const json::Value&, Rec&)>;

struct FieldInfo {
    std::string_view name;
    FieldKind kind;
    std::string_view description;  // empty: the property has no description
    DefaultNull default_null = DefaultNull::No;
};

template <class Rec>
struct RequestField {
    FieldInfo info;
    FieldReader<Rec> read;
};

template <class Rec>
using RequestFields = std::vector<RequestField<Rec>>;

// --- the readers of the kinds (the error text on failure) ---
util::Result<std::string> read_text_field(const json::Value& v);
util::Result<std::vector<std::string>> read_id_list_field(const json::Value& v);
util::Result<bool> read_flag_field(const json::Value& v);
util::Result<std::uint64_t> read_strict_count_field(const json::Value& v);
util::Result<std::uint64_t> read_lenient_u64_field(const json::Value& v);
util::Result<std::uint16_t> read_lenient_u16_field(const json::Value& v);
util::Result<double> read_lenient_f64_field(const json::Value& v);

namespace detail {
template <class Rec, class T, class Read>
RequestField<Rec> required_field(FieldInfo info, T Rec::*member, Read read) {
    return {info, [member, read](const json::Value& v, Rec& r) -> util::Result<util::Unit> {
                auto got = read(v);
                if (!got) return util::Err(std::move(got).error());
                r.*member = std::move(*got);
                return util::Unit{};
            }};
}
template <class Rec, class T, class Read>
RequestField<Rec> optional_field(FieldInfo info, std::optional<T> Rec::*member, Read read) {
    return {info, [member, read](const json::Value& v, Rec& r) -> util::Result<util::Unit> {
                if (v.is_null()) {
                    (r.*member).reset();
                    return util::Unit{};
                }
                auto got = read(v);
                if (!got) return util::Err(std::move(got).error());
                r.*member = std::move(*got);
                return util::Unit{};
            }};
}
}  // namespace detail

// --- one maker per kind ---
template <class Rec>
RequestField<Rec> text(std::string_view name, std::string Rec::*m, std::string_view description = {}) {
    return detail::required_field({name, FieldKind::Text, description}, m, read_text_field);
}
template <class Rec>
RequestField<Rec> optional_text(std::string_view name, std::optional<std::string> Rec::*m,
                                std::string_view description = {}, DefaultNull d = DefaultNull::No) {
    return detail::optional_field({name, FieldKind::OptionalText, description, d}, m, read_text_field);
}
template <class Rec>
RequestField<Rec> optional_id_list(std::string_view name, std::optional<std::vector<std::string>> Rec::*m,
                                   std::string_view description = {}, DefaultNull d = DefaultNull::No) {
    return detail::optional_field({name, FieldKind::OptionalIdList, description, d}, m, read_id_list_field);
}
template <class Rec>
RequestField<Rec> flag(std::string_view name, bool Rec::*m, std::string_view description = {}) {
    return detail::required_field({name, FieldKind::Flag, description}, m, read_flag_field);
}
template <class Rec>
RequestField<Rec> optional_flag(std::string_view name, std::optional<bool> Rec::*m, std::string_view description = {},
                                DefaultNull d = DefaultNull::No) {
    return detail::optional_field({name, FieldKind::OptionalFlag, description, d}, m, read_flag_field);
}
template <class Rec>
RequestField<Rec> millis(std::string_view name, std::uint64_t Rec::*m, std::string_view description = {}) {
    return detail::required_field({name, FieldKind::Millis, description}, m, read_lenient_u64_field);
}
template <class Rec>
RequestField<Rec> optional_millis(std::string_view name, std::optional<std::uint64_t> Rec::*m,
                                  std::string_view description = {}, DefaultNull d = DefaultNull::No) {
    return detail::optional_field({name, FieldKind::OptionalMillis, description, d}, m, read_lenient_u64_field);
}
template <class Rec>
RequestField<Rec> optional_decimal(std::string_view name, std::optional<double> Rec::*m,
                                   std::string_view description = {}, DefaultNull d = DefaultNull::No) {
    return detail::optional_field({name, FieldKind::OptionalDecimal, description, d}, m, read_lenient_f64_field);
}
template <class Rec>
RequestField<Rec> u16_number(std::string_view name, std::uint16_t Rec::*m, std::string_view description = {}) {
    return detail::required_field({name, FieldKind::U16, description}, m, read_lenient_u16_field);
}
template <class Rec>
RequestField<Rec> count(std::string_view name, std::uint64_t Rec::*m, std::string_view description = {}) {
    return detail::required_field({name, FieldKind::Count, description}, m, read_lenient_u64_field);
}
template <class Rec>
RequestField<Rec> optional_count(std::string_view name, std::optional<std::uint64_t> Rec::*m,
                                 std::string_view description = {}, DefaultNull d = DefaultNull::No) {
    return detail::optional_field({name, FieldKind::OptionalCount, description, d}, m, read_strict_count_field);
}

// --- reading a record ---
namespace detail {
// Calls `read_field(index, value)` for the present fields in key byte order,
// then reports the first absent required field. `arguments` null: no keys.
util::Result<util::Unit> read_fields(
    const json::Value* arguments, std::string_view type_name, const std::vector<FieldInfo>& infos,
    const std::function<util::Result<util::Unit>(std::size_t, const json::Value&)>& read_field);

template <class Rec>
const std::vector<FieldInfo>& infos_of() {
    static const std::vector<FieldInfo> infos = [] {
        std::vector<FieldInfo> out;
        for (const auto& f : Rec::fields()) out.push_back(f.info);
        return out;
    }();
    return infos;
}
}  // namespace detail

// The record read from a tools/call `arguments` value (null or absent: an
// empty object), or the reading's error text.
template <class Rec>
util::Result<Rec> read_request(const json::Value* arguments) {
    Rec out{};
    const auto& fields = Rec::fields();
    auto done = detail::read_fields(arguments, Rec::kName, detail::infos_of<Rec>(),
                                    [&](std::size_t i, const json::Value& v) { return fields[i].read(v, out); });
    if (!done) return util::Err(std::move(done).error());
    return out;
}

// The field table as declared (names, kinds, texts), for the schema.
template <class Rec>
const std::vector<FieldInfo>& request_field_infos() {
    return detail::infos_of<Rec>();
}

}  // namespace glowmere::mcp
