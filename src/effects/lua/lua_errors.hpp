#pragma once

// Turning Lua failures into the texts the effect layer reports, and calling
// into a script under its budget with a stack traceback on runtime errors.

#include <chrono>
#include <string>

#include <lua.hpp>

#include "effects/lua/lua_state.hpp"
#include "util/result.hpp"

namespace glowmere::effects::lua {

// The text of a failed Lua operation whose error object is on top of the
// stack (popped): "syntax error: …", "runtime error: …" (with the traceback
// the message handler added) or "memory error: …".
std::string pop_error_text(LuaState& state, int status);

// Calls the function below `nargs` arguments on top of the stack, under a
// freshly armed budget, with a message handler that appends the stack
// traceback. On success `nresults` results are left on the stack; on failure
// nothing is left and the error text is returned.
util::Status call_script(LuaState& state, int nargs, int nresults);
// The same under a shorter budget (see LuaState::arm_budget).
util::Status call_script(LuaState& state, int nargs, int nresults, std::chrono::milliseconds budget);

// Runs `fn` as a protected C function with one light userdata argument, so
// that errors it raises (memory, metamethods) cannot escape into the host.
// Does not arm the budget.
util::Status call_protected(LuaState& state, lua_CFunction fn, void* userdata, int nresults = 0);

}  // namespace glowmere::effects::lua
