#pragma once

// One sandboxed Lua 5.4 state: the standard libraries a script may use, a
// memory cap enforced by the allocator and a wall-clock budget enforced by an
// instruction-count hook. A script can therefore neither hang nor exhaust the
// process; running over either limit is an ordinary Lua error. Every state
// also draws on the process-wide Lua memory budget (lua_memory_budget.hpp).

#include <chrono>
#include <cstddef>
#include <memory>

#include <lua.hpp>

#include "effects/lua/lua_limits.hpp"
#include "util/result.hpp"

namespace glowmere::effects::lua {

struct StateGuard;  // lua_state_guard.hpp

class LuaState {
public:
    // A fresh state with base, coroutine, table, string, utf8 and math opened;
    // `dofile` and `loadfile` removed, `load` limited to text chunks and
    // `print` writing to standard error. Fails only for lack of memory; the
    // text is the bare Lua error text ("memory error: …").
    static util::Result<LuaState> create(const LuaLimits& limits = {});

    LuaState(LuaState&& other) noexcept;
    LuaState& operator=(LuaState&& other) noexcept;
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;
    // Closes the state; pending finalizers run under a fresh time budget.
    ~LuaState();

    lua_State* get() const { return state_; }
    const LuaLimits& limits() const;

    // Starts a new time budget for the next call into the script. Every entry
    // from the host arms it first.
    void arm_budget();
    // The same with a shorter budget (a render call inside a frame); never
    // longer than the state's own and at least 1 ms.
    void arm_budget(std::chrono::milliseconds budget);

    // True when the allocator refused memory because of the cap since the
    // last arm_budget().
    bool memory_cap_hit() const;
    // True when the time budget ran out since the last arm_budget().
    bool budget_hit() const;
    // True when the shared memory budget refused memory since the last
    // arm_budget().
    bool memory_budget_refused() const;

    // A new state is on trial: it may draw on the shared budget only up to
    // the trial level. Once its script is accepted into the show it may use
    // the memory kept for running scripts as well.
    void accept();
    bool on_trial() const;

private:
    LuaState(std::unique_ptr<StateGuard> guard, lua_State* state);
    void close();

    std::unique_ptr<StateGuard> guard_;
    lua_State* state_ = nullptr;
};

}  // namespace glowmere::effects::lua
