/*
 * Sorts a snapshot's keys into fields and hands the matching member's parsed value to the effect
 * model's JSON readers, passing their result or error back unchanged.
 */
#include "effects/slot_snapshot_fields.hpp"

#include "effects/effect_definition_json.hpp"
#include "effects/parameter_value_json.hpp"

namespace glowmere::effects {

SlotSnapshotField visit_slot_snapshot_field(std::string_view key) {
    // Both spellings give the same field, so an object holding both reports it twice.
    if (key == "effect_definition" || key == "effekt_definition") {
        return SlotSnapshotField::EffectDefinition;
    }
    if (key == "parameter") return SlotSnapshotField::Parameter;
    if (key == "target_fixture_ids") return SlotSnapshotField::TargetFixtureIds;
    return SlotSnapshotField::Skip;
}

// Views the bytes in place; the span's length ends the key, so no terminator is needed.
SlotSnapshotField visit_slot_snapshot_field(std::span<const std::uint8_t> key) {
    return visit_slot_snapshot_field(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}

json::Result<EffectDefinition> content_next_value_effect_definition(const json::Value& value) {
    return deserialize_effect_definition(value);
}

json::Result<ParameterMap> content_next_value_parameter_map(const json::Value& value) {
    return deserialize_parameter_map(value);
}

}  // namespace glowmere::effects
