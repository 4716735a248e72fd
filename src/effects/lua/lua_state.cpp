#include "effects/lua/lua_state.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "effects/lua/bounded_library.hpp"
#include "effects/lua/lua_error_text.hpp"
#include "effects/lua/lua_state_guard.hpp"
#include "effects/lua/lua_time_budget.hpp"
#include "util/log.hpp"

namespace glowmere::effects::lua {

namespace {

std::size_t round_up_to_chunk(std::size_t bytes) {
    return (bytes + kLuaBudgetChunk - 1) / kLuaBudgetChunk * kLuaBudgetChunk;
}

// Draws what `needed` bytes in all lack from the shared budget, whole chunks
// at a time; false when the budget refuses.
bool draw_on_budget(StateGuard& guard, std::size_t needed) {
    if (needed <= guard.reserved || guard.limits.shared_budget == nullptr) return true;
    const std::size_t more = round_up_to_chunk(needed - guard.reserved);
    if (!guard.limits.shared_budget->take(more, guard.on_trial)) {
        guard.shared_refused = true;
        return false;
    }
    guard.reserved += more;
    return true;
}

// Gives back what the state no longer needs, keeping one spare chunk so a
// state that allocates and frees around a boundary does not touch the shared
// counter each time.
void return_surplus(StateGuard& guard) {
    if (guard.limits.shared_budget == nullptr || guard.reserved - guard.used <= 2 * kLuaBudgetChunk) return;
    const std::size_t keep = round_up_to_chunk(guard.used) + kLuaBudgetChunk;
    guard.limits.shared_budget->give_back(guard.reserved - keep);
    guard.reserved = keep;
}

// Counts the bytes the state holds and refuses growth past the cap or past
// what the shared budget grants; Lua then collects garbage and retries once
// before raising its memory error.
void* capped_alloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    auto& guard = *static_cast<StateGuard*>(ud);
    const std::size_t old = ptr != nullptr ? osize : 0;  // osize encodes a type tag for new blocks
    if (nsize == 0) {
        std::free(ptr);
        guard.used -= old;
        return_surplus(guard);
        return nullptr;
    }
    if (nsize > old && nsize - old > guard.limits.memory_cap - guard.used) {
        guard.cap_hit = true;
        return nullptr;
    }
    const std::size_t after = guard.used - old + nsize;
    if (!draw_on_budget(guard, after)) return nullptr;
    void* block = std::realloc(ptr, nsize);
    if (block == nullptr) return nullptr;
    guard.used = after;
    if (nsize < old) return_surplus(guard);
    return block;
}

int return_all(lua_State* L, int, lua_KContext) { return lua_gettop(L); }

// Calls the wrapped library function (upvalue 1) with this call's arguments
// and returns all its results; yields pass through.
int call_original(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_callk(L, lua_gettop(L) - 1, LUA_MULTRET, 0, return_all);
    return lua_gettop(L);
}

// Finalizers run with hooks switched off, so a looping __gc could never be
// stopped: tables may not be given a metatable with a __gc field.
int setmetatable_without_gc(lua_State* L) {
    if (lua_type(L, 2) == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        const bool has_gc = lua_rawget(L, 2) != LUA_TNIL;
        lua_pop(L, 1);
        if (has_gc) return luaL_error(L, "__gc metamethods are not available to scripts");
    }
    return call_original(L);
}

// An error raised by the budget hook calls the message handler from inside
// the hook, where hooks are off; a looping handler could then never be
// stopped. Once the budget is spent the user's handler is skipped and the
// error passes through unchanged.
int budget_aware_handler(lua_State* L) {
    if (budget_expired(L)) return 1;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int xpcall_within_budget(lua_State* L) {
    // Checked here as stock xpcall checks it: the wrapper below is a function
    // whatever the script passed, so the stock check could no longer see it.
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, budget_aware_handler, 1);
    lua_replace(L, 2);
    return call_original(L);
}

int on_panic(lua_State* L) {
    const char* msg = lua_tostring(L, -1);
    log::error("lua", "Lua panic: {}", msg != nullptr ? msg : "(no message)");
    return 0;  // Lua aborts
}

// `load` for text chunks only: precompiled chunks can crash the VM.
int load_text_only(lua_State* L) {
    if (lua_gettop(L) < 3) lua_settop(L, 3);  // an absent env argument stays absent
    lua_pushliteral(L, "t");
    lua_replace(L, 3);
    return call_original(L);
}

// Standard output may carry the stdio bridge's protocol, so scripts print
// to standard error.
int print_to_stderr(lua_State* L) {
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
        std::size_t len = 0;
        const char* text = luaL_tolstring(L, i, &len);
        if (i > 1) std::fputc('\t', stderr);
        std::fwrite(text, 1, len, stderr);
        lua_pop(L, 1);
    }
    std::fputc('\n', stderr);
    std::fflush(stderr);
    return 0;
}

