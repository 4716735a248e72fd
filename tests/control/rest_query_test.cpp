/*
 * Tests how the text after "?" in a REST address becomes a typed value. The form parser splits it
 * into decoded pairs; the two readers, one for unsigned integers and one for floats, then pick a
 * named field and either convert it or return the exact error text. The tables cover missing,
 * repeated and empty fields, the sign and its encoding, and values beyond the target type.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "control/rest_query.hpp"

using namespace glowmere::control;

TEST(FormQuery, PairsAreSplitAndDecoded) {
    // Empty pieces between two "&" are skipped, but "x" without "=" still counts as a field with
    // an empty value. Only the first "=" separates, so "e=1=2" gives the value "1=2". Both "+" and
    // "%20" decode to a space.
    const auto pairs = parse_form_query("ms=1500&&x&a+b=c%20d&=v&e=1=2");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ms", "1500"}, {"x", ""}, {"a b", "c d"}, {"", "v"}, {"e", "1=2"}};
    EXPECT_EQ(pairs, expected);
}

// The field name is case-sensitive and must occur exactly once. Values are read after decoding:
// "%2B7" becomes "+7", whose sign is allowed, while "+5" becomes " 5" and fails on the space. A
// wrong character outweighs overflow: the long run of nines ending in "x" is reported as an
// invalid digit, not as too large.
TEST(QueryU64, Values) {
    struct Case {
        std::optional<std::string_view> query;
        std::optional<std::uint64_t> value;
        std::string error;
    } cases[] = {
        {"ms=1500", 1500, ""},
        {"ms=1500&x=1", 1500, ""},
        {"x=1&ms=%2B7", 7, ""},
        {"ms=18446744073709551615", 18446744073709551615ull, ""},
        {"ms=007", 7, ""},
        {std::nullopt, std::nullopt, "Failed to deserialize query string: missing field `ms`"},
        {"", std::nullopt, "Failed to deserialize query string: missing field `ms`"},
        {"MS=1", std::nullopt, "Failed to deserialize query string: missing field `ms`"},
        {"ms=1&ms=2", std::nullopt, "Failed to deserialize query string: duplicate field `ms`"},
        {"ms=-5", std::nullopt, "Failed to deserialize query string: invalid digit found in string"},
        {"ms=+", std::nullopt, "Failed to deserialize query string: invalid digit found in string"},
        {"ms=1.5", std::nullopt, "Failed to deserialize query string: invalid digit found in string"},
        {"ms=+5", std::nullopt, "Failed to deserialize query string: invalid digit found in string"},  // '+' is a space
        {"ms= 5", std::nullopt, "Failed to deserialize query string: invalid digit found in string"},
        {"ms=", std::nullopt, "Failed to deserialize query string: cannot parse integer from empty string"},
        {"ms", std::nullopt, "Failed to deserialize query string: cannot parse integer from empty string"},
        {"ms=18446744073709551616", std::nullopt,
         "Failed to deserialize query string: number too large to fit in target type"},
        {"ms=99999999999999999999999x", std::nullopt,
         "Failed to deserialize query string: invalid digit found in string"},
    };
    for (const auto& c : cases) {
        auto result = query_u64(c.query, "ms");
        if (c.value) {
            // Stops the test on failure, since a result without a value must not be dereferenced
            // in the next line.
            ASSERT_TRUE(result.ok()) << c.query.value_or("<none>") << ": " << result.error();
            EXPECT_EQ(*result, *c.value);
        } else {
            ASSERT_FALSE(result.ok()) << c.query.value_or("<none>");
            EXPECT_EQ(result.error(), c.error) << c.query.value_or("<none>");
        }
    }
}

// Values outside the float range are accepted, not refused: 1e39 gives infinity and 1e-50 gives 0.
// Limiting the brightness is thus left to a later step.
TEST(QueryF32, Values) {
    struct Case {
        std::string_view query;
        float value;
    } accepted[] = {
        {"value=0.3", 0.3f},
        {"value=2", 2.0f},
        {"value=-0.2", -0.2f},
        {"value=%2B.5", 0.5f},
        {"value=1.", 1.0f},
        {"value=1e-1", 0.1f},
        {"value=1E2", 100.0f},
        {"value=0.5&x=y", 0.5f},
        {"value=1e39", INFINITY},
        {"value=-1e400", -INFINITY},
        {"value=1e-50", 0.0f},
        {"value=inf", INFINITY},
        {"value=-Infinity", -INFINITY},
    };
    for (const auto& c : accepted) {
        auto result = query_f32(c.query, "value");
        ASSERT_TRUE(result.ok()) << c.query << ": " << result.error();
        // Exact comparison is intended: the text must give the same float as the matching literal
        // in the source.
        EXPECT_EQ(*result, c.value) << c.query;
    }
    // NaN is unequal to itself, so it cannot be an entry in the table above and needs its own
    // check.
    auto nan = query_f32("value=NaN", "value");
    ASSERT_TRUE(nan.ok());
    EXPECT_TRUE(std::isnan(*nan));

    // The whole value must be a decimal number. An exponent without digits, a lone point or sign,
    // hexadecimal notation and trailing characters are all refused, although C's strtof would
    // accept "0x10" and read the start of "1_0".
    struct Refused {
        std::string_view query;
        std::string reason;
    } refused[] = {
        {"value=", "cannot parse float from empty string"},
        {"x=1", "missing field `value`"},
        {"value=1&value=2", "duplicate field `value`"},
        {"value=abc", "invalid float literal"},
        {"value=0x10", "invalid float literal"},
        {"value=1e", "invalid float literal"},
        {"value=.", "invalid float literal"},
        {"value=+", "invalid float literal"},
        {"value=+1", "invalid float literal"},  // '+' is a space
        {"value=1_0", "invalid float literal"},
        {"value=infx", "invalid float literal"},
    };
    for (const auto& c : refused) {
        auto result = query_f32(c.query, "value");
        ASSERT_FALSE(result.ok()) << c.query;
        // The table holds only the reason; the prefix is common to all query errors and is added
        // here.
        EXPECT_EQ(result.error(), "Failed to deserialize query string: " + c.reason) << c.query;
    }
}
