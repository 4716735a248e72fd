/*
 * Checks encoding and strict decoding against each other and against fixed texts, including the
 * exact error message for each kind of bad input.
 */
#include <gtest/gtest.h>

#include "util/base64.hpp"

using glowmere::util::base64_decode;
using glowmere::util::base64_encode;

TEST(Base64, EncodesTheRfc4648Examples) {
    // RFC 4648, section 10.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (auto [plain, encoded] : cases) {
        EXPECT_EQ(base64_encode(std::string_view(plain)), encoded);
        auto back = base64_decode(encoded);
        ASSERT_TRUE(back.ok()) << encoded;
        EXPECT_EQ(std::string(back->begin(), back->end()), plain);
    }
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    // Every byte value survives the round trip, including zero and those above 127.
    EXPECT_EQ(*base64_decode(base64_encode(all)), all);
    // The bits split into 62, 63 and 60, which gives + / 8 and covers both symbols of the standard
    // alphabet.
    EXPECT_EQ(base64_encode(std::vector<std::uint8_t>{0xfb, 0xff}), "+/8=");
}

TEST(Base64, RefusesWhatIsNotStrictBase64) {
    // Length is judged before characters: "Zm9v\n" fails as length 5, while "Zm 9" has four and
    // reaches the character check. In "Zh==" the h is 33 (100001), whose last four bits must be
    // zero.
    const std::pair<const char*, const char*> cases[] = {
        {"Zg=", "invalid length 3"},    {"Zg=a", "invalid padding"},
        {"Zh==", "invalid padding"},  // unused bits set
        {"Zm9v\n", "invalid length 5"}, {"Zm 9", "invalid character ' ' at position 2"},
        {"Z===", "invalid padding"},
    };
    for (auto [input, error] : cases) {
        auto result = base64_decode(input);
        ASSERT_FALSE(result.ok()) << input;
        EXPECT_EQ(result.error(), error) << input;
    }
}
