// The lenient number texts of the REST query and the MCP tool arguments. An
// unsigned integer is an optional '+' and one or more decimal digits that fit
// the width; a floating-point number is the usual decimal notation with an
// optional sign, or inf / infinity / nan in any case. Nothing is trimmed, and
// every refusal names its fault in a fixed text.

#include "util/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

namespace util = glowmere::util;

namespace {

constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr const char* kEmptyInteger = "cannot parse integer from empty string";
constexpr const char* kInvalidDigit = "invalid digit found in string";
constexpr const char* kTooLarge = "number too large to fit in target type";
constexpr const char* kEmptyFloat = "cannot parse float from empty string";
constexpr const char* kInvalidFloat = "invalid float literal";

// A read value, or the refusal's text; NaN is compared by kind, a zero by its sign.
template <class T>
void expect_read(const util::Result<T>& read, std::optional<T> value, const char* error, const std::string& text) {
    if (!value) {
        ASSERT_FALSE(read.ok()) << '"' << text << "\" read as " << *read;
        EXPECT_EQ(read.error(), error) << '"' << text << '"';
        return;
    }
    ASSERT_TRUE(read.ok()) << '"' << text << "\": " << read.error();
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(*value)) {
            EXPECT_TRUE(std::isnan(*read)) << '"' << text << '"';
            return;
        }
        EXPECT_EQ(std::signbit(*read), std::signbit(*value)) << '"' << text << '"';
    }
    EXPECT_EQ(*read, *value) << '"' << text << '"';
}

}  // namespace

TEST(NumberText, UnsignedIsAnOptionalPlusAndDigitsThatFitTheWidth) {
    const struct {
        const char* text;
        std::uint64_t max;
        std::optional<std::uint64_t> value;
        const char* error;
    } cases[] = {
        {"0", kU64Max, 0, nullptr},
        {"+0", kU64Max, 0, nullptr},
        {"1500", kU64Max, 1500, nullptr},
        {"+1500", kU64Max, 1500, nullptr},
        {"007", kU64Max, 7, nullptr},
        {"00000000000000000000000000000042", kU64Max, 42, nullptr},  // leading zeros add no size
        {"18446744073709551615", kU64Max, kU64Max, nullptr},
        {"18446744073709551616", kU64Max, std::nullopt, kTooLarge},
        {"99999999999999999999999", kU64Max, std::nullopt, kTooLarge},
        // The width of a 16-bit field.
        {"65535", 65535, 65535, nullptr},
        {"65536", 65535, std::nullopt, kTooLarge},
        {"+70000", 65535, std::nullopt, kTooLarge},
        {"0", 0, 0, nullptr},
        {"1", 0, std::nullopt, kTooLarge},
        // Nothing but the digits: no minus, point, exponent, blank or second sign.
        {"", kU64Max, std::nullopt, kEmptyInteger},
        {"+", kU64Max, std::nullopt, kInvalidDigit},
        {"-5", kU64Max, std::nullopt, kInvalidDigit},
        {"-0", kU64Max, std::nullopt, kInvalidDigit},
        {"1.5", kU64Max, std::nullopt, kInvalidDigit},
        {"1.0", kU64Max, std::nullopt, kInvalidDigit},
        {"1e3", kU64Max, std::nullopt, kInvalidDigit},
        {"0x10", kU64Max, std::nullopt, kInvalidDigit},
        {" 1500", kU64Max, std::nullopt, kInvalidDigit},
        {"1500 ", kU64Max, std::nullopt, kInvalidDigit},
        {"++1", kU64Max, std::nullopt, kInvalidDigit},
        {"1+", kU64Max, std::nullopt, kInvalidDigit},
        {"1_000", kU64Max, std::nullopt, kInvalidDigit},
        {"\xd9\xa3", kU64Max, std::nullopt, kInvalidDigit},  // ARABIC-INDIC DIGIT THREE
        // A bad byte anywhere is the fault, however large the digits before it.
        {"99999999999999999999x", kU64Max, std::nullopt, kInvalidDigit},
        {"70000x", 65535, std::nullopt, kInvalidDigit},
    };
    for (const auto& c : cases)
        expect_read<std::uint64_t>(util::parse_unsigned_text(c.text, c.max), c.value, c.error, c.text);
}

