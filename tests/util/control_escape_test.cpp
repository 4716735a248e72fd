#include <gtest/gtest.h>

#include "util/control_escape.hpp"

namespace gu = glowmere::util;

TEST(ControlEscape, ControlsBecomeVisibleEscapesAndEverythingElseStays) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain text", "plain text"},
        {"", ""},
        {"a\nb", "a\\nb"},
        {"a\r\nb", "a\\r\\nb"},
        {"tab\there", "tab\\there"},
        {std::string("nul\0x", 5), "nul\\u{0}x"},
        {"esc\x1b[2J", "esc\\u{1b}[2J"},
        {"del\x7f", "del\\u{7f}"},
        {"nel\xc2\x85x", "nel\\u{85}x"},  // U+0085, a C1 line break
        {"ls\xe2\x80\xa8ps\xe2\x80\xa9", "ls\\u{2028}ps\\u{2029}"},
        {"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac", "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac"},  // Grüß € unchanged
        {"back\\slash\\n", "back\\slash\\n"},                                    // a written backslash is kept as it is
        {"\xc2", "\xc2"},                                                        // a cut sequence is not a control
        {"\xff\xfe", "\xff\xfe"},
    };
    for (const auto& c : cases) {
        std::string out = "> ";
        gu::append_escaping_controls(out, c.in);
        EXPECT_EQ(out, "> " + c.out) << c.in;
    }
}
