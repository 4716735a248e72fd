// Code spans must show a text with backticks as it is. By the Markdown rules a
// span is closed by a backtick run as long as its opening one, and one blank
// is stripped from each end when both ends have one.

#include <gtest/gtest.h>

#include <string>

#include "docs/markdown_cell.hpp"

namespace {

TEST(MarkdownCodeSpanTest, TheFenceOutrunsEveryBacktickRunInside) {
    const struct {
        std::string text;
        std::string span;
    } cases[] = {
        {"missing field", "`missing field`"},
        {"missing field `ms`", "`` missing field `ms` ``"},
        {"`x`", "`` `x` ``"},
        {"a `` b", "``` a `` b ```"},
        {"```", "```` ``` ````"},
    };
    for (const auto& c : cases) EXPECT_EQ(glowmere::docs::code_span(c.text), c.span) << c.text;
}

}  // namespace
