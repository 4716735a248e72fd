/*
 * Checks that hex encoding gives two lower-case digits per byte and that decoding reverses it,
 * takes either case and names the fault in bad input.
 */
#include <gtest/gtest.h>

#include <vector>

#include "util/hex.hpp"

using glowmere::util::hex_decode;
using glowmere::util::hex_encode;

TEST(Hex, EncodesLowerCaseAndRoundTripsEveryByte) {
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    const std::string text = hex_encode(all);
    ASSERT_EQ(text.size(), 512u);
    EXPECT_EQ(text.substr(0, 8), "00010203");
    // 504 is 512 minus 8, so this is the last four bytes.
    EXPECT_EQ(text.substr(504), "fcfdfeff");
    auto back = hex_decode(text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, all);
    EXPECT_EQ(hex_encode(std::string_view("\xde\xad\xbe\xef")), "deadbeef");
}

TEST(Hex, DecodeAcceptsUpperCaseAndRejectsBadInput) {
    auto upper = hex_decode("DEADbeef");
    ASSERT_TRUE(upper.ok());
    EXPECT_EQ(*upper, (std::vector<std::uint8_t>{0xde, 0xad, 0xbe, 0xef}));
    // Empty input is valid, since zero digits is an even number.
    EXPECT_TRUE(hex_decode("").ok());

    struct Case {
        const char* input;
        const char* error;
    };
    // Positions count characters from 0, not bytes: in "0g" the g is at 1.
    for (const Case& c :
         {Case{"abc", "odd number of digits"}, Case{"zz", "invalid character 'z' at position 0"},
          Case{"0g", "invalid character 'g' at position 1"}, Case{"00 1", "invalid character ' ' at position 2"}}) {
        auto result = hex_decode(c.input);
        ASSERT_FALSE(result.ok()) << c.input;
        EXPECT_EQ(result.error(), c.error);
    }
}
