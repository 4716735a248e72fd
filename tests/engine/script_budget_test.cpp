#include <gtest/gtest.h>

#include "engine/script_budget.hpp"

using glowmere::engine::script_render_budget;
using std::chrono::milliseconds;

TEST(ScriptBudget, FourFramePeriodsBetweenFiftyMillisecondsAndOneSecond) {
    const struct {
        std::uint32_t fps;
        milliseconds budget;
    } cases[] = {
        {60, milliseconds(66)},                                                     // 4 x 16.67 ms
        {30, milliseconds(133)}, {10, milliseconds(400)}, {240, milliseconds(50)},  // 16 ms, raised to the floor
        {120, milliseconds(50)},                                                    // 33 ms
        {4, milliseconds(1000)}, {1, milliseconds(1000)},  // 4 s, cut to the scripts' own budget
        {0, milliseconds(1000)},
    };
    for (const auto& c : cases) EXPECT_EQ(script_render_budget(c.fps), c.budget) << c.fps;
}
