/*
 * Exercises the small locked cells through which a capture is controlled: a stop flag, a manual
 * gain and an AGC switch. Reading a cell gives a defined result even after it was poisoned, which
 * happens when an exception unwinds through a held lock. AudioCaptureHandles bundles the cells and
 * sets the stop flag when it is destroyed or replaced.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "audio/capture_handles.hpp"
#include "support/log_capture.hpp"
#include "util/log.hpp"

namespace glowmere::audio {
namespace {

TEST(CaptureCells, SignalStopSetsTheFlagAndLogs) {
    log::ScopedCapture capture;
    auto flag = make_stop_flag();
    EXPECT_FALSE(stop_requested(*flag));
    EXPECT_FALSE(stop_requested_or_busy(*flag));
    signal_audio_stop(*flag);
    EXPECT_TRUE(stop_requested(*flag));
    ASSERT_EQ(capture.sink().records().size(), 1u);
    EXPECT_EQ(capture.sink().records()[0].target, "audio");
    EXPECT_EQ(capture.sink().records()[0].message, "Audio capture stopped");
}

TEST(CaptureCells, BusyStopLockCountsAsStoppedForTheCallback) {
    auto flag = make_stop_flag();
    // Held by this same thread until the test ends, so the next call must answer without waiting
    // for the lock; a blocking read would hang.
    auto held = flag->lock();
    EXPECT_TRUE(stop_requested_or_busy(*flag));
}

TEST(CaptureCells, PoisonedCellsReadAsDefaults) {
    auto flag = make_stop_flag();
    auto gain = make_gain_cell();
    auto agc = make_agc_cell();
    **gain->lock() = 3.0f;
    **agc->lock() = true;
    // The exception unwinds all three guards and so poisons all three cells. Gain and AGC were set
    // to 3.0 and true beforehand, so the defaults read below cannot be mistaken for the stored
    // values.
    try {
        auto f = flag->lock();
        auto g = gain->lock();
        auto a = agc->lock();
        throw std::runtime_error("holder failed");
    } catch (const std::runtime_error&) {
    }
    signal_audio_stop(*flag);  // a poisoned flag is left alone
    // The two readers differ on a poisoned flag: the plain one says not stopped, the callback's
    // one says stopped.
    EXPECT_FALSE(stop_requested(*flag));
    EXPECT_TRUE(stop_requested_or_busy(*flag));
    EXPECT_EQ(read_gain(*gain), 1.0f);
    EXPECT_FALSE(read_agc(*agc));
}

TEST(CaptureCells, ManualGainStaysFinite) {
    struct Case {
        float given, stored;
    };
    // Negative input and NaN become 0, while positive infinity and 5000 are cut to kMaxManualGain.
    const Case cases[] = {
        {2.5f, 2.5f},
        {-2.0f, 0.0f},
        {0.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {std::numeric_limits<float>::infinity(), kMaxManualGain},
        {-std::numeric_limits<float>::infinity(), 0.0f},
        {5000.0f, kMaxManualGain},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitize_manual_gain(c.given), c.stored) << c.given;
}

TEST(CaptureHandles, DroppingSignalsTheStopOnce) {
    auto flag = make_stop_flag();
    {
        AudioCaptureHandles handles(std::make_shared<AudioLevelsCell>(), flag, make_gain_cell(), make_agc_cell());
        AudioCaptureHandles moved = std::move(handles);
        // The move alone must not signal. Both objects die at the closing brace, and by then only
        // the moved-to one holds the flag.
        EXPECT_FALSE(stop_requested(*flag));
    }
    EXPECT_TRUE(stop_requested(*flag));
}

TEST(CaptureHandles, ReplacingAValueStopsTheOldCapture) {
    auto first = make_stop_flag();
    auto second = make_stop_flag();
    AudioCaptureHandles handles(std::make_shared<AudioLevelsCell>(), first, make_gain_cell(), make_agc_cell());
    // The assignment has to signal the old flag before letting go of it, and the emptied temporary
    // must not signal the new one.
    handles = AudioCaptureHandles(std::make_shared<AudioLevelsCell>(), second, make_gain_cell(), make_agc_cell());
    EXPECT_TRUE(stop_requested(*first));
    EXPECT_FALSE(stop_requested(*second));
}

}  // namespace
}  // namespace glowmere::audio
