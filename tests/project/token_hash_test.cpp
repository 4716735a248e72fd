#include "project/token_hash.hpp"

#include <gtest/gtest.h>

#include <string>

namespace project = glowmere::project;

namespace {

// Worked examples: salt bytes 00..07 and "hunter2"; salt bytes 10..1f and
// "Tök en " (UTF-8, trailing blank kept); one salt byte ab and the empty token.
constexpr const char* kMcpExample = "0001020304050607:e3ae2f7264b20e1732e6ce88aad496d7bc0ab7c4760552f396827d96f9d0993a";
constexpr const char* kRestExample =
    "101112131415161718191a1b1c1d1e1f:afa23f2ce5d7a4ddee2389eaf02f94445ac4566ba9ed3ea4dbfc7f50ae65f371";
constexpr const char* kOneByteSalt = "ab:087d80f7f182dd44f184aa86ca34488853ebcc04f0c60d5294919a466b463831";

bool is_lower_hex(const std::string& s) { return s.find_first_not_of("0123456789abcdef") == std::string::npos; }

}  // namespace

TEST(TokenHash, VerifiesWorkedExamples) {
    EXPECT_TRUE(project::verify_token_hash(kMcpExample, "hunter2"));
    EXPECT_TRUE(project::verify_token_hash(kRestExample, "Tök en "));
    EXPECT_TRUE(project::verify_token_hash(kOneByteSalt, ""));
    EXPECT_FALSE(project::verify_token_hash(kMcpExample, "hunter3"));
    EXPECT_FALSE(project::verify_token_hash(kMcpExample, "hunter2 "));
    EXPECT_FALSE(project::verify_token_hash(kRestExample, "Tök en"));
}

TEST(TokenHash, UpperCaseDigitsVerifyLikeLowerCase) {
    std::string upper = kMcpExample;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(project::verify_token_hash(upper, "hunter2"));
}

TEST(TokenHash, MalformedStoredTextsMatchNothing) {
    const std::string digest = "e3ae2f7264b20e1732e6ce88aad496d7bc0ab7c4760552f396827d96f9d0993a";
    const std::string cases[] = {
        "",                                      // no token set is the caller's case, never a match
        "0001020304050607" + digest,             // no colon
        ":" + digest,                            // empty salt
        "000102030405060:" + digest,             // odd salt
        "0001020304050607:" + digest.substr(1),  // odd digest
        "0001020304050607:" + digest.substr(2),  // 31 bytes
        "0001020304050607:" + digest + "00",     // 33 bytes
        "0001020304050607:" + digest.substr(0, 62) + "zz",
        "00010203040506zz:" + digest,
        "0001020304050607:" + digest + ":",  // further colons belong to the digest part
    };
    for (const auto& stored : cases) EXPECT_FALSE(project::verify_token_hash(stored, "hunter2")) << stored;
}

TEST(TokenHash, MadeHashesHaveTheStoredLengthsAndVerify) {
    struct Case {
        std::size_t salt_bytes;
        std::size_t length;
        std::size_t colon;
    };
    for (const Case c : {Case{project::kMcpPasswordSaltBytes, 81, 16}, Case{project::kRestTokenSaltBytes, 97, 32}}) {
        auto first = project::make_token_hash("geheim", c.salt_bytes);
        auto second = project::make_token_hash("geheim", c.salt_bytes);
        ASSERT_TRUE(first.ok() && second.ok());
        EXPECT_EQ(first->size(), c.length);
        EXPECT_EQ(first->find(':'), c.colon);
        EXPECT_TRUE(is_lower_hex(first->substr(0, c.colon)));
        EXPECT_TRUE(is_lower_hex(first->substr(c.colon + 1)));
        // A fresh salt every time; both texts verify.
        EXPECT_NE(*first, *second);
        EXPECT_TRUE(project::verify_token_hash(*first, "geheim"));
        EXPECT_TRUE(project::verify_token_hash(*second, "geheim"));
        EXPECT_FALSE(project::verify_token_hash(*first, "Geheim"));
        // The token itself never shows in the stored text.
        EXPECT_EQ(first->find("geheim"), std::string::npos);
    }
}
