/*
 * Counts the bytes held by all Lua states in one atomic and grants a draw while the total stays
 * under the ceiling that applies to the asking state.
 */
#include "effects/lua/lua_memory_budget.hpp"

#include <fmt/format.h>

namespace glowmere::effects::lua {

bool LuaMemoryBudget::take(std::size_t bytes, bool on_trial) {
    const std::size_t ceiling = on_trial ? trial_level() : limit_;
    std::size_t used = used_.load(std::memory_order_relaxed);
    do {
        // Testing bytes first keeps the subtraction from wrapping. A failed exchange reloads used,
        // so the ceiling is tested again against the new total.
        if (bytes > ceiling || used > ceiling - bytes) return false;
    } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
}

void LuaMemoryBudget::give_back(std::size_t bytes) { used_.fetch_sub(bytes, std::memory_order_relaxed); }

bool LuaMemoryBudget::room_for_new_state() const {
    const std::size_t used = used_.load(std::memory_order_relaxed);
    // Running scripts may hold more than the trial level, so the first test keeps the subtraction
    // from wrapping.
    return used <= trial_level() && trial_level() - used >= kLuaBudgetChunk;
}

LuaMemoryBudget& process_lua_memory_budget() {
    static LuaMemoryBudget budget(kLuaMemoryBudget, kLuaRunningReserve);
    return budget;
}

std::string lua_memory_budget_text(const LuaMemoryBudget& budget) {
    return fmt::format(
        "Lua memory budget exhausted: all scripts together may hold {} MiB when a new one starts, and this script "
        "would go past it; stop a running script first",
        budget.trial_level() >> 20);
}

}  // namespace glowmere::effects::lua
