#include <gtest/gtest.h>

#include "util/secure_random.hpp"

using glowmere::util::random_bytes;

TEST(SecureRandom, GivesRequestedLengthAndFreshBytes) {
    auto first = random_bytes(16);
    auto second = random_bytes(16);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(first->size(), 16u);
    EXPECT_NE(*first, *second);  // a clash has probability 2^-128
    auto none = random_bytes(0);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
}
