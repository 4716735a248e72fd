#include <gtest/gtest.h>

#include "util/result.hpp"

using glowmere::util::Err;
using glowmere::util::Result;

TEST(Result, HoldsValueOrError) {
    Result<int> good = 7;
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 7);
    Result<int> bad = Err("kaputt");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "kaputt");
    // A string-valued result can still carry an error.
    Result<std::string> text = Err(std::string("nope"));
    EXPECT_FALSE(text.ok());
    EXPECT_TRUE(glowmere::util::Ok().ok());
}
