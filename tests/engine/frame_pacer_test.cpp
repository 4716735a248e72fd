/*
 * Drives the frame pacer with a fake clock, so no test waits in real time. A frame takes its start
 * time, moves the clock on by the simulated work, and passes the result of begin_frame to
 * end_frame. That call waits by advancing the same clock to the deadline, or logs a frame that
 * took too long, so the clock and the captured log show what happened.
 */
#include <gtest/gtest.h>

#include "engine/frame_pacer.hpp"
#include "support/fake_clock.hpp"
#include "support/log_capture.hpp"
#include "util/log.hpp"

using namespace glowmere;
using namespace glowmere::engine;
using namespace std::chrono_literals;

TEST(FramePacer, RateClampAndIntervals) {
    EXPECT_EQ(clamp_target_fps(0), 1u);
    EXPECT_EQ(clamp_target_fps(1000), 240u);
    EXPECT_EQ(clamp_target_fps(120), 120u);
    // Intervals are rounded to the nearest nanosecond: 1,000,000,000 / 60 is 16,666,666.67 and
    // becomes 16,666,667.
    EXPECT_EQ(frame_interval_for(60), 16'666'667ns);
    EXPECT_EQ(frame_interval_for(240), 4'166'667ns);
    EXPECT_EQ(frame_interval_for(1), 1s);

    platform::FakeClock clock;
    FramePacer pacer(clock, 60);
    // A frame counts as slow beyond one and a half intervals: 1.5 s / 60 is 25 ms, and 1.5 s / 240
    // is 6.25 ms.
    EXPECT_EQ(pacer.jitter_threshold(), 25'000'000ns);
    pacer.set_target_fps(240);
    EXPECT_EQ(pacer.jitter_threshold(), 6'250'000ns);
    pacer.set_target_fps(1);
    EXPECT_EQ(pacer.jitter_threshold(), 1'500'000'000ns);
}

TEST(FramePacer, WaitsForTheDeadlineAndKeepsTheCadence) {
    platform::FakeClock clock;
    FramePacer pacer(clock, 60);
    const auto t0 = clock.now();
    pacer.start(t0);
    for (int i = 1; i <= 3; ++i) {
        const auto start = clock.now();
        clock.advance(3ms);  // light work
        pacer.end_frame(start, pacer.begin_frame(start), i);
        // The 3 ms of work are part of the interval, not added to it. Expected times are multiples
        // counted from t0, so an error in one frame would carry into the later checks.
        EXPECT_EQ(clock.now(), t0 + i * 16'666'667ns);
    }
}

TEST(FramePacer, SlowFrameLogsJitterAndStartsTheNextFrameAtOnce) {
    log::ScopedCapture capture;
    platform::FakeClock clock;
    FramePacer pacer(clock, 60);
    const auto t0 = clock.now();
    pacer.start(t0);
    const auto start = clock.now();
    clock.advance(40ms);
    pacer.end_frame(start, pacer.begin_frame(start), 7);
    EXPECT_EQ(clock.now(), t0 + 40ms);  // no wait
    // The next deadline is counted from the late end, not from the missed deadline. Otherwise it
    // would be about 33.3 ms after t0, already past, and the pacer would rush to catch up.
    EXPECT_EQ(pacer.deadline(), t0 + 40ms + 16'666'667ns);
    ASSERT_EQ(capture.sink().records().size(), 1u);
    EXPECT_EQ(capture.sink().records()[0].message,
              "[JITTER] Frame 7 took 40.00ms (budget: 16.67ms, gap since last frame end: 0.00ms)");
}

TEST(FramePacer, FiveSecondSummaryOnlyWithSlowFrames) {
    log::ScopedCapture capture;
    platform::FakeClock clock;
    FramePacer pacer(clock, 60);
    pacer.start(clock.now());
    auto frame = [&](std::chrono::nanoseconds work) {
        const auto start = clock.now();
        clock.advance(work);
        pacer.end_frame(start, pacer.begin_frame(start), 0);
    };
    // First window: three slow frames among ordinary ones.
    for (int i = 0; i < 3; ++i) frame(30ms);
    while (clock.now().time_since_epoch() < 5s) frame(1ms);
    // Second window: none slow.
    while (clock.now().time_since_epoch() < 10s + 20ms) frame(1ms);

    // The log also holds messages about single slow frames, so the summaries are picked out by
    // their wording.
    std::vector<std::string> summaries;
    for (const auto& r : capture.sink().records())
        if (r.message.find("slow frames") != std::string::npos) summaries.push_back(r.message);
    // The three 30 ms frames exceed the 25 ms threshold and give one summary for the first window.
    // The second window has only 1 ms frames and must add none, although the clock runs just past
    // its end.
    EXPECT_EQ(summaries, (std::vector<std::string>{"[JITTER] 3 slow frames in the last 5 seconds (>25.0ms)"}));
}
