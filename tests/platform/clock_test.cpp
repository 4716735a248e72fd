/*
 * Checks that the fake clock only moves forward: from 16 ms, sleeping until 1 ms changes nothing,
 * and advancing by 4 gives 20.
 */
#include <gtest/gtest.h>

#include "platform/clock.hpp"
#include "support/fake_clock.hpp"

using namespace glowmere::platform;
using namespace std::chrono_literals;

TEST(FakeClock, SleepJumpsToDeadlineAndNeverGoesBack) {
    FakeClock clock;
    auto t0 = clock.now();
    clock.sleep_until(t0 + 16ms);
    EXPECT_EQ(clock.now(), t0 + 16ms);
    clock.sleep_until(t0 + 1ms);
    EXPECT_EQ(clock.now(), t0 + 16ms);
    clock.advance(4ms);
    EXPECT_EQ(clock.now(), t0 + 20ms);
}
