/*
 * Fills one definition from a bare id and constants, so two calls with the same id give the same
 * definition, and an unknown or empty id passes through unnoticed.
 */
#include "operations/builtin_effect_definition.hpp"

#include <string>

namespace glowmere::operations {

effects::EffectDefinition builtin_effect_definition(std::string_view effect_id) {
    // An owned copy, since the view may not outlive the call; "x" becomes the id, the name, the
    // end of the description and the computation's key.
    const std::string id(effect_id);
    effects::EffectDefinition d;
    d.hfx_version = "1.0.0";
    d.id = id;
    d.metadata.name = id;
    d.metadata.author.name = "Glowmere";
    d.metadata.description = "Eingebauter Effekt: " + id;
    d.metadata.version = "1.0.0";
    d.metadata.license = "MIT";
    d.metadata.created_at = "2025-01-01T00:00:00Z";
    d.metadata.updated_at = "2025-01-01T00:00:00Z";
    d.computation = effects::BuiltInComputation{id};
    d.capabilities.category = effects::EffectCategory::Animated;
    d.capabilities.animated = true;
    d.capabilities.audio_reactive = false;
    d.capabilities.composite = false;
    d.capabilities.dimensions = {effects::EffectDimension::Strip1D};
    return d;
}

}  // namespace glowmere::operations
