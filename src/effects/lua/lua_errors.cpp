/*
 * Runs Lua functions in protected mode and turns failures into error texts: the public calls arm
 * the time budget or push a C function, then share call_with_handler, which adds the traceback and
 * leaves the stack balanced.
 */
#include "effects/lua/lua_errors.hpp"

#include "effects/lua/lua_error_text.hpp"

namespace glowmere::effects::lua {
namespace {

// Message handler: Lua's message followed by the traceback at the error.
int traceback_handler(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    if (msg == nullptr) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
            msg = lua_tostring(L, -1);
        } else {
            msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        }
    }
    // Level 1 leaves this handler itself out of the traceback.
    luaL_traceback(L, L, msg, 1);
    return 1;
}

util::Status call_with_handler(LuaState& state, int nargs, int nresults) {
    lua_State* L = state.get();
    // The handler takes the function's slot and shifts function and arguments up. With a top of 3
    // and two arguments, the function moves from 1 to 2 and the handler sits at 1.
    const int handler = lua_gettop(L) - nargs;
    lua_pushcfunction(L, traceback_handler);
    lua_insert(L, handler);
    const int status = lua_pcall(L, nargs, nresults, handler);
    // Results or the error object lie above the handler, so removing it leaves just those.
    lua_remove(L, handler);
    if (status == LUA_OK) return util::Ok();
    std::string text = pop_error_text(state, status);
    // What the failed call built up is garbage now; give it back at once.
    if (status == LUA_ERRMEM) lua_gc(L, LUA_GCCOLLECT);
    return util::Err(std::move(text));
}

}  // namespace

std::string pop_error_text(LuaState& state, int status) { return pop_error_text(state.get(), status); }

util::Status call_script(LuaState& state, int nargs, int nresults) {
    state.arm_budget();
    return call_with_handler(state, nargs, nresults);
}

util::Status call_script(LuaState& state, int nargs, int nresults, std::chrono::milliseconds budget) {
    state.arm_budget(budget);
    return call_with_handler(state, nargs, nresults);
}

util::Status call_protected(LuaState& state, lua_CFunction fn, void* userdata, int nresults) {
    lua_State* L = state.get();
    lua_pushcfunction(L, fn);
    lua_pushlightuserdata(L, userdata);
    return call_with_handler(state, 1, nresults);
}

}  // namespace glowmere::effects::lua
