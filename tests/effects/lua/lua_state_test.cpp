#include <gtest/gtest.h>

#include "effects/lua/lua_state.hpp"
#include "effects/lua/lua_test_helpers.hpp"

using namespace lua_test;

TEST(LuaState, OpensOnlyTheSafeLibraries) {
    auto state = fl::LuaState::create();
    ASSERT_TRUE(state.ok());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"type(coroutine)", "table"}, {"type(table)", "table"},    {"type(string)", "table"}, {"type(utf8)", "table"},
        {"type(math)", "table"},      {"type(pairs)", "function"}, {"type(io)", "nil"},       {"type(os)", "nil"},
        {"type(package)", "nil"},     {"type(debug)", "nil"},      {"type(require)", "nil"},  {"type(dofile)", "nil"},
        {"type(loadfile)", "nil"},    {"type(load)", "function"},
    };
    for (const auto& [expr, expected] : cases) EXPECT_EQ(eval(*state, expr), expected) << expr;
}

TEST(LuaState, LoadAcceptsTextChunksOnly) {
    auto state = fl::LuaState::create();
    ASSERT_TRUE(state.ok());
    EXPECT_EQ(eval(*state, "load('return 1 + 1')()"), "2");
    EXPECT_EQ(eval(*state, "load('return x', 'c', 't', {x = 5})()"), "5");
    // Asking for binary mode does not help: the mode is always text.
    EXPECT_EQ(eval(*state, "load('return 3', 'c', 'b')()"), "3");
    EXPECT_EQ(eval(*state, "select(2, load(string.dump(function() end)))"),
              "attempt to load a binary chunk (mode is 't')");
    // A reader function works as before.
    EXPECT_EQ(eval(*state, "load(coroutine.wrap(function() coroutine.yield('return 7') end))()"), "7");
}

TEST(LuaState, PrintWritesToStandardErrorNotStandardOutput) {
    auto state = fl::LuaState::create();
    ASSERT_TRUE(state.ok());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    eval(*state, "print('hello', 1, nil)");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "hello\t1\tnil\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(LuaState, RunawayLoopsStopWithinTheTimeBudget) {
    const std::vector<std::string> runaways = {
        "while true do end",
        // Catching the budget error must not keep the loop alive.
        "while true do pcall(function() while true do end end) end",
        "coroutine.wrap(function() while true do end end)()",
        "xpcall(function() while true do end end, function() while true do end end) while true do end",
    };
    for (const auto& code : runaways) {
        auto state = fl::LuaState::create(quick_limits());
        ASSERT_TRUE(state.ok());
        auto ran = fl::run_script_chunk(*state, code);
        ASSERT_FALSE(ran.ok()) << code;
        // coroutine.wrap adds its caller's position in front of the message.
        EXPECT_TRUE(starts_with(ran.error(), "runtime error: script:1: "));
        EXPECT_NE(ran.error().find("time budget of 150 ms exceeded\nstack traceback:"), std::string::npos)
            << ran.error();
        // The state stays usable with a fresh budget.
        EXPECT_EQ(eval(*state, "1 + 2"), "3") << code;
    }
}

TEST(LuaState, AShorterBudgetStopsACallSoonerAndIsReportedAsSpent) {
    auto state = fl::LuaState::create(quick_limits());  // 150 ms for chunks
    ASSERT_TRUE(state.ok());
    lua_State* L = state->get();
    ASSERT_EQ(luaL_loadstring(L, "while true do end"), LUA_OK);
    auto ran = fl::call_script(*state, 0, 0, std::chrono::milliseconds(20));
    ASSERT_FALSE(ran.ok());
    EXPECT_NE(ran.error().find("time budget of 20 ms exceeded"), std::string::npos) << ran.error();
    EXPECT_TRUE(state->budget_hit());
    EXPECT_FALSE(state->memory_cap_hit());

    // Arming again clears the mark; a budget above the state's own is cut to it.
    ASSERT_EQ(luaL_loadstring(L, "while true do end"), LUA_OK);
    state->arm_budget(std::chrono::seconds(30));
    EXPECT_FALSE(state->budget_hit());
    auto capped = fl::call_script(*state, 0, 0, std::chrono::seconds(30));
    ASSERT_FALSE(capped.ok());
    EXPECT_NE(capped.error().find("time budget of 150 ms exceeded"), std::string::npos) << capped.error();

    // An ordinary error is not a spent budget.
    ASSERT_EQ(luaL_loadstring(L, "error('x')"), LUA_OK);
    EXPECT_FALSE(fl::call_script(*state, 0, 0, std::chrono::milliseconds(20)).ok());
    EXPECT_FALSE(state->budget_hit());
}

