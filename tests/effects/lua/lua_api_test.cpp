/*
 * Covers the two ways a script's source is first run: validate_lua_source, which only answers
 * whether it is acceptable, and register_lua_api, which readies a state for rendering. Both
 * compile the text and run its top-level code, but they differ in what that code may call and in
 * the prefix of their error texts. Validation offers no LED setters and insists on a render
 * function; registration offers the setters and accepts a script without render. Both stop
 * top-level code that exceeds its limits.
 */
#include <gtest/gtest.h>

#include "effects/lua/lua_api.hpp"
#include "effects/lua/lua_test_helpers.hpp"

using namespace lua_test;

namespace {
// Compared as a whole, so any change to the message has to be repeated here.
constexpr const char* kMissingRender = "Lua-Skript muss eine `function render() ... end` definieren.";
}

TEST(LuaValidate, AcceptsAScriptWithARenderFunction) {
    EXPECT_TRUE(fl::validate_lua_source("function render() for_each_led(function(i) end) end").ok());
    // `clamp` is called while the top-level code runs, so the validation state must already
    // provide it. A function assigned to the global `render` counts just like a declared one.
    EXPECT_TRUE(fl::validate_lua_source("-- @params: []\nlocal n = clamp(3, 0, 1)\nrender = function() end").ok());
}

TEST(LuaValidate, ReportsEachFailureWithItsText) {
    struct Case {
        const char* script;
        const char* prefix;  // the whole text when `whole` is set
        bool whole;
    };
    // Only the missing-render text is fixed. Lua's own errors go on with details or a stack trace,
    // so for those only the beginning is compared.
    const Case cases[] = {
        {"x = 1", kMissingRender, true},
        {"render = 5", kMissingRender, true},
        {"render = {}", kMissingRender, true},
        {"function render( end", "Lua-Fehler: syntax error: script:1:", false},
        {"error('oops')", "Lua-Fehler: runtime error: script:1: oops\nstack traceback:", false},
        // The validation state has no host functions and no frame globals.
        {"set_led_rgb(0, 1, 1, 1) function render() end",
         "Lua-Fehler: runtime error: script:1: attempt to call a nil value (global 'set_led_rgb')", false},
        {"local n = led_count + 1 function render() end",
         "Lua-Fehler: runtime error: script:1: attempt to perform arithmetic on a nil value (global 'led_count')",
         false},
        {"\x1bLua", "Lua-Fehler: syntax error: ", false},  // precompiled chunks are refused
    };
    for (const auto& c : cases) {
        auto result = fl::validate_lua_source(c.script);
        ASSERT_FALSE(result.ok()) << c.script;
        if (c.whole) {
            EXPECT_EQ(result.error(), c.prefix);
        } else {
            EXPECT_TRUE(starts_with(result.error(), c.prefix)) << result.error();
        }
    }
}

TEST(LuaValidate, RunawayTopLevelCodeFailsWithinTheBudget) {
    auto looping = fl::validate_lua_source("while true do end", quick_limits());
    ASSERT_FALSE(looping.ok());
    EXPECT_TRUE(starts_with(looping.error(), "Lua-Fehler: runtime error: script:1: time budget of 150 ms exceeded"))
        << looping.error();
    // The text doubles from one byte, so after 24 rounds it alone would fill 2^24 bytes, which is
    // the whole 16 MiB. The memory limit therefore ends the loop after a few steps.
    auto hungry = fl::validate_lua_source("local s = 'x' while true do s = s .. s end", memory_limits());
    ASSERT_FALSE(hungry.ok());
    // A memory error carries no script position or stack trace, so the whole text can be compared.
    EXPECT_EQ(hungry.error(), "Lua-Fehler: memory error: not enough memory (script memory limit of 16 MiB reached)");
}

TEST(LuaRegisterApi, PreparesTheStateAndRunsTopLevelCodeOnce) {
    auto state = fl::LuaState::create();
    ASSERT_TRUE(state.ok());
    // The counter starts from nil, so a second run of the top-level code in this state would leave
    // 2. The setter call shows that the host functions are in place before that code runs,
    // although no pixels are bound yet.
    ASSERT_TRUE(fl::register_lua_api(*state, "runs = (runs or 0) + 1 set_led_rgb(0, 1, 1, 1)").ok());
    EXPECT_EQ(eval(*state, "runs"), "1");
    for (const char* name :
         {"set_led_hsv", "set_led_rgb", "set_led_rgba", "set_led_cct", "pos_x", "pos_y", "for_each_led", "clamp"}) {
        EXPECT_EQ(eval(*state, std::string("type(") + name + ")"), "function") << name;
    }
    // No render is fine here; the frame call reports it.
    EXPECT_EQ(eval(*state, "type(render)"), "nil");
}

TEST(LuaRegisterApi, ReportsCompileAndTopLevelFailures) {
    // The same kinds of failure as in validation, reported under the prefix for compiling even
    // when the error arose while running.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"function render( end", "Lua-Kompilierungsfehler: syntax error: script:1:"},
        {"error('oops')", "Lua-Kompilierungsfehler: runtime error: script:1: oops\nstack traceback:"},
        {"while true do end", "Lua-Kompilierungsfehler: runtime error: script:1: time budget of 150 ms exceeded"},
    };
    for (const auto& [script, prefix] : cases) {
        // The short limits end the endless loop after 150 ms; the other two scripts fail long
        // before that.
        auto state = fl::LuaState::create(quick_limits());
        ASSERT_TRUE(state.ok());
        auto result = fl::register_lua_api(*state, script);
        ASSERT_FALSE(result.ok()) << script;
        EXPECT_TRUE(starts_with(result.error(), prefix)) << result.error();
    }
}