int open_sandbox(lua_State* L) {
    static const luaL_Reg kLibraries[] = {
        {LUA_GNAME, luaopen_base},        {LUA_COLIBNAME, luaopen_coroutine}, {LUA_TABLIBNAME, luaopen_table},
        {LUA_STRLIBNAME, luaopen_string}, {LUA_UTF8LIBNAME, luaopen_utf8},    {LUA_MATHLIBNAME, luaopen_math},
    };
    for (const auto& lib : kLibraries) {
        luaL_requiref(L, lib.name, lib.func, 1);
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    lua_setglobal(L, "dofile");
    lua_pushnil(L);
    lua_setglobal(L, "loadfile");
    lua_getglobal(L, "load");
    lua_pushcclosure(L, load_text_only, 1);
    lua_setglobal(L, "load");
    lua_getglobal(L, "setmetatable");
    lua_pushcclosure(L, setmetatable_without_gc, 1);
    lua_setglobal(L, "setmetatable");
    lua_getglobal(L, "xpcall");
    lua_pushcclosure(L, xpcall_within_budget, 1);
    lua_setglobal(L, "xpcall");
    lua_pushcfunction(L, print_to_stderr);
    lua_setglobal(L, "print");
    install_bounded_library(L);
    return 0;
}

}  // namespace

util::Result<LuaState> LuaState::create(const LuaLimits& limits) {
    auto guard = std::make_unique<StateGuard>(limits);
    lua_State* L = lua_newstate(capped_alloc, guard.get());
    if (L == nullptr) return util::Err("memory error: not enough memory");
    lua_atpanic(L, on_panic);
    LuaState state(std::move(guard), L);
    state.arm_budget();
    // Opening the libraries can fail only for lack of memory, and Lua calls
    // no message handler for memory errors: a plain protected call will do.
    lua_pushcfunction(L, open_sandbox);
    if (const int status = lua_pcall(L, 0, 0, 0); status != LUA_OK) return util::Err(pop_error_text(L, status));
    return state;
}

LuaState::LuaState(std::unique_ptr<StateGuard> guard, lua_State* state) : guard_(std::move(guard)), state_(state) {}

LuaState::LuaState(LuaState&& other) noexcept
    : guard_(std::move(other.guard_)), state_(std::exchange(other.state_, nullptr)) {}

LuaState& LuaState::operator=(LuaState&& other) noexcept {
    if (this != &other) {
        close();
        guard_ = std::move(other.guard_);
        state_ = std::exchange(other.state_, nullptr);
    }
    return *this;
}

LuaState::~LuaState() { close(); }

void LuaState::close() {
    if (state_ == nullptr) return;
    arm_budget();  // finalizers run during close
    lua_close(state_);
    state_ = nullptr;
}

const LuaLimits& LuaState::limits() const { return guard_->limits; }

void LuaState::arm_budget() { arm_budget(guard_->limits.time_budget); }

void LuaState::arm_budget(std::chrono::milliseconds budget) {
    guard_->cap_hit = false;
    guard_->shared_refused = false;
    arm_time_budget(state_, std::clamp(budget, std::chrono::milliseconds(1), guard_->limits.time_budget));
}

bool LuaState::memory_cap_hit() const { return guard_->cap_hit; }

bool LuaState::budget_hit() const { return guard_->budget_hit; }

bool LuaState::memory_budget_refused() const { return guard_->shared_refused; }

void LuaState::accept() { guard_->on_trial = false; }

bool LuaState::on_trial() const { return guard_->on_trial; }

}  // namespace glowmere::effects::lua
