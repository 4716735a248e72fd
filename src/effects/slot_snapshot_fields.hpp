#pragma once

// What a slot-snapshot reader needs of the effect model: the field names and
// the readers of the two effect-model members, over an already parsed tree.

#include <cstdint>
#include <span>
#include <string_view>

#include "effects/effect_definition.hpp"
#include "effects/parameter_value.hpp"
#include "json/error.hpp"
#include "json/value.hpp"

namespace glowmere::effects {

enum class SlotSnapshotField { EffectDefinition, Parameter, TargetFixtureIds, Skip };

// "effect_definition" and "effekt_definition" name the definition,
// "parameter" the map, "target_fixture_ids" the targets; anything else is Skip.
SlotSnapshotField visit_slot_snapshot_field(std::string_view key);
SlotSnapshotField visit_slot_snapshot_field(std::span<const std::uint8_t> key);

// The definition member (an object, or the positional array form).
json::Result<EffectDefinition> content_next_value_effect_definition(const json::Value& value);
// The `parameter` member: id -> single-key value; the first bad entry ends it.
json::Result<ParameterMap> content_next_value_parameter_map(const json::Value& value);

}  // namespace glowmere::effects
