#pragma once

// One budget for the memory of every Lua state in the process. Each state
// draws on it from its allocator, in chunks, so the shared counter is touched
// rarely; a state that cannot draw gets an ordinary Lua memory error.
//
// A new script (a state on trial) may bring the total only up to the trial
// level; the rest of the budget is kept for the scripts already running, so a
// stream of new scripts can neither exhaust the machine nor take the memory
// a running show needs to go on allocating.

#include <atomic>
#include <cstddef>
#include <string>

namespace glowmere::effects::lua {

// All Lua states together (live slots, timeline segments, exports, checks).
inline constexpr std::size_t kLuaMemoryBudget = std::size_t{768} << 20;
// Kept for running scripts: new scripts stop at 640 MiB.
inline constexpr std::size_t kLuaRunningReserve = std::size_t{128} << 20;
// A state draws on the budget in steps of this size.
inline constexpr std::size_t kLuaBudgetChunk = std::size_t{64} << 10;

class LuaMemoryBudget {
public:
    constexpr LuaMemoryBudget(std::size_t limit, std::size_t running_reserve)
        : limit_(limit), reserve_(running_reserve < limit ? running_reserve : limit) {}
    LuaMemoryBudget(const LuaMemoryBudget&) = delete;
    LuaMemoryBudget& operator=(const LuaMemoryBudget&) = delete;

    // Takes `bytes` when the total stays within the limit (within the trial
    // level for a state on trial); false, with nothing taken, otherwise.
    bool take(std::size_t bytes, bool on_trial);
    void give_back(std::size_t bytes);

    // Whether a new state could take its first chunk now.
    bool room_for_new_state() const;

    std::size_t used() const { return used_.load(std::memory_order_relaxed); }
    std::size_t limit() const { return limit_; }
    std::size_t trial_level() const { return limit_ - reserve_; }

private:
    std::atomic<std::size_t> used_{0};
    std::size_t limit_;
    std::size_t reserve_;
};

// The process's budget (kLuaMemoryBudget, kLuaRunningReserve).
LuaMemoryBudget& process_lua_memory_budget();

// The text a new script gets when it would go past the trial level:
// "Lua memory budget exhausted: all scripts together may hold <n> MiB when a
// new one starts, and this script would go past it; stop a running script first".
std::string lua_memory_budget_text(const LuaMemoryBudget& budget);

}  // namespace glowmere::effects::lua
