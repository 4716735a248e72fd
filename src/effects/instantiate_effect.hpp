#pragma once

#include "effects/effect_definition.hpp"
#include "effects/effect_instance.hpp"
#include "effects/effect_registry.hpp"
#include "util/result.hpp"

namespace glowmere::effects {

// Builds the running instance of `definition` (consumed in both outcomes):
// a built-in effect from `registry`, or a Lua script effect.
util::Result<EffectInstancePtr> instantiate_effect(const EffectRegistry& registry, EffectDefinition definition);

}  // namespace glowmere::effects