TEST(NumberText, DoubleIsDecimalNotationOrAWord) {
    const struct {
        const char* text;
        std::optional<double> value;
        const char* error;
    } cases[] = {
        {"0", 0.0, nullptr},
        {"-0", -0.0, nullptr},
        {"+0.0", 0.0, nullptr},
        {"1", 1.0, nullptr},
        {"0.5", 0.5, nullptr},
        {"+0.5", 0.5, nullptr},
        {"-2.25", -2.25, nullptr},
        {"5.", 5.0, nullptr},
        {".25", 0.25, nullptr},
        {"-.25", -0.25, nullptr},
        {"1e3", 1000.0, nullptr},
        {"1E3", 1000.0, nullptr},
        {"1.5e+2", 150.0, nullptr},
        {"25e-2", 0.25, nullptr},
        {"0001.5000", 1.5, nullptr},
        {"0.0000001e310", 1e303, nullptr},
        {"1.7976931348623157e308", std::numeric_limits<double>::max(), nullptr},
        {"4.9e-324", std::numeric_limits<double>::denorm_min(), nullptr},
        // Beyond the range: infinity above, zero below, with the sign.
        {"1.8e308", kInf, nullptr},
        {"-1e400", -kInf, nullptr},
        {"1e999999999999999999", kInf, nullptr},
        {"1e-400", 0.0, nullptr},
        {"-1e-400", -0.0, nullptr},
        {"100000e-330", 0.0, nullptr},
        {"0e999", 0.0, nullptr},
        // The words, in any case, with an optional sign.
        {"inf", kInf, nullptr},
        {"+INF", kInf, nullptr},
        {"-Inf", -kInf, nullptr},
        {"infinity", kInf, nullptr},
        {"-InFiNiTy", -kInf, nullptr},
        {"nan", kNaN, nullptr},
        {"NaN", kNaN, nullptr},
        {"-nan", kNaN, nullptr},
        // Refusals.
        {"", std::nullopt, kEmptyFloat},
        {"+", std::nullopt, kInvalidFloat},
        {"-", std::nullopt, kInvalidFloat},
        {".", std::nullopt, kInvalidFloat},
        {"e5", std::nullopt, kInvalidFloat},
        {"1e", std::nullopt, kInvalidFloat},
        {"1e+", std::nullopt, kInvalidFloat},
        {"1e1.5", std::nullopt, kInvalidFloat},
        {"1.2.3", std::nullopt, kInvalidFloat},
        {"1,5", std::nullopt, kInvalidFloat},
        {"++1", std::nullopt, kInvalidFloat},
        {"+-1", std::nullopt, kInvalidFloat},
        {" 0.5", std::nullopt, kInvalidFloat},
        {"0.5 ", std::nullopt, kInvalidFloat},
        {"0x10", std::nullopt, kInvalidFloat},
        {"1f", std::nullopt, kInvalidFloat},
        {"half", std::nullopt, kInvalidFloat},
        {"infin", std::nullopt, kInvalidFloat},
        {"infinityy", std::nullopt, kInvalidFloat},
        {"inf ", std::nullopt, kInvalidFloat},
        {"nan(1)", std::nullopt, kInvalidFloat},
    };
    for (const auto& c : cases) expect_read<double>(util::parse_double_text(c.text), c.value, c.error, c.text);
}

// A 32-bit value is rounded once, from the text, not through a double.
TEST(NumberText, FloatIsReadStraightIntoThirtyTwoBits) {
    const float kFloatInf = std::numeric_limits<float>::infinity();
    // Just below the midpoint between 1 + 2^-23 and 1 + 2^-22: its nearest
    // double is the midpoint itself, which a second rounding would take up.
    const float one_ulp_above_one = std::nextafter(1.0f, 2.0f);
    const struct {
        const char* text;
        std::optional<float> value;
        const char* error;
    } cases[] = {
        {"0.5", 0.5f, nullptr},
        {"0.3", 0.3f, nullptr},
        {"-0.1", -0.1f, nullptr},
        {"1.00000017881393432617187499", one_ulp_above_one, nullptr},
        {"3.4028235e38", std::numeric_limits<float>::max(), nullptr},
        {"1e-40", 1e-40f, nullptr},  // below the normal range, still a value
        {"1e39", kFloatInf, nullptr},
        {"-1e39", -kFloatInf, nullptr},
        {"1e-50", 0.0f, nullptr},
        {"-Infinity", -kFloatInf, nullptr},
        {"NAN", std::numeric_limits<float>::quiet_NaN(), nullptr},
        {"", std::nullopt, kEmptyFloat},
        {"0.5f", std::nullopt, kInvalidFloat},
    };
    for (const auto& c : cases) expect_read<float>(util::parse_float_text(c.text), c.value, c.error, c.text);
}
