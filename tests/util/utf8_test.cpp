#include "util/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glowmere::util {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

const std::string kFffd = "\xEF\xBF\xBD";

struct LossyCase {
    const char* name;
    Bytes input;
    std::string expected;
};

// Expected texts follow the "maximal subpart" examples of the Unicode
// standard (chapter 3, U+FFFD substitution).
TEST(Utf8, ReplacesEachMaximalInvalidSubpart) {
    const std::vector<LossyCase> cases = {
        {"ascii", bytes("Node 1"), "Node 1"},
        {"valid multibyte", bytes("B\xC3\xBChne \xE2\x82\xAC \xF0\x9F\x92\xA1"),
         "B\xC3\xBChne \xE2\x82\xAC \xF0\x9F\x92\xA1"},
        {"lone continuation", {'a', 0x80, 'b'}, "a" + kFffd + "b"},
        {"two continuations", {0x80, 0xBF}, kFffd + kFffd},
        {"overlong C0", {0xC0, 0xAF}, kFffd + kFffd},
        {"truncated 3-byte at end", {'x', 0xE2, 0x82}, "x" + kFffd},
        {"truncated 3-byte then ascii", {0xE2, 0x82, 'y'}, kFffd + "y"},
        {"surrogate ED A0 80", {0xED, 0xA0, 0x80}, kFffd + kFffd + kFffd},
        {"overlong E0 80 80", {0xE0, 0x80, 0x80}, kFffd + kFffd + kFffd},
        {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, kFffd + kFffd + kFffd + kFffd},
        {"F5 never valid", {0xF5, 'z'}, kFffd + "z"},
        {"truncated 4-byte", {0xF0, 0x9F, 0x92, 'q'}, kFffd + "q"},
        // The Unicode standard's table 3-8 example: 61 F1 80 80 E1 80 C2 62 80 63 80 BF 64.
        {"table 3-8",
         {0x61, 0xF1, 0x80, 0x80, 0xE1, 0x80, 0xC2, 0x62, 0x80, 0x63, 0x80, 0xBF, 0x64},
         "a" + kFffd + kFffd + kFffd + "b" + kFffd + "c" + kFffd + kFffd + "d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_lossy(c.input), c.expected) << c.name;
        // Valid exactly when nothing had to be replaced.
        const std::string_view text(reinterpret_cast<const char*>(c.input.data()), c.input.size());
        EXPECT_EQ(is_valid_utf8(text), c.expected == text) << c.name;
    }
    EXPECT_TRUE(is_valid_utf8(""));
    EXPECT_TRUE(is_valid_utf8("\xF4\x8F\xBF\xBF"));  // U+10FFFF
    EXPECT_FALSE(is_valid_utf8("\xEF\xBF"));         // cut short
}

TEST(Utf8, TrimsUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(trim_unicode_whitespace("  \t\nname\r\n "), "name");
    // NO-BREAK SPACE, IDEOGRAPHIC SPACE, NEXT LINE around, inner blanks kept.
    EXPECT_EQ(trim_unicode_whitespace("\xC2\xA0\xE3\x80\x80 a b\xC2\x85"), "a b");
    EXPECT_EQ(trim_unicode_whitespace("   "), "");
    // ZERO WIDTH SPACE (U+200B) is not White_Space; U+FFFD neither.
    EXPECT_EQ(trim_unicode_whitespace("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");
    EXPECT_EQ(trim_unicode_whitespace(kFffd + " "), kFffd);
}

TEST(Utf8, CStringFieldStopsAtFirstZeroOrTakesAll) {
    const Bytes padded{' ', 'N', 'o', 'd', 'e', ' ', 0, 'x', 'y', 0};
    EXPECT_EQ(cstr_to_string_lossy(padded), "Node");
    const Bytes full = bytes("ABCDEFGHIJKLMNOPQR");  // 18 bytes, no terminator
    EXPECT_EQ(cstr_to_string_lossy(full), "ABCDEFGHIJKLMNOPQR");
    const Bytes invalid{'L', 0xFF, 'X', 0};
    EXPECT_EQ(cstr_to_string_lossy(invalid), "L" + kFffd + "X");
    EXPECT_EQ(cstr_to_string_lossy(Bytes{0, 'a'}), "");
}

}  // namespace
}  // namespace glowmere::util
