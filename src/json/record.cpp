/*
 * Matches a parsed tree against declared fields or variant names, working only with indices so
 * that it needs no knowledge of the record or enum type. For records, read_record_impl decides
 * which field a value belongs to and passes the index to a callback that stores it. For
 * enumerations, read_variant reduces both spellings to one VariantRef, which expect_unit_variant
 * or expect_newtype_variant then checks for data. A VariantRef holds pointers, so the Value it was
 * read from must outlive it. The first failure ends the reading, and fields stored before it stay
 * changed.
 */
#include "json/record.hpp"

namespace glowmere::json {
namespace detail {

Status read_record_impl(const Value& v, std::string_view name, std::span<const FieldInfo> fields,
                        const ReadFieldFn& read_field) {
    const std::size_t k = fields.size();
    if (v.is_object()) {
        std::vector<bool> seen(k, false);
        for (const Member& m : v.members()) {
            // Linear search in declared order, so the first field that fits wins. An empty alias
            // means "none" and is excluded; otherwise the JSON key "" would match every field
            // without an alias.
            std::size_t i = 0;
            while (i < k && fields[i].key != m.key && (fields[i].alias.empty() || fields[i].alias != m.key)) ++i;
            if (i == k) continue;  // unknown key: skipped with its value
            // Tested before the read, so a repeated key never overwrites the first value. With key
            // `a` and alias `b`, {"a":1,"b":2} fails at `b`, but the message names `a`.
            if (seen[i]) {
                std::string message = "duplicate field `";
                message += fields[i].key;
                message += '`';
                return fail(std::move(message), m.key_end());
            }
            seen[i] = true;
            GLOWMERE_JSON_TRY(read_field(i, m.value));
        }
        // Runs only after every member was read, so a bad value is reported ahead of an absent
        // field.
        for (std::size_t i = 0; i < k; ++i) {
            if (!seen[i] && fields[i].required) {
                std::string message = "missing field `";
                message += fields[i].key;
                message += '`';
                return fail(std::move(message), v.end());
            }
        }
        return ok();
    }
    if (v.is_array()) {
        const Items items = v.items();
        const std::size_t n = items.size();
        // Stops at the shorter of the two lengths: with k = 2 and n = 3, items 0 and 1 are read,
        // then item 2 is reported as the surplus.
        for (std::size_t i = 0; i < n && i < k; ++i) GLOWMERE_JSON_TRY(read_field(i, items[i]));
        if (n > k) return fail("trailing characters", items[k].begin());
        // Empty when n == k. With n = 1 and k = 3, a required third field fails even if the second
        // may be absent.
        for (std::size_t i = n; i < k; ++i) {
            if (fields[i].required) {
                std::string message = "invalid length ";
                message += std::to_string(n);
                message += ", expected struct ";
                message += name;
                message += " with ";
                message += std::to_string(k);
                message += k == 1 ? " element" : " elements";
                return fail(std::move(message), v.end());
            }
        }
        return ok();
    }
    std::string expected = "struct ";
    expected += name;
    return util::Err(invalid_type(v, expected));
}

}  // namespace detail

std::string unknown_variant_message(std::string_view found, std::span<const std::string_view> names) {
    std::string out = "unknown variant `";
    out += found;
    out += "`, ";
    if (names.empty()) {
        out += "there are no variants";
        return out;
    }
    out += "expected ";
    if (names.size() == 1) {
        out += '`';
        out += names[0];
        out += '`';
    } else if (names.size() == 2) {
        out += '`';
        out += names[0];
        out += "` or `";
        out += names[1];
        out += '`';
    } else {
        out += "one of ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) out += ", ";
            out += '`';
            out += names[i];
            out += '`';
        }
    }
    return out;
}

namespace {
// Exact, case-sensitive match; a repeated name yields its lowest index.
std::optional<std::size_t> find_name(std::string_view s, std::span<const std::string_view> names) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == s) return i;
    return std::nullopt;
}
}  // namespace

Result<VariantRef> read_variant(const Value& v, std::span<const std::string_view> names) {
    if (v.is_string()) {
        const auto i = find_name(v.as_string(), names);
        if (!i) return fail(unknown_variant_message(v.as_string(), names), v.end());
        return VariantRef{*i, nullptr, &v};
    }
    if (v.is_object()) {
        const Members members = v.members();
        if (members.empty()) return fail("expected value", v.end());
        const Member& m = members.front();
        const auto i = find_name(m.key, names);
        if (!i) return fail(unknown_variant_message(m.key, names), m.key_end());
        // Checked after the name, so an unknown first key is reported even when there are several
        // members.
        if (members.size() > 1) return fail("expected value", m.value.end());
        return VariantRef{*i, &m.value, &v};
    }
    return fail("expected value", v.begin());
}

// Treats {"A": null} like "A"; the pointer test must come first because the bare form has no data
// to inspect.
Status expect_unit_variant(const VariantRef& var) {
    if (var.data == nullptr || var.data->is_null()) return ok();
    return util::Err(invalid_type(*var.data, "unit"));
}

// A JSON null counts as data here and is returned for the caller to judge.
Result<const Value*> expect_newtype_variant(const VariantRef& var) {
    if (var.data == nullptr) return fail("invalid type: unit variant, expected newtype variant", var.name->end());
    return var.data;
}

Result<std::size_t> read_unit_variant(const Value& v, std::span<const std::string_view> names) {
    auto var = read_variant(v, names);
    if (!var) return util::Err(std::move(var).error());
    GLOWMERE_JSON_TRY(expect_unit_variant(*var));
    return var->index;
}

// Refuses the object form, even {"A": null}, which read_unit_variant accepts.
Result<std::size_t> read_variant_name(const Value& v, std::span<const std::string_view> names) {
    if (!v.is_string()) return util::Err(invalid_type(v, "variant identifier"));
    const auto i = find_name(v.as_string(), names);
    if (!i) return fail(unknown_variant_message(v.as_string(), names), v.end());
    return *i;
}

}  // namespace glowmere::json
