#pragma once

// The wall-clock budget of one call into a script: an instruction-count hook
// that raises an error once the deadline has passed, and the same check for
// library functions that loop in C. Below LuaState, so those library
// functions (which LuaState installs) need not include it. Only for states
// made by LuaState::create.

#include <chrono>

#include <lua.hpp>

namespace glowmere::effects::lua {

// Starts a budget of `budget` for the next call into `L` and clears the
// overrun flag.
void arm_time_budget(lua_State* L, std::chrono::milliseconds budget);

// True once the armed budget is spent.
bool budget_expired(lua_State* L);

// For library functions that loop in C, where the hook never fires: raises
// the time-budget error when the budget of the state running `L` is spent.
void check_budget(lua_State* L);

}  // namespace glowmere::effects::lua
