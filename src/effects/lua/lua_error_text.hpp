#pragma once

// The text of a failed Lua operation, read from a bare lua_State* so that
// LuaState itself can report a failure without the calling helpers of
// lua_errors.hpp, which are built on it.

#include <string>

#include <lua.hpp>

namespace glowmere::effects::lua {

// See pop_error_text in lua_errors.hpp. Only for states made by
// LuaState::create.
std::string pop_error_text(lua_State* L, int status);

}  // namespace glowmere::effects::lua