TEST(LuaState, UnboundedAllocationHitsTheMemoryCap) {
    auto state = fl::LuaState::create(memory_limits());
    ASSERT_TRUE(state.ok());
    auto ran = fl::run_script_chunk(*state, "local s = 'x' while true do s = s .. s end");
    ASSERT_FALSE(ran.ok());
    EXPECT_EQ(ran.error(), "memory error: not enough memory (script memory limit of 16 MiB reached)");
    // The garbage is gone: the state can allocate again.
    EXPECT_EQ(eval(*state, "#string.rep('y', 1 << 20)"), "1048576");
}

TEST(LuaState, FinalizersAreRefused) {
    // Finalizers run with hooks off, where no budget could stop them.
    auto state = fl::LuaState::create(quick_limits());
    ASSERT_TRUE(state.ok());
    auto set = fl::run_script_chunk(*state, "keep = setmetatable({}, {__gc = function() while true do end end})");
    ASSERT_FALSE(set.ok());
    EXPECT_TRUE(starts_with(set.error(), "runtime error: script:1: __gc metamethods are not available to scripts"))
        << set.error();
    // Other metatables work as usual.
    EXPECT_EQ(eval(*state, "setmetatable({}, {__index = function() return 4 end}).x"), "4");
}

TEST(LuaState, XpcallChecksItsArgumentsAsStockLua) {
    auto state = fl::LuaState::create();
    ASSERT_TRUE(state.ok());
    struct Case {
        const char* expression;
        const char* result;
    };
    const Case cases[] = {
        {"select(2, pcall(xpcall, function() return 1 end, 5))",
         "bad argument #2 to 'xpcall' (function expected, got number)"},
        {"select(2, pcall(xpcall))", "bad argument #2 to 'xpcall' (function expected, got no value)"},
        {"select(2, pcall(xpcall, print))", "bad argument #2 to 'xpcall' (function expected, got no value)"},
        {"select(2, pcall(xpcall, print, 'h'))", "bad argument #2 to 'xpcall' (function expected, got string)"},
        {"select(2, pcall(xpcall, print, nil))", "bad argument #2 to 'xpcall' (function expected, got nil)"},
        {"tostring(pcall(xpcall, function() return 1 end, 5))", "false"},
        // A callable table is no function for xpcall either.
        {"select(2, pcall(xpcall, print, setmetatable({}, {__call = print})))",
         "bad argument #2 to 'xpcall' (function expected, got table)"},
        // A first argument that is not callable is xpcall's own business, as in stock Lua.
        {"select(2, xpcall(5, function(m) return 'handled: ' .. m end))", "handled: attempt to call a number value"},
    };
    for (const auto& c : cases) EXPECT_EQ(eval(*state, c.expression), c.result) << c.expression;
}

TEST(LuaState, XpcallHandlersStillWork) {
    auto state = fl::LuaState::create();
    ASSERT_TRUE(state.ok());
    EXPECT_EQ(eval(*state, "select(2, xpcall(function() error('e', 0) end, function(m) return m .. '!' end))"), "e!");
    EXPECT_EQ(eval(*state, "select(2, xpcall(function(a, b) return a + b end, print, 2, 3))"), "5");
    // Yielding inside xpcall inside a coroutine still works.
    EXPECT_EQ(eval(*state, "coroutine.wrap(function() return xpcall(coroutine.yield, print, 'y') end)()"), "y");
}
