#pragma once

#include "effects/lua/lua_state.hpp"
#include "util/result.hpp"

namespace glowmere::effects::lua {

// Defines the utility globals every script finds (sin … ceil, pi, clamp, lerp,
// fmod, atan2, pow, min, max, for_each_led). Fails with
// "Lua-Initialisierung: " and the Lua error text.
util::Status lua_prelude(LuaState& state);

}  // namespace glowmere::effects::lua
