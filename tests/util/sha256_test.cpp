#include <gtest/gtest.h>

#include <string>

#include "util/sha256.hpp"

using glowmere::util::sha256;
using glowmere::util::sha256_hex;

// Digests from FIPS 180-2 and the well-known empty-input value.
TEST(Sha256, KnownDigests) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha256_hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, BytesAndTextAgree) {
    const std::uint8_t raw[] = {0x00, 0xff, 0x10, 'a'};
    const std::string text(
        "\x00\xff\x10"
        "a",
        4);
    EXPECT_EQ(sha256(std::span<const std::uint8_t>(raw)), sha256(text));
    EXPECT_EQ(sha256_hex(std::span<const std::uint8_t>(raw)), sha256_hex(text));
}
