/*
 * Tests how captured samples get into the history and out again. append_first_channel turns a raw
 * block into mono floats and trims the history, intake_block feeds blocks into the shared buffer
 * behind its lock, and take_window copies out a stretch for analysis. Trimming and windowing are
 * checked on a plain vector, locking and allocation on the object from make_sample_buffer. Ramps
 * serve as input where order matters, because each value then tells its own position.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "audio/sample_buffer.hpp"
#include "support/allocation_counter.hpp"

namespace glowmere::audio {
namespace {

// The block only points into data, so the vector must outlive the call that reads it. A temporary
// passed inside the same full expression lives long enough. The size counts samples over all
// channels, not frames.
SampleBlock f32_block(const std::vector<float>& data, std::uint16_t channels) {
    return SampleBlock{SampleFormat::F32, data.data(), data.size(), channels};
}

// Whole numbers of this size are exact in a float, so the tests can compare ramp values with
// EXPECT_EQ.
std::vector<float> ramp(std::size_t n, float start = 0.0f) {
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), start);
    return v;
}

TEST(SampleBuffer, StartsEmptyWithRoomFor4096) {
    auto buffer = make_sample_buffer();
    auto locked = buffer->lock();
    ASSERT_TRUE(locked);
    EXPECT_TRUE((*locked)->empty());
    EXPECT_GE((*locked)->capacity(), 4096u);
}

TEST(SampleBuffer, KeepsTheFirstChannelOfEveryFrame) {
    std::vector<float> buffer;
    // The 9.0 values mark the channel to be skipped; one of them in the result would show a wrong
    // stride.
    const std::vector<float> stereo = {0.1f, 9.0f, 0.2f, 9.0f, 0.3f, 9.0f, 0.4f, 9.0f};
    append_first_channel(buffer, f32_block(stereo, 2));
    EXPECT_EQ(buffer, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));

    // A trailing partial frame counts as a frame.
    buffer.clear();
    const std::vector<float> partial = {1.0f, 9.0f, 9.0f, 2.0f};
    append_first_channel(buffer, f32_block(partial, 3));
    EXPECT_EQ(buffer, (std::vector<float>{1.0f, 2.0f}));
}

TEST(SampleBuffer, ConvertsEachCapturableFormat) {
    std::vector<float> buffer;
    // Signed 16-bit samples are divided by 32767, so 32767 gives exactly 1.0 and -32768 lands
    // slightly below -1.
    const std::array<std::int16_t, 2> i16 = {32767, -32768};
    append_first_channel(buffer, {SampleFormat::I16, i16.data(), i16.size(), 1});
    const std::array<std::uint16_t, 2> u16 = {32768, 0};
    append_first_channel(buffer, {SampleFormat::U16, u16.data(), u16.size(), 1});
    // -(2^30) divided by 2^31 is exactly -0.5.
    const std::array<std::int32_t, 1> i32 = {-(1 << 30)};
    append_first_channel(buffer, {SampleFormat::I32, i32.data(), i32.size(), 1});
    const std::array<double, 1> f64 = {0.75};
    append_first_channel(buffer, {SampleFormat::F64, f64.data(), f64.size(), 1});
    ASSERT_EQ(buffer.size(), 6u);
    EXPECT_EQ(buffer[0], 1.0f);
    EXPECT_NEAR(buffer[1], -1.0000305f, 1e-7f);
    EXPECT_EQ(buffer[2], 0.0f);
    EXPECT_EQ(buffer[3], -1.0f);
    EXPECT_EQ(buffer[4], -0.5f);
    EXPECT_EQ(buffer[5], 0.75f);

    // Formats that cannot be captured, and blocks without channels, add nothing.
    const std::array<std::int8_t, 2> i8 = {1, 2};
    append_first_channel(buffer, {SampleFormat::I8, i8.data(), i8.size(), 1});
    append_first_channel(buffer, {SampleFormat::F64, f64.data(), f64.size(), 0});
    EXPECT_EQ(buffer.size(), 6u);
}

TEST(SampleBuffer, KeepsTheNewest8192) {
    std::vector<float> buffer = ramp(8000);
    append_first_channel(buffer, f32_block(ramp(1000, 8000.0f), 1));
    ASSERT_EQ(buffer.size(), 8192u);
    EXPECT_EQ(buffer.front(), 808.0f);  // the 808 oldest are gone
    EXPECT_EQ(buffer.back(), 8999.0f);

    // A block longer than the limit leaves only its own newest samples.
    append_first_channel(buffer, f32_block(ramp(10000, 20000.0f), 1));
    ASSERT_EQ(buffer.size(), 8192u);
    // 30000 values end at 29999, so the newest 8192 begin at 21808.
    EXPECT_EQ(buffer.front(), 20000.0f + 10000 - 8192);
    EXPECT_EQ(buffer.back(), 29999.0f);
}

TEST(SampleBuffer, IntakeAllocatesNothingOnceWarm) {
    auto buffer = make_sample_buffer();
    const std::vector<float> block = ramp(1024);
    // 1024 samples in two channels are 512 frames. At one value per frame, ten blocks bring 5120
    // values, past the initial 4096, and the counted blocks then run on to the 8192 limit.
    for (int i = 0; i < 10; ++i) intake_block(*buffer, f32_block(block, 2));
    const long before = testing::allocation_count();
    for (int i = 0; i < 100; ++i) intake_block(*buffer, f32_block(block, 2));
    EXPECT_EQ(testing::allocation_count(), before);
    EXPECT_EQ((*buffer->lock())->size(), 8192u);
}

TEST(SampleBuffer, IntakeDropsTheBlockWhileTheLockIsBusyOrPoisoned) {
    auto buffer = make_sample_buffer();
    const std::vector<float> block = {0.5f, 0.5f};
    {
        auto held = buffer->lock();
        // The guard is held by this same thread, so an intake that waited for the lock could not
        // return.
        intake_block(*buffer, f32_block(block, 1));
    }
    EXPECT_TRUE((*buffer->lock())->empty());

    try {
        auto held = buffer->lock();
        // The guard is destroyed while the exception unwinds, and that is what poisons the lock.
        throw std::runtime_error("writer failed");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(buffer->is_poisoned());
    intake_block(*buffer, f32_block(block, 1));
    EXPECT_TRUE(buffer->lock_ignoring_poison()->empty());
}

TEST(SampleBuffer, TakeWindowCopiesTheNewestAndKeepsHalf) {
    std::vector<float> buffer = ramp(3000);
    std::vector<float> window(2048);
    // 3000 - 2048 = 952 is the first value copied, and 3000 - 1024 = 1976 the first one kept, so
    // successive windows overlap.
    ASSERT_TRUE(take_window(buffer, window, 1024));
    EXPECT_EQ(window.front(), 952.0f);  // the last 2048, oldest first
    EXPECT_EQ(window.back(), 2999.0f);
    ASSERT_EQ(buffer.size(), 1024u);
    EXPECT_EQ(buffer.front(), 1976.0f);
    EXPECT_EQ(buffer.back(), 2999.0f);

    // One sample short of a window: the call reports false and removes nothing.
    std::vector<float> short_buffer = ramp(2047);
    EXPECT_FALSE(take_window(short_buffer, window, 1024));
    EXPECT_EQ(short_buffer.size(), 2047u);
}

}  // namespace
}  // namespace glowmere::audio
