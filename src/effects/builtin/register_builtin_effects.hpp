#pragma once

#include "effects/effect_registry.hpp"

namespace glowmere::effects {

// Inserts the factories of the 22 built-in effects into `registry`, in their
// fixed registration order. Called once on every new registry.
void register_builtin_effects(EffectRegistry& registry);

}  // namespace glowmere::effects
