/*
 * Wraps a Lua script, its labels and its parameter list in a new effect definition with a fresh
 * UUID and fixed version and capability values.
 */
#include "effects/scripted_effect_definition.hpp"

#include "util/rfc3339.hpp"
#include "util/uuid.hpp"

namespace glowmere::effects {

EffectDefinition scripted_effect_definition(ScriptLabels labels, std::string source_code,
                                            std::vector<ParameterDefinition> parameters) {
    EffectDefinition d;
    d.hfx_version = "1.0.0";
    d.id = util::new_uuid_v4();
    d.metadata.name = std::move(labels.name);
    d.metadata.author.name = std::move(labels.author);
    d.metadata.description = std::move(labels.description);
    d.metadata.version = "1.0.0";
    d.metadata.tags = std::move(labels.tags);
    d.metadata.created_at = util::rfc3339_utc_now();
    // Copied instead of reading the clock again, so both times are equal in a new definition.
    d.metadata.updated_at = d.metadata.created_at;
    d.parameter = std::move(parameters);
    d.computation = LuaComputation{std::move(source_code)};
    // These capabilities are constants; neither the script nor its parameters influence them.
    d.capabilities.category = EffectCategory::Animated;
    d.capabilities.animated = true;
    d.capabilities.audio_reactive = false;
    d.capabilities.composite = false;
    d.capabilities.dimensions = {EffectDimension::Strip1D};
    return d;
}

}  // namespace glowmere::effects
