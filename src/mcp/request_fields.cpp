/*
 * Reads the arguments of a tool call into a request record, one field at a time. The small readers
 * convert a single JSON value, either strictly or leniently, and read_fields drives them: it
 * orders the keys, matches them to the declared fields, stops at the first value that fails and
 * finally looks for missing fields. It knows fields only by index, so the record type stays with
 * the caller's callback.
 */
#include "mcp/request_fields.hpp"

#include <algorithm>
#include <limits>

#include "json/read.hpp"
#include "mcp/lenient_number.hpp"

namespace glowmere::mcp {
namespace {

// The reader's message without its place: the arguments arrive as a tree
// inside the request, not as a text of their own.
template <class T>
util::Result<T> strict(const json::Value& v) {
    T out{};
    auto read = json::read_value(v, out);
    if (!read) return util::Err(std::move(read).error().message);
    return out;
}

}  // namespace

// Only the required kinds are listed, so a new kind counts as optional until it is added here. The
// answer decides whether an absent key is an error.
bool is_optional(FieldKind kind) {
    switch (kind) {
        case FieldKind::Text:
        case FieldKind::Flag:
        case FieldKind::Millis:
        case FieldKind::U16:
        case FieldKind::Count: return false;
        default: return true;
    }
}

util::Result<std::string> read_text_field(const json::Value& v) { return strict<std::string>(v); }
util::Result<std::vector<std::string>> read_id_list_field(const json::Value& v) {
    return strict<std::vector<std::string>>(v);
}
util::Result<bool> read_flag_field(const json::Value& v) { return strict<bool>(v); }

util::Result<std::uint64_t> read_strict_count_field(const json::Value& v) {
    std::uint64_t out = 0;
    auto read = json::read_usize(v, out);
    if (!read) return util::Err(std::move(read).error().message);
    return out;
}

util::Result<std::uint64_t> read_lenient_u64_field(const json::Value& v) {
    return read_lenient_unsigned(v, std::numeric_limits<std::uint64_t>::max());
}

util::Result<std::uint16_t> read_lenient_u16_field(const json::Value& v) {
    // The limit handed over is what makes the narrowing cast below lossless: 65535 still fits,
    // while 65536 would wrap to 0.
    auto read = read_lenient_unsigned(v, std::numeric_limits<std::uint16_t>::max());
    if (!read) return util::Err(std::move(read).error());
    return static_cast<std::uint16_t>(*read);
}

util::Result<double> read_lenient_f64_field(const json::Value& v) { return read_lenient_double(v); }

namespace detail {

util::Result<util::Unit> read_fields(
    const json::Value* arguments, std::string_view type_name, const std::vector<FieldInfo>& infos,
    const std::function<util::Result<util::Unit>(std::size_t, const json::Value&)>& read_field) {
    if (arguments != nullptr && !arguments->is_null() && !arguments->is_object())
        return util::Err("invalid type: " + json::describe_found(*arguments) + ", expected struct " +
                         std::string(type_name));

    // The arguments behave as a map: keys in byte order, a repeated key
    // holding its last value.
    std::vector<const json::Member*> present;
    if (arguments != nullptr && arguments->is_object()) {
        for (const json::Member& m : arguments->members()) present.push_back(&m);
        // The sort must be stable: equal keys keep their arrival order, so the last of a run is
        // the latest. For b=1, a=2, b=3 it gives a=2, b=1, b=3, and the loop below leaves a=2,
        // b=3.
        std::stable_sort(present.begin(), present.end(),
                         [](const json::Member* a, const json::Member* b) { return a->key < b->key; });
        std::vector<const json::Member*> last;
        for (const json::Member* m : present) {
            if (!last.empty() && last.back()->key == m->key) last.back() = m;
            else last.push_back(m);
        }
        present = std::move(last);
    }

    std::vector<bool> seen(infos.size(), false);
    for (const json::Member* m : present) {
        for (std::size_t i = 0; i < infos.size(); ++i) {
            // A key that matches no field runs through the whole loop and is ignored.
            if (infos[i].name != m->key) continue;
            seen[i] = true;
            auto read = read_field(i, m->value);
            // With bad values for both time_ms and label, label is reported, as it sorts first.
            // Fields read before the failure are already stored, but read_request then returns
            // only the error.
            if (!read) return read;
            break;
        }
    }
    // A key present with null counts as seen, so a required field holding null is left to its
    // reader and not reported as missing.
    for (std::size_t i = 0; i < infos.size(); ++i)
        if (!seen[i] && !is_optional(infos[i].kind))
            return util::Err("missing field `" + std::string(infos[i].name) + "`");
    return util::Unit{};
}

}  // namespace detail
}  // namespace glowmere::mcp
