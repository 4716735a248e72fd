#pragma once

// JSON form of parameter definitions: the indented and compact writers, the
// generic-value form, and the readers (from text or from a parsed tree).

#include <string>
#include <string_view>
#include <vector>

#include "effects/parameter_definition.hpp"
#include "json/error.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "util/result.hpp"

namespace glowmere::effects {

// Writers: members in declared order, absent optionals as null.
// The field tables the readers read with (and docs/records.md prints).
const json::RecordTable<ParameterDefinition>& record_table(json::TypeTag<ParameterDefinition>);
const json::RecordTable<ColorStopDef>& record_table(json::TypeTag<ColorStopDef>);
const json::RecordTable<EnumOption>& record_table(json::TypeTag<EnumOption>);
const json::RecordTable<IntegerConfig>& record_table(json::TypeTag<IntegerConfig>);
const json::RecordTable<FloatConfig>& record_table(json::TypeTag<FloatConfig>);
const json::RecordTable<BooleanConfig>& record_table(json::TypeTag<BooleanConfig>);
const json::RecordTable<ColorConfig>& record_table(json::TypeTag<ColorConfig>);
const json::RecordTable<ColorPaletteConfig>& record_table(json::TypeTag<ColorPaletteConfig>);
const json::RecordTable<EnumConfig>& record_table(json::TypeTag<EnumConfig>);
const json::RecordTable<Point2DConfig>& record_table(json::TypeTag<Point2DConfig>);
const json::RecordTable<CurveConfig>& record_table(json::TypeTag<CurveConfig>);
// "param_type": {"type": "<kind>", "config": {…}}, each kind with its config record.
json::VariantDescription describe_parameter_type();
std::string json_type_text(json::TypeTag<ParameterType>);
std::string json_type_text(json::TypeTag<Point2D>);

void write_value(json::Writer& w, const ParameterDefinition& definition);
void write_value(json::Writer& w, const ParameterType& type);

// The list as an indented JSON array appended to `out`.
void serialize_parameter_definition_pretty(const std::vector<ParameterDefinition>& definitions, std::string& out);
// The list without whitespace (command results).
std::string parameter_definitions_to_compact_json(const std::vector<ParameterDefinition>& definitions);

json::Value parameter_definition_to_json_value(const ParameterDefinition& definition);

// Readers of a parsed tree; errors carry the reader's text and position.
json::Result<ParameterDefinition> deserialize_parameter_definition(const json::Value& value);
json::Result<ParameterType> deserialize_parameter_type(const json::Value& value);
json::Result<std::vector<ParameterDefinition>> deserialize_parameter_definitions(const json::Value& value);
// The same reader in the form the generic json readers (lists, records) use.
json::Status read_value(const json::Value& value, ParameterDefinition& out);

// A whole text holding one JSON array of definitions. The error is
// "<fault> at line L column C".
util::Result<std::vector<ParameterDefinition>> parse_parameter_definitions(std::string_view text);

// Deep copy (every text and list duplicated).
inline std::vector<ParameterDefinition> clone_parameter_definitions(
    const std::vector<ParameterDefinition>& definitions) {
    return definitions;
}

}  // namespace glowmere::effects
