#pragma once

// Small helpers shared by the Lua runtime tests: prepared states, reading
// values back out of a state, and Lua effect definitions.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "effects/effect_definition.hpp"
#include "effects/lua/lua_api.hpp"
#include "effects/lua/lua_errors.hpp"
#include "effects/lua/lua_state.hpp"
#include "effects/render_context.hpp"

namespace lua_test {

namespace fx = glowmere::effects;
namespace fl = glowmere::effects::lua;
namespace effects = glowmere::effects;

// Short budgets keep the runaway-script tests quick.
inline fl::LuaLimits quick_limits() {
    fl::LuaLimits limits;
    limits.time_budget = std::chrono::milliseconds(150);
    limits.memory_cap = std::size_t{16} << 20;
    return limits;
}

// A generous time budget, so only the memory cap can stop a script.
inline fl::LuaLimits memory_limits() {
    fl::LuaLimits limits = quick_limits();
    limits.time_budget = std::chrono::seconds(10);
    return limits;
}

// A state prepared with the prelude, the host functions and `source`.
inline fl::LuaState prepared(std::string_view source, const fl::LuaLimits& limits = {}) {
    auto state = fl::LuaState::create(limits);
    EXPECT_TRUE(state.ok());
    auto ready = fl::register_lua_api(*state, source);
    EXPECT_TRUE(ready.ok()) << ready.error();
    return std::move(state).value();
}

// tostring() of a Lua expression evaluated in the state ("<error: …>" on failure).
inline std::string eval(fl::LuaState& state, std::string_view expression) {
    const std::string chunk = "return tostring(" + std::string(expression) + ")";
    lua_State* L = state.get();
    if (luaL_loadstring(L, chunk.c_str()) != LUA_OK) return "<error: " + fl::pop_error_text(state, LUA_ERRSYNTAX) + ">";
    auto called = fl::call_script(state, 0, 1);
    if (!called) return "<error: " + called.error() + ">";
    std::string text = lua_tostring(L, -1);
    lua_pop(L, 1);
    return text;
}

inline fx::EffectDefinition lua_definition(std::string source, std::vector<fx::ParameterDefinition> parameters = {}) {
    fx::EffectDefinition def;
    def.hfx_version = "1.0";
    def.id = "lua-test";
    def.parameter = std::move(parameters);
    def.computation = fx::LuaComputation{std::move(source)};
    return def;
}

inline effects::RenderContext strip_context(std::size_t leds) {
    effects::RenderContext ctx;
    ctx.led_count = leds;
    return ctx;
}

inline bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace lua_test
