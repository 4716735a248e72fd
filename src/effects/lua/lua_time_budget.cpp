#include "effects/lua/lua_time_budget.hpp"

#include <cstdlib>

#include "effects/lua/lua_state_guard.hpp"

namespace glowmere::effects::lua {
namespace {

// The hook fires every this many VM instructions. With any count hook set
// the VM checks the count on every instruction, which is the price of the
// budget (see bench/lua_bench.cpp); the interval only sets how often the
// clock is read.
inline constexpr int kHookInterval = 1000;

[[noreturn]] void raise_over_budget(lua_State* L, int level) {
    auto& guard = guard_of(L);
    guard.budget_hit = true;
    luaL_where(L, level);
    lua_pushfstring(L, "time budget of %d ms exceeded", static_cast<int>(guard.armed.count()));
    lua_concat(L, 2);
    lua_error(L);
    std::abort();  // lua_error does not return
}

void budget_hook(lua_State* L, lua_Debug*) {
    auto& guard = guard_of(L);
    if (std::chrono::steady_clock::now() < guard.deadline) {
        // A coroutine may still fire on every instruction after an earlier overrun.
        if (lua_gethookcount(L) != kHookInterval) lua_sethook(L, budget_hook, LUA_MASKCOUNT, kHookInterval);
        return;
    }
    // From now on fire on every instruction, so a script that catches the
    // error with pcall gets it again at its very next instruction.
    lua_sethook(L, budget_hook, LUA_MASKCOUNT, 1);
    // Level 0 is the interrupted function: hooks have no frame of their own.
    raise_over_budget(L, 0);
}

}  // namespace

void arm_time_budget(lua_State* L, std::chrono::milliseconds budget) {
    auto& guard = guard_of(L);
    guard.armed = budget;
    guard.deadline = std::chrono::steady_clock::now() + budget;
    guard.budget_hit = false;
    lua_sethook(L, budget_hook, LUA_MASKCOUNT, kHookInterval);
}

bool budget_expired(lua_State* L) { return std::chrono::steady_clock::now() >= guard_of(L).deadline; }

void check_budget(lua_State* L) {
    if (budget_expired(L)) raise_over_budget(L, 1);
}

}  // namespace glowmere::effects::lua
