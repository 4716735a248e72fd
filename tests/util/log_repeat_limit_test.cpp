// The rate limit of repeated log lines: per kind (target + format text) the
// first lines of a window pass, the rest are counted and summed up in one line.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/log_capture.hpp"
#include "util/log.hpp"
#include "util/log_repeat_limit.hpp"

namespace gl = glowmere::log;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

Clock::time_point g_now{};
Clock::time_point fake_now() { return g_now; }

// Restores the real clock after a test that set the fake one.
struct FakeClock {
    FakeClock() {
        g_now = Clock::time_point{} + 1000h;
        gl::set_repeat_clock(&fake_now);
    }
    ~FakeClock() { gl::set_repeat_clock(nullptr); }
};

}  // namespace

TEST(RepeatLimiter, TheFirstLinesOfAWindowPassAndTheRestIsSummedUpWhenItEnds) {
    gl::RepeatLimiter limiter;
    std::vector<gl::RepeatLimiter::Summary> due;
    const Clock::time_point t0{};
    int passed = 0;
    for (int i = 0; i < 100; ++i)
        passed += limiter.admit(gl::Level::Warn, "osc", "decode error: {}", t0 + 1ms * i, due);
    EXPECT_EQ(passed, static_cast<int>(gl::kRepeatBurst));
    EXPECT_TRUE(due.empty());
    // Another kind (other format, or other target) has its own count.
    EXPECT_TRUE(limiter.admit(gl::Level::Warn, "osc", "recv error: {}", t0 + 1s, due));
    EXPECT_TRUE(limiter.admit(gl::Level::Warn, "mcp", "decode error: {}", t0 + 1s, due));
    EXPECT_TRUE(due.empty());
    // The window ends: the next line of any kind brings the summary first.
    EXPECT_TRUE(limiter.admit(gl::Level::Warn, "mcp", "other", t0 + gl::kRepeatWindow + 1ms, due));
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].level, gl::Level::Warn);
    EXPECT_EQ(due[0].target, "osc");
    EXPECT_EQ(due[0].text,
              "suppressed " + std::to_string(100 - gl::kRepeatBurst) + " repeated lines: decode error: {}");
    // The kind starts afresh.
    due.clear();
    for (int i = 0; i < 12; ++i)
        limiter.admit(gl::Level::Warn, "osc", "decode error: {}", t0 + 2 * gl::kRepeatWindow, due);
    limiter.drain(due);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].text, "suppressed 2 repeated lines: decode error: {}");
}

TEST(LogFacade, RepeatedWarningsAreRateLimitedWithACountOfTheLeftOutLines) {
    FakeClock clock;
    gl::ScopedCapture capture;
    gl::info("osc", "listening");
    for (int i = 0; i < 1000; ++i) gl::warn("osc", "OSC decode error: {}", i);
    for (int i = 0; i < 3; ++i) gl::error("mcp", "refused {}", i);
    for (int i = 0; i < 20; ++i) gl::info("app", "info lines are not limited {}", i);
    g_now += gl::kRepeatWindow;
    gl::warn("osc", "OSC decode error: {}", "after");
    const auto records = capture.sink().records();
    std::vector<std::string> osc;
    for (const auto& r : records)
        if (r.target == "osc") osc.push_back(r.message);
    ASSERT_EQ(osc.size(), 1 + gl::kRepeatBurst + 2);
    EXPECT_EQ(osc[0], "listening");
    EXPECT_EQ(osc[1], "OSC decode error: 0");
    EXPECT_EQ(osc[gl::kRepeatBurst], "OSC decode error: " + std::to_string(gl::kRepeatBurst - 1));
    EXPECT_EQ(osc[gl::kRepeatBurst + 1],
              "suppressed " + std::to_string(1000 - gl::kRepeatBurst) + " repeated lines: OSC decode error: {}");
    EXPECT_EQ(osc[gl::kRepeatBurst + 2], "OSC decode error: after");
    EXPECT_EQ(records.size(), osc.size() + 3 + 20);
}

TEST(LogFacade, LeftOutLinesAreCountedAlsoWhenTheRunEndsInsideTheWindow) {
    FakeClock clock;
    gl::ScopedCapture capture;
    for (std::uint32_t i = 0; i < gl::kRepeatBurst + 5; ++i) gl::warn("http", "connection refused: {}", i);
    gl::flush_repeats();
    const auto records = capture.sink().records();
    ASSERT_EQ(records.size(), gl::kRepeatBurst + 1);
    EXPECT_EQ(records.back().message, "suppressed 5 repeated lines: connection refused: {}");
    EXPECT_EQ(records.back().level, gl::Level::Warn);
}
