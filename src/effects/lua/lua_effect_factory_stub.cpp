// Placeholder until the Lua runtime lands: the Lua runtime's own definition of
// instantiate_lua_effect replaces this file (delete it when adding that).
#include "effects/lua_effect_factory.hpp"

namespace glowmere::effects {

util::Result<EffectInstancePtr> instantiate_lua_effect(EffectDefinition definition) {
    return util::Err("Lua-Effekte sind in diesem Build nicht verfuegbar");
}

}  // namespace glowmere::effects
