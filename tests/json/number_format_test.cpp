/*
 * Checks the texts that doubles and floats are written as, first against fixed tables and then by
 * parsing them again. The tables pin where plain notation gives way to an exponent, that whole
 * numbers keep a fraction, and that non-finite values become null. The round trip depends on the
 * reader as well, so a failure there can come from either side.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "json/number_format.hpp"
#include "json/reader.hpp"

namespace json = glowmere::json;

TEST(JsonNumberFormat, F64Texts) {
    struct Case {
        double value;
        const char* text;
    };
    // The switch points show in neighbouring rows: 1e15 is still written out while 1e16 is not,
    // and 0.00001 stays plain while 0.000001 becomes 1e-6. The float table below switches at other
    // magnitudes.
    const Case cases[] = {
        {120.0, "120.0"},
        {1.0, "1.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {120.5, "120.5"},
        {1e21, "1e21"},
        {1e16, "1e16"},
        {1e15, "1000000000000000.0"},
        {123456789012345680.0, "1.2345678901234568e17"},
        {0.00001, "0.00001"},
        {0.000001, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {static_cast<double>(0.1f), "0.10000000149011612"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {-1e300, "-1e300"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(json::format_f64(c.value), c.text) << c.text;
}

TEST(JsonNumberFormat, F32Texts) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.1f, "0.1"},
        {1.0f, "1.0"},
        {0.5f, "0.5"},
        {-0.0f, "-0.0"},
        {16777216.0f, "16777216.0"},
        {1e13f, "1e13"},
        {0.000001f, "0.000001"},
        {1e-7f, "1e-7"},
        {3.4028235e38f, "3.4028235e38"},
        {std::numeric_limits<float>::quiet_NaN(), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(json::format_f32(c.value), c.text) << c.text;
}

TEST(JsonNumberFormat, EveryFloatTextReadsBackAsTheSameFloat) {
    // Bit patterns spread over the whole range, plus whole numbers.
    std::uint64_t bits = 0x9E3779B97F4A7C15ull;
    // The fixed start value makes each run test the same numbers, and these shifts cannot turn a
    // nonzero state into zero.
    for (int i = 0; i < 20000; ++i) {
        bits ^= bits << 13;
        bits ^= bits >> 7;
        bits ^= bits << 17;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (!std::isfinite(d)) continue;
        // Dividing before multiplying avoids overflow. The truncated value is a signed zero for
        // magnitudes below about 1e284, and a whole number up to about 1.8e24 above that.
        for (double value : {d, std::trunc(d / 1e290 * 1e6), static_cast<double>(i)}) {
            const std::string text = json::format_f64(value);
            auto v = json::parse(text);
            ASSERT_TRUE(v.ok()) << text;
            ASSERT_TRUE(v->is_float()) << text;
            // Comparing bytes tells -0.0 from 0.0, which == would treat as equal.
            ASSERT_EQ(std::memcmp(&value, &static_cast<const double&>(v->as_f64()), sizeof value), 0) << text;
        }
        const float f = static_cast<float>(i) / 7.0f;
        auto fv = json::parse(json::format_f32(f));
        ASSERT_TRUE(fv.ok() && fv->is_float());
        ASSERT_EQ(static_cast<float>(fv->as_f64()), f);
    }
}
