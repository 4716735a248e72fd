#pragma once

#include <lua.hpp>

namespace glowmere::effects::lua {

// Replaces the standard library functions whose C loops could run without
// end, out of reach of the budget hook: the pattern functions of `string`,
// string.rep of empty strings and table.move over huge index ranges. Same
// results and errors otherwise. Call with the libraries open, protected.
void install_bounded_library(lua_State* L);

}  // namespace glowmere::effects::lua
