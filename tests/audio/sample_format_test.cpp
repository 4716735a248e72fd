/*
 * Pins the scaling of sample_to_float for each input type it is tested with, and the name and
 * capturable flag of the sample formats, by exact values at the ends and the middle of the ranges.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "audio/sample_format.hpp"

namespace glowmere::audio {
namespace {

TEST(SampleFormat, ConvertsOneSampleAsDocumented) {
    EXPECT_EQ(sample_to_float(std::int16_t{32767}), 1.0f);
    EXPECT_NEAR(sample_to_float(std::int16_t{-32768}), -1.0000305f, 1e-7f);
    // Callers cannot rely on a range of -1 to 1, since the lowest 16-bit value falls just outside
    // it.
    EXPECT_LT(sample_to_float(std::int16_t{-32768}), -1.0f);
    EXPECT_EQ(sample_to_float(std::int16_t{0}), 0.0f);
    EXPECT_EQ(sample_to_float(std::uint16_t{32768}), 0.0f);
    EXPECT_EQ(sample_to_float(std::uint16_t{0}), -1.0f);
    // Unsigned samples are centred on 32768: (65535 - 32768) / 32768 stays just under 1.
    EXPECT_EQ(sample_to_float(std::uint16_t{65535}), 32767.0f / 32768.0f);
    EXPECT_EQ(sample_to_float(std::int32_t{1 << 30}), 0.5f);
    EXPECT_EQ(sample_to_float(std::int32_t{INT32_MIN}), -1.0f);
    EXPECT_EQ(sample_to_float(0.25f), 0.25f);
    EXPECT_EQ(sample_to_float(0.1), 0.1f);  // rounded to the nearest float
}

TEST(SampleFormat, NamesAndCapturableFormats) {
    struct Case {
        SampleFormat format;
        const char* name;
        bool capturable;
    };
    // Integers of 8 and 64 bits and unsigned 32-bit ones have names but cannot be captured.
    const Case cases[] = {
        {SampleFormat::I8, "I8", false},   {SampleFormat::I16, "I16", true},  {SampleFormat::I32, "I32", true},
        {SampleFormat::I64, "I64", false}, {SampleFormat::U8, "U8", false},   {SampleFormat::U16, "U16", true},
        {SampleFormat::U32, "U32", false}, {SampleFormat::U64, "U64", false}, {SampleFormat::F32, "F32", true},
        {SampleFormat::F64, "F64", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sample_format_name(c.format), c.name);
        EXPECT_EQ(is_capturable(c.format), c.capturable) << c.name;
    }
}

}  // namespace
}  // namespace glowmere::audio
