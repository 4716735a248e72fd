#pragma once

// string.find, string.match, string.gmatch and string.gsub with Lua 5.4's
// pattern semantics, but with the matcher's work counted against the state's
// time budget. The library's own matcher loops in C, where the budget hook
// never fires, and a pattern such as ("a*"):rep(8) .. "b" runs for hours.

#include <lua.hpp>

namespace glowmere::effects::lua {

int bounded_find(lua_State* L);
int bounded_match(lua_State* L);
int bounded_gmatch(lua_State* L);
int bounded_gsub(lua_State* L);

}  // namespace glowmere::effects::lua
