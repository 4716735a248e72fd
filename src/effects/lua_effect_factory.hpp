#pragma once

#include "effects/effect_definition.hpp"
#include "effects/effect_instance.hpp"
#include "util/result.hpp"

namespace glowmere::effects {

// Builds the instance of a definition whose computation is `Lua`: prepares the
// script's Lua state(s) and returns the preparation's error text unchanged on
// failure. Implemented by the Lua runtime (src/effects/lua/).
util::Result<EffectInstancePtr> instantiate_lua_effect(EffectDefinition definition);

}  // namespace glowmere::effects
