#include "effects/lua/bounded_library.hpp"

#include "effects/lua/lua_patterns.hpp"
#include "effects/lua/lua_time_budget.hpp"

namespace glowmere::effects::lua {
namespace {

// table.move checks the budget once per this many elements.
constexpr lua_Integer kMovesPerBudgetCheck = 1 << 12;

// string.rep("", 1e15) loops 1e15 times copying nothing; the result of an
// empty piece is known at once. Every other call allocates its whole result
// first, so the memory cap bounds it.
int rep_bounded(lua_State* L) {
    std::size_t l = 0, lsep = 0;
    luaL_checklstring(L, 1, &l);
    const lua_Integer n = luaL_checkinteger(L, 2);
    luaL_optlstring(L, 3, "", &lsep);
    if (n <= 0 || l + lsep == 0) {
        lua_pushliteral(L, "");
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

constexpr int kTabRead = 1;
constexpr int kTabWrite = 2;

bool check_field(lua_State* L, const char* key, int n) {
    lua_pushstring(L, key);
    return lua_rawget(L, -n) != LUA_TNIL;
}

// A table, or a value whose metatable gives the access asked for.
void check_tab(lua_State* L, int arg, int what) {
    if (lua_type(L, arg) == LUA_TTABLE) return;
    int n = 1;
    if (lua_getmetatable(L, arg) && (!(what & kTabRead) || check_field(L, "__index", ++n)) &&
        (!(what & kTabWrite) || check_field(L, "__newindex", ++n))) {
        lua_pop(L, n);
    } else {
        luaL_checktype(L, arg, LUA_TTABLE);  // raises the usual error
    }
}

// table.move(a1, f, e, t [, a2]) with a budget check while it copies.
int move_bounded(lua_State* L) {
    const lua_Integer f = luaL_checkinteger(L, 2);
    const lua_Integer e = luaL_checkinteger(L, 3);
    const lua_Integer t = luaL_checkinteger(L, 4);
    const int tt = !lua_isnoneornil(L, 5) ? 5 : 1;  // destination table
    check_tab(L, 1, kTabRead);
    check_tab(L, tt, kTabWrite);
    if (e >= f) {
        luaL_argcheck(L, f > 0 || e < LUA_MAXINTEGER + f, 3, "too many elements to move");
        const lua_Integer n = e - f + 1;
        luaL_argcheck(L, t <= LUA_MAXINTEGER - n + 1, 4, "destination wrap around");
        const bool forward = t > e || t <= f || (tt != 1 && !lua_compare(L, 1, tt, LUA_OPEQ));
        for (lua_Integer k = 0; k < n; k++) {
            if (k % kMovesPerBudgetCheck == kMovesPerBudgetCheck - 1) check_budget(L);
            const lua_Integer i = forward ? k : n - 1 - k;
            lua_geti(L, 1, f + i);
            lua_seti(L, tt, t + i);
        }
    }
    lua_pushvalue(L, tt);
    return 1;
}

void replace_field(lua_State* L, const char* library, const char* name, lua_CFunction fn, bool keep_original) {
    lua_getglobal(L, library);
    if (keep_original) {
        lua_getfield(L, -1, name);
        lua_pushcclosure(L, fn, 1);
    } else {
        lua_pushcfunction(L, fn);
    }
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

}  // namespace

void install_bounded_library(lua_State* L) {
    replace_field(L, LUA_STRLIBNAME, "find", bounded_find, false);
    replace_field(L, LUA_STRLIBNAME, "match", bounded_match, false);
    replace_field(L, LUA_STRLIBNAME, "gmatch", bounded_gmatch, false);
    replace_field(L, LUA_STRLIBNAME, "gsub", bounded_gsub, false);
    replace_field(L, LUA_STRLIBNAME, "rep", rep_bounded, true);
    replace_field(L, LUA_TABLIBNAME, "move", move_bounded, false);
}

}  // namespace glowmere::effects::lua
