/*
 * Checks the results of constant_time_equal, not its timing.
 */
#include <gtest/gtest.h>

#include "util/constant_time.hpp"

using glowmere::util::constant_time_equal;

TEST(ConstantTimeEqual, ComparesContentAndLength) {
    struct Case {
        std::string_view a, b;
        bool equal;
    };
    // The last pair differs only after a NUL, so a comparison that stops there would wrongly
    // report a match.
    for (const Case& c :
         {Case{"", "", true}, Case{"abc", "abc", true}, Case{"abc", "abd", false}, Case{"abc", "ab", false},
          Case{"", "a", false}, Case{std::string_view("a\0b", 3), std::string_view("a\0c", 3), false}}) {
        EXPECT_EQ(constant_time_equal(c.a, c.b), c.equal) << c.a << " vs " << c.b;
    }
}
