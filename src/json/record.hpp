#pragma once

// Reading records (objects with declared fields) and enumerations from a tree.
//
//   struct Port { std::string name; std::uint16_t universe = 0; std::optional<std::string> note; };
//
//   Status read_value(const json::Value& v, Port& out) {
//       return json::read_record(v, "Port", out, {
//           json::field("name", &Port::name),
//           json::field("universe", &Port::universe, json::Presence::Default),
//           json::field("note", &Port::note, json::Presence::Optional),
//       });
//   }
//
// Object form: members in any order; unknown keys are skipped (also when
// repeated); a known key (or its alias) twice is "duplicate field `key`" at the
// second key; a field's value is read when its member is met, so faults come in
// text order; at the end the first absent Required field in declared order is
// "missing field `key`" at the closing brace. Absent Default/Optional fields
// keep the value the record had (construct it with its defaults).
// Array form: the values in declared order; trailing non-required fields may
// be left off ("invalid length n, expected struct X with k elements" at the
// closing bracket otherwise); a value too many is "trailing characters".
// Anything else: "invalid type: <found>, expected struct X".
//
// Null is handled by the field's type: std::optional members read null as
// none, every other type refuses it (also for Default fields).

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "json/error.hpp"
#include "json/read.hpp"
#include "json/reader.hpp"
#include "json/record_doc.hpp"
#include "json/value.hpp"

namespace glowmere::json {

enum class Presence : std::uint8_t {
    Required,  // must be present
    Default,   // may be absent: keeps the record's initial value
    Optional,  // may be absent (same as Default; for std::optional members)
};

template <class Rec>
struct Field {
    std::string_view key;
    Presence presence = Presence::Required;
    std::function<Status(const Value&, Rec&)> read;
    std::string_view alias{};  // a second key naming the same field
    // For the record reference: the value's type, and the default an absent
    // field leaves (from the record the reader starts with).
    std::string (*type)() = nullptr;
    std::function<std::string(const Rec&)> default_value{};

    // json::field("effect_definition", &S::def).also("effekt_definition")
    Field also(std::string_view second_key) && {
        alias = second_key;
        return std::move(*this);
    }
    // The type a custom field's reader reads (custom_field(...).holds<T>()).
    template <class T>
    Field holds() && {
        type = &type_text<T>;
        return std::move(*this);
    }
};

namespace detail {
template <class Rec, class T>
std::function<std::string(const Rec&)> member_default(T Rec::*member, Presence presence) {
    if (presence == Presence::Required) return {};
    return [member](const Rec& initial) { return default_text(initial.*member); };
}
}  // namespace detail

// A field stored in `member`, read by the read_value overload of its type.
template <class Rec, class T>
Field<Rec> field(std::string_view key, T Rec::*member, Presence presence = Presence::Required) {
    return Field<Rec>{
        key, presence,      [member](const Value& v, Rec& r) -> Status { return read_value(v, r.*member); },
        {},  &type_text<T>, detail::member_default(member, presence)};
}

// A field stored in `member`, read by `reader(const Value&, T&) -> Status`
// (e.g. json::read_usize).
template <class Rec, class T, class Reader>
requires std::is_invocable_r_v<Status, Reader, const Value&, T&> Field<Rec> field(std::string_view key, T Rec::*member,
                                                                                  Presence presence, Reader reader) {
    return Field<Rec>{
        key, presence,      [member, reader](const Value& v, Rec& r) -> Status { return reader(v, r.*member); },
        {},  &type_text<T>, detail::member_default(member, presence)};
}

// A field read by `fn(const Value&, Rec&) -> Status` (several members, a
// computed value, ...); `.holds<T>()` names its type for the reference.
template <class Rec, class Fn>
requires std::is_invocable_r_v<Status, Fn, const Value&, Rec&> Field<Rec> custom_field(std::string_view key,
                                                                                       Presence presence, Fn fn) {
    return Field<Rec>{key, presence, std::move(fn)};
}

// A record's name and fields, kept where its reader and the record
// reference both find it; `initial` is the record an absent field leaves
// untouched (its defaults).
template <class Rec>
struct RecordTable {
    std::string_view name;
    std::vector<Field<Rec>> fields;
    Rec initial{};

