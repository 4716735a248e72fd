/*
 * Loads scripts into Lua states, either to prepare one for rendering or to check a source in a
 * throwaway state. Both paths run the prelude first and then the script chunk once, since running
 * the chunk is what defines its globals. Errors come back as text, with a prefix that tells which
 * path failed on the chunk.
 */
#include "effects/lua/lua_api.hpp"

#include "effects/lua/host_functions.hpp"
#include "effects/lua/lua_errors.hpp"
#include "effects/lua/prelude.hpp"

namespace glowmere::effects::lua {
namespace {

constexpr const char* kMissingRender = "Lua-Skript muss eine `function render() ... end` definieren.";

int push_render_type(lua_State* L) {
    lua_getglobal(L, "render");  // may run a metamethod of the globals table
    // Returns the type as a plain integer, so the caller can inspect the result without touching
    // script values outside the protected call.
    lua_pushinteger(L, lua_type(L, -1));
    return 1;
}

}  // namespace

util::Status run_script_chunk(LuaState& state, std::string_view source) {
    lua_State* L = state.get();
    // Text only: a precompiled chunk could crash the VM.
    const int status = luaL_loadbufferx(L, source.data(), source.size(), "=script", "t");
    if (status != LUA_OK) return util::Err(pop_error_text(state, status));
    return call_script(state, 0, 0);
}

util::Status register_lua_api(LuaState& state, std::string_view source) {
    if (auto prelude = lua_prelude(state); !prelude) return prelude;
    // Must precede the chunk, whose top-level code may already call the host functions.
    if (auto host = register_host_functions(state); !host) return host;
    if (auto chunk = run_script_chunk(state, source); !chunk) {
        return util::Err("Lua-Kompilierungsfehler: " + chunk.error());
    }
    return util::Ok();
}

util::Status validate_lua_source(std::string_view source, const LuaLimits& limits) {
    auto state = LuaState::create(limits);
    if (!state) return util::Err("Lua-Initialisierung: " + state.error());
    if (auto prelude = lua_prelude(*state); !prelude) return prelude;
    if (auto chunk = run_script_chunk(*state, source); !chunk) {
        return util::Err("Lua-Fehler: " + chunk.error());
    }
    lua_State* L = state->get();
    state->arm_budget();
    // An error raised while looking up `render` is reported just like a missing function.
    if (!call_protected(*state, push_render_type, nullptr, 1)) return util::Err(kMissingRender);
    const bool is_function = lua_tointeger(L, -1) == LUA_TFUNCTION;
    lua_pop(L, 1);
    if (!is_function) return util::Err(kMissingRender);
    return util::Ok();
}

}  // namespace glowmere::effects::lua
