#pragma once

// The limits one Lua state runs under. Their own header so the state's guard
// and the code that reads it need not include LuaState.

#include <chrono>
#include <cstddef>

#include "effects/lua/lua_memory_budget.hpp"

namespace glowmere::effects::lua {

struct LuaLimits {
    // Wall-clock time one call into the script (top-level chunk, one render,
    // one close) may take.
    std::chrono::milliseconds time_budget{1000};
    // Bytes the state may hold at once.
    std::size_t memory_cap = std::size_t{256} << 20;
    // The budget all states share; none: this state is not counted.
    LuaMemoryBudget* shared_budget = &process_lua_memory_budget();
};

}  // namespace glowmere::effects::lua
