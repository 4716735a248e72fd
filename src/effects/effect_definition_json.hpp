#pragma once

// JSON form of the effect definition document (also the `.hfx` file content).

#include <string>
#include <string_view>

#include "effects/effect_definition.hpp"
#include "json/error.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "util/result.hpp"

namespace glowmere::effects {

// Writers: every member in declared order, absent optionals as null.
// The field tables the readers read with (and docs/records.md prints).
const json::RecordTable<AuthorInfo>& record_table(json::TypeTag<AuthorInfo>);
const json::RecordTable<EffectMetadata>& record_table(json::TypeTag<EffectMetadata>);
const json::RecordTable<EffectCapabilities>& record_table(json::TypeTag<EffectCapabilities>);
const json::RecordTable<EffectDefinition>& record_table(json::TypeTag<EffectDefinition>);
// "computation": {"model": "BuiltIn", "effect_id": …} or {"model": "Lua", "source_code": …}.
json::VariantDescription describe_computation_model();
std::string json_type_text(json::TypeTag<ComputationModel>);
// A definition's "computation" member on its own.
json::Result<ComputationModel> deserialize_computation_model(const json::Value& value);

void write_value(json::Writer& w, const EffectDefinition& definition);

// Writes the document at the writer's position and depth (nested inside a
// segment when a sequence is written indented).
void serialize_effect_definition_pretty(json::Writer& w, const EffectDefinition& definition);
// Appends the whole indented document (no final newline) to `out`.
void serialize_effect_definition_pretty(const EffectDefinition& definition, std::string& out);
std::string effect_definition_to_pretty_json(const EffectDefinition& definition);
std::string effect_definition_to_compact_json(const EffectDefinition& definition);

// Generic-value form; object keys come out in byte order.
json::Value effect_definition_to_json_value(const EffectDefinition& definition);

// Reader of a parsed tree (buffered form).
json::Result<EffectDefinition> deserialize_effect_definition(const json::Value& value);
// Reader of a whole text: one document, then only whitespace.
json::Result<EffectDefinition> deserialize_effect_definition(std::string_view text);
// As above with the error as "<fault> at line L column C".
util::Result<EffectDefinition> parse_effect_definition(std::string_view text);

// "Strip1D" / "Matrix2D"; anything else is an "unknown variant" error.
json::Result<EffectDimension> visit_layout_dimensions_name(const json::Value& value);
// "BuiltIn" / "Lua"; anything else is an "unknown variant" error.
enum class ComputationModelTag { BuiltIn, Lua };
json::Result<ComputationModelTag> visit_computation_model_tag(const json::Value& value);

// Deep copy: the copy shares nothing with the source.
inline EffectDefinition clone_effect_definition(const EffectDefinition& definition) { return definition; }

}  // namespace glowmere::effects
