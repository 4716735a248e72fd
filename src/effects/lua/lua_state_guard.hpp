#pragma once

// What a state made by LuaState::create keeps beside the VM: its limits, the
// memory it holds and what it drew from the shared budget, and the time
// budget of the call in progress. The allocator's userdata points to it, so
// the allocator, the budget hook and library functions written in C reach it
// from a bare lua_State*.

#include <chrono>
#include <cstddef>

#include <lua.hpp>

#include "effects/lua/lua_limits.hpp"

namespace glowmere::effects::lua {

struct StateGuard {
    explicit StateGuard(const LuaLimits& l) : limits(l) {}
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;
    // Whatever the state still holds of the shared budget goes back with it.
    ~StateGuard() {
        if (limits.shared_budget != nullptr && reserved > 0) limits.shared_budget->give_back(reserved);
    }

    LuaLimits limits;
    std::size_t used = 0;
    std::size_t reserved = 0;  // taken from the shared budget, at least `used`
    bool on_trial = true;
    bool shared_refused = false;
    bool cap_hit = false;
    bool budget_hit = false;
    std::chrono::milliseconds armed{};  // the budget of the call in progress
    std::chrono::steady_clock::time_point deadline{};
};

// The guard of a state made by LuaState::create.
inline StateGuard& guard_of(lua_State* L) {
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return *static_cast<StateGuard*>(ud);
}

}  // namespace glowmere::effects::lua