    RecordDescription describe() const {
        RecordDescription out{std::string(name), {}};
        for (const auto& f : fields) {
            out.fields.push_back({std::string(f.key), std::string(f.alias),
                                  f.type != nullptr ? f.type() : std::string(), f.presence == Presence::Required,
                                  f.default_value ? f.default_value(initial) : std::string()});
        }
        return out;
    }
};

namespace detail {
struct FieldInfo {
    std::string_view key;
    std::string_view alias;
    bool required;
};
using ReadFieldFn = std::function<Status(std::size_t, const Value&)>;
Status read_record_impl(const Value& v, std::string_view name, std::span<const FieldInfo> fields,
                        const ReadFieldFn& read_field);
}  // namespace detail

template <class Rec>
Status read_record(const Value& v, std::string_view name, Rec& out, std::span<const Field<Rec>> fields) {
    std::vector<detail::FieldInfo> infos;
    infos.reserve(fields.size());
    for (const auto& f : fields) infos.push_back({f.key, f.alias, f.presence == Presence::Required});
    return detail::read_record_impl(v, name, infos,
                                    [&](std::size_t i, const Value& value) { return fields[i].read(value, out); });
}

template <class Rec>
Status read_record(const Value& v, std::string_view name, Rec& out,
                   std::type_identity_t<std::initializer_list<Field<Rec>>> fields) {
    return read_record(v, name, out, std::span<const Field<Rec>>(fields.begin(), fields.size()));
}

// Reads `v` into `out` with a record table (absent fields keep what `out` holds).
template <class Rec>
Status read_record(const Value& v, Rec& out, const RecordTable<Rec>& table) {
    return read_record(v, table.name, out, std::span<const Field<Rec>>(table.fields));
}

// --- enumerations ---

// "unknown variant `x`, expected `A`" / "… `A` or `B`" / "… one of `A`, `B`, `C`".
std::string unknown_variant_message(std::string_view found, std::span<const std::string_view> names);

// A variant given as "Name" or as {"Name": data}.
struct VariantRef {
    std::size_t index = 0;        // into the names
    const Value* data = nullptr;  // the member's value; nullptr for the bare string
    const Value* name = nullptr;  // the string (bare form) or the object (object form)
};

// Reads the variant name: a string, or an object with exactly one member.
// Other kinds, {} and objects with more members: "expected value".
Result<VariantRef> read_variant(const Value& v, std::span<const std::string_view> names);
// A variant without data: bare string, or data null ("invalid type: …, expected unit").
Status expect_unit_variant(const VariantRef& var);
// A variant with data: the data value; the bare string is
// "invalid type: unit variant, expected newtype variant".
Result<const Value*> expect_newtype_variant(const VariantRef& var);

// An enumeration without data; the enum's values are 0..n-1 in name order.
Result<std::size_t> read_unit_variant(const Value& v, std::span<const std::string_view> names);
template <class E>
requires std::is_enum_v<E> Status read_enum(const Value& v, E& out, std::span<const std::string_view> names) {
    auto index = read_unit_variant(v, names);
    if (!index) return util::Err(std::move(index).error());
    out = static_cast<E>(*index);
    return ok();
}

// A string naming one of `names` (a tag such as "kind"); other kinds are
// "invalid type: …, expected variant identifier".
Result<std::size_t> read_variant_name(const Value& v, std::span<const std::string_view> names);

// --- whole texts ---

// Parses `text` and reads it with `read(const Value&, T&) -> Status`.
template <class T, class ReadFn>
Result<T> read_text(std::string_view text, ReadFn&& read) {
    auto tree = parse(text);
    if (!tree) return util::Err(std::move(tree).error());
    T out{};
    GLOWMERE_JSON_TRY(read(*tree, out));
    return out;
}
template <class T>
Result<T> read_text(std::string_view text) {
    return read_text<T>(text, [](const Value& v, T& out) { return read_value(v, out); });
}

}  // namespace glowmere::json
