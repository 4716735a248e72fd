/*
 * Checks the ASCII text helpers at the edges of their ranges: folding touches A to Z only, word
 * comparison folds just one side, and the visibility check accepts an empty text.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "util/ascii.hpp"

using namespace glowmere::util;

TEST(Ascii, OnlyAsciiLettersFold) {
    // @ [ ` { are the direct neighbours of A, Z, a and z, so a range that is off by one shows up
    // here.
    EXPECT_EQ(ascii_lower("Content-TYPE: Text/HTML; ZZ@[`{"), "content-type: text/html; zz@[`{");
    // Bytes of other scripts stay as they are: "Ä" (C3 84) and the Kelvin sign (E2 84 AA).
    EXPECT_EQ(ascii_lower("\xC3\x84\xE2\x84\xAA"), "\xC3\x84\xE2\x84\xAA");
    EXPECT_EQ(ascii_lower('Q'), 'q');
    EXPECT_EQ(ascii_lower('@'), '@');
}

TEST(Ascii, EqualsLowerCaseWord) {
    struct Case {
        std::string_view text;
        std::string_view word;
        bool equal;
    };
    // NAN against NAN is unequal because only the text is folded: "nan" does not match an
    // upper-case word.
    for (const Case& c :
         {Case{"INF", "inf", true}, Case{"InFiNiTy", "infinity", true}, Case{"inf", "inf", true},
          Case{"infx", "inf", false}, Case{"in", "inf", false}, Case{"NAN", "NAN", false}, Case{"", "", true}})
        EXPECT_EQ(equals_ascii_lower(c.text, c.word), c.equal) << c.text << " / " << c.word;
}

TEST(Ascii, VisibleAsciiOrTab) {
    EXPECT_TRUE(is_visible_ascii_or_tab("Bearer abc~ \t!"));
    EXPECT_TRUE(is_visible_ascii_or_tab(""));
    EXPECT_FALSE(is_visible_ascii_or_tab("a\x1F"));
    EXPECT_FALSE(is_visible_ascii_or_tab("a\x7F"));
    EXPECT_FALSE(is_visible_ascii_or_tab("\xC3\xA4"));
    // The explicit length keeps the NUL inside the view; a plain literal would end at "a" and
    // pass.
    EXPECT_FALSE(is_visible_ascii_or_tab(std::string_view("a\0b", 3)));
}
