/*
 * Turns the error object on top of the Lua stack and a status code into one prefixed text, adding
 * for memory errors which limit was hit as far as the state's guard records it.
 */
#include "effects/lua/lua_error_text.hpp"

#include <cstddef>

#include <fmt/format.h>

#include "effects/lua/lua_state_guard.hpp"

namespace glowmere::effects::lua {

std::string pop_error_text(lua_State* L, int status) {
    // Copied before the pop, since Lua may free the string once it leaves the stack.
    std::string msg;
    if (lua_type(L, -1) == LUA_TSTRING) {
        std::size_t len = 0;
        const char* text = lua_tolstring(L, -1, &len);
        msg.assign(text, len);
    } else {
        msg = fmt::format("(error object is a {} value)", luaL_typename(L, -1));
    }
    lua_pop(L, 1);
    switch (status) {
        case LUA_ERRSYNTAX: return "syntax error: " + msg;
        case LUA_ERRMEM: {
            const StateGuard& guard = guard_of(L);
            // The state's own cap is named first; for the shared budget the level shown depends on
            // whether the state is on trial.
            if (guard.cap_hit) {
                msg += fmt::format(" (script memory limit of {} MiB reached)", guard.limits.memory_cap >> 20);
            } else if (const auto* budget = guard.limits.shared_budget; budget != nullptr && guard.shared_refused) {
                const std::size_t level = guard.on_trial ? budget->trial_level() : budget->limit();
                msg += fmt::format(" (memory budget of all Lua scripts reached: {} MiB)", level >> 20);
            }
            return "memory error: " + msg;
        }
        default: return "runtime error: " + msg;
    }
}

}  // namespace glowmere::effects::lua
