#pragma once

// The JSON Schemas (draft 2020-12) of the request types, generated from their
// field tables, and the check that turns a generated schema into a tool's
// inputSchema. Each type's input schema is made once per process and shared.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"
#include "mcp/request_fields.hpp"
#include "util/result.hpp"

namespace glowmere::mcp {

inline constexpr std::string_view kSchemaDialect = "https://json-schema.org/draft/2020-12/schema";

using SharedSchema = std::shared_ptr<const json::Value>;

// The schema as generated: `$schema`, `title` (the type name), `type`
// "object", `properties` and, when a field is required, `required`.
json::Value generate_schema(std::string_view type_name, const std::vector<FieldInfo>& fields);

// The root-type check: an object schema loses its root `title` and
// `description`; anything else is the error text naming what was found.
util::Result<json::Value> checked_input_schema(const json::Value& generated);

// {"properties": {}, "type": "object"}, shared by the tools without arguments.
SharedSchema empty_input_schema();

// A request type's input schema. A schema that fails the check is a
// programming error: the process stops with "Invalid input schema for `T`: …".
SharedSchema input_schema_of(std::string_view type_name, const std::vector<FieldInfo>& fields);

template <class Rec>
SharedSchema input_schema() {
    static const SharedSchema schema = input_schema_of(Rec::kName, request_field_infos<Rec>());
    return schema;
}

}  // namespace glowmere::mcp
