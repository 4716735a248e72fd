/*
 * Turns a request type's field table into the JSON Schema a tool publishes for its arguments.
 * input_schema_of drives the work: generate_schema builds the full object, property_schema fills
 * in one entry per field, and checked_input_schema verifies the root and returns a reduced copy. A
 * failed check ends the process through fail_build; a passed one is wrapped in a shared pointer to
 * const, so its holders can share one schema without changing it. Tools without arguments use
 * empty_input_schema instead, which skips generation and check.
 */
#include "mcp/request_schema.hpp"

#include <cstdio>
#include <cstdlib>

#include "json/writer.hpp"

namespace glowmere::mcp {
namespace {

// The array form of `type`, in the order given: {"string", "null"} becomes ["string", "null"],
// which lets a caller send null as well as leave the key out.
json::Value type_names(std::initializer_list<std::string_view> names) {
    json::Value out = json::Value::array();
    for (const auto name : names) out.push_back(json::Value::string(std::string(name)));
    return out;
}

// A maximum of 0 means no `maximum` key is written, so a real upper bound of 0 cannot be
// expressed. The 64-bit and count kinds rely on this; U16 passes 65535.
void set_unsigned(json::Value& property, std::string_view format, std::uint64_t maximum = 0) {
    property.set("format", json::Value::string(std::string(format)));
    property.set("minimum", json::Value::unsigned_integer(0));
    if (maximum != 0) property.set("maximum", json::Value::unsigned_integer(maximum));
}

// The switch has no default case, so a new FieldKind needs its own case here, or its property
// comes out without a `type`. OptionalMillis gives type ["integer", "null"], format "uint64" and
// minimum 0.
json::Value property_schema(const FieldInfo& field) {
    json::Value p = json::Value::object();
    switch (field.kind) {
        case FieldKind::Text: p.set("type", json::Value::string("string")); break;
        case FieldKind::OptionalText: p.set("type", type_names({"string", "null"})); break;
        // Null is allowed for the list as a whole but not inside it: the elements are plain
        // strings.
        case FieldKind::OptionalIdList: {
            p.set("type", type_names({"array", "null"}));
            json::Value items = json::Value::object();
            items.set("type", json::Value::string("string"));
            p.set("items", std::move(items));
            break;
        }
        case FieldKind::Flag: p.set("type", json::Value::string("boolean")); break;
        case FieldKind::OptionalFlag: p.set("type", type_names({"boolean", "null"})); break;
        case FieldKind::Millis:
            p.set("type", json::Value::string("integer"));
            set_unsigned(p, "uint64");
            break;
        case FieldKind::OptionalMillis:
            p.set("type", type_names({"integer", "null"}));
            set_unsigned(p, "uint64");
            break;
        case FieldKind::OptionalDecimal:
            p.set("type", type_names({"number", "null"}));
            p.set("format", json::Value::string("double"));
            break;
        case FieldKind::U16:
            p.set("type", json::Value::string("integer"));
            set_unsigned(p, "uint16", 65535);
            break;
        case FieldKind::Count:
            p.set("type", json::Value::string("integer"));
            set_unsigned(p, "uint");
            break;
        case FieldKind::OptionalCount:
            p.set("type", type_names({"integer", "null"}));
            set_unsigned(p, "uint");
            break;
    }
    // An empty description leaves the key out instead of publishing an empty text.
    if (!field.description.empty()) p.set("description", json::Value::string(std::string(field.description)));
    if (field.default_null == DefaultNull::Yes) p.set("default", json::Value::null());
    return p;
}

// The view need not end in a zero byte, so its length is passed as the precision. abort() runs no
// destructors, and callers may rely on this never returning.
[[noreturn]] void fail_build(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::abort();
}

}  // namespace

json::Value generate_schema(std::string_view type_name, const std::vector<FieldInfo>& fields) {
    json::Value schema = json::Value::object();
    schema.set("$schema", json::Value::string(std::string(kSchemaDialect)));
    schema.set("title", json::Value::string(std::string(type_name)));
    schema.set("type", json::Value::string("object"));
    json::Value properties = json::Value::object();
    json::Value required = json::Value::array();
    for (const FieldInfo& field : fields) {
        properties.set(std::string(field.name), property_schema(field));
        // Only the kind decides what is required; default_null has no say. A type with optional
        // fields alone ends up without a `required` key.
        if (!is_optional(field.kind)) required.push_back(json::Value::string(std::string(field.name)));
    }
    schema.set("properties", std::move(properties));
    if (!required.items().empty()) schema.set("required", std::move(required));
    return schema;
}

// The order of the checks matters: find needs an object, and as_string is reached only once the
// value is known to be a string. The input stays untouched.
util::Result<json::Value> checked_input_schema(const json::Value& generated) {
    if (!generated.is_object())
        return util::Err("Schema serialization produced non-object value: expected JSON object but got " +
                         json::to_text(generated, json::Layout::Compact));
    const json::Value* type = generated.find("type");
    if (type == nullptr)
        return util::Err(std::string(
            "Schema is missing 'type' field. The MCP protocol requires inputSchema to have root type 'object'."));
    if (!type->is_string())
        return util::Err("Schema 'type' field has unexpected format: " + json::to_text(*type, json::Layout::Compact) +
                         ". Expected \"object\".");
    if (type->as_string() != "object")
        return util::Err("The MCP protocol requires tool inputSchema to have root type 'object', but found '" +
                         std::string(type->as_string()) + "'.");
    json::Value out = json::Value::object();
    // Only root members are filtered. Nested values are copied whole, so each property keeps its
    // own description, and `$schema` passes through.
    for (const json::Member& m : generated.members())
        if (m.key != "title" && m.key != "description") out.set(m.key.str(), m.value);
    return out;
}

// Built on the first call, under the language's guard for local statics; later calls hand out the
// same object.
SharedSchema empty_input_schema() {
    static const SharedSchema schema = [] {
        json::Value s = json::Value::object();
        s.set("properties", json::Value::object());
        s.set("type", json::Value::string("object"));
        return std::make_shared<const json::Value>(std::move(s));
    }();
    return schema;
}

// Each call builds a new schema; the sharing per type comes from the static in
// input_schema<Rec>().
SharedSchema input_schema_of(std::string_view type_name, const std::vector<FieldInfo>& fields) {
    auto checked = checked_input_schema(generate_schema(type_name, fields));
    if (!checked) fail_build("Invalid input schema for `" + std::string(type_name) + "`: " + checked.error());
    return std::make_shared<const json::Value>(std::move(*checked));
}

}  // namespace glowmere::mcp
