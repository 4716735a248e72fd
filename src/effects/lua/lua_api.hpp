#pragma once

#include <string_view>

#include "effects/lua/lua_state.hpp"
#include "util/result.hpp"

namespace glowmere::effects::lua {

// Prepares a fresh state for a script: the prelude ("Lua-Initialisierung: …"
// on failure), the host functions (their own error text), then the script
// chunk run once ("Lua-Kompilierungsfehler: …" when it does not compile or its
// top-level code fails). Does not check that `render` exists.
util::Status register_lua_api(LuaState& state, std::string_view source);

// Checks a script in a fresh state that has the prelude but no host
// functions and no frame globals: "Lua-Fehler: …" when it does not compile
// or its top-level code fails, and
// "Lua-Skript muss eine `function render() ... end` definieren." when it
// leaves no global function `render`.
util::Status validate_lua_source(std::string_view source, const LuaLimits& limits = {});

// Loads and runs a script chunk once under the state's budget; the bare Lua
// error text on failure.
util::Status run_script_chunk(LuaState& state, std::string_view source);

}  // namespace glowmere::effects::lua
