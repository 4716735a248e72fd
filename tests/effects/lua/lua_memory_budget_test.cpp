#include <gtest/gtest.h>

#include "effects/lua/lua_effect.hpp"
#include "effects/lua/lua_memory_budget.hpp"
#include "effects/lua/lua_test_helpers.hpp"

using namespace lua_test;

namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;

// A budget of `limit` MiB of which `reserve` MiB are kept for running scripts.
fl::LuaLimits limits_on(fl::LuaMemoryBudget& budget) {
    fl::LuaLimits limits = memory_limits();  // 16 MiB per state, 10 s
    limits.memory_cap = 64 * MiB;
    limits.shared_budget = &budget;
    return limits;
}

// Keeps `mib` MiB in the global `keep`, one MiB string at a time.
std::string keeping(int mib) {
    return "keep = {} for i = 1, " + std::to_string(mib) + " do keep[i] = string.rep('x', 1048576) end ";
}

std::unique_ptr<fl::LuaEffect> make_on(fl::LuaMemoryBudget& budget, std::string source, std::string* error = nullptr) {
    fl::LuaEffectOptions options;
    options.available_parallelism = 1;
    options.limits = limits_on(budget);
    auto made = fl::make_lua_effect(lua_definition(std::move(source)), options);
    if (!made) {
        if (error) *error = made.error();
        return nullptr;
    }
    return std::move(made).value();
}

}  // namespace

TEST(LuaMemoryBudget, TakesUpToItsLevelsAndGivesBack) {
    fl::LuaMemoryBudget budget(100, 30);  // new scripts up to 70, running ones up to 100
    EXPECT_EQ(budget.trial_level(), 70u);
    const struct {
        std::size_t bytes;
        bool on_trial;
        bool taken;
        std::size_t used_after;
    } steps[] = {
        {60, true, true, 60},                                          // within the trial level
        {11, true, false, 60},                                         // 71 > 70
        {10, true, true, 70},                                          // exactly at the trial level
        {1, true, false, 70},   {30, false, true, 100},                // a running state uses the reserve
        {1, false, false, 100}, {~std::size_t{0}, false, false, 100},  // no wrap-around
    };
    for (const auto& s : steps) {
        EXPECT_EQ(budget.take(s.bytes, s.on_trial), s.taken) << s.bytes;
        EXPECT_EQ(budget.used(), s.used_after) << s.bytes;
    }
    budget.give_back(100);
    EXPECT_EQ(budget.used(), 0u);
}

TEST(LuaMemoryBudget, TheProcessBudgetAndItsText) {
    auto& budget = fl::process_lua_memory_budget();
    EXPECT_EQ(budget.limit(), 768 * MiB);
    EXPECT_EQ(budget.trial_level(), 640 * MiB);
    EXPECT_EQ(fl::lua_memory_budget_text(budget),
              "Lua memory budget exhausted: all scripts together may hold 640 MiB when a new one starts, and this "
              "script would go past it; stop a running script first");
    EXPECT_EQ(fl::LuaLimits{}.shared_budget, &budget);
}

TEST(LuaMemoryBudget, StatesDrawOnItAndGiveEverythingBackWhenClosed) {
    fl::LuaMemoryBudget budget(256 * MiB, 32 * MiB);
    {
        auto state = fl::LuaState::create(limits_on(budget));
        ASSERT_TRUE(state.ok());
        const std::size_t empty = budget.used();
        EXPECT_GT(empty, 0u);
        EXPECT_EQ(eval(*state, "(function() keep = string.rep('y', 8 * 1048576) return #keep end)()"), "8388608");
        // Drawn in chunks: at least what the state holds, at most three chunks more.
        EXPECT_GE(budget.used(), empty + 8 * MiB);
        EXPECT_LE(budget.used(), empty + 8 * MiB + 3 * fl::kLuaBudgetChunk);
        EXPECT_EQ(eval(*state, "(function() keep = nil collectgarbage() return 1 end)()"), "1");
        EXPECT_LE(budget.used(), empty + 3 * fl::kLuaBudgetChunk);  // the surplus went back
    }
    EXPECT_EQ(budget.used(), 0u);
}

TEST(LuaMemoryBudget, NewScriptsStopAtTheTrialLevelWithTheBudgetsText) {
    fl::LuaMemoryBudget budget(40 * MiB, 10 * MiB);  // new scripts up to 30 MiB
    std::vector<std::unique_ptr<fl::LuaEffect>> running;
    std::string error;
    // Each keeps 8 MiB: three fit under 30 MiB, the fourth would go past it.
    for (int i = 0; i < 3; ++i) {
        auto effect = make_on(budget, keeping(8) + "function render() end", &error);
        ASSERT_TRUE(effect) << i << ": " << error;
        running.push_back(std::move(effect));
    }
    const std::size_t held = budget.used();
    EXPECT_FALSE(make_on(budget, keeping(8) + "function render() end", &error));
    EXPECT_EQ(error, fl::lua_memory_budget_text(budget));
    EXPECT_EQ(budget.used(), held);  // the refused script gave back what it took

    // Once nothing is left for a new state, it is refused before it starts.
    fl::LuaMemoryBudget full(4 * MiB, 1 * MiB);
    ASSERT_TRUE(full.take(3 * MiB, true));
    EXPECT_FALSE(make_on(full, "function render() end", &error));
    EXPECT_EQ(error, fl::lua_memory_budget_text(full));
}

TEST(LuaMemoryBudget, AcceptedScriptsMayUseTheReserveAndNewOnesMayNot) {
    fl::LuaMemoryBudget budget(40 * MiB, 10 * MiB);  // new scripts up to 30 MiB
    const std::string grow = "function render() if frame == 1 then more = string.rep('z', 6 * 1048576) end end";
    auto first = make_on(budget, keeping(12) + grow);
    auto second = make_on(budget, keeping(12) + grow);
    ASSERT_TRUE(first && second);
    auto ctx = strip_context(1);
    ctx.script_budget = std::chrono::milliseconds(1000);
    std::vector<fx::LinRgba> out(1);
    ASSERT_TRUE(first->try_first_frame(ctx, {}, out).ok());

    // Accepted, the first grows past 30 MiB into the reserve.
    ctx.frame = 1;
    first->render(ctx, {}, out);
    EXPECT_EQ(first->take_error(), std::nullopt);
    EXPECT_GT(budget.used(), 30 * MiB);

    // A new script finds no room now, and one still on trial cannot grow.
    std::string error;
    EXPECT_FALSE(make_on(budget, "function render() end", &error));
    EXPECT_EQ(error, fl::lua_memory_budget_text(budget));
    second->render(ctx, {}, out);
    const auto failed = second->take_error();
    ASSERT_TRUE(failed.has_value());
    EXPECT_NE(failed->find("not enough memory (memory budget of all Lua scripts reached: 30 MiB)"), std::string::npos)
        << *failed;
}

TEST(LuaMemoryBudget, AFirstFrameThatWouldGoPastTheTrialLevelIsRefused) {
    fl::LuaMemoryBudget budget(40 * MiB, 10 * MiB);
    auto effect = make_on(budget, "function render() keep = string.rep('w', 31 * 1048576) end");
    ASSERT_TRUE(effect);
    auto ctx = strip_context(1);
    ctx.script_budget = std::chrono::milliseconds(1000);
    std::vector<fx::LinRgba> out(1);
    const auto tried = effect->try_first_frame(ctx, {}, out);
    ASSERT_FALSE(tried.ok());
    EXPECT_EQ(tried.error(), fl::lua_memory_budget_text(budget));
}
