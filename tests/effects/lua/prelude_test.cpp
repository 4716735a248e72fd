/*
 * Evaluates small Lua expressions and compares their results as text with what the prelude's
 * globals should give. Each test creates its own state, so a script that removes `math` in one
 * cannot affect another. Whether that script runs before or after `lua_prelude` decides if loading
 * fails or the helpers keep working.
 */
#include <gtest/gtest.h>

#include "effects/lua/prelude.hpp"
#include "effects/lua/lua_test_helpers.hpp"

using namespace lua_test;

TEST(LuaPrelude, DefinesTheUtilityGlobals) {
    auto state = fl::LuaState::create();
    ASSERT_TRUE(state.ok());
    ASSERT_TRUE(fl::lua_prelude(*state).ok());
    // The text also shows the Lua number subtype: `sqrt(16)` must be the float 4.0, `floor(2.7)`
    // the integer 2. `fmod` takes the sign of the divisor: 1 - (-360) * floor(1 / -360) = 1 - 360
    // = -359. `min` and `max` use their first two arguments, hence max(1, 5, 9) is 5.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"sin(0)", "0.0"},
        {"cos(0)", "1.0"},
        {"tan(0)", "0.0"},
        {"sqrt(16)", "4.0"},
        {"abs(-3)", "3"},
        {"floor(2.7)", "2"},
        {"ceil(2.1)", "3"},
        {"pi == math.pi", "true"},
        {"clamp(5, 0, 1)", "1"},
        {"clamp(-5, 0, 1)", "0"},
        {"clamp(0.5, 0, 1)", "0.5"},
        {"clamp(5, 1, 0)", "1"},  // lo > hi gives lo
        {"lerp(0, 10, 0.25)", "2.5"},
        {"lerp(0, 10, 2)", "20"},  // t is not clamped
        {"fmod(-1, 360)", "359"},
        {"fmod(370, 360)", "10"},
        {"fmod(1, -360)", "-359"},
        {"atan2(1, 1) == math.pi / 4", "true"},
        {"atan2(1, -1) == 3 * math.pi / 4", "true"},
        {"pow(2, 10)", "1024.0"},
        {"min(3, 2, 1)", "2"},
        {"max(1, 5, 9)", "5"},
    };
    for (const auto& [expr, expected] : cases) EXPECT_EQ(eval(*state, expr), expected) << expr;
}

TEST(LuaPrelude, ForEachLedWalksTheCurrentSliceInOrder) {
    auto state = fl::LuaState::create();
    ASSERT_TRUE(state.ok());
    ASSERT_TRUE(fl::lua_prelude(*state).ok());
    ASSERT_TRUE(fl::run_script_chunk(*state,
                                     "led_start, led_end = 3, 6 seen = {} "
                                     "for_each_led(function(i) seen[#seen + 1] = i end)")
                    .ok());
    // The range is half-open: `led_end` itself, 6, is not visited.
    EXPECT_EQ(eval(*state, "table.concat(seen, ',')"), "3,4,5");
}

TEST(LuaPrelude, HelpersSurviveAScriptReplacingMath) {
    auto state = fl::LuaState::create();
    ASSERT_TRUE(state.ok());
    ASSERT_TRUE(fl::lua_prelude(*state).ok());
    ASSERT_TRUE(fl::run_script_chunk(*state, "math = nil").ok());
    EXPECT_EQ(eval(*state, "clamp(2, 0, 1)"), "1");
}

TEST(LuaPrelude, FailureIsReportedAsInitialisationError) {
    auto state = fl::LuaState::create();
    ASSERT_TRUE(state.ok());
    ASSERT_TRUE(fl::run_script_chunk(*state, "math = nil").ok());
    auto result = fl::lua_prelude(*state);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(starts_with(result.error(), "Lua-Initialisierung: runtime error: prelude:")) << result.error();
}
