/*
 * Runs tables of JSON texts through the two lenient number readers, which take a number either as
 * a JSON number or as a string holding one. Each row is parsed into a value first and then read,
 * and the outcome is compared with an expected value or an exact error text. An absent expected
 * value marks a row that must be refused. The error texts tell a wrong JSON kind apart from a
 * string whose content does not parse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "json/reader.hpp"
#include "mcp/lenient_number.hpp"

namespace glowmere::mcp {
namespace {

constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

// Parses a table entry so that quoting decides its kind: 1500 reaches the reader as a JSON number,
// while the same digits in escaped quotes reach it as a JSON string.
json::Value tree(const std::string& text) {
    auto parsed = json::parse(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return *parsed;
}

struct UnsignedCase {
    std::string json;  // the argument value as JSON text
    // Inclusive upper bound: 65535 is accepted when max is 65535, and 70000 is refused.
    std::uint64_t max;
    // Empty when the row must be refused; error is compared just in that case.
    std::optional<std::uint64_t> value;
    std::string error;
};

TEST(LenientNumber, UnsignedTable) {
    // The same excess gives different errors by kind. With max 65535, the number 70000 matches no
    // variant, while the string "70000" parses as digits and is then too large. Strings may carry
    // one leading plus and leading zeros, so "0042" reads as 42, but no spaces. A JSON number
    // written with a fraction or exponent is refused even when its value is whole, as with 1500.0
    // and 1e3.
    const UnsignedCase cases[] = {
        {"1500", kU64Max, 1500, ""},
        {"\"1500\"", kU64Max, 1500, ""},
        {"\"+1500\"", kU64Max, 1500, ""},
        {"0", kU64Max, 0, ""},
        {"\"0042\"", kU64Max, 42, ""},
        {"18446744073709551615", kU64Max, kU64Max, ""},
        {"\"18446744073709551615\"", kU64Max, kU64Max, ""},
        {"\"18446744073709551616\"", kU64Max, std::nullopt, "number too large to fit in target type"},
        {"\" 1500\"", kU64Max, std::nullopt, "invalid digit found in string"},
        {"\"1500 \"", kU64Max, std::nullopt, "invalid digit found in string"},
        {"\"-5\"", kU64Max, std::nullopt, "invalid digit found in string"},
        {"\"1.5\"", kU64Max, std::nullopt, "invalid digit found in string"},
        {"\"+\"", kU64Max, std::nullopt, "invalid digit found in string"},
        {"\"++1\"", kU64Max, std::nullopt, "invalid digit found in string"},
        {"\"\"", kU64Max, std::nullopt, "cannot parse integer from empty string"},
        {"-5", kU64Max, std::nullopt, "data did not match any variant of untagged enum StringOrNum"},
        {"1.5", kU64Max, std::nullopt, "data did not match any variant of untagged enum StringOrNum"},
        {"1500.0", kU64Max, std::nullopt, "data did not match any variant of untagged enum StringOrNum"},
        {"1e3", kU64Max, std::nullopt, "data did not match any variant of untagged enum StringOrNum"},
        {"true", kU64Max, std::nullopt, "data did not match any variant of untagged enum StringOrNum"},
        {"null", kU64Max, std::nullopt, "data did not match any variant of untagged enum StringOrNum"},
        {"[1]", kU64Max, std::nullopt, "data did not match any variant of untagged enum StringOrNum"},
        {"{}", kU64Max, std::nullopt, "data did not match any variant of untagged enum StringOrNum"},
        // A 16-bit port.
        {"\"6454\"", 65535, 6454, ""},
        {"65535", 65535, 65535, ""},
        {"70000", 65535, std::nullopt, "data did not match any variant of untagged enum StringOrNum"},
        {"\"70000\"", 65535, std::nullopt, "number too large to fit in target type"},
        {"\"7000x\"", 65535, std::nullopt, "invalid digit found in string"},
    };
    for (const auto& c : cases) {
        auto read = read_lenient_unsigned(tree(c.json), c.max);
        // The row's own expectation picks the branch, and the ASSERT comes before the result is
        // used, so a wrong outcome ends the test with the offending JSON in the message.
        if (c.value) {
            ASSERT_TRUE(read.ok()) << c.json << ": " << read.error();
            EXPECT_EQ(*read, *c.value) << c.json;
        } else {
            ASSERT_FALSE(read.ok()) << c.json;
            EXPECT_EQ(read.error(), c.error) << c.json;
        }
    }
}

struct DoubleCase {
    std::string json;
    std::optional<double> value;  // NaN compared by kind
    std::string error;
};

TEST(LenientNumber, DoubleTable) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Strings out of a double's range are not errors: 1e400 becomes infinity and 1e-400 becomes
    // zero. Infinity and NaN are matched without regard to case, but as whole words, so "infinit"
    // fails. Hexadecimal and "nan(1)" are refused although the C library's strtod takes both, so
    // it could not stand in here without extra checks.
    const DoubleCase cases[] = {
        {"1", 1.0, ""},
        {"0.5", 0.5, ""},
        {"-2.25", -2.25, ""},
        {"1e3", 1000.0, ""},
        {"\"0.5\"", 0.5, ""},
        {"\"+0.5\"", 0.5, ""},
        {"\"-0.5\"", -0.5, ""},
        {"\"5.\"", 5.0, ""},
        {"\".25\"", 0.25, ""},
        {"\"1E2\"", 100.0, ""},
        {"\"1e-2\"", 0.01, ""},
        {"\"1e400\"", inf, ""},
        {"\"-1e400\"", -inf, ""},
        {"\"1e-400\"", 0.0, ""},
        {"\"inf\"", inf, ""},
        {"\"-Infinity\"", -inf, ""},
        {"\"+INF\"", inf, ""},
        {"\"NaN\"", nan, ""},
        {"\"-nan\"", nan, ""},
        {"\"\"", std::nullopt, "cannot parse float from empty string"},
        {"\"half\"", std::nullopt, "invalid float literal"},
        {"\" 0.5\"", std::nullopt, "invalid float literal"},
        {"\".\"", std::nullopt, "invalid float literal"},
        {"\"1e\"", std::nullopt, "invalid float literal"},
        {"\"0x10\"", std::nullopt, "invalid float literal"},
        {"\"infinit\"", std::nullopt, "invalid float literal"},
        {"\"nan(1)\"", std::nullopt, "invalid float literal"},
        {"\"-\"", std::nullopt, "invalid float literal"},
        {"true", std::nullopt, "data did not match any variant of untagged enum StringOrNum"},
        {"null", std::nullopt, "data did not match any variant of untagged enum StringOrNum"},
        {"[0.5]", std::nullopt, "data did not match any variant of untagged enum StringOrNum"},
    };
    for (const auto& c : cases) {
        auto read = read_lenient_double(tree(c.json));
        if (c.value) {
            ASSERT_TRUE(read.ok()) << c.json << ": " << read.error();
            // NaN compares unequal to itself, so EXPECT_EQ would fail even on a correct read. The
            // other rows are compared exactly, without tolerance: "1e-2" has to give the same
            // double as the literal 0.01.
            if (std::isnan(*c.value)) EXPECT_TRUE(std::isnan(*read)) << c.json;
            else EXPECT_EQ(*read, *c.value) << c.json;
        } else {
            ASSERT_FALSE(read.ok()) << c.json;
            EXPECT_EQ(read.error(), c.error) << c.json;
        }
    }
}

}  // namespace
}  // namespace glowmere::mcp
